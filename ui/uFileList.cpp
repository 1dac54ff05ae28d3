/*
 * Fills and runs the file list: one model (TFileListModel) with one selection model is shown
 * either by an icon-style list view or by a report tree view, both held in a stack and both drawn
 * by one shared delegate. A folder listing is built in one pass (AddFilesToList). Entries that
 * arrive one at a time are queued in FPending and put into the model in batches by a timer
 * (FlushPendingFiles). Every fill, sort and category change flushes that queue first.
 * BeginFilesChange and EndFilesChange bracket a renumbering of entries: while the bracket is open
 * every fill is refused and only remembered as a wanted refill, which the outermost EndFilesChange
 * reports. Sort column, direction, view style and column widths are kept per category (drives or
 * files) in settings globals, stored when a category is left and read back when one is entered.
 */
#include "ui/uFileList.h"
#include "engine/e_uGeneral.h"

#include "_shared_units/units/uDates.h"

#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uListViewColumns.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "ui/uFileListDelegate.h"
#include "ui/uFileListIconView.h"
#include "ui/uFileListModel.h"
#include "ui/uFileListSort.h"
#include "ui/uListViewStyle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

// Read by the fill, sort and view-style code below; of the code shown, only ChangeViewCategory
// changes it.
TViewCategory CurrentViewCategory = vcFiles;

namespace {

// Above this many entries a fill shows the hourglass and lets pending events through.
constexpr size_t kBusyFillCount = 512;
// Entries arriving one by one (deep scan, search) are put into the list together this often.
constexpr int kAddBatchMs = 150;
// Side of a thumbnail's image in the thumbnails style; the thumbnail itself leaves a
// 3-pixel frame on each side.
constexpr int kThumbnailSide = 120;
// With the 120-pixel side this leaves 120 - 2*3 = 114 pixels for the thumbnail image itself (see
// the SetThumbnailSize call in the constructor).
constexpr int kThumbnailFrame = 3;

// The whole drives list and the sub-drives of one disk share one set of columns, sort settings and
// widths.
bool isDrivesCategory(TViewCategory c)
{
    return c == vcDrives || c == vcSubDrives;
}

// Pointers to the saved width of each report column of the category. Drives have five columns, so
// their sixth slot is null and every caller skips it; file listings use all six.
std::array<int *, 6> widthSettings(TViewCategory c)
{
    if (isDrivesCategory(c))
        return {&FileListDisks_Column0Width, &FileListDisks_Column1Width, &FileListDisks_Column2Width,
                &FileListDisks_Column3Width, &FileListDisks_Column4Width, nullptr};
    return {&FileList_Column0Width, &FileList_Column1Width, &FileList_Column2Width,
            &FileList_Column3Width, &FileList_Column4Width, &FileList_Column5Width};
}

}  // namespace

// Copies the saved widths and skips the null slot, so it returns five values for drives and six
// for file listings.
std::vector<int> CategoryColumnWidths(TViewCategory Category)
{
    std::vector<int> widths;
    for (int *w : widthSettings(Category))
        if (w)
            widths.push_back(*w);
    return widths;
}

