#pragma once
// The size a picture of width x height takes inside a box of boxWidth x boxHeight: scaled
// down to fit with its proportions kept in integer arithmetic (the wider side against its
// box decides), never enlarged, never less than one pixel. 4000 x 3000 in 114 x 114 gives
// 114 x 85; 50 x 40 stays 50 x 40.
#include <algorithm>
#include <cstdint>

namespace plendor::decode {

inline void FitInBox(std::uint32_t width, std::uint32_t height, std::uint32_t boxWidth, std::uint32_t boxHeight,
                     std::uint32_t &outWidth, std::uint32_t &outHeight)
{
    outWidth = width;
    outHeight = height;
    if (width == 0 || height == 0 || boxWidth == 0 || boxHeight == 0)
        return;
    if (width <= boxWidth && height <= boxHeight)
        return;
    // width / boxWidth > height / boxHeight, without division.
    if (std::uint64_t(width) * boxHeight > std::uint64_t(height) * boxWidth) {
        outWidth = boxWidth;
        outHeight = static_cast<std::uint32_t>(std::uint64_t(height) * boxWidth / width);
    } else {
        outWidth = static_cast<std::uint32_t>(std::uint64_t(width) * boxHeight / height);
        outHeight = boxHeight;
    }
    outWidth = std::max<std::uint32_t>(outWidth, 1);
    outHeight = std::max<std::uint32_t>(outHeight, 1);
}

}  // namespace plendor::decode
