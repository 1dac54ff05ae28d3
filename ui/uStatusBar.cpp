/*
 * Draws the main window's status frame: a picture area at the start (file icon, search animation
 * or photo preview), information panels of two rows each, and optional analysis and thumbnail
 * progress panels at the far end. ChangeHint turns the current selection into caption/value items,
 * stores them through ClearStatusInfo and AddStatusInfo in FStatusItems, and ShowRow writes each
 * item into its labels. Realign recomputes every part's logical rectangle and Place mirrors it for
 * right-to-left; CheckPanelsVisible then hides trailing panels that would run under the progress
 * panels. PhotoResolutionPos ties a photo's later size to the row ChangeHint reserved for it.
 */
#include "ui/uStatusBar.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uBitmaps.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "_shared_units/units/widgets/uTaskbarProgressBar.h"
#include "_shared_units/units/widgets/uTextWidth.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "disktools/uSearchImage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uAnalyseProgress.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "ui/uFileListTypes.h"
#include "ui/uMain.h"
#include "ui/uStatusBarPictures.h"

#include <QAction>
#include <QLabel>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

// Geometry of the frame, in pixels.
constexpr int FrameHeight = 56;
// Every panel starts below this strip, so panels are FrameHeight - GradientHeight = 52 pixels
// high.
constexpr int GradientHeight = 4;
constexpr int ImageLeft = 6;          // pnImage's left margin
constexpr int ImageBottomMargin = 2;
// The picture area's width until an icon, search frame or photo sets its own.
constexpr int ImageStartWidth = 56;
constexpr int IconSize = 48;
constexpr int FirstInfoMargin = 14;   // before pnInfo0
constexpr int InfoMargin = 48;        // before each information panel after pnInfo0
// Rows 0 and 1 of every panel, and the two rows of the progress panels, use these tops.
constexpr int RowTops[2] = {6, 28};   // the two rows of an information panel
constexpr int ValueSpacing = 4;       // between a caption and its value
constexpr int UsageBarWidth = 105;
constexpr int UsageBarHeight = 13;
constexpr int ProgressWidth = 120;
constexpr int ProgressHeight = 13;
constexpr int StatusPanelMargin = 8;  // right of a progress panel
// The width a row's text is cut to by default; only the last panel's plain text rows may get more
// in Realign.
constexpr int FitWidth = 250;         // longest text of a row before it is shortened
constexpr int PhotoLeft = 3;          // imgMain's left inside pnImage
constexpr int PhotoHeight = 40;

// While the separate analysis window is visible, the status bar leaves the analysis display to it.
bool AnalyseProgressShowing()
{
    return fAnalyseProgress && fAnalyseProgress->isVisible();
}

// The text shortened to the fitting width with an ellipsis; the full text is the hint,
// shown only when something was cut.
void SetFittedText(QLabel *Label, const QString &Shown, int Width = FitWidth)
{
    const QString Text = VisibleMarks(Shown);  // a row holds names and labels off the disk
    QString s = Text;
    // Cuts s in place and reports whether anything was removed, which decides whether a tooltip is
    // needed.
    const bool cut = FitTextToWidth(s, Width, Label->fontMetrics(), true);
    Label->setText(s);
    Label->setToolTip(cut ? PlainToolTip(Text) : QString());
    // Realign reads label sizes, so the label is resized to its new text here.
    Label->adjustSize();
}

// Plain text format keeps names and labels from being read as rich text, and adjustSize gives the
// label a valid size before the first Realign.
QLabel *MakeLabel(QWidget *Parent, const QString &Name, const QString &Text = {})
{
    auto *l = new QLabel(Text, Parent);
    l->setObjectName(Name);
    l->setTextFormat(Qt::PlainText);
    l->adjustSize();
    return l;
}

}  // namespace

