/*
 * Decides, from TBurnDevice values and track lists alone, whether a disc may be written or erased,
 * what a speed reads as, and whether an image fits with its margin. It also maps the file-system
 * items both ways and builds and walks the row tree of the session page. No function here touches
 * a drive or keeps any state.
 */
#include "recovery/burn/uBurnRules.h"

#include <algorithm>
#include <cmath>

TWritableCheck CheckWritable(const TBurnDevice *d)
{
    if (!d)
        return wcNoDevice;
    // A real drive (role 1) with profile 0 has no disc read, so it counts as having no media.
    // These cases are checked before any error text, so they get their own warning.
    if (d->State == TDiscState::Empty || (d->Profile == 0 && d->Role == 1))
        return wcNoMedia;
    // A drive error, a read-only profile, no free room, or a state other than blank or appendable
    // each makes the disc not writable.
    if (!d->Error.isEmpty() || IsReadOnlyProfile(d->Profile) || d->FreeBytes <= 0
        || (d->State != TDiscState::Blank && d->State != TDiscState::Appendable))
        return wcNotWritable;
    return wcOk;
}

bool IsReadOnlyProfile(int p)
{
    // CD-ROM, DVD-ROM, BD-ROM, and BD-R in random recording mode, which libburn only reads.
    return p == 0x08 || p == 0x10 || p == 0x40 || p == 0x42;
}

bool IsDVDProfile(int p) { return p >= 0x10 && p <= 0x2b; }

bool CanErase(const TBurnDevice &d)
{
    return d.Erasable && d.Error.isEmpty() && (d.State == TDiscState::Appendable || d.State == TDiscState::Full);
}

QString SpeedText(int KBps, int Profile)
{
    // One times: CD 176.4 kB/s (75 sectors of 2,352 bytes), DVD 1,385 kB/s, BD 4,495.625 kB/s.
    const double unit = Profile >= 0x40 && Profile < 0x50 ? 4495.625 : Profile >= 0x10 && Profile <= 0x2b ? 1385.0 : 176.4;
    const double x = KBps / unit;
    return x < 10 ? QString::number(std::round(x * 10) / 10) + QChar(0xD7) : QString::number(std::lround(x)) + QChar(0xD7);
}

bool FitsOnDisc(std::int64_t ImageBytes, std::int64_t FreeBytes)
{
    // With 2 MiB free and a 1 MiB margin, an image of up to 1 MiB fits. Free space below the
    // margin never fits, and a negative image size is refused.
    return ImageBytes >= 0 && FreeBytes >= kBurnMarginBytes && ImageBytes <= FreeBytes - kBurnMarginBytes;
}

TFileSystemChoice FileSystemForItem(int Item)
{
    switch (Item) {
    case 1: return {false, 2};
    case 2: return {false, 1};
    default: return {true, 1};
    }
}

int FileSystemItemForDisc(const TBurnDevice &d)
{
    // A disc without ISO 9660 or with UDF gets no match. A disc with Joliet matches item 0, and
    // one without matches Level 2.
    if (!d.HasISO9660 || d.HasUDF)
        return -1;
    return d.HasJoliet ? 0 : 1;
}

bool IsDiscLabelAcceptable(const QString &Label) { return !Label.trimmed().isEmpty(); }

std::vector<TTrackRow> TrackRows(const std::vector<TDiscTrack> &Tracks)
{
    // The disc row and the new-session row always come first, so the list has at least two rows.
    std::vector<TTrackRow> rows{{-1000, 0}, {0, 1}};
    // One row per session in the order sessions first appear, each followed by its tracks
    // in disc order (a damaged table may list a session's tracks apart).
    std::vector<int> sessions;
    for (const TDiscTrack &t : Tracks)
        if (std::find(sessions.begin(), sessions.end(), t.Session) == sessions.end())
            sessions.push_back(t.Session);
    for (int s : sessions) {
        rows.push_back({-s, 1});
        for (std::size_t k = 0; k < Tracks.size(); ++k)
            if (Tracks[k].Session == s)
                rows.push_back({int(k) + 1, 2});
    }
    return rows;
}

int InitialTrackRow(const std::vector<TTrackRow> &Rows)
{
    // Searching from the end finds the last track row, since only track rows have positive data.
    for (int r = int(Rows.size()) - 1; r >= 0; --r)
        if (Rows[std::size_t(r)].Data > 0)
            return r;
    return Rows.size() > 1 ? 1 : -1;
}

int StepTrackRow(const std::vector<TTrackRow> &Rows, int From, int Step)
{
    // Rows with negative data (the disc and the sessions) are skipped, so Up and Down land only on
    // the new-session row or on tracks.
    for (int r = From + Step; r >= 0 && r < int(Rows.size()); r += Step)
        if (Rows[std::size_t(r)].Data >= 0)
            return r;
    return -1;
}

int ReselectDevice(const std::vector<TBurnDevice> &Devices, const std::string &Address)
{
    for (std::size_t i = 0; i < Devices.size(); ++i)
        if (!Address.empty() && Devices[i].Address == Address)
            return int(i);
    return Devices.empty() ? -1 : 0;
}
