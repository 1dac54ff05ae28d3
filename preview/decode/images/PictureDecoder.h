#pragma once
// One picture from its bytes: the decoder is chosen by content, then by the file's key, and
// the picture comes out scaled to fit a box (never enlarged) and turned as its orientation tag
// says. GIF and PNG transparency lies on white; other formats keep their transparency.
//
// Order: an icon must pass the directory check; a headerless fax page goes to the fax wrapper;
// TIFF bytes to libtiff; our own decoders (Photoshop, SGI) by signature; then Qt's image reader
// by content and, for formats without a signature (TGA), by key; PCX last, as its signature is
// one byte; metafiles through libwmf.
#include "preview/decode/protocol/PictureKeys.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <span>
#include <string>

namespace plendor::images {

// Qt's image reader allocates at most this much (MiB) for one picture.
constexpr int QtAllocationLimitMiB = 512;

struct DecodedPicture {
    QImage Image;    // fits the box asked; null when decoding failed
    QSize FullSize;  // the picture's own size, turned as it is shown
    std::string Format;
    std::string Error;
};

// box: the largest size wanted; an empty box keeps the picture's own size.
DecodedPicture DecodePicture(std::span<const std::uint8_t> data, decode::PictureKey key, QSize box);

}  // namespace plendor::images
