#pragma once
// TfrDiskSize: the frame with which the disk tools choose a range of a drive: the whole drive,
// or a start and a size typed in a unit or set by dragging the handles of a bar. The range
// itself is a TDiskRange; the edits, the unit box and the bar only show and change it. The
// owner reads the result in 512-byte sectors.
#include "disktools/uDiskRange.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TDiskRangeBar;

class TfrDiskSize : public QWidget {
    Q_OBJECT
public:
    explicit TfrDiskSize(QWidget *parent = nullptr);

    // Sets the texts, checks the whole drive (FullDataByDefault) or a part, and selects the
    // first unit (sectors).
    void PrepareInfo(bool FullDataByDefault);
    // The owner's drive size in bytes: the range becomes the whole drive.
    void SetDiskSize(std::int64_t Bytes);
    std::int64_t DiskSize() const { return FRange.DiskSize(); }

    // The result in 512-byte sectors.
    std::int64_t FirstSector() const { return FRange.FirstSector(); }
    std::int64_t SectorsCount() const { return FRange.SectorsCount(); }
    // Puts a range given in 512-byte sectors (the volume a tool was opened on).
    void SetSectorRange(std::int64_t FirstSector, std::int64_t SectorsCount);

    void SetEnabled(bool CanEnabled);
    void SetTexts();
    const TDiskRange &Range() const { return FRange; }

    // Called after every change of the range.
    std::function<void()> OnChanged;

    QRadioButton *rbFullData = nullptr;
    QRadioButton *rbPartialContent = nullptr;
    QLabel *lblStart = nullptr;
    QLineEdit *edStart = nullptr;
    QLabel *lblSize = nullptr;
    QLineEdit *edSize = nullptr;
    QComboBox *cmbUnits = nullptr;
    TDiskRangeBar *tbSize = nullptr;
    QLabel *lblStartData = nullptr;
    QLabel *lblEndData = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cmbUnitsChange();
    void edStartChange();
    void edSizeChange();
    void FullDataChanged();
    void BarDragged(double Start, double End);
    // Writes both edits and the bar from the range.
    void ShowRange();
    void ShowBar();
    void Changed();
    void SetEnabledState();

    TDiskRange FRange;
    bool FCanEnabled = true;
};