TfrStatusBar::TfrStatusBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frStatusBar"));
    setFixedHeight(FrameHeight);
    setFrameShape(QFrame::NoFrame);

    pnMain = new QWidget(this);
    pnMain->setObjectName(QStringLiteral("pnMain"));
    pnMain->setAutoFillBackground(true);
    tbGradient = new TStatusGradient(pnMain);
    tbGradient->setObjectName(QStringLiteral("tbGradient"));

    pnImage = new QWidget(pnMain);
    pnImage->setObjectName(QStringLiteral("pnImage"));
    imgMain = new TStatusPicture(pnImage);
    imgMain->setObjectName(QStringLiteral("imgMain"));
    imgMain->hide();
    imgIcon = new QLabel(pnImage);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setAlignment(Qt::AlignCenter);
    imgIcon->setGeometry(0, 0, IconSize, IconSize);
    frmSearchImage = new TfrmSearchImage(pnImage);
    frmSearchImage->setObjectName(QStringLiteral("frmSearchImage"));
    frmSearchImage->hide();

    // Panels are created before the rows because row r belongs to pnInfo[r / 2]: rows 0 and 1 to
    // panel 0, rows 2 and 3 to panel 1, matching the 2p and 2p+1 that Realign reads.
    for (int p = 0; p < StatusPanels; ++p) {
        pnInfo[p] = new QWidget(pnMain);
        pnInfo[p]->setObjectName(QStringLiteral("pnInfo%1").arg(p));
    }
    for (int r = 0; r < StatusRows; ++r) {
        QWidget *panel = pnInfo[r / 2];
        arCaptions[r] = MakeLabel(panel, QStringLiteral("lblInfoCaption%1").arg(r));
        arValues[r] = MakeLabel(panel, QStringLiteral("lblInfoValue%1").arg(r));
        // Forced left to right so a value keeps its character order in a right-to-left interface.
        arValues[r]->setLayoutDirection(Qt::LeftToRight);
        arSizes[r] = new QLabel(panel);
        arSizes[r]->setObjectName(QStringLiteral("imgInfoSize%1").arg(r));
        // The bar label matches the rectangle Realign reserves for it.
        arSizes[r]->setFixedSize(UsageBarWidth, UsageBarHeight);
        arSizes[r]->hide();
    }

    pnStatus = new QWidget(pnMain);
    pnStatus->setObjectName(QStringLiteral("pnStatus"));
    lblTimeRemainingCaption = MakeLabel(pnStatus, QStringLiteral("lblTimeRemainingCaption"), QStringLiteral("Time remaining:"));
    lblTimeRemainingValue = MakeLabel(pnStatus, QStringLiteral("lblTimeRemainingValue"), QStringLiteral("0:00:00"));
    lblProgress = MakeLabel(pnStatus, QStringLiteral("lblProgress"), QStringLiteral("Analyse:"));
    pgProgress = new TdwProgressBar(pnStatus);
    pgProgress->setObjectName(QStringLiteral("pgProgress"));
    pgProgress->setFixedSize(ProgressWidth, ProgressHeight);
    pgProgress->setToolTip(QStringLiteral("0%"));
    tbtnStopAnalyse = new QToolButton(pnStatus);
    tbtnStopAnalyse->setObjectName(QStringLiteral("tbtnStopAnalyse"));
    tbtnStopAnalyse->setAutoRaise(true);
    tbtnStopAnalyse->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbtnStopAnalyse->setIconSize(QSize(16, 16));
    tbtnStopAnalyse->setFixedSize(22, 22);
    // Hidden until StartAnalyse; Realign still places it so its width is known when it appears.
    pnStatus->hide();

    pnThumbnails = new QWidget(pnMain);
    pnThumbnails->setObjectName(QStringLiteral("pnThumbnails"));
    lblThumbnails = MakeLabel(pnThumbnails, QStringLiteral("lblThumbnails"), QStringLiteral("Thumbnails:"));
    pgThumbnails = new TdwProgressBar(pnThumbnails);
    pgThumbnails->setObjectName(QStringLiteral("pgThumbnails"));
    pgThumbnails->setFixedSize(ProgressWidth, ProgressHeight);
    pgThumbnails->setToolTip(QStringLiteral("0%"));
    sbtnThumbnailsAbort = new QToolButton(pnThumbnails);
    sbtnThumbnailsAbort->setObjectName(QStringLiteral("sbtnThumbnailsAbort"));
    sbtnThumbnailsAbort->setAutoRaise(true);
    sbtnThumbnailsAbort->setFixedSize(16, 16);
    sbtnThumbnailsAbort->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    sbtnThumbnailsAbort->setIconSize(QSize(12, 12));
    sbtnThumbnailsAbort->setToolTip(QStringLiteral("Abort thumbnails creating"));
    // The main window may leave this callback unset, so a click does nothing then.
    connect(sbtnThumbnailsAbort, &QToolButton::clicked, this, [this] {
        if (OnThumbnailsAbort)
            OnThumbnailsAbort();
    });
    pnThumbnails->hide();

    // Each tick re-estimates the time remaining while an analysis runs.
    tmrTimeRemaining = new QTimer(this);
    tmrTimeRemaining->setInterval(1000);
    connect(tmrTimeRemaining, &QTimer::timeout, this, &TfrStatusBar::tmrTimeRemainingTimer);

    // Order matters: the pictures and rows are emptied and the image width set before
    // ChangeLanguage, whose CheckPanelsVisible runs Realign on that state.
    FAnalysing = false;
    ChangeIcon(-1);
    ClearStatusInfo();
    SetImageWidth(ImageStartWidth);
    ChangeLanguage();
    ChangeColors(blnVistaLook && blnDefaultColors);
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); }, LanguageHookForm);
    Realign();
}

