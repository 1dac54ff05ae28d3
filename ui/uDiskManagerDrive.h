#pragma once
// TfrDiskManagerDrive: one band of the drive map: a whole disk in a fixed cell on the left
// and its volumes as cells to the right, sized by their share of the disk, with volumes
// that overlap on the disk on further lines. The band paints itself and answers the mouse;
// the keys reach it through the map, which holds the keyboard focus for all bands.
#include "engine/e_uDriveInfo.h"
#include "ui/uDiskManagerLayout.h"

#include <QIcon>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

// The file-system colour of a volume's corner triangle and of the legend markers.
enum TFileSystemMark { fmDamaged, fmFAT, fmNTFS, fmLinux, fmOther };
// A volume with no recognisable file system is damaged; one the system recognises that is
// neither FAT, NTFS nor Linux (exFAT, swap, an encrypted container) is another system.
TFileSystemMark FileSystemMark(const TDriveInfo &Drive);
QColor FileSystemMarkColor(TFileSystemMark Mark);

// Paint states of a cell, numbered as the system theme numbers list items.
enum TCellState { csNormal = 1, csHot = 2, csSelected = 3, csSelectedNotFocused = 5, csSelectedHot = 6 };

// One text of a cell: where it is drawn (cell coordinates), the right edge of its space, and
// whether it is a secondary line.
struct TCellText {
    QPoint At;
    int Right = 0;
    QString Text;
    bool Secondary = false;
};

class TfrDiskManagerDrive : public QWidget {
    Q_OBJECT
public:
    explicit TfrDiskManagerDrive(QWidget *parent = nullptr);
    ~TfrDiskManagerDrive() override;

    std::vector<TLine> Lines;
    int FPhysicalDriveNumber = -1;
    QString FPhysicalDriveName;
    int FSelectedVolume = -1;
    bool FFocused = false;
    int FHighLightedLine = -1, FHighLightedCol = -1;
    int FFirstCellStateId = csNormal;
    int FCurrentLine = 0;  // the line the arrow keys move from

    std::function<void(TfrDiskManagerDrive *Sender, int aDriveNumber)> OnVolumeNumberChanged;
    std::function<void(TfrDiskManagerDrive *Sender, int Step)> OnMouseWeel;
    std::function<void(TfrDiskManagerDrive *Sender, bool Down, bool SelectFirstCell)> OnSelectNextPhysicalDrive;
    // A right click selected a cell: the map shows its menu at the global position.
    std::function<void(const QPoint &GlobalPos)> OnPopup;
    // A double click on a cell.
    std::function<void()> OnOpen;

    // Builds the band for disk Value titled Name; an invalid number leaves it empty.
    void SetPhysicalDriveNumber(int Value, const QString &Name);
    // Marks the first cell of every line that holds drive NewNumber; false when none does.
    // A band that marks a drive for the map tells nobody back.
    bool SetVolumeNumber(int NewNumber, bool CalledByOutside);
    // Selects a cell of the first or the last line: the disk's with SelectFirstCell or on a
    // line without volumes, else the first volume. The map is told.
    void SelectSell(bool SelectFirstLine, bool SelectFirstCell);
    void ChangeFocus(bool IsFocused);
    // Moves the selection for an arrow key as the band's keyboard table says; false when the
    // key is no arrow.
    bool KeyDown(int Key);
    // The text of the hint area under CursorPos (band coordinates) and where the hint shows
    // (global); empty when the cursor is over no text that was cut.
    QString GetHint(const QPoint &CursorPos, QPoint &HintPos) const;

    // Geometry, from the layout (no painting needed).
    QRect CellRect(int Line, int Col) const;
    bool CellAt(const QPoint &Pos, int &Line, int &Col) const;
    int CurrentCol(int Line) const;  // the marked column of a line; -1 when none
    int CellState(int Line, int Col) const;
    // The texts of a cell and the areas of those that do not fit.
    std::vector<TCellText> CellTexts(int Line, int Col, const QRect &Cell) const;
    TCellHints CellHints(int Line, int Col, const QRect &Cell) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct TCellInfo {
        QString Caption, SizeLine, TypeLine;
        int DriveIcon = 0;
        TFileSystemMark Mark = fmDamaged;
    };
    void Clear();
    void SelectCell(int Line, int Col);
    int LineCount() const { return int(Lines.size()); }
    std::vector<int> ColumnCounts() const;
    void PaintStateBackground(QPainter &Canvas, const QRect &Rect, int State, const QColor &Brush) const;
    QColor TextColor(int State, bool Secondary) const;
    std::map<int, TCellInfo> FInfo;  // by drive number
};
