/*
 * Builds the disk map panel: a header with a close button, a scroll area with one
 * TfrDiskManagerDrive band per disk or mounted image, and a legend that can be shown or hidden.
 * UpdateDrives rebuilds the bands from Drives and wires each band's callbacks back into this
 * frame. The frame then handles selection, arrow moves between bands, wheel scrolling, the context
 * menu and opening. The scroll content FBands is the one focus stop: its event filter turns key
 * presses, focus changes and the menu key into band calls. Host.GetAction supplies the main
 * window's actions; without it no action runs and the menu stays empty. The frame's maximum height
 * follows FMaxHeight, so it is never taller than its bands plus the legend.
 */
#include "ui/uDiskManager.h"

#include "_shared_units/units/widgets/uBitmaps.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"
#include "engine/e_uDriveTexts.h"
#include "engine/e_uDrives.h"
#include "ui/uDiskManagerDrive.h"
#include "ui/uDiskManagerLayout.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// The flat button that shows and hides the legend: a small arrow pointing where the legend
// goes.
class TLegendButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    // True draws the arrow pointing down. actLegendExecute sets it from blnLegend, so the arrow
    // points down while the legend is shown.
    bool ArrowDown = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Window text colour under the mouse, gray otherwise; enterEvent and leaveEvent repaint so
        // the colour follows the mouse.
        const QColor c = ToQColor(underMouse() ? SystemColor(TSystemColor::WindowText) : SystemColor(TSystemColor::GrayText));
        const int cx = width() / 2, cy = height() / 2;
        // For cx 20 the down arrow spans x 17 to 23 on row cy-1 with its tip at (20, cy+2): 6 px
        // wide and 3 px tall. The up arrow is the same shape flipped.
        const QPoint down[3] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
        const QPoint up[3] = {{cx - 3, cy + 2}, {cx + 3, cy + 2}, {cx, cy - 1}};
        p.setPen(c);
        p.setBrush(c);
        p.drawPolygon(ArrowDown ? down : up, 3);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

namespace {

// A panel in the map's panel colour.
class TColorPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The colour is read on every paint, so ChangeColors only has to call update().
        p.fillRect(rect(), ToQColor(PanelColor));
    }
};

// A legend marker: the corner triangle of a file system on transparent ground.
QPixmap LegendMarker(TFileSystemMark Mark)
{
    const int w = 16, h = 16;
    // RGB32 has no alpha channel, so the marker is drawn on white and gets its transparency only
    // from MakeBitmapTransparent afterwards.
    QImage marker(w, h, QImage::Format_RGB32);
    marker.fill(Qt::white);
    QPainter p(&marker);
    p.setPen(QColor(0xFC, 0xFC, 0xFC));
    p.setBrush(FileSystemMarkColor(Mark));
    // The corner points are (6,16), (16,6) and (16,16): a triangle with 10 px legs, the same shape
    // a band draws in a volume cell's corner.
    const QPoint corner[3] = {{w - 10, h}, {w, h - 10}, {w, h}};
    p.drawPolygon(corner, 3);
    p.end();
    WhitenBitmapMargins(marker);
    MakeBitmapTransparent(marker);
    return QPixmap::fromImage(marker);
}

}  // namespace

