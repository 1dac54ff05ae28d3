/*
 * Draws and handles one band of the disk map: a disk cell on the left and lines of volume cells
 * sized by their share of the disk, all taken from the Drives list. SetPhysicalDriveNumber
 * collects the disk's volumes and arranges them into Lines with BuildLines and SetShares. It also
 * caches each cell's texts in FInfo and fixes the band's height from its line count. CellRect
 * recomputes the column widths on each call, so painting, hit-testing and hints follow the current
 * width. Selection lives in FSelectedVolume and FCurrentLine: SelectCell reports a choice through
 * OnVolumeNumberChanged, while SetVolumeNumber only marks. Mouse, wheel, double-click and
 * arrow-key results go to the owner through the On... callbacks.
 */
#include "ui/uDiskManagerDrive.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"
#include "engine/e_uDriveEnum.h"
#include "engine/e_uDrives.h"
#include "engine/e_uOtherFileSystems.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "ui/uFolderTreeIcons.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

namespace {

// Cells draw their pictures and texts in work areas inset from the cell's edges.
constexpr int FrameInset = 3;    // the volume's frame
constexpr int ContentInset = 10; // the volume's icon and texts
constexpr int DiskContentX = 8;  // the disk's icon and texts
constexpr int MinContent = 20;   // a volume cell this small or smaller shows its frame only

QString Joined(const QString &A, const QString &B)
{
    return QStringLiteral("%1, %2").arg(A, B);
}

}  // namespace

TFileSystemMark FileSystemMark(const TDriveInfo &Drive)
{
    // A volume whose file system was recognised, though not read, is drawn in its family's
    // colour; only one that nothing recognises is marked damaged.
    TDriveSystem system = Drive.DriveSystem;
    // A file system known only by its other-system name is mapped by that name. A name that maps
    // to nothing is drawn as "other", not as damaged.
    if (const QString other = OtherSystemNameOf(Drive); !other.isEmpty()) {
        system = DriveSystemOfTypeName(other);
        if (system == dsUnknown)
            return fmOther;
    }
    switch (system) {
    // Reaching dsUnknown means no other-system name was found either, so the volume is marked
    // damaged.
    case dsUnknown: return fmDamaged;
    case dsFAT12:
    case dsFAT16:
    case dsFAT32: return fmFAT;
    case dsNTFS: return fmNTFS;
    case dsLinux: return fmLinux;
    // Any remaining TDriveSystem value is drawn as "other" in gray.
    default: return fmOther;
    }
}

QColor FileSystemMarkColor(TFileSystemMark Mark)
{
    switch (Mark) {
    case fmDamaged: return QColor(0xFF, 0x44, 0x44);
    case fmFAT: return QColor(0x00, 0xCC, 0x00);
    case fmNTFS: return QColor(0x00, 0xAA, 0xFF);
    case fmLinux: return QColor(0xEE, 0xEE, 0x00);
    default: return QColor(0xAA, 0xAA, 0xAA);
    }
}

TfrDiskManagerDrive::TfrDiskManagerDrive(QWidget *parent) : QWidget(parent)
{
    // Mouse tracking delivers moves with no button held, so the hot cell follows the pointer.
    setMouseTracking(true);
    // paintEvent fills the whole rect before anything else, which is what an opaque paint event
    // requires.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    // Clear gives an empty band one line's height, so it still takes up room.
    Clear();
}

TfrDiskManagerDrive::~TfrDiskManagerDrive() = default;

void TfrDiskManagerDrive::Clear()
{
    Lines.clear();
    FInfo.clear();
    FPhysicalDriveNumber = -1;
    FPhysicalDriveName.clear();
    FSelectedVolume = -1;
    FHighLightedLine = FHighLightedCol = -1;
    FFirstCellStateId = csNormal;
    FCurrentLine = 0;
    setFixedHeight(BandHeight(1));
}