TfrStatusBar::~TfrStatusBar()
{
    RemoveChangeLanguageHook(FLanguageHook);
}

// ---- information ---------------------------------------------------------------------------

int TfrStatusBar::AddStatusInfo(const QString &sCaption, const QString &sValue, Int64 iFreeSize, Int64 iSize)
{
    // The parameters take free size before size, unlike ReplaceInfo. Rows past StatusRows are
    // stored but ShowRow does not display them.
    FStatusItems.push_back({sCaption, sValue, iSize, iFreeSize});
    const int row = int(FStatusItems.size()) - 1;
    ShowRow(row);
    return row;
}

void TfrStatusBar::ReplaceInfo(int Number, const QString &sCaption, const QString &sValue, Int64 iSize, Int64 iFreeSize)
{
    // An index outside the stored items is ignored.
    if (Number < 0 || Number >= int(FStatusItems.size()))
        return;
    FStatusItems[size_t(Number)] = {sCaption, sValue, iSize, iFreeSize};
    ShowRow(Number);
}

// Rows 0 and 1 show caption and value as one trimmed text, so "Found:" with an empty value reads
// "Found:". Later rows show the caption and either the value or a used-space bar when iSize is
// above zero.
void TfrStatusBar::ShowRow(int Row)
{
    if (Row < 0 || Row >= StatusRows || Row >= int(FStatusItems.size()))
        return;
    const TStatusItem &item = FStatusItems[size_t(Row)];
    if (Row < 2) {
        SetFittedText(arCaptions[Row], QStringLiteral("%1 %2").arg(item.sCaption, item.sValue).trimmed());
    } else {
        SetFittedText(arCaptions[Row], item.sCaption);
        SetFittedText(arValues[Row], item.sValue);
        const bool bar = item.iSize > 0;
        if (bar)
            ShowUsageBar(arSizes[Row], UsageBarWidth, item.iSize, item.iFreeSize);
        arSizes[Row]->setVisible(bar);
        arValues[Row]->setVisible(!bar);
    }
    Realign();
}

// Each label is emptied and shrunk so Realign sees it as taking no width.
void TfrStatusBar::ClearStatusInfo()
{
    for (int r = 0; r < StatusRows; ++r) {
        for (QLabel *l : {arCaptions[r], arValues[r]}) {
            l->clear();
            l->setToolTip(QString());
            l->adjustSize();
        }
        arSizes[r]->hide();
    }
    FStatusItems.clear();
    // The resolution row belongs to the items just dropped: a photo arriving later must not
    // write its size into whatever row now stands there.
    PhotoResolutionPos = -1;
}

// Building the rows may throw; CheckPanelsVisible still runs so the layout fits whatever rows were
// written.
void TfrStatusBar::ChangeHint(const TStatusSelection &Selection)
{
    try {
        ChangeHintFor(Selection);
    } catch (...) {
    }
    CheckPanelsVisible();
}

