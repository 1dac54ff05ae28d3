// The dialog's frame: the page plan of each request, the window caption per tab, OK, Reset and
// closing, and the System page. The drive pages are in uPropertiesDrive.cpp, the file and
// details pages in uPropertiesFile.cpp.
#include "ui/uProperties.h"
#include "_shared_units/units/uPlainText.h"
#include "ui/uPropertiesWidgets.h"

#include "_shared_units/units/uFormatSettings.h"
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uSystemInfo.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "ui/uFolderTreeIcons.h"

#include <QAction>
#include <QComboBox>
#include <QToolButton>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

// The destructor clears this global only when it points to the instance being destroyed.
TfProperties *fProperties = nullptr;

namespace {

// F1 and the Help button both open this topic.
const QString kHelpTopic = QStringLiteral("using_properties.htm");
// This width applies while the data streams page is active; UpdateFormWidth switches between it
// and iDefaultFormWidth.
constexpr int kStreamsFormWidth = 690;

}  // namespace

namespace properties_widgets {


QLabel *Caption(QWidget *page, const char *text, int x, int y)
{
    auto *l = new QLabel(QString::fromUtf8(text), page);
    // The label sits 3 pixels lower so its text lines up with a 21-pixel ValueField placed at the
    // same y.
    l->move(x, y + 3);
    return l;
}

QLineEdit *ValueField(QWidget *page, const char *text, int x, int y, int width)
{
    auto *e = new QLineEdit(QString::fromUtf8(text), page);
    e->setGeometry(x, y, width, 21);
    e->setReadOnly(true);
    e->setFrame(false);
    // Text runs left to right even under a right-to-left layout.
    e->setLayoutDirection(Qt::LeftToRight);
    // Borderless on the page's own background, so it reads as text that can be selected.
    QPalette p = e->palette();
    p.setColor(QPalette::Base, page->palette().color(QPalette::Window));
    e->setPalette(p);
    // Click focus keeps these fields out of the Tab order while still letting a click select their
    // text.
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

QFrame *Line(QWidget *page, int y)
{
    auto *f = new QFrame(page);
    // The line runs from x 9 to 323, the same span as the page's lists.
    f->setGeometry(9, y, 314, 2);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

QTreeWidget *DriveList(QWidget *page, const QRect &geometry)
{
    auto *l = new QTreeWidget(page);
    l->setGeometry(geometry);
    l->setColumnCount(2);
    l->setHeaderLabels({QStringLiteral("Drive"), QStringLiteral("Size")});
    l->setRootIsDecorated(false);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The header cannot be clicked, so the rows keep the order in which they were added.
    l->header()->setSectionsClickable(false);
    l->header()->setStretchLastSection(false);
    l->setColumnWidth(0, 180);
    l->setColumnWidth(1, 100);
    l->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

void AddDriveRow(QTreeWidget *list, int drive)
{
    // drive must be a valid index into Drives.List; no range check is made here.
    const TDriveInfo &d = Drives.List[size_t(drive)];
    auto *item = new QTreeWidgetItem(list);
    item->setText(0, VisibleMarks(d.Caption));
    // The drive number is stored in the row's UserRole so a selected row leads back to its drive.
    item->setData(0, Qt::UserRole, drive);
    item->setIcon(0, FolderTreeIcon(d.DriveIcon));
    // A floppy is never read only to show its size.
    if (!Drives.IsFloppy(drive))
        item->setText(1, FormatSize(false, Drives.GetSize(drive, false)));
    // The size column stays right-aligned even when a floppy row leaves it empty.
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

void SetHintWhenWider(QLineEdit *field)
{
    // A tooltip with the full text is set only when the text is wider than the field minus 4
    // pixels; otherwise it is cleared so no old text remains. For example, in a field 192 pixels
    // wide, 190 pixels of text is more than 188 and gets a tooltip.
    const int width = field->fontMetrics().horizontalAdvance(field->text());
    field->setToolTip(width > field->width() - 4 ? PlainToolTip(field->text()) : QString());
}

bool ReadNumber(const QString &text, Int64 &value)
{
    // The thousand separator is removed first, then only ASCII digits are accepted, so a sign, a
    // decimal point or an inner space fails. With "," as the separator, " 1,234 " gives 1234. On
    // failure value is left unchanged.
    QString s = text.trimmed();
    const QString sep = FormatSettings().ThousandSeparator;
    if (!sep.isEmpty())
        s.remove(sep);
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    // toLongLong also fails on digits beyond the qlonglong range.
    const qlonglong v = s.toLongLong(&ok);
    if (!ok)
        return false;
    value = v;
    return true;
}

void ShowWarning(const QString &text)
{
    TMsgRequest r;
    r.Text = text;
    r.Icon = TMsgIcon::Warning;
    r.Buttons = mbOK;
    // The warning has a single OK button, and its answer is not used.
    AskUser(r);
}

}  // namespace properties_widgets

using namespace properties_widgets;

TfProperties::TfProperties(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // The dialog is modal; ShowFor runs it with exec.
    setModal(true);
    setWindowTitle(QStringLiteral("Properties"));
    resize(362, 478);
    setMinimumSize(362, 478);

    pcMain = new QTabWidget(this);
    pcMain->setFocusPolicy(Qt::NoFocus);
    // The tab order must match the pp page constants, which serve directly as tab indexes for
    // setTabText, setTabVisible and setCurrentIndex.
    tsHardDrive = new QWidget;
    tsPhysicalDrive = new QWidget;
    tsFile = new QWidget;
    tsSystem = new QWidget;
    tsDetails = new QWidget;
    tsADS = new QWidget;
    pcMain->addTab(tsHardDrive, QStringLiteral("General"));
    pcMain->addTab(tsPhysicalDrive, QStringLiteral("General"));
    pcMain->addTab(tsFile, QStringLiteral("General"));
    pcMain->addTab(tsSystem, QStringLiteral("General"));
    pcMain->addTab(tsDetails, QStringLiteral("Details"));
    pcMain->addTab(tsADS, QStringLiteral("Data Streams"));

    // The pages must exist before the combo counts and column widths below are read from them.
    BuildHardDrivePage();
    BuildPhysicalDrivePage();
    BuildFilePage();
    BuildSystemPage();
    BuildDetailsPage();
    BuildStreamsPage();

    actHelp = new QAction(QStringLiteral("Help"), this);
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(actHelp);
    connect(actHelp, &QAction::triggered, this, [] { ShowHelpTopic(kHelpTopic); });
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    // Only OK is the default button, so Enter never triggers Help, Reset or Cancel.
    btnHelp->setAutoDefault(false);
    connect(btnHelp, &QPushButton::clicked, actHelp, &QAction::trigger);
    btnReset = new QPushButton(QStringLiteral("Reset"), this);
    btnReset->setAutoDefault(false);
    // Reset starts hidden, and FormClose hides it again at every close.
    btnReset->hide();
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setAutoDefault(false);
    // Cancel ends with 2; ShowFor treats only 1 as accepted.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });

    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        // While FFilling is set, tab changes are ignored: ShowPages and FormShow switch tabs
        // during a fill and run the same updates once at the end.
        if (!FFilling)
            pcMainChange();
    });

    // The default width equals the dialog's starting width above.
    iDefaultFormWidth = 362;
    // These counts are the combos' items as built. FormClose and Reset trim back to them, removing
    // items added while a request was shown.
    CountHardFileSystem = cbHardFileSystem->count();
    CountHardSectorsPerCluster = cbHardSectorsPerCluster->count();
    CountHardBytesPerSector = cbHardBytesPerSector->count();
    CountPhysicalBytesPerSector = cbPhysicalBytesPerSector->count();
    // Column widths as built are saved here so ShowPages can restore them for each request.
    for (int c = 0; c < 2; ++c) {
        FPhysicalColumns.push_back(lvPhysicalDrives->columnWidth(c));
        FSystemColumns.push_back(lvSystemDrives->columnWidth(c));
        FSystemPhysicalColumns.push_back(lvSystemPhysicalDrives->columnWidth(c));
    }
    ShowPages(ppHardDrive);

    // The hook is removed in the destructor. The direct call applies the current language at once.
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
    ChangeLanguage();
}

TfProperties::~TfProperties()
{
    RemoveChangeLanguageHook(FLanguageHook);
    if (fProperties == this)
        fProperties = nullptr;
}

void TfProperties::showEvent(QShowEvent *event)
{
    // At 362 by 478, the tabs get 344 by 434 and the buttons sit at y 448, with Cancel at x 277,
    // OK at 196 and Reset at 115. UpdateFormWidth calls this with a made-up event to redo the
    // layout.
    QDialog::showEvent(event);
    // The buttons follow the right and bottom edges; the page control fills the rest.
    const int w = width(), h = height();
    pcMain->setGeometry(8, 8, w - 18, h - 44);
    btnHelp->setGeometry(8, h - 30, 81, 23);
    btnReset->setGeometry(w - 247, h - 30, 75, 23);
    btnOk->setGeometry(w - 166, h - 30, 75, 23);
    btnCancel->setGeometry(w - 85, h - 30, 75, 23);
}

void TfProperties::BuildSystemPage()
{
    QWidget *p = tsSystem;
    lblSystemCaption = Caption(p, "Operation system:", 9, 5);
    lblSystemName = new QLabel(QStringLiteral("MS Windows"), p);
    lblSystemName->setTextFormat(Qt::PlainText);
    lblSystemName->setGeometry(32, 36, 165, 64);
    lblSystemName->setWordWrap(true);
    lblSystemName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgSystem = new QLabel(p);
    imgSystem->setGeometry(227, 9, 96, 96);
    imgSystem->setAlignment(Qt::AlignCenter);
    // The page shows the style's standard computer icon at 96 pixels.
    imgSystem->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(96, 96));
    Line(p, 120);
    lblSystemComputerCaption = new QLabel(QStringLiteral("Computer:"), p);
    lblSystemComputerCaption->setGeometry(9, 135, 116, 32);
    lblSystemComputerCaption->setWordWrap(true);
    edSystemComputer = ValueField(p, "", 131, 135, 192);
    lblSystemUserCaption = new QLabel(QStringLiteral("User name:"), p);
    lblSystemUserCaption->setGeometry(9, 170, 116, 32);
    lblSystemUserCaption->setWordWrap(true);
    edSystemUser = ValueField(p, "", 131, 170, 192);
    lblSystemDrivesCaption = new QLabel(QStringLiteral("Drives:"), p);
    lblSystemDrivesCaption->move(9, 220);
    // Both lists share one rectangle, and only one is visible at a time; ShowSystemDrivesList
    // switches them.
    lvSystemDrives = DriveList(p, QRect(9, 240, 314, 135));
    lvSystemPhysicalDrives = DriveList(p, QRect(9, 240, 314, 135));
    lvSystemPhysicalDrives->hide();
    lblSystemDrives = new QLabel(p);
    lblSystemPhysicalDrives = new QLabel(p);
    // The two labels are rich-text links. Activating either one picks the list it names.
    for (QLabel *l : {lblSystemDrives, lblSystemPhysicalDrives}) {
        l->setTextFormat(Qt::RichText);
        l->setCursor(Qt::PointingHandCursor);
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    }
    connect(lblSystemDrives, &QLabel::linkActivated, this, [this] { ShowSystemDrivesList(true); });
    connect(lblSystemPhysicalDrives, &QLabel::linkActivated, this, [this] { ShowSystemDrivesList(false); });
}

void TfProperties::BuildDetailsPage()
{
    lvDetails = new QTreeWidget(tsDetails);
    lvDetails->setGeometry(9, 15, 314, 378);
    lvDetails->setColumnCount(2);
    lvDetails->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    lvDetails->setColumnWidth(0, 138);
    lvDetails->setColumnWidth(1, 145);
    lvDetails->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDetails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDetails->header()->setSectionsClickable(false);
    lvDetails->setItemsExpandable(false);
    lvDetails->setRootIsDecorated(false);
}

void TfProperties::ChangeLanguage()
{
    btnReset->setText(TextOr(e_Controls[14], "Reset"));
    btnOk->setText(TextOr(e_Controls[0], "Ok"));
    btnCancel->setText(TextOr(e_Controls[1], "Cancel"));
    actHelp->setText(TextOr(e_Controls[2], "Help"));
    btnHelp->setText(actHelp->text());
    // All four General tabs get the same text; FormShow renames the physical and system tabs for
    // drive requests.
    for (int page : {ppHardDrive, ppPhysicalDrive, ppFile, ppSystem})
        pcMain->setTabText(page, TextOr(s_Properties[1], "General"));
    pcMain->setTabText(ppDetails, TextOr(s_Properties[50], "Details"));
    pcMain->setTabText(ppADS, TextOr(s_Properties[35], "Data Streams"));
    lblSystemCaption->setText(TextOr(s_Properties[26], "Operation system:"));
    lblSystemComputerCaption->setText(TextOr(s_Properties[27], "Computer:"));
    lblSystemUserCaption->setText(TextOr(s_Properties[28], "User name:"));
    for (QTreeWidget *l : {lvSystemDrives, lvSystemPhysicalDrives, lvPhysicalDrives}) {
        l->headerItem()->setText(0, TextOr(s_Properties[33], "Drive"));
        l->headerItem()->setText(1, TextOr(s_Properties[22], "Size"));
    }
    // This replaces the column 0 text the loop just set for lvPhysicalDrives.
    lvPhysicalDrives->headerItem()->setText(0, TextOr(s_Properties[21], "Drive"));
    const auto link = [](const QString &text) {
        // The text is HTML-escaped so a translation containing markup characters shows them as
        // they are.
        return QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped());
    };
    lblSystemDrives->setText(link(TextOr(s_Properties[31], "Drives")));
    lblSystemPhysicalDrives->setText(link(TextOr(s_Properties[32], "Physical drives")));
    lblSystemDrives->adjustSize();
    lblSystemPhysicalDrives->adjustSize();
    // Right-aligned at the panel's right edge (323), 18 pixels apart.
    lblSystemDrives->move(323 - lblSystemDrives->width(), 381);
    // For example, a 50-pixel drives link sits at x 273, and a 90-pixel physical link sits at 273
    // - 18 - 90 = 165.
    lblSystemPhysicalDrives->move(lblSystemDrives->x() - 18 - lblSystemPhysicalDrives->width(), 381);
    // The caption follows whichever system list is visible at the moment.
    lblSystemDrivesCaption->setText(
        lvSystemPhysicalDrives->isVisibleTo(tsSystem) ? TextOr(s_Properties[30], "Physical drives:")
                                                      : TextOr(s_Properties[29], "Drives:"));
    lblSystemDrivesCaption->adjustSize();

