#pragma once
// The decisions of the burn pages that need no drive: which disc may be written, what a
// speed reads as, whether an image fits, what the file-system choice means, how a label is
// checked, and how the session tree of page 14 is laid out and walked.
#include "recovery/burn/uBurnDevice.h"

#include <QString>

#include <cstdint>
#include <vector>

// Why the chosen device cannot be written (the warnings of the device page).
enum TWritableCheck { wcOk, wcNoDevice, wcNoMedia, wcNotWritable };
TWritableCheck CheckWritable(const TBurnDevice *Device);

bool IsReadOnlyProfile(int Profile);
// DVD media take one session per burn as libburn writes them: multisession is not offered.
bool IsDVDProfile(int Profile);
// Erase is offered for a disc that has something to erase and a profile that can be erased.
bool CanErase(const TBurnDevice &Device);

// "N×" for a write speed in kB/s: the speed of one times CD, DVD or BD by the disc's profile.
QString SpeedText(int KBps, int Profile);

// Room kept free on the disc beyond the image: the run-out blocks a track-at-once write
// adds and the header copy of a further session on an overwritable disc.
constexpr std::int64_t kBurnMarginBytes = std::int64_t(1) << 20;
// The image as libisofs will write it (metadata and 2 KiB blocks included) plus the margin
// against the free space from the next writable address. Equal to the free space minus the
// margin still fits.
bool FitsOnDisc(std::int64_t ImageBytes, std::int64_t FreeBytes);

// The file-system list of the burn and image options: 0 "ISO 9660 + Joliet", 1 "ISO9660
// (Level 2)", 2 "ISO9660 (Level 1)".
struct TFileSystemChoice {
    bool Joliet = true;
    int Level = 1;  // ISO 9660 interchange level
};
TFileSystemChoice FileSystemForItem(int Item);
// The item that matches a disc's own file systems when a session is added to it; -1 when
// the disc holds no ISO 9660 or holds UDF beside it (the page's choice then stands).
int FileSystemItemForDisc(const TBurnDevice &Device);

constexpr int kMaxDiscLabel = 16;
// A label of blanks only is refused.
bool IsDiscLabelAcceptable(const QString &Label);

// Page 14's tree in row order: the disc, the new-session row, then each session with its
// tracks. Data: -1000 the disc, 0 the new session, -s session s, k >= 1 the k-th track of
// Tracks.
struct TTrackRow {
    int Data = 0;
    int Level = 0;  // 0 the disc, 1 new session and sessions, 2 tracks
};
std::vector<TTrackRow> TrackRows(const std::vector<TDiscTrack> &Tracks);
// The row selected after the tree is built: the last track, else the new-session row.
int InitialTrackRow(const std::vector<TTrackRow> &Rows);
// The row Up (Step -1) or Down (+1) moves to: the next row with data >= 0; -1 when none.
int StepTrackRow(const std::vector<TTrackRow> &Rows, int From, int Step);

// The row to select after a rescan: the device at the remembered address wherever the
// scan put it, else the first row; -1 for an empty list.
int ReselectDevice(const std::vector<TBurnDevice> &Devices, const std::string &Address);