// Both views get the same model and the same selection model, so switching the view style keeps
// the current entry and the selection.
TfrFileList::TfrFileList(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frFileList"));
    setAcceptDrops(true);
    FModel = new TFileListModel(this);
    FSelection = new QItemSelectionModel(FModel, this);

    FStack = new QStackedWidget(this);
    lvIcons = new TFileListIconView(FStack);
    lvIcons->setObjectName(QStringLiteral("lvFiles"));
    lvIcons->setModel(FModel);
    lvIcons->setSelectionModel(FSelection);
    // The delegate shares FDiskSizes, the tile disk-size cache that is cleared on every drive fill
    // and on every resize.
    FDelegate = new TFileListDelegate(FDiskSizes, this);
    FDelegate->ThumbnailSide = kThumbnailSide;
    FDelegate->DeletedMark = TFileIcons::DeletedVariant(QIcon());
    lvIcons->setItemDelegate(FDelegate);
    // Uniform sizes and batched layout (2000 items per batch) let the icon view lay out very large
    // folders without measuring each item.
    lvIcons->setUniformItemSizes(true);
    lvIcons->setLayoutMode(QListView::Batched);
    lvIcons->setBatchSize(2000);
    lvReport = new QTreeView(FStack);
    lvReport->setObjectName(QStringLiteral("lvFilesReport"));
    lvReport->setModel(FModel);
    lvReport->setSelectionModel(FSelection);
    lvReport->setItemDelegate(FDelegate);
    lvReport->setRootIsDecorated(false);
    lvReport->setItemsExpandable(false);
    lvReport->setUniformRowHeights(true);
    lvReport->setAllColumnsShowFocus(true);
    lvReport->header()->setSortIndicatorShown(true);
    lvReport->header()->setSectionsClickable(true);
    lvReport->header()->setMinimumSectionSize(50);
    lvReport->header()->setStretchLastSection(false);
    // Dragging starts off and is turned on only by a fill that puts entries in; Clear turns it off
    // again. The event filters on the view and on its viewport send both views' events through
    // this frame.
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(lvIcons), static_cast<QAbstractItemView *>(lvReport)}) {
        v->setFrameShape(QFrame::NoFrame);
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setDragEnabled(false);
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
        FStack->addWidget(v);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FStack);
    setFrameShape(QFrame::NoFrame);

    // A note drawn over the list, full width, 53 pixels high and 64 pixels from the top; it is
    // placed again on each resize and each time it is shown.
    stEmptyFolder = new QLabel(this);
    // May quote a damaged folder of the disk.
    stEmptyFolder->setTextFormat(Qt::PlainText);
    stEmptyFolder->setObjectName(QStringLiteral("stEmptyFolder"));
    stEmptyFolder->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    stEmptyFolder->setWordWrap(true);
    stEmptyFolder->setAutoFillBackground(true);
    stEmptyFolder->setStyleSheet(QStringLiteral("color: grey;"));
    stEmptyFolder->setGeometry(0, 64, width(), 53);
    stEmptyFolder->installEventFilter(this);
    stEmptyFolder->hide();

    tmrOnChanged = new QTimer(this);
    tmrOnChanged->setSingleShot(true);
    tmrOnChanged->setInterval(300);
    connect(tmrOnChanged, &QTimer::timeout, this, &TfrFileList::tmrOnChangedTimer);
    // Single-shot batch timer for queued entries. AddFileToList starts it only when it is idle.
    // Slow sorts stretch its interval in FlushPendingFiles, and Clear sets it back to kAddBatchMs.
    tmrAddFiles = new QTimer(this);
    tmrAddFiles->setSingleShot(true);
    tmrAddFiles->setInterval(kAddBatchMs);
    connect(tmrAddFiles, &QTimer::timeout, this, &TfrFileList::FlushPendingFiles);

    BuildPopupMenus();  // empty until the host hands its actions over
    // 114 by 114 pixels: the thumbnail side minus the frame on both sides.
    Files.SetThumbnailSize(kThumbnailSide - 2 * kThumbnailFrame, kThumbnailSide - 2 * kThumbnailFrame);
    // The thumbnail worker reads the list only through these callbacks: row count, file number at
    // a row, count of entries that can have a thumbnail, and a repaint of one row, or of the whole
    // viewport when Row is negative.
    FThumbnails = new TFileListThumbnails(
        {[this] { return FModel->rowCount(); }, [this](int Row) { return FModel->FileNumberAt(Row); },
         [this] { return ThumbnailFilesCount; },
         [this](int Row) {
             if (Row >= 0)
                 lvIcons->update(FModel->index(Row, 0));
             else
                 lvIcons->viewport()->update();
         }},
        this);
    GetListViewColumnWidths(lvReport->header(), FColumnsWidth);

    connect(FSelection, &QItemSelectionModel::selectionChanged, this, [this] { lvFilesChange(); });
    connect(FSelection, &QItemSelectionModel::currentChanged, this, [this] { lvFilesChange(); });
    connect(lvReport->header(), &QHeaderView::sectionClicked, this, &TfrFileList::lvFilesColumnClick);
    // The sort arrow is drawn again only when the width update reports a change.
    connect(lvReport->header(), &QHeaderView::sectionResized, this, [this] {
        if (UpdateListViewColumnWidths(lvReport->header(), ViewStyle == lvsDetails, FColumnsWidth))
            SetSortArrow();
    });
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(lvIcons), static_cast<QAbstractItemView *>(lvReport)})
        connect(v, &QAbstractItemView::doubleClicked, this, [this] { lvFilesDblClick(); });
}

TfrFileList::~TfrFileList() = default;

// The stack holds only the two views, so the cast always yields whichever view is shown.
QAbstractItemView *TfrFileList::CurrentView() const
{
    return static_cast<QAbstractItemView *>(FStack->currentWidget());
}

// ---- filling ---------------------------------------------------------------------------

