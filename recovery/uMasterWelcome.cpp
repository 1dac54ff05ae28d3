/*
 * Builds the wizard's first page, an information label over a stretch with a check box at the
 * bottom, and fills both from the MasterWelcome language texts each time PrepareInfo runs, setting
 * the box from Master_ShowOnStartup.
 */
#include "recovery/uMasterWelcome.h"

#include "core/uLanguage.h"
#include "core/uSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

TfrmMasterWelcome::TfrmMasterWelcome(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMasterWelcome"));
    auto *l = new QVBoxLayout(this);
    lblInfo = new QLabel(this);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cbShowOnStartup = new QCheckBox(this);
    l->addWidget(lblInfo);
    l->addStretch(1);
    l->addWidget(cbShowOnStartup);
    // clicked fires only on a click by the user, not on setChecked, so PrepareInfo never writes
    // the setting back.
    connect(cbShowOnStartup, &QCheckBox::clicked, this, [](bool on) { Master_ShowOnStartup = on; });
}

void TfrmMasterWelcome::PrepareInfo()
{
    lblInfo->setText(TextOr(MasterWelcome[2], "Found files can be recovered in a few steps.") + QStringLiteral("\n\n")
                     + TextOr(MasterWelcome[4], "Click Next to choose the drive that held your files."));
    cbShowOnStartup->setText(TextOr(MasterWelcome[5], "Show the wizard when the program starts"));
    cbShowOnStartup->setChecked(Master_ShowOnStartup);
}
