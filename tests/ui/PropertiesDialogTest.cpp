// The properties dialog as the main window opens it, over the fake machine's disk and mounted
// images: which pages a request shows, what the drive pages let through to the drive record,
// and what the file and details pages show and write.
#include "tests/ui/WindowOnFakeMachine.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uText.h"
#include "engine/e_uFileDoubtText.h"
#include "engine/e_uGeneral.h"
#include "tests/support/SleuthKit.h"
#include "ui/uProperties.h"
#include "ui/uStatusBarClock.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Runs the main window over the fake machine with its disk plugged in, and routes the window's
// properties requests to one TfProperties held in dlg, as the program does at start-up. Each test
// calls Show with a callback that runs while the dialog is open, reads or edits its widgets, and
// usually ends it with OK or Cancel. Tests then check the drive and file records the dialog may
// have written.
class PropertiesDialog : public WindowOnFakeMachine {
protected:
    void SetUp() override
    {
        WindowOnFakeMachine::SetUp();
        // A skipped base set-up leaves no window to open, so nothing below may run.
        if (IsSkipped())
            return;
        Open();
        // Disk() looks for a physical drive that is not mounted, and Partition(...) for a volume
        // on it; the whole fixture stops here if the disk cannot be plugged in.
        ASSERT_TRUE(PlugDisk());
        // The dialog is made once per test with the window passed in. fProperties is the global
        // the slot below reads, and dlg is the fixture's own handle, used after a showing to look
        // at the closed dialog.
        dlg = new TfProperties(w.get());
        fProperties = dlg;
        // As the program sets it at start-up.
        w->OpenSlots.Properties = [](const TPropertiesInfo &Info) {
            // The pause object lives only for the call, so it ends when ShowFor returns, whatever
            // the answer.
            TClockPause pause;
            // With no dialog published the slot answers false and shows nothing.
            return fProperties && fProperties->ShowFor(Info);
        };
    }

    void TearDown() override
    {
        // Tests set the global analysing flag, and one leaves it set on purpose. Clearing it here
        // keeps it from reaching the next test.
        blnAnalysing = false;
        WindowOnFakeMachine::TearDown();
    }

    // Shows the request through the main window; During runs while the dialog is open and may
    // close it; a dialog still open afterwards is cancelled. The answer of the showing.
    bool Show(const TPropertiesInfo &info, const std::function<void(TfProperties &)> &During = {})
    {
        // Reset first, so a request that never opens the dialog cannot report an earlier showing.
        shownWhileOpen = false;
        // The zero-delay timer is only queued here. It fires once an event loop runs, which for a
        // request that opens the dialog is the loop running inside ShowPropertiesForm. So the
        // callback finds the dialog on screen, and isVisible tells whether it opened at all.
        QTimer::singleShot(0, dlg, [this, During] {
            shownWhileOpen = dlg->isVisible();
            if (During)
                During(*dlg);
            // A callback that leaves the dialog open, or no callback, ends in reject.
            // ShowPropertiesForm then returns, and the test cannot hang on an open dialog.
            if (dlg->isVisible())
                dlg->reject();
        });
        // The window's answer: the tests expect true after an accepted OK, and false after Cancel,
        // a refused OK or a request the dialog turns down before it shows.
        return w->ShowPropertiesForm(info);
    }

    // A drive request sets only the object kind and the drive number. A drive number of -1 or
    // Drives.Count() makes the stale requests used below.
    static TPropertiesInfo DriveRequest(int drive)
    {
        TPropertiesInfo i;
        i.PropertiesObject = poDrive;
        i.DriveNumber = drive;
        return i;
    }

    // The drive and the deleted flag are copied from the entry's own record, so entry must be a
    // valid index into Files.List. The location is a fixed text that no test reads back.
    static TPropertiesInfo FileRequest(int entry)
    {
        TPropertiesInfo i;
        i.PropertiesObject = poFile;
        i.FileNumber = entry;
        i.DriveNumber = Files.List[size_t(entry)].FileInfo.aDriveNumber;
        i.IsFileDeleted = Files.List[size_t(entry)].FileInfo.blnDeleted;
        i.Location = QStringLiteral("C:\\Somewhere");
        return i;
    }

    // The first physical drive that is not a mounted image, or -1 when there is none.
    static int Disk()
    {
        for (int i = 0; i < Drives.Count(); ++i)
            if (Drives.IsPhysical(i) && !Drives.IsMounted(i))
                return i;
        return -1;
    }

