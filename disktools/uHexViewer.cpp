// The hex viewer window itself: its tool band, panels and view as it builds them, its texts,
// the settings it starts from and keeps, opening a drive or file in it, the go-to panel, its
// place on the screen and its colours.
#include "disktools/uHexViewer.h"
#include "_shared_units/units/widgets/uBitmaps.h"

#include "_shared_units/units/widgets/uATBinHex.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "_shared_units/units/widgets/uHexGoTo.h"
#include "_shared_units/units/widgets/uScreenRoom.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "disktools/uHexStructureModel.h"
#include "disktools/uHexViewerFind.h"
#include "disktools/uHexViewerSearch.h"
#include "disktools/uHexViewerSource.h"
#include "disktools/uHexViewerText.h"
#include "engine/e_uDrives.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace hex_viewer;

// The one open hex viewer, if any; the destructor clears it only when it still points at the
// window being destroyed.
TfHexViewer *fHexViewer = nullptr;

namespace {
const QString kHelpTopic = QStringLiteral("using_hex_editor.htm");
// Passed to FillEncodingsList together with the code-page combo.
const QString kSeparator = QStringLiteral("--------------------");
}  // namespace

// ---- window ---------------------------------------------------------------------------------------

TfHexViewer::TfHexViewer(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fHexViewer"));
    // These flags make the dialog a normal top-level window with a title, a system menu, minimise,
    // maximise and close buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    // Tool bar: code page, go-to panel, panel toggle, help.
    auto *bar = new QWidget(this);
    cbMain = bar;
    // The band's resize events go through eventFilter, which repaints the band's gradient while
    // FCoolBarGradient is set.
    bar->installEventFilter(this);
    auto *hb = new QHBoxLayout(bar);
    hb->setContentsMargins(6, 4, 6, 4);
    lblEncoding = new QLabel(bar);
    cmbEncoding = new QComboBox(bar);
    cmbEncoding->setObjectName(QStringLiteral("cmbEncoding"));
    cmbEncoding->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    hb->addWidget(lblEncoding);
    hb->addWidget(cmbEncoding);
    hb->addSpacing(16);
    pnGoto = new QWidget(bar);
    auto *gl = new QHBoxLayout(pnGoto);
    gl->setContentsMargins(0, 0, 0, 0);
    lblGoto = new QLabel(pnGoto);
    // The text starts at "0", which matches GotoPosition's starting value, so the field and the
    // position agree before any input.
    edGoto = new QLineEdit(QStringLiteral("0"), pnGoto);
    edGoto->setObjectName(QStringLiteral("edGoto"));
    edGoto->setFixedWidth(150);
    udGotoUp = new QToolButton(pnGoto);
    udGotoUp->setArrowType(Qt::UpArrow);
    udGotoDown = new QToolButton(pnGoto);
    udGotoDown->setArrowType(Qt::DownArrow);
    cmbBytes = new QComboBox(pnGoto);
    // The item order is fixed: index 0 byte, 1 sector, 2 line. The handler connected below maps
    // the index to GotoUnit, and ChangeLanguage retranslates the items by index.
    cmbBytes->addItems({QStringLiteral("Byte"), QStringLiteral("Sector"), QStringLiteral("Line")});
    cbGotoHexMode = new QCheckBox(QStringLiteral("Hex mode"), pnGoto);
    for (QWidget *w : std::initializer_list<QWidget *>{lblGoto, edGoto, udGotoUp, udGotoDown, cmbBytes, cbGotoHexMode})
        gl->addWidget(w);
    hb->addWidget(pnGoto);
    hb->addStretch();
    actInfo = new QAction(this);
    actInfo->setCheckable(true);
    actInfo->setText(QStringLiteral("Information"));
    actHelp = new QAction(QStringLiteral("Help"), this);
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    actGoTo = new QAction(this);
    actGoTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    actFind = new QAction(QStringLiteral("Find"), this);
    actFind->setObjectName(QStringLiteral("actFind"));
    actFind->setCheckable(true);
    actFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    actFind->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    actFindNext = new QAction(this);
    actFindNext->setObjectName(QStringLiteral("actFindNext"));
    actFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    actFindNext->setEnabled(false);
    actRightInfo = new QAction(this);
    actRightInfo->setObjectName(QStringLiteral("actRightInfo"));
    actRightInfo->setCheckable(true);
    // Falls back to the style's detailed-view icon where the icon theme has no "view-list-tree".
    actRightInfo->setIcon(QIcon::fromTheme(QStringLiteral("view-list-tree"),
                                           style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    actRightInfoGotoSector = new QAction(this);
    actRightInfoProperties = new QAction(this);
    // Adding the actions to the window makes their shortcuts (F1, Ctrl+G, Ctrl+F, F3) work
    // anywhere in it, not only through the tool buttons.
    addActions({actInfo, actHelp, actGoTo, actFind, actFindNext, actRightInfo});
    auto *btnFind = new QToolButton(bar);
    btnFind->setDefaultAction(actFind);
    btnFind->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *btnInfo = new QToolButton(bar);
    btnInfo->setDefaultAction(actInfo);
    auto *btnRightInfo = new QToolButton(bar);
    btnRightInfo->setDefaultAction(actRightInfo);
    btnRightInfo->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto *btnHelp = new QToolButton(bar);
    btnHelp->setDefaultAction(actHelp);
    hb->addWidget(btnFind);
    hb->addWidget(btnInfo);
    hb->addWidget(btnRightInfo);
    hb->addWidget(btnHelp);

    // Left information panel with its three sub-panels.
    pnInfo = new QWidget(this);
    pnInfo->setObjectName(QStringLiteral("pnInfo"));
    // Its width follows the font (FitInfoPanel).
    pnInfo->setAutoFillBackground(true);
    auto *iv = new QVBoxLayout(pnInfo);
    lblInfoIcon = new QLabel(pnInfo);
    iv->addWidget(lblInfoIcon);
    auto makePanel = [&](const char *name) {
        auto *w = new QWidget(pnInfo);
        w->setObjectName(QString::fromLatin1(name));
        auto *f = new QFormLayout(w);
        f->setContentsMargins(0, 0, 0, 0);
        f->setRowWrapPolicy(QFormLayout::WrapLongRows);
        iv->addWidget(w);
        return std::make_pair(w, f);
    };
    auto [phys, pf] = makePanel("pnPhysical");
    pnPhysical = phys;
    // The number is the HexViewer text used for the row's caption and the string is its fallback.
    // The name and type rows are given -1 and an empty fallback.
    lblPhysName = AddRow(pf, -1, "");
    lblPhysType = AddRow(pf, -1, "");
    lblPhysLabel = AddRow(pf, 11, "Label:");
    lblPhysSerial = AddRow(pf, 12, "Serial number:");
    lblPhysSize = AddRow(pf, 13, "Total size:");
    lblPhysSectors = AddRow(pf, 14, "Sectors:");
    lblPhysBps = AddRow(pf, 15, "Bytes per sector:");
    auto [vol, vf] = makePanel("pnVolume");
    pnVolume = vol;
    lblVolName = AddRow(vf, -1, "");
    lblVolType = AddRow(vf, -1, "");
    lblVolLabel = AddRow(vf, 11, "Label:");
    lblVolSystem = AddRow(vf, 16, "File system:");
    lblVolSize = AddRow(vf, 13, "Total size:");
    lblVolFree = AddRow(vf, 18, "Free:");
    lblVolFirst = AddRow(vf, 19, "First sector:");
    lblVolSectors = AddRow(vf, 14, "Sectors:");
    lblVolBps = AddRow(vf, 15, "Bytes per sector:");
    lblVolSpc = AddRow(vf, 20, "Sectors per cluster:");
    lblVolCluster = AddRow(vf, 21, "Cluster size:");
    lblVolDisk = AddRow(vf, 22, "Physical disk:");
    auto [file, ff] = makePanel("pnFile");
    pnFile = file;
    lblFileName = AddRow(ff, -1, "");
    lblFileType = AddRow(ff, -1, "");
    lblFileStatus = AddRow(ff, 23, "Status:");
    lblFileLocation = AddRow(ff, 24, "Location:");
    lblFileSize = AddRow(ff, 25, "Size:");
    lblFileOnDisk = AddRow(ff, 26, "Size on disk:");
    // The extra true is passed only for the three date rows.
    lblFileCreated = AddRow(ff, 27, "Created:", true);
    lblFileModified = AddRow(ff, 28, "Modified:", true);
    lblFileAccessed = AddRow(ff, 29, "Accessed:", true);
    lblFileAttributes = AddRow(ff, 30, "Attributes:");
    iv->addStretch();

    HexViewer = new TATBinHex(this);
    HexViewer->setObjectName(QStringLiteral("HexViewer"));
    HexViewer->setFrameShape(QFrame::NoFrame);
    HexViewer->TextColorLines = QColor(0xCD, 0xDA, 0xE8);
    // These palette-based colours hold only until ChangeColors, which the constructor calls at its
    // end and which sets the offset, line and hex colours again from the system colours.
    const QColor window = palette().color(QPalette::Base);
    HexViewer->TextColorBackOffset = window.darker(103);
    HexViewer->TextColorLines = window.darker(110);
    HexViewer->TextColorHex = HexViewer->TextColorHex2 = palette().color(QPalette::Text).lighter(130);
    HexViewer->FillEncodingsList(cmbEncoding, kSeparator);

    frmStatusBar = new TfrmHexViewerStatusBar(this);

    // Right structure panel.
    pnRightInfo = new QWidget(this);
    pnRightInfo->setObjectName(QStringLiteral("pnRightInfo"));
    pnRightInfo->setMinimumWidth(160);
    pnRightInfo->setAutoFillBackground(true);
    auto *rv = new QVBoxLayout(pnRightInfo);
    lblRightInfo = new QLabel(pnRightInfo);
    // The title may name a found file.
    lblRightInfo->setTextFormat(Qt::PlainText);
    lblRightInfo->setWordWrap(true);
    vstRightInfo = new QTreeView(pnRightInfo);
    vstRightInfo->setObjectName(QStringLiteral("vstRightInfo"));
    RightInfo = new THexStructureModel(this);
    vstRightInfo->setModel(RightInfo);
    // The view's own delegate is kept beside FVolumeDelegate, which is made here but not
    // installed.
    FDefaultDelegate = vstRightInfo->itemDelegate();
    FVolumeDelegate = new THexVolumeDelegate(vstRightInfo);
    vstRightInfo->setUniformRowHeights(true);
    vstRightInfo->setAllColumnsShowFocus(true);
    vstRightInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstRightInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    vstRightInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vstRightInfo->header()->hide();
    vstRightInfo->header()->setStretchLastSection(true);
    vstRightInfo->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter handles the tree's resizes (column fitting) and its Enter, Alt+Enter and Menu
    // keys.
    vstRightInfo->installEventFilter(this);
    rv->addWidget(lblRightInfo);
    rv->addWidget(vstRightInfo, 1);
    pmRightInfo = new QMenu(this);
    pmRightInfo->addAction(actRightInfoGotoSector);
    pmRightInfo->addAction(actRightInfoProperties);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(pnInfo);
    // The user may widen or narrow the structure panel; the width is kept in the settings.
    spRightInfo = new QSplitter(Qt::Horizontal, this);
    spRightInfo->setObjectName(QStringLiteral("spRightInfo"));
    // Neither side can be dragged to nothing, so the hex view and the structure panel keep their
    // minimum widths.
    spRightInfo->setChildrenCollapsible(false);
    spRightInfo->setHandleWidth(3);
    spRightInfo->addWidget(HexViewer);
    spRightInfo->addWidget(pnRightInfo);
    // Only the hex view takes extra width when the window grows; the structure panel keeps its
    // width.
    spRightInfo->setStretchFactor(0, 1);
    spRightInfo->setStretchFactor(1, 0);
    connect(spRightInfo, &QSplitter::splitterMoved, this, [this] {
        // Moves made while the panel is hidden leave the kept width alone.
        if (pnRightInfo->isVisible())
            HexViewer_RightInfoWidth = pnRightInfo->width();
    });
    middle->addWidget(spRightInfo, 1);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar);
    v->addLayout(middle, 1);
    v->addWidget(frmStatusBar);

    // Resizes and moves restart this single-shot timer, so the bounds are written to the settings
    // once, 300 ms after the last change, not on every step of a drag.
    tmrSetWindowPos = new QTimer(this);
    tmrSetWindowPos->setSingleShot(true);
    tmrSetWindowPos->setInterval(300);
    connect(tmrSetWindowPos, &QTimer::timeout, this, &TfHexViewer::tmrSetWindowPosTimer);

    connect(HexViewer, &TATBinHex::OnScroll, this, &TfHexViewer::UpdateSector);
    connect(HexViewer, &TATBinHex::OnSelectionChange, this,
            [this] { frmStatusBar->ChangeSelection(HexViewer->SelStart(), HexViewer->SelLength()); });
    connect(cmbBytes, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Any index other than 1 or 2, including -1 for a combo with no current item, counts as
        // bytes.
        GotoUnit = i == 1 || i == 2 ? i : 0;
        GoToPosition();
    });
    // Every edit jumps at once; edGotoChange parses the text only while CanEditOnChange is set.
    connect(edGoto, &QLineEdit::textChanged, this, &TfHexViewer::edGotoChange);
    edGoto->installEventFilter(this);
    connect(udGotoUp, &QToolButton::clicked, this, [this] { StepGoto(1); });
    connect(udGotoDown, &QToolButton::clicked, this, [this] { StepGoto(-1); });
    connect(cbGotoHexMode, &QCheckBox::toggled, this, &TfHexViewer::ShowGotoPosition);
    connect(actInfo, &QAction::triggered, this, &TfHexViewer::actInfoExecute);
    connect(actHelp, &QAction::triggered, this, [this] {
        CloseFindPanel();
        ShowHelpTopic(kHelpTopic);
    });
    connect(actGoTo, &QAction::triggered, this, &TfHexViewer::actGoToExecute);
    connect(actRightInfo, &QAction::triggered, this, &TfHexViewer::actRightInfoExecute);
    connect(actRightInfoGotoSector, &QAction::triggered, this, &TfHexViewer::RightInfoGotoSector);
    connect(actRightInfoProperties, &QAction::triggered, this, &TfHexViewer::RightInfoProperties);
    connect(vstRightInfo->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // Selecting a row jumps to it.
        UpdateRightInfoActions();
        // Moving the current row jumps the view to that row, but only when the go-to-sector action
        // is enabled for it.
        if (vstRightInfo->currentIndex().isValid() && actRightInfoGotoSector->isEnabled())
            RightInfoGotoSector();
    });
    connect(vstRightInfo, &QTreeView::customContextMenuRequested, this, [this](const QPoint &p) {
        const QModelIndex i = vstRightInfo->indexAt(p);
        // A right-click on a row makes it current first, so the actions are worked out for that
        // row. A click on empty space keeps the current row.
        if (i.isValid())
            vstRightInfo->setCurrentIndex(i);
        UpdateRightInfoActions();
        // The menu appears only when at least one of its two actions can be used.
        if (actRightInfoGotoSector->isEnabled() || actRightInfoProperties->isVisible())
            pmRightInfo->popup(vstRightInfo->viewport()->mapToGlobal(p));
    });

    // Find panel and its busy box.
    frmFind = new TfrmHexViewerFind(this);
    frmFind->hide();
    // The find panel reports Find and Close through these callbacks and does not call the window
    // directly.
    frmFind->OnFind = [this] { FindFromPanel(); };
    frmFind->OnClose = [this] { CloseFindPanel(); };
    fHexViewerSearch = new TfHexViewerSearch(this);
    connect(actFind, &QAction::triggered, this, &TfHexViewer::actFindExecute);
    connect(actFindNext, &QAction::triggered, this, &TfHexViewer::FindNext);

    // Order matters: the texts come after every widget exists, the colours after the texts, then
    // the settings, whose toggles set the panels' visibility and tooltips.
    ChangeLanguage();
    // The hook keeps the window's texts following the program's language; the destructor removes
    // it.
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
    ChangeColors(blnVistaLook);
    ApplySettings(true);
    UpdateRightInfoPanel();
}

