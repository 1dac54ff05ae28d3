/*
 * Runs a modal dialog that searches a disk for lost partitions. A stacked widget holds two pages:
 * options at index 0, and a results page that serves both frSearch and frResults. btnFind steps
 * through the frames from options to search, search to results, and results back to options. While
 * the search frame is shown, the drive list's OnFound and OnFindProgressChanged feed Found and
 * ProgressChanged. Execute calls Prepare and exec, then returns LastFoundDriveNumber. A row picked
 * in the list sets that number.
 */
#include "disktools/uFindPartitions.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "core/uLanguage.h"
#include "disktools/uDiskChoice.h"
#include "disktools/uDiskSize.h"
#include "engine/e_uDrives.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// The destructor resets this to null only while it still points at the dialog being destroyed.
TfFindPartitions *fFindPartitions = nullptr;


TfFindPartitions::TfFindPartitions(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setModal(true);
    setObjectName(QStringLiteral("fFindPartitions"));
    pnFrames = new QStackedWidget(this);

    auto *options = new QWidget(pnFrames);
    gbPhysicalDrive = new QGroupBox(options);
    cbDrives = new QComboBox(gbPhysicalDrive);
    (new QVBoxLayout(gbPhysicalDrive))->addWidget(cbDrives);
    connect(cbDrives, &QComboBox::currentIndexChanged, this, [this] { cbDrivesChange(); });
    gbSystem = new QGroupBox(options);
    cbFAT12 = new QCheckBox(QStringLiteral("FAT12"), gbSystem);
    cbFAT16 = new QCheckBox(QStringLiteral("FAT16"), gbSystem);
    cbFAT32 = new QCheckBox(QStringLiteral("FAT32"), gbSystem);
    cbNTFS = new QCheckBox(QStringLiteral("NTFS"), gbSystem);
    // FAT32 and NTFS start checked; cbDrivesChange sets FAT12 and FAT16 from the disk's size.
    cbFAT32->setChecked(true);
    cbNTFS->setChecked(true);
    auto *systems = new QHBoxLayout(gbSystem);
    for (QCheckBox *c : {cbFAT12, cbFAT16, cbFAT32, cbNTFS})
        systems->addWidget(c);
    gbSize = new QGroupBox(options);
    frDiskSize = new TfrDiskSize(gbSize);
    (new QVBoxLayout(gbSize))->addWidget(frDiskSize);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(gbPhysicalDrive);
    optionsLayout->addWidget(gbSystem);
    optionsLayout->addWidget(gbSize);
    pnFrames->addWidget(options);

    auto *results = new QWidget(pnFrames);
    lvPartitions = new QTreeWidget(results);
    lvPartitions->setRootIsDecorated(false);
    lvPartitions->setColumnCount(4);
    lvPartitions->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(lvPartitions, &QTreeWidget::itemActivated, this, [this] { Pick(); });
    pnProgress = new QWidget(results);
    lblProgress = new QLabel(QStringLiteral("0%"), pnProgress);
    lblProgress->setMinimumWidth(40);
    pgMain = new QProgressBar(pnProgress);
    // A range of 0..1000 lets the bar move in tenths of a percent; ProgressChanged scales the
    // fraction to it.
    pgMain->setRange(0, 1000);
    pgMain->setTextVisible(false);
    auto *progress = new QHBoxLayout(pnProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->addWidget(pgMain, 1);
    progress->addWidget(lblProgress);
    auto *resultsLayout = new QVBoxLayout(results);
    resultsLayout->addWidget(lvPartitions);
    resultsLayout->addWidget(pnProgress);
    pnFrames->addWidget(results);

    actHelp = new QAction(QStringLiteral("Help"), this);
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(actHelp);
    connect(actHelp, &QAction::triggered, this, [] { ShowHelpTopic(QStringLiteral("using_find_partitions.htm")); });
    btnHelp = new QPushButton(this);
    // Without auto-default, Enter goes to btnFind, which is the default button.
    btnHelp->setAutoDefault(false);
    connect(btnHelp, &QPushButton::clicked, actHelp, &QAction::trigger);
    btnFind = new QPushButton(this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setDefault(true);
    connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(); });
    btnClose = new QPushButton(this);
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnFind);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnFrames);
    layout->addLayout(buttons);
    resize(520, 420);

    ChangeLanguage();
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfFindPartitions::~TfFindPartitions()
{
    RemoveChangeLanguageHook(FLanguageHook);
    // The engine callbacks capture this, so a dialog destroyed during a search stops the search
    // and detaches them first.
    if (FFrame == frSearch || FSearching) {
        Drives.CanSearch = false;
        Drives.OnFound = nullptr;
        Drives.OnFindProgressChanged = nullptr;
    }
    if (fFindPartitions == this)
        fFindPartitions = nullptr;
}

