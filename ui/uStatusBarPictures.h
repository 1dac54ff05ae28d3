#pragma once
// Small painted parts of the status bar: the gradient strip along its top and the photo of
// a previewed picture with its soft shadow.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

// A strip shaded from one colour at its top to another at its bottom.
class TStatusGradient : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    void SetColors(const QColor &Start, const QColor &End);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor FStart, FEnd;
};

// A picture fitted into a box of the widget (shrunk keeping its proportions when larger,
// centred), with its shadow behind it.
class TStatusPicture : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    void SetPicture(const QImage &Picture, const QColor &BackColor, const QRect &Box);
    void Clear();
    bool IsEmpty() const { return FPicture.isNull(); }
    // Where the picture is drawn inside the widget.
    QRect PictureRect() const { return FPictureRect; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap FPicture;   // already fitted to FPictureRect
    QRect FPictureRect;
    QImage FShadow;     // drawn (ShadowMargin) pixels up and left of the picture
};
