/*
 * Hosts the wizard's results list. PrepareInfo empties TMasterResults and gives it the drive, the
 * analysis kind and the filter. DoActions then either analyses the drive, routing the engine's
 * file-added events into the results, or walks the entries the engine already has, and finally
 * sorts everything into the model. While work runs, a 400 ms timer grows the model in the order
 * found and shows a count. Afterwards, sorting, the sort menu, the header and the check commands
 * all act through TMasterResultModel, whose CheckedChanged signal refreshes the summary and the
 * menu items.
 */
#include "recovery/uMasterResult.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/uPump.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "recovery/uMasterHooks.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Sorting more rows than this shows the wait cursor.
constexpr int kWaitCursorRows = 10000;

// Scoped override cursor: it is pushed in the constructor and popped in the destructor only when
// On was given. A conditional wait cursor therefore needs no branch at the call site, and the
// cursor is restored even when the scope is left by an exception.
class TWaitCursor {
public:
    explicit TWaitCursor(bool On = true) : FOn(On)
    {
        if (FOn)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor()
    {
        if (FOn)
            QApplication::restoreOverrideCursor();
    }

private:
    bool FOn;
};

// Empty text for an invalid drive number; otherwise the caption, passed through VisibleMarks.
QString DriveCaption(int d)
{
    return Drives.IsWrongNumber(d) ? QString() : VisibleMarks(Drives.List[size_t(d)].Caption);
}

}  // namespace

