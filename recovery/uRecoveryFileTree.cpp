/*
 * Keeps the tree's rows in one flat vector, FRows, where each row names its parent and its
 * children by index and row 0 is the top row. The Qt model methods turn these indices into model
 * indexes by carrying the row's index as the index's internal id. AddFilesToList runs a selection
 * walk whose folder and file callbacks add rows through AddFolderRow and AddFileRow; these settle
 * names with FNames, while FFillStart and FBeforeFill mark which rows stood before the fill. After
 * a change the children are sorted and UpdateCounters recounts the checked rows.
 * RemoveEmptyFolders only unlinks rows, so the indices of the rest do not shift.
 */
#include "recovery/uRecoveryFileTree.h"

#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uCheckTree.h"
#include "core/uLanguage.h"
#include "recovery/uSaveWalk.h"

#include <QPalette>

#include <algorithm>
#include <limits>

namespace {
// Names are compared as the readers of a disc compare them: without regard to case.
bool sameName(const QString &a, const QString &b)
{
    // Case is ignored, so "Photo.JPG" and "photo.jpg" count as one name; FindChild and so every
    // clash test in the tree use this rule.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
}  // namespace

TRecoveryFileTree::TRecoveryFileTree(const TRecoveryMasterLink &Link, QObject *parent)
    : QAbstractItemModel(parent), FLink(Link)
{
    // The constructor makes the top row at once, so FRows is never empty and index(0, 0) always
    // has a row to point at.
    ClearTree(QString());
}

void TRecoveryFileTree::ClearTree(const QString &Label)
{
    // A model reset rather than row removals: every index the views hold becomes invalid in one
    // step, which suits a tree emptied whole.
    beginResetModel();
    FRows.clear();
    // The unread volumes belong to the tree, so a new disc starts with none to report.
    UnreadVolumes.clear();
    TFileTreeRow top;
    // An empty Label takes the text of MasterFileSelection[4], with "Disc" given to TextOr as its
    // fallback.
    top.Name = Label.isEmpty() ? TextOr(MasterFileSelection[4], "Disc") : Label;
    // Without a check box the top row is never renamed, never counted and refused by setData.
    top.HasCheck = false;
    top.Checked = false;
    FRows.push_back(top);
    endResetModel();
    // Counted after endResetModel, so OnCountersChanged sees the emptied tree with all counters at
    // zero.
    UpdateCounters();
}

int TRecoveryFileTree::AddRow(int Parent, TFileTreeRow Row)
{
    // Parent must be an existing row, so the new index is always larger than its parent's;
    // RemoveEmptyFolders relies on that order.
    Row.Parent = Parent;
    FRows.push_back(std::move(Row));
    const int n = int(FRows.size()) - 1;
    // The child goes last among its siblings; their order comes only from Sort, where the caller
    // runs it.
    FRows[size_t(Parent)].Children.push_back(n);
    return n;
}

int TRecoveryFileTree::FindChild(int Parent, const QString &Name, int Except) const
{
    // A linear scan of Parent's children; Except lets Rename skip the row being renamed, so a
    // change only of case ("a.txt" to "A.txt") is not refused as a clash with itself.
    for (int c : FRows[size_t(Parent)].Children)
        if (c != Except && sameName(FRows[size_t(c)].Name, Name))
            return c;
    return -1;
}

QString TRecoveryFileTree::UniqueName(int Parent, const QString &Name, const QString &Pattern) const
{
    // A free name is kept as it is; otherwise numbers from 2 upward are tried through Pattern,
    // e.g. with "%1 %2" and "New" taken, "New 2", then "New 3" if "New 2" is taken too.
    if (FindChild(Parent, Name) < 0)
        return Name;
    // Each candidate is a different name and Parent has only so many children, so the loop ends
    // after at most one try more than that count.
    for (int i = 2;; ++i) {
        const QString candidate = Pattern.arg(Name).arg(i);
        if (FindChild(Parent, candidate) < 0)
            return candidate;
    }
}

QModelIndex TRecoveryFileTree::AddFolder(const QString &Name, const QModelIndex &Parent)
{
    // An index of another model, or one of a file row, puts the new folder under the top row.
    int parent = Parent.isValid() ? RowIndexOf(Parent) : 0;
    if (parent < 0 || FRows[size_t(parent)].IsFile)
        parent = 0;
    beginResetModel();
    TFileTreeRow r;
    // A clash is settled by numbering, not by a question: "New folder" becomes "New folder 2" when
    // that name is taken, compared without regard to case.
    r.Name = UniqueName(parent, RepairFileName(Name, UnknownSymbol), QStringLiteral("%1 %2"));
    const int n = AddRow(parent, r);
    // Sorted inside the reset: the new row's place among its siblings is known only after Sort.
    Sort();
    endResetModel();
    UpdateCounters();
    // The index is made after Sort, so it carries the row's sorted position.
    return IndexOfRow(n);
}

namespace {
// The place of a row's children among the names of a fill.
QString placeOf(int Row)
{
    // The row index as a decimal string (row 12 gives "12"): the key under which FNames is handed
    // a folder's entries and names.
    return QString::number(Row);
}
}  // namespace

TStanding TRecoveryFileTree::Before(int Parent, const QString &Name) const
{
    // Rows of this fill are the fill's own names, which the outputs' names know; a row from
    // before it cannot be written over. A folder of this fill holds no row from before.
    if (Parent >= FFillStart)
        return TStanding::Nothing;
    // FBeforeFill is emptied at both ends of every fill, so no cached set outlives the fill that
    // built it.
    auto names = FBeforeFill.find(Parent);
    if (names == FBeforeFill.end()) {
        // Looked at once per folder: a probe is then a look-up, not a walk over its rows.
        QSet<QString> own;
        // Only children below FFillStart go into the set: names this fill added must not read as
        // rows from before.
        for (int c : FRows[size_t(Parent)].Children)
            if (c < FFillStart)
                own.insert(FRows[size_t(c)].Name.toCaseFolded());
        names = FBeforeFill.insert(Parent, own);
    }
    return names->contains(Name.toCaseFolded()) ? TStanding::Other : TStanding::Nothing;
}

void TRecoveryFileTree::KeepOwnNames(int Parent, const std::vector<int> &FileNumbers)
{
    // Entries below a file row are left to nothing: a file row holds no children.
    if (FRows[size_t(Parent)].IsFile)
        return;
    // Every entry of the list goes under the same key, the parent's index, whatever the lambda is
    // asked.
    FNames.KeepEntries(FLink, FileNumbers, Folders, [Parent](int, bool) { return placeOf(Parent); });
}

int TRecoveryFileTree::AddFolderRow(int FileNumber, const QString &Name, bool Deleted, int Parent)
{
    // Without Folders no folder row is made: the parent is returned in its place, so the entries
    // below land straight under it.
    if (!Folders)
        return Parent;
    // A file row cannot hold children: -1 reports that no folder row was made.
    if (FRows[size_t(Parent)].IsFile)
        return -1;
    QString name = Name;
    bool typed = false;
    // A name Repair does not accept makes no row, and its file number is dropped from FNames.
    if (!FNames.Repair(name, true, &typed)) {
        FNames.Forget(FileNumber);
        return -1;
    }
    // Two rows never share a name: a folder of this fill's name takes "(n)" too.
    if (!FNames.SettleFolder(placeOf(Parent), FileNumber, name, [&](const QString &n) { return Before(Parent, n); },
                             false))
        return -1;
    TFileTreeRow r;
    r.Name = name;
    // A name written in another form is kept with the name as found, apart where the user
    // gave it in a question, so that the outputs can say what they wrote in its place.
    if (name != Name)
        (typed ? r.AnsweredName : r.FoundName) = Name;
    // Stored per row because FNames.UnknownSymbol may change during a fill, through a rename
    // question.
    r.Symbol = FNames.UnknownSymbol;
    r.Deleted = Deleted;
    r.FileId = FLink.GetFileId(FileNumber);
    return AddRow(Parent, r);
}

void TRecoveryFileTree::AddFileRow(int FileNumber, int Parent)
{
    // Files under a file row are left out without a word.
    if (FRows[size_t(Parent)].IsFile)
        return;
    const QString found = FLink.GetFileName(FileNumber);
    QString name = found;
    bool typed = false, typedAgain = false;
    // Repair may change name in place and sets typed when the user gave the name in a question.
    if (!FNames.Repair(name, false, &typed)) {
        FNames.Forget(FileNumber);
        return;
    }
    // Only the Write step makes a row; any other answer leaves the file out. NodePath and found
    // let the question name the folder and the file as found.
    if (FNames.SettleFile(placeOf(Parent), FileNumber, name, NodePath(Parent),
                          [&](const QString &n) { return Before(Parent, n); }, &typedAgain, found)
        != TNameStep::Write)
        return;
    TFileTreeRow r;
    r.Name = name;
    if (name != found)
        (typed || typedAgain ? r.AnsweredName : r.FoundName) = found;
    r.Symbol = FNames.UnknownSymbol;
    r.IsFile = true;
    r.Deleted = FLink.GetFileDeleted(FileNumber);
    r.FileId = FLink.GetFileId(FileNumber);
    r.Size = FLink.GetFileSize(FileNumber);
    AddRow(Parent, r);
}

int TRecoveryFileTree::AddImportedRow(int Parent, const QString &Name, bool IsFile)
{
    // An out-of-range or file Parent falls back to the top row, where AddFolderRow refuses
    // instead.
    if (Parent < 0 || size_t(Parent) >= FRows.size() || FRows[size_t(Parent)].IsFile)
        Parent = 0;
    // No Sort and no recount: imported rows keep the order they were added in, and without a check
    // box they are never counted.
    beginResetModel();
    TFileTreeRow r;
    r.Name = Name;
    r.IsFile = IsFile;
    r.HasCheck = false;
    r.Checked = false;
    const int n = AddRow(Parent, r);
    endResetModel();
    return n;
}

TSelectionWalkResult TRecoveryFileTree::AddFilesToList(const QModelIndex &Parent)
{
    int parent = Parent.isValid() ? RowIndexOf(Parent) : 0;
    if (parent < 0 || FRows[size_t(parent)].IsFile)
        parent = 0;
    beginResetModel();
    // The tree's settings and questions are copied into FNames at each fill, so a change made
    // between fills takes effect on the next one.
    FNames.CanReplaceSymbols = CanReplaceSymbols;
    FNames.UnknownSymbol = UnknownSymbol;
    FNames.ValidName = Environment.ValidName;
    FNames.ReplaceChosen = Environment.ReplaceChosen;
    // The prompt offers no Replace: a row is never written over.
    FNames.FileExists = [this](const QString &Name, const QString &Standing, const QString &Location,
                               const QString &Proposal, bool, QString &NewName) {
        // Without a FileExists handler every clash is answered rrSkip; the Replace flag the prompt
        // would get is dropped here.
        return Environment.FileExists ? Environment.FileExists(Name, Standing, Location, Proposal, NewName) : rrSkip;
    };
    // Called once per fill, after the settings above are in place.
    FNames.StartRun();
    TSelectionWalkHandler h;
    // The walk hands a folder's file numbers as one list; KeepOwnNames passes them to FNames under
    // that folder's key.
    h.Entries = [this](int Parent, const std::vector<int> &Numbers) { KeepOwnNames(Parent, Numbers); };
    // The volumes of the entries chosen, as the folder output names them.
    std::set<int> drives(WholeDrives.begin(), WholeDrives.end());
    // Only entries placed directly under the fill's parent add their volume: choosing a folder on
    // drive 3 adds 3 once, not again for each file below it; the set keeps each number once.
    const int top = parent;
    h.Folder = [this, &drives, top](int n, const QString &Name, bool Deleted, int Parent) {
        if (Parent == top)
            drives.insert(FLink.GetFileDriveNumber(n));
        return AddFolderRow(n, Name, Deleted, Parent);
    };
    h.File = [this, &drives, top](int n, int Parent) {
        if (Parent == top)
            drives.insert(FLink.GetFileDriveNumber(n));
        AddFileRow(n, Parent);
    };
    h.Stopped = Environment.Stopped;
    // Rows from firstNew on are this fill's; Before treats every row below it as one from before.
    const int firstNew = int(FRows.size());
    FFillStart = firstNew;
    FBeforeFill.clear();
    // Run starts at parent; the folder and file callbacks add rows while FFillStart is set.
    const TSelectionWalkResult result = TSelectionWalk(FLink, h).Run(parent);
    // Back to the maximum int, so Before's shortcut is off outside a fill.
    FFillStart = std::numeric_limits<int>::max();
    FBeforeFill.clear();
    // Each reason is added once, however many fills report it.
    for (const QString &why : FLink.UnreadVolumes(drives))
        if (!UnreadVolumes.contains(why))
            UnreadVolumes << why;
    // Empty folders go before Sort: unlinked rows then need no place among their siblings.
    RemoveEmptyFolders(firstNew);
    Sort();
    endResetModel();
    UpdateCounters();
    return result;
}

void TRecoveryFileTree::RemoveEmptyFolders(int FirstNew)
{
    // Only folders that lead to files are written. Bottom up: a folder whose only children
    // were such folders goes too. Children always come after their parent in FRows, so one
    // pass from the end settles every level. Rows from before this fill (an earlier
    // session's, folders the user made) stay.
    for (int n = int(FRows.size()) - 1; n >= FirstNew && n > 0; --n) {
        TFileTreeRow &r = FRows[size_t(n)];
        // Files, rows with children, rows without a check box (imported) and rows already unlinked
        // (Parent below 0) stay. E.g. empty folders a (row 10) and a/b (row 11): row 11 goes
        // first, which empties row 10's children, so row 10 goes in the same pass.
        if (r.IsFile || !r.Children.empty() || r.Parent < 0 || !r.HasCheck)
            continue;
        auto &siblings = FRows[size_t(r.Parent)].Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), n), siblings.end());
        // The row stays in FRows so other indices keep their meaning; IndexOfRow gives an invalid
        // index for it and UpdateCounters never reaches it.
        r.Parent = -2;  // unlinked
    }
}

