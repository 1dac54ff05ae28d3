/*
 * Lets the user pick a physical drive and a sector range on it, then asks Drives to create a
 * virtual drive over that range; Execute returns the new drive's number. Prepare resets the result
 * and failure state, fills the drive list without signals, and then runs cbDrivesChange itself.
 * cbDrivesChange keeps both the number and the Drive string of the chosen disk and resets the size
 * frame. UpdateCreate turns Create on or off from that state and from the frame's range.
 * btnCreateClick checks again that the number still names the same disk before it creates.
 */
#include "disktools/uCreateVirtualPartition.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "core/uLanguage.h"
#include "disktools/uDiskChoice.h"
#include "disktools/uDiskSize.h"
#include "engine/e_uDrives.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfCreateVirtualPartition *fCreateVirtualPartition = nullptr;


TfCreateVirtualPartition::TfCreateVirtualPartition(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setModal(true);
    setObjectName(QStringLiteral("fCreateVirtualPartition"));

    gbPhysicalDrive = new QGroupBox(this);
    cbDrives = new QComboBox(gbPhysicalDrive);
    cbDrives->setObjectName(QStringLiteral("cbDrives"));
    (new QVBoxLayout(gbPhysicalDrive))->addWidget(cbDrives);
    // FillPhysicalDrives blocks signals, so only the user's own changes of selection arrive here.
    connect(cbDrives, &QComboBox::currentIndexChanged, this, [this] { cbDrivesChange(); });

    gbSize = new QGroupBox(this);
    frDiskSize = new TfrDiskSize(gbSize);
    (new QVBoxLayout(gbSize))->addWidget(frDiskSize);
    // Each change in the size frame re-runs UpdateCreate, so an empty range turns Create off at
    // once.
    frDiskSize->OnChanged = [this] { UpdateCreate(); };

    actHelp = new QAction(QStringLiteral("Help"), this);
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(actHelp);
    connect(actHelp, &QAction::triggered, this, [] { ShowHelpTopic(QStringLiteral("main_about.htm")); });
    btnHelp = new QPushButton(this);
    btnHelp->setAutoDefault(false);
    connect(btnHelp, &QPushButton::clicked, actHelp, &QAction::trigger);
    btnCreate = new QPushButton(this);
    btnCreate->setObjectName(QStringLiteral("btnCreate"));
    btnCreate->setDefault(true);
    connect(btnCreate, &QPushButton::clicked, this, [this] { btnCreateClick(); });
    btnCancel = new QPushButton(this);
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnCreate);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbPhysicalDrive);
    layout->addWidget(gbSize);
    layout->addLayout(buttons);

    ChangeLanguage();
    // The hook id is kept so that the destructor can remove the hook before the dialog goes away.
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfCreateVirtualPartition::~TfCreateVirtualPartition()
{
    RemoveChangeLanguageHook(FLanguageHook);
    if (fCreateVirtualPartition == this)
        fCreateVirtualPartition = nullptr;
}

void TfCreateVirtualPartition::ChangeLanguage()
{
    setWindowTitle(TextOr(s_CreateVirtual[0], "Create Virtual Partition"));
    gbPhysicalDrive->setTitle(QStringLiteral(" %1 ").arg(TextOr(s_CreateVirtual[1], "Physical drive")));
    gbSize->setTitle(QStringLiteral(" %1 ").arg(TextOr(s_CreateVirtual[2], "Size")));
    btnCreate->setText(TextOr(e_Controls[13], "Create"));
    btnCancel->setText(TextOr(e_Controls[1], "Cancel"));
    actHelp->setText(TextOr(e_Controls[2], "Help"));
    btnHelp->setText(actHelp->text());
    frDiskSize->SetTexts();
}

void TfCreateVirtualPartition::Prepare(int DriveNumber)
{
    aDriveNumber = DriveNumber;
    CreatedDriveNumber = -1;
    FCreateFailed = false;
    bool onVolume = false;
    // For a partition or volume this is the disk it lies on, and onVolume becomes true; a physical
    // or invalid number comes back unchanged.
    const int disk = PhysicalDiskOf(DriveNumber, onVolume);
    if (!Drives.IsWrongNumber(disk))
        Drives.GetInfo(disk, true, false, false);
    FillPhysicalDrives(cbDrives, disk);
    frDiskSize->PrepareInfo(false);
    // This call is needed because the list was filled with signals blocked, so no index change has
    // reached cbDrivesChange yet.
    cbDrivesChange();
    // The partition's range is proposed only when the selected item really is its disk (it is not
    // when no disk was found). It must come after cbDrivesChange, which sets the disk size again.
    if (onVolume && SelectedDrive(cbDrives) == disk)
        frDiskSize->SetSectorRange(Drives.List[DriveNumber].FirstSector, Drives.List[DriveNumber].SectorsCount);
    cbDrives->setFocus();
}

int TfCreateVirtualPartition::Execute(int DriveNumber)
{
    try {
        Prepare(DriveNumber);
    } catch (...) {
        return -1;
    }
    // CreatedDriveNumber is set just before accept, so a dialog that is cancelled or closed
    // returns -1.
    return exec() == QDialog::Accepted ? CreatedDriveNumber : -1;
}

void TfCreateVirtualPartition::cbDrivesChange()
{
    FSelectedDriveNumber = SelectedDrive(cbDrives);
    // With no selection the Drive string is empty and the disk size 0, so UpdateCreate keeps
    // Create off.
    FSelectedDrive = FSelectedDriveNumber < 0 ? QString() : Drives.List[FSelectedDriveNumber].Drive;
    // Choosing a drive again is the only place that clears a failed create.
    FCreateFailed = false;
    frDiskSize->SetDiskSize(FSelectedDriveNumber < 0 ? 0 : Drives.GetSize(FSelectedDriveNumber, false));
    UpdateCreate();
}

// An empty range would make a drive of no sectors, which nothing can analyse.
void TfCreateVirtualPartition::UpdateCreate()
{
    btnCreate->setEnabled(!FCreateFailed && FSelectedDriveNumber >= 0 && frDiskSize->DiskSize() > 0 &&
                          frDiskSize->SectorsCount() > 0);
}

void TfCreateVirtualPartition::btnCreateClick()
{
    if (!btnCreate->isEnabled())
        return;
    // The button is turned off before events are pumped, so nothing pumped can start a second
    // create.
    btnCreate->setEnabled(false);
    ProcessMessages(true);
    int created = -1;
    try {
        // Drives may have come or gone while the dialog was open: the chosen disk must still
        // be the one with that number.
        if (!Drives.IsWrongNumber(FSelectedDriveNumber) && Drives.List[FSelectedDriveNumber].Drive == FSelectedDrive &&
            Drives.IsPhysical(FSelectedDriveNumber))
            created = Drives.CreateVirtual(FSelectedDriveNumber, frDiskSize->FirstSector(), frDiskSize->SectorsCount());
    } catch (...) {
        // An exception is treated like a create that gave no drive.
        created = -1;
    }
    // Any number that Drives does not accept as a drive counts as a failure, and so does a create
    // that was skipped because the disk left or changed.
    if (Drives.IsWrongNumber(created)) {
        CreatedDriveNumber = -1;
        // The failure flag keeps Create off, even when the range is edited, until another drive is
        // picked.
        FCreateFailed = true;
        UpdateCreate();
        ShowError(QStringLiteral("The virtual partition could not be created on %1.")
                      .arg(cbDrives->currentText()));
        return;
    }
    CreatedDriveNumber = created;
    accept();
}