TfHexViewer::~TfHexViewer()
{
    RemoveChangeLanguageHook(FLanguageHook);
    if (fHexViewer == this)
        fHexViewer = nullptr;
}

void TfHexViewer::ChangeLanguage()
{
    setWindowTitle(Text(::HexViewer, 0, "Hex Viewer"));
    lblEncoding->setText(Text(::HexViewer, 1, "Encoding:"));
    lblGoto->setText(Text(s_Goto, 0, "Go To"));
    const int unit = cmbBytes->currentIndex();
    cmbBytes->setItemText(0, Text(s_Goto, 3, "Byte"));
    cmbBytes->setItemText(1, Text(s_Goto, 4, "Sector"));
    cmbBytes->setItemText(2, Text(s_Goto, 5, "Line"));
    cmbBytes->setCurrentIndex(unit);
    cbGotoHexMode->setText(Text(s_Goto, 6, "Hex mode"));
    // Text 3 ("Hide…") while the panel is shown and text 2 ("Show…") while it is hidden, the same
    // choice as in actInfoExecute.
    actInfo->setToolTip(Text(::HexViewer, blnInfo ? 3 : 2, blnInfo ? "Hide the information panel" : "Show the information panel"));
    actHelp->setToolTip(Text(::HexViewer, 6, "Help"));
    actFind->setText(Text(e_Controls, 15, "Find"));
    actFind->setToolTip(Text(::HexViewer, 4, "Find text or bytes"));
    actFindNext->setText(Text(e_Controls, 15, "Find"));
    actRightInfoProperties->setText(Text(::HexViewer, 77, "Properties"));
    // Alt+Return is also caught in eventFilter while the structure tree has focus.
    actRightInfoProperties->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    actGoTo->setText(Text(s_Goto, 0, "Go To"));
    for (const TRow &r : FRows)
        r.Caption->setText(Text(::HexViewer, r.Text, r.Fallback));
    HexViewer->lngByte = Text(s_Goto, 7, "Byte: %s");
    HexViewer->lngSector = Text(s_Goto, 8, "Sector: %s");
    HexViewer->lngFromStart = Text(s_Goto, 9, "From start: %s");
    frmStatusBar->ChangeLanguage();
    // The go-to dialog is created only when it is first needed, so it may not exist yet.
    if (fHexGoTo)
        fHexGoTo->ChangeLanguage();
    frmFind->ChangeLanguage();
    fHexViewerSearch->ChangeLanguage();
    lblRightInfo->setText(RightInfo->Title());
    UpdateRightInfoPanel();
    UpdateRightInfoActions();
    vstRightInfo->viewport()->update();
    FitInfoPanel();
    FitGotoPanel();
}

