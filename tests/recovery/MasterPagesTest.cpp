// The full wizard's small pages and their rules: the drive order and the drive chosen at the
// start, the analysis type a disk allows, the re-analysis answer kept per drive, the
// start-up setting, the options a deep scan forces, and the file-type page refusing Next.
#include "recovery/uFinish.h"
#include "tests/support/FinishLines.h"
#include "recovery/uMasterAnalyseType.h"
#include "recovery/uMasterChooseDrive.h"
#include "recovery/uMasterFileOptions.h"
#include "recovery/uMasterFileTypes.h"
#include "recovery/uMasterReAnalyse.h"
#include "recovery/uMasterWelcome.h"
#include "recovery/uOutputNames.h"
#include "recovery/uRecoveryMaster.h"

#include "_shared_units/units/uMessages.h"
#include "core/uSettings.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

struct TDrive {
    const char *Caption;
    int Kind;
    const char *Node;  // DriveLetter: the device node of a volume
};

// The tests fill the global Drives list and set global hooks and handlers. TearDown puts all of
// them back, so no test sees another test's drives, current drive, main-window hooks or message
// handler.
class MasterPages : public ::testing::Test {
protected:
    // Replaces the whole list. Only the caption, the type and the letter are set; every other
    // field keeps its default.
    void SetDrives(std::initializer_list<TDrive> List)
    {
        Drives.List.clear();
        for (const TDrive &d : List) {
            TDriveInfo info;
            info.Caption = QString::fromUtf8(d.Caption);
            info.DriveType = d.Kind;
            info.DriveLetter = QString::fromUtf8(d.Node);
            Drives.List.push_back(info);
        }
    }
    // Files.List is cleared too, although no test here fills it, so the global state ends empty.
    void TearDown() override
    {
        Drives.List.clear();
        Files.List.clear();
        Drives.Current = 0;
        MasterMainHooks = {};
        SetMessageHandler(nullptr);
    }
    // Indices are sorted rather than entries, because CompareMasterDrives takes positions in
    // Drives.List. stable_sort keeps list order for entries that compare equal.
    static QStringList Sorted()
    {
        std::vector<int> d(Drives.List.size());
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = int(i);
        std::stable_sort(d.begin(), d.end(), [](int a, int b) { return CompareMasterDrives(a, b) < 0; });
        QStringList out;
        for (int i : d)
            out << Drives.List[size_t(i)].Caption;
        return out;
    }
};

TEST_F(MasterPages, DrivesSortByKindThenMountPointThenNode)
{
    // The expected order traces the rules. The partition image comes first, then found-on-fixed,
    // found-on-image, the disks ("Disk A" before "disk b", ignoring case), the removable volume,
    // and then the fixed volumes. Fixed volumes with a mount point come by mount point, "/boot"
    // before "/mnt/data". Those without one come by node, so "Loose" on /dev/sdc1 precedes
    // "Aloose" on /dev/sdc2 despite its caption.
    SetDrives({{"Data (/mnt/data)", dkFixedVolume, "/dev/sdb1"},
               {"Boot (/boot)", dkFixedVolume, "/dev/sda1"},
               {"Loose", dkFixedVolume, "/dev/sdc1"},
               {"Aloose", dkFixedVolume, "/dev/sdc2"},
               {"Stick (/media/u)", dkRemovableVolume, "/dev/sdd1"},
               {"disk b", dkFixedDisk, ""},
               {"Disk A", dkFixedDisk, ""},
               {"Lost", dkFoundOnFixed, ""},
               {"image.img", dkPartitionImage, ""},
               {"Lost on image", dkFoundOnImage, ""}});
    EXPECT_EQ(Sorted().join(u'|').toStdString(),
              "image.img|Lost|Lost on image|Disk A|disk b|Stick (/media/u)|Boot (/boot)|Data (/mnt/data)|Loose|Aloose");
    // Index 99 lies past the ten entries, and the comparison gives 0 instead of an order.
    EXPECT_EQ(CompareMasterDrives(0, 99), 0);
}

