#pragma once
// A thumbnail picture as it is kept in a found file's record: scaled down to fit the
// thumbnail size with its proportions (never enlarged), cut to it, laid on the tiles'
// background and compressed as JPEG.
#include <QByteArray>
#include <QColor>
#include <QImage>

// The file list's thumbnail side when none was set: its 120-pixel tiles less a 3-pixel frame.
constexpr int DefaultThumbnailSide = 114;

// The background of the file list's tiles, which cards drawn for thumbnails are laid on: the
// window colour darkened by 2.5 percent.
QColor ThumbnailTileColor();

// The JPEG bytes; empty for an empty picture or when compressing fails.
QByteArray SaveThumbnailJPEG(const QImage &Picture, int Width, int Height, int Quality);
