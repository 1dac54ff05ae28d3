#include "disktools/uHexViewer.h"

#include "_shared_units/units/uDates.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/widgets/uATBinHex.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "_shared_units/units/widgets/uHexGoTo.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "disktools/uHexViewerSource.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TfHexViewer *fHexViewer = nullptr;

namespace {
const QString kHelpTopic = QStringLiteral("using_hex_editor.htm");
const QString kSeparator = QStringLiteral("--------------------");

// A language text, or the designed default while no language file gives it.
QString Text(TLanguageTexts &Section, int Index, const char *Fallback)
{
    const QString t = Section[Index];
    if (t.isEmpty() || t == Section.Section() + u' ' + QString::number(Index))
        return QString::fromUtf8(Fallback);
    return t;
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
    addActions({actInfo, actHelp, actGoTo});
    auto *btnInfo = new QToolButton(bar);
    btnInfo->setDefaultAction(actInfo);
    auto *btnHelp = new QToolButton(bar);
    btnHelp->setDefaultAction(actHelp);
    hb->addWidget(btnInfo);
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

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(pnInfo);
    middle->addWidget(HexViewer, 1);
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
    connect(actHelp, &QAction::triggered, this, [] { ShowHelpTopic(kHelpTopic); });
    connect(actGoTo, &QAction::triggered, this, &TfHexViewer::actGoToExecute);

    ChangeLanguage();
    ApplySettings(true);
}

TfHexViewer::~TfHexViewer()
{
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
    actGoTo->setText(Text(s_Goto, 0, "Go To"));
    for (const TRow &r : FRows)
        r.Caption->setText(Text(::HexViewer, r.Text, r.Fallback));
    HexViewer->lngByte = Text(s_Goto, 7, "Byte: %s");
    HexViewer->lngSector = Text(s_Goto, 8, "Sector: %s");
    HexViewer->lngFromStart = Text(s_Goto, 9, "From start: %s");
    frmStatusBar->ChangeLanguage();
    if (fHexGoTo)
        fHexGoTo->ChangeLanguage();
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
    } else {
        HexViewer_InfoIsOn = blnInfo;
    }
}

void TfHexViewer::actInfoExecute()
{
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
    HexViewer->Close(false);
    HexViewer->OnReadBuffer = nullptr;
    FSectorsCount = 0;
    frmStatusBar->ChangeSector(0, 0);
    frmStatusBar->ChangeSelection(0, 0);
    const int drive = Info.DriveNumber;
    if (Drives.IsWrongNumber(drive) || (Info.HexViewerObject == hvoFile && Info.aFile.FileInfo.blnFolder)) {
        FillInfoPanel();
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
        HexViewer->OnReadBuffer = FileHexSource(Info.aFile);
        HexViewer->OpenBuf(Info.aFile.FileInfo.aSize, true);
        FSectorsCount = FileSectorsCount(Info.aFile.FileInfo.aSize, bps);
    } else {
        HexViewer->OnReadBuffer = DriveHexSource(drive);
        HexViewer->OpenBuf(Drives.GetSize(drive, true), true);
        FSectorsCount = Drives.List[drive].SectorsCount;
    }
    frmStatusBar->ChangeSector(0, FSectorsCount);
    frmStatusBar->ChangeSelection(0, 0);
    FillInfoPanel();
    HexViewer->setFocus();
}

void TfHexViewer::reject()
{
    // Closing abandons a load still running: its reader stays with its thread until the read
    // returns, and its result is dropped.
    HexViewer->Close(false);
    HexViewer->OnReadBuffer = nullptr;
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
    lblInfoIcon->setPixmap(
        FileIcons().Icon(FileIcons().GetFileIconIndex(i.strName, i.blnDeleted, i.blnFolder, false, false)).pixmap(48, 48));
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
