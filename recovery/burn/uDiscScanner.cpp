/*
 * Lists the machine's disc writers for the burner, either from the ";"-separated addresses in
 * PLENDOR_BURN_DRIVES or from a libburn scan. The libburn scan keeps a drive when its capability
 * flags or its profile list show it can write, and releases every scanned drive before returning.
 * DefaultDiscScanner picks between the two by the variable alone.
 */
#include "recovery/burn/uDiscScanner.h"

#include "recovery/burn/uBurnApi.h"
#include "recovery/burn/uDiscWriter.h"

#include <QStringList>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <thread>

// Neither fails nor checks Cancel: each address becomes an entry with empty vendor, product and
// revision, which Inspect later fills from the drive.
std::vector<TBurnScanEntry> TFixedDiscScanner::Scan(QString &, const std::atomic_bool *)
{
    std::vector<TBurnScanEntry> r;
    for (const std::string &a : FAddresses)
        r.push_back({a, {}, {}, {}});
    return r;
}

namespace {
// Profiles libburn can write: CD-R/RW, DVD-R/RAM/RW, DVD+RW/+R/+R DL, BD-R, BD-RE.
bool IsWritableProfile(int p)
{
    switch (p) {
    case 0x09: case 0x0a: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15:
    case 0x1a: case 0x1b: case 0x2b: case 0x41: case 0x43: return true;
    default: return false;
    }
}

// Reads at most n bytes, stopping at the first zero, because the libburn fields need not be
// zero-terminated.
QString Text(const char *s, std::size_t n) { return QString::fromLatin1(s, int(strnlen(s, n))).trimmed(); }
}  // namespace

std::vector<TBurnScanEntry> TLibburnScanner::Scan(QString &Error, const std::atomic_bool *Cancel)
{
    std::vector<TBurnScanEntry> r;
    if (!DiscWriter::InitLibrary(Error))
        return r;
    burn_drive_info *infos = nullptr;
    unsigned int n = 0;
    int ret;
    // burn_drive_scan reports 0 while it has not finished.
    while ((ret = burn_drive_scan(&infos, &n)) == 0) {
        if (Cancel && *Cancel)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ret < 0) {
        Error = QStringLiteral("The search for disc writers failed.");
        return r;
    }
    // A cancelled poll leaves ret at 0, so no drive is listed, but infos is still freed below.
    for (unsigned int i = 0; i < n && ret > 0; ++i) {
        burn_drive_info &d = infos[i];
        bool writer = d.write_cdr || d.write_cdrw || d.write_dvdr || d.write_dvdram;
        // BD writers and some DVD writers say so only in their profile list.
        int count = 0, profiles[64] = {}; char current[64] = {};
        if (!writer && burn_drive_get_all_profiles(d.drive, &count, profiles, current) > 0)
            for (int k = 0; k < count && k < 64; ++k)
                writer = writer || IsWritableProfile(profiles[k]);
        char adr[BURN_DRIVE_ADR_LEN] = {};
        // After a cancel, drives are still forgotten but no longer listed.
        if (writer && burn_drive_d_get_adr(d.drive, adr) > 0 && !(Cancel && *Cancel))
            r.push_back({adr, Text(d.vendor, sizeof d.vendor), Text(d.product, sizeof d.product),
                         Text(d.revision, sizeof d.revision)});
        // Scanned drives stay opened exclusively until forgotten; each is grabbed again by
        // its address when it is used.
        burn_drive_info_forget(&d, 0);
    }
    if (infos)
        burn_drive_info_free(infos);
    return r;
}

std::unique_ptr<TDiscScanner> DefaultDiscScanner()
{
    const QString list = QString::fromLocal8Bit(qgetenv("PLENDOR_BURN_DRIVES"));
    if (list.isEmpty())
        return std::make_unique<TLibburnScanner>();
    std::vector<std::string> addresses;
    // Example: "stdio:/a; stdio:/b;" yields "stdio:/a" and "stdio:/b"; the empty piece after the
    // last ";" is skipped.
    for (const QString &a : list.split(u';', Qt::SkipEmptyParts))
        addresses.push_back(a.trimmed().toStdString());
    return std::make_unique<TFixedDiscScanner>(std::move(addresses));
}
