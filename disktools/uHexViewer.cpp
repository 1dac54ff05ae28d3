#include "disktools/uHexViewer.h"
#include "_shared_units/units/widgets/uBitmaps.h"

#include "_shared_units/units/uDates.h"
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/widgets/uATBinHex.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "_shared_units/units/widgets/uHexGoTo.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "disktools/uHexStructureModel.h"
#include "disktools/uHexViewerFind.h"
#include "disktools/uHexViewerSearch.h"
#include "disktools/uHexViewerSource.h"
#include "disktools/uHexViewerText.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "engine/ntfs/e_uNTFS.h"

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
#include <functional>

TfHexViewer *fHexViewer = nullptr;

namespace {
const QString kHelpTopic = QStringLiteral("using_hex_editor.htm");
const QString kSeparator = QStringLiteral("--------------------");

// A language text, or the designed default while no language file gives it.
QString Text(TLanguageTexts &Section, int Index, const char *Fallback)
{
    return LanguageText(Section, Index, Fallback);
}

// The 48-pixel picture of a drive by the drive record's icon kind.
QPixmap DrivePixmap(int DriveIcon)
{
    const TStandardIconIndexes &i = FileIcons().StandardIconIndexes();
    const int index = DriveIcon == tiMountedDrive ? i.Mounted
                      : DriveIcon == tiRemovable  ? i.Removable
                      : DriveIcon == tiDeletedDrive ? i.DeletedDrive
                                                    : i.Drive;
    return FileIcons().Icon(index).pixmap(48, 48);
}

QString SizeWithHint(QLabel *L, std::int64_t Size)
{
    L->setToolTip(FormatNumber(Size) + u' ' + Text(e_General, 0, "bytes"));
    return FormatSize(false, Size);
}
}  // namespace

// ---- status bar ------------------------------------------------------------------------------------

