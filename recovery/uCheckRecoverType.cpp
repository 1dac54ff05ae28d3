#include "recovery/uCheckRecoverType.h"

#include "core/uLanguage.h"
#include "core/uSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
QString textOr(const QString &t, const char *english)
{
    return t.isEmpty() ? QString::fromUtf8(english) : t;
}
}  // namespace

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
    const QRadioButton *buttons[] = {rbSave, rbBurn, rbCreateISO, rbFTPUpload};
    for (int tag = 0; tag < 4; ++tag) {
        auto *b = const_cast<QRadioButton *>(buttons[tag]);
        l->addWidget(b);
        connect(b, &QRadioButton::clicked, this, [this, tag] { rbClick(tag); });
    }
    // Only the outputs this program has are offered: the folder, the ISO image and FTP.
    rbBurn->hide();
    l->addSpacing(12);
    l->addWidget(lblComments);
    l->addStretch(1);
    l->addWidget(cbRememberMyChoice);
    rbSave->setChecked(true);
    rbClick(0);
}

void TfrmCheckRecoverType::PrepareInfo(bool UseRememberMyChoice)
{
    rbSave->setText(textOr(MasterRecoverType[2], "Save to a folder"));
    rbBurn->setText(textOr(MasterRecoverType[4], "Burn to CD/DVD"));
    rbCreateISO->setText(textOr(MasterRecoverType[6], "Create an ISO image"));
    rbFTPUpload->setText(textOr(MasterRecoverType[8], "Upload by FTP"));
    cbRememberMyChoice->setText(textOr(MasterRecoverType[10], "Remember my choice"));
    cbRememberMyChoice->setVisible(UseRememberMyChoice);
    ApplySettings(true);
}

void TfrmCheckRecoverType::ApplySettings(bool ToForm)
{
    if (ToForm) {
        // Any stored type this program has no output for counts as the folder.
        const bool ftp = Master_Recovery_Type == int(rtUploadFTP);
        const bool iso = Master_Recovery_Type == int(rtCreateISO) && !rbCreateISO->isHidden();
        (ftp ? rbFTPUpload : iso ? rbCreateISO : rbSave)->setChecked(true);
        rbClick(ftp ? 3 : iso ? 2 : 0);
        cbRememberMyChoice->setChecked(Master_Recovery_Remember);
    } else {
        Master_Recovery_Type = int(FRecoverType);
        if (!cbRememberMyChoice->isHidden())
            Master_Recovery_Remember = cbRememberMyChoice->isChecked();
    }
}

void TfrmCheckRecoverType::ShowInfo()
{
    rbClick(rbSave->isChecked() ? 0 : rbBurn->isChecked() ? 1 : rbCreateISO->isChecked() ? 2 : 3);
}

void TfrmCheckRecoverType::rbClick(int Tag)
{
    FRecoverType = TRecoverType(Tag);
    static const char *english[] = {"Recover the files to a folder on another drive.", "Write the files to a writable disc.",
                                    "Write the files into an ISO image file.", "Send the files to an FTP server."};
    static const int index[] = {3, 5, 7, 9};
    lblComments->setText(textOr(MasterRecoverType[index[Tag]], english[Tag]));
}
