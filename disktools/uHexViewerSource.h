#pragma once
// What the hex viewer window reads: a drive's sectors or a found file's data, through a reader
// made once when the window opens (it copies what reading takes, so it reads safely on the
// hex view's worker threads while the drive list changes on the user-interface thread).
#include "_shared_units/units/widgets/uATBinHex.h"
#include "disktools/uHexSearch.h"
#include "engine/e_uFileInfo.h"
#include "engine/e_uFoundFileReader.h"

#include <cstdint>

// One reader made when the window opens, read by the view (its callback) and by the search
// and the structure panel (Read), on any thread.
struct THexViewerSources {
    TATBinHex::TReadBuffer View;
    THexSearchRead Read;
};
THexViewerSources DriveHexSources(int aDriveNumber);
THexViewerSources FileHexSources(const TFile &aFile);


// Reads Count bytes at Pos through Read (a reader's ReadInto), going on past a failed sector
// (Step bytes) so that one bad sector does not hide the readable ones after it; records what
// was delivered. After a few failures in a row the rest counts as unreadable: every failed
// read of a dying disk can take the drive's whole retry time.
bool ReadAroundFailures(const std::function<TReadEnd(std::int64_t, void *, std::int64_t, std::int64_t &)> &Read,
                        char *Buffer, int Count, THexDelivered &Delivered, std::int64_t Pos, int Step);

// Sectors of what a file's bytes fill: its size in sectors rounded up; 0 without a sector size.
std::int64_t FileSectorsCount(std::int64_t Size, int BytesPerSector);