    lblHardCaptionType->setText(TextOr(s_Properties[2], "Type:"));
    lblPhysicalCaptionType->setText(lblHardCaptionType->text());
    lblHardCaptionUsed->setText(TextOr(s_Properties[3], "Used:"));
    lblHardCaptionFree->setText(TextOr(s_Properties[5], "Free:"));
    lblHardCaptionFileSystem->setText(TextOr(s_Properties[7], "File System:"));
    lblHardCaptionSize->setText(TextOr(s_Properties[9], "Size:"));
    lblPhysicalCaptionSize->setText(lblHardCaptionSize->text());
    lblHardCaptionFirstSector->setText(TextOr(s_Properties[15], "First Sector:"));
    lblHardCaptionSectorsCount->setText(TextOr(s_Properties[16], "Sectors Count:"));
    lblPhysicalCaptionSectorsCount->setText(lblHardCaptionSectorsCount->text());
    lblHardSectorsPerCluster->setText(TextOr(s_Properties[17], "Sectors per Cluster:"));
    lblHardBytesPerSector->setText(TextOr(s_Properties[18], "Bytes per Sector:"));
    lblPhysicalCaptionBytesPerSector->setText(lblHardBytesPerSector->text());
    lblHardCaptionClusterSize->setText(TextOr(s_Properties[19], "Cluster Size:"));
    lblPhysicalDrives->setText(TextOr(s_Properties[20], "Drives:"));
    lblPhysicalCaptionSerialNumber->setText(TextOr(s_Properties[24], "Serial Number:"));