TEST_F(MasterPages, TheDriveChosenAtTheStartFollowsTheMainList)
{
    SetDrives({{"Disk", dkFixedDisk, ""},
               {"Floppy", dkFloppy, "A"},
               {"Sys (/)", dkFixedVolume, "/dev/sda1"},
               {"Img", dkPartitionImage, ""}});
    // The current drive is the image, index 3, so the fallback cases can be told apart from the
    // first-volume choice (index 2).
    Drives.Current = 3;
    struct {
        TMasterDriveView View;
        int Drive;
    } const cases[] = {
        {{true, {3}}, 3},     // one drive selected in the drives view
        {{true, {}}, 2},      // none: the first volume that is no floppy
        {{true, {0, 3}}, 2},  // several: likewise
        {{false, {0}}, 3},    // any other view: the current drive
    };
    for (const auto &c : cases)
        EXPECT_EQ(MasterDefaultDrive(c.View), c.Drive);
    // With a disk alone there is no volume to pick, so the current drive is returned.
    SetDrives({{"Disk", dkFixedDisk, ""}});
    Drives.Current = 0;
    EXPECT_EQ(MasterDefaultDrive({true, {}}), 0) << "no volume: the current drive";

    // The page selects it under its group header; nothing selected gives drive 0.
    SetDrives({{"Disk", dkFixedDisk, ""}, {"Sys (/)", dkFixedVolume, "/dev/sda1"}});
    // The hooks place volumes under group 1 and everything else under group 3. They report a main
    // drives view with drive 0 selected, so the page preselects the disk.
    MasterMainHooks.DriveGroupOf = [](int d) { return Drives.IsVolume(d) ? 1 : 3; };
    MasterMainHooks.MainDriveView = [] { return TMasterDriveView{true, {0}}; };
    TfrmMasterChooseDrive page;
    page.PrepareInfo();
    // The model's top level holds the group headers, with the drives beneath them, so two drives
    // of different groups give two top-level rows.
    EXPECT_EQ(page.Model->rowCount(), 2) << "two group headers";
    EXPECT_TRUE(page.GetIsSelected());
    EXPECT_EQ(page.GetDriveNumber(), 0);
    // After the selection is cleared, GetDriveNumber still returns 0. Only GetIsSelected tells
    // that nothing is chosen.
    page.lvMain->clearSelection();
    EXPECT_FALSE(page.GetIsSelected());
    EXPECT_EQ(page.GetDriveNumber(), 0);
}

TEST_F(MasterPages, ADiskAllowsOnlyTheDeepScan)
{
    SetDrives({{"Disk", dkFixedDisk, ""}, {"Sys (/)", dkFixedVolume, "/dev/sda1"}});
    // The disk has only a deep result and the volume only a normal one, so each case shows which
    // result the page reads.
    Drives.List[0].DeepAnalysed = aiPartial;
    Drives.List[1].Analysed = aiFull;
    TfrmMasterAnalyseType page;
    struct {
        int Drive;
        bool NormalEnabled, Deep;
        TAnalyseInformation Info;
    } const cases[] = {{0, false, true, aiPartial}, {1, true, false, aiFull}};
    // For the disk the normal option is disabled and the deep scan is taken, with its result. For
    // the volume the normal option is enabled and preselected, with the volume's normal result.
    for (const auto &c : cases) {
        page.PrepareInfo(c.Drive);
        EXPECT_EQ(page.rbNormal->isEnabled(), c.NormalEnabled);
        EXPECT_EQ(page.GetDeepAnalyse(), c.Deep);
        EXPECT_EQ(page.GetAnalyseInformation(), c.Info);
    }
    // The page is still prepared for the volume, whose DeepAnalysed was never set, so choosing
    // deep reports aiNone.
    page.rbDeep->click();
    EXPECT_EQ(page.GetAnalyseInformation(), aiNone) << "the volume was never scanned deep";
}

