#include "engine/e_uCompressedImage.h"

#include "platform/LittleEndian.h"
#include "platform/lznt1.h"

#include <cerrno>
#include <cstring>

namespace DskImage {

bool HasSignature(const void *Data, std::size_t Size)
{
    return Size >= sizeof(Signature) && std::memcmp(Data, Signature, sizeof(Signature)) == 0;
}

TOpenResult ReadTable(plendor::DataSource &File, TDiskImage &Image)
{
    TOpenResult r;
    Byte header[HeaderSize];
    const auto h = File.ReadAt(0, header, sizeof header);
    if (!HasSignature(header, h.Bytes))
        return r;
    r.Status = TOpenStatus::Damaged;
    const Int64 fileSize = File.Size();
    if (h.Bytes < sizeof header || fileSize < HeaderSize) {
        r.Error = QStringLiteral("the header is cut short");
        return r;
    }
    const std::uint64_t dataSize = plendor::GetLE64(header + 8);
    const std::uint64_t blocks = plendor::GetLE64(header + 16);
    // The table alone needs 2 bytes per block inside the file; this bounds the count (and
    // so the memory) by the file's size before anything is allocated.
    if (blocks > static_cast<std::uint64_t>(fileSize - HeaderSize) / 2) {
        r.Error = QStringLiteral("the header names %1 blocks, more than the file of %2 bytes can hold")
                      .arg(blocks)
                      .arg(fileSize);
        return r;
    }
    if (blocks != (dataSize + BlockSize - 1) / BlockSize || dataSize > static_cast<std::uint64_t>(INT64_MAX)) {
        r.Error = QStringLiteral("the header's data size %1 does not match its %2 blocks").arg(dataSize).arg(blocks);
        return r;
    }
    r.DataSize = static_cast<Int64>(dataSize);

    std::vector<Int64> table;
    table.reserve(blocks);
    std::vector<Byte> window;
    std::uint64_t windowStart = 0, windowEnd = 0;
    Int64 offset = HeaderSize + 2 * static_cast<Int64>(blocks);
    for (std::uint64_t k = 0; k < blocks; ++k) {
        const std::uint64_t entryPos = HeaderSize + 2 * k;
        if (entryPos + 2 > windowEnd) {
            const std::uint64_t tableEnd = HeaderSize + 2 * blocks;
            window.resize(std::min<std::uint64_t>(TableWindow, tableEnd - entryPos));
            const auto w = File.ReadAt(entryPos, window.data(), window.size());
            if (w.Bytes < window.size()) {
                r.Error = QStringLiteral("the block table could not be read at offset %1").arg(entryPos);
                return r;
            }
            windowStart = entryPos;
            windowEnd = entryPos + window.size();
        }
        const Word stored = plendor::GetLE16(window.data() + (entryPos - windowStart));
        const Int64 length = stored == RawMarker ? BlockSize : stored;
        // A raw last block holds only the remainder of the data.
        const Int64 present = std::min<Int64>(length, fileSize - offset);
        const bool last = k + 1 == blocks;
        if (offset + length > fileSize && !(last && stored == RawMarker && present >= 0)) {
            r.Error = QStringLiteral("block %1 runs past the end of the file (is the image truncated?)").arg(k);
            return r;
        }
        table.push_back(stored == RawMarker ? -offset : offset);
        offset += length;
    }
    Image.Compressed = true;
    Image.CompressedFileSize = fileSize;
    Image.Table = std::move(table);
    r.Status = TOpenStatus::Ok;
    return r;
}

namespace {

// Decodes block k into Cache. False when its entry is out of range, its bytes cannot be
// read, or they do not decode.
bool DecodeBlock(plendor::DataSource &File, const TDiskImage &Image, std::size_t k, TBlockCache &Cache, int &Error)
{
    const Int64 entry = Image.Table[k];
    if (Cache.Block == static_cast<Int64>(k) && Cache.FileOffset == entry) {
        if (Cache.Damaged)
            Error = EIO;
        return !Cache.Damaged;
    }
    Cache.Clear();
    if (entry == INT64_MIN) {
        Error = EINVAL;
        return false;
    }
    const Int64 start = entry < 0 ? -entry : entry;
    Int64 end;
    if (k + 1 < Image.Table.size()) {
        const Int64 next = Image.Table[k + 1];
        if (next == INT64_MIN) {
            Error = EINVAL;
            return false;
        }
        end = next < 0 ? -next : next;
    } else {
        end = Image.CompressedFileSize;
    }
    // Tables can also come from saved analyses: check the span against the file.
    if (start < DskImage::HeaderSize || end < start || start > Image.CompressedFileSize) {
        Error = EINVAL;
        return false;
    }
    const std::size_t stored = static_cast<std::size_t>(std::min<Int64>(end - start, BlockSize));
    std::vector<Byte> bytes(stored);
    const auto got = File.ReadAt(static_cast<std::uint64_t>(start), bytes.data(), stored);
    if (got.Bytes < stored) {
        Error = got.Error ? got.Error : EIO;
        return false;
    }
    if (entry < 0) {
        Cache.Data = std::move(bytes);
    } else {
        Cache.Data.resize(BlockSize);
        const auto d = plendor::Lznt1Decompress(bytes, Cache.Data);
        if (d.status != plendor::Lznt1Status::Ok) {
            Cache.Data.clear();
            Cache.Block = static_cast<Int64>(k);
            Cache.FileOffset = entry;
            Cache.Damaged = true;
            Error = EIO;
            return false;
        }
        Cache.Data.resize(d.size);
    }
    Cache.Block = static_cast<Int64>(k);
    Cache.FileOffset = entry;
    return true;
}

}  // namespace

plendor::ReadResult Read(plendor::DataSource &File, const TDiskImage &Image, std::uint64_t Offset, void *Buffer,
                         std::size_t Size, TBlockCache &Cache)
{
    plendor::ReadResult r;
    auto *out = static_cast<Byte *>(Buffer);
    while (r.Bytes < Size) {
        const std::uint64_t pos = Offset + r.Bytes;
        const std::uint64_t k = pos / BlockSize;
        if (k >= Image.Table.size())
            break;
        int error = 0;
        if (!DecodeBlock(File, Image, static_cast<std::size_t>(k), Cache, error)) {
            r.Error = error;
            break;
        }
        const bool last = k + 1 == Image.Table.size();
        // Every block but the last stands for exactly 65536 bytes; one that decodes shorter
        // is damaged, and passing its bytes on would shift all later data.
        if (!last && Cache.Data.size() != BlockSize) {
            r.Error = EIO;
            break;
        }
        const std::size_t inBlock = static_cast<std::size_t>(pos % BlockSize);
        if (inBlock >= Cache.Data.size())
            break;
        const std::size_t n = std::min(Size - r.Bytes, Cache.Data.size() - inBlock);
        std::memcpy(out + r.Bytes, Cache.Data.data() + inBlock, n);
        r.Bytes += n;
    }
    return r;
}

namespace {

// The stored length of block k, from the offsets of its data and of the next block's.
// An entry that cannot be an offset counts as written: a hole is never guessed.
Int64 StoredLength(const TDiskImage &Image, std::size_t k)
{
    const auto offset = [](Int64 entry) { return entry == INT64_MIN ? Int64(-1) : (entry < 0 ? -entry : entry); };
    const Int64 start = offset(Image.Table[k]);
    const Int64 end = k + 1 < Image.Table.size() ? offset(Image.Table[k + 1]) : Image.CompressedFileSize;
    if (start < 0 || end < 0)
        return 1;
    return end - start;
}

// How many blocks one answer covers at most, so that a query costs little however long
// the stretch of written blocks is; the caller asks again where the answer ends.
constexpr std::size_t MaxBlocksPerAnswer = 4096;

}  // namespace

plendor::DataRange NextData(const TDiskImage &Image, std::uint64_t Offset)
{
    const std::size_t blocks = Image.Table.size();
    std::uint64_t k = Offset / BlockSize;
    while (k < blocks && StoredLength(Image, std::size_t(k)) == 0)
        ++k;
    if (k >= blocks)
        return {};
    std::uint64_t e = k + 1;
    while (e < blocks && e - k < MaxBlocksPerAnswer && StoredLength(Image, std::size_t(e)) != 0)
        ++e;
    return {std::max<std::uint64_t>(Offset, k * BlockSize), e * BlockSize};
}

}  // namespace DskImage