void TfrFileList::Clear()
{
    // Resets all fill state. It drops queued entries without adding them and restores the base
    // batch interval, so the next scan starts with short batches.
    FAllFilesDeleted = false;
    FDeepScanNotRun = false;
    FPending.clear();
    tmrAddFiles->stop();
    tmrAddFiles->setInterval(kAddBatchMs);
    FModel->AllFilesDeleted = false;
    FModel->Clear();
    stEmptyFolder->hide();
    lvIcons->setDragEnabled(false);
    lvReport->setDragEnabled(false);
}

// Calls may nest; each one must be matched by EndFilesChange. If the list had rows or showed
// drives, a refill is marked as wanted so the caller learns it must fill again. The model is
// emptied now so that no row keeps a file number that is about to change.
void TfrFileList::BeginFilesChange()
{
    ++FFilesChanging;
    AbortThumbnails();  // the jobs name entries that are about to move
    FPending.clear();
    tmrAddFiles->stop();
    if (FModel->rowCount() > 0 || FModel->IsDrivesMode())
        FRefillWanted = true;
    FSelection->clear();
    FModel->Clear();
    FSelectedFileIndex = -1;
    FSelectedCount = 0;
}

bool TfrFileList::EndFilesChange()
{
    // An unmatched end (counter already zero) and any inner end return false. Only the outermost
    // end reports the wanted refill and resets it. Example: Begin, Begin, AddFilesToList (refused,
    // refill wanted), End returns false, End returns true.
    if (FFilesChanging == 0 || --FFilesChanging > 0)
        return false;
    const bool refill = FRefillWanted;
    FRefillWanted = false;
    return refill;
}

bool TfrFileList::RefuseFill()
{
    // While entries are renumbered a fill would keep numbers that are about to move.
    if (FFilesChanging == 0)
        return false;
    FRefillWanted = true;
    return true;
}

// Asks the host to fill the list again around the selected entry; with no selection it passes 0.
void TfrFileList::OnRefreshFileList()
{
    if (Host.RefreshFileListKeepSelection) {
        const int selected = GetSelected();
        Host.RefreshFileListKeepSelection(selected < 0 ? 0 : selected);
    }
}

// The image depends on the name's type, the deleted flag, the folder flag and whether the entry is
// its drive's recycle bin.
int TfrFileList::ComputeImage(int FileNumber, bool Deleted) const
{
    const TFileInfo &f = Files.List[size_t(FileNumber)].FileInfo;
    return FileIcons().GetFileIconIndex(f.strName, Deleted, f.blnFolder,
                                        Drives.IsRecycleBinFileNumber(f.aDriveNumber, FileNumber), false);
}