    // Mounts the image and analyses it as selecting its root in the tree does; its drive.
    int MountAnalysed(const QString &fixture)
    {
        const int drive = Mount(fixture);
        // A failed mount gives -1, so callers need only one check.
        if (drive < 0)
            return -1;
        TTreeNode *root = Folders.GetDriveRootNode(drive);
        if (!root)
            return -1;
        // Finding a path below the root analyses the drive on the way.
        FindNodeByPath(GetNodePath(root) + QStringLiteral("\\Documents"));
        return drive;
    }

    // Linear search of the global file list for the first entry on the drive whose name matches
    // exactly. -1 means none, which is how tests see that a drive's found files were cleared.
    static int Entry(int drive, const QString &name)
    {
        for (size_t i = 0; i < Files.List.size(); ++i)
            if (Files.List[i].FileInfo.aDriveNumber == drive && Files.List[i].FileInfo.strName == name)
                return int(i);
        return -1;
    }

    // A snapshot of the fields the drive pages can write, compared before and after a showing.
    // Index 1 is FirstSector and index 2 is SectorsCount, which one test uses to restore the
    // record.
    static std::vector<Int64> Geometry(int drive)
    {
        const TDriveInfo &d = Drives.List[size_t(drive)];
        return {d.DriveSystem,    d.FirstSector, d.SectorsCount, d.BytesPerSector, d.FATInfo.SectorsPerCluster,
                d.NTFSInfo.SectorsPerCluster};
    }

    // The captions of the visible pages, in the order VisiblePages gives them.
    static QStringList TabTexts(TfProperties &d)
    {
        QStringList r;
        for (int p : d.VisiblePages())
            r << d.pcMain->tabText(p);
        return r;
    }

    // Set once in SetUp. shownWhileOpen is written by Show's timer.
    TfProperties *dlg = nullptr;
    bool shownWhileOpen = false;
};

// ---- which pages a request shows ------------------------------------------------------------

