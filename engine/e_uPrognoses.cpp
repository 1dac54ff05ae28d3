/*
 * Works out many pending prognoses in batches. Files are grouped by drive and ordered by the first
 * sector their prognosis reads. For each run of files, their sectors are pulled into a
 * TSectorsReadAhead before UpdatePrognosis is called on each file, so those calls find their
 * sectors already read. The read-ahead serves reads only while it lives, so it is scoped to one
 * batch.
 */
#include "engine/e_uPrognoses.h"

#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectorsReadAhead.h"
#include "engine/fat/e_uFAT.h"

#include <algorithm>
#include <map>

void UpdatePrognoses(const std::vector<int> &FileNumbers, const std::function<bool()> &Stopped)
{
    // The sectors held at once: a few megabytes.
    constexpr Int64 kAheadBytes = 16 << 20;
    // Any exception ends the whole run silently; files not yet reached keep their pending
    // prognosis.
    try {
        // std::map keeps drives in ascending number, so drives are handled in that order.
        std::map<int, std::vector<int>> byDrive;
        for (const int n : FileNumbers) {
            if (Files.IsWrongNumber(n))
                continue;
            const TFileInfo &f = Files.List[size_t(n)].FileInfo;
            if (!f.blnFolder && !f.aDeepAnalyse && f.intPrognosis == prNotComputed && !Drives.IsWrongNumber(f.aDriveNumber))
                byDrive[f.aDriveNumber].push_back(n);
        }
        for (const auto &[drive, files] : byDrive) {
            if (Drives.IsWrongNumber(drive))
                return;
            const TDriveInfo &d = Drives.List[size_t(drive)];
            // What each file's prognosis reads, the files in the order of their first sector.
            struct TNeeds {
                int File;
                std::vector<Int64> Sectors;
            };
            std::vector<TNeeds> needs;
            for (const int n : files) {
                const TFileInfo &f = Files.List[size_t(n)].FileInfo;
                TNeeds one{n, {}};
                // FAT files list the sectors the FAT reader's prognosis reads. A deleted NTFS file
                // needs only its first data sector, made absolute by the volume's FirstSector. Any
                // other file gets no sectors but is still updated.
                if (d.DriveSystem == dsFAT12 || d.DriveSystem == dsFAT16 || d.DriveSystem == dsFAT32)
                    FAT.PrognosisSectors(f, one.Sectors);
                else if (d.DriveSystem == dsNTFS && f.blnDeleted && f.DataStartingSector >= 0)
                    one.Sectors.push_back(d.FirstSector + f.DataStartingSector);  // its first data sector
                needs.push_back(std::move(one));
            }
            // Files with no sectors sort first (key -1); stable_sort keeps files with equal keys
            // in their given order.
            const auto firstOf = [](const TNeeds &x) { return x.Sectors.empty() ? Int64(-1) : x.Sectors.front(); };
            std::stable_sort(needs.begin(), needs.end(), [&](const TNeeds &a, const TNeeds &b) { return firstOf(a) < firstOf(b); });
            // Sector cap per batch: with 512-byte sectors, 16 MiB / 512 = 32768.
            const Int64 most = std::max<Int64>(1, kAheadBytes / std::max(d.BytesPerSector, 1));
            for (size_t from = 0, to = 0; from < needs.size(); from = to) {
                std::vector<Int64> sectors;
                // A batch always takes at least one file and adds whole files while it holds fewer
                // than most sectors, so the last file may carry it past the cap.
                for (to = from; to < needs.size() && (to == from || Int64(sectors.size()) < most); ++to)
                    sectors.insert(sectors.end(), needs[to].Sectors.begin(), needs[to].Sectors.end());
                if (Drives.IsWrongNumber(drive))
                    return;
                const TSectorsReadAhead ahead(Drives.List[size_t(drive)].Drive, drive, Drives.List[size_t(drive)].BytesPerSector,
                                              std::move(sectors));
                for (size_t k = from; k < to; ++k)
                    UpdatePrognosis(needs[k].File);
                // Stopped is asked only after a whole batch, so a stop waits for at most one
                // batch.
                if (Stopped && Stopped())
                    return;
            }
        }
    } catch (...) {
    }
}
