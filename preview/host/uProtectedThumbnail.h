#pragma once
// The thumbnail of a password-protected file: the file type's 48-pixel image in the middle
// of a tile of the thumbnail size, and a 48-pixel lock whose top-left corner lies at
// (62, 62), over the image's lower right. Never mirrored: a right-to-left interface shows
// pictures the right way round.
#include <QImage>
#include <QString>

constexpr int ProtectedLockLeft = 62;
constexpr int ProtectedLockTop = 62;
constexpr int ProtectedIconSide = 48;

QImage DrawProtectedThumbnail(const QString &FileName, int Width, int Height);