void TfHexViewer::ApplySettings(bool ToForm)
{
    if (ToForm) {
        // Stored sizes below 400 by 300 are raised, e.g. a stored width of 0 opens 400 wide.
        QRect r(HexViewer_Left, HexViewer_Top, std::max(HexViewer_Width, 400), std::max(HexViewer_Height, 300));
        // A window stored on a screen that is gone comes back on the primary one.
        bool visible = false;
        // The stored rectangle counts as visible if it overlaps the free area of any screen at
        // all.
        for (QScreen *s : QGuiApplication::screens())
            visible = visible || s->availableGeometry().intersects(r);
        if (!visible && QGuiApplication::primaryScreen())
            r.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        setGeometry(r);
        if (HexViewer_Maximize)
            setWindowState(windowState() | Qt::WindowMaximized);
        // actInfoExecute flips blnInfo, so it is first set to the opposite of the stored value.
        // For example, InfoIsOn true gives false, and the flip brings it back to true with the
        // panel shown.
        blnInfo = !HexViewer_InfoIsOn;
        actInfoExecute();
        // blnTable is likewise set to the opposite of HexViewer_GotoIsOn before
        // actRightInfoExecute runs.
        blnTable = !HexViewer_GotoIsOn;
        actRightInfoExecute();
    } else {
        // Only the two panel flags are written back; the bounds are saved by tmrSetWindowPosTimer.
        HexViewer_InfoIsOn = blnInfo;
        HexViewer_GotoIsOn = blnTable;
    }
}