void TfrDiskManagerDrive::SetPhysicalDriveNumber(int Value, const QString &Name)
{
    Clear();
    // A bad number, or a drive that is neither a disk nor mounted, leaves the band cleared with
    // FPhysicalDriveNumber -1.
    if (Drives.IsWrongNumber(Value) || (!Drives.IsPhysical(Value) && !Drives.IsMounted(Value))) {
        update();
        return;
    }
    FPhysicalDriveNumber = Value;
    FPhysicalDriveName = Name;
    TItems items;
    if (Drives.IsPhysical(Value)) {
        // A volume that runs past the end of a cut image is drawn as far as the disk reaches.
        const Int64 diskSectors = Drives.List[size_t(Value)].SectorsCount;
        for (int n : Drives.GetPhysicalDriveVolumes(Value, false)) {
            const TDriveInfo &d = Drives.List[size_t(n)];
            const Int64 sectors =
                diskSectors > 0 ? std::clamp<Int64>(diskSectors - d.FirstSector, 0, d.SectorsCount) : d.SectorsCount;
            InsertItem(items, TItem{n, d.FirstSector, sectors, d.Drive});
        }
    } else {
        // An image of one volume: the volume fills the whole band.
        const TDriveInfo &d = Drives.List[size_t(Value)];
        InsertItem(items, TItem{Value, d.FirstSector, d.SectorsCount, d.Drive});
    }
    Lines = BuildLines(Value, items);
    // Shares come from the disk's size and each cell's drive size, both from GetSize.
    SetShares(Lines, Drives.GetSize(Value, false), [](int n) { return Drives.GetSize(n, false); });

    // The texts are taken once: sizes may have to be read from the drive.
    auto info = [](int n, bool disk) {
        const TDriveInfo &d = Drives.List[size_t(n)];
        TCellInfo c;
        c.Caption = VisibleMarks(d.Caption);
        c.DriveIcon = d.DriveIcon;
        c.Mark = FileSystemMark(d);
        const QString size = FormatSize(false, Drives.GetSize(n, false));
        c.TypeLine = Drives.GetDriveTypeCaption(n);
        if (disk) {
            c.SizeLine = size;
            return c;
        }
        const QString system = Drives.GetSystemName(n, false);
        c.SizeLine = system.isEmpty() ? size : QStringLiteral("%1 [%2]").arg(size, system);
        if (d.IsSystem)
            c.TypeLine = Joined(c.TypeLine, DiskManager[4]);
        if (d.IsBoot)
            c.TypeLine = Joined(c.TypeLine, DiskManager[5]);
        return c;
    };
    // FInfo is keyed by drive number. For a single-volume image, Value is also its only item, so
    // that item's volume info is what the cell shows.
    for (const TItem &item : items)
        FInfo[item.aDriveNumber] = info(item.aDriveNumber, false);
    if (Drives.IsPhysical(Value))
        FInfo[Value] = info(Value, true);
    setFixedHeight(BandHeight(LineCount()));
    update();
}

std::vector<int> TfrDiskManagerDrive::ColumnCounts() const
{
    std::vector<int> counts;
    for (const TLine &line : Lines)
        counts.push_back(int(line.Cells.size()));
    return counts;
}

int TfrDiskManagerDrive::CurrentCol(int Line) const
{
    // -1 when nothing is selected, the line is out of range, or the line does not hold the
    // selected volume.
    if (FSelectedVolume < 0 || Line < 0 || Line >= LineCount())
        return -1;
    const auto &cells = Lines[size_t(Line)].Cells;
    for (size_t c = 0; c < cells.size(); ++c)
        if (cells[c].aDriveNumber == FSelectedVolume)
            return int(c);
    return -1;
}

bool TfrDiskManagerDrive::SetVolumeNumber(int NewNumber, bool CalledByOutside)
{
    Q_UNUSED(CalledByOutside);  // marking never reports back; only a user's choice does
    FSelectedVolume = -1;
    int firstLine = -1;
    // Finds the first line that holds the number. A negative number matches nothing, so it just
    // clears the mark and the method returns false.
    for (int l = 0; l < LineCount(); ++l)
        for (const TCell &cell : Lines[size_t(l)].Cells)
            if (cell.aDriveNumber == NewNumber && NewNumber >= 0 && firstLine < 0)
                firstLine = l;
    if (firstLine >= 0) {
        FSelectedVolume = NewNumber;
        // FCurrentLine is kept if its line also holds the volume; otherwise it moves to the first
        // line that does.
        if (CurrentCol(FCurrentLine) < 0)
            FCurrentLine = firstLine;
    }
    update();
    // True tells the owner that this band holds the drive and should be scrolled into view.
    return firstLine >= 0;
}