TEST_F(MasterPages, ReAnalysisProposesByTheEarlierResultAndKeepsTheAnswerForTheSameDrive)
{
    SetDrives({{"A", dkFixedVolume, "/dev/sda1"}, {"B", dkFixedVolume, "/dev/sdb1"}});
    TfrmMasterReAnalyse page;
    // The steps run on one page in order. The page keeps the last drive and answer between
    // PrepareInfo calls, and each Pick is clicked after that step's checks, so the next step sees
    // it. Step 0 proposes using the full results and the user picks re-analysing. Step 1, on the
    // same drive, keeps that answer and the user picks not re-analysing. Step 2 keeps the answer
    // and warns about partial results. Step 3, on a new drive, proposes analysing again.
    struct {
        int Drive;
        TAnalyseInformation Info;
        bool ReAnalyse, Warning;
        QRadioButton *Pick;  // what the user picks afterwards, if anything
    } const steps[] = {
        {0, aiFull, false, false, page.rbReAnalyse},    // full: using the results is proposed
        {0, aiFull, true, false, page.rbNotAnalyse},    // the same drive again: the answer stays
        {0, aiPartial, false, true, nullptr},           // kept, and warned that the results are partial
        {1, aiPartial, true, false, nullptr},           // another drive: analysing again is proposed
    };
    for (const auto &s : steps) {
        page.PrepareInfo(s.Drive, s.Info);
        EXPECT_EQ(page.GetReAnalyse(), s.ReAnalyse) << s.Drive << " " << int(s.Info);
        // isHidden is read rather than isVisible because the page is never shown.
        EXPECT_EQ(!page.pnAttention->isHidden(), s.Warning) << s.Drive << " " << int(s.Info);
        if (s.Pick)
            s.Pick->click();
    }
}

TEST_F(MasterPages, WelcomeWritesTheStartUpSettingAtOnce)
{
    // The global setting changes on each click, with no Next or OK. The test ends with it back at
    // false, the value it set at the start.
    Master_ShowOnStartup = false;
    TfrmMasterWelcome page;
    page.PrepareInfo();
    page.cbShowOnStartup->click();
    EXPECT_TRUE(Master_ShowOnStartup);
    page.cbShowOnStartup->click();
    EXPECT_FALSE(Master_ShowOnStartup);
}

TEST_F(MasterPages, ADeepScanForcesHiddenAndSystemFilesInAndNoDates)
{
    // The boxes start away from a deep scan's values: hidden and system files off, dates on, and
    // the size field empty.
    TfrmMasterFileOptions page;
    page.cbHidden->setChecked(false);
    page.cbSystem->setChecked(false);
    page.cbDate->setChecked(true);
    page.edSize->clear();
    struct {
        bool Deep;
        bool Hidden, System, Dates;
    } const cases[] = {{true, true, true, false}, {false, false, false, true}};
    // A deep scan hands over hidden and system files with no date filter. The normal case runs
    // after the deep one and still sees the values set before, so what the deep scan forces does
    // not stay in the boxes.
    for (const auto &c : cases) {
        page.PrepareInfo(c.Deep);
        TMasterFileOptions o;
        page.GetOptions(o);
        EXPECT_EQ(o.HiddenFiles, c.Hidden);
        EXPECT_EQ(o.SystemFiles, c.System);
        EXPECT_EQ(o.FilterByDate, c.Dates);
        // An empty size field reads as 0 KB.
        EXPECT_EQ(o.SizeInKB, 0) << "an empty size field";
    }
}