void TfrStatusBar::ChangeHintFor(const TStatusSelection &Selection)
{
    // Items are gathered locally and the shown rows replaced only at the end, so the early return
    // while the analysis window shows keeps the previous rows.
    TStatusItems items;
    int resolutionRow = -1;
    const QString searched = Selection.SearchingText.trimmed();
    if (blnRecovering) {
        items.push_back({StatusBar[3], {}});
    } else if (blnSearching) {
        items.push_back({searched.isEmpty() ? StatusBar[4] : FormatStatusText(StatusBar[5], searched), {}});
        // While searching, the count starts at 0.
        items.push_back({FormatStatusText(StatusBar[8], QStringLiteral("0")), {}});
    } else if (CurrentViewCategory == vcSearchResults && Selection.Items.empty()) {
        items.push_back({searched.isEmpty() ? StatusBar[6] : FormatStatusText(StatusBar[7], searched), {}});
        items.push_back({FormatStatusText(StatusBar[8], FormatNumber(Selection.ItemCount)), {}});
    } else if (blnAnalysing && CurrentViewCategory != vcSearchResults) {
        // The analysis progress window tells about its analysis itself.
        if (AnalyseProgressShowing())
            return;
        AddAnalysisInfo(items);
    } else {
        const TTreeNode *node = Selection.Node;
        const bool deletedFolder = node && node->ImageIndex == tiDeletedFolder;
        if (!Selection.Items.empty()) {
            // Rows that are drives (a group's, or the partitions of a disk image) tell about
            // the drives.
            if ((node && node->Data < 0 && node->Data != ncLibraries) || CurrentViewCategory == vcSubDrives) {
                // Invalid row numbers are skipped; each valid row adds its drive number.
                std::vector<int> drives;
                for (int n : Selection.Items)
                    if (!Files.IsWrongNumber(n))
                        drives.push_back(Files.List[size_t(n)].FileInfo.aDriveNumber);
                AddDriveInfo(items, drives);
            } else {
                // AddFileInfo returns the row that should later take a photo's resolution.
                resolutionRow = AddFileInfo(items, Selection.Items, deletedFolder, -1, IsFilePreviewedImage);
            }
        } else if (node) {
            // With nothing selected, the tree node alone decides: the computer, a group (its name
            // and child count), a root folder (its drive), or the node's own file.
            if (node->Data == ncMyComputer) {
                AddComputerInfo(items, node->Text);
            } else if (node->Data < 0) {
                items.push_back({node->Text, {}});
                items.push_back({StatusBar[29], FormatNumber(node->Count())});
            } else if (Files.IsRootDir(node->Data)) {
                AddDriveInfo(items, {Files.List[size_t(node->Data)].FileInfo.aDriveNumber});
            } else {
                resolutionRow = AddFileInfo(items, {node->Data}, deletedFolder, Selection.ItemCount, IsFilePreviewedImage);
            }
        }
    }
    // ClearStatusInfo sets PhotoResolutionPos to -1, so the reserved row is stored only after the
    // new rows are added.
    ClearStatusInfo();
    for (const TStatusItem &item : items)
        AddStatusInfo(item.sCaption, item.sValue, item.iFreeSize, item.iSize);
    PhotoResolutionPos = resolutionRow;
}

// ---- placing the parts ---------------------------------------------------------------------
//
// Every part is placed by a rectangle read left to right; a right-to-left interface shows it
// mirrored inside its parent, so the picture comes first on the right and panels that do
// not fit go from the left.

void TfrStatusBar::resizeEvent(QResizeEvent *event)
{
    // A new width may leave room for more panels or too little for some, so their visibility is
    // checked again.
    QFrame::resizeEvent(event);
    CheckPanelsVisible();
}

// The logical rectangle is stored because geometry() is mirrored in right-to-left. For a parent
// 500 wide, logical x 6 width 56 becomes x 438.
void TfrStatusBar::Place(QWidget *Part, const QRect &Logical)
{
    FLogical[Part] = Logical;
    const QWidget *parent = Part->parentWidget();
    Part->setGeometry(QStyle::visualRect(parent->layoutDirection(), parent->rect(), Logical));
}

// A part never placed falls back to its current geometry.
QRect TfrStatusBar::LogicalRect(const QWidget *Part) const
{
    return FLogical.value(Part, Part->geometry());
}

