/*
 * Modal dialog that writes an image of a drive's sector range to a .dsk file. Execute calls
 * Prepare, which proposes a path in the remembered image folder and loads the drive's size into
 * the TfrDiskSize frame. Edits to the path, the size or compression then refresh the required and
 * available space and whether Save is enabled. btnSaveClick checks free space, the target and
 * overwriting, then runs Drives.Save while ChangeSavingStatus has set Drives.CanSave and hooked
 * the progress callback. During a save, Stop, Esc and the window's close button all ask before
 * clearing Drives.CanSave, and none of them closes the dialog.
 */
#include "disktools/uCreateImage.h"

#include "_shared_units/units/uFileChooser.h"
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "disktools/uDiskSize.h"
#include "disktools/uImageTarget.h"
#include "engine/e_uDrives.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>

TfCreateImage *fCreateImage = nullptr;

namespace {


// Replaces every %s in the translated text with value; format is taken by value, so the caller's
// string is not changed. Example: "Create Image of %s" with "disk1" gives "Create Image of disk1".
QString Fill(QString format, const QString &value)
{
    return format.replace(QLatin1String("%s"), value);
}

}  // namespace

TfCreateImage::TfCreateImage(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setModal(true);
    setObjectName(QStringLiteral("fCreateImage"));

    gbDestination = new QGroupBox(this);
    edPath = new QLineEdit(gbDestination);
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setMinimumWidth(340);
    connect(edPath, &QLineEdit::textChanged, this, [this] { edPathChange(); });
    btnPath = new QPushButton(QStringLiteral("..."), gbDestination);
    btnPath->setAutoDefault(false);
    btnPath->setFixedWidth(30);
    connect(btnPath, &QPushButton::clicked, this, [this] { btnPathClick(); });
    lblSpaceRequired = new QLabel(gbDestination);
    lblSpaceAvailable = new QLabel(gbDestination);
    auto *dest = new QGridLayout(gbDestination);
    dest->addWidget(edPath, 0, 0);
    dest->addWidget(btnPath, 0, 1);
    dest->addWidget(lblSpaceRequired, 1, 0, 1, 2);
    dest->addWidget(lblSpaceAvailable, 2, 0, 1, 2);

    gbSize = new QGroupBox(this);
    frDiskSize = new TfrDiskSize(gbSize);
    (new QVBoxLayout(gbSize))->addWidget(frDiskSize);
    // Any change of the sector range in the frame recomputes SpaceRequired and the state of the
    // Save button.
    frDiskSize->OnChanged = [this] { UpdateSpaceRequired(); };

    cbCompressData = new QCheckBox(this);
    connect(cbCompressData, &QCheckBox::toggled, this, [this] { UpdateSpaceRequired(); });

    pnProgress = new QWidget(this);
    lblProgress = new QLabel(QStringLiteral("0%"), pnProgress);
    lblProgress->setMinimumWidth(40);
    pbMain = new QProgressBar(pnProgress);
    // The range 0..1000 gives tenths of a percent: SaveProgressChanged maps the fraction 0.25 to
    // 250.
    pbMain->setRange(0, 1000);
    pbMain->setTextVisible(false);
    auto *progress = new QHBoxLayout(pnProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->addWidget(pbMain, 1);
    progress->addWidget(lblProgress);
    pnProgress->hide();

    actHelp = new QAction(QStringLiteral("Help"), this);
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(actHelp);
    connect(actHelp, &QAction::triggered, this, [] { ShowHelpTopic(QStringLiteral("using_disk_images.htm")); });
    btnHelp = new QPushButton(this);
    btnHelp->setAutoDefault(false);
    connect(btnHelp, &QPushButton::clicked, actHelp, &QAction::trigger);
    btnClose = new QPushButton(this);
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    btnSave = new QPushButton(this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // Save is the only default button, and the other buttons turn autoDefault off, so Enter in the
    // path field means Save.
    btnSave->setDefault(true);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbDestination);
    layout->addWidget(gbSize);
    layout->addWidget(cbCompressData);
    layout->addWidget(pnProgress);
    layout->addLayout(buttons);

    // Texts are set now and again on every language change; the hook is removed in the destructor.
    ChangeLanguage();
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfCreateImage::~TfCreateImage()
{
    RemoveChangeLanguageHook(FLanguageHook);
    // Destroyed mid-save: clearing CanSave tells the writer to stop, and the progress callback,
    // which captures this dialog, is dropped.
    if (FSaving) {
        Drives.CanSave = false;
        Drives.OnSaveProgressChanged = nullptr;
    }
    if (fCreateImage == this)
        fCreateImage = nullptr;
}

void TfCreateImage::ChangeLanguage()
{
    btnSave->setText(TextOr(e_Controls[3], "Save"));
    btnClose->setText(FSaving ? TextOr(e_Controls[12], "Stop") : TextOr(e_Controls[11], "Close"));
    actHelp->setText(TextOr(e_Controls[2], "Help"));
    btnHelp->setText(actHelp->text());
    gbDestination->setTitle(QStringLiteral(" %1 ").arg(TextOr(s_CreateImage[1], "Destination")));
    cbCompressData->setText(TextOr(s_CreateImage[2], "Compress data"));
    gbSize->setTitle(QStringLiteral(" %1 ").arg(TextOr(s_CreateImage[6], "Size")));
    frDiskSize->SetTexts();
    // The title is set only when aDriveNumber names a listed drive.
    if (!Drives.IsWrongNumber(aDriveNumber))
        setWindowTitle(Fill(TextOr(s_CreateImage[0], "Create Image of %s"), VisibleMarks(Drives.List[size_t(aDriveNumber)].Caption)));
    // Redraws the space-required label in the new language.
    UpdateSpaceRequired();
}

QString TfCreateImage::TrimmedPath() const
{
    return edPath->text().trimmed();
}

bool TfCreateImage::Prepare(int DriveNumber)
{
    aDriveNumber = DriveNumber;
    // Reset for every run; only a save that ends Done sets it.
    ImageCreated = false;
    if (Drives.IsWrongNumber(DriveNumber))
        return false;
    ChangeSavingStatus(false);
    const QString caption = Drives.List[size_t(DriveNumber)].Caption;
    setWindowTitle(Fill(TextOr(s_CreateImage[0], "Create Image of %s"), VisibleMarks(caption)));
    QString folder = MountImage_Create;
    // A remembered folder that no longer exists falls back to the home folder.
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // Forgetting the last volume makes the next path change re-read free space, even on the same
    // volume as before.
    LastSelectedDrive.clear();
    edPath->setText(QDir(folder).filePath(ImageNameFromCaption(caption) + QStringLiteral(".dsk")));
    Drives.GetInfo(DriveNumber, true, false, false);
    frDiskSize->PrepareInfo(true);
    frDiskSize->SetDiskSize(Drives.GetSize(DriveNumber, false));
    UpdateSpaceRequired();
    return true;
}

bool TfCreateImage::Execute(int DriveNumber)
{
    try {
        // Any exception while preparing counts as failure, and the dialog is not shown.
        if (!Prepare(DriveNumber))
            return false;
    } catch (...) {
        return false;
    }
    // Blocks until the dialog closes; the result is true only after a save that ended Done.
    exec();
    return ImageCreated;
}

void TfCreateImage::UpdateSpaceRequired()
{
    // Bytes from 512-byte sectors. Example: 2,000,000 sectors give 1,024,000,000 bytes.
    SpaceRequired = frDiskSize->SectorsCount() * 512;
    // With compression the figure is the size before compression, and the label says so.
    lblSpaceRequired->setText(Fill(cbCompressData->isChecked()
                                       ? TextOr(s_CreateImage[4], "Space required (before compression): %s")
                                       : TextOr(s_CreateImage[3], "Space required: %s"),
                                   FormatSize(false, SpaceRequired)));
    UpdateSave();
}

void TfCreateImage::UpdateSave()
{
    // Only an absolute path names a place: a relative one would land wherever the program
    // happens to run.
    btnSave->setEnabled(!FSaving && SpaceRequired > 0 && QDir::isAbsolutePath(TrimmedPath()));
}

void TfCreateImage::edPathChange()
{
    UpdateSave();
    const QString path = TrimmedPath();
    // For an empty or relative path the available space is unknown (-1), which turns off the
    // free-space check in btnSaveClick.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        LastSelectedDrive.clear();
        SpaceAvailable = -1;
        lblSpaceAvailable->clear();
        return;
    }
    QString folder = QFileInfo(path).absolutePath();
    // Walks up to the nearest existing folder, stopping at the root, where absolutePath no longer
    // changes. Example: for /home/u/new/sub/x.dsk, with only /home/u existing, the walk ends at
    // /home/u.
    while (!QFileInfo(folder).isDir() && folder != QFileInfo(folder).absolutePath())
        folder = QFileInfo(folder).absolutePath();
    const QStorageInfo storage(folder);
    const QString place = storage.isValid() ? storage.rootPath() : QString();
    // Same volume as last time: the free space already shown is kept.
    if (place == LastSelectedDrive && !place.isEmpty())
        return;
    // An invalid volume, or one reporting 0 bytes available, leaves SpaceAvailable at -1, so
    // saving is not blocked on space.
    if (storage.isValid() && storage.bytesAvailable() > 0) {
        LastSelectedDrive = place;
        SpaceAvailable = storage.bytesAvailable();
        lblSpaceAvailable->setText(Fill(TextOr(s_CreateImage[5], "Space available: %s"), FormatSize(false, SpaceAvailable)));
    } else {
        LastSelectedDrive.clear();
        SpaceAvailable = -1;
        lblSpaceAvailable->clear();
    }
}

void TfCreateImage::btnPathClick()
{
    TFileChooseRequest request;
    request.Save = true;
    const QFileInfo current(TrimmedPath());
    request.Folder = current.absolutePath();
    request.FileName = current.fileName();
    request.Filters = {{TextOr(s_CreateImage[7], "Disk images") + QStringLiteral(" (DSK)"), {QStringLiteral("*.dsk")}}};
    request.DefaultSuffix = QStringLiteral("dsk");
    const QString chosen = ChooseFileToSave(request);
    if (!chosen.isEmpty())
        edPath->setText(ForceDskExtension(chosen));
}

void TfCreateImage::ChangeSavingStatus(bool Value)
{
    FSaving = Value;
    // CanSave true lets the writer run; setting it false later is how Stop reaches the writer.
    Drives.CanSave = Value;
    // The path, size and compression controls are locked so they stay as Drives.Save received
    // them.
    for (QWidget *w : std::initializer_list<QWidget *>{edPath, btnPath, lblSpaceRequired, lblSpaceAvailable, gbSize,
                                                       cbCompressData})
        w->setEnabled(!Value);
    frDiskSize->SetEnabled(!Value);
    if (Value)
        Drives.OnSaveProgressChanged = [this](double f) { SaveProgressChanged(f); };
    else
        Drives.OnSaveProgressChanged = nullptr;
    btnClose->setText(Value ? TextOr(e_Controls[12], "Stop") : TextOr(e_Controls[11], "Close"));
    pnProgress->setVisible(Value);
    UpdateSave();
    // Called so the locked controls and the progress bar can be drawn before Drives.Save runs.
    ProcessMessages(true);
}

void TfCreateImage::SaveProgressChanged(double Fraction)
{
    // Example: 0.4567 sets the bar to 456 and the label to 45%. Both are written only when their
    // value changes.
    Fraction = std::clamp(Fraction, 0.0, 1.0);
    const int position = int(pbMain->maximum() * Fraction);
    if (pbMain->value() != position)
        pbMain->setValue(position);
    const QString text = QStringLiteral("%1%").arg(int(Fraction * 100));
    if (lblProgress->text() != text)
        lblProgress->setText(text);
}

void TfCreateImage::btnSaveClick()
{
    // A click while saving, or while Save is disabled, does nothing.
    if (FSaving || !btnSave->isEnabled())
        return;
    const bool compressed = cbCompressData->isChecked();
    const QString given = TrimmedPath();
    // The writer names the file so; the questions below are about that file.
    const QString path = ForceDskExtension(given);
    // Only uncompressed images are checked against free space, and only when that space is known
    // (above 0).
    if (!compressed && SpaceAvailable > 0 && SpaceAvailable < SpaceRequired) {
        AskUser({TextOr(s_CreateImage[8], "There is not enough free space on the destination drive.") +
                     QStringLiteral("\r\n") + TextOr(s_CreateImage[9], "Choose another folder."),
                 QString(), TMsgIcon::Warning, mbOK, mbOK});
        return;
    }
    // ImageTargetProblem checks the target file further; any non-empty text it returns stops the
    // save.
    const QString problem = ImageTargetProblem(path, aDriveNumber, SpaceRequired, compressed);
    if (!problem.isEmpty()) {
        ShowError(problem);
        return;
    }
    if (QFileInfo::exists(path)) {
        const QString text = Fill(TextOr(s_CreateImage[10], "The file \"%s\" already exists."), path) +
                             QStringLiteral("\r\n") + TextOr(s_CreateImage[11], "Do you want to replace it?");
        if (AskUser({text, QString(), TMsgIcon::Question, mbOK | mbCancel, mbCancel}) != mbOK)
            return;
    }
    // The folder is remembered, with a trailing slash, before saving, so it is kept whether or not
    // the save succeeds.
    MountImage_Create = QFileInfo(path).absolutePath() + u'/';

    ChangeSavingStatus(true);
    TSaveResult result;
    try {
        // Returns when the writer finishes, stops because CanSave was cleared, or fails; an
        // exception is reported as Failed.
        result = Drives.Save(aDriveNumber, frDiskSize->FirstSector(), frDiskSize->SectorsCount(), path, compressed);
    } catch (...) {
        result.Status = TSaveStatus::Failed;
        result.Message = QStringLiteral("the image could not be written");
    }
    switch (result.Status) {
    case TSaveStatus::Done:
        // Shows 100% before the controls are unlocked.
        SaveProgressChanged(1);
        ProcessMessages(true);
        ImageCreated = true;
        ChangeSavingStatus(false);
        ShowInfo(Fill(TextOr(s_CreateImage[12], "The image \"%s\" has been created."),
                      QFileInfo(result.FileName).fileName()));
        break;
    case TSaveStatus::Cancelled:
        // A stopped raw image has no header that tells it is short: it would mount as if it
        // held the whole range. Nothing is kept under the name.
        QFile::remove(result.FileName);
        ChangeSavingStatus(false);
        ShowInfo(QStringLiteral("The image was stopped before it was complete; no file was kept under %1.")
                     .arg(QDir::toNativeSeparators(result.FileName)));
        break;
    case TSaveStatus::Failed:
        ChangeSavingStatus(false);
        ShowError(QStringLiteral("The image could not be created: %1").arg(result.Message));
        break;
    }
    // Resets the bar for the next save; the progress panel is already hidden once saving is off.
    SaveProgressChanged(0);
}

void TfCreateImage::btnCloseClick()
{
    // While saving, Close acts as Stop: confirming clears CanSave, and the dialog stays open.
    if (FSaving) {
        // Cancel keeps the writer going.
        if (AskUser({TextOr(e_Message[4], "Do you want to stop the current operation?"), QString(), TMsgIcon::Question,
                     mbOK | mbCancel, mbCancel}) == mbOK)
            Drives.CanSave = false;
        return;
    }
    QDialog::reject();
}

// Esc goes through the same path, so it cannot close the dialog in the middle of a save.
void TfCreateImage::reject()
{
    btnCloseClick();
}

void TfCreateImage::closeEvent(QCloseEvent *event)
{
    // The window's close button is ignored during a save and asks whether to stop instead.
    if (FSaving) {
        event->ignore();
        btnCloseClick();
        return;
    }
    QDialog::closeEvent(event);
}
