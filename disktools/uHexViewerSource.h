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
//
// A disk or volume image whose size is no whole number of sectors ends in a part of a sector
// that belongs to no sector of the drive; the window shows and searches it as the drive's
// last, partial sector. Its bytes are read once when the reader is made, exactly as many as
// the image holds.
struct THexViewerSources {
    TATBinHex::TReadBuffer View;
    THexSearchRead Read;
    THexSearchRead SecondRead;   // a drive's bytes through a reader of its own, for the search
    std::int64_t Size = 0;       // bytes shown: the drive's sectors and the partial one after them
    std::int64_t TailBytes = 0;  // bytes of that partial sector; 0 when there is none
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
