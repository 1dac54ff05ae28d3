/*
 * Holds the recovery-type page and the heading picture fade it drives. A click, or settings
 * applied to the form, goes through rbClick, which sets FRecoverType and the comment text and
 * starts a fade. The fade runs on a 16 ms timer that moves the shown picture a step towards the
 * target each tick. It ends by setting the target outright after AnimationStep ticks, on a size
 * change, in right-to-left, or when the page stops being shown.
 */
#include "recovery/uCheckRecoverType.h"

#include "core/uLanguage.h"
#include "core/uSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

QImage RecoverTypePicture(int Tag, bool RightToLeft)
{
    static const char *const names[] = {"BMP_RECOVER_SAVE", "BMP_RECOVER_BURN", "BMP_RECOVER_ISO", "BMP_RECOVER_FTP"};
    if (Tag < 0 || Tag > 3)
        return {};
    // Converted to 32-bit RGB so that FadeStep can read every pixel as a QRgb word.
    QImage picture = QImage(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(names[Tag])))
                         .convertToFormat(QImage::Format_RGB32);
    return RightToLeft ? picture.mirrored(true, false) : picture;
}

void FadeStep(QImage &Current, const QImage &Target, int Index, int Steps)
{
    if (Current.size() != Target.size() || Steps <= 0)
        return;
    const double share = double(Index) / Steps;
    for (int y = 0; y < Current.height(); ++y) {
        auto *c = reinterpret_cast<QRgb *>(Current.scanLine(y));
        const auto *t = reinterpret_cast<const QRgb *>(Target.constScanLine(y));
        for (int x = 0; x < Current.width(); ++x) {
            // Only colour is compared, so alpha is ignored, and qRgb writes every changed pixel
            // back as opaque.
            if ((c[x] & 0xFFFFFF) == (t[x] & 0xFFFFFF))
                continue;
            // For example, at Index 64 of 256 (share 0.25), red going from 200 to 100 becomes 200
            // + trunc(-25) = 175.
            auto move = [share](int from, int to) { return from + int(std::trunc((to - from) * share)); };
            c[x] = qRgb(move(qRed(c[x]), qRed(t[x])), move(qGreen(c[x]), qGreen(t[x])), move(qBlue(c[x]), qBlue(t[x])));
        }
    }
}


TfrmCheckRecoverType::TfrmCheckRecoverType(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCheckRecoverType"));
    auto *l = new QVBoxLayout(this);
    rbSave = new QRadioButton(this);
    rbBurn = new QRadioButton(this);
    rbCreateISO = new QRadioButton(this);
    rbFTPUpload = new QRadioButton(this);
    lblComments = new QLabel(this);
    lblComments->setWordWrap(true);
    cbRememberMyChoice = new QCheckBox(this);
    // The order gives the tags 0 to 3 that rbClick and RecoverTypePicture use for save, burn, ISO
    // and FTP.
    const QRadioButton *buttons[] = {rbSave, rbBurn, rbCreateISO, rbFTPUpload};
    for (int tag = 0; tag < 4; ++tag) {
        auto *b = const_cast<QRadioButton *>(buttons[tag]);
        l->addWidget(b);
        connect(b, &QRadioButton::clicked, this, [this, tag] { rbClick(tag); });
    }
    l->addSpacing(12);
    l->addWidget(lblComments);
    l->addStretch(1);
    l->addWidget(cbRememberMyChoice);
    tmrAnimation = new QTimer(this);
    tmrAnimation->setInterval(16);
    connect(tmrAnimation, &QTimer::timeout, this, [this] { tmrAnimationTimer(); });
    rbSave->setChecked(true);
    rbClick(0);
}

void TfrmCheckRecoverType::PrepareInfo(bool UseRememberMyChoice)
{
    // The even entries 2 to 8 label the four buttons and 10 the checkbox; the odd entries are the
    // comments shown by rbClick.
    rbSave->setText(TextOr(MasterRecoverType[2], "Save to a folder"));
    rbBurn->setText(TextOr(MasterRecoverType[4], "Burn to CD/DVD"));
    rbCreateISO->setText(TextOr(MasterRecoverType[6], "Create an ISO image"));
    rbFTPUpload->setText(TextOr(MasterRecoverType[8], "Upload by FTP"));
    cbRememberMyChoice->setText(TextOr(MasterRecoverType[10], "Remember my choice"));
    cbRememberMyChoice->setVisible(UseRememberMyChoice);
    ApplySettings(true);
}