TfrmMasterResult::TfrmMasterResult(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMasterResult"));
    auto *l = new QVBoxLayout(this);
    // The model reads the page's Results by reference. Rows added to Results reach the view only
    // after Grow, Rebuild or Reset tells it.
    Model = new TMasterResultModel(Results, this);
    vstFiles = new QTreeView(this);
    vstFiles->setObjectName(QStringLiteral("vstFiles"));
    vstFiles->setModel(Model);
    vstFiles->setRootIsDecorated(false);
    vstFiles->setUniformRowHeights(true);
    vstFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView *h = vstFiles->header();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    h->setSortIndicator(0, Qt::AscendingOrder);
    // Starting widths in column order: Name, Type, Size, Status, Modified, Created, as headerData
    // names them.
    const int widths[] = {200, 160, 90, 80, 110, 110};
    for (int c = 0; c < 6; ++c)
        h->resizeSection(c, widths[c]);
    l->addWidget(vstFiles, 1);

    auto *bottom = new QHBoxLayout;
    lblInfo = new QLabel(QStringLiteral("Selected files: 0 from 0 (total size: 0 bytes)"), this);
    // Quotes the drive's caption (its volume label).
    lblInfo->setTextFormat(Qt::PlainText);
    tbtnSort = new QToolButton(this);
    tbtnSort->setPopupMode(QToolButton::MenuButtonPopup);
    tbtnSort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bottom->addWidget(lblInfo, 1);
    bottom->addWidget(tbtnSort);
    l->addLayout(bottom);
    pgAnalyse = new QProgressBar(this);
    // A range of 0 to 1000 lets SetAnalyseProgress move in tenths of a percent.
    pgAnalyse->setRange(0, 1000);
    pgAnalyse->setTextVisible(false);
    pgAnalyse->hide();
    l->addWidget(pgAnalyse);

    tmrAnalyseHint = new QTimer(this);
    // Each tick does work only while blnAnalysing is set: it rewrites the count and appends the
    // rows found since the last tick.
    tmrAnalyseHint->setInterval(400);
    connect(tmrAnalyseHint, &QTimer::timeout, this, [this] { tmrAnalyseHintTimer(); });

    auto *sortGroup = new QActionGroup(this);
    // The column actions form one exclusive group. Each goes through the header-click path, which
    // flips the direction when that column is already the sort column.
    for (int c = 0; c < 6; ++c) {
        actSortBy[c] = new QAction(this);
        actSortBy[c]->setCheckable(true);
        sortGroup->addAction(actSortBy[c]);
        connect(actSortBy[c], &QAction::triggered, this, [this, c] { vstFilesHeaderClick(c); });
    }
    auto *dirGroup = new QActionGroup(this);
    actSortAscending = new QAction(this);
    actSortDescending = new QAction(this);
    for (QAction *a : {actSortAscending, actSortDescending}) {
        a->setCheckable(true);
        dirGroup->addAction(a);
    }
    actSortAscending->setChecked(true);
    connect(actSortAscending, &QAction::triggered, this, [this] { SetSortDirection(true); });
    connect(actSortDescending, &QAction::triggered, this, [this] { SetSortDirection(false); });
    actProperties = new QAction(this);
    // Alt+Return works only while the tree or one of its children has focus, because the action is
    // added to the tree.
    actProperties->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    actProperties->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    vstFiles->addAction(actProperties);
    connect(actProperties, &QAction::triggered, this, [this] { actPropertiesExecute(); });
    miSelect = new QAction(this);
    actSelectAll = new QAction(this);
    actClearSelection = new QAction(this);
    actInvertSelection = new QAction(this);
    connect(miSelect, &QAction::triggered, this, [this] { miSelectClick(); });
    // These commands act on every row at once. CheckAll emits CheckedChanged, and the connection
    // below then updates the actions and the summary.
    connect(actSelectAll, &QAction::triggered, this, [this] { Model->CheckAll(TMasterResultModel::caCheck); });
    connect(actClearSelection, &QAction::triggered, this, [this] { Model->CheckAll(TMasterResultModel::caUncheck); });
    connect(actInvertSelection, &QAction::triggered, this, [this] { Model->CheckAll(TMasterResultModel::caInvert); });

    miSort = new QMenu(this);
    for (QAction *a : actSortBy)
        miSort->addAction(a);
    miSort->addSeparator();
    miSort->addAction(actSortAscending);
    miSort->addAction(actSortDescending);
    tbtnSort->setMenu(miSort);
    // A plain click on the button moves to the next column and wraps after the sixth, so column 5
    // goes to 0; the new column is sorted ascending.
    connect(tbtnSort, &QToolButton::clicked, this, [this] { vstFilesHeaderClick((Model->SortColumn() + 1) % 6); });
    pmMain = new QMenu(this);
    pmMain->addAction(miSelect);
    pmMain->addAction(actSelectAll);
    pmMain->addAction(actClearSelection);
    pmMain->addAction(actInvertSelection);
    pmMain->addSeparator();
    pmMain->addMenu(miSort);
    pmMain->addSeparator();
    pmMain->addAction(actProperties);
    connect(vstFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        const QModelIndex i = vstFiles->indexAt(p);
        // Right-clicking an unselected row makes it the only selection first, so the menu acts on
        // the row under the cursor. Right-clicking inside an existing selection keeps that
        // selection.
        if (i.isValid() && !vstFiles->selectionModel()->isRowSelected(i.row(), {}))
            vstFiles->selectionModel()->setCurrentIndex(
                i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Labels and enabled states are computed right before the menu opens.
        UpdateActions();
        pmMain->popup(vstFiles->viewport()->mapToGlobal(p));
    });
    connect(h, &QHeaderView::sectionClicked, this, [this](int c) { vstFilesHeaderClick(c); });
    connect(Model, &TMasterResultModel::CheckedChanged, this, [this] {
        UpdateActions();
        UpdateSelectionInfo();
    });
    connect(vstFiles->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    connect(vstFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    actSortBy[0]->setChecked(true);
    // Registered after every action it relabels exists; the destructor unregisters it.
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfrmMasterResult::~TfrmMasterResult()
{
    RemoveChangeLanguageHook(FLanguageHook);
}

void TfrmMasterResult::ChangeLanguage()
{
    // English fallbacks in column order, used where the language table gives no text.
    static const char *const kSort[] = {"Name", "Type", "Size", "Status", "Modified", "Created"};
    for (int c = 0; c < 6; ++c)
        actSortBy[c]->setText(TextOr(MasterResult[2 + c], kSort[c]));
    miSort->setTitle(TextOr(MasterResult[8], "Sort"));
    tbtnSort->setText(TextOr(MasterResult[8], "Sort"));
    actSortAscending->setText(TextOr(MasterResult[10], "Ascending"));
    actSortDescending->setText(TextOr(MasterResult[11], "Descending"));
    actProperties->setText(TextOr(MasterResult[12], "Properties"));
    actSelectAll->setText(TextOr(e_Controls[27], "Select All"));
    actClearSelection->setText(TextOr(e_Controls[28], "Unselect All"));
    actInvertSelection->setText(TextOr(e_Controls[26], "Invert Selection"));
    SetSortCaption(Model->SortColumn());
    // headerData reads the language table on each call, so announcing a header change is enough to
    // relabel the columns.
    Model->headerDataChanged(Qt::Horizontal, 0, 5);
    UpdateActions();
}

void TfrmMasterResult::PrepareInfo()
{
    ChangeLanguage();
    // The results are emptied before their inputs are replaced and the model is reset, so no row
    // from another drive or filter stays listed.
    Results.Clear();
    Results.DriveNumber = DriveNumber;
    Results.DeepAnalyse = DeepAnalyse;
    Results.Filter = TMasterFilter(FileTypes, FileOptions);
    Model->Reset();
    UpdateActions();
    UpdateSelectionInfo();
    ProcessMessages(true);
}

void TfrmMasterResult::DoActions()
{
    // While FWorking is set, FilesCleared keeps rows in found order and UpdateSelectionInfo leaves
    // the timer's progress text alone.
    FWorking = true;
    tmrAnalyseHint->start();
    try {
        if (ReAnalyse)
            RunAnalysis();
        else
            CollectResults();
        // Runs only after a non-deep run; MarkFilesInDeletedFolders looks only at entries that a
        // non-deep analysis produced.
        TWaitCursor wait;
        if (!DeepAnalyse)
            Results.MarkFilesInDeletedFolders();
    } catch (...) {
    }
    // Stopped so that no further tick calls Grow once the final sorted Rebuild has set the rows.
    tmrAnalyseHint->stop();
    FWorking = false;
    {
        // A full reset and sort of every found row; the wait cursor shows only above 10000 rows.
        TWaitCursor wait(Results.ShownFiles.size() > size_t(kWaitCursorRows));
        Model->Rebuild();
    }
    UpdateActions();
    UpdateSelectionInfo();
}

void TfrmMasterResult::RunAnalysis()
{
    const int d = DriveNumber;
    // An invalid drive, or a floppy drive with no disk, is not analysed; the list then stays as
    // PrepareInfo left it.
    if (Drives.IsWrongNumber(d) || (Drives.IsFloppy(d) && !Drives.IsDiskIn(d, true)))
        return;
    SetAnalyseProgress(0);
    pgAnalyse->show();
    // The global progress handler and the wizard's file-added handler are borrowed for the run.
    // They are put back after it, and the catch below lets the code reach that restore even when
    // the analysis throws.
    TProgressOnProgressChanged previous = OnAnalyseProgress;
    OnAnalyseProgress = [this](double p) { SetAnalyseProgress(p); };
    if (WizardFileAdded)
        *WizardFileAdded = [this](int n) { Results.AddFileToList(n); };
    blnAnalysing = true;
    ProcessMessages(true);
    UpdateSelectionInfo();
    try {
        TTreeNode *root = Folders.GetDriveRootNode(d);
        if (DeepAnalyse) {
            if (root)
                Folders.DeleteNil(root);
            if (!Drives.IsPhysical(d) && Drives.List[size_t(d)].Analysed == aiNone)
                Drives.List[size_t(d)].Analysed = aiPartial;
            DeepAnalyseDrive(d);
        } else if (root) {
            // A file-system analysis starts from the drive's root node; with no root node, nothing
            // is analysed.
            Folders.AnalyseNode(root, false);
        }
    } catch (...) {
    }
    blnAnalysing = false;
    if (WizardFileAdded)
        *WizardFileAdded = nullptr;
    OnAnalyseProgress = previous;
    pgAnalyse->hide();
    ProcessMessages(true);
}

void TfrmMasterResult::CollectResults()
{
    SetAnalyseProgress(0);
    pgAnalyse->show();
    blnAnalysing = true;
    ProcessMessages(true);
    try {
        // The callback moves the bar, lets events through and returns blnAnalysing. Clearing that
        // flag from an event handler therefore stops the walk after the current batch.
        Results.CollectResults([this](double p) {
            SetAnalyseProgress(p);
            ProcessMessages();
            return blnAnalysing;
        });
    } catch (...) {
    }
    blnAnalysing = false;
    pgAnalyse->hide();
    ProcessMessages(true);
}

void TfrmMasterResult::FilesCleared()
{
    // Rows whose engine entries are gone are dropped and the rest renumbered before the model is
    // told.
    Results.DropGone();
    // While the work runs the rows stay in the order found; sorted once it has ended.
    if (FWorking) {
        // Reset followed by Grow lists the remaining rows in found order, which Rebuild would have
        // sorted in the middle of the work.
        Model->Reset();
        Model->Grow();
    } else {
        Model->Rebuild();
    }
    UpdateSelectionInfo();
}

bool TfrmMasterResult::IsSelected() const
{
    return Model->CheckedCount() > 0;
}

TSelectedFiles TfrmMasterResult::GetSelectedFiles() const
{
    // The selection is returned in the list's current display order.
    return Results.GetSelectedFiles(Model->Order());
}

void TfrmMasterResult::SetAnalyseProgress(double NewPosition)
{
    // Example: 0.4567 becomes position 456 of 1000 and a tooltip of "45%". A value mapping to the
    // current position returns early and spares a repaint.
    NewPosition = std::clamp(NewPosition, 0.0, 1.0);
    const int position = int(pgAnalyse->maximum() * NewPosition);
    if (position == pgAnalyse->value())
        return;
    pgAnalyse->setValue(position);
    pgAnalyse->setToolTip(QStringLiteral("%1%").arg(int(NewPosition * 100)));
}

void TfrmMasterResult::tmrAnalyseHintTimer()
{
    if (!blnAnalysing)
        return;
    // The count is of rows found so far, including those the model has not yet appended.
    lblInfo->setText(FormatText(TextOr(MasterResult[13], "Analysing %s: %s files found"),
                             {DriveCaption(DriveNumber), FormatNumber(Int64(Results.ShownFiles.size()))}));
    Model->Grow();
}

void TfrmMasterResult::UpdateSelectionInfo()
{
    // During an analysis the label belongs to the timer's progress text; the summary is written
    // once the work has ended.
    if (FWorking && blnAnalysing)
        return;
    lblInfo->setText(FormatText(TextOr(MasterResult[14], "Selected files: %s from %s (total size: %s)"),
                             {FormatNumber(Model->CheckedCount()), FormatNumber(Model->rowCount()),
                              FormatSize(false, Model->CheckedSize())}));
}

void TfrmMasterResult::UpdateActions()
{
    const int rows = Model->rowCount();
    const QModelIndexList selected = vstFiles->selectionModel()->selectedRows();
    // The Select item's label follows the topmost selected row, or the current row when nothing is
    // selected. Example: rows 7 and 3 selected with row 3 checked gives "Unselect". At -1 neither
    // exists and the item reads "Select".
    int decider = -1;
    if (!selected.isEmpty()) {
        decider = selected.front().row();
        for (const QModelIndex &i : selected)
            decider = std::min(decider, i.row());
    } else if (vstFiles->currentIndex().isValid()) {
        decider = vstFiles->currentIndex().row();
    }
    const bool checked =
        decider >= 0 && Model->index(decider, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    miSelect->setText(checked ? TextOr(e_Controls[25], "Unselect") : TextOr(e_Controls[24], "Select"));
    miSelect->setEnabled(rows > 0);
    // Example: 10 rows with 4 checked enables both Select All and Unselect All; with all 10
    // checked, Select All is disabled.
    const int on = rows > 0 ? Model->CheckedCount() : 0;
    actSelectAll->setEnabled(on < rows);
    actClearSelection->setEnabled(on > 0);
    actInvertSelection->setEnabled(rows > 0);
    actProperties->setEnabled(vstFiles->currentIndex().isValid());
}

void TfrmMasterResult::miSelectClick()
{
    QModelIndexList selected = vstFiles->selectionModel()->selectedRows();
    if (!selected.isEmpty()) {
        // Sorted so the topmost selected row decides, as in UpdateActions. If that row is checked,
        // every selected row is unchecked; otherwise every one is checked.
        std::sort(selected.begin(), selected.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
        const bool check = selected.front().data(Qt::CheckStateRole).toInt() != Qt::Checked;
        for (const QModelIndex &i : selected)
            Model->SetChecked(i.row(), check);
    } else if (vstFiles->currentIndex().isValid()) {
        const int row = vstFiles->currentIndex().row();
        Model->SetChecked(row, Model->index(row, 0).data(Qt::CheckStateRole).toInt() != Qt::Checked);
    }
    UpdateActions();
    UpdateSelectionInfo();
}

void TfrmMasterResult::vstFilesHeaderClick(int Column)
{
    if (Column < 0 || Column > 5)
        return;
    // Clicking the current sort column flips its direction; a different column always starts
    // ascending.
    const bool ascending = Column == Model->SortColumn() ? !Model->SortAscending() : true;
    {
        TWaitCursor wait(Model->rowCount() > kWaitCursorRows);
        Model->Sort(Column, ascending);
    }
    SetSortCaption(Column);
    (ascending ? actSortAscending : actSortDescending)->setChecked(true);
    // Keeps the header arrow in step with the model's sort, as the menu checks and tooltip already
    // are.
    vstFiles->header()->setSortIndicator(Column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TfrmMasterResult::SetSortDirection(bool Ascending)
{
    {
        TWaitCursor wait(Model->rowCount() > kWaitCursorRows);
        Model->Sort(Model->SortColumn(), Ascending);
    }
    (Ascending ? actSortAscending : actSortDescending)->setChecked(true);
    vstFiles->header()->setSortIndicator(Model->SortColumn(), Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TfrmMasterResult::SetSortCaption(int Column)
{
    if (Column < 0 || Column > 5)
        return;
    actSortBy[Column]->setChecked(true);
    tbtnSort->setToolTip(FormatText(TextOr(MasterResult[9], "Sort by %s"), {actSortBy[Column]->text()}));
}

void TfrmMasterResult::actPropertiesExecute()
{
    // The view row is mapped to the results' row; with no current row this gives -1.
    const int r = Model->ResultRow(vstFiles->currentIndex().row());
    if (r < 0 || !MasterMainHooks.ShowProperties)
        return;
    // The engine number is found again by id in case the list was renumbered; an entry that is
    // gone opens no dialog.
    const int n = Results.FileNumberOf(size_t(r));
    if (n < 0)
        return;
    TPropertiesInfo info;
    info.PropertiesObject = poFile;
    info.DriveNumber = Files.List[size_t(n)].FileInfo.aDriveNumber;
    info.FileNumber = n;
    info.IsFileDeleted = Results.ShownFiles[size_t(r)].Deleted;
    info.Location = MasterMainHooks.FileLocation ? MasterMainHooks.FileLocation(n) : QString();
    // The list is repainted and the summary recounted only when the dialog reports a change.
    if (MasterMainHooks.ShowProperties(info)) {
        vstFiles->viewport()->update();
        UpdateSelectionInfo();
    }
}