void TfHexViewer::actInfoExecute()
{
    // The find panel is closed before the layout changes.
    CloseFindPanel();
    blnInfo = !blnInfo;
    pnInfo->setVisible(blnInfo);
    actInfo->setChecked(blnInfo);
    // The tooltip is switched here as well as in ChangeLanguage, so it always names the action the
    // next click performs.
    actInfo->setToolTip(Text(::HexViewer, blnInfo ? 3 : 2, blnInfo ? "Hide the information panel" : "Show the information panel"));
}

void TfHexViewer::Execute(const THexViewerInfo &Info)
{
    // Prepare must finish before exec, which blocks until the window closes.
    Prepare(Info);
    exec();
}

void TfHexViewer::Prepare(const THexViewerInfo &Info)
{
    // The earlier content is fully dropped before anything new opens: the find panel, the view's
    // buffer and reader, the window's reader, the sector count, the image tail and the status bar.
    HexViewerInfo = Info;
    CloseFindPanel();
    HexViewer->Close(false);
    HexViewer->OnReadBuffer = nullptr;
    FRead = nullptr;
    FSectorsCount = 0;
    FTailBytes = 0;
    frmStatusBar->ChangeSector(0, 0);
    frmStatusBar->ChangeSelection(0, 0);
    const int drive = Info.DriveNumber;
    // An invalid drive number, or a file request naming a folder, leaves the view empty. The info
    // and structure panels are still filled, so they match the request.
    if (Drives.IsWrongNumber(drive) || (Info.HexViewerObject == hvoFile && Info.aFile.FileInfo.blnFolder)) {
        FillInfoPanel();
        FillRightInfo();
        HexViewer->Redraw();
        return;
    }
    // The drive's facts are gathered first, because BytesPerSector and SectorsCount are read from
    // Drives.List just below.
    Drives.GetInfo(drive, true, false, true);
    // The go-to field is reset to 0. ShowGotoPosition clears CanEditOnChange while it sets the
    // text and sets it again when done.
    CanEditOnChange = true;
    GotoPosition = 0;
    ShowGotoPosition();
    const int bps = Drives.List[drive].BytesPerSector;
    // Bytes per sector are given to the view before OpenBuf, so sector positions and GoToSector
    // use the drive's sector size.
    HexViewer->SetBytesPerSector(bps);
    const bool file = Info.HexViewerObject == hvoFile;
    THexViewerSources src = file ? FileHexSources(Info.aFile) : DriveHexSources(drive);
    // View feeds the hex view. Read and SecondRead are kept for the search and the structure
    // panel.
    HexViewer->OnReadBuffer = std::move(src.View);
    FRead = std::move(src.Read);
    FSecondRead = std::move(src.SecondRead);
    FTailBytes = src.TailBytes;
    // The buffer opens only after the view's read callback is set.
    HexViewer->OpenBuf(src.Size, true);
    // A drive's sectors, and the partial one after them that ends an image.
    FSectorsCount = file ? FileSectorsCount(src.Size, bps) : Drives.List[drive].SectorsCount + (FTailBytes > 0 ? 1 : 0);
    frmStatusBar->ChangeSector(0, FSectorsCount);
    frmStatusBar->ChangeSelection(0, 0);
    FillInfoPanel();
    FillRightInfo();
    HexViewer->setFocus();
}

