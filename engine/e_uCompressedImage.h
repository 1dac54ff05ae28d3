#pragma once
// The compressed disk-image format ("DSK FILE"). All numbers little-endian:
//   0   8      "DSK FILE"
//   8   8      size of the imaged data in bytes
//   16  8      number of blocks N = size / 65536 rounded up
//   24  2 * N  stored length of each block: its LZNT1-compressed length, 0xFFFF for a block
//              stored uncompressed (65536 bytes, or the remainder for the last block),
//              0 for a block never written (a cancelled save)
//   24 + 2N    the blocks one after another, each exactly its stored length
// Every block holds 65536 bytes of the imaged data except the last, which holds the rest.
//
// In memory the table becomes TDiskImage::Table: the file offset of each block's data,
// negated for a block stored raw.
#include "engine/e_uDriveInfo.h"
#include "platform/DataSource.h"

#include <QString>
#include <algorithm>
#include <memory>

namespace DskImage {

constexpr char Signature[8] = {'D', 'S', 'K', ' ', 'F', 'I', 'L', 'E'};
constexpr int HeaderSize = 24;
constexpr int BlockSize = 65536;
constexpr Word RawMarker = 0xFFFF;
// Table entries are read through a window of this many bytes.
constexpr int TableWindow = 512 * 1024;

enum class TOpenStatus { NotCompressed, Ok, Damaged };

struct TOpenResult {
    TOpenStatus Status = TOpenStatus::NotCompressed;
    Int64 DataSize = 0;  // size of the imaged data from the header
    QString Error;       // what is wrong with a damaged image
};

// True when the bytes start with the signature.
bool HasSignature(const void *Data, std::size_t Size);

// Reads the header and the block table of a compressed image from File. Every count, length
// and offset is checked against the file's size before it is used, so a hostile header can
// neither make this allocate more than the file could describe nor point outside the file.
TOpenResult ReadTable(plendor::DataSource &File, TDiskImage &Image);

// The last decoded block, so that sector-sized reads do not decode a block over and over;
// a block whose bytes do not decode is remembered as such, so that reading it sector by
// sector does not try again for every sector.
struct TBlockCache {
    Int64 Block = -1;
    Int64 FileOffset = 0;  // Table entry the data was decoded from
    bool Damaged = false;  // the block's bytes do not decode
    std::vector<Byte> Data;
    void Clear() { Block = -1; Damaged = false; Data.clear(); }
};

// Reads Size bytes of the imaged data from byte Offset. A block that cannot be read or does
// not decode to its full length ends the read there (with Error set), so later data never
// shifts into its place. Reading past the last block ends the read without error.
plendor::ReadResult Read(plendor::DataSource &File, const TDiskImage &Image, std::uint64_t Offset, void *Buffer,
                         std::size_t Size, TBlockCache &Cache);

// The first stretch at or after byte Offset of the imaged data whose blocks were written.
// A block of stored length 0 was never written (a save cancelled before it) and holds no
// data. Ranges are whole blocks; the caller cuts them to the data size.
plendor::DataRange NextData(const TDiskImage &Image, std::uint64_t Offset);

// A compressed image seen as the raw bytes it holds.
class Source final : public plendor::DataSource {
public:
    Source(std::shared_ptr<plendor::DataSource> File, TDiskImage Image, Int64 DataSize)
        : m_file(std::move(File)), m_image(std::move(Image)), m_dataSize(DataSize) {}
    plendor::ReadResult ReadAt(std::uint64_t offset, void *buffer, std::size_t size) override
    {
        return Read(*m_file, m_image, offset, buffer, size, m_cache);
    }
    std::int64_t Size() const override { return m_dataSize; }
    plendor::DataRange NextData(std::uint64_t offset) override
    {
        plendor::DataRange r = DskImage::NextData(m_image, offset);
        r.End = std::min<std::uint64_t>(r.End, static_cast<std::uint64_t>(m_dataSize));
        return r.empty() ? plendor::DataRange{} : r;
    }

private:
    std::shared_ptr<plendor::DataSource> m_file;
    TDiskImage m_image;
    Int64 m_dataSize;
    TBlockCache m_cache;
};

}  // namespace DskImage
