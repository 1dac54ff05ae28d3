#pragma once
// ZSoft PCX pictures (pcx, pcc): 1, 2, 4 and 8 bits per pixel in one to four planes, run-length
// encoded or stored. The 256-colour palette sits in the last 769 bytes behind the marker 0x0C;
// the 16 colours of the smaller depths sit in the header.
#include <QImage>

#include <cstdint>
#include <span>
#include <string>

namespace plendor::images {

// True when the bytes start with a PCX header this decoder reads.
bool LooksLikePcx(std::span<const std::uint8_t> data);

// The picture, or a null image with *error saying why. A file that ends early shows the rows
// it holds; the rest stays black.
QImage DecodePcx(std::span<const std::uint8_t> data, std::string *error);

}  // namespace plendor::images
