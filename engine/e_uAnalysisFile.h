#pragma once
// The analysis file (".dai"): a saved analysis, that is every analysed drive with its
// geometry and file-system tables, and the whole found-file list, optionally with thumbnails.
//
//   signature FA FB FC 00 FD FE FF, version 1, thumbnails flag, 23 reserved zero bytes,
//   marker FB FC 00 FD, drive count, drive records,
//   marker FB FC 00 FD, file count, file records (nothing follows the last one).
//
// The format has no checksum and no block lengths, so a reader that loses its place would read
// every later field wrongly. The reader here therefore checks every field against the bytes
// left, every count against what the entries need, and every yes/no and enumeration byte
// against its range, and refuses the file at the first field that does not fit.
#include "engine/e_uDriveInfo.h"
#include "engine/e_uFileInfo.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

inline constexpr Byte cAnalysisSignature[7] = {0xFA, 0xFB, 0xFC, 0x00, 0xFD, 0xFE, 0xFF};
inline constexpr Byte cAnalysisMarker[4] = {0xFB, 0xFC, 0x00, 0xFD};
inline constexpr Byte cAnalysisVersion = 1;
inline constexpr int cAnalysisHeaderSize = 32;
// The smallest drive record (no file-system block, empty texts and lists) and file record
// (empty name and list, no thumbnail); counts are checked against them before allocating.
inline constexpr std::size_t cMinDriveRecordSize = 143;
inline constexpr std::size_t cMinFileRecordSize = 108;

struct TSavedDrive {
    int SavedNumber = 0;  // the drive's number in the list it was saved from
    TDriveInfo Info;
};

struct TSavedFile {
    int SavedNumber = 0;  // the entry's number in the list it was saved from
    TFile File;
};

struct TAnalysisFileContents {
    bool HasThumbnails = false;
    std::vector<TSavedDrive> Drives;
    std::vector<TSavedFile> Files;
};

enum class TAnalysisReadStatus {
    Ok,
    NotAnalysisFile,  // the signature does not match
    WrongVersion,     // a version other than 1
    NoThumbnails,     // thumbnails were demanded and the file holds none
    Damaged,          // cut short or out of step: Message says where
    Cancelled,        // the progress callback asked to stop
};

struct TAnalysisReadResult {
    TAnalysisReadStatus Status = TAnalysisReadStatus::Ok;
    QString Message;
    bool ok() const { return Status == TAnalysisReadStatus::Ok; }
};

// Writing. Each routine appends to Out; the record writers return false (with Error set)
// when a record cannot be stored in this format, and then Out must be discarded.
void WriteAnalysisHeader(QByteArray &Out, bool Thumbnails);
void WriteAnalysisBlockStart(QByteArray &Out, Cardinal Count);  // marker and count
bool WriteDriveRecord(QByteArray &Out, int SavedNumber, const TDriveInfo &aDrive, QString *Error = nullptr);
bool WriteFileRecord(QByteArray &Out, int SavedNumber, const TFile &aFile, bool Thumbnails, QString *Error = nullptr);

// Time stamps: a date-time becomes a (Date, Time) pair of milliseconds; a pair the reader
// would refuse is written as "none" instead.
void DateTimeToAnalysisStamp(TDateTime t, Int64 &Date, Int64 &Time);
// False for a pair with Time below 0 or Date 0 or below.
bool AnalysisStampToDateTime(Int64 Date, Int64 Time, TDateTime &t);

// Reading the whole file from memory. Progress receives fractions 0..1 while file records are
// read and returns false to cancel. Out is filled only as far as the reading got; callers
// merge it into live lists only when the result is Ok.
TAnalysisReadResult ReadAnalysisFile(const Byte *Data, std::size_t Size, bool WithThumbnailsOnly,
                                     TAnalysisFileContents &Out,
                                     const std::function<bool(double)> &Progress = {});
