/*
 * The save-options page, where the user picks the target folder and how files are written, and
 * sees how much room the files need and how much the target has. PrepareInfo sets the texts, the
 * required size and whether folder restoring is offered, then loads the settings into the form;
 * ApplySettings(false) writes the form back to the settings. Each change of the path reads the
 * free space again through the FreeSpace event. An event filter keeps the replacement-symbol field
 * to one allowed character.
 */
#include "recovery/uSaveOptions.h"

#include "_shared_units/units/uNumbers.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "recovery/uSaveWalk.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>


TfrmSaveOptions::TfrmSaveOptions(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSaveOptions"));
    auto *g = new QGridLayout(this);
    lblPath = new QLabel(this);
    edPath = new QLineEdit(this);
    edPath->setObjectName(QStringLiteral("edPath"));
    btnPath = new QPushButton(QStringLiteral("..."), this);
    cbRestoreFolders = new QCheckBox(this);
    cbRecoveryADS = new QCheckBox(this);
    cbReplaceSymbols = new QCheckBox(this);
    edUnknownSymbols = new QLineEdit(QStringLiteral("_"), this);
    edUnknownSymbols->setMaximumWidth(40);
    // The field starts disabled; toggling the replace check box enables it.
    edUnknownSymbols->setEnabled(false);
    edUnknownSymbols->installEventFilter(this);
    lblSpaceRequired = new QLabel(this);
    lblSpaceAvailable = new QLabel(this);
    g->addWidget(lblPath, 0, 0, 1, 3);
    g->addWidget(edPath, 1, 0, 1, 2);
    g->addWidget(btnPath, 1, 2);
    g->addWidget(cbRestoreFolders, 2, 0, 1, 3);
    g->addWidget(cbRecoveryADS, 3, 0, 1, 3);
    g->addWidget(cbReplaceSymbols, 4, 0);
    g->addWidget(edUnknownSymbols, 4, 1, Qt::AlignLeft);
    g->addWidget(lblSpaceRequired, 5, 0, 1, 3);
    g->addWidget(lblSpaceAvailable, 6, 0, 1, 3);
    g->setRowStretch(7, 1);
    connect(edPath, &QLineEdit::textChanged, this, [this] { edPathChange(); });
    connect(cbReplaceSymbols, &QCheckBox::toggled, this, [this](bool on) {
        edUnknownSymbols->setEnabled(on);
        // Focus moves only while the page is shown, so loading the settings, which toggles the
        // box, does not take focus.
        if (on && isVisible())
            edUnknownSymbols->setFocus();
    });
    connect(btnPath, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, MasterSaveOptions[7],
                                                              edPath->text().trimmed());
        if (!dir.isEmpty())
            edPath->setText(dir);
    });
}

void TfrmSaveOptions::PrepareInfo(bool UseRestoreFolders, qint64 Stored, qint64 Holes)
{
    lblPath->setText(MasterSaveOptions[2]);
    cbRestoreFolders->setText(MasterSaveOptions[4]);
    cbRecoveryADS->setText(MasterSaveOptions[5]);
    cbReplaceSymbols->setText(MasterSaveOptions[6]);
    // The holes are said apart: on a target that keeps them they take no room.
    lblSpaceRequired->setText(FormatText(MasterSaveOptions[9], {StoredBytesText(Stored, Holes, true)}));
    cbRestoreFolders->setVisible(UseRestoreFolders);
    ApplySettings(true);
}

void TfrmSaveOptions::ApplySettings(bool ToForm)
{
    if (ToForm) {
        QString path = Master_Recovery_Path;
        // An empty stored path falls back to a folder under the user's home folder, named by
        // MasterSaveOptions[8].
        if (path.trimmed().isEmpty())
            path = QDir::homePath() + QLatin1Char('/') + MasterSaveOptions[8];
        edPath->setText(path);
        cbRestoreFolders->setChecked(Master_Recovery_Folders);
        cbRecoveryADS->setChecked(Master_Recovery_ADS);
        cbReplaceSymbols->setChecked(Master_Recovery_CanReplaceSymbols);
        // This is set here as well because setChecked with an unchanged value emits no toggled
        // signal.
        edUnknownSymbols->setEnabled(Master_Recovery_CanReplaceSymbols);
        edUnknownSymbols->setText(ReplacementSymbol(Master_Recovery_UnknownSymbols));
        // setText emits no textChanged when the text is the same, so the free-space label is
        // refreshed here directly.
        edPathChange();
    } else {
        Master_Recovery_Path = edPath->text().trimmed();
        // While folder restoring is hidden, the stored choice is kept rather than overwritten by
        // the unused box.
        if (!cbRestoreFolders->isHidden())
            Master_Recovery_Folders = cbRestoreFolders->isChecked();
        Master_Recovery_ADS = cbRecoveryADS->isChecked();
        Master_Recovery_CanReplaceSymbols = cbReplaceSymbols->isChecked();
        Master_Recovery_UnknownSymbols = edUnknownSymbols->text();
    }
}

qint64 TfrmSaveOptions::SpaceAvailable() const
{
    const QString path = QDir::cleanPath(edPath->text().trimmed());
    std::int64_t free = 0, block = 0;
    // Returns -1 when the path is empty or relative, when no FreeSpace event is bound, or when it
    // fails; edPathChange then leaves the label empty.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !FreeSpace || !FreeSpace(path, free, block))
        return -1;
    return free;
}

void TfrmSaveOptions::edPathChange()
{
    const qint64 free = SpaceAvailable();
    lblSpaceAvailable->setText(free < 0 ? QString() : FormatText(MasterSaveOptions[10], {FormatSize(true, free)}));
}

bool TfrmSaveOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edUnknownSymbols && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Backspace, Enter, Tab and keys that type nothing reach the field as usual.
        if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter
            || k->key() == Qt::Key_Tab || k->text().isEmpty())
            return false;
        // Only the first character the key types is used.
        const QString typed = k->text().left(1);
        // The field holds one character, and never one that names refuse.
        if (ReplacementSymbol(typed) == typed.front())
            edUnknownSymbols->setText(typed);
        // The key is eaten whether or not it was accepted, so the field's text changes only
        // through the setText above.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