void TfHexViewer::reject()
{
    // Closing abandons a load still running: its reader stays with its thread until the read
    // returns, and its result is dropped.
    CloseFindPanel();
    // The view is closed and its read callback cleared, so nothing reads the source after the
    // window closes.
    HexViewer->Close(false);
    HexViewer->OnReadBuffer = nullptr;
    // The structure data (FAT blocks, MFT runs, file runs) is released with the window's
    // contents.
    RightInfo->Clear();
    QDialog::reject();
}

void TfHexViewer::closeEvent(QCloseEvent *e)
{
    QDialog::closeEvent(e);
}

void TfHexViewer::UpdateSector()
{
    std::int64_t sector = 0;
    // The status bar changes only when the view reports a current sector; otherwise it keeps the
    // last one.
    if (HexViewer->GetCurrentSector(0, sector))
        frmStatusBar->ChangeSector(sector, FSectorsCount);
}

// ---- go-to panel -----------------------------------------------------------------------------------

void TfHexViewer::edGotoChange()
{
    // CanEditOnChange is false while ShowGotoPosition writes the text, so its own text is not
    // parsed back. The jump below still runs, to the position just shown.
    if (CanEditOnChange) {
        std::int64_t v = 0;
        FGotoValid = ParseGotoPosition(edGoto->text(), cbGotoHexMode->isChecked(), v);
        // Text that does not parse keeps the previous GotoPosition and turns red, so the view
        // jumps to the last good value. Negative values become 0.
        if (FGotoValid)
            GotoPosition = std::max<std::int64_t>(0, v);
        edGoto->setStyleSheet(FGotoValid ? QString() : QStringLiteral("QLineEdit { color: red; }"));
    }
    GoToPosition();
}

