#pragma once
// The wizard's recovery-type page: which output the selection goes to, and whether the
// choice is remembered so that later recoveries skip the page. Only the outputs this
// program has are offered. Each choice shows its picture in the wizard's heading, faded in
// from the picture shown before (at once in a right-to-left interface).
#include "recovery/uRecoveryMasterRoute.h"

#include <QImage>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QRadioButton;
class QTimer;

// The heading picture of a recovery type (0 to 3), mirrored for a right-to-left interface;
// a null image for another number.
QImage RecoverTypePicture(int Tag, bool RightToLeft);
// One step of the fade from Current towards Target (same size, 32-bit): every pixel that
// differs moves by (target - current) / Steps * Index of the way, truncated toward zero.
void FadeStep(QImage &Current, const QImage &Target, int Index, int Steps);

class TfrmCheckRecoverType : public QWidget {
public:
    explicit TfrmCheckRecoverType(QWidget *parent = nullptr);
    void PrepareInfo(bool UseRememberMyChoice);
    void ApplySettings(bool ToForm);
    void ShowInfo();
    TRecoverType FRecoverType = rtSaveToHardDisk;

    // The wizard's heading picture, handed over by the wizard when it makes the page.
    QLabel *imgLogo = nullptr;
    // Whether the wizard shows this page; a fade stops when it does not.
    std::function<bool()> OnGetIsActivePageMe;
    // The fade: the picture it goes to, the step reached, the number of steps.
    QTimer *tmrAnimation = nullptr;
    QImage AnimationNextBitmap;
    int AnimationNextBitmapNumber = -1;
    int AnimationIndex = 0;
    int AnimationStep = 256;

    QLabel *lblComments = nullptr;
    QRadioButton *rbSave = nullptr, *rbBurn = nullptr, *rbCreateISO = nullptr, *rbFTPUpload = nullptr;
    QCheckBox *cbRememberMyChoice = nullptr;

private:
    void rbClick(int Tag);
    void StartAnimation(int Tag);
    void tmrAnimationTimer();
};