// Replaces the list with the children of folder FileIndex. They are found on the folder's drive by
// its first cluster, kept only if they pass the existing/deleted filter, and paired with their
// image. CanSelectItemIndex is the entry to select afterwards.
void TfrFileList::AddFilesToList(int FileIndex, int CanSelectItemIndex, bool AllFilesDeleted, bool ShowExisting,
                                 bool ShowDeleted)
{
    // Thumbnail jobs refer to rows, which this fill replaces.
    AbortThumbnails();
    if (RefuseFill())
        return;
    try {
        // Queued single entries are added now and the batch timer is stopped, so a later tick
        // cannot append them to this new listing.
        FlushPendingFiles();
        lvIcons->setDragEnabled(true);
        lvReport->setDragEnabled(true);
        FAllFilesDeleted = AllFilesDeleted;
        FModel->AllFilesDeleted = AllFilesDeleted;
        // Damage text and deep-scan state are set before the number check, so the empty-folder
        // note uses them even for a wrong number.
        FFolderDamage = FolderDamageText(FileIndex);
        FDeepScanNotRun = IsDeepScanNotRun(FileIndex);
        if (Files.IsWrongNumber(FileIndex)) {
            UpdateEmptyFolderNote(ShowExisting, ShowDeleted);
            return;
        }
        const TFileInfo &folder = Files.List[size_t(FileIndex)].FileInfo;
        std::vector<int> kept;
        // With no child list the folder shows as empty.
        if (const std::vector<Int64> *children = Drives.FindParentClusters(folder.aDriveNumber, folder.FirstCluster))
            for (Int64 n : *children)
                if (Files.IsFiltered(n, AllFilesDeleted, ShowExisting, ShowDeleted))
                    kept.push_back(int(n));
        // The model is set to no rows in file mode, and the note explains why the folder is empty.
        if (kept.empty()) {
            FModel->SetItems({}, false);
            UpdateEmptyFolderNote(ShowExisting, ShowDeleted);
            return;
        }
        // A long fill shows the hourglass and says so (blnFillingFiles) to the folder tree,
        // which leaves the cursor alone while it is set; cleared on every way out.
        struct TBusyFill {
            bool On;
            explicit TBusyFill(bool on) : On(on)
            {
                if (!On)
                    return;
                QApplication::setOverrideCursor(Qt::WaitCursor);
                blnFillingFiles = true;
                // Lets the hourglass appear before the long loop starts.
                ProcessMessages();
            }
            void Finish(bool Pump)
            {
                if (!On)
                    return;
                On = false;
                blnFillingFiles = false;
                QApplication::restoreOverrideCursor();
                if (Pump)
                    ProcessMessages();
            }
            ~TBusyFill() { Finish(false); }
        } busyFill(kept.size() > kBusyFillCount);
        TShownItems items;
        items.reserve(kept.size());
        const TFileInfo &first = Files.List[size_t(kept.front())].FileInfo;
        // The entries of one carved-type folder share one type, so one image serves them all.
        const bool oneImage = first.aDeepAnalyse && CurrentViewCategory != vcSearchResults && !Files.IsDeepAnalyse(kept.front());
        const int sharedImage = oneImage ? FileIcons().GetFileIconIndex(first.strName, false, first.blnFolder, false, false) : -1;
        // Counts only non-folder rows; the thumbnail worker reads it through its callback.
        ThumbnailFilesCount = 0;
        bool stopped = false;
        for (int n : kept) {
            const TFileInfo &f = Files.List[size_t(n)].FileInfo;
            items.push_back({n, oneImage ? sharedImage : ComputeImage(n, AllFilesDeleted || f.blnDeleted)});
            if (!f.blnFolder)
                ++ThumbnailFilesCount;
            // A stopped fill never calls SetItems, so the model keeps what it had before.
            if (Terminated()) {
                stopped = true;
                break;
            }
        }
        if (!stopped) {
            FModel->SetItems(std::move(items), false);
            // AlphaSort, given -1, keeps the current selection; SelectItem then moves it to
            // CanSelectItemIndex.
            AlphaSort(false, -1);
            if (!Terminated()) {
                SelectItem(CanSelectItemIndex);
                UpdateEmptyFolderNote(ShowExisting, ShowDeleted);
                if (ViewStyle == lvsThumbnails)
                    StartThumbnails(true);
            }
        }
        // The cursor is restored before events are pumped, so the pump shows the normal cursor.
        busyFill.Finish(true);
        // Scrolls to the current entry, or to the first row when there is none.
        if (FModel->rowCount() > 0) {
            const QModelIndex current = FSelection->currentIndex();
            CurrentView()->scrollTo(current.isValid() ? current : FModel->index(0, 0));
        }
    } catch (...) {
    }
}

// Queues one entry for the next batch. A non-negative IconNumber is used as the image as it is
// (libraries pass their own); otherwise the image is computed as in a full fill.
void TfrFileList::AddFileToList(int aFileNumber, bool ShowExisting, bool ShowDeleted, bool CanSort, int IconNumber)
{
    if (RefuseFill())
        return;
    try {
        if (Files.IsWrongNumber(aFileNumber))
            return;
        lvIcons->setDragEnabled(true);
        lvReport->setDragEnabled(true);
        const TFileInfo &f = Files.List[size_t(aFileNumber)].FileInfo;
        const int image = IconNumber >= 0 ? IconNumber : ComputeImage(aFileNumber, FAllFilesDeleted || f.blnDeleted);
        // A carved file arriving in a list sorted by name ascending simply goes last.
        const bool staysLast = FilesSortIndex == 0 && FilesSortRevers >= 0 && CurrentViewCategory == vcFiles
                               && f.aDeepAnalyse && !f.blnFolder;
        FPending.push_back({{aFileNumber, image}, CanSort && !staysLast});
        // Only the last call's filter flags are kept; they decide the empty-folder note at the
        // flush.
        FPendingShowExisting = ShowExisting;
        FPendingShowDeleted = ShowDeleted;
        // Starting only an idle timer means a steady stream is still flushed once per interval,
        // instead of each arrival putting the flush off again.
        if (!tmrAddFiles->isActive())
            tmrAddFiles->start();
    } catch (...) {
    }
}