void TfHexViewer::GoToPosition()
{
    // GotoUnit 1 is sectors, 2 is lines; anything else is bytes.
    switch (GotoUnit) {
    case 1: HexViewer->GoToSector(GotoPosition, true); break;
    case 2: HexViewer->GoToLine(GotoPosition, true); break;
    default: HexViewer->GoToByte(GotoPosition, true); break;
    }
}

void TfHexViewer::ShowGotoPosition()
{
    // The flag is cleared around setText, whose textChanged signal calls edGotoChange.
    CanEditOnChange = false;
    edGoto->setText(GotoPositionText(GotoPosition, cbGotoHexMode->isChecked()));
    edGoto->setStyleSheet(QString());
    FGotoValid = true;
    CanEditOnChange = true;
}

void TfHexViewer::StepGoto(std::int64_t Step)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The step saturates instead of overflowing: at max - 5 a step of 10 gives max. Downward it
    // stops at 0, e.g. 3 with a step of -10 gives 0.
    GotoPosition = Step > 0 && GotoPosition > max - Step ? max : std::max<std::int64_t>(0, GotoPosition + Step);
    ShowGotoPosition();
    GoToPosition();
}

bool TfHexViewer::eventFilter(QObject *o, QEvent *e)
{
    // The gradient is one pixel wide and as high as the band.
    if (o == cbMain && e->type() == QEvent::Resize && FCoolBarGradient)
        PaintCoolBarGradient(cbMain);
    // The columns are fitted only while the model has two columns.
    if (o == vstRightInfo && e->type() == QEvent::Resize && RightInfo->columnCount() == 2)
        FitRightInfoColumns();
    if (o == vstRightInfo && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Alt+Enter is tested before plain Enter, because both keys pass the enter test. Both are
        // consumed even when the action is not available.
        if (enter && (k->modifiers() & Qt::AltModifier)) {
            UpdateRightInfoActions();
            if (actRightInfoProperties->isVisible())
                RightInfoProperties();
            return true;
        }
        if (enter) {
            UpdateRightInfoActions();
            if (actRightInfoGotoSector->isEnabled())
                RightInfoGotoSector();
            return true;
        }
        if (k->key() == Qt::Key_Menu) {
            // The menu opens at the selected row, half a row right of and below its corner.
            const QRect r = vstRightInfo->visualRect(vstRightInfo->currentIndex());
            if (r.isValid()) {
                UpdateRightInfoActions();
                if (actRightInfoGotoSector->isEnabled() || actRightInfoProperties->isVisible())
                    pmRightInfo->popup(vstRightInfo->viewport()->mapToGlobal(r.topLeft() + QPoint(r.height() / 2, r.height() / 2)));
            }
            // The Menu key is consumed even when there is no current row.
            return true;
        }
    }
    if (o == edGoto && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter parses the text again and jumps, even when the text has not changed.
            edGotoChange();
            return true;
        }
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            std::int64_t step = k->key() == Qt::Key_Up ? 1 : -1;
            // Ctrl makes a step of 16 in hex mode and 10 otherwise, e.g. Ctrl+Down in hex mode
            // gives -16.
            if (k->modifiers() & Qt::ControlModifier)
                step *= cbGotoHexMode->isChecked() ? 16 : 10;
            StepGoto(step);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// The go-to dialog: for a window too narrow to show the go-to panel, and from the keyboard.
void TfHexViewer::actGoToExecute()
{
    // With nothing open (size 0) the dialog does not open.
    if (!HexViewer->FileSize())
        return;
    if (!fHexGoTo)
        fHexGoTo = new TfHexGoTo(this);
    if (fHexGoTo->exec() != QDialog::Accepted)
        return;
    // The same unit mapping as GoToPosition, but the dialog's position does not change
    // GotoPosition or the go-to field.
    switch (fHexGoTo->Unit()) {
    case 1: HexViewer->GoToSector(fHexGoTo->Position(), true); break;
    case 2: HexViewer->GoToLine(fHexGoTo->Position(), true); break;
    default: HexViewer->GoToByte(fHexGoTo->Position(), true); break;
    }
}

// ---- window position --------------------------------------------------------------------------------

void TfHexViewer::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // The timer runs only while the window is shown, so the geometry set by ApplySettings before
    // showing is not saved back at once.
    if (isVisible())
        tmrSetWindowPos->start();
    FitGotoPanel();
    CloseFindPanel();
}