void TRecoveryFileTree::Sort()
{
    // Every row's children are sorted, unlinked rows' too: folders before files, then names
    // without regard to case, e.g. folder "b" before file "a.txt"; stable_sort keeps the add order
    // of names that compare equal.
    for (TFileTreeRow &r : FRows)
        std::stable_sort(r.Children.begin(), r.Children.end(), [this](int a, int b) {
            const TFileTreeRow &x = FRows[size_t(a)], &y = FRows[size_t(b)];
            if (x.IsFile != y.IsFile)
                return !x.IsFile;
            return x.Name.compare(y.Name, Qt::CaseInsensitive) < 0;
        });
}

void TRecoveryFileTree::UpdateCounters()
{
    FTreeSize = 0;
    FFileCount = FFolderCount = FUncheckedCount = 0;
    // A stack walk from the top row: unlinked rows, which no parent lists, are never counted.
    std::vector<int> pending{0};
    while (!pending.empty()) {
        const int n = pending.back();
        pending.pop_back();
        const TFileTreeRow &r = FRows[size_t(n)];
        // A checked folder counts as a folder even when it holds no checked file.
        if (r.HasCheck && r.Checked) {
            if (r.IsFile) {
                FTreeSize += r.Size;
                ++FFileCount;
            } else {
                ++FFolderCount;
            }
        } else if (r.HasCheck) {
            // Only rows with a check box left unchecked count here; rows without one are counted
            // nowhere.
            ++FUncheckedCount;
        }
        // Children of an unchecked row are still visited: their own marks count.
        pending.insert(pending.end(), r.Children.begin(), r.Children.end());
    }
    if (OnCountersChanged)
        OnCountersChanged();
}