    lblFileCaptionType->setText(TextOr(s_Properties[2], "File type:"));
    lblFileCaptionStatus->setText(TextOr(s_Properties[6], "File status:"));
    lblFileCaptionLocation->setText(TextOr(s_Properties[8], "Location:"));
    lblFileCaptionSize->setText(TextOr(s_Properties[9], "Size:"));
    lblFileCaptionSize->setToolTip(TextOr(s_Properties[34], "Change file size"));
    sbtnChangeFileSize->setToolTip(lblFileCaptionSize->toolTip());
    lblFileCaptionOnDisk->setText(TextOr(s_Properties[10], "On a disk:"));
    lblFileCaptionCreated->setText(TextOr(s_Properties[11], "Created:"));
    lblFileCaptionModified->setText(TextOr(s_Properties[12], "Modified:"));
    lblFileCaptionAccessed->setText(TextOr(s_Properties[13], "Accessed:"));
    lblFileCaptionAttributes->setText(TextOr(s_Properties[14], "Attributes:"));
    lvDetails->setHeaderLabels({TextOr(s_Properties[51], "Property"), TextOr(s_Properties[52], "Value")});
    ChangeStreamsLanguage();
    // Every label on these three pages that neither holds a pixmap nor wraps is resized to its new
    // text; wrapping and image labels keep their fixed geometry.
    for (QLabel *l : tsHardDrive->findChildren<QLabel *>() + tsPhysicalDrive->findChildren<QLabel *>() +
                         tsFile->findChildren<QLabel *>())
        if (l->pixmap().isNull() && !l->wordWrap())
            l->adjustSize();
}