// Stopping the timer first keeps a direct call and a pending tick from both flushing.
void TfrFileList::FlushPendingFiles()
{
    tmrAddFiles->stop();
    if (FPending.empty())
        return;
    try {
        // The selection is read before the append, so the sort can select the same entry again.
        const int selected = GetSelected();
        TShownItems items;
        items.reserve(FPending.size());
        bool sort = false;
        for (const TPending &p : FPending) {
            // Entries may have gone since they arrived (the list is dropped before renumbering).
            if (Files.IsWrongNumber(p.Item.FileNumber))
                continue;
            items.push_back(p.Item);
            sort = sort || p.CanSort;
        }
        FPending.clear();
        // A queued file entry switches a drives list back to an empty file-mode list before it is
        // added.
        if (FModel->IsDrivesMode())
            FModel->SetItems({}, false);
        FModel->Append(items);
        UpdateEmptyFolderNote(FPendingShowExisting, FPendingShowDeleted);
        if (ViewStyle == lvsThumbnails) {
            // Here every row counts, folders included, unlike in AddFilesToList.
            ThumbnailFilesCount = FModel->rowCount();
            StartThumbnails(false);
        }
        if (sort) {
            QElapsedTimer took;
            took.start();
            AlphaSort(true, selected);
            // A long list sorts less often: at most about a tenth of the time goes to sorting,
            // so the window stays responsive while a scan keeps adding.
            tmrAddFiles->setInterval(int(std::clamp<qint64>(took.elapsed() * 10, kAddBatchMs, 5000)));
        }
    } catch (...) {
    }
}

// Each library is queued with its own image and no sort request; the final AlphaSort flushes the
// queue and sorts once.
void TfrFileList::AddLibrariesToList()
{
    if (RefuseFill())
        return;
    Clear();
    if (Host.GetLibraries)
        for (const TShownItem &lib : Host.GetLibraries())
            AddFileToList(lib.FileNumber, true, true, false, lib.ImageIndex);
    AlphaSort(true, -1);
}

// Shows each root folder of a drive that is valid and not a sub-drive, with the drive's DriveIcon
// as its image, in drives mode. A stop keeps the rows found so far, unsorted.
void TfrFileList::AddDrivesToList(int CanSelectItemIndex)
{
    if (RefuseFill())
        return;
    try {
        FlushPendingFiles();
        // The cached tile disk sizes belong to the rows being replaced.
        ClearTileDiskSizes(FDiskSizes);
        TShownItems items;
        for (size_t i = 0; i < Files.List.size(); ++i) {
            if (!Files.IsRootDir(Int64(i)))
                continue;
            const int d = Files.List[i].FileInfo.aDriveNumber;
            if (Drives.IsWrongNumber(d) || Drives.IsSubDrive(d))
                continue;
            items.push_back({int(i), Drives.List[size_t(d)].DriveIcon});
            if (Terminated()) {
                FModel->SetItems(std::move(items), true);
                return;
            }
        }
        FModel->SetItems(std::move(items), true);
        AlphaSort(true, CanSelectItemIndex);
    } catch (...) {
    }
}

// Shows the root folders of the drives found on the image of physical, mounted disk aDiskDrive
// whose Drive matches that disk, the disk itself excluded. It returns false, leaving the model as
// it was, when the fill is refused, the disk does not qualify, nothing is found, or something
// throws.
bool TfrFileList::AddSubDrivesToList(int aDiskDrive, int CanSelectItemIndex)
{
    if (RefuseFill() || Drives.IsWrongNumber(aDiskDrive) || !Drives.IsPhysical(aDiskDrive) || !Drives.IsMounted(aDiskDrive))
        return false;
    try {
        FlushPendingFiles();
        ClearTileDiskSizes(FDiskSizes);
        const QString &disk = Drives.List[size_t(aDiskDrive)].Drive;
        TShownItems items;
        for (size_t i = 0; i < Files.List.size(); ++i) {
            if (!Files.IsRootDir(Int64(i)))
                continue;
            const int d = Files.List[i].FileInfo.aDriveNumber;
            if (Drives.IsWrongNumber(d) || d == aDiskDrive || Drives.List[size_t(d)].DriveType != dkFoundOnImage
                || Drives.List[size_t(d)].Drive != disk)
                continue;
            items.push_back({int(i), Drives.List[size_t(d)].DriveIcon});
        }
        if (items.empty())
            return false;
        FModel->SetItems(std::move(items), true);
        AlphaSort(true, CanSelectItemIndex);
        return true;
    } catch (...) {
        return false;
    }
}

// Appends one drive's root folder. An empty file-mode list is switched to drives mode first; a
// file list that has rows stays as it is and the drive is not added.
void TfrFileList::AddDriveToList(int aFileNumber)
{
    if (RefuseFill() || Files.IsWrongNumber(aFileNumber) || !Files.IsRootDir(aFileNumber))
        return;
    const int d = Files.List[size_t(aFileNumber)].FileInfo.aDriveNumber;
    if (Drives.IsWrongNumber(d))
        return;
    if (!FModel->IsDrivesMode() && FModel->rowCount() == 0)
        FModel->SetItems({}, true);
    if (FModel->IsDrivesMode())
        FModel->Append({{aFileNumber, Drives.List[size_t(d)].DriveIcon}});
}

