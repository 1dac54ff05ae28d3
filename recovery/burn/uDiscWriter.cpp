#include "recovery/burn/uDiscWriter.h"

#include "recovery/burn/uBurnApi.h"
#include "recovery/burn/uBurnRules.h"
#include "recovery/burn/uDiscVolume.h"
#include "recovery/uVolumeLabel.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {
// libburn's message that its write thread has ended: the drive reads idle a little before,
// while the thread still puts its own buffer back into the drive.
constexpr int kWriteThreadEnded = 0x00020178;
// How long the libraries' threads may take to end once the drive is idle: a write the library
// may have refused at once, without a thread, is given less.
constexpr int kThreadsEndMs = 30000;
constexpr int kRefusedWriteEndMs = 3000;

QString Latin(const char *s, std::size_t n) { return QString::fromLatin1(s, int(strnlen(s, n))).trimmed(); }

TDiscState StateOf(burn_disc_status s)
{
    switch (s) {
    case BURN_DISC_EMPTY: return TDiscState::Empty;
    case BURN_DISC_BLANK: return TDiscState::Blank;
    case BURN_DISC_APPENDABLE: return TDiscState::Appendable;
    case BURN_DISC_FULL: return TDiscState::Full;
    case BURN_DISC_UNSUITABLE: return TDiscState::Unsuitable;
    default: return TDiscState::Unknown;
    }
}

// A drive held for the length of one query and let go again.
struct THeldDrive {
    burn_drive_info *Info = nullptr;
    burn_drive *Drive = nullptr;
    int Result = 0;
    THeldDrive(const std::string &Address, bool Load)
    {
        std::string a = Address;
        Result = isoburn_drive_aquire(&Info, a.data(), Load ? 1 : 0);
        if (Result > 0 && Info)
            Drive = Info[0].drive;
    }
    void Let(bool Eject)
    {
        if (Drive)
            isoburn_drive_release(Drive, Eject ? 1 : 0);
        if (Info)
            burn_drive_info_free(Info);
        Drive = nullptr;
        Info = nullptr;
    }
    ~THeldDrive() { Let(false); }
};

QString CannotOpen(const std::string &Address)
{
    return QStringLiteral("The drive %1 cannot be opened: it may be in use by another program or gone.")
        .arg(QString::fromStdString(Address));
}

// The fastest speed of the list libburn reports for the loaded disc, slowest first.
std::vector<TDiscSpeed> SpeedsOf(burn_drive *d, int Profile)
{
    std::vector<int> kbps;
    burn_speed_descriptor *list = nullptr;
    if (burn_drive_get_speedlist(d, &list) > 0) {
        for (burn_speed_descriptor *s = list; s; s = s->next)
            if (s->write_speed > 0 && std::find(kbps.begin(), kbps.end(), s->write_speed) == kbps.end())
                kbps.push_back(s->write_speed);
        burn_drive_free_speedlist(&list);
    }
    std::sort(kbps.begin(), kbps.end());
    std::vector<TDiscSpeed> r;
    for (int k : kbps)
        r.push_back({k, SpeedText(k, Profile)});
    return r;
}

// What the descriptors of the session starting at Lba say; nothing when they cannot be read.
TDiscVolumeInfo VolumeAt(burn_drive *d, int Lba)
{
    std::vector<char> head(65536);
    int blocks = 0;
    // Mode 2: the 64 KiB from the session's start, system area and descriptors.
    if (isoburn_read_iso_head(d, Lba, &blocks, head.data(), 2) <= 0)
        return {};
    return ParseVolumeDescriptors(reinterpret_cast<const std::uint8_t *>(head.data()), head.size());
}

void ReadVolume(burn_drive *d, int Lba, TBurnDevice &Out)
{
    const TDiscVolumeInfo v = VolumeAt(d, Lba);
    Out.Label = v.VolumeId;
    Out.HasISO9660 = v.HasISO9660;
    Out.HasJoliet = v.HasJoliet;
    Out.HasUDF = v.HasUDF;
}
}  // namespace

DiscWriter::DiscWriter(std::unique_ptr<TDiscScanner> Scanner) : FScanner(std::move(Scanner)) {}