// The wizard on its file-type page: Next is refused with a warning while no type is
// checked and while the mask cannot be read; it goes on once the choice is sound.
TEST_F(MasterPages, FileTypePageRefusesNothingCheckedAndAnUnreadableMask)
{
    // One fixed volume gives the drive page something to choose.
    SetDrives({{"Sys (/)", dkFixedVolume, "/dev/sda1"}});
    QStringList warnings;
    // Each message text is recorded and answered with OK, so no dialog waits for a user.
    SetMessageHandler([&](const TMsgRequest &r) {
        warnings << r.Text;
        return mbOK;
    });
    TfRecoveryMaster wizard;
    QList<int> reached;
    int step = 0;
    // The test relies on the timer firing while ShowFull runs and on ShowFull returning only after
    // btnClose. Every 5 ms the timer acts on the active page.
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // Ticks that come before the wizard is visible are ignored.
        if (!wizard.isVisible())
            return;
        const int page = wizard.ActivePage();
        // Pages below 3 are passed with Next. On page 1, drive 0 is chosen first.
        if (page < 3) {
            if (page == 1)
                wizard.frmMasterChooseDrive->SetDriveNumber(0);
            wizard.btnNext->click();
            return;
        }
        TfrmMasterFileTypes *types = wizard.frmMasterFileTypes;
        // Each tick on the file-type page runs one step. After its Next, the step records the page
        // the wizard is on.
        switch (step++) {
        // Types with nothing checked: Next is refused and the first warning is given.
        case 0:
            types->rbFileTypes->click();
            types->actClearSelection->trigger();
            wizard.btnNext->click();
            reached << wizard.ActivePage();
            break;
        case 1:
            // "[abc" is an unclosed set that cannot be read, so Next is refused again and the
            // second warning names the mask.
            types->rbMask->click();
            types->edMask->setText(QStringLiteral("[abc"));
            wizard.btnNext->click();
            reached << wizard.ActivePage();
            break;
        case 2:
            // The closed set can be read, so Next reaches page 4. Closing then ends ShowFull.
            types->edMask->setText(QStringLiteral("[abc]*"));
            wizard.btnNext->click();
            reached << wizard.ActivePage();
            wizard.btnClose->click();
            break;
        // Ticks after the close do nothing.
        default: break;
        }
    });
    driver.start();
    wizard.ShowFull();
    // Two refusals on page 3 and then page 4; the second warning quotes the mask.
    EXPECT_EQ(reached, (QList<int>{3, 3, 4}));
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[1].contains(QLatin1String("[abc"))) << warnings[1].toStdString();
}

}  // namespace

// The finish page lists the files and folders it could not write by their names, with marks.
TEST_F(MasterPages, TheFinishPageListsNamesWithTheirMarks)
{
    TSaveSummary s;
    s.Written = 1;
    s.PartFolders = {QString::fromUtf8("Fold\u2067er\u2069")};
    s.Failures = {{QString::fromUtf8("photo\u202Egpj.exe"), QStringLiteral("no room")},
                  {QString::fromUtf8("big\u200B.iso"), QStringLiteral("the target cannot hold a file this large")}};
    s.NotFit = {QString::fromUtf8("line\nbreak.txt")};
    TfrmFinish page;
    page.PrepareInfo(s);
    // With false, FinishListLines gives the entry lines only: one per part folder, failure and
    // file that did not fit, four in all.
    const QStringList lines = plendor::test::FinishListLines(page, false);
    ASSERT_EQ(lines.size(), 4) << lines.join(u'|').toStdString();
    // The lines are joined and searched, so their order does not matter here. Each escaped
    // character must appear as a <U+hex> mark, the newline as <U+000A>.
    for (const char *shown : {"Fold<U+2067>er<U+2069>", "photo<U+202E>gpj.exe", "big<U+200B>.iso", "line<U+000A>break.txt"})
        EXPECT_TRUE(lines.join(u'|').contains(QString::fromUtf8(shown))) << shown << " in " << lines.join(u'|').toStdString();
}

