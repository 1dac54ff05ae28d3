#pragma once
// The file list's picture of a workbook: the first cells of a sheet drawn as a grid, the way a
// sheet looks on screen (the program asks for twice its tile and scales it down).
#include "preview/decode/sheets/Workbook.h"

#include <QColor>
#include <QImage>

namespace plendor::decode::sheets {

// The sheet a thumbnail shows: the active one when it holds cells, else the first that does,
// else the active one (or the first when the active number is out of range). -1 without sheets.
int ThumbnailSheet(const Workbook &book);

QImage DrawSheetThumbnail(const Sheet &sheet, int width, int height, bool rightToLeft = false);

}  // namespace plendor::decode::sheets