// ---- pages, caption, width -----------------------------------------------------------------

std::vector<int> TfProperties::VisiblePages() const
{
    // The result is the visible tab indexes in tab order; ApplyTabCaption matches caption
    // positions against it.
    std::vector<int> r;
    for (int i = 0; i < pcMain->count(); ++i)
        if (pcMain->isTabVisible(i))
            r.push_back(i);
    return r;
}

int TfProperties::ActivePage() const
{
    const int i = pcMain->currentIndex();
    // ppNone is returned when there is no current tab or the current tab is hidden.
    return i >= 0 && pcMain->isTabVisible(i) ? i : ppNone;
}

void TfProperties::SetActivePage(int Page)
{
    // No visibility check is made here.
    pcMain->setCurrentIndex(Page);
}

void TfProperties::ShowPages(int A, int B, int C)
{
    // The old flag is saved and restored so a call made inside FormShow leaves FFilling set for
    // the rest of the fill.
    const bool filling = FFilling;
    FFilling = true;
    // The page to show first becomes visible before the others go, so the control never
    // jumps through a hidden page.
    pcMain->setTabVisible(A, true);
    pcMain->setCurrentIndex(A);
    // Every page except A, B and C is hidden.
    for (int i = 0; i < pcMain->count(); ++i)
        pcMain->setTabVisible(i, i == A || i == B || i == C);
    // A page's list columns go back to their built widths each time the page is included, so
    // resizes from an earlier request do not carry over.
    if (A == ppPhysicalDrive || B == ppPhysicalDrive || C == ppPhysicalDrive)
        for (int c = 0; c < int(FPhysicalColumns.size()); ++c)
            lvPhysicalDrives->setColumnWidth(c, FPhysicalColumns[size_t(c)]);
    if (A == ppSystem || B == ppSystem || C == ppSystem)
        for (int c = 0; c < int(FSystemColumns.size()); ++c) {
            lvSystemDrives->setColumnWidth(c, FSystemColumns[size_t(c)]);
            lvSystemPhysicalDrives->setColumnWidth(c, FSystemPhysicalColumns[size_t(c)]);
        }
    // The current index is set again because hiding tabs can move it.
    pcMain->setCurrentIndex(A);
    FFilling = filling;
}

