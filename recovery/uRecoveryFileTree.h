#pragma once
// The tree of files a disc, an image or an upload is about to receive, as an item model
// without widgets: the top row stands for the disc (no check box), below it folder rows and
// file rows with check boxes, built from the user's selection by the selection walk. A file
// row holds the found file's id, not its number: the number is looked up again when the
// data is read, so a file the engine has cleared meanwhile fails alone and never reads as
// another file.
//
// Two rows of one folder never carry one name (compared without regard to case, as Joliet
// and the Windows readers of a disc do). Names are settled by the outputs' one road
// (uOutputNames) while filling: a clash with a row of this fill takes "a (2).txt", "(3)",
// ... without a question, a name that needs no repair is kept for its own row, and a clash
// with a row from before (an earlier session's, a folder the user made) is settled by the
// file-exists answers, never by Replace. A rename that would make a clash is refused.
#include "recovery/uOutputNames.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uSelectionWalk.h"
#include "_shared_units/units/widgets/uFileExists.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <set>
#include <functional>
#include <limits>
#include <vector>

// What filling the tree asks the user, injectable for tests.
struct TFileTreeEnvironment {
    // Standing clashes in Folder (a path in the tree); Name, the file as found, heads the
    // question; Proposal is offered; the prompt offers no Replace. Returns the answer and, for
    // rrRename, the new name.
    std::function<TRenameResult(const QString &Name, const QString &Standing, const QString &Folder,
                                const QString &Proposal, QString &NewName)>
        FileExists;
    // A name holding a refused character: 1 go on with the changed Name, 7 skip, 9 skip all.
    std::function<int(QString &Name, bool IsFolder)> ValidName;
    // Asked after ValidName's Rename: the user chose there to replace refused characters
    // without asking for the rest of the fill, with Symbol (TOutputNames::ReplaceChosen).
    std::function<bool(QChar &Symbol)> ReplaceChosen;
    // A refused rename, with the reason.
    std::function<void(const QString &Message)> Warn;
    // Pumps events; true when the user cancelled the fill.
    std::function<bool()> Stopped;
};

struct TFileTreeRow {
    int Parent = -1;          // row index of the parent; -1 for the top row
    std::vector<int> Children;
    QString Name;             // shown, and the name in the image
    // The name as found, when Name is another that the user did not type (characters no
    // file name may hold replaced, cut to the longest name, "(n)" after a clash); empty
    // otherwise.
    QString FoundName;
    // The name as found, when Name is one the user gave in answer to a question (the rename
    // question or the file-exists prompt); empty otherwise.
    QString AnsweredName;
    // The character that replaced the refused ones of FoundName: the tree's, or the one the
    // user chose in a rename question of the fill that made the row.
    QChar Symbol = QLatin1Char('_');
    bool IsFile = false;
    bool HasCheck = true;     // the top row has none
    bool Checked = true;
    bool Deleted = false;
    TFileId FileId = 0;       // the found file or folder; 0 for folders of the program's own
    Int64 Size = 0;           // file rows: bytes
};

class TRecoveryFileTree : public QAbstractItemModel {
public:
    enum Roles { IsFileRole = Qt::UserRole + 1, SizeRole, DeletedRole, FileIdRole };

    TRecoveryFileTree(const TRecoveryMasterLink &Link, QObject *parent = nullptr);

    TFileTreeEnvironment Environment;
    // Keep the folders of the selection (else every file goes straight under the top row).
    bool Folders = true;
    // Names with refused characters are repaired with this character without asking.
    bool CanReplaceSymbols = false;
    QChar UnknownSymbol = QLatin1Char('_');
    // Called after the counters changed.
    std::function<void()> OnCountersChanged;
    // Volumes given whole (the bench's iso and upload): named below also where nothing of
    // them was listed, so nothing was chosen.
    std::vector<int> WholeDrives;
    // The volumes the fills took entries from (or were given whole) that could not be read,
    // as the analysis said it: each one's name and why. Emptied with the tree.
    QStringList UnreadVolumes;
    // The picture of a row (the page's file icons); none when unset.
    std::function<QVariant(const TFileTreeRow &Row)> Decoration;

    // Empties the tree and makes a new top row named Label (the disc's name).
    void ClearTree(const QString &Label);
    // Fills the tree from the link's selection under the top row; the file-exists answer
    // starts at rrSkip (asked) for each fill. Then removes the folders of this fill that
    // hold no file, sorts, and recounts.
    // Parent: the row the selection goes under (the top row when invalid).
    TSelectionWalkResult AddFilesToList(const QModelIndex &Parent = {});
    // A row of what a disc already holds (an earlier session): no check box, shown grey,
    // never written again and never counted. Returns its row index.
    int AddImportedRow(int Parent, const QString &Name, bool IsFile);
    // A new checked folder row under Parent (the top row when invalid), its name made unique
    // as "Name 2", "Name 3", ...
    QModelIndex AddFolder(const QString &Name, const QModelIndex &Parent = {});

    // Renames an own row; an empty answer when done, else why it was refused.
    QString Rename(const QModelIndex &Index, const QString &NewName);
    // Sets the mark of an own row and carries it to parents and children.
    void SetChecked(const QModelIndex &Index, bool Checked);
    void SetAllChecked(bool Checked);

    // Counters over the checked own rows.
    Int64 TreeSize() const { return FTreeSize; }
    int FileCount() const { return FFileCount; }
    int FolderCount() const { return FFolderCount; }
    bool ExistSelection() const { return FFileCount + FFolderCount > 0; }
    // Some own row (one with a check box) is not checked.
    bool ExistUnchecked() const { return FUncheckedCount > 0; }
    QModelIndex TopRow() const;
    const TFileTreeRow &Row(int RowIndex) const { return FRows[size_t(RowIndex)]; }
    int RowIndexOf(const QModelIndex &Index) const;
    QModelIndex IndexOfRow(int RowIndex) const;
    // Folder names from the top row down to the row, "/" between them ("Disc/a/b").
    QString NodePath(int RowIndex) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    int AddRow(int Parent, TFileTreeRow Row);
    int FindChild(int Parent, const QString &Name, int Except = -1) const;
    QString UniqueName(int Parent, const QString &Name, const QString &Pattern) const;
    void KeepOwnNames(int Parent, const std::vector<int> &FileNumbers);
    int AddFolderRow(int FileNumber, const QString &Name, bool Deleted, int Parent);
    void AddFileRow(int FileNumber, int Parent);
    // What stood at Name below Parent before this fill.
    TStanding Before(int Parent, const QString &Name) const;
    void RemoveEmptyFolders(int FirstNew);
    void Sort();
    void UpdateCounters();

    const TRecoveryMasterLink &FLink;
    std::vector<TFileTreeRow> FRows;  // FRows[0] is the top row; removed rows are unlinked
    TOutputNames FNames;
    // While a fill runs: its first row, and the names of the rows from before it by folder.
    int FFillStart = std::numeric_limits<int>::max();
    mutable QHash<int, QSet<QString>> FBeforeFill;
    bool FPropagating = false;
    Int64 FTreeSize = 0;
    int FFileCount = 0, FFolderCount = 0;
    int FUncheckedCount = 0;
};