// pnMain is placed first because every child is mirrored inside its parent's rectangle, and
// pnImage before the parts that read its height.
void TfrStatusBar::Realign()
{
    Place(pnMain, rect());
    Place(tbGradient, QRect(0, 0, pnMain->width(), GradientHeight));
    const int panelHeight = FrameHeight - GradientHeight;
    Place(pnImage, QRect(ImageLeft, GradientHeight, FImageWidth, panelHeight - ImageBottomMargin));
    Place(imgIcon, QRect(0, (pnImage->height() - IconSize) / 2, IconSize, IconSize));
    Place(frmSearchImage, QRect(QPoint(0, (pnImage->height() - frmSearchImage->height()) / 2), frmSearchImage->size()));
    Place(imgMain, pnImage->rect());

    // Information panels: the rows' captions, then their values or used-space bars.
    int x = ImageLeft + FImageWidth + FirstInfoMargin;
    for (int p = 0; p < StatusPanels; ++p) {
        // The last panel's rows of text alone (a reason why a file cannot be recovered) may
        // take the room left up to the progress panels, so that they are not cut short.
        const int items = std::min<int>(int(FStatusItems.size()), StatusRows);
        // Selects the panel that holds the last shown row. With three items only panel 1
        // qualifies, and only its row 2 may widen. Rows 0 and 1 are never widened, since r starts
        // at 2.
        if (items > 2 * p && items <= 2 * p + 2) {
            // The progress panels' widths come from their previous placement, since they are
            // placed further down.
            int room = pnMain->width() - x - StatusPanelMargin;
            for (const QWidget *right : {pnStatus, pnThumbnails})
                if (!right->isHidden())
                    room -= LogicalRect(right).width();
            for (int r = std::max(2, 2 * p); r < items; ++r)
                if (FStatusItems[size_t(r)].sValue.isEmpty() && arSizes[r]->isHidden())
                    SetFittedText(arCaptions[r], FStatusItems[size_t(r)].sCaption, std::max(FitWidth, room));
        }
        // Computed before the panel is placed, because the panel's width is the widest row.
        QRect parts[2][3];  // per row: caption, value, bar
        int width = 0;
        for (int i = 0; i < 2; ++i) {
            const int r = 2 * p + i;
            const int top = RowTops[i];
            QLabel *caption = arCaptions[r];
            parts[i][0] = QRect(QPoint(0, top), caption->size());
            // An empty caption adds no width, so a panel without text is 0 wide.
            int right = caption->text().isEmpty() ? 0 : caption->width();
            if (r >= 2) {
                // A caption 60 wide puts the value or bar at 64; a bar then ends the row at 64 +
                // 105 = 169.
                const int at = right > 0 ? right + ValueSpacing : 0;
                parts[i][1] = QRect(QPoint(at, top), arValues[r]->size());
                // The bar is centred on the caption: a caption 17 high puts the bar 2 pixels below
                // the row top.
                parts[i][2] = QRect(at, top + (caption->height() - UsageBarHeight) / 2, UsageBarWidth, UsageBarHeight);
                if (!arSizes[r]->isHidden())
                    right = at + UsageBarWidth;
                else if (!arValues[r]->text().isEmpty())
                    right = at + arValues[r]->width();
            }
            width = std::max(width, right);
        }
        Place(pnInfo[p], QRect(x, GradientHeight, width, panelHeight));
        for (int i = 0; i < 2; ++i) {
            const int r = 2 * p + i;
            Place(arCaptions[r], parts[i][0]);
            if (r >= 2) {
                Place(arValues[r], parts[i][1]);
                Place(arSizes[r], parts[i][2]);
            }
        }
        // Panels past the rows shown take no room: the ones before them keep their places.
        if (width > 0 || 2 * p < int(FStatusItems.size()))
            x += width + InfoMargin;
    }

    // pnStatus: the time remaining above the progress bar and the stop button.
    lblTimeRemainingCaption->adjustSize();
    lblTimeRemainingValue->adjustSize();
    lblProgress->adjustSize();
    // The top row holds the time caption and its value; the bottom row holds the label, bar and
    // stop button. Caption 90, value 50 and label 50 give a top row of 144 and a stop button at
    // 178 ending at 200, so the panel is 200 + 8 = 208 wide.
    const int valueLeft = lblTimeRemainingCaption->width() + ValueSpacing;
    const int topRight = lblTimeRemainingValue->isHidden() ? lblTimeRemainingCaption->width()
                                                           : valueLeft + lblTimeRemainingValue->width();
    const int barLeft = lblProgress->width() + ValueSpacing;
    const int stopLeft = barLeft + ProgressWidth + ValueSpacing;
    const int rowMiddle = RowTops[1] + lblProgress->height() / 2;
    const int statusWidth = std::max(topRight, stopLeft + tbtnStopAnalyse->width()) + StatusPanelMargin;
    // The thumbnail panel ends where pnStatus begins when that shows, otherwise at the frame's
    // end.
    int right = pnMain->width();
    if (!pnStatus->isHidden())
        right -= statusWidth;
    Place(pnStatus, QRect(pnMain->width() - statusWidth, GradientHeight, statusWidth, panelHeight));
    Place(lblTimeRemainingCaption, QRect(QPoint(0, RowTops[0]), lblTimeRemainingCaption->size()));
    Place(lblTimeRemainingValue, QRect(QPoint(valueLeft, RowTops[0]), lblTimeRemainingValue->size()));
    Place(lblProgress, QRect(QPoint(0, RowTops[1]), lblProgress->size()));
    Place(pgProgress, QRect(barLeft, rowMiddle - ProgressHeight / 2, ProgressWidth, ProgressHeight));
    Place(tbtnStopAnalyse, QRect(QPoint(stopLeft, rowMiddle - tbtnStopAnalyse->height() / 2), tbtnStopAnalyse->size()));

    // pnThumbnails: its progress along the bottom row, left of pnStatus when that shows.
    lblThumbnails->adjustSize();
    const int thumbBarLeft = lblThumbnails->width() + ValueSpacing;
    const int abortLeft = thumbBarLeft + ProgressWidth + ValueSpacing;
    const int thumbMiddle = RowTops[1] + lblThumbnails->height() / 2;
    const int thumbWidth = abortLeft + sbtnThumbnailsAbort->width() + StatusPanelMargin;
    Place(pnThumbnails, QRect(right - thumbWidth, GradientHeight, thumbWidth, panelHeight));
    Place(lblThumbnails, QRect(QPoint(0, RowTops[1]), lblThumbnails->size()));
    Place(pgThumbnails, QRect(thumbBarLeft, thumbMiddle - ProgressHeight / 2, ProgressWidth, ProgressHeight));
    Place(sbtnThumbnailsAbort,
          QRect(QPoint(abortLeft, thumbMiddle - sbtnThumbnailsAbort->height() / 2), sbtnThumbnailsAbort->size()));
}