void TfrDiskManagerDrive::SelectCell(int Line, int Col)
{
    // An out-of-range cell is ignored, and nothing is reported.
    if (Line < 0 || Line >= LineCount() || Col < 0 || Col >= int(Lines[size_t(Line)].Cells.size()))
        return;
    FCurrentLine = Line;
    FSelectedVolume = Lines[size_t(Line)].Cells[size_t(Col)].aDriveNumber;
    update();
    // Reported even when the same volume is chosen again.
    if (OnVolumeNumberChanged)
        OnVolumeNumberChanged(this, FSelectedVolume);
}

void TfrDiskManagerDrive::SelectSell(bool SelectFirstLine, bool SelectFirstCell)
{
    if (Lines.empty())
        return;
    // Entering from above takes the first line, from below the last. Column 0 is the disk cell and
    // column 1 the first volume; a line with only its disk cell falls back to column 0.
    const int line = SelectFirstLine ? 0 : LineCount() - 1;
    const bool diskCell = SelectFirstCell || Lines[size_t(line)].Cells.size() == 1;
    SelectCell(line, diskCell ? 0 : 1);
}

void TfrDiskManagerDrive::ChangeFocus(bool IsFocused)
{
    if (FFocused == IsFocused)
        return;
    FFocused = IsFocused;
    update();
}

bool TfrDiskManagerDrive::KeyDown(int Key)
{
    if (Key != Qt::Key_Left && Key != Qt::Key_Right && Key != Qt::Key_Up && Key != Qt::Key_Down)
        return false;
    // MoveSelection returns either a cell in this band or a move to the previous or next band.
    const TKeyMove move = MoveSelection(Key, FCurrentLine, CurrentCol(FCurrentLine), ColumnCounts());
    switch (move.Kind) {
    case TKeyMove::kmCell: SelectCell(move.Line, move.Col); break;
    case TKeyMove::kmPreviousBand:
    case TKeyMove::kmNextBand:
        if (OnSelectNextPhysicalDrive)
            OnSelectNextPhysicalDrive(this, move.Kind == TKeyMove::kmNextBand, move.SelectFirstCell);
        break;
    case TKeyMove::kmNone: break;
    }
    // Every arrow key is consumed, even when nothing moves.
    return true;
}

// ---- geometry ----------------------------------------------------------------------------

QRect TfrDiskManagerDrive::CellRect(int Line, int Col) const
{
    // Col's upper bound is checked against the widths below.
    if (Line < 0 || Line >= LineCount() || Col < 0)
        return {};
    // The columns share the band's width minus BandMarginX on each side.
    const std::vector<int> widths = ColumnWidths(Lines[size_t(Line)], width() - 2 * BandMarginX);
    if (Col >= int(widths.size()))
        return {};
    int x = BandMarginX;
    for (int c = 0; c < Col; ++c)
        x += widths[size_t(c)];
    return QRect(x, BandMarginTop + LineHeight * Line, widths[size_t(Col)], LineHeight);
}

bool TfrDiskManagerDrive::CellAt(const QPoint &Pos, int &Line, int &Col) const
{
    Line = Col = -1;
    if (Pos.y() < BandMarginTop)
        return false;
    // Integer division picks the line from y; a y below the last line is rejected next.
    const int l = (Pos.y() - BandMarginTop) / LineHeight;
    if (l >= LineCount())
        return false;
    for (int c = 0; c < int(Lines[size_t(l)].Cells.size()); ++c)
        if (const QRect r = CellRect(l, c); !r.isEmpty() && r.contains(Pos)) {
            Line = l;
            Col = c;
            return true;
        }
    return false;
}