DiscWriter::~DiscWriter() { Release(false); }

bool DiscWriter::InitLibrary(QString &Error)
{
    static std::once_flag once;
    static bool ok = false;
    static QString why;
    std::call_once(once, [] {
        char msg[1024] = {};
        ok = isoburn_initialize(msg, 0) > 0;
        if (!ok) {
            why = QStringLiteral("The disc-writing libraries could not start: %1").arg(QString::fromLocal8Bit(msg));
            return;
        }
        ok = isoburn_is_compatible(isoburn_header_version_major, isoburn_header_version_minor,
                                   isoburn_header_version_micro, 0);
        if (!ok) {
            why = QStringLiteral("The installed libisoburn is older than the one this program was built with.");
            return;
        }
        // Messages are queued, never printed: those from NOTE up for the log, the rest for the
        // end of the write thread.
        burn_msgs_set_severities(const_cast<char *>("ALL"), const_cast<char *>("NEVER"), const_cast<char *>(""));
        iso_set_msgs_severities(const_cast<char *>("NOTE"), const_cast<char *>("NEVER"), const_cast<char *>(""));
        // Names are UTF-8 both ways (the session's tree is built by TIsoImage, an imported
        // one is read back into rows), whatever character set the locale names.
        iso_set_local_charset(const_cast<char *>("UTF-8"), 0);
    });
    if (!ok)
        Error = why;
    return ok;
}

std::vector<TBurnDevice> DiscWriter::ScanDevices(QString &Error, const std::atomic_bool *Cancel)
{
    std::vector<TBurnDevice> r;
    if (!InitLibrary(Error))
        return r;
    for (const TBurnScanEntry &e : FScanner->Scan(Error, Cancel)) {
        if (Cancel && *Cancel)
            break;
        r.push_back(Inspect(e));
    }
    return r;
}

TBurnDevice DiscWriter::Inspect(const TBurnScanEntry &Entry)
{
    TBurnDevice r;
    r.Address = Entry.Address;
    r.Vendor = Entry.Vendor;
    r.Product = Entry.Product;
    r.Revision = Entry.Revision;
    QString err;
    if (!InitLibrary(err)) {
        r.Error = err;
        return r;
    }
    if (FDrive && FAddress == Entry.Address) {
        r.Error = QStringLiteral("The drive is busy with a run of this program.");
        return r;
    }
    THeldDrive h(Entry.Address, false);
    if (!h.Drive) {
        r.Error = CannotOpen(Entry.Address);
        return r;
    }
    burn_drive *d = h.Drive;
    if (r.Vendor.isEmpty() && r.Product.isEmpty()) {
        r.Vendor = Latin(h.Info[0].vendor, sizeof h.Info[0].vendor);
        r.Product = Latin(h.Info[0].product, sizeof h.Info[0].product);
        r.Revision = Latin(h.Info[0].revision, sizeof h.Info[0].revision);
    }
    r.Role = burn_drive_get_drive_role(d);
    r.State = StateOf(isoburn_disc_get_status(d));
    char name[80] = {};
    if (burn_disc_get_profile(d, &r.Profile, name) > 0)
        r.ProfileName = Latin(name, sizeof name);
    if (r.State == TDiscState::Empty)
        return r;
    r.Erasable = isoburn_disc_erasable(d) != 0;
    if (r.State == TDiscState::Blank || r.State == TDiscState::Appendable)
        r.FreeBytes = std::int64_t(isoburn_disc_available_space(d, nullptr));
    r.Speeds = SpeedsOf(d, r.Profile);
    if (r.State == TDiscState::Appendable || r.State == TDiscState::Full) {
        if (isoburn_toc_disc *toc = isoburn_toc_drive_get_disc(d)) {
            r.UsedBytes = std::int64_t(std::max(0, isoburn_toc_disc_get_sectors(toc))) * 2048;
            isoburn_toc_disc_free(toc);
        }
        int lba = 0;
        if (isoburn_disc_get_msc1(d, &lba) > 0)
            ReadVolume(d, lba, r);
    }
    return r;
}

