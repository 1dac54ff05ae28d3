#pragma once
// Which writers the machine has, as libburn addresses. The program scans with libburn and
// lists the drives that can write some medium (CD, DVD or BD); tests and the screenshot
// script hand in libburn "stdio:" pseudo-drives instead (PLENDOR_BURN_DRIVES, addresses
// separated by ";"), which behave like a drive holding a writable disc.
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct TBurnScanEntry {
    std::string Address;             // "/dev/sr0" or "stdio:/path"
    QString Vendor, Product, Revision;
};

class TDiscScanner {
public:
    virtual ~TDiscScanner() = default;
    // The writers in the order the system reports them. Error: why the scan failed (the
    // list is then empty). Cancel is tested between drives.
    virtual std::vector<TBurnScanEntry> Scan(QString &Error, const std::atomic_bool *Cancel) = 0;
};

// The fixed list of addresses a test or PLENDOR_BURN_DRIVES gives.
class TFixedDiscScanner : public TDiscScanner {
public:
    explicit TFixedDiscScanner(std::vector<std::string> Addresses) : FAddresses(std::move(Addresses)) {}
    std::vector<TBurnScanEntry> Scan(QString &Error, const std::atomic_bool *Cancel) override;
    std::vector<std::string> FAddresses;
};

// burn_drive_scan: every drive that reports a write capability.
class TLibburnScanner : public TDiscScanner {
public:
    std::vector<TBurnScanEntry> Scan(QString &Error, const std::atomic_bool *Cancel) override;
};

// The scanner of the running program: the fixed list when PLENDOR_BURN_DRIVES is set,
// else the libburn scan.
std::unique_ptr<TDiscScanner> DefaultDiscScanner();
