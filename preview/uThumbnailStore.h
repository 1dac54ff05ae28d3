#pragma once
// A thumbnail picture as it is kept in a found file's record: scaled down to fit the
// thumbnail size with its proportions (never enlarged), cut to it, laid on the tiles'
// background and compressed as JPEG.
#include <QByteArray>
#include <QImage>

// The file list's thumbnail side when none was set: its 120-pixel tiles less a 3-pixel frame.
constexpr int DefaultThumbnailSide = 114;

// The JPEG bytes; empty for an empty picture or when compressing fails.
QByteArray SaveThumbnailJPEG(const QImage &Picture, int Width, int Height, int Quality);