QString TRecoveryFileTree::Rename(const QModelIndex &Index, const QString &NewName)
{
    const int n = RowIndexOf(Index);
    // The top row and imported rows, which have no check box, are refused.
    if (n <= 0 || !FRows[size_t(n)].HasCheck)
        return QStringLiteral("This row cannot be renamed.");
    const QString name = NewName.trimmed();
    // The name is refused if it is empty, if HasRefusedSymbol finds a character, or if
    // RepairFileName would change it.
    if (name.isEmpty() || HasRefusedSymbol(name) || RepairFileName(name, UnknownSymbol) != name)
        return TextOr(QString(), "A file name cannot contain any of the following characters: \\ / : * ? \" < > |");
    TFileTreeRow &r = FRows[size_t(n)];
    // Except n lets the row keep its own name in another case: renaming "a.txt" to "A.txt" passes
    // here.
    if (FindChild(r.Parent, name, n) >= 0)
        return TextOr(MasterFileSelection[6], "A file or folder named \"%s\" already exists.")
            .replace(QLatin1String("%s"), name);
    // An unchanged name changes nothing in the layout, so it returns before the persistent indexes
    // are touched.
    if (name == r.Name)
        return {};
    // A rename moves the row among its siblings through Sort, so persistent indexes are remapped
    // instead of the model being reset, which keeps the views' selection and expanded folders.
    emit layoutAboutToBeChanged();
    // Row indices are taken before the sort: a row's place in FRows never changes, only its
    // position among its siblings.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rows;
    for (const QModelIndex &i : before)
        rows.push_back(RowIndexOf(i));
    r.Name = name;
    Sort();
    QModelIndexList after;
    for (size_t i = 0; i < rows.size(); ++i)
        after << (rows[i] < 0 ? QModelIndex() : IndexOfRow(rows[i]).siblingAtColumn(before[int(i)].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
    return {};
}

void TRecoveryFileTree::SetChecked(const QModelIndex &Index, bool Checked)
{
    // Goes through setData, so the mark is carried to parents and children as a user's click is.
    setData(Index, Checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TRecoveryFileTree::SetAllChecked(bool Checked)
{
    // Starting at 1 leaves the top row; Parent >= 0 skips unlinked rows, and HasCheck skips
    // imported ones.
    for (size_t n = 1; n < FRows.size(); ++n)
        if (FRows[n].Parent >= 0 && FRows[n].HasCheck)
            FRows[n].Checked = Checked;
    // An empty reset after the change makes the views read every check box again.
    beginResetModel();
    endResetModel();
    UpdateCounters();
}

QModelIndex TRecoveryFileTree::TopRow() const
{
    return index(0, 0);
}

int TRecoveryFileTree::RowIndexOf(const QModelIndex &Index) const
{
    // An index of another model gives -1, never a row of this one.
    if (!Index.isValid() || Index.model() != this)
        return -1;
    // The internal id is the row's index in FRows, as index and IndexOfRow set it through
    // createIndex.
    return int(Index.internalId());
}

QModelIndex TRecoveryFileTree::IndexOfRow(int RowIndex) const
{
    if (RowIndex < 0 || size_t(RowIndex) >= FRows.size())
        return {};
    const int parent = FRows[size_t(RowIndex)].Parent;
    // Only the top row has parent -1; it always sits at row 0 under the invisible root.
    if (parent == -1)
        return createIndex(0, 0, quintptr(RowIndex));
    // -2 marks an unlinked row, which has no index.
    if (parent < 0)
        return {};
    const auto &siblings = FRows[size_t(parent)].Children;
    const auto it = std::find(siblings.begin(), siblings.end(), RowIndex);
    // The model row is the position among the parent's children, found by a linear search:
    // children {7, 3, 9} put row 9 at model row 2.
    return it == siblings.end() ? QModelIndex() : createIndex(int(it - siblings.begin()), 0, quintptr(RowIndex));
}

QString TRecoveryFileTree::NodePath(int RowIndex) const
{
    QStringList parts;
    // The top row's parent -1 ends the climb, so the top row's name always comes first.
    for (int n = RowIndex; n >= 0; n = FRows[size_t(n)].Parent)
        parts.prepend(FRows[size_t(n)].Name);
    return parts.join(QLatin1Char('/'));
}

QModelIndex TRecoveryFileTree::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 exists.
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 && !FRows.empty() ? createIndex(0, 0, quintptr(0)) : QModelIndex();
    const int p = RowIndexOf(parent);
    if (p < 0 || row >= int(FRows[size_t(p)].Children.size()))
        return {};
    // The internal id is the child's index in FRows, so data and parent need no search.
    return createIndex(row, 0, quintptr(FRows[size_t(p)].Children[size_t(row)]));
}

QModelIndex TRecoveryFileTree::parent(const QModelIndex &child) const
{
    const int n = RowIndexOf(child);
    // The top row and foreign indexes have the invisible root as parent.
    if (n <= 0)
        return {};
    return IndexOfRow(FRows[size_t(n)].Parent);
}

int TRecoveryFileTree::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return FRows.empty() ? 0 : 1;
    if (parent.column() != 0)
        return 0;
    const int p = RowIndexOf(parent);
    return p < 0 ? 0 : int(FRows[size_t(p)].Children.size());
}

int TRecoveryFileTree::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TRecoveryFileTree::data(const QModelIndex &index, int role) const
{
    const int n = RowIndexOf(index);
    if (n < 0)
        return {};
    const TFileTreeRow &r = FRows[size_t(n)];
    switch (role) {
    // The view shows the name through VisibleMarks, while an editor gets the stored name
    // unchanged.
    case Qt::DisplayRole: return VisibleMarks(r.Name);
    case Qt::EditRole: return r.Name;
    // No value for rows without a check box, so a view draws no box there.
    case Qt::CheckStateRole: return r.HasCheck ? QVariant(int(r.Checked ? Qt::Checked : Qt::Unchecked)) : QVariant();
    case Qt::DecorationRole: return Decoration ? Decoration(r) : QVariant();
    case Qt::ForegroundRole:
        // Rows without a check box (the disc, an earlier session's items) are not written.
        return r.HasCheck ? QVariant() : QVariant(QPalette().color(QPalette::Disabled, QPalette::Text));
    case IsFileRole: return r.IsFile;
    // Sizes and ids go out as qint64 to fit a QVariant.
    case SizeRole: return qint64(r.Size);
    case DeletedRole: return r.Deleted;
    case FileIdRole: return qint64(r.FileId);
    default: return {};
    }
}

bool TRecoveryFileTree::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int n = RowIndexOf(index);
    // The top row, imported rows and foreign indexes take no edits.
    if (n <= 0 || !FRows[size_t(n)].HasCheck)
        return false;
    if (role == Qt::EditRole) {
        // A refused rename is shown through Warn when set, and the edit fails.
        const QString refused = Rename(index, value.toString());
        if (!refused.isEmpty() && Environment.Warn)
            Environment.Warn(refused);
        return refused.isEmpty();
    }
    if (role != Qt::CheckStateRole)
        return false;
    // Any value but Qt::Checked, Qt::PartiallyChecked among them, unchecks the row.
    FRows[size_t(n)].Checked = Qt::CheckState(value.toInt()) == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    if (!FPropagating) {
        // The user's mark reaches parents and children; their own setData calls land here
        // with FPropagating set.
        FPropagating = true;
        PropagateNodeCheck(*this, index);
        FPropagating = false;
        // Counted once after the whole propagation, not once for each row it touched.
        UpdateCounters();
    }
    return true;
}

Qt::ItemFlags TRecoveryFileTree::flags(const QModelIndex &index) const
{
    const int n = RowIndexOf(index);
    if (n < 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Rows with a check box can be checked and edited; the others can only be shown and selected.
    if (FRows[size_t(n)].HasCheck)
        f |= Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
    return f;
}