TfrDiskManager::TfrDiskManager(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frDiskManager"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    cbHeader = new TColorPanel(this);
    cbHeader->setObjectName(QStringLiteral("cbHeader"));
    cbHeader->setFixedHeight(HeaderHeight);
    auto *header = new QHBoxLayout(cbHeader);
    header->setContentsMargins(6, 0, 4, 0);
    lblHeader = new QLabel(QStringLiteral("Disk manager"), cbHeader);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    sbtnClose = new QToolButton(cbHeader);
    sbtnClose->setObjectName(QStringLiteral("sbtnClose"));
    sbtnClose->setAutoRaise(true);
    sbtnClose->setFixedSize(16, 16);
    sbtnClose->setIconSize(QSize(10, 10));
    sbtnClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    sbtnClose->setFocusPolicy(Qt::NoFocus);
    // The close button goes through RunAction, so it does nothing when the host has no
    // actDiskManager action or the action is disabled.
    connect(sbtnClose, &QToolButton::clicked, this, [this] { RunAction("actDiskManager"); });
    header->addWidget(lblHeader);
    header->addStretch(1);
    header->addWidget(sbtnClose);
    layout->addWidget(cbHeader);

    sbMain = new QScrollArea(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setFrameShape(QFrame::NoFrame);
    sbMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbMain->setWidgetResizable(true);
    sbMain->setFocusPolicy(Qt::NoFocus);
    // FBands is created without a parent; setWidget below hands it to the scroll area. StrongFocus
    // and the event filter make it the widget that receives keys and focus for the whole map.
    FBands = new QWidget;
    FBands->setObjectName(QStringLiteral("pnBands"));
    FBands->setFocusPolicy(Qt::StrongFocus);
    FBands->installEventFilter(this);
    FBandsLayout = new QVBoxLayout(FBands);
    // The top margin is BandSpacing and the gap between bands is twice that. The trailing stretch
    // keeps the bands at the top, and UpdateDrives inserts each band before it.
    FBandsLayout->setContentsMargins(0, BandSpacing, 0, 0);
    FBandsLayout->setSpacing(2 * BandSpacing);
    FBandsLayout->addStretch(1);
    sbMain->setWidget(FBands);
    layout->addWidget(sbMain, 1);
    // GetMaxHeight adds this same BandsBottomMargin, so the height limit covers this gap.
    layout->addSpacing(BandsBottomMargin);

    pnLegendShow = new TColorPanel(this);
    pnLegendShow->setObjectName(QStringLiteral("pnLegendShow"));
    pnLegendShow->setFixedHeight(LegendShowHeight);
    auto *legendShow = new QHBoxLayout(pnLegendShow);
    legendShow->setContentsMargins(0, 0, 0, 0);
    sbtnMenuShow = new TLegendButton(pnLegendShow);
    sbtnMenuShow->setObjectName(QStringLiteral("sbtnMenuShow"));
    sbtnMenuShow->setFixedSize(40, LegendShowHeight);
    sbtnMenuShow->setFocusPolicy(Qt::NoFocus);
    sbtnMenuShow->setCursor(Qt::PointingHandCursor);
    legendShow->addStretch(1);
    legendShow->addWidget(sbtnMenuShow);
    legendShow->addStretch(1);
    layout->addWidget(pnLegendShow);

    pnLegend = new TColorPanel(this);
    pnLegend->setObjectName(QStringLiteral("pnLegend"));
    pnLegend->setFixedHeight(LegendHeight);
    auto *legend = new QHBoxLayout(pnLegend);
    legend->setContentsMargins(0, 0, 8, 0);
    legend->setSpacing(0);
    // The marks, names and lblLegend entries share their index. The names only build object names;
    // the label texts come from ChangeLanguage.
    const TFileSystemMark marks[5] = {fmNTFS, fmFAT, fmLinux, fmOther, fmDamaged};
    const char *names[5] = {"NTFS", "FAT", "Linux", "OtherOS", "DamagedPartition"};
    QFont small = font();
    small.setPixelSize(11);
    for (int i = 0; i < 5; ++i) {
        // 8 px before the first entry, 48 px between entries, then 4 px between each marker and
        // its text.
        legend->addSpacing(i == 0 ? 8 : 48);
        auto *picture = new QLabel(pnLegend);
        picture->setObjectName(QStringLiteral("img") + QLatin1String(names[i]));
        picture->setFixedSize(16, 16);
        picture->setPixmap(LegendMarker(marks[i]));
        lblLegend[i] = new QLabel(pnLegend);
        lblLegend[i]->setObjectName(QStringLiteral("lbl") + QLatin1String(names[i]));
        lblLegend[i]->setFont(small);
        QPalette pal = lblLegend[i]->palette();
        pal.setColor(QPalette::WindowText, Qt::gray);
        lblLegend[i]->setPalette(pal);
        legend->addWidget(picture);
        legend->addSpacing(4);
        legend->addWidget(lblLegend[i]);
    }
    legend->addStretch(1);
    layout->addWidget(pnLegend);
    // The legend starts hidden, matching blnLegend's initial false.
    pnLegend->hide();
    // The header and the legend are cut on a narrow map rather than widen the window's centre.
    for (QWidget *panel : {cbHeader, pnLegendShow, pnLegend})
        panel->setMinimumWidth(1);

    actLegend = new QAction(this);
    actLegend->setObjectName(QStringLiteral("actLegend"));
    actLegend->setCheckable(true);
    connect(actLegend, &QAction::triggered, this, &TfrDiskManager::actLegendExecute);
    // The action is checkable, but actLegendExecute toggles blnLegend itself and then sets the
    // checked state, so blnLegend is what counts.
    connect(sbtnMenuShow, &QAbstractButton::clicked, actLegend, &QAction::trigger);

    // Colours and texts are applied once here; the same methods are called again when the scheme
    // or language changes.
    ChangeColors();
    ChangeLanguage();
}

void TfrDiskManager::ChangeColors()
{
    QPalette headerPalette = lblHeader->palette();
    headerPalette.setColor(QPalette::WindowText, ToQColor(HeaderTextColor));
    lblHeader->setPalette(headerPalette);
    // The panels paint with PanelColor on each paint, so a repaint is all they need.
    for (QWidget *panel : {cbHeader, pnLegendShow, pnLegend})
        panel->update();
}

TfrDiskManager::~TfrDiskManager() = default;

void TfrDiskManager::ChangeLanguage()
{
    // An empty language text leaves the current text in place, e.g. the English "Disk manager"
    // header.
    auto set = [](const QString &text, const auto &apply) {
        if (!text.isEmpty())
            apply(text);
    };
    set(Menu[75], [this](const QString &t) { lblHeader->setText(t); });
    set(Menu[77], [this](const QString &t) { sbtnClose->setToolTip(t); });
    set(DiskManager[blnLegend ? 1 : 0], [this](const QString &t) { sbtnMenuShow->setToolTip(t); });
    // The first three file system names are fixed; only "other" and "damaged" come from the
    // language.
    lblLegend[0]->setText(QStringLiteral("NTFS"));
    lblLegend[1]->setText(QStringLiteral("FAT"));
    lblLegend[2]->setText(QStringLiteral("Linux"));
    lblLegend[3]->setText(DiskManager[6]);
    lblLegend[4]->setText(DiskManager[7]);
}

void TfrDiskManager::ClearBands()
{
    // A band may be the one whose click or key led here: it goes once its event is done,
    // and tells nobody anything meanwhile.
    for (TfrDiskManagerDrive *band : PhysicalDrives) {
        // After the callbacks are cleared and the band is hidden, the old band can neither call
        // into the frame nor be seen. Clearing the vector and FMaxHeight then lifts the height
        // limit until the new bands are measured.
        band->OnVolumeNumberChanged = nullptr;
        band->OnSelectNextPhysicalDrive = nullptr;
        band->OnMouseWeel = nullptr;
        band->OnPopup = nullptr;
        band->OnOpen = nullptr;
        FBandsLayout->removeWidget(band);
        band->hide();
        band->deleteLater();
    }
    PhysicalDrives.clear();
    FMaxHeight = 0;
    FMountedDrivesCount = 0;
}

void TfrDiskManager::UpdateDrives(int CanSelectNumber)
{
    ClearBands();
    std::vector<int> heights;
    // Disks and images are counted from 1, as the tree names the machine's disks ("Disk 1"),
    // images apart from disks.
    int disks = 0;
    // The loop index i is the drive number that the band and SelectDrive work with.
    for (int i = 0; i < Drives.Count(); ++i) {
        // Disks and every mounted image: one without a partition table is its own volume.
        if (!Drives.IsPhysical(i) && !Drives.IsMounted(i))
            continue;
        // Images use FMountedDrivesCount, which ClearBands resets, and disks a local count. The
        // list disk, image, disk gives disk 1, image 1, disk 2.
        const QString title = Drives.IsMounted(i) ? FormatText(DiskManager[3], {QString::number(++FMountedDrivesCount)})
                                                  : FormatText(DiskManager[2], {QString::number(++disks)});
        auto *band = new TfrDiskManagerDrive(FBands);
        const int index = int(PhysicalDrives.size());
        band->setObjectName(QStringLiteral("frDiskManagementDrive%1").arg(index));
        band->setFocusPolicy(Qt::ClickFocus);
        // With FBands as focus proxy, a click on a band focuses the map's single focus stop;
        // ChangeFocus starts the band in the map's current focus look.
        band->setFocusProxy(FBands);
        band->SetPhysicalDriveNumber(i, title);
        band->ChangeFocus(FBands->hasFocus());
        band->OnVolumeNumberChanged = [this](TfrDiskManagerDrive *sender, int n) { SelectDrive(sender, n); };
        band->OnSelectNextPhysicalDrive = [this](TfrDiskManagerDrive *sender, bool down, bool first) {
            SelectNextPhysicalDrive(sender, down, first);
        };
        // step is +1 or -1 and moves the scroll bar by its singleStep: +1 scrolls down.
        band->OnMouseWeel = [this](TfrDiskManagerDrive *, int step) {
            QScrollBar *bar = sbMain->verticalScrollBar();
            bar->setValue(bar->value() + step * bar->singleStep());
        };
        band->OnPopup = [this](const QPoint &at) { ShowPopup(at); };
        band->OnOpen = [this] { RunAction("actOpen"); };
        // Inserted at count()-1, so each band goes before the trailing stretch and keeps list
        // order.
        FBandsLayout->insertWidget(FBandsLayout->count() - 1, band);
        PhysicalDrives.push_back(band);
        // Read after SetPhysicalDriveNumber has fixed the band's height from its line count.
        heights.push_back(band->height());
    }
    sbMain->verticalScrollBar()->setValue(0);
    FMaxHeight = BandsMaxHeight(heights);
    // Sender is the frame, not a band, so rebuilding never reports a choice back through
    // OnDriveNumberChanged.
    SelectDrive(this, CanSelectNumber);
    // Called only now, because Resize depends on FMaxHeight, which is set from the new bands.
    Resize();
}

void TfrDiskManager::SelectDrive(QObject *Sender, int aDriveNumber)
{
    // Stored even when there are no bands.
    FSelectedDrive = aDriveNumber;
    if (PhysicalDrives.empty())
        return;
    for (size_t i = 0; i < PhysicalDrives.size(); ++i)
        if (PhysicalDrives[i]->SetVolumeNumber(aDriveNumber, true)) {
            if (i == 0)
                sbMain->verticalScrollBar()->setValue(0);
            else
                sbMain->ensureWidgetVisible(PhysicalDrives[i], 0, 0);
        }
    if (qobject_cast<TfrDiskManagerDrive *>(Sender) && OnDriveNumberChanged)
        OnDriveNumberChanged(aDriveNumber);
}

int TfrDiskManager::GetMaxHeight() const
{
    // GetMaxHeight adds the bands' height, the legend button row, the bottom gap and, only while
    // the legend is on, the legend panel.
    return FMaxHeight + LegendShowHeight + BandsBottomMargin + (blnLegend ? LegendHeight : 0);
}

void TfrDiskManager::SetPanelHeight(int Height)
{
    auto *splitter = qobject_cast<QSplitter *>(parentWidget());
    const int index = splitter ? splitter->indexOf(this) : -1;
    // Outside a splitter, or as the splitter's first pane (index 0, no pane above), the frame is
    // resized directly.
    if (index <= 0) {
        resize(width(), Height);
        return;
    }
    // The pane above gives or takes the difference.
    QList<int> sizes = splitter->sizes();
    // With sizes [300, 150] and Height 200, delta is 50 and the sizes become [250, 200]. The pane
    // above never goes below 0.
    const int delta = Height - sizes[index];
    sizes[index] = Height;
    sizes[index - 1] = std::max(0, sizes[index - 1] - delta);
    splitter->setSizes(sizes);
}

void TfrDiskManager::Resize()
{
    // FMaxHeight 0 means no bands, so the height limit is removed.
    if (FMaxHeight == 0) {
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    const int max = GetMaxHeight();
    // The limit never goes below minimumHeight, which keeps the maximum valid.
    setMaximumHeight(std::max(max, minimumHeight()));
    if (height() > max)
        SetPanelHeight(max);
}

void TfrDiskManager::actLegendExecute()
{
    // Read before the toggle, because GetMaxHeight depends on blnLegend.
    const bool atMax = FMaxHeight != 0 && height() >= GetMaxHeight();
    blnLegend = !blnLegend;
    pnLegendShow->hide();
    pnLegend->setVisible(blnLegend);
    pnLegendShow->show();
    actLegend->setChecked(blnLegend);
    sbtnMenuShow->ArrowDown = blnLegend;
    sbtnMenuShow->update();
    // Like ChangeLanguage, an empty text leaves the old tooltip.
    if (!DiskManager[blnLegend ? 1 : 0].isEmpty())
        sbtnMenuShow->setToolTip(DiskManager[blnLegend ? 1 : 0]);
    if (blnLegend) {
        // The limit grows by the legend; a map that showed every band keeps showing them all.
        if (FMaxHeight != 0)
            setMaximumHeight(std::max(GetMaxHeight(), minimumHeight()));
        if (atMax)
            SetPanelHeight(GetMaxHeight());
    } else {
        // Hiding lowers the limit; Resize shrinks the panel if it is now taller than that limit.
        Resize();
    }
}

void TfrDiskManager::FrameEnter()
{
    for (TfrDiskManagerDrive *band : PhysicalDrives)
        band->ChangeFocus(true);
}

void TfrDiskManager::FrameExit()
{
    for (TfrDiskManagerDrive *band : PhysicalDrives)
        band->ChangeFocus(false);
}

// Returns the first band that holds a marked volume, or null when nothing on the map is selected.
TfrDiskManagerDrive *TfrDiskManager::ActiveBand() const
{
    for (TfrDiskManagerDrive *band : PhysicalDrives)
        if (band->FSelectedVolume >= 0)
            return band;
    return nullptr;
}

void TfrDiskManager::SelectNextPhysicalDrive(TfrDiskManagerDrive *Sender, bool Down, bool SelectFirstCell)
{
    // A sender that is no longer among the bands is ignored.
    const auto at = std::find(PhysicalDrives.begin(), PhysicalDrives.end(), Sender);
    if (at == PhysicalDrives.end())
        return;
    const std::ptrdiff_t i = at - PhysicalDrives.begin();
    // Going down from the last band, or up from the first, does nothing. Moving down enters the
    // next band at its first line; moving up enters the previous band at its last line.
    if (Down && i + 1 < std::ptrdiff_t(PhysicalDrives.size()))
        PhysicalDrives[size_t(i + 1)]->SelectSell(true, SelectFirstCell);
    else if (!Down && i > 0)
        PhysicalDrives[size_t(i - 1)]->SelectSell(false, SelectFirstCell);
}

void TfrDiskManager::RunAction(const char *Name)
{
    if (!Host.GetAction)
        return;
    // Missing or disabled actions are not triggered.
    if (QAction *a = Host.GetAction(QString::fromLatin1(Name)); a && a->isEnabled())
        a->trigger();
}

bool TfrDiskManager::KeyDown(int Key)
{
    // Delete is always consumed, even when no action runs. The close action is tested for
    // visibility and the unmount action for being enabled.
    if (Key == Qt::Key_Delete) {
        // A virtual partition is closed; else an image is unmounted.
        QAction *close = Host.GetAction ? Host.GetAction(QStringLiteral("actCloseVirtualPartition")) : nullptr;
        QAction *unmount = Host.GetAction ? Host.GetAction(QStringLiteral("actUnmountImage")) : nullptr;
        if (close && close->isVisible())
            close->trigger();
        else if (unmount && unmount->isEnabled())
            unmount->trigger();
        return true;
    }
    // Any other key returns false, so the event filter passes it on.
    if (Key != Qt::Key_Left && Key != Qt::Key_Right && Key != Qt::Key_Up && Key != Qt::Key_Down)
        return false;
    // Arrows are consumed even with no bands.
    if (PhysicalDrives.empty())
        return true;
    TfrDiskManagerDrive *band = ActiveBand();
    if (!band) {
        // Nothing chosen yet: the first disk.
        PhysicalDrives.front()->SelectSell(true, true);
        return true;
    }
    return band->KeyDown(Key);
}

void TfrDiskManager::ShowPopup(const QPoint &GlobalPos)
{
    // The menu is built once, on first use, from the host's actions. Since it holds those same
    // actions, their enabled state stays current. Missing actions are skipped; separators are kept
    // anyway.
    if (!pmMain) {
        pmMain = new QMenu(this);
        pmMain->setObjectName(QStringLiteral("pmMain"));
        static const char *items[] = {"actOpen",         "actReopen",     "-", "actFindPartitions", "actCreateVirtualPartition",
                                      "actCloseVirtualPartition", "-", "actCreateImage", "actMountImage", "actUnmountImage",
                                      "-",               "actHexViewer",  "-", "actProperties"};
        for (const char *name : items) {
            if (name[0] == '-') {
                pmMain->addSeparator();
                continue;
            }
            if (QAction *a = Host.GetAction ? Host.GetAction(QString::fromLatin1(name)) : nullptr)
                pmMain->addAction(a);
        }
    }
    pmMain->popup(GlobalPos);
}

bool TfrDiskManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FBands) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            // With Ctrl, Alt or Meta held, the key is left to normal handling such as shortcuts.
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                break;
            if (KeyDown(key->key()))
                return true;
            break;
        }
        // Focus changes only switch the bands' focused or unfocused look.
        case QEvent::FocusIn: FrameEnter(); break;
        case QEvent::FocusOut: FrameExit(); break;
        case QEvent::ContextMenu: {
            // A right click has shown its menu when it went down; the menu key shows the
            // chosen cell's.
            if (static_cast<QContextMenuEvent *>(event)->reason() != QContextMenuEvent::Keyboard)
                return true;
            TfrDiskManagerDrive *band = ActiveBand();
            if (!band)
                break;
            // The cell rect is in band coordinates. An empty rect, such as a cell too narrow to
            // have width, puts the menu at the band's top-left corner.
            const QRect cell = band->CellRect(band->FCurrentLine, band->CurrentCol(band->FCurrentLine));
            ShowPopup(band->mapToGlobal(cell.isEmpty() ? QPoint(0, 0) : cell.center()));
            return true;
        }
        default: break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
