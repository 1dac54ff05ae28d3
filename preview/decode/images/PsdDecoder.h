#pragma once
// Photoshop pictures (psd, pdd, and the large-document variant): the flattened composite
// that ends the file, stored raw or PackBits-compressed, plane after plane. Layers are not
// read: the composite is what the document looks like.
#include <QImage>

#include <cstdint>
#include <span>
#include <string>

namespace plendor::images {

bool LooksLikePsd(std::span<const std::uint8_t> data);

// The composite, or a null image with *error saying why. Bitmap, grey, indexed, RGB, CMYK and
// duotone documents of 1, 8 or 16 bits per channel are read; a fourth colour channel of an RGB
// document (a third of a grey one) is its transparency.
QImage DecodePsd(std::span<const std::uint8_t> data, std::string *error);

}  // namespace plendor::images
