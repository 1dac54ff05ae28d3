#pragma once
// Windows metafiles (wmf) drawn by libwmf's gd device into memory at the size that fits the
// box asked: the drawing is vector, so it is rendered at the size shown rather than scaled.
#include <QImage>
#include <QSize>

#include <cstdint>
#include <span>
#include <string>

namespace plendor::images {

// The placeable header's key, or a plain header (type 1 or 2, nine words, version 1 or 3).
bool LooksLikeWmf(std::span<const std::uint8_t> data);

// A metafile whose width or height is 0 gives a null image, as does one libwmf refuses.
QImage DecodeWmf(std::span<const std::uint8_t> data, QSize box, std::string *error);

}  // namespace plendor::images