// ---- sorting -------------------------------------------------------------------------------

void TfrFileList::AlphaSort(bool CanInvalidate, int CanSelectFileNumber)
{
    // Sorts a copy of the rows and hands it back to the model as the new order. A
    // CanSelectFileNumber of -1 means the current selection is kept; if that is also -1, the
    // selection is cleared and the view scrolls to the top.
    try {
        FlushPendingFiles();
        if (CanSelectFileNumber < 0)
            CanSelectFileNumber = GetSelected();
        if (FModel->rowCount() == 0)
            return;
        TShownItems items = FModel->Items();
        if (FModel->IsDrivesMode())
            SortShownDrives(items, FilesSortIndex, FilesSortRevers);
        else
            SortShownFiles(items, FilesSortIndex, FilesSortRevers, FAllFilesDeleted);
        FModel->Reorder(std::move(items));
        if (CanInvalidate)
            CurrentView()->viewport()->update();
        if (CanSelectFileNumber < 0) {
            FSelection->clear();
            FSelection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            CurrentView()->scrollToTop();
        } else {
            SelectItem(CanSelectFileNumber);
        }
        SetSortArrow();
    } catch (...) {
    }
}

void TfrFileList::SetSortArrow()
{
    // The header arrow's direction follows whether FilesSortRevers is 1.
    SetListViewSortArrow(lvReport->header(), FilesSortIndex, FilesSortRevers == 1);
}

// Clicking the sorted column flips FilesSortRevers between 1 and -1. Another column becomes the
// sort column with direction 1, and the host checks its sort action. Example: clicking column 2
// twice gives index 2, direction 1, then direction -1.
void TfrFileList::lvFilesColumnClick(int Column)
{
    if (Column == FilesSortIndex) {
        FilesSortRevers = -FilesSortRevers;
    } else {
        FilesSortIndex = Column;
        FilesSortRevers = 1;
        if (Host.CheckSortActionBySortIndex)
            Host.CheckSortActionBySortIndex(Column);
    }
    AlphaSort(true, -1);
    if (Host.CheckSortDirection)
        Host.CheckSortDirection(FilesSortRevers == 1);
}

// Same effect as a header click on Column.
void TfrFileList::ChangeSort(int Column)
{
    lvFilesColumnClick(Column);
}

// ---- view styles and categories -----------------------------------------------------------

void TfrFileList::ChangeViewStyle(int aListViewStyle)
{
    // Out-of-range styles fall back to icons. Widths of the details view are saved before it is
    // left.
    if (aListViewStyle < lvsLargeIcons || aListViewStyle > lvsThumbnails)
        aListViewStyle = lvsIcons;
    if (ViewStyle == lvsDetails)
        ApplyColumnsWidth(false);
    ViewStyle = aListViewStyle;
    FDelegate->ViewStyle = aListViewStyle;
    lvIcons->setWordWrap(false);
    // Drives are shown in groups: the view places them itself under their headers, which
    // needs the icon mode with free placement; the file listings keep the plain layouts.
    const bool grouped = CurrentViewCategory == vcDrives && aListViewStyle != lvsDetails;
    // Setting a list view's mode in Qt also turns dragging on or off, so the flag is read here and
    // put back after all layout calls.
    const bool dragEnabled = lvIcons->dragEnabled();
    lvIcons->SetGrouped(grouped);
    // Static by default; the grouped drives view switches to Free placement below.
    lvIcons->setMovement(QListView::Static);
    lvIcons->setLayoutMode(grouped ? QListView::SinglePass : QListView::Batched);
    switch (aListViewStyle) {
    case lvsDetails:
        FStack->setCurrentWidget(lvReport);
        lvReport->setIconSize(QSize(16, 16));
        ApplyColumnsWidth(true);
        // Rows measured while another style showed are measured again.
        lvReport->doItemsLayout();
        break;
    case lvsList:
        SetListViewLayout(lvIcons, lvsList, 16);
        break;
    case lvsTile:
        SetListViewLayout(lvIcons, lvsTile, 48);
        lvIcons->setGridSize(FDelegate->ItemSize(lvsTile, lvIcons->font()) + QSize(4, 4));
        break;
    default: {
        // 48 for large icons, kThumbnailSide for thumbnails, 32 for small icons.
        const int side = aListViewStyle == lvsLargeIcons ? 48 : aListViewStyle == lvsThumbnails ? kThumbnailSide : 32;
        SetListViewLayout(lvIcons, aListViewStyle, side);
        lvIcons->setResizeMode(QListView::Adjust);
        // The grid is the delegate's item size plus a margin of 8 pixels for thumbnails and 4 for
        // the others.
        lvIcons->setGridSize(FDelegate->ItemSize(aListViewStyle, lvIcons->font())
                             + (aListViewStyle == lvsThumbnails ? QSize(8, 8) : QSize(4, 4)));
        break;
    }
    }
    if (grouped) {
        lvIcons->setViewMode(QListView::IconMode);
        lvIcons->setWrapping(true);
        lvIcons->setResizeMode(QListView::Adjust);
        lvIcons->setMovement(QListView::Free);  // the view's own placement needs it
        lvIcons->viewport()->setAcceptDrops(false);
    }
    lvIcons->setDragEnabled(dragEnabled);
    if (aListViewStyle != lvsDetails) {
        FStack->setCurrentWidget(lvIcons);
        lvIcons->doItemsLayout();
    }
    SetSortArrow();
    // Thumbnails are made only in the thumbnails style; any other style cancels pending work.
    if (aListViewStyle == lvsThumbnails)
        FThumbnails->ScheduleThumbnails();
    else
        FThumbnails->CancelThumbnails();
    if (Host.ViewStyleChanged)
        Host.ViewStyleChanged(aListViewStyle);
}

