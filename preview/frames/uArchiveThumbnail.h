#pragma once
// The thumbnail of an archive: its top-level entries in the order the pane shows them, one
// row of 18 pixels each with a 16-pixel icon and the name, as many as fit.
#include "preview/frames/uArchiveEntries.h"

#include <QColor>
#include <QImage>

// Null when the archive has no top-level entry. Icons are given, as the worker that draws
// has no access to the icon theme.
QImage DrawArchiveThumbnail(const TArchiveEntries &Entries, int Width, int Height, QColor Background, QColor Text,
                            const QImage &FolderIcon, const QImage &FileIcon, bool RightToLeft);
