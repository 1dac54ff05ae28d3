#pragma once
// TMasterResults: what the full wizard's results page lists of one drive, without the page.
// Files come in one by one while an analysis runs (AddFileToList) or all at once from an
// earlier analysis (CollectResults); each passes the wizard's filter and is listed once.
// A row names its entry by its found-file id and keeps the file number it last had, so a
// renumbering of the engine's list (another drive cleared, the drive analysed again) can
// never make a row show or recover another file: a number is used only while the entry at
// it still carries the row's id.
//
// After a file-system analysis the files that lie inside deleted folders count as deleted
// too (MarkFilesInDeletedFolders). A folder counts as deleted when it is deleted itself, lies
// in a folder that counts as deleted, or its drive is a deleted partition - the rule the
// folder tree follows for its deleted-folder picture - worked out from the engine's flags in
// one pass over the drive's entries.
#include "engine/e_uFileInfo.h"
#include "recovery/uMasterFilter.h"

#include <QString>
#include <functional>
#include <unordered_map>
#include <vector>

struct TShownFile {
    TFileId Id = 0;
    int FileNumber = -1;  // the entry's number when last looked up
    bool Deleted = false;  // deleted itself, or inside a folder that counts as deleted
    bool Checked = true;
};

class TMasterResults {
public:
    int DriveNumber = -1;
    bool DeepAnalyse = false;
    TMasterFilter Filter;
    // Rows in the order the files were found.
    std::vector<TShownFile> ShownFiles;

    void Clear();
    // A newly found file of the page's drive and kind of analysis, with its own deleted
    // flag; false when it is not listed.
    bool AddFileToList(int FileNumber);
    // Lists a file that passes the filter and is not listed yet: folders never are.
    bool AddFileToList(int FileNumber, bool Deleted);
    // Lists what earlier analyses of the drive found (carved files for a deep scan, the
    // file system's entries otherwise). Progress is told every few thousand entries and
    // at the end; when it answers false the walk stops there.
    void CollectResults(const std::function<bool(double Position)> &Progress = {});
    // Marks the listed files inside deleted folders as deleted, and lists those that only
    // the deleted-only option kept out.
    void MarkFilesInDeletedFolders();
    // The engine renumbered its list: rows whose entry is gone leave, the others take their
    // new numbers.
    void DropGone();

    // The entry of a row: its number now, -1 when the entry has gone.
    int FileNumberOf(size_t Row) const;

    // The checked rows in the order given (row indexes), as the recovery's selection.
    TSelectedFiles GetSelectedFiles(const std::vector<int> &Order) const;

private:
    void Index(size_t Row);
    std::unordered_map<TFileId, size_t> FListed;  // id -> row
};

// Orders rows (indexes into ShownFiles) by a column of the results list: 0 name, 1 type,
// 2 size, 3 status, 4 modified, 5 created, every other key tied by name; names compare by
// the locale without letter case. Descending turns the whole order round. Rows whose entry
// has gone sort as blank names.
void SortResultRows(const TMasterResults &Results, std::vector<int> &Order, int Column, bool Ascending);
