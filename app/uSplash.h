#pragma once
// Splash window: a borderless window centred on the screen whose only content is the
// 602 x 322 bitmap "BMP_SPLASH", drawn with its per-pixel alpha over the desktop.
#include <QImage>
#include <QWidget>

// The splash artwork, 602 x 322 pixels, 32 bits with alpha.
QImage LoadSplashBitmap();

class TfSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfSplash(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void FormCreate();
    QImage FBitmap;
};

extern TfSplash *fSplash;
