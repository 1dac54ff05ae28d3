#include "recovery/uSaveProgress.h"

#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uTextWidth.h"
#include "core/uLanguage.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

TfrmSaveProgress::TfrmSaveProgress(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSaveProgress"));
    auto *l = new QVBoxLayout(this);
    lblRecoveryFile = new QLabel(this);
    lblRecoveryFile->setTextInteractionFlags(Qt::NoTextInteraction);
    // The found file's name stands as it is, cut to the page's width (whole in the hint).
    lblRecoveryFile->setTextFormat(Qt::PlainText);
    lblRecoveryFile->setSizePolicy(QSizePolicy::Ignored, lblRecoveryFile->sizePolicy().verticalPolicy());
    pbMain = new QProgressBar(this);
    pbMain->setRange(0, 1000);
    pbMain->setTextVisible(false);
    lblProgress = new QLabel(this);
    l->addWidget(lblRecoveryFile);
    l->addWidget(pbMain);
    l->addWidget(lblProgress);
    l->addStretch(1);
    // The name is refreshed on a timer, not per file: small files pass by the thousand.
    tmrRecoveryHint = new QTimer(this);
    tmrRecoveryHint->setInterval(400);
    connect(tmrRecoveryHint, &QTimer::timeout, this, [this] {
        if (!FCurrentName.isEmpty())
            ShowCurrentName();
    });
    tmrRecoveryHint->start();
}

void TfrmSaveProgress::PrepareInfo(qint64 Size)
{
    lblRecoveryFile->setText(MasterSaveProgress[2]);
    lblRecoveryFile->setToolTip(QString());
    FCurrentName.clear();
    RecoveredSize = 0;
    RecoverySize = Size;
    pbMain->setValue(0);
    lblProgress->setText(FormatText(MasterSaveProgress[4], {QStringLiteral("0")}));
}

void TfrmSaveProgress::SetCurrentFile(const QString &Name)
{
    const bool first = FCurrentName.isEmpty();
    FCurrentName = Name;
    if (first)
        ShowCurrentName();
}

void TfrmSaveProgress::ShowCurrentName()
{
    SetFittedLabelText(lblRecoveryFile, FormatText(MasterSaveProgress[3], {VisibleMarks(FCurrentName).trimmed()}),
                       lblRecoveryFile->contentsRect().width());
}

void TfrmSaveProgress::SetRecoveryProgress(qint64 aSize)
{
    RecoveredSize += aSize;
    const double fraction = RecoverySize <= 0 ? 0.0 : std::min(1.0, double(RecoveredSize) / double(RecoverySize));
    const int position = int(pbMain->maximum() * fraction);
    // Only a move of the bar repaints: a large save reports many small blocks.
    if (position != pbMain->value()) {
        pbMain->setValue(position);
        lblProgress->setText(FormatText(MasterSaveProgress[4], {QString::number(int(fraction * 100))}));
    }
}