void TfFindPartitions::ChangeLanguage()
{
    setWindowTitle(TextOr(s_FindPartitions[0], "Find Lost Partitions"));
    gbPhysicalDrive->setTitle(QStringLiteral(" %1 ").arg(TextOr(s_FindPartitions[3], "Physical drive")));
    gbSystem->setTitle(QStringLiteral(" %1 ").arg(TextOr(s_FindPartitions[2], "File system")));
    gbSize->setTitle(QStringLiteral(" %1 ").arg(TextOr(s_FindPartitions[1], "Size")));
    lvPartitions->setHeaderLabels({TextOr(s_FindPartitions[5], "Name"), TextOr(s_FindPartitions[6], "File system"),
                                   TextOr(s_FindPartitions[7], "Start"), TextOr(s_FindPartitions[8], "Size")});
    btnClose->setText(TextOr(e_Controls[11], "Close"));
    actHelp->setText(TextOr(e_Controls[2], "Help"));
    btnHelp->setText(actHelp->text());
    // Indexed by FFrame: frOptions uses 15 (Find), frSearch uses 16 (Stop Search), frResults uses
    // 17 (Back).
    static const int captions[] = {15, 16, 17};
    btnFind->setText(TextOr(e_Controls[captions[FFrame]], FFrame == frOptions ? "Find" : FFrame == frSearch ? "Stop Search" : "Back"));
    frDiskSize->SetTexts();
}

void TfFindPartitions::Prepare(int DriveNumber)
{
    aDriveNumber = DriveNumber;
    // Cleared so that a previous pick is not returned again.
    LastFoundDriveNumber = -1;
    ShowFrame(frOptions);
    bool onVolume = false;
    FDriveNumber = PhysicalDiskOf(DriveNumber, onVolume);
    if (!Drives.IsWrongNumber(DriveNumber))
        Drives.GetInfo(DriveNumber, true, false, false);
    FillPhysicalDrives(cbDrives, FDriveNumber);
    frDiskSize->PrepareInfo(!onVolume);
    // cbDrivesChange calls SetDiskSize, which resets the range to the whole drive, so the volume's
    // range must be set after it.
    cbDrivesChange();
    // The volume's own sectors become the range only when the combo still shows the disk that
    // holds it.
    if (onVolume && SelectedDrive(cbDrives) == FDriveNumber)
        frDiskSize->SetSectorRange(Drives.List[size_t(DriveNumber)].FirstSector,
                                   Drives.List[size_t(DriveNumber)].SectorsCount);
    FFirstShowing = false;
    if (btnFind->isEnabled())
        btnFind->setFocus();
}

int TfFindPartitions::Execute(int DriveNumber)
{
    try {
        Prepare(DriveNumber);
    } catch (...) {
        // If Prepare throws, the dialog is not shown and no drive is returned.
        return -1;
    }
    exec();
    // Leaving on the options frame clears CanSearch and detaches the callbacks.
    ShowFrame(frOptions);
    return Drives.IsWrongNumber(LastFoundDriveNumber) ? -1 : LastFoundDriveNumber;
}