void TfProperties::AddCaption(const QString &Caption)
{
    // Captions are looked up by position among the visible tabs, so pages must add theirs in tab
    // order.
    Captions << VisibleMarks(Caption);  // "Properties of" a name or a label
}

void TfProperties::ApplyTabCaption()
{
    const std::vector<int> visible = VisiblePages();
    // For example, with hard drive, physical drive and system visible, the System tab sits at
    // position 2 and takes Captions[2].
    const auto at = std::find(visible.begin(), visible.end(), pcMain->currentIndex());
    if (at == visible.end())
        return;
    const qsizetype position = at - visible.begin();
    // If a page added no caption for this position, the title is left as it was.
    if (position < Captions.size())
        setWindowTitle(Captions[position]);
}

void TfProperties::UpdateFormWidth()
{
    const int wanted = ActivePage() == ppADS ? kStreamsFormWidth : iDefaultFormWidth;
    if (width() != wanted) {
        // The minimum width never exceeds the default, so the dialog can shrink back from the
        // streams width.
        setMinimumWidth(std::min(wanted, iDefaultFormWidth));
        resize(wanted, height());
        // The made-up show event reruns the geometry in showEvent for the new width.
        QShowEvent relayout;
        showEvent(&relayout);
    }
}

void TfProperties::UpdateResetButton()
{
    const int page = ActivePage();
    // Reset is enabled only on the drive pages, or on the file page when the request is a numbered
    // file.
    btnReset->setEnabled(page == ppHardDrive || page == ppPhysicalDrive ||
                         (page == ppFile && PropertiesInfo.PropertiesObject == poFile));
}

