#pragma once
// TfrmFileProgress: the bar under the file tree of a disc or an image that shows how much of
// the disc or the target volume the checked files fill. The scale is in the unit that suits
// the capacity, a red mark stands at the capacity, the part beyond it is drawn in another
// colour, and the shown fill moves smoothly towards each new value.
#include <QString>
#include <QWidget>
#include <cstdint>

class QVariantAnimation;

// The scale for a capacity in bytes: bytes per unit (1, KiB ... TiB), the unit's index,
// the step between ticks in units (a tenth of the capacity in whole units) and the bytes the
// whole width stands for (the capacity and 15 % of it, in whole-unit steps).
struct TDiscScale {
    std::int64_t Multiplier = 1;
    int UnitIndex = 0;
    double Division = 0;
    std::int64_t FullMax = 0;
};
TDiscScale DiscScaleFor(std::int64_t Capacity);
// The x of Value on a bar Width pixels wide standing for FullMax bytes.
int DiscScaleX(int Width, std::int64_t FullMax, std::int64_t Value);

class TfrmFileProgress : public QWidget {
public:
    explicit TfrmFileProgress(QWidget *parent = nullptr);
    void SetMax(std::int64_t Capacity);
    void SetPosition(std::int64_t Fill);

    std::int64_t Max() const { return FMax; }
    std::int64_t Position() const { return FPos; }
    std::int64_t CurrentPosition() const { return FCurrentPos; }
    const TDiscScale &Scale() const { return FScale; }
    QString UnitName() const;
    bool IsAnimating() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::int64_t FMax = 0, FPos = 0, FCurrentPos = 0;
    TDiscScale FScale;
    QVariantAnimation *FAnimation = nullptr;
};