TfrmHexViewerStatusBar::TfrmHexViewerStatusBar(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("frmStatusBar"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(6, 2, 6, 2);
    auto pair = [&](QLabel *&c, QLabel *&v, const QString &value) {
        c = new QLabel(this);
        v = new QLabel(value, this);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        h->addWidget(c);
        h->addWidget(v);
        h->addSpacing(24);
    };
    pair(lblCaption0, lblValue0, QStringLiteral("0 of 0"));
    pair(lblCaption1, lblValue1, QStringLiteral("0 - 0"));
    pair(lblCaption2, lblValue2, QStringLiteral("0 bytes"));
    h->addStretch();
    ChangeLanguage();
}

void TfrmHexViewerStatusBar::ChangeLanguage()
{
    lblCaption0->setText(Text(HexViewer, 7, "Sector:"));
    lblCaption1->setText(Text(HexViewer, 9, "Selection:"));
    lblCaption2->setText(Text(HexViewer, 10, "Selection size:"));
}

void TfrmHexViewerStatusBar::ChangeSector(std::int64_t SectorNumber, std::int64_t SectorsCount)
{
    QString t = FormatNumber(SectorNumber);
    if (SectorNumber <= SectorsCount) {
        // "%s of %s": the sector, then the count.
        t = Text(HexViewer, 8, "%s of %s");
        const int a = t.indexOf(QStringLiteral("%s"));
        if (a >= 0) {
            const QString n = FormatNumber(SectorNumber);
            t.replace(a, 2, n);
            const int b = t.indexOf(QStringLiteral("%s"), a + n.size());
            if (b >= 0)
                t.replace(b, 2, FormatNumber(SectorsCount));
        }
    }
    if (lblValue0->text() != t)
        lblValue0->setText(t);
}

void TfrmHexViewerStatusBar::ChangeSelection(std::int64_t SelStart, std::int64_t SelSize)
{
    const QString range = SelSize > 0 ? QString::number(quint64(SelStart), 16).toUpper() + QStringLiteral(" - ") +
                                            QString::number(quint64(SelStart + SelSize - 1), 16).toUpper()
                                      : QString();
    const QString size = FormatSize(false, SelSize);
    if (lblValue1->text() != range)
        lblValue1->setText(range);
    if (lblValue2->text() != size)
        lblValue2->setText(size);
}

// ---- window ---------------------------------------------------------------------------------------

QLabel *TfHexViewer::AddRow(QFormLayout *Form, int CaptionText, const char *Fallback)
{
    auto *caption = new QLabel(Form->parentWidget());
    caption->setProperty("Tag", 1);
    auto *value = new QLabel(Form->parentWidget());
    value->setProperty("Tag", 2);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setWordWrap(true);
    if (CaptionText >= 0) {
        FRows.push_back({caption, CaptionText, Fallback});
        Form->addRow(caption, value);
    } else {
        delete caption;
        QFont f = value->font();
        f.setBold(true);
        value->setFont(f);
        Form->addRow(value);
    }
    return value;
}

TfHexViewer::TfHexViewer(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fHexViewer"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    // Tool bar: code page, go-to panel, panel toggle, help.
    auto *bar = new QWidget(this);
    cbMain = bar;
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
    edGoto = new QLineEdit(QStringLiteral("0"), pnGoto);
    edGoto->setObjectName(QStringLiteral("edGoto"));
    edGoto->setFixedWidth(150);
    udGotoUp = new QToolButton(pnGoto);
    udGotoUp->setArrowType(Qt::UpArrow);
    udGotoDown = new QToolButton(pnGoto);
    udGotoDown->setArrowType(Qt::DownArrow);
    cmbBytes = new QComboBox(pnGoto);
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
    actRightInfo->setIcon(QIcon::fromTheme(QStringLiteral("view-list-tree"),
                                           style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    actRightInfoGotoSector = new QAction(this);
    actRightInfoProperties = new QAction(this);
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
    pnInfo->setFixedWidth(270);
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
    lblFileCreated = AddRow(ff, 27, "Created:");
    lblFileModified = AddRow(ff, 28, "Modified:");
    lblFileAccessed = AddRow(ff, 29, "Accessed:");
    lblFileAttributes = AddRow(ff, 30, "Attributes:");
    iv->addStretch();

    HexViewer = new TATBinHex(this);
    HexViewer->setObjectName(QStringLiteral("HexViewer"));
    HexViewer->setFrameShape(QFrame::NoFrame);
    HexViewer->TextColorLines = QColor(0xCD, 0xDA, 0xE8);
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
    lblRightInfo->setWordWrap(true);
    vstRightInfo = new QTreeView(pnRightInfo);
    vstRightInfo->setObjectName(QStringLiteral("vstRightInfo"));
    RightInfo = new THexStructureModel(this);
    vstRightInfo->setModel(RightInfo);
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
    spRightInfo->setChildrenCollapsible(false);
    spRightInfo->setHandleWidth(3);
    spRightInfo->addWidget(HexViewer);
    spRightInfo->addWidget(pnRightInfo);
    spRightInfo->setStretchFactor(0, 1);
    spRightInfo->setStretchFactor(1, 0);
    connect(spRightInfo, &QSplitter::splitterMoved, this, [this] {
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

    tmrSetWindowPos = new QTimer(this);
    tmrSetWindowPos->setSingleShot(true);
    tmrSetWindowPos->setInterval(300);
    connect(tmrSetWindowPos, &QTimer::timeout, this, &TfHexViewer::tmrSetWindowPosTimer);

    connect(HexViewer, &TATBinHex::OnScroll, this, &TfHexViewer::UpdateSector);
    connect(HexViewer, &TATBinHex::OnSelectionChange, this,
            [this] { frmStatusBar->ChangeSelection(HexViewer->SelStart(), HexViewer->SelLength()); });
    connect(cmbBytes, &QComboBox::currentIndexChanged, this, [this](int i) {
        GotoUnit = i == 1 || i == 2 ? i : 0;
        GoToPosition();
    });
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
        if (vstRightInfo->currentIndex().isValid() && actRightInfoGotoSector->isEnabled())
            RightInfoGotoSector();
    });
    connect(vstRightInfo, &QTreeView::customContextMenuRequested, this, [this](const QPoint &p) {
        const QModelIndex i = vstRightInfo->indexAt(p);
        if (i.isValid())
            vstRightInfo->setCurrentIndex(i);
        UpdateRightInfoActions();
        if (actRightInfoGotoSector->isEnabled() || actRightInfoProperties->isVisible())
            pmRightInfo->popup(vstRightInfo->viewport()->mapToGlobal(p));
    });

    // Find panel and its busy box.
    frmFind = new TfrmHexViewerFind(this);
    frmFind->hide();
    frmFind->OnFind = [this] { FindFromPanel(); };
    frmFind->OnClose = [this] { CloseFindPanel(); };
    fHexViewerSearch = new TfHexViewerSearch(this);
    connect(actFind, &QAction::triggered, this, &TfHexViewer::actFindExecute);
    connect(actFindNext, &QAction::triggered, this, &TfHexViewer::FindNext);

    ChangeLanguage();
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
    actInfo->setToolTip(Text(::HexViewer, blnInfo ? 3 : 2, blnInfo ? "Hide the information panel" : "Show the information panel"));
    actHelp->setToolTip(Text(::HexViewer, 6, "Help"));
    actFind->setText(Text(e_Controls, 15, "Find"));
    actFind->setToolTip(Text(::HexViewer, 4, "Find text or bytes"));
    actFindNext->setText(Text(e_Controls, 15, "Find"));
    actRightInfoProperties->setText(Text(::HexViewer, 77, "Properties"));
    actRightInfoProperties->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    actGoTo->setText(Text(s_Goto, 0, "Go To"));
    for (const TRow &r : FRows)
        r.Caption->setText(Text(::HexViewer, r.Text, r.Fallback));
    HexViewer->lngByte = Text(s_Goto, 7, "Byte: %s");
    HexViewer->lngSector = Text(s_Goto, 8, "Sector: %s");
    HexViewer->lngFromStart = Text(s_Goto, 9, "From start: %s");
    frmStatusBar->ChangeLanguage();
    if (fHexGoTo)
        fHexGoTo->ChangeLanguage();
    frmFind->ChangeLanguage();
    fHexViewerSearch->ChangeLanguage();
    lblRightInfo->setText(RightInfo->Title());
    UpdateRightInfoPanel();
    UpdateRightInfoActions();
    vstRightInfo->viewport()->update();
}

void TfHexViewer::FitRightInfoColumns()
{
    if (RightInfo->columnCount() != 2) {
        // The volumes of a disk: rows drawn to the panel's width.
        const int width = HexViewer_RightInfoWidth > 0 ? HexViewer_RightInfoWidth : 300;
        if (spRightInfo->sizes().value(1) != width && spRightInfo->width() > width)
            spRightInfo->setSizes({spRightInfo->width() - width, width});
        return;
    }
    // The value column as wide as its longest text, the names taking the rest (at least
    // their own longest text: a narrower panel scrolls rather than cutting both).
    // The widest texts of the rows that can show: the top rows and those of open branches
    // (a FAT copy holds a row per cluster: a bounded look is enough).
    int names = 0, values = 0, looked = 0;
    const QFontMetrics fm = vstRightInfo->fontMetrics();
    const int indent = vstRightInfo->indentation();
    std::function<void(const QModelIndex &, int)> measure = [&](const QModelIndex &Parent, int Depth) {
        for (int r = 0; r < RightInfo->rowCount(Parent) && looked < 2000; ++r, ++looked) {
            const QModelIndex name = RightInfo->index(r, 0, Parent);
            names = std::max(names, (Depth + 1) * indent + fm.horizontalAdvance(name.data().toString()));
            values = std::max(values, fm.horizontalAdvance(RightInfo->index(r, 1, Parent).data().toString()));
            if (vstRightInfo->isExpanded(name))
                measure(name, Depth + 1);
        }
    };
    measure(QModelIndex(), 0);
    names += 12;
    values += 12;
    const QMargins margins = pnRightInfo->layout()->contentsMargins();
    const int chrome = margins.left() + margins.right() + 2 * vstRightInfo->frameWidth();
    const int wanted = names + values + chrome
                       + vstRightInfo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vstRightInfo);
    const int width = HexViewer_RightInfoWidth > 0 ? HexViewer_RightInfoWidth : wanted;
    if (spRightInfo->sizes().value(1) != width && spRightInfo->width() > width)
        spRightInfo->setSizes({spRightInfo->width() - width, width});
    const int room = vstRightInfo->viewport()->width();
    vstRightInfo->setColumnWidth(0, std::max(names, room - values));
    vstRightInfo->setColumnWidth(1, values);
    vstRightInfo->setHorizontalScrollBarPolicy(room < names + values ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TfHexViewer::ApplySettings(bool ToForm)
{
    if (ToForm) {
        QRect r(HexViewer_Left, HexViewer_Top, std::max(HexViewer_Width, 400), std::max(HexViewer_Height, 300));
        // A window stored on a screen that is gone comes back on the primary one.
        bool visible = false;
        for (QScreen *s : QGuiApplication::screens())
            visible = visible || s->availableGeometry().intersects(r);
        if (!visible && QGuiApplication::primaryScreen())
            r.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        setGeometry(r);
        if (HexViewer_Maximize)
            setWindowState(windowState() | Qt::WindowMaximized);
        blnInfo = !HexViewer_InfoIsOn;
        actInfoExecute();
        blnTable = !HexViewer_GotoIsOn;
        actRightInfoExecute();
    } else {
        HexViewer_InfoIsOn = blnInfo;
        HexViewer_GotoIsOn = blnTable;
    }
}

void TfHexViewer::actInfoExecute()
{
    CloseFindPanel();
    blnInfo = !blnInfo;
    pnInfo->setVisible(blnInfo);
    actInfo->setChecked(blnInfo);
    actInfo->setToolTip(Text(::HexViewer, blnInfo ? 3 : 2, blnInfo ? "Hide the information panel" : "Show the information panel"));
}

void TfHexViewer::Execute(const THexViewerInfo &Info)
{
    Prepare(Info);
    exec();
}

void TfHexViewer::Prepare(const THexViewerInfo &Info)
{
    HexViewerInfo = Info;
    CloseFindPanel();
    HexViewer->Close(false);
    HexViewer->OnReadBuffer = nullptr;
    FRead = nullptr;
    FSectorsCount = 0;
    frmStatusBar->ChangeSector(0, 0);
    frmStatusBar->ChangeSelection(0, 0);
    const int drive = Info.DriveNumber;
    if (Drives.IsWrongNumber(drive) || (Info.HexViewerObject == hvoFile && Info.aFile.FileInfo.blnFolder)) {
        FillInfoPanel();
        FillRightInfo();
        HexViewer->Redraw();
        return;
    }
    Drives.GetInfo(drive, true, false, true);
    CanEditOnChange = true;
    GotoPosition = 0;
    ShowGotoPosition();
    const int bps = Drives.List[drive].BytesPerSector;
    HexViewer->SetBytesPerSector(bps);
    if (Info.HexViewerObject == hvoFile) {
        THexViewerSources src = FileHexSources(Info.aFile);
        HexViewer->OnReadBuffer = std::move(src.View);
        FRead = std::move(src.Read);
        HexViewer->OpenBuf(Info.aFile.FileInfo.aSize, true);
        FSectorsCount = FileSectorsCount(Info.aFile.FileInfo.aSize, bps);
    } else {
        THexViewerSources src = DriveHexSources(drive);
        HexViewer->OnReadBuffer = std::move(src.View);
        FRead = std::move(src.Read);
        HexViewer->OpenBuf(Drives.GetSize(drive, true), true);
        FSectorsCount = Drives.List[drive].SectorsCount;
    }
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
    if (HexViewer->GetCurrentSector(0, sector))
        frmStatusBar->ChangeSector(sector, FSectorsCount);
}

// ---- information panel -----------------------------------------------------------------------------

void TfHexViewer::FillInfoPanel()
{
    pnPhysical->hide();
    pnVolume->hide();
    pnFile->hide();
    lblInfoIcon->clear();
    const int drive = HexViewerInfo.DriveNumber;
    if (Drives.IsWrongNumber(drive))
        return;
    if (HexViewerInfo.HexViewerObject == hvoFile)
        FillFileInfo();
    else if (Drives.IsPhysical(drive))
        FillPhysicalInfo(drive);
    else
        FillVolumeInfo(drive);
}

void TfHexViewer::FillPhysicalInfo(int Drive)
{
    const TDriveInfo &d = Drives.List[Drive];
    lblInfoIcon->setPixmap(DrivePixmap(d.DriveIcon));
    FSearchImage = QIcon(DrivePixmap(d.DriveIcon));
    lblPhysName->setText(Text(::HexViewer, 42, "Disk %s").replace(QStringLiteral("%s"), d.Drive));
    lblPhysType->setText(Drives.GetDriveTypeCaption(Drive));
    lblPhysLabel->setText(Drives.GetVolumeName(Drive));
    lblPhysSerial->setText(d.Serial.isEmpty() ? Text(::HexViewer, 31, "Unknown") : d.Serial);
    lblPhysSize->setText(SizeWithHint(lblPhysSize, Drives.GetSize(Drive, false)));
    lblPhysSectors->setText(FormatNumber(d.SectorsCount));
    lblPhysBps->setText(QString::number(d.BytesPerSector));
    pnPhysical->show();
}

void TfHexViewer::FillVolumeInfo(int Drive)
{
    const TDriveInfo &d = Drives.List[Drive];
    lblInfoIcon->setPixmap(DrivePixmap(d.DriveIcon));
    FSearchImage = QIcon(DrivePixmap(d.DriveIcon));
    lblVolName->setText(d.Caption);
    lblVolType->setText(Drives.GetDriveTypeCaption(Drive));
    lblVolLabel->setText(Drives.GetVolumeName(Drive));
    lblVolSystem->setText(Drives.GetSystemNameBySystem(Drive, true));
    const std::int64_t total = Drives.GetSize(Drive, false);
    lblVolSize->setText(SizeWithHint(lblVolSize, total));
    const std::int64_t free = Drives.GetFreeSize(Drive, false);
    if (free > 0)
        lblVolFree->setText(SizeWithHint(lblVolFree, free));
    else
        lblVolFree->setText(Text(::HexViewer, 31, "Unknown"));
    lblVolFirst->setText(FormatNumber(d.FirstSector));
    lblVolSectors->setText(FormatNumber(d.SectorsCount));
    lblVolBps->setText(QString::number(d.BytesPerSector));
    int spc = 0;
    if (d.DriveSystem == dsFAT12 || d.DriveSystem == dsFAT16 || d.DriveSystem == dsFAT32)
        spc = d.FATInfo.SectorsPerCluster;
    else if (d.DriveSystem == dsNTFS)
        spc = d.NTFSInfo.SectorsPerCluster;
    lblVolSpc->setText(QString::number(spc));
    lblVolCluster->setText(SizeWithHint(lblVolCluster, std::int64_t(spc) * d.BytesPerSector));
    int parent = -1;
    if (Drives.GetParentPhysicalDriveNumber(Drive, parent) && !Drives.IsWrongNumber(parent)) {
        const TDriveInfo &p = Drives.List[parent];
        lblVolDisk->setText(p.Caption + u'\n' + FormatSize(false, Drives.GetSize(parent, false)) + u'\n' +
                            FormatNumber(p.SectorsCount));
        lblVolDisk->show();
    } else {
        lblVolDisk->setText(QString());
    }
    pnVolume->show();
}

void TfHexViewer::FillFileInfo()
{
    const TFile &f = HexViewerInfo.aFile;
    const TFileInfo &i = f.FileInfo;
    const TDriveInfo &d = Drives.List[i.aDriveNumber >= 0 && !Drives.IsWrongNumber(i.aDriveNumber) ? i.aDriveNumber
                                                                                                      : HexViewerInfo.DriveNumber];
    FSearchImage = FileIcons().Icon(FileIcons().GetFileIconIndex(i.strName, i.blnDeleted, i.blnFolder, false, false));
    lblInfoIcon->setPixmap(FSearchImage.pixmap(48, 48));
    lblFileName->setText(i.strName);
    lblFileType->setText(Files.GetType(i.strName));
    lblFileStatus->setText(Text(e_Files, i.blnDeleted ? 1 : 0, i.blnDeleted ? "Deleted" : "Existing"));
    lblFileLocation->setText(HexViewerInfo.Location);
    lblFileSize->setText(SizeWithHint(lblFileSize, i.aSize));
    std::int64_t cluster = 0;
    if (d.DriveSystem == dsFAT12 || d.DriveSystem == dsFAT16 || d.DriveSystem == dsFAT32)
        cluster = std::int64_t(d.BytesPerSector) * d.FATInfo.SectorsPerCluster;
    else if (d.DriveSystem == dsNTFS)
        cluster = std::int64_t(d.BytesPerSector) * std::max(1, d.NTFSInfo.SectorsPerCluster);
    if (cluster > 0)
        lblFileOnDisk->setText(SizeWithHint(lblFileOnDisk, (i.aSize + cluster - 1) / cluster * cluster));
    else {
        lblFileOnDisk->setText(QString());
        lblFileOnDisk->setToolTip(QString());
    }
    lblFileCreated->setText(FormatFileDateTime(QStringLiteral("c"), i.TimeStamp.dtCreated));
    lblFileModified->setText(FormatFileDateTime(QStringLiteral("c"), i.TimeStamp.dtModified));
    const bool fat = d.DriveSystem == dsFAT12 || d.DriveSystem == dsFAT16 || d.DriveSystem == dsFAT32;
    lblFileAccessed->setText(fat                          ? FormatFileDateTime(QStringLiteral("ddddd"), i.TimeStamp.dtAccessed)
                             : d.DriveSystem == dsNTFS ? FormatFileDateTime(QStringLiteral("c"), i.TimeStamp.dtAccessed)
                                                       : QString());
    lblFileAttributes->setText(TFiles::GetProperties(f));
    pnFile->show();
}

// ---- go-to panel -----------------------------------------------------------------------------------

void TfHexViewer::edGotoChange()
{
    if (CanEditOnChange) {
        std::int64_t v = 0;
        FGotoValid = ParseGotoPosition(edGoto->text(), cbGotoHexMode->isChecked(), v);
        if (FGotoValid)
            GotoPosition = std::max<std::int64_t>(0, v);
        edGoto->setStyleSheet(FGotoValid ? QString() : QStringLiteral("QLineEdit { color: red; }"));
    }
    GoToPosition();
}

void TfHexViewer::GoToPosition()
{
    switch (GotoUnit) {
    case 1: HexViewer->GoToSector(GotoPosition, true); break;
    case 2: HexViewer->GoToLine(GotoPosition, true); break;
    default: HexViewer->GoToByte(GotoPosition, true); break;
    }
}

void TfHexViewer::ShowGotoPosition()
{
    CanEditOnChange = false;
    edGoto->setText(GotoPositionText(GotoPosition, cbGotoHexMode->isChecked()));
    edGoto->setStyleSheet(QString());
    FGotoValid = true;
    CanEditOnChange = true;
}

void TfHexViewer::StepGoto(std::int64_t Step)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    GotoPosition = Step > 0 && GotoPosition > max - Step ? max : std::max<std::int64_t>(0, GotoPosition + Step);
    ShowGotoPosition();
    GoToPosition();
}

bool TfHexViewer::eventFilter(QObject *o, QEvent *e)
{
    // The gradient is one pixel wide and as high as the band.
    if (o == cbMain && e->type() == QEvent::Resize && FCoolBarGradient)
        PaintCoolBarGradient(cbMain);
    if (o == vstRightInfo && e->type() == QEvent::Resize && RightInfo->columnCount() == 2)
        FitRightInfoColumns();
    if (o == vstRightInfo && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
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
            return true;
        }
    }
    if (o == edGoto && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            edGotoChange();
            return true;
        }
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            std::int64_t step = k->key() == Qt::Key_Up ? 1 : -1;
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
    if (!HexViewer->FileSize())
        return;
    if (!fHexGoTo)
        fHexGoTo = new TfHexGoTo(this);
    if (fHexGoTo->exec() != QDialog::Accepted)
        return;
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
    if (isVisible())
        tmrSetWindowPos->start();
    // The go-to panel gives way to the code-page list and the buttons in a narrow window.
    pnGoto->setVisible(width() >= 900);
    CloseFindPanel();
}

void TfHexViewer::moveEvent(QMoveEvent *e)
{
    QDialog::moveEvent(e);
    if (isVisible())
        tmrSetWindowPos->start();
}

void TfHexViewer::tmrSetWindowPosTimer()
{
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

void TfrmHexViewerStatusBar::ChangeColors(bool VistaStyle)
{
    QPalette p = palette();
    if (VistaStyle) {
        p.setColor(QPalette::Window, ToQColor(InfoBarColor));
        setAutoFillBackground(true);
    }
    setPalette(p);
    for (QLabel *c : {lblCaption0, lblCaption1, lblCaption2}) {
        QPalette lp = c->palette();
        lp.setColor(QPalette::WindowText, ToQColor(CaptionTextColor));
        c->setPalette(lp);
    }
    for (QLabel *v : {lblValue0, lblValue1, lblValue2}) {
        QPalette lp = v->palette();
        lp.setColor(QPalette::WindowText, ToQColor(ValueTextColor));
        v->setPalette(lp);
    }
}

void TfHexViewer::ChangeColors(bool VistaStyle)
{
    try {
        const TColor window = SystemColor(TSystemColor::Window);
        const TColor btnFace = SystemColor(TSystemColor::BtnFace);
        const TColor tint = SystemColor(TSystemColor::GradientInactiveCaption);
        const TColor text = SystemColor(TSystemColor::WindowText);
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
        tp.setColor(QPalette::AlternateBase, ToQColor(DarkenColor(PanelColor, 9)));
        vstRightInfo->setPalette(tp);
        frmStatusBar->ChangeColors(VistaStyle);
        fHexViewerSearch->ChangeColors(VistaStyle && blnDefaultColors);
        HexViewer->Redraw();
        vstRightInfo->viewport()->update();
    } catch (...) {
    }
}

// ---- structure panel --------------------------------------------------------------------------------

void TfHexViewer::FillRightInfo()
{
    try {
        THexStructureModel::TDriveRead read;
        if (FRead) {
            const THexSearchRead r = FRead;
            read = [r](Int64 Offset, char *Buffer, int Size) {
                std::int64_t got = 0;
                const TReadEnd e = r(Offset, Buffer, Size, got);
                return !e.failed() && got == Size;
            };
        }
        RightInfo->Fill(HexViewerInfo, read);
        if (RightInfo->Mode() == THexStructureModel::rimDisk) {
            vstRightInfo->setItemDelegate(FVolumeDelegate);
            vstRightInfo->setRootIsDecorated(false);
        } else {
            vstRightInfo->setItemDelegate(FDefaultDelegate);
            vstRightInfo->setRootIsDecorated(true);
        }
        lblRightInfo->setText(RightInfo->Title());
        vstRightInfo->setVisible(RightInfo->rowCount() > 0);
        FitRightInfoColumns();
    } catch (...) {
    }
    UpdateRightInfoPanel();
    UpdateRightInfoActions();
}

void TfHexViewer::UpdateRightInfoPanel()
{
    const bool any = RightInfo->Mode() != THexStructureModel::rimNone;
    actRightInfo->setVisible(any);
    pnRightInfo->setVisible(any && blnTable);
    actRightInfo->setChecked(blnTable);
    actRightInfo->setToolTip(RightInfo->ToggleHint(blnTable));
    actRightInfo->setText(RightInfo->ToggleHint(blnTable));
}

void TfHexViewer::actRightInfoExecute()
{
    CloseFindPanel();
    blnTable = !blnTable;
    UpdateRightInfoPanel();
}

void TfHexViewer::UpdateRightInfoActions()
{
    const QModelIndex i = vstRightInfo->currentIndex();
    Int64 sector = 0;
    const bool go = i.isValid() && RightInfo->GoToTarget(i, sector);
    actRightInfoGotoSector->setEnabled(go);
    actRightInfoGotoSector->setText(RightInfo->GoToCaption(i));
    bool props = false, propsEnabled = false;
    if (RightInfo->Mode() == THexStructureModel::rimDisk) {
        props = propsEnabled = RightInfo->VolumeAt(i) >= 0;
    } else if (RightInfo->Mode() == THexStructureModel::rimNTFS) {
        Int64 mft = 0, s = 0;
        props = RightInfo->RecordAt(i, mft, s);
        propsEnabled = props && ReadSelectedMFTRecord();
    }
    actRightInfoProperties->setVisible(props);
    actRightInfoProperties->setEnabled(propsEnabled);
}

void TfHexViewer::RightInfoGotoSector()
{
    Int64 sector = 0;
    if (RightInfo->GoToTarget(vstRightInfo->currentIndex(), sector))
        HexViewer->GoToSector(sector, true);
}

bool TfHexViewer::ReadSelectedMFTRecord()
{
    Int64 mft = 0, sector = 0;
    const int drive = HexViewerInfo.DriveNumber;
    if (!FRead || Drives.IsWrongNumber(drive) || !RightInfo->RecordAt(vstRightInfo->currentIndex(), mft, sector))
        return false;
    try {
        const TDriveInfo &d = Drives.List[size_t(drive)];
        const int size = d.NTFSInfo.MFTRecordSize;
        if (size <= 0 || size > 64 * 1024 || d.BytesPerSector <= 0)
            return false;
        QByteArray buf(size, '\0');
        std::int64_t got = 0;
        const TReadEnd e = FRead(sector * d.BytesPerSector, buf.data(), size, got);
        if (e.failed() || got != size)
            return false;
        TFile file;
        bool haveMain = false;
        QString volumeName;
        if (!NTFS.AnalyseMFTRecord(reinterpret_cast<const Byte *>(buf.constData()), size, 0, drive, false, file, haveMain,
                                   volumeName, mft, sector))
            return false;
        MFTRecordFile = file;
        return true;
    } catch (...) {
        return false;
    }
}

void TfHexViewer::RightInfoProperties()
{
    if (!OnShowProperties)
        return;
    const QModelIndex i = vstRightInfo->currentIndex();
    if (RightInfo->Mode() == THexStructureModel::rimDisk) {
        const int drive = RightInfo->VolumeAt(i);
        if (drive < 0)
            return;
        TPropertiesInfo info;
        info.PropertiesObject = poDrive;
        info.DriveNumber = drive;
        if (OnShowProperties(info)) {
            // A confirmed dialog may have changed the volume: the panel is made anew and
            // the same volume selected again.
            FillRightInfo();
            const QModelIndex again = RightInfo->VolumeIndex(drive);
            if (again.isValid()) {
                vstRightInfo->setCurrentIndex(again);
                vstRightInfo->scrollTo(again);
            }
            UpdateRightInfoActions();
            vstRightInfo->setFocus();
        }
        return;
    }
    if (RightInfo->Mode() == THexStructureModel::rimNTFS) {
        UpdateRightInfoActions();
        if (!actRightInfoProperties->isVisible() || !actRightInfoProperties->isEnabled())
            return;
        Int64 mft = 0, sector = 0;
        RightInfo->RecordAt(i, mft, sector);
        TPropertiesInfo info;
        info.PropertiesObject = poFileByBuffer;
        info.DriveNumber = HexViewerInfo.DriveNumber;
        info.aFile = MFTRecordFile;
        info.IsFileDeleted = MFTRecordFile.FileInfo.blnDeleted;
        info.Location = FormatText(Text(::HexViewer, 49, "Cluster %s, MFT record %s"),
                                {QString::number(MFTRecordFile.FileInfo.FirstCluster), QString::number(mft)});
        OnShowProperties(info);
    }
}

// ---- find -------------------------------------------------------------------------------------------

void TfHexViewer::PlaceFindPanel()
{
    if (!frmFind)
        return;
    const QRect v = HexViewer->geometry();
    frmFind->move(std::max(0, v.right() - frmFind->width() - 16), v.top());
}

void TfHexViewer::actFindExecute()
{
    if (!frmFind->isHidden()) {
        frmFind->hide();
        actFind->setChecked(false);
        HexViewer->setFocus();
        return;
    }
    PlaceFindPanel();
    frmFind->show();
    frmFind->raise();
    actFind->setChecked(true);
    frmFind->cmbText->setFocus();
    frmFind->cmbText->lineEdit()->selectAll();
}

void TfHexViewer::CloseFindPanel()
{
    if (frmFind && !frmFind->isHidden())
        actFindExecute();
}

void TfHexViewer::FindFromPanel()
{
    CloseFindPanel();
    FFindOptions = frmFind->FindOptions();
    actFindNext->setEnabled(true);
    FindNext();
}

void TfHexViewer::FindNext()
{
    if (FFindOptions.Text.isEmpty())
        return;
    CloseFindPanel();
    FFound = false;
    Search();
    if (FFound)
        HexViewer->setFocus();
}

void TfHexViewer::Search()
{
    LastSearch = THexSearchResult();
    THexPattern pattern;
    TATEncoding encoding = HexViewer->TextEncoding();
    // A UTF-16 view reads in the byte order it settled on.
    if (IsUnicodeEncoding(encoding))
        encoding = HexViewer->FileUnicodeFormat() == vbUnicodeFmtBE ? vEncUnicodeBE : vEncUnicodeLE;
    switch (pattern.Build(FFindOptions, encoding)) {
    case THexPattern::TBuild::Ok: break;
    case THexPattern::TBuild::InvalidHex:
        ShowError(Text(::HexViewer, 80,
                       "This is not a byte pattern: write each byte as two hex digits (0-9, A-F), "
                       "with blanks between bytes if you like, such as 4D 5A."));
        return;
    case THexPattern::TBuild::NotEncodable:
        ShowError(FormatText(Text(::HexViewer, 82, "The text cannot be written in the code page %s."),
                          {EncodingDisplayName(encoding)}));
        return;
    case THexPattern::TBuild::Empty: return;
    }
    if (!FRead || HexViewer->FileSize() <= 0 || FSectorsCount <= 0) {
        ShowInfo(Text(::HexViewer, 76, "The data was not found."));
        return;
    }
    THexSearchSource source;
    source.Read = FRead;
    source.Size = HexViewer->FileSize();
    source.BytesPerSector = HexViewer->BytesPerSector() > 0 ? HexViewer->BytesPerSector() : 512;
    source.SectorsCount = FSectorsCount;
    const std::int64_t top = HexViewer->PosOffset() / source.BytesPerSector * source.BytesPerSector;
    const std::int64_t start =
        HexSearchStart(HexViewer->SelStart(), HexViewer->SelLength(), top, FFindOptions.Backward);
    fHexViewerSearch->SearchImage = FSearchImage;
    LastSearch = fHexViewerSearch->Run(source, pattern, start, FFindOptions.Backward);
    if (LastSearch.Status == THexSearchResult::TStatus::Cancelled)
        return;
    QString failures;
    if (LastSearch.FailedSectors > 0) {
        failures = FormatText(Text(::HexViewer, 81, "%s sectors could not be read and were not searched."),
                           {FormatNumber(LastSearch.FailedSectors)});
        if (!LastSearch.FirstError.isEmpty())
            failures += u'\n' + LastSearch.FirstError;
    }
    if (LastSearch.Status == THexSearchResult::TStatus::Found) {
        FFound = true;
        HexViewer->SetSelection(LastSearch.Position, LastSearch.Length, true, true, true);
        if (!failures.isEmpty())
            ShowInfo(failures);
        return;
    }
    QString text = Text(::HexViewer, 76, "The data was not found.");
    if (!failures.isEmpty())
        text += QStringLiteral("\n\n") + failures;
    ShowInfo(text);
}
