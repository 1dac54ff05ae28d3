#pragma once
// DiscWriter: the program's road to optical writers, over libburn (drives, discs, writing)
// and libisoburn (sessions of an ISO 9660 file system, also emulated on overwritable media
// and on "stdio:" files). What it does, in the order the burn pages use it:
//   ScanDevices    the writers with what their discs hold (each drive grabbed and let go);
//   SetTray        opens (release with eject) or closes (grab with load) a tray;
//   ReadToc        the sessions and tracks of a disc;
//   Grab           takes one drive for a run and keeps it locked until Release;
//   ImportSession  reads a session's tree into the image a further session is built on;
//   StartWrite / StartErase, then Poll from a timer, Cancel, FinishRun.
// Everything runs on the calling thread except the write and the erase, which libburn runs
// on its own threads; ScanDevices and ImportSession may take long and are meant for a
// worker thread while the window shows the busy dialog. One run at a time per writer.
#include "recovery/burn/uBurnDevice.h"
#include "recovery/burn/uDiscScanner.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// libburn declares its types in namespace burn when compiled as C++.
namespace burn {
struct burn_drive;
struct burn_drive_info;
struct burn_disc;
struct burn_write_opts;
}  // namespace burn
struct isoburn_imgen_opts;
typedef struct Iso_Image IsoImage;

// A log row of a run, as the write page shows it.
enum TBurnLogType { bltInfo, bltError, bltWarning };
struct TBurnMessage {
    TBurnLogType Type = bltInfo;
    QString Text;
};

struct TBurnOptions {
    QString Label;              // the disc label (the primary volume id takes it cut where a character ends)
    bool Joliet = true;
    int Level = 1;              // ISO 9660 interchange level 1, 2 or 3
    bool Multisession = true;   // leave the disc open for further sessions
    int SpeedKBps = 0;          // 0: the drive's fastest
};

struct TBurnPoll {
    bool Running = false;
    int Percent = 0;  // 0..99 while running
};

class DiscWriter {
public:
    explicit DiscWriter(std::unique_ptr<TDiscScanner> Scanner = DefaultDiscScanner());
    ~DiscWriter();
    DiscWriter(const DiscWriter &) = delete;
    DiscWriter &operator=(const DiscWriter &) = delete;

    // Starts the libraries once per process; false with the reason when they cannot start.
    static bool InitLibrary(QString &Error);

    std::vector<TBurnDevice> ScanDevices(QString &Error, const std::atomic_bool *Cancel = nullptr);
    TBurnDevice Inspect(const TBurnScanEntry &Entry);
    bool SetTray(const std::string &Address, bool Open, QString &Error);
    std::vector<TDiscTrack> ReadToc(const std::string &Address, QString &Error);

    bool Grab(const std::string &Address, QString &Error);
    bool IsGrabbed() const { return FDrive != nullptr; }
    // Reads the session starting at StartLba into the drive's image and returns it (owned
    // by the drive; valid until Release). StartLba < 0: an empty image, so the new session
    // holds only what is added to it. Blocking.
    IsoImage *ImportSession(int StartLba, bool Joliet, QString &Error);
    bool StartWrite(const TBurnOptions &Options, QString &Error);
    bool StartErase(QString &Error);
    TBurnPoll Poll();
    void Cancel();
    // After Poll has reported the end: whether the run wrote well; a write is completed
    // (the session made readable) here.
    bool FinishRun(QString &Error);
    void Release(bool Eject);

    // Rows for the log since the last call: the run's own and the libraries' messages.
    std::vector<TBurnMessage> TakeMessages();

private:
    // A drive is open and no write or erase runs on it.
    bool ReadyForRun(QString &Error) const;
    enum class TRun { None, Write, Erase };
    void Log(TBurnLogType Type, const QString &Text);
    void DrainLibraryMessages();
    void EndRun();
    // Once the drive is idle, the write still has a thread of the libraries at work: libburn's
    // writer, or after a good write libisofs's generator of the image. False after a bound.
    bool ThreadsAtWork();
    bool GeneratorAtWork();
    std::unique_ptr<TDiscScanner> FScanner;
    burn::burn_drive_info *FInfo = nullptr;
    burn::burn_drive *FDrive = nullptr;
    std::string FAddress;
    IsoImage *FImage = nullptr;
    burn::burn_disc *FDisc = nullptr;
    burn::burn_write_opts *FWriteOpts = nullptr;
    isoburn_imgen_opts *FImageOpts = nullptr;
    TRun FRun = TRun::None;
    bool FCancelled = false;
    bool FWriteThreadEnded = false;
    bool FMaybeRefused = false;
    std::optional<std::chrono::steady_clock::time_point> FIdleSince;  // of the current write
    int FPercent = 0;  // the run's progress so far
    std::mutex FLogLock;
    std::vector<TBurnMessage> FLog;
};
