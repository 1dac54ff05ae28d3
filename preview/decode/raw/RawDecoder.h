#pragma once
// Camera RAW photos through LibRaw, read on demand from the found file's source: LibRaw gets
// a data stream of ours and never a file name, so it can neither open nor write anything
// (no side-car output) and every byte it sees comes through the source.
#include "preview/source/FoundFileSource.h"

#include <QImage>
#include <QSize>

#include <string>

namespace plendor::raw {

// LibRaw may hold at most this much for the raw data of one photo.
constexpr unsigned MaxRawMemoryMiB = 1024;

struct RawPicture {
    QImage Image;     // RGB, top row first; null when decoding failed
    QSize FullSize;   // the photo's own size as shown (after the camera's rotation)
    bool Embedded = false;  // the camera's embedded preview rather than the decoded sensor data
    std::string Error;
};

enum class RawMode {
    HalfSize,  // the sensor data at half size: camera white balance, brightness 1.0, LibRaw's gamma
    Embedded,  // the camera's embedded preview when it holds one of at least minSide pixels
};

RawPicture DecodeRaw(FoundFileSource &source, RawMode mode, int minSide = 0);

}  // namespace plendor::raw