void TfHexViewer::FitGotoPanel()
{
    // The band and panel pointers are null until the constructor has created them, and resize and
    // font events can arrive before then.
    if (!cbMain || !pnGoto)
        return;
    auto *band = static_cast<QBoxLayout *>(cbMain->layout());
    // The band's least width without the go-to panel: what the layout asks, less the panel's
    // share while it is in.
    const int spacing = std::max(0, band->spacing());
    // For example, a band minimum of 500 with a panel hint of 300 and spacing of 6 leaves 194
    // while the panel is in.
    int least = band->minimumSize().width();
    if (!pnGoto->isHidden())
        least -= pnGoto->minimumSizeHint().width() + spacing;
    cbMain->setMinimumWidth(least);
    // The panel's right edge may not pass the left edge of the buttons.
    const bool room = width() >= least + pnGoto->sizeHint().width() + spacing;
    // Visibility is set only when it actually changes, so an unchanged state causes no relayout.
    if (pnGoto->isHidden() == room)
        pnGoto->setVisible(room);
}

void TfHexViewer::KeepOnScreen(const QRect &Wish)
{
    KeepWindowOnScreen(this, Wish);
}

void TfHexViewer::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FitGotoPanel();
    // The bounds the user last gave the window (the settings), inside the screen; the least
    // size may have grown the window since they were applied.
    KeepOnScreen(QRect(HexViewer_Left, HexViewer_Top, HexViewer_Width, HexViewer_Height));
    // Once the window manager has framed the window its title bar is known.
    QTimer::singleShot(250, this, [this] {
        if (isVisible())
            KeepOnScreen({});
    });
}

