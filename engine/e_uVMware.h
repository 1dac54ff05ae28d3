#pragma once
// VMware virtual disks: a text descriptor naming extent files, or a sparse extent file
// (magic "KDMV") holding its own grain directory and grain tables. Each extent's grain runs
// map virtual sectors to sectors of its file; every header field and table entry is checked
// against the file before it is used.
#include "engine/e_uDrives.h"
#include "platform/DataSource.h"

#include <QString>
#include <functional>

namespace VMware {

struct TSparseHeader {
    Int64 Capacity = 0;       // sectors
    Int64 GrainSize = 0;      // sectors per grain
    Int64 GrainDirectory = 0; // sector of the grain directory
    Int64 GTEsPerGT = 0;      // entries per grain table
    bool ZeroedGrains = false;  // table entries of 1 mean "reads as zeros"
};

// True when the source starts with a sparse extent header ("KDMV").
bool HasSparseMagic(plendor::DataSource &File);

// Reads and checks a sparse extent header; Error says what is wrong when false.
bool ReadSparseHeader(plendor::DataSource &File, TSparseHeader &Header, QString *Error = nullptr);

// Builds the runs of a sparse extent of SectorsCount sectors: allocated stretches map to file
// sectors, unallocated ones read as zeros (FileSector -1); together they cover the extent.
// False (and no runs) when the tables are damaged or lie outside the file.
bool BuildSparseRuns(plendor::DataSource &File, const TSparseHeader &Header, Int64 SectorsCount,
                     std::vector<TVMwareGrain> &Runs);

struct TExtentLine {
    Int64 SectorsCount = 0;
    QString Type;      // SPARSE, FLAT, ZERO, VMFS, VMFSSPARSE ...
    QString FileName;  // as written in the descriptor
    Int64 Offset = 0;  // sectors, flat extents
};

// The extent lines of a descriptor text, in order. False when there is none.
bool ParseDescriptor(const QByteArray &Text, std::vector<TExtentLine> &Extents);

// The extent file named by a descriptor in DescriptorFolder: only files inside that folder
// (no absolute names, no "..", no symbolic link leading out). Empty when refused.
QString ResolveExtentPath(const QString &DescriptorFolder, const QString &FileName);

// Builds a VMware entry for an image file (descriptor or monolithic sparse) with the runs of
// every extent; returns the capacity in bytes, negative when the file is not a usable image,
// with Error saying what is wrong. Every extent file must open at mounting as a regular file
// (or a block device for a flat extent), hold a sound sparse header and tables or, for a
// flat extent, every sector the descriptor gives it.
Int64 OpenImage(const QString &Path, TVMwareInfo &Info, QString *Error = nullptr);

// Appends the entry of a mounted image to aDrives.VMwares; its capacity in bytes, negative
// (with Error set) when the file is not a usable image.
Int64 MountImage(TDrives &aDrives, const QString &FileName, QString *Error);

// The extent files of an image: the source of extent e, nullptr where it has none (a zero
// extent) or it cannot be read.
using TExtentFiles = std::function<plendor::DataSource *(std::size_t Extent)>;

// A VMware image as the bytes of its virtual disk, read through the runs of its extents.
// Runs that read as zeros (unallocated grains, zero extents) and holes of an extent file
// hold no data for NextData. Info and the files must outlive the source.
class Source final : public plendor::DataSource {
public:
    Source(const TVMwareInfo &Info, TExtentFiles Files);
    plendor::ReadResult ReadAt(std::uint64_t offset, void *buffer, std::size_t size) override;
    std::int64_t Size() const override;
    plendor::DataRange NextData(std::uint64_t offset) override;

private:
    const TVMwareInfo &m_info;
    TExtentFiles m_files;
};

// Reads sectors of a VMware image through its runs (the ReadSectors contract). Error is set
// to an errno value when an extent is unreadable or a read failed. Extent files are kept
// open between calls; one that cannot be opened is not tried again on every read.
Int64 ReadImage(const TVMwareInfo &Info, Int64 Sector, int Count, void *Buffer, int BytesPerSector, int *Error);

// NextData of a mounted image, through the same open extent files.
plendor::DataRange NextImageData(const TVMwareInfo &Info, std::uint64_t Offset);

// The same over sources already open (one per extent; tests and fuzz targets).
Int64 ReadImageFrom(const TVMwareInfo &Info, const std::vector<plendor::DataSource *> &Files, Int64 Sector,
                    int Count, void *Buffer, int BytesPerSector, int *Error);

}  // namespace VMware