void TfFindPartitions::cbDrivesChange()
{
    FDriveNumber = SelectedDrive(cbDrives);
    const Int64 size = FDriveNumber < 0 ? 0 : Drives.GetSize(FDriveNumber, false);
    if (size > 0) {
        // FAT12 and FAT16 volumes are small; on a large disk they would mostly be noise.
        const bool small = double(size) / double(Int64(1) << 30) <= 2.0;
        cbFAT12->setChecked(small);
        cbFAT16->setChecked(small);
    }
    for (QCheckBox *c : {cbFAT12, cbFAT16, cbFAT32, cbNTFS})
        c->setEnabled(size > 0);
    frDiskSize->SetDiskSize(size);
    btnFind->setEnabled(FDriveNumber >= 0 && size > 0);
}

void TfFindPartitions::ShowFrame(TFindPartitionFrame Frame)
{
    FFrame = Frame;
    // Both frSearch and frResults use the results page; only frSearch starts the search.
    pnFrames->setCurrentIndex(Frame == frOptions ? 0 : 1);
    ChangeSearchingStatus(Frame == frSearch);
    // Called again so btnFind's caption follows the frame.
    ChangeLanguage();
    if (Frame == frOptions)
        btnFind->setEnabled(FDriveNumber >= 0 && frDiskSize->DiskSize() > 0);
    else
        btnFind->setEnabled(true);
    // Events are pumped so the new page is drawn before the search runs inside this click.
    ProcessMessages(true);
}

void TfFindPartitions::ChangeSearchingStatus(bool Status)
{
    Drives.CanSearch = Status;
    if (Status) {
        lvPartitions->clear();
        pgMain->setValue(0);
        lblProgress->setText(QStringLiteral("0%"));
        Drives.OnFound = [this](int n) { Found(n); };
        Drives.OnFindProgressChanged = [this](double f) { ProgressChanged(f); };
    } else if (!FSearching) {
        Drives.OnFound = nullptr;
        Drives.OnFindProgressChanged = nullptr;
    }
    pnProgress->setVisible(Status);
}

void TfFindPartitions::btnFindClick()
{
    switch (FFrame) {
    case frOptions: {
        // The chosen disk is found by its Drive string each time: removing the partitions
        // found before moves the drives after them down the list.
        if (SelectedDrive(cbDrives) < 0) {
            DiskGone();
            return;
        }
        Drives.ClearFound();
        // Read again after ClearFound, which is the call that may shift the disk's place.
        const int disk = SelectedDrive(cbDrives);
        if (disk < 0) {
            DiskGone();
            return;
        }
        FDriveNumber = disk;
        TDriveSystems systems;
        if (cbFAT12->isChecked())
            systems.insert(dsFAT12);
        if (cbFAT16->isChecked())
            systems.insert(dsFAT16);
        if (cbFAT32->isChecked())
            systems.insert(dsFAT32);
        if (cbNTFS->isChecked())
            systems.insert(dsNTFS);
        // The range is read before ShowFrame, while the options page is still current.
        const Int64 first = frDiskSize->FirstSector(), count = frDiskSize->SectorsCount();
        ShowFrame(frSearch);
        // After Stop the search still lists the partitions it held back until its pass ended
        // (a find in doubt waits for a better copy), so the rows follow it until it returns.
        FSearching = true;
        try {
            if (Drives.IsVMware(disk))
                Drives.FillVMwareStructure(disk);
            Drives.Find(disk, first, count, systems);
        } catch (...) {
        }
        FSearching = false;
        // Still on frSearch means nobody pressed Stop or Close, so the results page is shown.
        // Otherwise the page was already left, and the callbacks kept for late finds are dropped
        // now that Find has returned.
        if (FFrame == frSearch) {
            ShowFrame(frResults);
        } else {
            Drives.OnFound = nullptr;
            Drives.OnFindProgressChanged = nullptr;
        }
        btnClose->setFocus();
        break;
    }
    case frSearch:
        // Stop: ShowFrame clears CanSearch and moves to the results, which keep the rows found so
        // far.
        ShowFrame(frResults);
        break;
    case frResults:
        ShowFrame(frOptions);
        break;
    }
}