void TfHexViewer::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // pnInfo is null until construction has reached it, so a font change that arrives earlier fits
    // nothing.
    if (e->type() == QEvent::FontChange && pnInfo) {
        FitInfoPanel();
        FitGotoPanel();
    }
}

void TfHexViewer::moveEvent(QMoveEvent *e)
{
    QDialog::moveEvent(e);
    if (isVisible())
        tmrSetWindowPos->start();
}

void TfHexViewer::tmrSetWindowPosTimer()
{
    // The maximised flag is always stored. The bounds are stored only in the normal state, so the
    // size to restore to survives maximising and minimising.
    HexViewer_Maximize = isMaximized();
    if (windowState() == Qt::WindowNoState) {
        const QRect g = geometry();
        HexViewer_Left = g.left();
        HexViewer_Top = g.top();
        HexViewer_Width = g.width();
        HexViewer_Height = g.height();
    }
}

// ---- colours ----------------------------------------------------------------------------------------

void TfHexViewer::ChangeColors(bool VistaStyle)
{
    // An exception anywhere below leaves the colours set before it, and the remaining steps are
    // skipped.
    try {
        const TColor window = SystemColor(TSystemColor::Window);
        const TColor btnFace = SystemColor(TSystemColor::BtnFace);
        const TColor tint = SystemColor(TSystemColor::GradientInactiveCaption);
        const TColor text = SystemColor(TSystemColor::WindowText);
        // The blended tint is used only with the newer look and the default colours; otherwise
        // both shades are darkened from the window colour.
        if (VistaStyle && blnDefaultColors) {
            HexViewer->TextColorBackOffset = ToQColor(DarkenColor(BlendColors(btnFace, tint, 70), -4.5));
            HexViewer->TextColorLines = ToQColor(DarkenColor(tint, 4));
        } else {
            HexViewer->TextColorBackOffset = ToQColor(DarkenColor(window, 3));
            HexViewer->TextColorLines = ToQColor(DarkenColor(window, 10));
        }
        HexViewer->TextColorHex = HexViewer->TextColorHex2 = ToQColor(DarkenColor(text, -30));
        // The band's gradient is a pale tint under the palette's text: only on the light
        // palette it was made for.
        FCoolBarGradient = VistaStyle && blnDefaultColors;
        if (FCoolBarGradient)
            PaintCoolBarGradient(cbMain);
        else
            cbMain->setAutoFillBackground(false);
        for (QWidget *w : {pnInfo, pnRightInfo}) {
            QPalette p = w->palette();
            p.setColor(QPalette::Window, ToQColor(PanelColor));
            w->setPalette(p);
        }
        for (QLabel *l : pnInfo->findChildren<QLabel *>()) {
            // Only labels whose Tag property is 1 or 2 are recoloured (1 with CaptionTextColor, 2
            // with ValueTextColor); labels with any other tag, such as the icon label, keep their
            // palette.
            const int tag = l->property("Tag").toInt();
            if (tag != 1 && tag != 2)
                continue;
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, ToQColor(tag == 1 ? CaptionTextColor : ValueTextColor));
            l->setPalette(p);
        }
        QPalette lp = lblRightInfo->palette();
        lp.setColor(QPalette::WindowText, ToQColor(ValueTextColor));
        lblRightInfo->setPalette(lp);
        RightInfo->NameColor = ToQColor(ValueTextColor);
        RightInfo->ValueColor = ToQColor(CaptionTextColor);
        QPalette tp = vstRightInfo->palette();
        // Alternate rows of the structure tree are PanelColor darkened by 9.
        tp.setColor(QPalette::AlternateBase, ToQColor(DarkenColor(PanelColor, 9)));
        vstRightInfo->setPalette(tp);
        frmStatusBar->ChangeColors(VistaStyle);
        // The search window is given the combined condition, not the style flag alone.
        fHexViewerSearch->ChangeColors(VistaStyle && blnDefaultColors);
        HexViewer->Redraw();
        vstRightInfo->viewport()->update();
    } catch (...) {
    }
}