// Realign runs first so the rectangles are current. Panels are then hidden from the last backwards
// until one fits, so earlier panels stay and pnInfo[0] is never hidden here.
void TfrStatusBar::CheckPanelsVisible()
{
    Realign();
    for (int p = 1; p < StatusPanels; ++p)
        pnInfo[p]->show();
    int room = pnMain->width();
    if (!pnStatus->isHidden())
        room -= pnStatus->width();
    if (!pnThumbnails->isHidden())
        room -= pnThumbnails->width();
    for (int p = StatusPanels - 1; p >= 1; --p) {
        // right() is the last pixel, hence +1: x 400 width 300 gives 700, which fits a room of
        // 700.
        if (LogicalRect(pnInfo[p]).right() + 1 <= room)
            break;
        pnInfo[p]->hide();
    }
}

// Every width change realigns at once, since all the panels start after the picture.
void TfrStatusBar::SetImageWidth(int Width)
{
    FImageWidth = Width;
    Realign();
}

// ---- pictures ------------------------------------------------------------------------------

void TfrStatusBar::ClearPictures()
{
    imgMain->Clear();
    imgMain->hide();
    imgIcon->clear();
    FIconIndex = -1;
}

void TfrStatusBar::StartSearchAnimation()
{
    // While the clock is paused the animation is not started; TimeContinue starts it again.
    if (FClock.IsPaused())
        return;
    frmSearchImage->StartSearch(FileIcons().Icon(FSearchIcon), FromQColor(pnMain->palette().color(QPalette::Window)));
}

void TfrStatusBar::StopSearchAnimation()
{
    frmSearchImage->StopSearch();
}

// The picture area takes the search frame's width. The icon and moving flag are kept so a later
// start or TimeContinue can redraw or restart the animation.
void TfrStatusBar::ShowSearch(int IconIndex, bool CanMove)
{
    ClearPictures();
    imgIcon->hide();
    SetImageWidth(frmSearchImage->width());
    CheckPanelsVisible();
    FSearchIcon = IconIndex;
    FSearchMoving = CanMove;
    if (CanMove)
        StartSearchAnimation();
    else
        StopSearchAnimation();
    frmSearchImage->show();
    frmSearchImage->update();
}

