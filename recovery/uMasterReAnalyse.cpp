/*
 * Builds the re-analysis choice page and fills it for one drive. PrepareInfo sets the texts, marks
 * one option as recommended, and checks that option only when the drive differs from the one
 * prepared last. UpdateInfo then rewrites the explanation and decides whether the warning panel
 * shows. The toggled connection keeps that explanation in step whenever the user switches option,
 * and GetReAnalyse reads the answer back.
 */
#include "recovery/uMasterReAnalyse.h"

#include "_shared_units/units/uPlainText.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmMasterReAnalyse::TfrmMasterReAnalyse(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMasterReAnalyse"));
    auto *l = new QVBoxLayout(this);
    lblMessage = new QLabel(this);
    // The drive's caption (its volume label) stands as it is.
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setWordWrap(true);
    rbReAnalyse = new QRadioButton(this);
    rbNotAnalyse = new QRadioButton(this);
    lblInfo = new QLabel(this);
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setWordWrap(true);
    pnAttention = new QWidget(this);
    auto *a = new QHBoxLayout(pnAttention);
    a->setContentsMargins(0, 0, 0, 0);
    auto *imgAttention = new QLabel(pnAttention);
    imgAttention->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    lblAttention = new QLabel(pnAttention);
    lblAttention->setTextFormat(Qt::PlainText);
    lblAttention->setWordWrap(true);
    a->addWidget(imgAttention);
    a->addWidget(lblAttention, 1);
    // Hidden at start; UpdateInfo shows it only when the earlier results are kept and that
    // analysis was not full.
    pnAttention->hide();
    l->addWidget(lblMessage);
    l->addSpacing(8);
    l->addWidget(rbReAnalyse);
    l->addWidget(rbNotAnalyse);
    l->addSpacing(8);
    l->addWidget(lblInfo);
    l->addStretch(1);
    l->addWidget(pnAttention);
    // Checked before the toggled connection exists, so no UpdateInfo runs before PrepareInfo has
    // set any texts.
    rbReAnalyse->setChecked(true);
    // Only rbReAnalyse is watched. Both buttons share a parent and are auto-exclusive, so
    // switching to either one toggles this one too.
    connect(rbReAnalyse, &QRadioButton::toggled, this, [this] { UpdateInfo(); });
}

void TfrmMasterReAnalyse::PrepareInfo(int DriveNumber, TAnalyseInformation AnalyseInformation)
{
    // An invalid drive number gives an empty caption instead of indexing the drive list.
    const QString caption = Drives.IsWrongNumber(DriveNumber) ? QString() : Drives.List[size_t(DriveNumber)].Caption;
    lblMessage->setText(FormatText(TextOr(MasterReAnalyse[2], "%s has been analysed before."), {VisibleMarks(caption)}));
    lblAttention->setText(TextOr(MasterReAnalyse[8], "The earlier analysis did not reach the end of the drive: "
                                                         "files it did not reach are not listed."));
    FAnalyseInformation = AnalyseInformation;
    const QString again = TextOr(MasterReAnalyse[3], "Analyse the drive again");
    const QString use = TextOr(MasterReAnalyse[4], "Use the results found before");
    const QString recommended = TextOr(MasterReAnalyse[5], "%s (recommended)");
    // FLastDriveNumber starts at -1, so the first call with any valid drive counts as new. Coming
    // back with the same drive keeps whichever button the user left checked, and only the labels
    // change.
    const bool newDrive = DriveNumber != FLastDriveNumber;
    // A full earlier analysis recommends using its results; any other state recommends analysing
    // again. Example: aiPartial on drive 3 after drive 1 puts the recommended text on rbReAnalyse
    // and checks it.
    if (AnalyseInformation == aiFull) {
        rbReAnalyse->setText(again);
        rbNotAnalyse->setText(FormatText(recommended, {use}));
        if (newDrive)
            rbNotAnalyse->setChecked(true);
    } else {
        rbReAnalyse->setText(FormatText(recommended, {again}));
        rbNotAnalyse->setText(use);
        if (newDrive)
            rbReAnalyse->setChecked(true);
    }
    FLastDriveNumber = DriveNumber;
    // Called directly because setChecked does not fire toggled when the button is already checked,
    // and the labels changed in any case.
    UpdateInfo();
}

void TfrmMasterReAnalyse::UpdateInfo()
{
    lblInfo->setText(GetReAnalyse() ? TextOr(MasterReAnalyse[6], "The drive is analysed again; the results found "
                                                                     "before are replaced.")
                                    : TextOr(MasterReAnalyse[7], "The files found before are listed at once."));
    // Results from an analysis that was not aiFull can lack files, so the warning appears only
    // when such results are kept.
    pnAttention->setVisible(!GetReAnalyse() && FAnalyseInformation != aiFull);
}

bool TfrmMasterReAnalyse::GetReAnalyse() const
{
    return rbReAnalyse->isChecked();
}
