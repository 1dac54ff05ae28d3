/*
 * The ISO image options page: it lays out its fields, keeps FFileName in step with the path field
 * (expanded from the home folder), and checks everything in Validate before the wizard moves on.
 * ApplySettings copies the stored settings into the fields, or the fields back into the settings.
 * Validate saves them only after every check passes. OverwritePrompted records that the save
 * dialog has already asked about replacing an existing file, so Validate does not ask again.
 */
#include "recovery/uImageOptions.h"

#include "_shared_units/units/uMessages.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "recovery/uSaveWalk.h"
#include "recovery/uSymbolEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether a file can be made at Path: it is made (never over an existing one) and removed
// again. Empty when it can, else the system's reason.
QString creatable(const QString &Path)
{
    const QByteArray p = QFile::encodeName(Path);
    // O_EXCL makes the probe fail on anything already at Path instead of opening it, so the unlink
    // below only ever removes a file this call made.
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    ::unlink(p.constData());
    return {};
}
}  // namespace

QString DefaultDiscLabel(const QDate &Date, const QLocale &Locale)
{
    // Characters that HasRefusedSymbol rejects are dropped one at a time; the rest keep their
    // order.
    QString s = Locale.toString(Date, QStringLiteral("dd MMM yyyy"));
    QString out;
    for (QChar c : s)
        if (!HasRefusedSymbol(QString(c)))
            out += c;
    out = out.trimmed();
    // The cut to 16 matches edDiscLabel's maximum length. Trimming again removes a space the cut
    // may leave at the end.
    if (out.size() > 16)
        out = out.left(16).trimmed();
    return out;
}

QString ExpandImagePath(const QString &Typed)
{
    QString t = Typed.trimmed();
    if (t.isEmpty())
        return {};
    // Only "~" alone or "~/..." is expanded; "~name" stays and is taken as a relative name under
    // the home folder.
    if (t == QLatin1String("~") || t.startsWith(QLatin1String("~/")))
        t = QDir::homePath() + t.mid(1);
    // absoluteFilePath keeps an absolute path and puts a relative one under home; cleanPath then
    // resolves "." and "..", so "~/a/../b.iso" becomes the home path plus "/b.iso".
    return QDir::cleanPath(QDir::home().absoluteFilePath(t));
}

TfrmImageOptions::TfrmImageOptions(QWidget *parent) : QWidget(parent)
{
    auto *g = new QGridLayout(this);
    lblPath = new QLabel(this);
    edPath = new QLineEdit(this);
    edPath->setObjectName(QStringLiteral("edPath"));
    btnPath = new QPushButton(QStringLiteral("..."), this);
    btnPath->setAutoDefault(false);
    lblLabel = new QLabel(this);
    edDiscLabel = new QLineEdit(this);
    edDiscLabel->setMaxLength(16);
    lblFileSystem = new QLabel(this);
    cbFileSystem = new QComboBox(this);
    cbFileSystem->addItems({QStringLiteral("ISO 9660 + Joliet"), QStringLiteral("ISO9660 (Level 2)"),
                            QStringLiteral("ISO9660 (Level 1)")});
    cbRestoreFolders = new QCheckBox(this);
    cbReplaceSymbols = new QCheckBox(this);
    edUnknownSymbols = new QLineEdit(this);
    edUnknownSymbols->setObjectName(QStringLiteral("edUnknownSymbols"));
    KeepReplacementSymbol(edUnknownSymbols);
    edUnknownSymbols->setFixedWidth(40);
    g->addWidget(lblPath, 0, 0, 1, 3);
    g->addWidget(edPath, 1, 0, 1, 2);
    g->addWidget(btnPath, 1, 2);
    g->addWidget(lblLabel, 2, 0, 1, 3);
    g->addWidget(edDiscLabel, 3, 0);
    g->addWidget(lblFileSystem, 4, 0, 1, 3);
    g->addWidget(cbFileSystem, 5, 0);
    g->addWidget(cbRestoreFolders, 6, 0, 1, 3);
    g->addWidget(cbReplaceSymbols, 7, 0);
    g->addWidget(edUnknownSymbols, 7, 1, Qt::AlignLeft);
    g->setRowStretch(8, 1);
    // textEdited fires only when the user types, so a typed name drops the overwrite consent given
    // for the earlier name.
    connect(edPath, &QLineEdit::textEdited, this, [this] {
        FFileName = ExpandImagePath(edPath->text());
        OverwritePrompted = false;
    });
    // textChanged also fires on setText from ApplySettings and btnPathClick, so FFileName follows
    // those changes without clearing the consent the dialog recorded.
    connect(edPath, &QLineEdit::textChanged, this, [this] { FFileName = ExpandImagePath(edPath->text()); });
    connect(btnPath, &QPushButton::clicked, this, [this] { btnPathClick(); });
    connect(cbReplaceSymbols, &QCheckBox::toggled, this, [this](bool on) {
        edUnknownSymbols->setEnabled(on);
        // Focus is taken only while the page is shown, not when ApplySettings sets the box on a
        // hidden page.
        if (on && isVisible())
            edUnknownSymbols->setFocus();
    });
    edDiscLabel->setText(DefaultDiscLabel(QDate::currentDate(), QLocale()));
}

