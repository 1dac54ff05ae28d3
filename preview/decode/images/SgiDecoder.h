#pragma once
// Silicon Graphics pictures (sgi, rgb, rgba, bw): big-endian, one to four channels of 8 or 16
// bits stored plane after plane, rows bottom to top, either verbatim or run-length encoded
// with a table of each row's offset and length.
#include <QImage>

#include <cstdint>
#include <span>
#include <string>

namespace plendor::images {

bool LooksLikeSgi(std::span<const std::uint8_t> data);

// The picture, or a null image with *error saying why. Rows whose data lie outside the file
// stay black.
QImage DecodeSgi(std::span<const std::uint8_t> data, std::string *error);

}  // namespace plendor::images
