#pragma once
// TfrRecoveryList: the frame below the preview that collects found files and folders the user
// marks for recovery, from any folder and drive; the main window's "recover from list"
// command hands all of them to the recovery wizard. Rows come from the main file list (its
// "Add to Recovery List" command, or a drag from it) and keep the entries' ids, so clearing
// a drive's results or removing a drive, which renumbers the found-file list, never makes a
// row name another file: the rows of the drive that goes are dropped, the others find their
// entries again. Five view styles over one model, sorting by name, type or size, a menu strip
// at the bottom, and preview, hex viewer and properties of a row.
#include "_shared_units/units/widgets/uTileItem.h"
#include "engine/e_uWindowRequests.h"
#include "ui/uRecoveryListModel.h"

#include <QFrame>
#include <functional>
#include <vector>

class QAbstractItemView;
class QAction;
class QHelpEvent;
class QItemSelectionModel;
class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class TRecoveryListDelegate;

// What the list needs of the main window.
struct TRecoveryListHost {
    QAction *actRecoveryFromList = nullptr;  // recover every row; enabled while there are rows
    QAction *actRecoveryList = nullptr;      // shows or hides the list (the close button)
    // The entries selected in the main file list, in row order.
    std::function<TRecoveryEntries()> FileListSelection;
    // Files may be added now (the main window's Recover command is available).
    std::function<bool()> CanAddFiles;
    // The main window's routines that open a found file's windows. PreviewFile shows the file
    // in the window's preview pane, switching the pane on; ClearListPreview empties the pane
    // when it shows a file of this list.
    std::function<void(int FileNumber)> PreviewFile;
    std::function<void()> ClearListPreview;
    std::function<void(const THexViewerInfo &Info)> ShowHexViewer;
    std::function<bool(const TPropertiesInfo &Info)> ShowProperties;
};

class TfrRecoveryList : public QFrame {
    Q_OBJECT
public:
    explicit TfrRecoveryList(QWidget *parent = nullptr);
    ~TfrRecoveryList() override;

    TRecoveryListHost Host;

    // View style (0 large icons, 1 details, 2 simple icons, 3 list, 4 tile; -1 before the
    // first), sort column (0 name, 1 type, 2 size), direction (1 ascending, -1 descending)
    // and whether the menu strip shows.
    int lvStyle = -1;
    int lvSortIndex = 0;
    int lvSortRevers = 1;
    bool blnMenu = false;

    // The main window's Add to Recovery List: the file list's selected entries.
    void AddFiles();
    // Appends entries not listed yet (the one way rows are added), then sorts.
    void AddEntries(const TRecoveryEntries &Entries);
    // A drive's results are about to be cleared: its rows go (ClearDeepFiles: only its
    // carved files' rows).
    void ClearFiles(int aDriveNumber);
    void ClearDeepFiles(int aDriveNumber);
    // The current file numbers of every row, in row order (what the recovery wizard recovers);
    // rows whose entry has gone are dropped first.
    std::vector<int> FileNumbers();

    void SortItems(bool Repaint, int SelectFile);
    void SelectFileNumber(int FileNumber);
    void ChangeListViewStyle(int aListViewStyle);
    void CheckSortActionBySortIndex(int Index);
    void CheckActionsEnabled();
    // true: the details columns take the widths of the settings; false: the settings take
    // the columns' widths.
    void lvApplyColumnsWidth(bool ToListView);
    // The settings of section RecoveryList: applied when the window opens (ToForm) and
    // stored when it closes. The panel's own switch (IsOn) is the main window's.
    void ApplySettings(bool ToForm);
    void ChangeLanguage();
    // The colour scheme: the header's caption in the header text colour, the header band and
    // the menu strip in the panel colour.
    void ChangeColors();

    // Commands (the actions run these).
    void lvColumnClick(int Column);
    void DeleteSelected();
    void ClearList();
    void ToggleMenu();
    void PreviewSelected();
    void HexViewerSelected();
    void PropertiesSelected();
    bool lvKeyDown(int Key, Qt::KeyboardModifiers Modifiers);

    TRecoveryListModel *Model() const { return FModel; }
    QItemSelectionModel *SelectionModel() const { return FSelection; }
    QAbstractItemView *CurrentView() const;
    QListView *ListView() const { return lvMain; }
    QTreeView *ReportView() const { return lvReport; }
    QMenu *pmMain = nullptr;
    QMenu *pmView = nullptr;
    QMenu *miSort = nullptr;
    QToolButton *tbtnView = nullptr, *tbtnSort = nullptr, *sbtnClose = nullptr, *sbtnMenuShow = nullptr;
    QWidget *pnMenu = nullptr;
    QToolBar *tbMenu01 = nullptr, *tbMenu02 = nullptr;
    QLabel *lblHeader = nullptr;
    QAction *actViewLargeIcons = nullptr, *actViewIcons = nullptr, *actViewList = nullptr, *actViewDetails = nullptr,
            *actViewTile = nullptr, *actSortByName = nullptr, *actSortByType = nullptr, *actSortBySize = nullptr,
            *actSortAscending = nullptr, *actSortDescending = nullptr, *actDelete = nullptr, *actClear = nullptr,
            *actMenu = nullptr, *actPreview = nullptr, *actProperties = nullptr, *actHexViewer = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void CreateActions();
    QWidget *CreateHeader();
    QWidget *cbHeader = nullptr;
    QWidget *CreateMenuStrip();
    void SetSortArrow();
    void SetDirection(int SortRevers);
    void SetNextViewStyle();
    QAction *ViewAction(int Style) const;
    QAction *SortAction(int Index) const;
    // The first selected row's current file number, -1 for none or a gone entry.
    int SelectedFileNumber() const;
    std::vector<int> SelectedRows() const;
    void TileGridToWidth();
    // The strip's buttons show their captions when the panel is wide enough, else only images.
    void FitMenuStrip();
    void ShowHint(QHelpEvent *Event);

    TRecoveryListModel *FModel = nullptr;
    TRecoveryListDelegate *FDelegate = nullptr;
    QItemSelectionModel *FSelection = nullptr;
    QStackedWidget *FStack = nullptr;
    QListView *lvMain = nullptr;   // large icons, simple icons, list, tile
    QTreeView *lvReport = nullptr;  // details
    TTileInfoDiskSizes FDiskSizes;
    std::vector<int> ListViewColumnsWidth;
    TFileId FHintItem = 0;  // the entry whose hint showed last
    QString FHintText;
    QAction *FRecovery = nullptr;  // the strip's and menu's item of the main window's recover-from-list
    int FLanguageHook = -1;
};