void TfFindPartitions::DiskGone()
{
    ShowError(FormatText(TextOr(s_FindPartitions[9], "The disk \"%s\" is no longer there: it was unmounted or "
                                                     "removed. Choose a disk to search."),
                         {cbDrives->currentText()}));
    // The drive list is refilled with nothing selected, and cbDrivesChange updates the size and
    // buttons for whatever the combo holds.
    FillPhysicalDrives(cbDrives, -1);
    cbDrivesChange();
}

void TfFindPartitions::Found(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return;
    // A drive number already in the list is not added again.
    for (int i = 0; i < lvPartitions->topLevelItemCount(); ++i)
        if (lvPartitions->topLevelItem(i)->data(0, Qt::UserRole).toInt() == aDriveNumber)
            return;
    const TDriveInfo &d = Drives.List[size_t(aDriveNumber)];
    QString name = VisibleMarks(d.Caption);
    // Found partitions, and drives with no visible caption, are named by FoundCount instead.
    if (Drives.IsFound(aDriveNumber) || name.isEmpty())
        name = TextOr(s_FindPartitions[4], "Found partition %d").replace(QLatin1String("%d"), QString::number(Drives.FoundCount));
    auto *item = new QTreeWidgetItem(lvPartitions, {name, Drives.GetSystemNameBySystem(aDriveNumber, true),
                                                    FormatSize(false, d.FirstSector * 512),
                                                    FormatSize(false, Drives.GetSize(aDriveNumber, false))});
    item->setData(0, Qt::UserRole, aDriveNumber);
    lvPartitions->scrollToItem(item);
}

void TfFindPartitions::ProgressChanged(double Fraction)
{
    Fraction = std::clamp(Fraction, 0.0, 1.0);
    // Example: 0.4567 sets the bar to 456 and the label to 45%. Both are written only when they
    // change.
    const int position = int(pgMain->maximum() * Fraction);
    if (pgMain->value() != position)
        pgMain->setValue(position);
    const QString text = QStringLiteral("%1%").arg(int(Fraction * 100));
    if (lblProgress->text() != text)
        lblProgress->setText(text);
}

void TfFindPartitions::Pick()
{
    // The search is told to stop, and events are pumped before the pick is read.
    Drives.CanSearch = false;
    ProcessMessages(true);
    QTreeWidgetItem *item = lvPartitions->currentItem();
    if (!item)
        return;
    const int n = item->data(0, Qt::UserRole).toInt();
    if (Drives.IsWrongNumber(n))
        return;
    LastFoundDriveNumber = n;
    // The options frame is shown before accept, which also detaches the callbacks.
    ShowFrame(frOptions);
    accept();
}

void TfFindPartitions::btnCloseClick()
{
    // During a search, Close first asks; any answer but OK keeps the dialog open and searching.
    if (FFrame == frSearch &&
        AskUser({TextOr(e_Message[4], "Do you want to stop the current operation?"), QString(), TMsgIcon::Question,
                 mbOK | mbCancel, mbCancel}) != mbOK)
        return;
    ShowFrame(frOptions);
    // QDialog::reject is called directly, because this class's reject would call back into
    // btnCloseClick.
    QDialog::reject();
}

// Escape and other rejections go through the same confirm-and-stop path as Close.
void TfFindPartitions::reject()
{
    btnCloseClick();
}

void TfFindPartitions::closeEvent(QCloseEvent *event)
{
    // A window close during a search is ignored here; btnCloseClick may still close the dialog
    // after asking.
    if (FFrame == frSearch) {
        event->ignore();
        btnCloseClick();
        return;
    }
    QDialog::closeEvent(event);
}