// The drives category has no list or thumbnails style. From icons it goes on to details instead of
// list, and from tile it goes to large icons instead of thumbnails.
void TfrFileList::SetNextViewStyle()
{
    // large icons -> icons -> list -> details -> tile -> thumbnails -> large icons
    int next = lvsLargeIcons;
    switch (ViewStyle) {
    case lvsLargeIcons: next = lvsIcons; break;
    case lvsIcons: next = lvsList; break;
    case lvsList: next = lvsDetails; break;
    case lvsDetails: next = lvsTile; break;
    case lvsTile: next = lvsThumbnails; break;
    default: next = lvsLargeIcons; break;
    }
    if (CurrentViewCategory == vcDrives && (next == lvsList || next == lvsThumbnails))
        next = next == lvsList ? lvsDetails : lvsLargeIcons;
    ChangeViewStyle(next);
}

// A ViewStyle of -1 marks a list not yet set up, so the first call always applies even for the
// same category. Otherwise the same category does nothing, and the old category's settings are
// saved before the switch.
void TfrFileList::ChangeViewCategory(TViewCategory NewCategory)
{
    try {
        if (ViewStyle != -1) {
            if (NewCategory == CurrentViewCategory)
                return;
            StoreCategorySettings();
        }
        FlushPendingFiles();
        // With ViewStyle at -1, ChangeViewStyle does not save the details widths, and the widths
        // of the old category cannot overwrite the new one's settings.
        ViewStyle = -1;
        CurrentViewCategory = NewCategory;
        const bool drives = isDrivesCategory(NewCategory);
        // The columns are set first because the range check of the sort index below uses the new
        // column count.
        FModel->SetDrivesColumns(drives);
        FilesSortIndex = drives ? FileListDisks_SortIndex : FileList_SortIndex;
        // Any negative saved direction becomes -1; anything else becomes 1.
        FilesSortRevers = (drives ? FileListDisks_SortRevers : FileList_SortRevers) < 0 ? -1 : 1;
        if (FilesSortIndex < 0 || FilesSortIndex >= FModel->columnCount())
            FilesSortIndex = 0;
        ChangeViewStyle(drives ? FileListDisks_ViewStyle : FileList_ViewStyle);
        RenameColumns();
        // The window shows the category's sort actions before the column's action is checked.
        if (Host.ViewCategoryChanged)
            Host.ViewCategoryChanged(NewCategory);
        if (Host.CheckSortActionBySortIndex)
            Host.CheckSortActionBySortIndex(FilesSortIndex);
        // Widths are applied again after RenameColumns, because new header texts change the size
        // hints ApplyColumnsWidth takes as a minimum.
        if (ViewStyle == lvsDetails)
            ApplyColumnsWidth(true);
        SetSortArrow();
        if (Host.CheckSortDirection)
            Host.CheckSortDirection(FilesSortRevers == 1);
    } catch (...) {
    }
}