// Each group of the finish page's list stands under a heading of its own: a file not written
// (its first cluster taken) never reads as one more file of the torn records above or below
// it, each kind of doubt is named apart with its reason, and every copy of a file written once
// per first cluster is named with its candidate. Files written with doubts still make a
// complete recovery.
TEST_F(MasterPages, TheFinishPageGroupsEachKindUnderItsOwnHeading)
{
    // Nine doubts of eight kinds plus two copies. Written files with doubts still count as a
    // success.
    TSaveSummary s;
    s.Written = 6;
    s.Uncertain = {{QStringLiteral("Music/song.wav"), QStringLiteral("its MFT record 78 was written only in part"),
                    TFileDoubtKind::Record},
                   {QString::fromUtf8("a\u202Eb.txt"),
                    QStringLiteral("its MFT record 80 is damaged: its update-sequence header (offset 0, count 0) is "
                                   "impossible"),
                    TFileDoubtKind::Record},
                   {QStringLiteral("DCIM/IMG_1.JPG"),
                    QStringLiteral("written, but its start does not begin as a .jpg does: it may hold another file's bytes"),
                    TFileDoubtKind::NotItsType},
                   {QStringLiteral("notes.txt"), QStringLiteral("its first cluster 9 is marked in use in the volume's table"),
                    TFileDoubtKind::MarkedOnly},
                   {QStringLiteral("Pics/X.JPG"),
                    QStringLiteral("written as it lies, but other files hold or claim its clusters: bytes 262144 to 1310719 "
                                   "lie in clusters that Pics/Z2.BIN holds now"),
                    TFileDoubtKind::Claimed},
                   {QStringLiteral("KEEP1.BIN"),
                    QStringLiteral("the two copies of the FAT differ on its chain (at cluster 0x180, a free entry in the "
                                   "first): it is written from the second copy's chain, which reaches its size"),
                    TFileDoubtKind::CopiesDiffer},
                   {QStringLiteral("KEEP2.BIN"),
                    QStringLiteral("its chain ends at a free entry of the FAT (cluster 0x181, in both copies): the rest, "
                                   "from byte 4608 on, is read as contiguous"),
                    TFileDoubtKind::BrokenChain},
                   {QStringLiteral("DCIM/SORTED~1"),
                    QStringLiteral("its long name could not be read whole (its listing was read in pieces): it is listed "
                                   "under its short name"),
                    TFileDoubtKind::LongName},
                   {QStringLiteral("Backup/Camera 2023"),
                    QStringLiteral("its listing (cluster 0x4) is named by the live folder entry of DCIM/100CANON too: "
                                   "nothing shows which name is its own, so the files in it are written under each"),
                    TFileDoubtKind::SharedListing}};
    // The same name is written from two first clusters, once under its own name and once as
    // "_HOTOA (3).jpg". Each copy's line names its cluster in hex.
    s.Copies = {{QStringLiteral("_HOTOA.jpg"), QStringLiteral("_HOTOA.jpg"), 0x10003},
                {QStringLiteral("_HOTOA.jpg"), QStringLiteral("_HOTOA (3).jpg"), 0x3}};
    TfrmFinish page;
    page.PrepareInfo(s);
    EXPECT_TRUE(TfrmFinish::IsSuccess(s));
    EXPECT_TRUE(page.lblSummary->text().startsWith(QStringLiteral("6 files recovered"))) << page.lblSummary->text().toStdString();
    // With true, FinishListLines gives the headings only.
    const QStringList headings = plendor::test::FinishListLines(page, true);
    // Nine headings: one for the copies and one for each of the eight doubt kinds. The two Record
    // doubts share one heading, in the plural.
    ASSERT_EQ(headings.size(), 9) << headings.join(u'|').toStdString();
    // The copies come first, then the doubt kinds in the order given here.
    EXPECT_TRUE(headings[0].startsWith(QStringLiteral("2 copies were written"))) << headings[0].toStdString();
    // One heading for a record written in part and one whose header is impossible: neither
    // line contradicts it.
    EXPECT_TRUE(headings[1].startsWith(QStringLiteral("2 files were written from damaged records, so what they hold")))
        << headings[1].toStdString();
    EXPECT_TRUE(headings[2].startsWith(QStringLiteral("1 file was written, but its start does not begin as its type does")));
    EXPECT_TRUE(headings[3].startsWith(QStringLiteral("1 file was written from a first cluster that only the volume's table")));
    EXPECT_EQ(headings[4], QStringLiteral("1 file was written, but some of its clusters are held or claimed by other files, so "
                                          "parts of it may hold their bytes:"));
    EXPECT_EQ(headings[5], QStringLiteral("1 file was written from a chain on which the two copies of the FAT differ, so it "
                                          "may hold other bytes than its own:"));
    EXPECT_EQ(headings[6], QStringLiteral("1 file was written from a chain that breaks in the FAT or runs into another "
                                          "file's, so part of it may hold other bytes than its own:"));
    EXPECT_EQ(headings[7], QStringLiteral("1 file or folder was written under its short name: its long name could not be "
                                          "read whole, or may not have been:"));
    EXPECT_EQ(headings[8], QStringLiteral("1 folder's listing is named by another folder's entry too, so the files in it were "
                                          "written under each name:"));
    const QStringList lines = plendor::test::FinishListLines(page, false);
    ASSERT_EQ(lines.size(), 11) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("_HOTOA.jpg: from first cluster 0x10003, written as _HOTOA.jpg"));
    EXPECT_EQ(lines[1], QStringLiteral("_HOTOA.jpg: from first cluster 0x3, written as _HOTOA (3).jpg"));
    // A Record doubt's line puts "Damaged record: " between the name and the reason. Every other
    // kind gives the name and the reason alone.
    EXPECT_EQ(lines[2], QStringLiteral("Music/song.wav: Damaged record: its MFT record 78 was written only in part"));
    // Marks replace the escaped character in doubt lines as well.
    EXPECT_TRUE(lines[3].startsWith(QString::fromUtf8("a<U+202E>b.txt: Damaged record: its MFT record 80 is damaged: its "
                                                      "update-sequence header")))
        << lines[3].toStdString();
    EXPECT_EQ(lines[4], QStringLiteral("DCIM/IMG_1.JPG: written, but its start does not begin as a .jpg does: it may hold "
                                       "another file's bytes"));
    EXPECT_EQ(lines[5], QStringLiteral("notes.txt: its first cluster 9 is marked in use in the volume's table"));
    EXPECT_EQ(lines[6], QStringLiteral("Pics/X.JPG: written as it lies, but other files hold or claim its clusters: bytes "
                                       "262144 to 1310719 lie in clusters that Pics/Z2.BIN holds now"));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("KEEP1.BIN: the two copies of the FAT differ on its chain")));
    EXPECT_EQ(lines[8], QStringLiteral("KEEP2.BIN: its chain ends at a free entry of the FAT (cluster 0x181, in both copies): "
                                       "the rest, from byte 4608 on, is read as contiguous"));
    EXPECT_EQ(lines[9], QStringLiteral("DCIM/SORTED~1: its long name could not be read whole (its listing was read in "
                                       "pieces): it is listed under its short name"));
    EXPECT_EQ(lines[10], QStringLiteral("Backup/Camera 2023: its listing (cluster 0x4) is named by the live folder entry of "
                                        "DCIM/100CANON too: nothing shows which name is its own, so the files in it are "
                                        "written under each"));

    // A file refused beside a torn one: the failure under its own heading, before the torn.
    TSaveSummary refused;
    // One failure beside one Record doubt. The failure is enough to make the recovery
    // unsuccessful.
    refused.Written = 1;
    refused.Failures = {{QStringLiteral("DCIM/IMG_0001.JPG"),
                         QStringLiteral("not written: its first cluster 5 belongs to DCIM/IMG_0002.JPG now")}};
    refused.Uncertain = {s.Uncertain[0]};
    page.PrepareInfo(refused);
    EXPECT_FALSE(TfrmFinish::IsSuccess(refused));
    EXPECT_EQ(plendor::test::FinishListLines(page, true),
              (QStringList{QStringLiteral("1 file could not be recovered:"),
                           QStringLiteral("1 file was written from a damaged record, so what it holds may be wrong:")}));
    // The list items are trimmed and cut to 14 characters, so indentation and long text are
    // ignored. The order shows each entry right after its own heading.
    QStringList order;
    for (int i = 0; i < page.lvFailures->count(); ++i)
        order << page.lvFailures->item(i)->text().trimmed().left(14);
    EXPECT_EQ(order, (QStringList{QStringLiteral("1 file could n"), QStringLiteral("DCIM/IMG_0001."),
                                  QStringLiteral("1 file was wri"), QStringLiteral("Music/song.wav")}));

    // Folders whose chain breaks before their listing ends: one read on past the break stands
    // under the heading of listings read on, also where it was then cut; one whose listing
    // ends at the break with nothing read on stands among the folders read in part only.
    TSaveSummary folders;
    // CUT's FolderInPart doubt gives no line of its own; CUT appears only through PartFolders.
    // ONANDCUT stands both among the part folders and among the listings read on, so each of the
    // two headings counts two.
    folders.Written = 3;
    folders.PartFolders = {QStringLiteral("/CUT"), QStringLiteral("/ONANDCUT")};
    folders.Uncertain = {
        {QStringLiteral("ON"),
         QStringLiteral("its chain ends at a free entry of the FAT (cluster 0x201, in both copies): its listing is read on "
                        "as contiguous, as the rest of a broken chain is, over 2 clusters from cluster 0x202, which hold "
                        "folder entries"),
         TFileDoubtKind::FolderListing},
        {QStringLiteral("CUT"),
         QStringLiteral("its chain ends at a free entry of the FAT (cluster 0x301, in both copies), and the cluster after "
                        "it holds no folder entries: its listing is read only in part, and files of it may be missing"),
         TFileDoubtKind::FolderInPart},
        {QStringLiteral("ONANDCUT"),
         QStringLiteral("its chain ends at a free entry of the FAT (cluster 0x401, in both copies): its listing is read on "
                        "as contiguous, as the rest of a broken chain is, over 1 cluster from cluster 0x402, which holds "
                        "folder entries; the cluster after it holds none, and the listing had not ended: it is read only "
                        "in part, and files of it may be missing"),
         TFileDoubtKind::FolderListing}};
    page.PrepareInfo(folders);
    EXPECT_EQ(plendor::test::FinishListLines(page, true),
              (QStringList{QStringLiteral("2 folders could be read only in part, so files in them may be missing:"),
                           QStringLiteral("2 folders' listings were read on as contiguous past chains that break in the "
                                          "FAT, so files of them may be missing or listed from other data:")}));
    const QStringList folderLines = plendor::test::FinishListLines(page, false);
    EXPECT_EQ(folderLines, (QStringList{QStringLiteral("/CUT: read only in part"), QStringLiteral("/ONANDCUT: read only in part"),
                                        QStringLiteral("ON: ") + folders.Uncertain[0].Reason,
                                        QStringLiteral("ONANDCUT: ") + folders.Uncertain[2].Reason}));
}