void TfrmCheckRecoverType::ApplySettings(bool ToForm)
{
    if (ToForm) {
        // Any stored type this program has no output for counts as the folder.
        const bool ftp = Master_Recovery_Type == int(rtUploadFTP);
        // A stored ISO or burn choice whose button is hidden falls back to the folder; FTP is
        // chosen without checking its button.
        const bool iso = Master_Recovery_Type == int(rtCreateISO) && !rbCreateISO->isHidden();
        const bool burn = Master_Recovery_Type == int(rtBurnToCD_DVD) && !rbBurn->isHidden();
        (ftp ? rbFTPUpload : iso ? rbCreateISO : burn ? rbBurn : rbSave)->setChecked(true);
        rbClick(ftp ? 3 : iso ? 2 : burn ? 1 : 0);
        cbRememberMyChoice->setChecked(Master_Recovery_Remember);
    } else {
        Master_Recovery_Type = int(FRecoverType);
        // The remembered flag is kept only when the checkbox was shown.
        if (!cbRememberMyChoice->isHidden())
            Master_Recovery_Remember = cbRememberMyChoice->isChecked();
    }
}

void TfrmCheckRecoverType::ShowInfo()
{
    // When none of the first three buttons is checked, the FTP tag 3 is taken.
    rbClick(rbSave->isChecked() ? 0 : rbBurn->isChecked() ? 1 : rbCreateISO->isChecked() ? 2 : 3);
}

void TfrmCheckRecoverType::rbClick(int Tag)
{
    StartAnimation(Tag);
    FRecoverType = TRecoverType(Tag);
    static const char *english[] = {"Recover the files to a folder on another drive.", "Write the files to a writable disc.",
                                    "Write the files into an ISO image file.", "Send the files to an FTP server."};
    static const int index[] = {3, 5, 7, 9};
    lblComments->setText(TextOr(MasterRecoverType[index[Tag]], english[Tag]));
}

void TfrmCheckRecoverType::StartAnimation(int Tag)
{
    if (!imgLogo)
        return;
    const QImage target = RecoverTypePicture(Tag, blnRightToLeft);
    if (target.isNull())
        return;
    const QImage current = imgLogo->pixmap().toImage();
    // With no picture shown yet, the target is set at once instead of fading from nothing.
    if (current.width() == 0) {
        tmrAnimation->stop();
        imgLogo->setPixmap(QPixmap::fromImage(target));
        return;
    }
    // Choosing the type already shown stops any fade. Otherwise a fade restarts at step 0 from
    // whatever picture it had reached.
    if (current.convertToFormat(QImage::Format_RGB32) == target) {
        tmrAnimation->stop();
        return;
    }
    AnimationNextBitmap = target;
    AnimationNextBitmapNumber = Tag;
    AnimationIndex = 0;
    tmrAnimation->start();
}

void TfrmCheckRecoverType::tmrAnimationTimer()
{
    if (OnGetIsActivePageMe && !OnGetIsActivePageMe()) {
        tmrAnimation->stop();
        return;
    }
    ++AnimationIndex;
    QImage current = imgLogo->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    // In right-to-left the first tick sets the target directly. Otherwise the fade ends at tick
    // AnimationStep, 256 ticks of 16 ms, about four seconds at most.
    if (blnRightToLeft || AnimationIndex >= AnimationStep || current.size() != AnimationNextBitmap.size()) {
        imgLogo->setPixmap(QPixmap::fromImage(AnimationNextBitmap));
        tmrAnimation->stop();
        return;
    }
    // Each step starts from the picture the step before left, so the fade speeds up
    // towards its end.
    FadeStep(current, AnimationNextBitmap, AnimationIndex, AnimationStep);
    imgLogo->setPixmap(QPixmap::fromImage(current));
}
