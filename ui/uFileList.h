#pragma once
// TfrFileList: the frame in the centre of the main window listing what the selected tree
// node holds: the found files of one folder, search results, the libraries, or the drives.
// It is a view over TFileListModel; what it shows is ShownItems (file number and image per
// row), sorted by the list itself. The main window wires Host and drives it from the tree.
#include "_shared_units/units/widgets/uTileItem.h"
#include "ui/uFileListIconView.h"
#include "ui/uFileListThumbnails.h"
#include "ui/uFileListTypes.h"

#include <QFrame>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractItemView;
class QItemSelectionModel;
class QLabel;
class QListView;
class QMenu;
class QAction;
class QStackedWidget;
class QTimer;
class QTreeView;
class TFileListDelegate;
class TFileListModel;

// What the list needs of the main window; every member may be left unset.
struct TFileListHost {
    std::function<bool()> CanBeTerminated;  // a request to stop the current fill
    std::function<void()> CheckActionsEnabled;
    std::function<void(int SortIndex)> CheckSortActionBySortIndex;
    std::function<void(bool Ascending)> CheckSortDirection;           // actSortAscending / actSortDescending
    std::function<void(int ViewStyle)> ViewStyleChanged;              // checked view action, view button
    std::function<void(TViewCategory Category)> ViewCategoryChanged;  // actions and filter bar per category
    std::function<void()> ChangeHint;
    std::function<void()> ChangePreview;
    std::function<void(bool Status)> ChangeSearchingStatus;
    std::function<void(int FileNumber)> RefreshFileListKeepSelection;
    std::function<QString(int FileNumber, bool SearchResults, bool AllFilesDeleted)> GetFileHint;
    std::function<void(QWidget *Sender, int aDriveNumber)> SelectDriveOnMap;
    std::function<void(int aDriveNumber)> UpdateDriveMap;
    // The main window's action of that name (actOpen, actViewDetails ...): the items of the
    // pop-up menus run them, so captions, images, checks and enabling are the actions'.
    std::function<QAction *(const QString &Name)> GetAction;
    // Library folders (My Documents, My Music, My Pictures, My Video): file number and image.
    std::function<std::vector<TShownItem>()> GetLibraries;
    // Commands of the main window.
    std::function<void()> actOpen, actRecovery, actProperties, actStopAnalyse, actRefresh;
    std::function<void()> actCloseVirtualPartition, actUnmountImage;
    std::function<bool()> IsCloseVirtualPartitionVisible, IsUnmountImageEnabled;
};

class TfrFileList : public QFrame {
    Q_OBJECT
public:
    explicit TfrFileList(QWidget *parent = nullptr);
    ~TfrFileList() override;

    TFileListHost Host;

    // Fields of the frame.
    QPoint FMousePos;
    int FHintFileIndex = -1;
    int FSelectedFileIndex = -1;
    int FSelectedCount = 0;
    bool FAllFilesDeleted = false;
    QString FFolderDamage;  // why the shown folder lists nothing (a cut image), else empty
    bool FDeepScanNotRun = false;  // the shown folder is a deep-scan folder whose scan has not run
    int ThumbnailFilesCount = 0;
    int ViewStyle = -1;
    int FilesSortIndex = 0;
    int FilesSortRevers = 1;

    // Filling.
    void Clear();
    void ChangeViewCategory(TViewCategory NewCategory);
    void AddFilesToList(int FileIndex, int CanSelectItemIndex, bool AllFilesDeleted, bool ShowExisting, bool ShowDeleted);
    void AddFileToList(int aFileNumber, bool ShowExisting, bool ShowDeleted, bool CanSort, int IconNumber);
    void AddLibrariesToList();
    void AddDrivesToList(int CanSelectItemIndex);
    // The partitions listed from a mounted whole-disk image's table, shown when the image is
    // selected; false (and nothing listed) when the image lists none.
    bool AddSubDrivesToList(int aDiskDrive, int CanSelectItemIndex);
    void AddDriveToList(int aFileNumber);

    // Entries waiting to be appended by AddFileToList are put in now (the list does it
    // itself shortly after the last one arrived).
    void FlushPendingFiles();
    bool HasPendingFiles() const { return !FPending.empty(); }

    // Sorting and styles.
    void AlphaSort(bool CanInvalidate, int CanSelectFileNumber);
    void ChangeSort(int Column);
    void ChangeViewStyle(int aListViewStyle);
    void SetNextViewStyle();
    void ApplyColumnsWidth(bool ToListView);
    // Stores the sort column, direction, view style and, in the details style, the column
    // widths of the category shown into its settings (FileListDisks for drives, FileList
    // otherwise). Nothing before the first category was chosen.
    void StoreCategorySettings();
    void RenameColumns();

