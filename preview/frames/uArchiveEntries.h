#pragma once
// The entry table of an archive browsed as folders: built from the decoding helper's listing
// in the archive's order, linked to the folders that hold each entry, and shown one folder
// level at a time.
//
// A listing names each entry by its full path ("docs/a.txt"). While the table is built that
// path is strName; linking finds, for each entry, the folder entry whose path is the entry's
// folder part and then cuts every strName to its last part. An entry whose folder has no
// entry of its own stays at the top level. Types, icons and size texts are the view's
// business and are made when a row is painted.
#include "preview/decode/protocol/DecodeMessages.h"

#include <QString>

#include <cstdint>
#include <vector>

struct TArchiveEntry {
    bool IsFolder = false;
    int ParentIndex = -1;
    QString strName;
    qint64 iSize = -1;  // -1: the archive does not give it
};
using TArchiveEntries = std::vector<TArchiveEntry>;

// The table of a listing (ArchiveRows.h). Unnamed entries are called "File 1", "File 2", ...
// (numbered among the unnamed ones), with ".PackedExtension" when that is not empty.
TArchiveEntries BuildFileTable(const std::vector<plendor::decode::Row> &Rows, const QString &PackedExtension);

// Sets each ParentIndex and cuts each strName to its last path part.
void LinkParents(TArchiveEntries &Entries);

// The entries whose ParentIndex is Dir in the order they are shown: folders first, then by
// locale-aware text comparison ignoring case; of entries that compare equal the later one in
// the archive comes first.
std::vector<int> SortedChildren(const TArchiveEntries &Entries, int Dir);

// What the stored name of a lone compressed stream would have had as its extension: the
// archive's name without its compression suffix ("notes.txt.gz" gives "txt", "x.tgz"
// "tar"); empty when nothing is left to tell.
QString PackedExtensionOf(const QString &ArchiveName);

// The selection report of a shown folder. Rows are view rows; with DotDot row 0 is the ".."
// row. With rows selected (not counting ".."), the count and the sizes of the selected
// entries; else those of every shown entry. Sizes the archive does not give add nothing.
struct TArchiveInfo {
    int Count = 0;
    bool HasFiles = false;  // a file entry (not a folder) was counted
    qint64 Size = 0;
};
TArchiveInfo ArchiveSelectionInfo(const TArchiveEntries &Entries, const std::vector<int> &Shown, bool DotDot,
                                  const std::vector<int> &SelectedRows);