bool DiscWriter::SetTray(const std::string &Address, bool Open, QString &Error)
{
    if (!InitLibrary(Error))
        return false;
    if (FDrive && FAddress == Address) {
        Error = QStringLiteral("The drive is busy with a run of this program.");
        return false;
    }
    // Closing: grabbing with "load" pulls the tray in. Opening: letting go with "eject".
    THeldDrive h(Address, !Open);
    if (!h.Drive) {
        Error = CannotOpen(Address);
        return false;
    }
    h.Let(Open);
    return true;
}

std::vector<TDiscTrack> DiscWriter::ReadToc(const std::string &Address, QString &Error)
{
    std::vector<TDiscTrack> r;
    if (!InitLibrary(Error))
        return r;
    std::unique_ptr<THeldDrive> held;
    burn_drive *d = FDrive && FAddress == Address ? FDrive : nullptr;
    if (!d) {
        held = std::make_unique<THeldDrive>(Address, false);
        d = held->Drive;
    }
    if (!d) {
        Error = CannotOpen(Address);
        return r;
    }
    isoburn_toc_disc *toc = isoburn_toc_drive_get_disc(d);
    if (!toc)
        return r;  // a blank disc has no table
    int nSessions = 0;
    isoburn_toc_session **sessions = isoburn_toc_disc_get_sessions(toc, &nSessions);
    for (int s = 0; s < nSessions && sessions; ++s) {
        int nTracks = 0;
        isoburn_toc_track **tracks = isoburn_toc_session_get_tracks(sessions[s], &nTracks);
        for (int t = 0; t < nTracks && tracks; ++t) {
            burn_toc_entry e{};
            isoburn_toc_track_get_entry(tracks[t], &e);
            TDiscTrack k;
            k.Session = s + 1;
            k.Track = int(r.size()) + 1;
            k.StartLba = e.extensions_valid & 1 ? e.start_lba : 0;
            k.Blocks = e.extensions_valid & 1 ? e.track_blocks : 0;
            int start = 0, blocks = 0;
            char volid[33] = {};
            if (isoburn_toc_track_get_emul(tracks[t], &start, &blocks, volid, 0) == 1) {
                k.StartLba = start;
                k.Blocks = blocks;
            }
            // The label as the drive list shows it, not the primary id's raw bytes.
            k.VolumeId = VolumeAt(d, k.StartLba).VolumeId;
            r.push_back(k);
        }
    }
    isoburn_toc_disc_free(toc);
    return r;
}

bool DiscWriter::Grab(const std::string &Address, QString &Error)
{
    if (!InitLibrary(Error))
        return false;
    Release(false);
    std::string a = Address;
    if (isoburn_drive_aquire(&FInfo, a.data(), 1) <= 0 || !FInfo) {
        FInfo = nullptr;
        Error = CannotOpen(Address);
        DrainLibraryMessages();
        return false;
    }
    FDrive = FInfo[0].drive;
    FAddress = Address;
    return true;
}

IsoImage *DiscWriter::ImportSession(int StartLba, bool Joliet, QString &Error)
{
    if (!FDrive) {
        Error = QStringLiteral("No drive is open.");
        return nullptr;
    }
    if (FImage) {
        iso_image_unref(FImage);
        FImage = nullptr;
    }
    if (StartLba < 0) {
        IsoImage *image = nullptr;
        if (iso_image_new("", &image) < 0 || !image) {
            Error = QStringLiteral("Out of memory for the image.");
            return nullptr;
        }
        // The drive takes one reference; this object keeps its own until Release.
        iso_image_ref(image);
        if (isoburn_attach_image(FDrive, image) <= 0) {
            iso_image_unref(image);
            iso_image_unref(image);
            Error = QStringLiteral("The new session could not be prepared.");
            return nullptr;
        }
        FImage = image;
        return FImage;
    }
    const std::string lba = std::to_string(StartLba);
    std::string value = lba;
    if (isoburn_set_msc1(FDrive, 3, value.data(), 0) <= 0) {
        Error = QStringLiteral("The session at block %1 cannot be chosen.").arg(StartLba);
        DrainLibraryMessages();
        return nullptr;
    }
    isoburn_read_opts *ropts = nullptr;
    if (isoburn_ropt_new(&ropts, 0) <= 0) {
        Error = QStringLiteral("Out of memory for the image.");
        return nullptr;
    }
    // Rock Ridge names where the session has them, else Joliet, else ISO 9660 names; no
    // ACLs or extended attributes from the disc.
    isoburn_ropt_set_extensions(ropts, isoburn_ropt_noiso1999 | isoburn_ropt_noaaip | isoburn_ropt_noacl
                                           | isoburn_ropt_noea | (Joliet ? 0 : isoburn_ropt_nojoliet));
    IsoImage *image = nullptr;
    const int ret = isoburn_read_image(FDrive, ropts, &image);
    isoburn_ropt_destroy(&ropts, 0);
    DrainLibraryMessages();
    if (ret <= 0 || !image) {
        Error = QStringLiteral("The session at block %1 could not be read.").arg(StartLba);
        return nullptr;
    }
    FImage = image;
    return FImage;
}