int TfrDiskManagerDrive::CellState(int Line, int Col) const
{
    const bool underMouse = Col == FHighLightedCol && (Line == FHighLightedLine || FHighLightedCol == 0);
    if (CurrentCol(Line) == Col && Col >= 0) {
        // A selected disk cell stays csSelected under the mouse; only volume cells take
        // csSelectedHot.
        if (underMouse)
            return Col == 0 ? csSelected : csSelectedHot;
        return FFocused ? csSelected : csSelectedNotFocused;
    }
    // Only volume cells turn hot; the disk cell stays normal under the mouse.
    return Col > 0 && underMouse ? csHot : csNormal;
}

std::vector<TCellText> TfrDiskManagerDrive::CellTexts(int Line, int Col, const QRect &Cell) const
{
    std::vector<TCellText> texts;
    if (Line < 0 || Line >= LineCount() || Col < 0 || Col >= int(Lines[size_t(Line)].Cells.size()))
        return texts;
    const auto found = FInfo.find(Lines[size_t(Line)].Cells[size_t(Col)].aDriveNumber);
    if (found == FInfo.end())
        return texts;
    const TCellInfo &info = found->second;
    const int w = Cell.width(), h = Cell.height();
    if (Col == 0) {
        // Only the first line names the disk; the others show its background.
        if (Line != 0 || w < 17)
            return texts;
        const int right = w - DiskContentX;
        // The disk name and caption sit at x 48, to the right of the 32 px icon; the size and type
        // lines sit below it. Each text ends DiskContentX from the cell's right edge.
        texts = {{{48, 2}, right, FPhysicalDriveName, false},
                 {{48, 16}, right, info.Caption, true},
                 {{DiskContentX, 36}, right, info.SizeLine, true},
                 {{DiskContentX, 54}, right, info.TypeLine, true}};
        return texts;
    }
    // Cells this small get no texts, the same test paintEvent uses before drawing the icon.
    if (w <= MinContent || h <= MinContent)
        return texts;
    const int right = w - ContentInset;
    // The caption starts at x 30, beside the 16 px icon; the two lines under it start at
    // ContentInset.
    texts = {{{30, 10}, right, info.Caption, false},
             {{ContentInset, 28}, right, info.SizeLine, true},
             {{ContentInset, 46}, right, info.TypeLine, true}};
    return texts;
}

TCellHints TfrDiskManagerDrive::CellHints(int Line, int Col, const QRect &Cell) const
{
    TCellHints hints;
    const QFontMetrics fm(font());
    for (const TCellText &t : CellTexts(Line, Col, Cell)) {
        // A hint is made only for text that is cut: with 60 px of space and a 90 px text, the full
        // text becomes a hint.
        const int space = t.Right - t.At.x();
        if (!t.Text.isEmpty() && space > 0 && space < fm.horizontalAdvance(t.Text))
            hints.push_back({QRect(t.At.x(), t.At.y(), space, fm.height()), t.Text});
    }
    return hints;
}

QString TfrDiskManagerDrive::GetHint(const QPoint &CursorPos, QPoint &HintPos) const
{
    int line = -1, col = -1;
    if (!CellAt(CursorPos, line, col))
        return {};
    const QRect cell = CellRect(line, col);
    // Converted to cell coordinates, because the hint rects are relative to the cell.
    const QPoint p = CursorPos - cell.topLeft();
    for (const TCellHintInfo &h : CellHints(line, col, cell)) {
        // Edges count as inside.
        const QRect &a = h.aRect;
        // Right and bottom edges count as inside, unlike QRect::contains.
        if (p.x() >= a.left() && p.x() <= a.left() + a.width() && p.y() >= a.top() && p.y() <= a.top() + a.height()) {
            // The tip is placed 8 px left and 6 px above the cut text's top-left, so it lies over
            // that text.
            HintPos = mapToGlobal(cell.topLeft() + a.topLeft() - QPoint(8, 6));
            return h.Hint;
        }
    }
    return {};
}

QSize TfrDiskManagerDrive::sizeHint() const
{
    // The width hint is the disk cell's width plus both margins.
    return QSize(DiskCellWidth + 2 * BandMarginX, BandHeight(LineCount()));
}

// ---- painting ----------------------------------------------------------------------------