void TfProperties::pcMainChange()
{
    // These are the same steps FormShow runs after a fill, with the details page filled for the
    // new tab as well.
    UpdateFormWidth();
    ApplyTabCaption();
    UpdateResetButton();
    FillDetailsPage();
}

// ---- showing and closing -------------------------------------------------------------------

bool TfProperties::ShowFor(const TPropertiesInfo &Info)
{
    // The drives marked by Reset belong to one showing, so they are cleared at the start of each
    // request.
    PropertiesInfo = Info;
    FDefaultDrives.clear();
    bool shown = false;
    // An exception during the fill counts as failure, and FormClose then clears whatever the fill
    // left behind.
    try {
        shown = FormShow();
    } catch (...) {
        shown = false;
    }
    if (!shown) {
        FormClose();
        return false;
    }
    // FShowing is true only while exec runs.
    FShowing = true;
    const int result = exec();
    FShowing = false;
    // Only done(1) from OK counts as accepted.
    return result == 1;
}

bool TfProperties::FormShow()
{
    // The guard clears FFilling on every exit, including early false returns and exceptions.
    FFilling = true;
    struct TFillingEnd {
        bool &f;
        ~TFillingEnd() { f = false; }
    } fillingEnd{FFilling};

    // State from an earlier request or an earlier Reset is cleared before the pages are filled
    // again.
    Captions.clear();
    UnmarkFields();
    lvDetails->clear();
    FDetailsAsked = false;
    FDetailsAskedId = 0;
    FFileId = 0;
    FSizeCommitted = false;
    bool showVolumes = true;
    switch (PropertiesInfo.PropertiesObject) {
    case poSystem:
        ShowPages(ppSystem);
        FillSystemPage();
        pcMain->setTabText(ppSystem, TextOr(s_Properties[1], "General"));
        break;
    case poDrive: {
        const int drive = PropertiesInfo.DriveNumber;
        if (Drives.IsWrongNumber(drive))
            return false;
        // A physical drive shows its own page plus System.
        if (Drives.IsPhysical(drive)) {
            aPhysicalDriveNumber = drive;
            ShowPages(ppPhysicalDrive, ppSystem);
            FillPhysicalDrivePage();
            pcMain->setTabText(ppPhysicalDrive, TextOr(s_Properties[1], "General"));
            edPhysicalName->setFocus();
        } else {
            int parent = -1;
            // A volume with a valid parent disk shows three pages, and the physical tab is titled
            // as that disk; without a parent it shows two.
            if (Drives.GetParentPhysicalDriveNumber(drive, parent) && !Drives.IsWrongNumber(parent)) {
                aPhysicalDriveNumber = parent;
                ShowPages(ppHardDrive, ppPhysicalDrive, ppSystem);
                FillHardDrivePage();
                FillPhysicalDrivePage();
                pcMain->setTabText(ppPhysicalDrive, TextOr(s_Properties[48], "Physical Disk"));
            } else {
                aPhysicalDriveNumber = -1;
                ShowPages(ppHardDrive, ppSystem);
                FillHardDrivePage();
            }
            edHardName->setFocus();
        }
        FillSystemPage();
        pcMain->setTabText(ppSystem, TextOr(s_Properties[47], "System"));
        break;
    }
    // Only poFile is checked against the file list before joining the buffer case; poFileByBuffer
    // has no number to check.
    case poFile:
        if (Files.IsWrongNumber(PropertiesInfo.FileNumber))
            return false;
        [[fallthrough]];
    case poFileByBuffer:
        ShowPages(ppFile);
        FillFilePage();
        edFileName->setFocus();
        // File requests do not touch the system drive list.
        showVolumes = false;
        break;
    case poDriveLibrary:
        // No caller sends it, and no page shows a library.
        return false;
    }
    // The size-change button appears only for a numbered file that has a size to show.
    sbtnChangeFileSize->setVisible(PropertiesInfo.PropertiesObject == poFile &&
                                   !edFileSize->text().trimmed().isEmpty());
    if (showVolumes || PropertiesInfo.PropertiesObject == poSystem)
        ShowSystemDrivesList(true);
    // Tab changes made during the fill were ignored, so the width, caption and Reset state are set
    // here once.
    UpdateFormWidth();
    ApplyTabCaption();
    UpdateResetButton();
    return true;
}

