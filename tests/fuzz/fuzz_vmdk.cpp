// links: plendor_engine
// A VMware image as the user mounts it: the bytes are the .vmdk file (a descriptor or a
// sparse extent) in a folder that also holds a sparse extent "a-s001.vmdk" and a mostly
// empty flat one "b-f001.vmdk" for descriptors to name. The image is mounted, read and
// searched for partitions through the engine's own routines, and what comes out must stay
// within what the image declares and what its files hold: extents follow one another,
// their runs cover them and map into their files, reads deliver no more than asked and
// nothing past the capacity, the stretches said to hold data lie in order inside the
// capacity, and every partition found starts in one of them. Then the sparse extent
// parser alone over the bytes in memory.
#include "_shared_units/units/uMessages.h"
#include "engine/e_uDrives.h"
#include "engine/e_uSectors.h"
#include "engine/e_uVMware.h"
#include "tests/engine/DriveTestImages.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

struct Folder {
    QTemporaryDir Dir;
    QString Image;
    Folder()
    {
        check(Dir.isValid());
        Image = Dir.filePath(QStringLiteral("fuzz.vmdk"));
        // The extent the seed descriptor names: 4192256 sectors, two grains written.
        check(drivetest::WriteFile(Dir.filePath(QStringLiteral("a-s001.vmdk")),
                                   drivetest::SparseExtent(4192256, {{0, QByteArray(512, 'a')}, {40000, QByteArray(512, 'b')}})));
        // 2048 sectors with data only in the first 4 KiB: the rest is a hole.
        QFile flat(Dir.filePath(QStringLiteral("b-f001.vmdk")));
        check(flat.open(QIODevice::WriteOnly) && flat.write(QByteArray(4096, 'f')) == 4096 && flat.resize(2048 * 512));
        SetMessageHandler([](const TMsgRequest &r) { return (r.Buttons & mbYes) ? mbYes : r.Default; });
    }
};

void Reset()
{
    Drives.Clear();
    Drives.VMwares.clear();
    Drives.FoundCount = 0;
    Drives.Current = 0;
    CloseDriveHandle();
}

void MountAndSearch(const Folder &f)
{
    Reset();
    if (!Drives.Mount(f.Image))
        return;
    check(Drives.Count() == 1 && Drives.VMwares.size() == 1);
    const TVMwareInfo &v = Drives.VMwares[0];
    Int64 capacity = 0;
    for (const TVMwareFile &e : v.Files) {
        check(e.StartingSector == capacity && e.SectorsCount > 0);
        capacity += e.SectorsCount;
        const Int64 fileSize = e.strPath.isEmpty() ? 0 : QFileInfo(e.strPath).size();
        Int64 covered = 0;
        for (const TVMwareGrain &g : e.Grains) {
            check(g.VirtualSector == covered && g.SectorsCount > 0);
            covered += g.SectorsCount;
            check(g.FileSector < 0 || (g.FileSector + g.SectorsCount) * 512 <= fileSize);
        }
        check(covered == e.SectorsCount);
    }
    const TDriveInfo &d = Drives.List[0];
    check(d.DriveType == dkPartitionImage || (d.DriveType == dkVMware && d.SectorsCount == capacity));

    std::vector<char> buf(16 * 512);
    for (const Int64 s : {Int64(0), capacity / 2, capacity - 1, capacity, capacity + 5}) {
        const Int64 got = ReadSectors(f.Image, s, 16, buf.data(), 512, 0);
        check(got >= 0 && got <= 16 * 512 && got <= std::max<Int64>(0, capacity - s) * 512);
    }

    std::vector<std::pair<Int64, Int64>> data;
    Int64 pos = 0;
    for (;;) {
        const TDataSectors r = NextDataSectors(f.Image, pos, 512, 0);
        if (r.empty())
            break;
        check(r.First >= pos && r.End <= capacity && data.size() < 1000000);
        data.emplace_back(r.First, r.End);
        pos = r.End;
    }

    if (d.DriveType != dkVMware)
        return;
    Drives.Find(0, 0, capacity, {dsFAT12, dsFAT16, dsFAT32, dsNTFS});
    check(Drives.FoundCount == Drives.Count() - 1);
    for (int i = 1; i < Drives.Count(); ++i) {
        const Int64 first = Drives.List[i].FirstSector;
        bool inData = false;
        for (const auto &[from, to] : data)
            inData = inData || (first >= from && first < to);
        check(inData);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Folder folder;
    {
        QFile image(folder.Image);
        check(image.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(image.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    MountAndSearch(folder);
    Reset();

    plendor::MemorySource file(data, size);
    VMware::TSparseHeader h;
    if (VMware::ReadSparseHeader(file, h)) {
        TVMwareInfo info;
        TVMwareFile ext;
        ext.SectorsCount = h.Capacity;
        if (VMware::BuildSparseRuns(file, h, h.Capacity, ext.Grains)) {
            info.Files.push_back(ext);
            std::uint8_t buf[4096];
            int err = 0;
            std::vector<plendor::DataSource *> files{&file};
            for (Int64 s : {Int64(0), h.Capacity / 2, h.Capacity - 1, h.Capacity}) {
                const Int64 got = VMware::ReadImageFrom(info, files, s, 8, buf, 512, &err);
                check(got >= 0 && got <= std::min<Int64>(8, h.Capacity - s) * 512);
            }
        }
    }
    return 0;
}