void TfrDiskManagerDrive::PaintStateBackground(QPainter &Canvas, const QRect &Rect, int State,
                                               const QColor &Brush) const
{
    if (Rect.isEmpty())
        return;
    if (blnVistaLook) {
        // The normal state shows as the hot one on the window colour: a normal and a hot
        // volume look the same, only the selection changes them. (Qt's styles draw no hot
        // background of their own over the fill, so the hot state takes the window colour too.)
        QColor brush = Brush;
        // The normal state is turned into hot on the window colour, so both draw the same.
        if (State == csNormal || State == csHot) {
            brush = ToQColor(SystemColor(TSystemColor::Window));
            State = csHot;
        }
        Canvas.fillRect(Rect, brush);
        QStyleOptionViewItem opt;
        opt.initFrom(this);
        opt.rect = Rect;
        opt.showDecorationSelected = true;
        opt.state = QStyle::State_Enabled;
        if (State == csHot || State == csSelectedHot)
            opt.state |= QStyle::State_MouseOver;
        if (State == csSelected || State == csSelectedHot || State == csSelectedNotFocused)
            opt.state |= QStyle::State_Selected;
        if (State == csSelectedNotFocused)
            opt.state &= ~QStyle::State_Active;
        else
            opt.state |= QStyle::State_Active;
        // The style's item-view panel draws the hover and selection look over the fill.
        style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, &Canvas, this);
        return;
    }
    QColor brush = Brush;
    if (State == csSelectedNotFocused)
        brush = ToQColor(SystemColor(TSystemColor::InactiveCaption));
    else if (State == csSelected || State == csSelectedHot)
        brush = ToQColor(SystemColor(TSystemColor::Highlight));
    Canvas.fillRect(Rect, brush);
    // The classic look outlines each rect in the button face colour darkened by 20.
    Canvas.setPen(ToQColor(DarkenColor(SystemColor(TSystemColor::BtnFace), 20)));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
}

QColor TfrDiskManagerDrive::TextColor(int State, bool Secondary) const
{
    TSystemColor which = TSystemColor::WindowText;
    const bool selected = State == csSelected || State == csSelectedHot || State == csSelectedNotFocused;
    if (blnVistaLook) {
        // Qt's styles fill a selection with the highlight: its text colour goes with it.
        if (selected)
            return palette().color(State == csSelectedNotFocused ? QPalette::Inactive : QPalette::Active,
                                   QPalette::HighlightedText);
    } else if (State == csSelected || State == csSelectedHot) {
        which = TSystemColor::HighlightText;
    } else if (State == csSelectedNotFocused) {
        which = TSystemColor::InactiveCaptionText;
    }
    // Only the default text colour is grayed for secondary lines; selected texts keep their
    // highlight colour.
    if (which == TSystemColor::WindowText && Secondary)
        which = TSystemColor::GrayText;
    return ToQColor(SystemColor(which));
}