void TfProperties::done(int Result)
{
    // Every close passes through here, so FormClose runs for OK, Cancel, the close button and a
    // failed Reset alike.
    FormClose();
    QDialog::done(Result);
}

void TfProperties::FormClose()
{
    // FileNumber is -1 between showings.
    PropertiesInfo.FileNumber = -1;
    btnReset->hide();
    btnOk->setDefault(true);
    Captions.clear();
    UnmarkFields();
    FDefaultDrives.clear();
    // Combo items added for this showing go with it.
    const auto trim = [](QComboBox *combo, int count) {
        while (combo->count() > count)
            combo->removeItem(combo->count() - 1);
    };
    trim(cbHardFileSystem, CountHardFileSystem);
    trim(cbHardSectorsPerCluster, CountHardSectorsPerCluster);
    trim(cbHardBytesPerSector, CountHardBytesPerSector);
    trim(cbPhysicalBytesPerSector, CountPhysicalBytesPerSector);
    // Any open size editor is dropped, and its text is cleared below.
    CancelSizeEditor();
    edChangeFileSize->clear();
    lvDetails->clear();
    FDetailsAsked = false;
    FDetailsAskedId = 0;
    FFileId = 0;
    FSizeCommitted = false;
    ClearStreamsPage();
}

void TfProperties::btnOkClick()
{
    try {
        const int page = ActivePage();
        // The path depends on whether drive tabs are visible, not on the current tab. On the
        // System tab of a drive request nothing is applied, but the dialog still closes as
        // accepted.
        const bool drivePages = pcMain->isTabVisible(ppHardDrive) || pcMain->isTabVisible(ppPhysicalDrive);
        if (drivePages) {
            // An analysis or deep scan reads the drive with the geometry it started with.
            if (blnAnalysing && DrivePagesChanged()) {
                ShowWarning(TextOr(s_Properties[49], "The settings cannot be changed while a drive is being analysed."));
                return;
            }
            // A failed apply keeps the dialog open.
            if ((page == ppHardDrive || page == ppPhysicalDrive) && !ApplyDrivePage())
                return;
        } else if (PropertiesInfo.PropertiesObject == poFile) {
            if (!ApplyFileSize())
                return;
        }
    } catch (...) {
        // An exception keeps the dialog open without a message.
        return;
    }
    done(1);
}

