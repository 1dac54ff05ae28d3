#pragma once
// TIFF pictures through libtiff, opened over the bytes in memory with a cap on any single
// allocation, and headerless fax pages (fax, g3, g4) that get a TIFF header made for them so
// libtiff's CCITT decoders read them.
#include <QImage>

#include <cstdint>
#include <span>
#include <string>

namespace plendor::images {

// libtiff never allocates more than this at once for a picture of ours.
constexpr std::int64_t TiffMaxSingleAllocation = 256ll << 20;

bool LooksLikeTiff(std::span<const std::uint8_t> data);

// The first page, or a null image with *error saying why (libtiff's own complaint included).
QImage DecodeTiff(std::span<const std::uint8_t> data, std::string *error);

enum class FaxCoding {
    Group3OneD,  // Modified Huffman rows, as most fax and g3 files hold
    Group3TwoD,  // Modified READ
    Group4,
};

// The synthetic TIFF for a headerless fax page of the standard 1728-pixel width: header and
// directory, then the fax bytes as one strip of rows rows.
std::string WrapFaxInTiff(std::span<const std::uint8_t> fax, FaxCoding coding, std::uint32_t rows);

// A headerless fax page: the rows that decode before the data end or turn bad. Null with
// *error when not even one row does.
QImage DecodeFax(std::span<const std::uint8_t> fax, FaxCoding coding, std::string *error);

}  // namespace plendor::images
