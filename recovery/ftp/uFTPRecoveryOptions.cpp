/*
 * Builds the wizard page that chooses whether uploads keep the folder structure and whether
 * characters refused in names are replaced by one symbol, and copies these choices to and from the
 * shared Master_Recovery_ settings. PrepareInfo sets the texts, loads the settings, then shows or
 * hides the folders box; ApplySettings(false) stores the form.
 */
#include "recovery/ftp/uFTPRecoveryOptions.h"

#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "recovery/uSaveWalk.h"
#include "recovery/uSymbolEdit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>


TfrmFTPRecoveryOptions::TfrmFTPRecoveryOptions(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFTPRecoveryOptions"));
    auto *l = new QVBoxLayout(this);
    cbRestoreFolders = new QCheckBox(this);
    cbReplaceSymbols = new QCheckBox(this);
    edUnknownSymbols = new QLineEdit(QStringLiteral("_"), this);
    edUnknownSymbols->setObjectName(QStringLiteral("edUnknownSymbols"));
    KeepReplacementSymbol(edUnknownSymbols);
    edUnknownSymbols->setMaximumWidth(40);
    l->addWidget(cbRestoreFolders);
    auto *row = new QHBoxLayout;
    row->addWidget(cbReplaceSymbols);
    row->addWidget(edUnknownSymbols);
    row->addStretch(1);
    l->addLayout(row);
    l->addStretch(1);
    connect(cbReplaceSymbols, &QCheckBox::toggled, this, [this](bool on) {
        edUnknownSymbols->setEnabled(on);
        // Loading settings also fires this toggle; focus moves only on a page already shown.
        if (on && isVisible())
            edUnknownSymbols->setFocus();
    });
    cbRestoreFolders->setChecked(true);
    edUnknownSymbols->setEnabled(false);
}

void TfrmFTPRecoveryOptions::PrepareInfo(bool UseRestoreFolders)
{
    cbRestoreFolders->setText(TextOr(MasterFTPRecoveryOptions[3], "Keep the folder structure"));
    cbReplaceSymbols->setText(TextOr(MasterFTPRecoveryOptions[4], "Replace characters not allowed in names with"));
    ApplySettings(true);
    // Runs after loading: once hidden, the box is skipped when saving, so Master_Recovery_Folders
    // keeps its stored value.
    cbRestoreFolders->setVisible(UseRestoreFolders);
}

void TfrmFTPRecoveryOptions::ApplySettings(bool ToForm)
{
    if (ToForm) {
        cbRestoreFolders->setChecked(Master_Recovery_Folders);
        cbReplaceSymbols->setChecked(Master_Recovery_CanReplaceSymbols);
        edUnknownSymbols->setEnabled(Master_Recovery_CanReplaceSymbols);
        // An empty setting keeps the current text ("_" at first); otherwise only its first
        // character is shown.
        if (!Master_Recovery_UnknownSymbols.isEmpty())
            edUnknownSymbols->setText(Master_Recovery_UnknownSymbols.left(1));
        return;
    }
    if (!cbRestoreFolders->isHidden())
        Master_Recovery_Folders = cbRestoreFolders->isChecked();
    Master_Recovery_CanReplaceSymbols = cbReplaceSymbols->isChecked();
    Master_Recovery_UnknownSymbols = edUnknownSymbols->text();
}