void TfProperties::btnResetClick()
{
    const int page = ActivePage();
    if (page == ppHardDrive || page == ppPhysicalDrive) {
        if (blnAnalysing) {
            ShowWarning(TextOr(s_Properties[49], "The settings cannot be changed while a drive is being analysed."));
            return;
        }
        // The pages show the values first read; the records keep theirs until OK.
        FDefaultDrives.insert(page == ppHardDrive ? PropertiesInfo.DriveNumber : aPhysicalDriveNumber);
        // The set is copied before the refill and put back afterwards, so drives marked by earlier
        // Resets stay marked.
        const std::set<int> defaults = FDefaultDrives;
        const auto trim = [](QComboBox *combo, int count) {
            while (combo->count() > count)
                combo->removeItem(combo->count() - 1);
        };
        // Only the geometry combos are trimmed here; the file system combo keeps its added items.
        trim(cbHardSectorsPerCluster, CountHardSectorsPerCluster);
        trim(cbHardBytesPerSector, CountHardBytesPerSector);
        trim(cbPhysicalBytesPerSector, CountPhysicalBytesPerSector);
        // If the refill fails, the dialog closes as cancelled.
        if (!FormShow())
            done(2);
        FDefaultDrives = defaults;
        // The changed flag is recomputed from the refilled pages.
        blnPropertiesChanged = DrivePagesChanged();
    } else if (page == ppFile && PropertiesInfo.PropertiesObject == poFile) {
        // The file is found by its id, and when no entry matches, the fields stay as they are.
        const int entry = Files.IndexOfId(FFileId);
        CancelSizeEditor();
        if (entry >= 0) {
            // The default size is shown and stored as the committed size, and the change flag is
            // raised so OK carries it through.
            const Int64 size = Files.List[size_t(entry)].FileInfo.DefaultSize;
            edChangeFileSize->setText(FormatNumber(size));
            edFileSize->setText(FormatSize(true, size));
            SetHintWhenWider(edFileSize);
            FSizeCommitted = true;
            FCommittedSize = size;
            blnPropertiesChanged = true;
        }
    }
}

// ---- the System page -----------------------------------------------------------------------

void TfProperties::FillSystemPage()
{
    // Its caption goes in at the position of the System tab among the visible pages.
    AddCaption(TextOr(s_Properties[25], "System"));
    lblSystemName->setText(SystemInfo.sOSName);
    edSystemComputer->setText(SystemInfo.sComputerName);
    edSystemUser->setText(SystemInfo.sUserName);
    SetHintWhenWider(edSystemComputer);
    SetHintWhenWider(edSystemUser);
    lvSystemDrives->clear();
    lvSystemPhysicalDrives->clear();
    // Volumes go to the first list and unmounted physical drives to the second; mounted physical
    // drives and any other kind appear in neither.
    for (int i = 0; i < Drives.Count(); ++i) {
        if (Drives.IsVolume(i))
            AddDriveRow(lvSystemDrives, i);
        else if (Drives.IsPhysical(i) && !Drives.IsMounted(i))
            AddDriveRow(lvSystemPhysicalDrives, i);
    }
}

void TfProperties::ShowSystemDrivesList(bool Volumes)
{
    QTreeWidget *wanted = Volumes ? lvSystemDrives : lvSystemPhysicalDrives;
    QTreeWidget *shown = Volumes ? lvSystemPhysicalDrives : lvSystemDrives;
    // The wanted list takes the column widths of the list now shown, so widths set by hand survive
    // the switch.
    if (shown->isVisibleTo(tsSystem))
        for (int c = 0; c < std::min(shown->columnCount(), wanted->columnCount()); ++c)
            wanted->setColumnWidth(c, shown->columnWidth(c));
    lvSystemDrives->setVisible(Volumes);
    lvSystemPhysicalDrives->setVisible(!Volumes);
    lblSystemDrivesCaption->setText(Volumes ? TextOr(s_Properties[29], "Drives:")
                                            : TextOr(s_Properties[30], "Physical drives:"));
    lblSystemDrivesCaption->adjustSize();
}