bool DiscWriter::ReadyForRun(QString &Error) const
{
    if (!FDrive) {
        Error = QStringLiteral("No drive is open.");
        return false;
    }
    if (FRun != TRun::None) {
        Error = QStringLiteral("The drive is busy.");
        return false;
    }
    return true;
}

bool DiscWriter::StartWrite(const TBurnOptions &o, QString &Error)
{
    if (!ReadyForRun(Error))
        return false;
    if (!FImage && !ImportSession(-1, o.Joliet, Error))
        return false;
    // The label whole where it fits (the label a disc already had, when a session is added to
    // it), cut only where a character ends.
    iso_image_set_volume_id(FImage, PrimaryVolumeId(o.Label).constData());
    if (isoburn_igopt_new(&FImageOpts, 0) <= 0) {
        Error = QStringLiteral("Out of memory for the image.");
        return false;
    }
    isoburn_igopt_set_level(FImageOpts, std::clamp(o.Level, 1, 3));
    // Rock Ridge keeps names and times exact for readers that know it; Joliet serves
    // Windows as chosen.
    isoburn_igopt_set_extensions(FImageOpts, isoburn_igopt_rockridge | (o.Joliet ? isoburn_igopt_joliet : 0));
    // Joliet names of up to 103 characters, as in an image file; longer ones have their own
    // shortened nodes (TIsoImage).
    // Every directory record carries the found file's or folder's modification time (Windows
    // readers show the ISO 9660 or Joliet one), written as UTC; characters beyond U+FFFF stay
    // in Joliet names as UTF-16 pairs. As in an image file (TIsoImage::MakeWriteOptions).
    int relax = 0;
    isoburn_igopt_get_relaxed(FImageOpts, &relax);
    isoburn_igopt_set_relaxed(FImageOpts, relax | isoburn_igopt_joliet_longer_paths | isoburn_igopt_joliet_long_names
                                              | isoburn_igopt_dir_rec_mtime | isoburn_igopt_joliet_rec_mtime
                                              | isoburn_igopt_iso1999_rec_mtime | isoburn_igopt_always_gmt
                                              | isoburn_igopt_joliet_utf16);
    Log(bltInfo, QStringLiteral("Preparing the session."));
    if (isoburn_prepare_disc(FDrive, &FDisc, FImageOpts) <= 0 || !FDisc) {
        FDisc = nullptr;
        DrainLibraryMessages();
        Error = QStringLiteral("The session could not be prepared for writing.");
        EndRun();
        return false;
    }
    FWriteOpts = burn_write_opts_new(FDrive);
    burn_write_opts_set_perform_opc(FWriteOpts, 0);
    // Overwritable media and files take further sessions by libisoburn's emulation: the
    // medium itself is written as one closed piece each time.
    burn_write_opts_set_multi(FWriteOpts, o.Multisession && isoburn_needs_emulation(FDrive) != 1 ? 1 : 0);
    burn_write_opts_set_underrun_proof(FWriteOpts, 1);
    burn_drive_set_speed(FDrive, 0, o.SpeedKBps);
    char reasons[BURN_REASONS_LEN] = {};
    // Track at once; a medium that takes no such write (an overwritable one, a file) gets
    // the type libburn chooses for it.
    if (burn_write_opts_set_write_type(FWriteOpts, BURN_WRITE_TAO, BURN_BLOCK_MODE1) <= 0
        || burn_precheck_write(FWriteOpts, FDisc, reasons, 1) <= 0) {
        if (burn_write_opts_auto_write_type(FWriteOpts, FDisc, reasons, 0) == BURN_WRITE_NONE) {
            Error = QStringLiteral("The disc cannot be written this way: %1").arg(QString::fromLocal8Bit(reasons).trimmed());
            EndRun();
            return false;
        }
    }
    const std::int64_t image = std::int64_t(burn_disc_get_sectors(FDisc)) * 2048;
    const std::int64_t free = std::int64_t(isoburn_disc_available_space(FDrive, FWriteOpts));
    if (!FitsOnDisc(image, free)) {
        Error = QStringLiteral("The session needs %1 bytes but the disc has %2 bytes free.").arg(image).arg(free);
        EndRun();
        return false;
    }
    Log(bltInfo, QStringLiteral("Writing %1 blocks.").arg(image / 2048));
    FCancelled = false;
    FWriteThreadEnded = false;
    FPercent = 0;
    isoburn_disc_write(FWriteOpts, FDisc);
    // A write the library refused starts no thread and leaves the drive idle and failed; so
    // does a thread that failed at once, which still says when it ends.
    FMaybeRefused = burn_drive_get_status(FDrive, nullptr) == BURN_DRIVE_IDLE && isoburn_drive_wrote_well(FDrive) <= 0;
    FIdleSince.reset();
    FRun = TRun::Write;
    return true;
}

