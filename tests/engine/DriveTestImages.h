#pragma once
// Small helpers for the drive tests: image bytes generated in a temporary folder, a
// fresh drive list per test, and a recorder of message boxes.
#include "_shared_units/units/uMessages.h"
#include "engine/e_uDrives.h"
#include "engine/e_uSectors.h"
#include "platform/LittleEndian.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <map>
#include <random>

namespace drivetest {

// Bytes that mix runs LZNT1 shrinks (text, zeros) with stretches it cannot (noise), so
// an image holds both compressed and raw blocks.
inline QByteArray MixedBytes(qsizetype n, unsigned seed = 7)
{
    QByteArray b(n, '\0');
    std::mt19937 rng(seed);
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype region = (i / 140000) % 3;
        if (region == 0)
            b[i] = "sector data "[i % 12];
        else if (region == 1)
            b[i] = static_cast<char>(rng());
        else
            b[i] = static_cast<char>((i / 512) & 0xFF);  // each sector tagged by its number
    }
    return b;
}

inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A FAT12 floppy boot sector (2880 sectors, 1 reserved, 2 FATs of 9, 224 root entries).
inline QByteArray FloppyBootSector()
{
    QByteArray s(512, '\0');
    auto put16 = [&](int at, int v) { s[at] = char(v & 0xFF); s[at + 1] = char(v >> 8); };
    s[0] = char(0xEB); s[1] = 0x3C; s[2] = char(0x90);
    put16(11, 512);
    s[13] = 1;
    put16(14, 1);
    s[16] = 2;
    put16(17, 224);
    put16(19, 2880);
    s[21] = char(0xF0);
    put16(22, 9);
    s[510] = 0x55;
    s[511] = char(0xAA);
    return s;
}

// A VMware sparse extent of Capacity sectors (grains of 128 sectors, 512 entries per grain
// table) in which only the grains given (by index) are allocated, each starting with the bytes
// given. The file holds the header, the grain directory, the tables in use and those grains.
inline QByteArray SparseExtent(quint64 Capacity, const std::map<quint64, QByteArray> &Grains)
{
    const quint64 grain = 128, perTable = 512;
    const quint64 tables = (Capacity + grain * perTable - 1) / (grain * perTable);
    const quint64 gdSectors = (tables * 4 + 511) / 512;
    std::map<quint64, quint64> tableOf;  // directory entry -> position among the tables in use
    for (const auto &g : Grains)
        tableOf.emplace(g.first / perTable, 0);
    quint64 n = 0;
    for (auto &t : tableOf)
        t.second = n++;
    const quint64 firstTable = 1 + gdSectors;
    const quint64 firstGrain = firstTable + 4 * tableOf.size();
    QByteArray f(qsizetype((firstGrain + grain * Grains.size()) * 512), '\0');
    auto *b = reinterpret_cast<std::uint8_t *>(f.data());
    plendor::PutLE32(b, 0x564D444B);  // "KDMV"
    plendor::PutLE32(b + 4, 1);
    plendor::PutLE64(b + 12, Capacity);
    plendor::PutLE64(b + 20, grain);
    plendor::PutLE32(b + 44, perTable);
    plendor::PutLE64(b + 56, 1);
    for (const auto &[entry, pos] : tableOf)
        plendor::PutLE32(b + 512 + entry * 4, quint32(firstTable + 4 * pos));
    quint64 k = 0;
    for (const auto &[index, bytes] : Grains) {
        const quint64 at = firstGrain + grain * k++;
        plendor::PutLE32(b + (firstTable + 4 * tableOf[index / perTable]) * 512 + (index % perTable) * 4, quint32(at));
        f.replace(qsizetype(at * 512), bytes.size(), bytes);
    }
    return f;
}

// Resets the process-wide list around a test.
struct DrivesReset {
    DrivesReset() { reset(); }
    ~DrivesReset() { reset(); }
    static void reset()
    {
        Drives.Clear();
        Drives.VMwares.clear();
        Drives.Current = 0;
        Drives.FoundCount = 0;
        Drives.CanSave = false;
        Drives.OnAdded = nullptr;
        Drives.OnBeforeDeleted = nullptr;
        Drives.OnDeleted = nullptr;
        Drives.OnShowMounted = nullptr;
        Drives.OnSaveProgressChanged = nullptr;
    }
};

// Records every message box; answers with the given button.
// The partitions the search found, by first sector.
inline std::map<Int64, TDriveSystem> FoundPartitions()
{
    std::map<Int64, TDriveSystem> found;
    for (int i = 0; i < Drives.Count(); ++i)
        if (Drives.IsFound(i))
            found[Drives.List[size_t(i)].FirstSector] = Drives.List[size_t(i)].DriveSystem;
    return found;
}

struct MessageRecorder {
    QStringList Texts;
    std::vector<TMsgIcon> Icons;
    TMsgButton Answer;
    TMsgHandler Previous;
    explicit MessageRecorder(TMsgButton answer = mbOK) : Answer(answer)
    {
        Previous = SetMessageHandler([this](const TMsgRequest &r) {
            Texts << r.Text;
            Icons.push_back(r.Icon);
            return Answer;
        });
    }
    ~MessageRecorder() { SetMessageHandler(Previous); }
};

inline QByteArray ReadVia(const QString &drive, Int64 sector, int count, int driveNumber = -1)
{
    QByteArray b(qsizetype(count) * 512, '\x5A');
    const Int64 got = ReadSectors(drive, sector, count, b.data(), 512, driveNumber);
    b.truncate(got);
    return b;
}

}  // namespace drivetest