void TfrmImageOptions::PrepareInfo()
{
    lblPath->setText(TextOr(MasterImageOptions[2], "Image file:"));
    lblLabel->setText(TextOr(MasterImageOptions[3], "Volume label:"));
    lblFileSystem->setText(TextOr(MasterImageOptions[4], "File system"));
    cbRestoreFolders->setText(TextOr(MasterSaveOptions[4], "Keep the folder structure"));
    cbReplaceSymbols->setText(TextOr(MasterSaveOptions[6], "Replace characters not allowed in names with"));
    // Each new visit to the page asks the overwrite question again.
    OverwritePrompted = false;
}

void TfrmImageOptions::ApplySettings(bool ToForm, bool UseFolderStructure)
{
    if (ToForm) {
        edPath->setText(Master_ISO_File.trimmed());
        FFileName = ExpandImagePath(edPath->text());
        cbRestoreFolders->setVisible(UseFolderStructure);
        cbRestoreFolders->setChecked(Master_Recovery_Folders);
        cbReplaceSymbols->setChecked(Master_Recovery_CanReplaceSymbols);
        edUnknownSymbols->setText(ReplacementSymbol(Master_Recovery_UnknownSymbols));
        edUnknownSymbols->setEnabled(cbReplaceSymbols->isChecked());
    } else {
        Master_ISO_File = edPath->text().trimmed();
        // While the box is hidden, the stored folder setting is left unchanged.
        if (!cbRestoreFolders->isHidden())
            Master_Recovery_Folders = cbRestoreFolders->isChecked();
        Master_Recovery_CanReplaceSymbols = cbReplaceSymbols->isChecked();
        Master_Recovery_UnknownSymbols = edUnknownSymbols->text();
    }
}

QString TfrmImageOptions::DiscLabel() const
{
    return edDiscLabel->text().trimmed();
}

TIsoFileSystem TfrmImageOptions::FileSystemType() const
{
    // The combo index is cast straight to TIsoFileSystem; clamp turns -1 (no current item) into
    // the first item.
    return TIsoFileSystem(std::clamp(cbFileSystem->currentIndex(), 0, 2));
}

bool TfrmImageOptions::Folders() const
{
    // A hidden box means the folder structure is not offered, and that counts as keeping it.
    return cbRestoreFolders->isHidden() || cbRestoreFolders->isChecked();
}

void TfrmImageOptions::btnPathClick()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("iso"));
    dialog.setNameFilter(QStringLiteral("ISO (*.iso)"));
    // The dialog confirms overwrites itself, which is why an existing pick below sets
    // OverwritePrompted.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!FFileName.isEmpty())
        dialog.selectFile(FFileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString name = dialog.selectedFiles().constFirst();
    // An existing file was confirmed in the dialog. A new name is probed right away, so a failure
    // is reported now and the field keeps its old text.
    if (QFileInfo::exists(name)) {
        OverwritePrompted = true;  // the dialog asked
    } else if (const QString why = creatable(name); !why.isEmpty()) {
        AskUser({TextOr(MasterImageOptions[11], "The file \"%s\" cannot be created.").replace(QLatin1String("%s"), name)
                     + QStringLiteral("\n") + why,
                 {}, TMsgIcon::Warning, mbOK, mbOK});
        return;
    }
    edPath->setText(name);
    FFileName = name;
}

bool TfrmImageOptions::Validate(const std::function<QString(const QString &Folder)> &SourceProblem)
{
    auto refuse = [](const QString &text, QWidget *focus) {
        AskUser({text, {}, TMsgIcon::Warning, mbOK, mbOK});
        focus->setFocus();
        return false;
    };
    // The path is expanded again here so that the checks use the field's current text.
    FFileName = ExpandImagePath(edPath->text());
    if (FFileName.isEmpty())
        return refuse(TextOr(MasterImageOptions[13], "Enter the name of the image file."), edPath);
    const QString cannot =
        TextOr(MasterImageOptions[11], "The file \"%s\" cannot be created.").replace(QLatin1String("%s"), FFileName);
    const QFileInfo info(FFileName);
    // A folder, or any existing entry that is not a regular file, cannot become the image.
    if (info.isDir() || (info.exists() && !info.isFile()))
        return refuse(cannot, edPath);
    // SourceProblem receives the image's folder; if no function is given, this check is skipped.
    if (SourceProblem) {
        if (const QString why = SourceProblem(info.path()); !why.isEmpty())
            return refuse(why, edPath);
    }
    if (!info.exists()) {
        if (const QString why = creatable(FFileName); !why.isEmpty())
            return refuse(cannot + QStringLiteral("\n") + why, edPath);
    } else if (!OverwritePrompted) {
        const QString q = TextOr(MasterImageOptions[14], "The file \"%s\" already exists.").replace(QLatin1String("%s"), FFileName)
                          + QStringLiteral("\n") + TextOr(MasterImageOptions[15], "Do you want to replace it?");
        if (AskUser({q, {}, TMsgIcon::Warning, mbOK | mbCancel, mbCancel}) != mbOK) {
            edPath->setFocus();
            return false;
        }
    }
    if (DiscLabel().isEmpty())
        return refuse(TextOr(MasterImageOptions[16], "Enter a volume label."), edDiscLabel);
    // Settings are written back only here, once every check has passed.
    ApplySettings(false, !cbRestoreFolders->isHidden());
    return true;
}