bool DiscWriter::StartErase(QString &Error)
{
    if (!ReadyForRun(Error))
        return false;
    if (!isoburn_disc_erasable(FDrive)) {
        Error = QStringLiteral("The disc in this drive cannot be erased.");
        return false;
    }
    int pno = 0;
    char name[80] = {};
    burn_disc_get_profile(FDrive, &pno, name);
    const std::vector<TDiscSpeed> speeds = SpeedsOf(FDrive, pno);
    burn_drive_set_speed(FDrive, 0, speeds.empty() ? 0 : speeds.back().KBps);
    Log(bltInfo, QStringLiteral("Erasing the disc."));
    FCancelled = false;
    FPercent = 0;
    isoburn_disc_erase(FDrive, 1);
    FRun = TRun::Erase;
    return true;
}

TBurnPoll DiscWriter::Poll()
{
    TBurnPoll r;
    if (!FDrive || FRun == TRun::None)
        return r;
    burn_progress p{};
    const burn_drive_status s = burn_drive_get_status(FDrive, &p);
    DrainLibraryMessages();
    r.Running = s != BURN_DRIVE_IDLE || ThreadsAtWork();
    // The library starts its count again for the closing steps of a run and reports nothing
    // once idle: the run's progress only moves forward.
    if (r.Running && p.sectors > 0)
        FPercent = std::max(FPercent, int(std::clamp<std::int64_t>(std::int64_t(p.sector) * 100 / p.sectors, 0, 99)));
    r.Percent = FPercent;
    return r;
}

void DiscWriter::Cancel()
{
    if (FDrive && FRun != TRun::None) {
        FCancelled = true;
        burn_drive_cancel(FDrive);
    }
}

bool DiscWriter::FinishRun(QString &Error)
{
    if (!FDrive || FRun == TRun::None)
        return false;
    // The caller polls until idle; wait here too, so a run is never cut off underneath.
    burn_progress p{};
    while (burn_drive_get_status(FDrive, &p) != BURN_DRIVE_IDLE)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The write thread still hands the drive's buffer back when the drive turns idle: the
    // session's activation, which writes through that buffer, crashed then, and a new run on
    // the drive was refused as long as the thread was there.
    while (ThreadsAtWork())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool threadsEnded = FRun != TRun::Write || (FWriteThreadEnded && !GeneratorAtWork());
    if (!threadsEnded && !FMaybeRefused)
        Log(bltError, QStringLiteral("The writing did not come to its end."));
    bool ok = threadsEnded && isoburn_drive_wrote_well(FDrive) > 0 && !FCancelled;
    if (FRun == TRun::Write) {
        if (ok && isoburn_activate_session(FDrive) <= 0)
            ok = false;
        // A run that failed or was cancelled leaves the image's generator waiting for a reader
        // that is gone: it is stopped.
        if (ok)
            isoburn_sync_after_write(FDrive, nullptr, 0);
        else
            isoburn_cancel_prepared_write(FDrive, nullptr, 0);
    }
    DrainLibraryMessages();
    if (!ok)
        Error = FCancelled ? QStringLiteral("The run was cancelled.")
                           : FRun == TRun::Write ? QStringLiteral("Writing the disc failed.")
                                                 : QStringLiteral("Erasing the disc failed.");
    Log(ok ? bltInfo : bltError, ok ? (FRun == TRun::Write ? QStringLiteral("The session was written.")
                                                           : QStringLiteral("The disc was erased."))
                                    : Error);
    EndRun();
    return ok;
}