TEST_F(PropertiesDialog, EachRequestShowsItsPages)
{
    // fat16.img is a volume with no disk behind it. disk.img is mounted as a whole image and so
    // stands in the physical-drive role.
    const int image = Mount(QStringLiteral("fat16.img"));
    const int wholeImage = Mount(QStringLiteral("disk.img"));
    ASSERT_GE(image, 0);
    ASSERT_GE(wholeImage, 0);
    struct Case {
        const char *name;
        TPropertiesInfo info;
        std::vector<int> pages;
        QStringList tabs;
        bool driveList;  // the physical page lists the disk's volumes
    };
    TPropertiesInfo system;
    system.PropertiesObject = poSystem;
    // Whatever page comes first is captioned General. A volume's physical page therefore reads
    // Physical Disk, while a disk's or image's physical page is its General one. Only the plain
    // computer request shows the System page alone.
    const Case cases[] = {
        {"volume on a disk", DriveRequest(Partition(dsFAT32)), {ppHardDrive, ppPhysicalDrive, ppSystem},
         {"General", "Physical Disk", "System"}, true},
        {"volume on no disk", DriveRequest(image), {ppHardDrive, ppSystem}, {"General", "System"}, false},
        {"physical disk", DriveRequest(Disk()), {ppPhysicalDrive, ppSystem}, {"General", "System"}, true},
        {"mounted image", DriveRequest(wholeImage), {ppPhysicalDrive, ppSystem}, {"General", "System"}, false},
        {"the computer", system, {ppSystem}, {"General"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> pages;
        QStringList tabs;
        bool listShown = false;
        QString caption;
        Show(c.info, [&](TfProperties &d) {
            pages = d.VisiblePages();
            tabs = TabTexts(d);
            // isVisibleTo asks about the page, not the screen, so the answer holds even when
            // another tab is the one shown.
            listShown = d.lvPhysicalDrives->isVisibleTo(d.tsPhysicalDrive);
            caption = d.windowTitle();
        });
        EXPECT_TRUE(shownWhileOpen);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(tabs, c.tabs);
        // The drive list is checked only where the physical page leads the dialog.
        if (c.pages.front() == ppPhysicalDrive)
            EXPECT_EQ(listShown, c.driveList);
        // Only drive requests have a drive whose caption the title can name.
        if (c.info.PropertiesObject == poDrive)
            EXPECT_EQ(caption, QStringLiteral("Properties of %1").arg(Drives.List[size_t(c.info.DriveNumber)].Caption));
    }
}

TEST_F(PropertiesDialog, StaleNumbersCloseWithCancelBeforeShowing)
{
    TPropertiesInfo staleFile;
    staleFile.PropertiesObject = poFile;
    // Five past the end of the file list, so no entry has this number.
    staleFile.FileNumber = int(Files.List.size()) + 5;
    // A drive one past the last, a negative drive and a file past the list: each must be turned
    // down without the dialog opening.
    for (const TPropertiesInfo &info : {DriveRequest(Drives.Count()), DriveRequest(-1), staleFile}) {
        EXPECT_FALSE(Show(info));
        EXPECT_FALSE(shownWhileOpen);
    }
}

// ---- the drive pages ------------------------------------------------------------------------

TEST_F(PropertiesDialog, UnlistedValuesAreAddedForOneShowing)
{
    const int image = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(image, 0);
    // Reads the drive's record before it is changed.
    Drives.GetInfo(image, true, false, false);
    TDriveInfo &d = Drives.List[size_t(image)];
    // A file system and a sector size of 520 that the combo boxes do not list, so the dialog has
    // to add them to show them.
    d.DriveSystem = dsLinux;
    d.BytesPerSector = 520;
    const std::vector<Int64> before = Geometry(image);
    QStringList shown;
    bool ok = Show(DriveRequest(image), [&](TfProperties &p) {
        shown << p.cbHardFileSystem->currentText() << p.cbHardBytesPerSector->currentText()
              << p.cbHardSectorsPerCluster->currentText() << QString::number(p.cbHardFileSystem->count())
              << QString::number(p.cbHardBytesPerSector->count());
        p.btnOk->click();
    });
    EXPECT_TRUE(ok);
    // The unlisted values show as the current texts, each list grows by one entry, and the cluster
    // box shows 0.
    EXPECT_EQ(shown, QStringList({"Linux", "520", "0", "5", "5"}));
    EXPECT_EQ(Geometry(image), before);  // OK without a change writes nothing new
    // After the showing the added entries are gone again: bytes per sector goes back from 5
    // entries to 4.
    EXPECT_EQ(dlg->cbHardFileSystem->count(), dlg->CountHardFileSystem);
    EXPECT_EQ(dlg->cbHardBytesPerSector->count(), 4);
    EXPECT_EQ(dlg->cbHardSectorsPerCluster->count(), 6);
}

TEST_F(PropertiesDialog, OkAppliesOnlyTheActivePage)
{
    const int volume = Partition(dsFAT32);
    const Int64 first = Drives.List[size_t(volume)].FirstSector;
    Show(DriveRequest(volume), [&](TfProperties &p) {
        // The edit takes the number formatted as the dialog shows it.
        p.edHardFirstSector->setText(FormatNumber(first + 8));
        // Moving to the System page before OK means the volume page's edit is not applied, so the
        // first sector stays.
        p.SetActivePage(ppSystem);
        p.btnOk->click();
    });
    EXPECT_EQ(Drives.List[size_t(volume)].FirstSector, first);
    // OK with the volume page still active writes the edited first sector.
    EXPECT_TRUE(Show(DriveRequest(volume), [&](TfProperties &p) {
        p.edHardFirstSector->setText(FormatNumber(first + 8));
        p.btnOk->click();
    }));
    EXPECT_EQ(Drives.List[size_t(volume)].FirstSector, first + 8);
}

TEST_F(PropertiesDialog, ChangesAreRefusedWhileADriveIsAnalysed)
{
    const int volume = Partition(dsFAT32);
    const std::vector<Int64> before = Geometry(volume);
    struct Case {
        const char *name;
        std::function<void(QLineEdit *)> edit;
    };
    const Case cases[] = {
        {"typed", [](QLineEdit *e) { QTest::keyClicks(e, "7"); }},
        {"pasted",
         [](QLineEdit *e) {
             QApplication::clipboard()->setText(QStringLiteral("99"));
             // The cursor goes to the end so the paste adds digits to the shown number.
             e->setCursorPosition(e->text().size());
             e->paste();
         }},
        {"deleted",
         [](QLineEdit *e) {
             e->setCursorPosition(e->text().size());
             QTest::keyClick(e, Qt::Key_Backspace);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Messages are cleared per case, so each case must raise exactly one message.
        messages.clear();
        blnAnalysing = true;
        bool stayedOpen = false;
        const bool ok = Show(DriveRequest(volume), [&](TfProperties &p) {
            c.edit(p.edHardSectorsCount);
            p.btnOk->click();
            stayedOpen = p.isVisible();
        });
        blnAnalysing = false;
        // While a drive is analysed, OK with a change returns false, keeps the dialog open, shows
        // one message and writes nothing. Show then cancels it.
        EXPECT_FALSE(ok);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(messages, QStringList({s_Properties[49]}));
        EXPECT_EQ(Geometry(volume), before);
    }
    // Without a change OK closes as usual, also during an analysis.
    blnAnalysing = true;
    // The analysing flag stays set here; TearDown clears it.
    EXPECT_TRUE(Show(DriveRequest(volume), [](TfProperties &p) { p.btnOk->click(); }));
    EXPECT_EQ(Geometry(volume), before);
}

TEST_F(PropertiesDialog, ValuesThatCannotBeTakenKeepTheDialogOpen)
{
    const int image = Mount(QStringLiteral("fat16.img"));  // 32,768 sectors
    ASSERT_GE(image, 0);
    Drives.GetInfo(image, true, false, false);
    const std::vector<Int64> before = Geometry(image);
    struct Case {
        const char *name;
        QString first, count;
        bool taken;
        bool countMarked;
    };
    // For a 32,768-sector image, the first sector 32,768 is one past the last sector, 32,767, and
    // a count of 40,000 runs past the end. A refused value marks its field, which is the
    // first-sector field except where the count is at fault.
    const Case cases[] = {
        {"a blank inside the number", "12 345", "0", false, false},
        {"no digits", "", "0", false, false},
        {"count past the image's end", "0", "40,000", false, true},
        {"first sector past the end", "32,768", "0", false, false},
        {"zero takes the boot sector's", "0", "0", true, false},
        {"the whole image", "0", "32,768", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *marked = nullptr;
        bool open = false;
        const bool ok = Show(DriveRequest(image), [&](TfProperties &p) {
            p.edHardFirstSector->setText(c.first);
            p.edHardSectorsCount->setText(c.count);
            p.btnOk->click();
            open = p.isVisible();
            marked = p.MarkedField();
        });
        EXPECT_EQ(ok, c.taken);
        EXPECT_EQ(open, !c.taken);
        if (!c.taken)
            EXPECT_EQ(marked, c.countMarked ? static_cast<QWidget *>(dlg->edHardSectorsCount)
                                            : static_cast<QWidget *>(dlg->edHardFirstSector));
        if (!c.taken)
            EXPECT_EQ(Geometry(image), before);
        // Taken cases write the record, so it is put back before the next case.
        Drives.List[size_t(image)].FirstSector = before[1];
        Drives.List[size_t(image)].SectorsCount = before[2];
    }
}

// The disk page's count is bounded by what the disk or the image file holds, in the sector
// size chosen beside it.
TEST_F(PropertiesDialog, ADiskCountPastTheMediumKeepsTheDialogOpen)
{
    const int image = Mount(QStringLiteral("disk.img"));
    const int disk = Disk();
    ASSERT_GE(image, 0);
    ASSERT_GE(disk, 0);
    struct Case {
        const char *name;
        int drive;
        Int64 count;  // 512-byte sectors of the medium when sectorSize is 512
        int sectorSize;
        bool taken;
    };
    // Both counts are read as the dialog will first show them, in 512-byte sectors.
    const Int64 imageSectors = Drives.List[size_t(image)].SectorsCount;
    const Int64 diskSectors = Drives.List[size_t(disk)].SectorsCount;
    // More than 8 sectors, so imageSectors / 8 and imageSectors - 1 stay positive.
    ASSERT_GT(imageSectors, 8);
    ASSERT_GT(diskSectors, 8);
    // With 4096-byte sectors each sector counts eight times the bytes. For example, 1,000 sectors
    // read as 4 KiB need 4,096,000 bytes where the file holds 512,000, so the full count is
    // refused and 1,000 / 8 = 125 fits.
    const Case cases[] = {
        {"image: one sector past its file", image, imageSectors + 1, 512, false},
        {"image: the whole file", image, imageSectors - 1, 512, true},
        {"image: its sectors read as 4 KiB ones", image, imageSectors, 4096, false},
        {"image: an eighth as 4 KiB sectors", image, imageSectors / 8, 4096, true},
        {"disk: one sector past its end", disk, diskSectors + 1, 512, false},
        {"disk: fewer sectors", disk, diskSectors - 1, 512, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TDriveInfo &d = Drives.List[size_t(c.drive)];
        const Int64 count = d.SectorsCount;
        const int bps = d.BytesPerSector;
        bool open = false;
        QWidget *marked = nullptr;
        const bool ok = Show(DriveRequest(c.drive), [&](TfProperties &p) {
            p.edPhysicalSectorsCount->setText(FormatNumber(c.count));
            p.cbPhysicalBytesPerSector->setCurrentText(QString::number(c.sectorSize));
            p.btnOk->click();
            open = p.isVisible();
            marked = p.MarkedField();
        });
        EXPECT_EQ(ok, c.taken);
        EXPECT_EQ(open, !c.taken);
        if (c.taken) {
            // A taken count is written as typed. A refused one leaves both count and sector size
            // as they were, and marks the count field.
            EXPECT_EQ(d.SectorsCount, c.count);
        } else {
            EXPECT_EQ(marked, static_cast<QWidget *>(dlg->edPhysicalSectorsCount));
            EXPECT_EQ(d.SectorsCount, count);
            EXPECT_EQ(d.BytesPerSector, bps);
        }
        // Restored after each case, since taken cases write the shared drive record.
        d.SectorsCount = count;
        d.BytesPerSector = bps;
    }
}

TEST_F(PropertiesDialog, ResetShowsTheFirstReadValuesAndCancelKeepsTheRecord)
{
    const int volume = Partition(dsFAT32);
    TDriveInfo &d = Drives.List[size_t(volume)];
    // The first-read values are set to the volume's own geometry with one sector per cluster. The
    // record is then overridden: the first sector moves 16 on and the count drops by 16.
    d.DefaultSystem = dsFAT32;
    d.DefaultFirstSector = d.FirstSector;
    d.DefaultSectorsCount = d.SectorsCount;
    d.DefaultBytesPerSector = 512;
    d.DefaultSectorsPerCluster = 1;
    d.FirstSector += 16;
    d.SectorsCount -= 16;
    const std::vector<Int64> before = Geometry(volume);
    QStringList shown;
    Show(DriveRequest(volume), [&](TfProperties &p) {
        // The page is switched away and back before Reset, and the dialog must still report the
        // volume page as active afterwards.
        p.SetActivePage(ppPhysicalDrive);
        p.SetActivePage(ppHardDrive);
        p.btnReset->click();
        shown << p.edHardFirstSector->text() << p.edHardSectorsCount->text()
              << p.cbHardSectorsPerCluster->currentText() << QString::number(p.ActivePage());
        p.btnCancel->click();
    });
    // Reset fills the volume page's fields with the first-read values, without leaving the page.
    EXPECT_EQ(shown, QStringList({FormatNumber(d.DefaultFirstSector), FormatNumber(d.DefaultSectorsCount), "1",
                                  QString::number(ppHardDrive)}));
    // Cancel after Reset leaves the override in the record.
    EXPECT_EQ(Geometry(volume), before);
    // OK after Reset writes the values first read.
    EXPECT_TRUE(Show(DriveRequest(volume), [](TfProperties &p) {
        p.btnReset->click();
        p.btnOk->click();
    }));
    // OK after Reset writes the first-read first sector, and its one sector per cluster into the
    // FAT record.
    EXPECT_EQ(d.FirstSector, d.DefaultFirstSector);
    EXPECT_EQ(d.FATInfo.SectorsPerCluster, 1);
}

// The Size line follows the geometry the page shows: an override's size before Reset, the
// size first read after it, on both drive pages.
TEST_F(PropertiesDialog, ResetShowsTheSizeFirstRead)
{
    struct Case {
        const char *What;
        int Drive;
        int Page;
        // A pointer to the page's own Size edit, so one loop serves both pages.
        QLineEdit *TfProperties::*Size;
    } cases[] = {
        {"volume page", Partition(dsFAT32), ppHardDrive, &TfProperties::edHardSize},
        {"physical-disk page", Disk(), ppPhysicalDrive, &TfProperties::edPhysicalSize},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_GE(c.Drive, 0);
        TDriveInfo &d = Drives.List[size_t(c.Drive)];
        // The whole record is copied and restored at the end, because the loop writes the defaults
        // and the override.
        const TDriveInfo kept = d;
        d.DefaultSystem = d.DriveSystem;
        d.DefaultFirstSector = d.FirstSector;
        d.DefaultSectorsCount = d.SectorsCount;
        d.DefaultBytesPerSector = d.BytesPerSector;
        d.DefaultSectorsPerCluster = 8;
        ASSERT_GT(d.SectorsCount, 4);
        // A quarter of the count, so the two sizes differ. For example, 4,000 sectors of 512 bytes
        // first read as 2,048,000 bytes, and then as 512,000 bytes under the override.
        d.SectorsCount /= 4;  // the override
        QString before, after;
        Show(DriveRequest(c.Drive), [&](TfProperties &p) {
            p.SetActivePage(c.Page);
            before = (p.*c.Size)->text();
            p.btnReset->click();
            // The page is selected again after Reset before its size is read.
            p.SetActivePage(c.Page);
            after = (p.*c.Size)->text();
            p.btnCancel->click();
        });
        // Before Reset, the size is the override count times the sector size. After Reset, it is
        // the first-read count times the first-read sector size. std::string gives gtest readable
        // output.
        EXPECT_EQ(before.toStdString(), FormatSize(true, d.SectorsCount * d.BytesPerSector).toStdString());
        EXPECT_EQ(after.toStdString(), FormatSize(true, d.DefaultSectorsCount * d.DefaultBytesPerSector).toStdString());
        d = kept;
    }
}

TEST_F(PropertiesDialog, AGeometryChangeClearsTheDrivesFoundFiles)
{
    const int image = MountAnalysed(QStringLiteral("fat16.img"));
    ASSERT_GE(image, 0);
    ASSERT_GE(Entry(image, QStringLiteral("old letter.txt")), 0);
    int cleared = -1;
    // Wraps any earlier hook so it still runs, and records which drive's files are about to be
    // cleared.
    Files.OnBeforeCleared = [&, prior = Files.OnBeforeCleared](int drive) {
        cleared = drive;
        if (prior)
            prior(drive);
    };
    // A new sectors-per-cluster value changes the geometry. OK must then clear the drive's found
    // files, mark it not analysed and store the value.
    EXPECT_TRUE(Show(DriveRequest(image), [](TfProperties &p) {
        p.cbHardSectorsPerCluster->setCurrentText(QStringLiteral("8"));
        p.btnOk->click();
    }));
    EXPECT_EQ(cleared, image);
    EXPECT_EQ(Entry(image, QStringLiteral("old letter.txt")), -1);
    EXPECT_EQ(Drives.List[size_t(image)].Analysed, aiNone);
    EXPECT_EQ(Drives.List[size_t(image)].FATInfo.SectorsPerCluster, 8);
}

// ---- the file page --------------------------------------------------------------------------

TEST_F(PropertiesDialog, FilePageShowsStatusSizesAndDates)
{
    if (!plendor::test::haveFixture(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixture ntfs.img missing";
    const int fat = MountAnalysed(QStringLiteral("fat16.img"));
    const int ntfs = MountAnalysed(QStringLiteral("ntfs.img"));
    ASSERT_GE(fat, 0);
    ASSERT_GE(ntfs, 0);
    struct Case {
        int drive;
        const char *name;
        // An empty status means the text carries the deleted file's prognosis.
        QString status;  // empty: prognosis
        bool sizeShown;
    };
    // An existing folder and a deleted folder show no size, no size editor and no Details page.
    // Deleted files on FAT and NTFS show all three.
    const Case cases[] = {
        {fat, "Documents", "The file exists", false},
        {fat, "old letter.txt", "", true},
        {fat, "Old Projects", "Deleted", false},
        {ntfs, "gone empty.txt", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int entry = Entry(c.drive, QString::fromUtf8(c.name));
        ASSERT_GE(entry, 0);
        QString status;
        bool sizeShown = false, changeShown = false, details = false;
        QSize icon;
        Show(FileRequest(entry), [&](TfProperties &p) {
            // The file's icon keeps its box when the texts are fitted to their words.
            icon = p.imgFileIcon->pixmap().isNull() ? QSize() : p.imgFileIcon->size();
            status = p.edFileStatus->text();
            sizeShown = p.edFileSize->isVisibleTo(p.tsFile);
            changeShown = p.sbtnChangeFileSize->isVisibleTo(p.tsFile);
            details = p.pcMain->isTabVisible(ppDetails);
        });
        if (c.status.isEmpty())
            EXPECT_EQ(status, QStringLiteral("Deleted, prognosis: %1").arg(Files.GetPrognosis(entry)));
        else
            EXPECT_EQ(status, c.status);
        EXPECT_EQ(sizeShown, c.sizeShown);
        EXPECT_EQ(changeShown, c.sizeShown);
        EXPECT_EQ(details, c.sizeShown);
        EXPECT_EQ(icon, QSize(32, 32));
    }
    // A zero access time hides the field; its caption stays.
    const int letter = Entry(fat, QStringLiteral("old letter.txt"));
    // A zero access time hides the field; its caption stays.
    Files.List[size_t(letter)].FileInfo.TimeStamp.dtAccessed = 0;
    bool accessed = true, caption = false;
    Show(FileRequest(letter), [&](TfProperties &p) {
        accessed = p.edFileAccessed->isVisibleTo(p.tsFile);
        caption = p.lblFileCaptionAccessed->isVisibleTo(p.tsFile);
    });
    EXPECT_FALSE(accessed);
    EXPECT_TRUE(caption);
}

TEST_F(PropertiesDialog, SizeOnDiskRoundsToClusters)
{
    const int fat = MountAnalysed(QStringLiteral("fat16.img"));
    ASSERT_GE(fat, 0);
    const int entry = Entry(fat, QStringLiteral("old letter.txt"));
    ASSERT_GE(entry, 0);
    TDriveInfo &d = Drives.List[size_t(fat)];
    struct Case {
        Int64 size;
        int sectorsPerCluster;
        QString onDisk;
    };
    // With 512-byte sectors and 8 sectors per cluster, a cluster holds 4096 bytes. So 1 byte takes
    // 4096 on disk, 4097 bytes take two clusters (8192), and 0 bytes take none.
    const Case cases[] = {
        {1, 8, FormatSize(true, 4096)},
        {0, 8, FormatSize(true, 0)},
        {4097, 8, FormatSize(true, 8192)},
        {1, 0, QString()},  // geometry not read: unknown, not a division by zero
    };
    for (const Case &c : cases) {
        Files.List[size_t(entry)].FileInfo.aSize = c.size;
        d.BytesPerSector = 512;
        d.FATInfo.SectorsPerCluster = c.sectorsPerCluster;
        // "?" is kept only if the callback never ran, so a dialog that did not open cannot match.
        QString onDisk = QStringLiteral("?");
        Show(FileRequest(entry), [&](TfProperties &p) { onDisk = p.edFileOnDisk->text(); });
        EXPECT_EQ(onDisk, c.onDisk) << c.size << " " << c.sectorsPerCluster;
    }
}

TEST_F(PropertiesDialog, TheSizeEditorKeepsEnterAndEscAndOkWritesOnlyACommittedSize)
{
    const int fat = MountAnalysed(QStringLiteral("fat16.img"));
    ASSERT_GE(fat, 0);
    const int entry = Entry(fat, QStringLiteral("old letter.txt"));
    ASSERT_GE(entry, 0);
    const Int64 size = Files.List[size_t(entry)].FileInfo.aSize;
    struct Case {
        const char *name;
        const char *typed;
        Qt::Key key;
        bool closesWithOk;
        Int64 after;
    };
    // Esc puts back the size shown before typing, and Enter commits the typed size. A size past
    // the drive is not taken, so OK refuses and Show cancels.
    const Case cases[] = {
        {"Esc puts the shown value back", "999", Qt::Key_Escape, true, size},
        {"Enter commits", "1234", Qt::Key_Return, true, 1234},
        {"beyond the drive", "99999999999", Qt::Key_Return, false, size},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The size is restored each case, because the committed case writes it.
        Files.List[size_t(entry)].FileInfo.aSize = size;
        bool openAfterKey = false;
        const bool ok = Show(FileRequest(entry), [&](TfProperties &p) {
            p.sbtnChangeFileSize->click();
            p.edChangeFileSize->selectAll();
            QTest::keyClicks(p.edChangeFileSize, c.typed);
            QTest::keyClick(p.edChangeFileSize, c.key);
            // Enter and Esc act on the size editor only; the dialog must still be open.
            openAfterKey = p.isVisible();
            p.btnOk->click();
        });
        EXPECT_TRUE(openAfterKey);
        EXPECT_EQ(ok, c.closesWithOk);
        EXPECT_EQ(Files.List[size_t(entry)].FileInfo.aSize, c.after);
    }
    // Reset brings the first recorded size back; OK writes it.
    Files.List[size_t(entry)].FileInfo.aSize = 77;
    EXPECT_TRUE(Show(FileRequest(entry), [](TfProperties &p) {
        p.btnReset->click();
        p.btnOk->click();
    }));
    EXPECT_EQ(Files.List[size_t(entry)].FileInfo.aSize, Files.List[size_t(entry)].FileInfo.DefaultSize);
}

// ---- Details ---------------------------------------------------------------------------------

TEST_F(PropertiesDialog, DetailsAreAskedOnceAndFilledInWhenTheAnswerArrives)
{
    const int fat = MountAnalysed(QStringLiteral("fat16.img"));
    ASSERT_GE(fat, 0);
    const int entry = Entry(fat, QStringLiteral("old letter.txt"));
    const int other = Entry(fat, QStringLiteral("Überweisung März.txt"));
    ASSERT_GE(entry, 0);
    ASSERT_GE(other, 0);
    const TFileId id = Files.List[size_t(entry)].Id;
    std::vector<TFileId> asked;
    // Counts the requests for Details instead of running them.
    dlg->OnGetDetails = [&](int, TFileId Id) { asked.push_back(Id); };
    // The true flag marks Text as a heading row.
    const TDetails answer = {{false, "Lines", "12"}, {true, "Text", ""}, {false, "Words", "40"}};
    QStringList beforeAnswer, afterAnswer;
    Show(FileRequest(entry), [&](TfProperties &p) {
        // Visiting Details twice, with the file page between, must send one request only.
        p.SetActivePage(ppDetails);
        p.SetActivePage(ppFile);
        p.SetActivePage(ppDetails);
        for (int i = 0; i < p.lvDetails->topLevelItemCount(); ++i)
            beforeAnswer << p.lvDetails->topLevelItem(i)->text(0);
        p.DetailsReady(Files.List[size_t(other)].Id, answer);  // another file's: dropped
        p.DetailsReady(id, answer);
        for (int i = 0; i < p.lvDetails->topLevelItemCount(); ++i)
            afterAnswer << p.lvDetails->topLevelItem(i)->text(0);
    });
    EXPECT_EQ(asked, std::vector<TFileId>({id}));
    // Before the answer arrives the tree shows a placeholder row and the General group.
    EXPECT_EQ(beforeAnswer, QStringList({QStringLiteral("…"), QStringLiteral("General")}));
    // The rows before the first heading keep a group of their own.
    EXPECT_EQ(afterAnswer, QStringList({QString(), QStringLiteral("Text"), QStringLiteral("General")}));
    // An answer after the dialog closed finds nothing to fill.
    dlg->DetailsReady(id, answer);
    EXPECT_EQ(dlg->lvDetails->topLevelItemCount(), 0);

    // A record the caller holds gets Details only while its id names a live entry.
    for (TFileId recordId : {id, TFileId(0)}) {
        TPropertiesInfo byBuffer;
        byBuffer.PropertiesObject = poFileByBuffer;
        byBuffer.aFile = Files.List[size_t(entry)];
        byBuffer.aFile.Id = recordId;
        byBuffer.DriveNumber = fat;
        bool details = false;
        Show(byBuffer, [&](TfProperties &p) { details = p.pcMain->isTabVisible(ppDetails); });
        EXPECT_EQ(details, recordId != 0);
    }
}

}  // namespace

// A FAT folder whose chain both copies break before its listing ends (a card made at test time
// by tests/fixtures/make_fat_folder_rest.py) shows the line of its listing in its Properties,
// as a file shows its doubt, and as the list's tip and the status bar give it: read on past the
// break, or read only in part where nothing after it could be.
TEST_F(PropertiesDialog, AFolderWhoseChainBreaksShowsTheLineOfItsListing)
{
    // The card is built by a script with the FAT tools, so the test is skipped where any tool is
    // missing.
    if (!plendor::test::HaveTools({QStringLiteral("mkfs.fat"), QStringLiteral("mcopy"), QStringLiteral("python3")}))
        GTEST_SKIP() << "mkfs.fat, mcopy or python3 is not installed";
    // The cards live in a directory that is removed when the test ends.
    QTemporaryDir cards;
    ASSERT_TRUE(cards.isValid());
    const struct {
        const char *layout;
        const char *says;  // a part of the line
    } cases[] = {{"first", "its listing is read on as contiguous, as the rest of a broken chain is, over 2 clusters"},
                 {"noentries", "holds no folder entries: its listing is read only in part"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        const QString image = cards.filePath(QString::fromLatin1(c.layout) + QStringLiteral(".img"));
        const plendor::test::TToolRun made = plendor::test::RunTool(
            QStringLiteral("python3"), {plendor::test::sourcePath(QStringLiteral("tests/fixtures/make_fat_folder_rest.py")),
                                        image, QString::fromLatin1(c.layout)});
        ASSERT_TRUE(made.Ok) << made.Err.toStdString();
        // The card is mounted as a file.
        const int drive = MountFile(image);
        ASSERT_GE(drive, 0);
        // The card's only volume: the image itself.
        TTreeNode *root = Folders.GetDriveRootNode(drive);
        ASSERT_TRUE(root);
        // Looking up DIR below the root analyses the drive, which is what finds the folder's
        // entry.
        FindNodeByPath(GetNodePath(root) + QStringLiteral("\\DIR"));
        const int folder = Entry(drive, QStringLiteral("DIR"));
        ASSERT_GE(folder, 0);
        // The doubt line for the folder must carry the layout's sentence.
        const QString line = FileDoubtText(FoundFileDoubt(folder));
        ASSERT_TRUE(line.contains(QString::fromLatin1(c.says))) << line.toStdString();
        // The tip says it too.
        EXPECT_TRUE(GetFileHint(folder, false, true, false).contains(SentenceStart(line).section(QStringLiteral("; "), 0, 0)))
            << GetFileHint(folder, false, true, false).toStdString();
        QString status;
        bool shown = false;
        Show(FileRequest(folder), [&](TfProperties &p) {
            status = p.edFileStatus->text();
            shown = p.edFileStatus->isVisibleTo(p.tsFile);
        });
        // The status field joins the existence text with the same line the tip and the status bar
        // give.
        EXPECT_EQ(status, JoinSentences({QStringLiteral("The file exists"), line}));
        EXPECT_TRUE(shown);
    }
}