// A name written in another form than its own is said with why, in the sentence the image's
// log and plendor-bench give (RenameReason): the character that took a refused one's place.
TEST_F(MasterPages, TheFinishPageSaysWhyANameWasWrittenInAnotherForm)
{
    // Each rename holds the full original path, the path as written, and the reason RenameReason
    // builds from the last name part, its written form and the character put in place.
    TSaveSummary s;
    s.Written = 2;
    // A folder whose long name on a FAT volume holds "/", and a file below it with ":".
    s.Renamed = {{QStringLiteral("a/B"), QStringLiteral("a=B"),
                  RenameReason(QStringLiteral("a/B"), QStringLiteral("a=B"), QLatin1Char('='))},
                 {QStringLiteral("a/B/c:d.txt"), QStringLiteral("a=B/c=d.txt"),
                  RenameReason(QStringLiteral("c:d.txt"), QStringLiteral("c=d.txt"), QLatin1Char('='))}};
    TfrmFinish page;
    page.PrepareInfo(s);
    EXPECT_TRUE(s.Renamed[0].Reason.endsWith(QStringLiteral("written with \"=\" in place of /")))
        << s.Renamed[0].Reason.toStdString();
    // Each line reads "original: written as new: reason". The joined comparison shows the whole
    // list on a mismatch.
    EXPECT_EQ(plendor::test::FinishListLines(page, false).join(u'\n').toStdString(),
              (QStringList{QStringLiteral("a/B: written as a=B: ") + s.Renamed[0].Reason,
                           QStringLiteral("a/B/c:d.txt: written as a=B/c=d.txt: ") + s.Renamed[1].Reason})
                  .join(u'\n')
                  .toStdString());
}