bool DiscWriter::GeneratorAtWork()
{
    // After a good write the generator ends on its own; after a bad one it waits to be stopped.
    return !FCancelled && isoburn_drive_wrote_well(FDrive) > 0 && FImage && iso_image_generator_is_running(FImage) == 1;
}

bool DiscWriter::ThreadsAtWork()
{
    if (FRun != TRun::Write)
        return false;
    DrainLibraryMessages();
    if (FWriteThreadEnded && !GeneratorAtWork())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (!FIdleSince)
        FIdleSince = now;
    return now - *FIdleSince < std::chrono::milliseconds(FMaybeRefused ? kRefusedWriteEndMs : kThreadsEndMs);
}

void DiscWriter::EndRun()
{
    if (FDisc) {
        if (FRun == TRun::None)
            isoburn_cancel_prepared_write(FDrive, nullptr, 0);
        burn_disc_free(FDisc);
        FDisc = nullptr;
    }
    if (FWriteOpts)
        burn_write_opts_free(FWriteOpts);
    FWriteOpts = nullptr;
    if (FImageOpts)
        isoburn_igopt_destroy(&FImageOpts, 0);
    FImageOpts = nullptr;
    FRun = TRun::None;
}

void DiscWriter::Release(bool Eject)
{
    if (!FDrive)
        return;
    if (FRun != TRun::None) {
        burn_drive_cancel(FDrive);
        FCancelled = true;
        QString ignored;
        FinishRun(ignored);
    }
    if (FImage)
        iso_image_unref(FImage);
    FImage = nullptr;
    isoburn_drive_release(FDrive, Eject ? 1 : 0);
    burn_drive_info_free(FInfo);
    FDrive = nullptr;
    FInfo = nullptr;
    FAddress.clear();
    DrainLibraryMessages();
}

void DiscWriter::Log(TBurnLogType Type, const QString &Text)
{
    std::lock_guard<std::mutex> g(FLogLock);
    FLog.push_back({Type, Text});
}

void DiscWriter::DrainLibraryMessages()
{
    auto type = [](const char *sev) {
        const QByteArray s(sev);
        if (s == "FAILURE" || s == "SORRY" || s == "FATAL" || s == "ABORT")
            return bltError;
        return s == "WARNING" ? bltWarning : bltInfo;
    };
    char text[BURN_MSGS_MESSAGE_LEN] = {}, sev[80] = {};
    int code = 0, os = 0, imgid = 0;
    auto forTheLog = [](const char *sev) {
        const QByteArray s(sev);
        return s != "UPDATE" && s != "DEBUG" && s != "ERRFILE" && s != "ALL";
    };
    while (burn_msgs_obtain(const_cast<char *>("ALL"), &code, text, &os, sev) == 1) {
        if (code == kWriteThreadEnded)
            FWriteThreadEnded = true;
        if (forTheLog(sev))
            Log(type(sev), QString::fromLocal8Bit(text).trimmed());
    }
    while (iso_obtain_msgs(const_cast<char *>("ALL"), &code, &imgid, text, sev) == 1)
        Log(type(sev), QString::fromLocal8Bit(text).trimmed());
}

std::vector<TBurnMessage> DiscWriter::TakeMessages()
{
    DrainLibraryMessages();
    std::lock_guard<std::mutex> g(FLogLock);
    std::vector<TBurnMessage> r;
    r.swap(FLog);
    return r;
}