// Any search frame or photo is removed first. A negative index leaves the picture area empty.
void TfrStatusBar::ChangeIcon(int IconIndex)
{
    StopSearchAnimation();
    FSearchMoving = false;
    frmSearchImage->hide();
    ClearPictures();
    if (IconIndex < 0)
        return;
    FIconIndex = IconIndex;
    // imgIcon sits at logical x 0, so the area becomes 48 wide.
    SetImageWidth(LogicalRect(imgIcon).left() + IconSize);
    QPixmap icon = FileIcons().Icon(IconIndex).pixmap(IconSize, IconSize);
    // The picture fills its place, as a 48-pixel image would, also when only a smaller
    // one exists.
    if (!icon.isNull() && icon.width() < IconSize && icon.height() < IconSize)
        icon = icon.scaled(IconSize, IconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (blnRightToLeft)
        icon = icon.transformed(QTransform().scale(-1, 1));
    imgIcon->setPixmap(icon);
    imgIcon->show();
    CheckPanelsVisible();
}

// The preview width for a picture 40 high, between 48 and 100. Examples: 30x20 gives 48; 400x100
// gives 100, since 4.0 > 2.5; 300x200 gives 60; 100x400 gives 10, raised to 48.
int TfrStatusBar::PhotoWidth(int Width, int Height)
{
    if (Width <= 0 || Height <= 0)
        return 0;
    if (Width <= IconSize && Height <= PhotoHeight)
        return IconSize;
    if (Width / 100.0 > Height / double(PhotoHeight))
        return 100;
    return std::clamp(int(std::trunc(double(PhotoHeight) / Height * Width)), IconSize, 100);
}

// Photos are ignored during analysis, recovery and search. An empty image shows the photo icon
// instead.
void TfrStatusBar::SetPhotoPreview(const QImage &anImage, QSize FullSize)
{
    if (blnAnalysing || blnRecovering || blnSearching)
        return;
    try {
        if (anImage.width() <= 0 || anImage.height() <= 0) {
            ChangeIcon(aPhotoIndex);
            return;
        }
        // The preview appears only when the setting allows it, but the resolution row below is
        // written either way. A width of 60 makes the area 60 + 3 + 8 = 71.
        if (Main_PreviewInStatusBar) {
            StopSearchAnimation();
            FSearchMoving = false;
            frmSearchImage->hide();
            imgIcon->clear();
            imgIcon->hide();
            FIconIndex = -1;
            const int width = PhotoWidth(anImage.width(), anImage.height());
            SetImageWidth(width + PhotoLeft + 8);
            imgMain->SetPicture(anImage, pnMain->palette().color(QPalette::Window),
                                QRect(PhotoLeft, (pnImage->height() - PhotoHeight) / 2, width, PhotoHeight));
            imgMain->show();
        }
        // A valid full size is preferred, since the image passed in may be reduced.
        const QSize resolution = FullSize.isValid() ? FullSize : anImage.size();
        SetResolutionRow(resolution.width(), resolution.height());
        CheckPanelsVisible();
    } catch (...) {
    }
}

// Same guard as SetPhotoPreview; sizes of zero or less are also dropped.
void TfrStatusBar::SetPhotoResolution(int Width, int Height)
{
    if (blnAnalysing || blnRecovering || blnSearching || Width <= 0 || Height <= 0)
        return;
    try {
        SetResolutionRow(Width, Height);
        CheckPanelsVisible();
    } catch (...) {
    }
}

void TfrStatusBar::SetResolutionRow(int Width, int Height)
{
    // Writes only into a row ChangeHint reserved that still exists; 1920 by 1080 shows as "1920 x
    // 1080".
    if (PhotoResolutionPos >= 0 && PhotoResolutionPos < StatusRows && PhotoResolutionPos < int(FStatusItems.size())) {
        TStatusItem &item = FStatusItems[size_t(PhotoResolutionPos)];
        item = {StatusBar[35], QStringLiteral("%1 x %2").arg(Width).arg(Height)};
        ShowRow(PhotoResolutionPos);
    }
}

// ---- analysis progress ---------------------------------------------------------------------

void TfrStatusBar::StartAnalyse(int IconIndex)
{
    // While the separate analysis window shows, the status bar does not show analysis progress.
    if (AnalyseProgressShowing())
        return;
    ShowSearch(IconIndex, true);
    FAnalysing = true;
    FAnalysePosition = 0;
    // The value stays hidden until the timer has a first estimate; until then the caption shows
    // StatusBar[39].
    lblTimeRemainingValue->hide();
    lblTimeRemainingCaption->setText(StatusBar[39]);
    pnStatus->show();
    CheckPanelsVisible();
    pgProgress->SetShowInTaskbar(true);
    FClock.Start();
    if (!FClock.IsPaused())
        tmrTimeRemaining->start();
}

// The progress is reset to 0 before hiding, so the next analysis starts from an empty bar.
void TfrStatusBar::StopAnalyse()
{
    FAnalysing = false;
    tmrTimeRemaining->stop();
    SetAnalyseProgress(0);
    pnStatus->hide();
    CheckPanelsVisible();
    pgProgress->SetShowInTaskbar(false);
}

void TfrStatusBar::SetAnalyseProgress(double NewPosition)
{
    // The negated test also catches a value that is not a number, which fails every comparison.
    if (!(NewPosition >= 0))  // also a value that is not a number
        NewPosition = 0;
    if (NewPosition > 1)
        NewPosition = 1;
    FAnalysePosition = NewPosition;
    // Truncation gives 0.456 as 45. An unchanged percent or a running recovery leaves the bar as
    // it is, but FAnalysePosition is still updated for the time estimate.
    const int percent = int(std::trunc(NewPosition * 100));
    if (percent == pgProgress->value() || blnRecovering)
        return;
    pgProgress->setValue(percent);
    pgProgress->setToolTip(QStringLiteral("%1%").arg(percent));
    UpdateMainCaption(percent);
}

void TfrStatusBar::tmrTimeRemainingTimer()
{
    // A negative estimate leaves the labels unchanged; the first usable one swaps the caption and
    // shows the value.
    const qint64 remaining = EstimateRemainingSeconds(FClock.ElapsedSeconds(), FAnalysePosition);
    if (remaining < 0)
        return;
    lblTimeRemainingCaption->setText(StatusBar[38]);
    lblTimeRemainingValue->setText(FormatTimeRemaining(remaining));
    lblTimeRemainingValue->show();
    CheckPanelsVisible();
}

void TfrStatusBar::TimePause()
{
    // Acts only when Pause reports a change, so a second pause does nothing.
    if (!FClock.Pause())
        return;
    tmrTimeRemaining->stop();
    StopSearchAnimation();
}

void TfrStatusBar::TimeContinue()
{
    if (!FClock.Continue())
        return;
    // Only an animation that was moving moves again: the still picture after a search stays.
    if (!frmSearchImage->isHidden() && FSearchMoving)
        StartSearchAnimation();
    if (FAnalysing)
        tmrTimeRemaining->start();
}

// ---- thumbnails ----------------------------------------------------------------------------

void TfrStatusBar::ThumbnailStart()
{
    pnThumbnails->show();
    CheckPanelsVisible();
}

void TfrStatusBar::ThumbnailStop()
{
    pnThumbnails->hide();
    CheckPanelsVisible();
}

// Clamped like SetAnalyseProgress, but no position is kept because no time is estimated for
// thumbnails.
void TfrStatusBar::ThumbnailProgress(double NewPosition)
{
    if (!(NewPosition >= 0))
        NewPosition = 0;
    if (NewPosition > 1)
        NewPosition = 1;
    const int percent = int(std::trunc(NewPosition * 100));
    if (percent == pgThumbnails->value())
        return;
    pgThumbnails->setValue(percent);
    pgThumbnails->setToolTip(QStringLiteral("%1%").arg(percent));
}

// ---- language and colours ------------------------------------------------------------------

void TfrStatusBar::ChangeLanguage()
{
    if (!StatusBar[0].isEmpty())
        lblProgress->setText(StatusBar[0]);
    if (!StatusBar[38].isEmpty())
        lblTimeRemainingCaption->setText(StatusBar[38]);
    if (!StatusBar[40].isEmpty())
        lblThumbnails->setText(StatusBar[40]);
    CheckPanelsVisible();
}

void TfrStatusBar::ChangeColors(bool VistaStyle)
{
    const TColor face = SystemColor(TSystemColor::BtnFace);
    const TColor tint = SystemColor(TSystemColor::GradientInactiveCaption);
    // In the Vista style the background is blended from the button face and the inactive caption
    // colour, otherwise it is the button face. The gradient runs from a darker start down to the
    // background.
    const TColor base = VistaStyle ? DarkenColor(BlendColors(face, tint, 70), -3) : face;
    const TColor start = VistaStyle ? DarkenColor(tint, 4) : DarkenColor(face, 10);
    QPalette p = pnMain->palette();
    p.setColor(QPalette::Window, ToQColor(base));
    pnMain->setPalette(p);
    tbGradient->SetColors(ToQColor(start), ToQColor(DarkenColor(base, -2)));

    auto paint = [](QLabel *Label, TColor Color) {
        QPalette lp = Label->palette();
        lp.setColor(QPalette::WindowText, ToQColor(Color));
        Label->setPalette(lp);
    };
    // Row 1, the progress labels and rows 2 and above get caption or value colours; row 0 keeps
    // its palette.
    for (QLabel *l : {arCaptions[1], arValues[1], lblThumbnails, lblTimeRemainingCaption, lblProgress})
        paint(l, CaptionTextColor);
    for (int r = 2; r < StatusRows; ++r) {
        paint(arCaptions[r], CaptionTextColor);
        paint(arValues[r], ValueTextColor);
    }
    paint(lblTimeRemainingValue, ValueTextColor);
}

// The button takes the action's icon, tooltip and trigger, so the stop command is defined outside.
void TfrStatusBar::SetStopAction(QAction *Action)
{
    tbtnStopAnalyse->setDefaultAction(Action);
}
