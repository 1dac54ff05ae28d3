// links: plendor_engine
// The bytes are a compressed image file: its header and block table are read as when the
// file is mounted, then its data is read in a few ranges. A second pass takes a block table
// straight from the bytes (as a saved analysis would bring it) against the same file.
#include "engine/e_uCompressedImage.h"
#include "platform/DataSource.h"
#include "platform/LittleEndian.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    plendor::MemorySource file(data, size);
    std::vector<uint8_t> buf(3 * 65536);

    TDiskImage image;
    const auto opened = DskImage::ReadTable(file, image);
    if (opened.Status == DskImage::TOpenStatus::Ok) {
        DskImage::TBlockCache cache;
        const std::uint64_t end = static_cast<std::uint64_t>(opened.DataSize);
        for (std::uint64_t at : {std::uint64_t(0), std::uint64_t(65000), end > 70000 ? end - 70000 : 0, end})
            DskImage::Read(file, image, at, buf.data(), buf.size(), cache);
    }

    // Up to 64 table entries from the bytes after the first 8, file size as given.
    TDiskImage hostile;
    hostile.Compressed = true;
    hostile.CompressedFileSize = size >= 8 ? static_cast<Int64>(plendor::GetLE64(data)) : 0;
    for (size_t at = 8; at + 8 <= size && hostile.Table.size() < 64; at += 8)
        hostile.Table.push_back(static_cast<Int64>(plendor::GetLE64(data + at)));
    DskImage::TBlockCache cache;
    DskImage::Read(file, hostile, 0, buf.data(), buf.size(), cache);
    DskImage::Read(file, hostile, 5 * 65536 + 100, buf.data(), 1000, cache);
    return 0;
}
