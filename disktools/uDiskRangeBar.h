#pragma once
// TDiskRangeBar: a bar with two handles over the whole drive; the left handle marks where the
// range starts, the right one where it ends, and the band between them is the range. It is a
// view: the owner gives the range as fractions of the drive and is told where a drag puts
// the handles. Qt has no two-handle slider, hence this small widget.
#include <QWidget>
#include <functional>

class TDiskRangeBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int HandleWidth = 9;

    explicit TDiskRangeBar(QWidget *parent = nullptr);

    // The range as fractions of the drive (0..1); nothing is reported back.
    void SetFractions(double Start, double End);

    // A drag moved a handle: the new start and end as fractions of the drive.
    std::function<void(double Start, double End)> OnDragged;

    QSize sizeHint() const override { return {318, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class TDrag { None, Left, Right };
    // Pixels a handle travels over, and the fraction at a pixel of that track.
    int Track() const;
    int LeftHandleX() const;
    int RightHandleX() const;
    double FractionAt(int TrackX) const;
    bool RightToLeft() const { return layoutDirection() == Qt::RightToLeft; }
    int Mirror(int x) const { return RightToLeft() ? width() - 1 - x : x; }

    double FStart = 0;
    double FEnd = 1;
    TDrag FDrag = TDrag::None;
    int FDelta = 0;  // mouse to handle when the drag began
};
