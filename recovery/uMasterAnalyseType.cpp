/*
 * Builds the analysis-type page: two radio buttons with an explanation below them and a
 * word-wrapped heading above, all texts taken from the language table with English fallbacks.
 * PrepareInfo must run before the page shows a drive. It records the drive number that
 * GetAnalyseInformation later reads, checks the button that fits the drive and calls UpdateInfo.
 * User clicks on either button also call UpdateInfo, so the explanation follows the checked
 * button. For a drive that Drives reports as physical, the normal analysis button is disabled and
 * the deep scan is checked.
 */
#include "recovery/uMasterAnalyseType.h"

#include "_shared_units/units/uPlainText.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmMasterAnalyseType::TfrmMasterAnalyseType(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMasterAnalyseType"));
    auto *l = new QVBoxLayout(this);
    rbNormal = new QRadioButton(this);
    rbDeep = new QRadioButton(this);
    lblInfo = new QLabel(this);
    // The drive's caption (its volume label) stands as it is.
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setWordWrap(true);
    lblAttention = new QLabel(this);
    lblAttention->setTextFormat(Qt::PlainText);
    lblAttention->setWordWrap(true);
    l->addWidget(lblAttention);
    l->addSpacing(8);
    l->addWidget(rbNormal);
    l->addWidget(rbDeep);
    l->addSpacing(8);
    l->addWidget(lblInfo);
    l->addStretch(1);
    // Normal starts checked, so GetDeepAnalyse answers false until PrepareInfo or the user changes
    // the choice.
    rbNormal->setChecked(true);
    // Connected to clicked, not toggled, so only a user's click rewrites the explanation;
    // PrepareInfo's own setChecked calls are followed by its explicit UpdateInfo.
    connect(rbNormal, &QRadioButton::clicked, this, [this] { UpdateInfo(); });
    connect(rbDeep, &QRadioButton::clicked, this, [this] { UpdateInfo(); });
}

void TfrmMasterAnalyseType::PrepareInfo(int DriveNumber)
{
    FDriveNumber = DriveNumber;
    rbDeep->setText(TextOr(MasterAnalyseType[6], "Deep scan: search the sectors for known kinds of files"));
    const QString normal = TextOr(MasterAnalyseType[5], "Analyse the file system");
    if (Drives.IsPhysical(DriveNumber)) {
        rbNormal->setEnabled(false);
        rbDeep->setChecked(true);
        rbNormal->setText(normal);
        lblAttention->setText(TextOr(MasterAnalyseType[3], "The drive is a whole disk.") + u' '
                              + TextOr(MasterAnalyseType[4], "Only a deep scan can search it."));
    } else {
        rbNormal->setEnabled(true);
        rbNormal->setChecked(true);
        rbNormal->setText(FormatText(TextOr(MasterAnalyseType[7], "%s (recommended)"), {normal}));
        // A drive number outside the list gives an empty caption instead of an index past the end
        // of Drives.List.
        const QString caption = Drives.IsWrongNumber(DriveNumber) ? QString() : Drives.List[size_t(DriveNumber)].Caption;
        lblAttention->setText(FormatText(TextOr(MasterAnalyseType[2], "How should %s be searched?"), {VisibleMarks(caption)}));
    }
    UpdateInfo();
}

void TfrmMasterAnalyseType::UpdateInfo()
{
    lblInfo->setText(rbDeep->isChecked()
                         ? TextOr(MasterAnalyseType[9], "The deep scan reads every sector and finds files by their "
                                                            "contents. It takes long and finds no names or folders.")
                         : TextOr(MasterAnalyseType[8], "The analysis reads the file system and finds deleted and "
                                                            "existing files with their names and folders."));
}

bool TfrmMasterAnalyseType::GetDeepAnalyse() const
{
    return rbDeep->isChecked();
}

TAnalyseInformation TfrmMasterAnalyseType::GetAnalyseInformation() const
{
    // FDriveNumber stays -1 until PrepareInfo runs, so the page gives aiNone before it has been
    // prepared for a valid drive.
    if (Drives.IsWrongNumber(FDriveNumber))
        return aiNone;
    const TDriveInfo &d = Drives.List[size_t(FDriveNumber)];
    // Reads the drive's stored state for the kind of analysis the checked button names, not for
    // both.
    return GetDeepAnalyse() ? d.DeepAnalysed : d.Analysed;
}
