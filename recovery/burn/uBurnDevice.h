#pragma once
// What the burn pages know of one writer and the disc in it, read by DiscWriter::Inspect.
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

enum class TDiscState { Unknown, Empty, Blank, Appendable, Full, Unsuitable };

struct TDiscSpeed {
    int KBps = 0;  // write speed in 1,000 bytes per second, as libburn counts it
    QString Text;  // "16×"
};

struct TBurnDevice {
    std::string Address;  // libburn address: "/dev/sr0" or "stdio:/path"
    QString Vendor, Product, Revision;
    QString Error;  // why the drive or its disc could not be read; empty when it could
    int Role = 0;   // libburn drive role: 1 a real drive, 2 a random-access file, 3 a sequential file
    TDiscState State = TDiscState::Unknown;
    int Profile = 0;  // MMC profile of the disc (0xffff: a file)
    QString ProfileName;
    bool Erasable = false;
    std::int64_t FreeBytes = 0;  // from the next writable address on
    std::int64_t UsedBytes = 0;
    std::vector<TDiscSpeed> Speeds;  // slowest first
    QString Label;                   // volume id of the disc's last session
    bool HasJoliet = false, HasUDF = false, HasISO9660 = false;
};

// One track of the disc's table of contents.
struct TDiscTrack {
    int Session = 0;  // from 1
    int Track = 0;    // from 1, counted over the whole disc
    int StartLba = 0;
    std::int64_t Blocks = 0;  // 2,048-byte blocks
    QString VolumeId;
};