// Writes sort column, direction and style back to the current category's settings, and the column
// widths too when the details view is shown. It does nothing while the list is not set up.
void TfrFileList::StoreCategorySettings()
{
    if (ViewStyle == -1)
        return;
    const bool drives = isDrivesCategory(CurrentViewCategory);
    (drives ? FileListDisks_SortIndex : FileList_SortIndex) = FilesSortIndex;
    (drives ? FileListDisks_SortRevers : FileList_SortRevers) = FilesSortRevers;
    (drives ? FileListDisks_ViewStyle : FileList_ViewStyle) = ViewStyle;
    if (ViewStyle == lvsDetails)
        ApplyColumnsWidth(false);
}

// With ToListView it sets each report column from its saved width; without it, it saves the
// current widths. Only columns present in both the model and the settings are handled.
void TfrFileList::ApplyColumnsWidth(bool ToListView)
{
    const auto settings = widthSettings(CurrentViewCategory);
    const int count = FModel->columnCount();
    // The two date columns of the file listings are at least as wide as a date with its time
    // (the widest digits of the pattern), so no time is cut off.
    const bool files = CurrentViewCategory != vcDrives && CurrentViewCategory != vcSubDrives;
    // The width of the sample date and time in the list's font, plus the focus frame margin on
    // both sides, plus 12 pixels.
    const int dateWidth = lvReport->fontMetrics().horizontalAdvance(
                              FormatFileDateTime(QStringLiteral("ddddd t"), EncodeDateTime(2028, 12, 28, 20, 58)))
                          + 2 * lvReport->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvReport) + 12;
    for (int c = 0; c < count && c < int(settings.size()); ++c) {
        if (!settings[size_t(c)])
            continue;
        // Every column holds its header text in the list's font, with its sort arrow.
        if (ToListView)
            lvReport->setColumnWidth(c, std::max({50, *settings[size_t(c)], files && c >= 4 ? dateWidth : 0,
                                                  lvReport->header()->sectionSizeHint(c)}));
        else
            *settings[size_t(c)] = lvReport->columnWidth(c);
    }
}

void TfrFileList::RenameColumns()
{
    FModel->RefreshTexts();
}

// Builds the drive group headers, mirrored for right-to-left layouts.
void TfrFileList::UpdateDriveGroupHeaders(bool IncludeSubDrives)
{
    lvIcons->SetGroupHeaders(DriveGroupHeaders(IncludeSubDrives, blnRightToLeft));
}

// True only for a valid deep-analyse entry whose drive's DeepAnalysed is still aiNone.
bool TfrFileList::IsDeepScanNotRun(int FileNumber)
{
    if (Files.IsWrongNumber(FileNumber) || !Files.IsDeepAnalyse(FileNumber))
        return false;
    const int d = Files.List[size_t(FileNumber)].FileInfo.aDriveNumber;
    return !Drives.IsWrongNumber(d) && Drives.List[size_t(d)].DeepAnalysed == aiNone;
}

// The note stays hidden when there are rows, or when the current drive is not analysed in either
// way and no deep scan is pending.
void TfrFileList::UpdateEmptyFolderNote(bool ShowExisting, bool ShowDeleted)
{
    const int d = Drives.Current;
    const bool analysed = !Drives.IsWrongNumber(d)
                          && (Drives.List[size_t(d)].Analysed != aiNone || Drives.List[size_t(d)].DeepAnalysed != aiNone);
    if (FModel->rowCount() > 0 || (!analysed && !FDeepScanNotRun)) {
        stEmptyFolder->hide();
        return;
    }
    // A folder of a cut image whose contents could not be read is damaged, not empty; the
    // deep-scan folder before its scan says how to start the scan. No filter hides anything
    // in either.
    QString text = FDeepScanNotRun ? Main[19] : FFolderDamage.isEmpty() ? Main[7] : FFolderDamage;
    // The filter line is added only when a filter may hide entries and no deep scan is pending.
    // Each pass fills the first remaining %s of Main[8]: the first with Main[2], the second with
    // Menu[48].
    if (!(ShowExisting && ShowDeleted) && !FDeepScanNotRun) {
        QString filter = Main[8];
        for (const QString &arg : {Main[2], Menu[48]}) {
            const qsizetype at = filter.indexOf(QLatin1String("%s"));
            if (at >= 0)
                filter.replace(at, 2, arg);
        }
        text += QStringLiteral("\r\n") + filter;
    }
    stEmptyFolder->setText(text);
    stEmptyFolder->setGeometry(0, 64, width(), 53);
    stEmptyFolder->show();
    // Keeps the note above the stacked views.
    stEmptyFolder->raise();
}

// Keeps the note at the full new width and drops the cached tile disk sizes.
void TfrFileList::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    stEmptyFolder->setGeometry(0, 64, width(), 53);
    ClearTileDiskSizes(FDiskSizes);
}