void TfrDiskManagerDrive::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor face = ToQColor(SystemColor(TSystemColor::BtnFace));
    p.fillRect(rect(), face);
    // The band is one large item in the state of its disk cell.
    FFirstCellStateId = Lines.empty() ? csNormal : CellState(0, 0);
    PaintStateBackground(p, rect(), FFirstCellStateId, face);
    const QFontMetrics fm(font());
    auto drawTexts = [&](const QRect &cell, int state, const std::vector<TCellText> &texts) {
        for (const TCellText &t : texts) {
            if (t.Text.isEmpty() || t.Right <= t.At.x())
                continue;
            p.setPen(TextColor(state, t.Secondary));
            const QRect space(cell.left() + t.At.x(), cell.top() + t.At.y(), t.Right - t.At.x(), fm.height());
            p.drawText(space, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t.Text);
        }
    };
    for (int l = 0; l < LineCount(); ++l) {
        const TLine &line = Lines[size_t(l)];
        for (int c = 0; c < int(line.Cells.size()); ++c) {
            const QRect cell = CellRect(l, c);
            if (cell.isEmpty())
                continue;
            const int state = CellState(l, c);
            const auto info = FInfo.find(line.Cells[size_t(c)].aDriveNumber);
            if (c == 0) {
                // Only the first line draws the disk's icon and texts, and only at 17 px or more,
                // matching CellTexts.
                if (l == 0 && cell.width() >= 17 && info != FInfo.end()) {
                    p.save();
                    // The clip keeps the icon and texts DiskContentX inside the cell's left and
                    // right edges.
                    p.setClipRect(cell.adjusted(DiskContentX, 0, -DiskContentX, 0));
                    const QIcon icon = FolderTreeIcon(info->second.DriveIcon);
                    icon.paint(&p, QRect(cell.left() + DiskContentX, cell.top(), 32, 32));
                    drawTexts(cell, state, CellTexts(l, c, cell));
                    p.restore();
                }
                continue;
            }
            const QRect frame = cell.adjusted(FrameInset, FrameInset, -FrameInset, -FrameInset);
            PaintStateBackground(p, frame, state, face);
            // Small cells still get their frame but no icon, texts or corner mark.
            if (cell.width() <= MinContent || cell.height() <= MinContent || info == FInfo.end())
                continue;
            p.save();
            p.setClipRect(cell.adjusted(ContentInset, ContentInset, -ContentInset, -ContentInset));
            FolderTreeIcon(info->second.DriveIcon)
                .paint(&p, QRect(cell.left() + ContentInset, cell.top() + ContentInset - 4, 16, 16));
            drawTexts(cell, state, CellTexts(l, c, cell));
            p.restore();
            // The file system's corner triangle.
            const int r = frame.left() + frame.width(), b = frame.top() + frame.height();
            const QPoint corner[3] = {{r - 14, b - 4}, {r - 4, b - 14}, {r - 4, b - 4}};
            p.setPen(QColor(0xFC, 0xFC, 0xFC));
            p.setBrush(FileSystemMarkColor(info->second.Mark));
            p.drawPolygon(corner, 3);
        }
    }
}

// ---- mouse -------------------------------------------------------------------------------

void TfrDiskManagerDrive::mousePressEvent(QMouseEvent *event)
{
    int line = -1, col = -1;
    // Other buttons go to the default handling.
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press outside every cell leaves the selection as it is.
    if (CellAt(event->position().toPoint(), line, col))
        SelectCell(line, col);
    // line is 0 or more only when a cell was hit, so a right click on a cell selects that cell
    // first and then asks for the menu.
    if (event->button() == Qt::RightButton && line >= 0 && OnPopup)
        OnPopup(event->globalPosition().toPoint());
}

void TfrDiskManagerDrive::mouseDoubleClickEvent(QMouseEvent *event)
{
    int line = -1, col = -1;
    // A double click opens only when it lands on a cell.
    if (event->button() == Qt::LeftButton && CellAt(event->position().toPoint(), line, col) && OnOpen)
        OnOpen();
}

void TfrDiskManagerDrive::mouseMoveEvent(QMouseEvent *event)
{
    int line = -1, col = -1;
    CellAt(event->position().toPoint(), line, col);
    // Moving between lines within the disk column is no change, because the disk cell highlights
    // as one item.
    const bool same = col == FHighLightedCol && (line == FHighLightedLine || (col == 0 && FHighLightedCol == 0));
    if (same)
        return;
    FHighLightedLine = line;
    FHighLightedCol = col;
    update();
}

void TfrDiskManagerDrive::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Clearing the hot cell stops any cell from staying highlighted after the mouse has left.
    FHighLightedLine = FHighLightedCol = -1;
    update();
}

void TfrDiskManagerDrive::wheelEvent(QWheelEvent *event)
{
    // 120 units per notch, with integer division: a delta of -240 gives two steps of +1, while a
    // partial 60 gives 0 and the event is ignored.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0 || !OnMouseWeel) {
        event->ignore();
        return;
    }
    // Down moves on, up moves back, one step per notch.
    for (int i = 0; i < std::abs(notches); ++i)
        OnMouseWeel(this, notches < 0 ? 1 : -1);
    event->accept();
}

bool TfrDiskManagerDrive::event(QEvent *event)
{
    // A tooltip shows only for cut text; otherwise any open tip is hidden, and the event is
    // consumed either way.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QPoint at;
        const QString hint = GetHint(help->pos(), at);
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(at, PlainToolTip(hint), this);  // names volume labels
        return true;
    }
    return QWidget::event(event);
}