    // Thumbnails of the thumbnails style, made in the background (the run holds the events
    // the preview and the status bar bind: OnGetThumbnail, OnThumbnailAbort, OnThumbnailStart,
    // OnThumbnailStop, OnThumbnailProgress, and takes the preview's answers).
    TFileListThumbnails *Thumbnails() const { return FThumbnails; }
    void StartThumbnails(bool ShowProgress) { FThumbnails->StartThumbnails(ShowProgress); }
    void AbortThumbnails() { FThumbnails->AbortThumbnails(); }

    // Recounts the drives of each group into the drives view's group headers.
    void UpdateDriveGroupHeaders(bool IncludeSubDrives);

    // Selection.
    int GetSelected() const;
    void SelectItem(int aFileIndex);
    // Tells the status bar and the preview what the selection settles on next, also where it
    // looks as before (the rows went with a drive, and what was told of them with it).
    void SettleSelectionAfresh();
    void SelectDrive(int aDriveNumber);
    QList<int> SelectedFileNumbers() const;
    // Every item selected, and the list takes the focus.
    void SelectAll();
    // Every item changes its selected state.
    void InvertSelection();

    // The found-file list is about to renumber or forget entries: no row may keep a number.
    // BeginFilesChange drops the rows at once and refuses fills until the matching
    // EndFilesChange, which tells whether the list must be refilled now (it showed rows or
    // a fill was refused meanwhile).
    void BeginFilesChange();
    bool EndFilesChange();
    bool IsFilesChanging() const { return FFilesChanging > 0; }
    void OnRefreshFileList();

    // Commands from the views (also called by tests).
    bool lvFilesKeyDown(int Key, Qt::KeyboardModifiers Modifiers);
    void lvFilesDblClick();
    void lvFilesColumnClick(int Column);
    void DropFiles(const QStringList &Paths);

    // Pop-up menus: pmFiles over file listings, pmDiscs over the drives view. Built from
    // Host.GetAction; built again when called again (an action missing from the host is left out).
    void BuildPopupMenus();
    // Captions of the pop-up menus' sub-menus from the loaded language.
    void RenameMenus();
    QMenu *PopupMenu() const;
    QMenu *pmFiles = nullptr;
    QMenu *pmDiscs = nullptr;

    // The empty-folder note.
    void UpdateEmptyFolderNote(bool ShowExisting, bool ShowDeleted);
    // The entry is a drive's deep-scan folder and that drive has not been deep-scanned: the
    // folder is not empty, its contents are not looked for yet.
    static bool IsDeepScanNotRun(int FileNumber);

    TFileListModel *Model() const { return FModel; }
    QAbstractItemView *CurrentView() const;
    QTreeView *ReportView() const { return lvReport; }
    TFileListIconView *IconView() const { return lvIcons; }
    QItemSelectionModel *SelectionModel() const { return FSelection; }
    QLabel *EmptyFolderNote() const { return stEmptyFolder; }
    QTimer *OnChangedTimer() const { return tmrOnChanged; }

signals:
    // The selection settled on another entry or count (300 ms after the first change of a burst).
    void SelectionSettled(int FileNumber, int Count);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void lvFilesChange();
    void tmrOnChangedTimer();
    void SetSortArrow();
    int ComputeImage(int FileNumber, bool Deleted) const;
    bool Terminated() const { return Host.CanBeTerminated && Host.CanBeTerminated(); }

    TFileListModel *FModel = nullptr;
    TFileListDelegate *FDelegate = nullptr;
    TFileListThumbnails *FThumbnails = nullptr;
    TTileInfoDiskSizes FDiskSizes;   // drive usage bars of the tiles
    std::vector<int> FColumnsWidth;  // the details columns' widths as last seen
    QItemSelectionModel *FSelection = nullptr;
    QStackedWidget *FStack = nullptr;
    QTreeView *lvReport = nullptr;  // details
    TFileListIconView *lvIcons = nullptr;  // icons, list, tiles, thumbnails; drives in groups
    QLabel *stEmptyFolder = nullptr;
    QTimer *tmrOnChanged = nullptr;
    QTimer *tmrAddFiles = nullptr;
    struct TPending {
        TShownItem Item;
        bool CanSort = false;
    };
    std::vector<TPending> FPending;
    int FFilesChanging = 0;      // nesting of BeginFilesChange
    bool FRefillWanted = false;  // rows were dropped or a fill was refused meanwhile
    bool RefuseFill();
    bool FPendingShowExisting = true, FPendingShowDeleted = true;
};

// Column widths of the category from the settings (five columns for drives, six otherwise).
std::vector<int> CategoryColumnWidths(TViewCategory Category);
