// The status bar on its own, over drive and found-file lists built by hand: what its rows
// say for each kind of selection and running work, the time-remaining estimate on a clock
// the test moves, the photo of a previewed picture, and which information panels stay when
// room runs short.
#include "tests/support/TestSupport.h"

#include "_shared_units/units/uDates.h"
#include "_shared_units/units/uFormatSettings.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/uSystemInfo.h"
#include "_shared_units/units/widgets/uTaskbarProgressBar.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "disktools/uSearchImage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "ui/uFolderTreeIcons.h"
#include "ui/uFileListTypes.h"
#include "ui/uStatusBar.h"
#include "ui/uStatusBarPictures.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Texts in failure messages as text.
static void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// Sizes are binary megabytes: a drive of 204800 sectors of 512 bytes holds 104857600 bytes, which
// the bar shows as "100 MB", and 40 * MB free shows as "40 MB".
constexpr Int64 MB = 1024 * 1024;

// One drive as a test writes it. Serial and FirstSector have defaults, so a short spec such as
// {"C", dkFixedVolume, 204800, 40 * MB, dsNTFS} leaves them out.
struct TDriveSpec {
    const char *Caption;
    int Kind;  // TDriveKind
    // A count of 512-byte sectors, since AddDrive fixes BytesPerSector at 512. For example, 409600
    // sectors make the 200 MB of "Disk 1".
    Int64 Sectors;
    Int64 FreeBytes;
    TDriveSystem System;
    const char *Serial = "";
    Int64 FirstSector = 0;
};

// The status bar reads global lists and flags (Files, Folders, Drives, the work flags, the view
// category, the settings). Each test therefore starts from lists and flags set back to a known
// state, and from a bar built anew.
class StatusBarTest : public ::testing::Test {
protected:
    // The language and the number and date formats are fixed so that expected texts such as
    // "1,234" and "01/06/2021 09:00" come out the same on any machine's locale.
    void SetUp() override
    {
        SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("resources/Language")));
        SetLanguage(QStringLiteral("English"));
        // The caller's format settings are kept so that TearDown can put them back after
        // SetFormatSettings replaces them.
        savedFormat = FormatSettings();
        TFormatSettings s = FormatSettingsFromLocale(QLocale::c());
        s.ThousandSeparator = QStringLiteral(",");
        s.DecimalSeparator = QStringLiteral(".");
        s.DateSeparator = QStringLiteral("/");
        s.TimeSeparator = QStringLiteral(":");
        s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        s.ShortTimeFormat = QStringLiteral("hh:nn");
        SetFormatSettings(s);
        Files.List.clear();
        Files.OnAdded = nullptr;
        Files.FoundCount = 0;
        Folders.List.clear();
        for (int i = 0; i < 5; ++i)
            *Folders.SystemFolders(i) = TSystemFolder{};
        Drives.List.clear();
        Drives.Current = -1;
        blnAnalysing = blnRecovering = blnSearching = false;
        CurrentViewCategory = vcFiles;
        // Settings return to their defaults so that a test which changes one, such as
        // Main_PreviewInStatusBar, does not carry that change into the next test.
        ResetSettingsToDefaults();
        bar = std::make_unique<TfrStatusBar>();
        // At 2400 pixels wide all four information panels fit; the "again wide" case of
        // PanelsThatDoNotFitGoFromTheRight relies on this.
        bar->resize(2400, 56);
    }

    void TearDown() override
    {
        // The bar is destroyed before the lists it reads are emptied.
        bar.reset();
        blnAnalysing = blnRecovering = blnSearching = false;
        CurrentViewCategory = vcFiles;
        Files.List.clear();
        Files.FoundCount = 0;
        Folders.List.clear();
        Drives.List.clear();
        SetFormatSettings(savedFormat);
        SetLanguageFolder(QString());
        // SystemInfo is emptied here because RowsTellAboutTheRunningWorkAndTheSelection fills it
        // for the My Computer rows.
        SystemInfo = {};
    }

    // The returned index into Drives.List is the drive number that AddEntry, Drives.Current and
    // the cases' captures use.
    static int AddDrive(const TDriveSpec &s)
    {
        TDriveInfo d;
        d.Caption = QString::fromUtf8(s.Caption);
        d.Drive = d.Caption;
        d.DriveType = s.Kind;
        d.SectorsCount = s.Sectors;
        d.BytesPerSector = 512;
        d.aFreeSize = s.FreeBytes;
        d.DriveSystem = s.System;
        d.Serial = QString::fromUtf8(s.Serial);
        d.FirstSector = s.FirstSector;
        Drives.List.push_back(d);
        return int(Drives.List.size()) - 1;
    }

    // Parent is given as a first cluster, not as an index: pcDriveRoot for the root's children, or
    // 200 for entries inside the folder added with FirstCluster 200. A date of 0 stands for "no
    // date", as the undated found.bin case shows. The return value is Files.Add's index, which is
    // what selections list in Items.
    static int AddEntry(int Drive, Int64 Parent, Int64 FirstCluster, const QString &Name, bool Folder, bool Deleted = false,
                        Int64 Size = 0, TDateTime Modified = 0, TDateTime Created = 0)
    {
        TFileInfo f;
        TFiles::ClearInfo(f, Drive);
        f.blnFolder = Folder;
        f.blnDeleted = Deleted;
        f.aSize = Size;
        f.FirstCluster = FirstCluster;
        f.strName = Name;
        f.TimeStamp.dtModified = Modified;
        f.TimeStamp.dtCreated = Created;
        f.intPrognosis = prGood;
        return Files.Add(f, Parent, false);
    }

    // A drive's root is a nameless folder with no parent whose first cluster is pcDriveRoot. Its
    // index becomes the Data of the drive's tree node.
    static int AddRoot(int Drive) { return AddEntry(Drive, pcNoParent, pcDriveRoot, QString(), true); }

    // What the rows show: a headline's text; a parameter's caption with its value or, for a
    // used-space bar, "bar" and the percentage the bar's hint gives.
    QStringList Rows() const
    {
        // Only rows that the last ChangeHint filled are read: the smaller of StatusRows and the
        // number of status items.
        QStringList rows;
        const int n = std::min<int>(StatusRows, int(bar->StatusItems().size()));
        for (int r = 0; r < n; ++r) {
            // Rows 0 and 1 are headlines with no value, so only their caption text is taken.
            if (r < 2) {
                rows << bar->arCaptions[r]->text();
                continue;
            }
            // A shown size bar stands in for the value. A volume of 100 MB with 40 MB free gives
            // "Used:|bar 60%", the percentage coming from the bar's tooltip.
            const QString value = bar->arSizes[r]->isHidden() ? bar->arValues[r]->text()
                                                              : QStringLiteral("bar ") + bar->arSizes[r]->toolTip();
            rows << bar->arCaptions[r]->text() + u'|' + value;
        }
        return rows;
    }

    TFormatSettings savedFormat;
    std::unique_ptr<TfrStatusBar> bar;
};

// Items are indices into Files.List. ItemCount feeds counts such as "Items:|2" and "Files found:
// 1,234". SearchingText is the searched text, which the headline shows trimmed, so " beach "
// appears as "beach".
TStatusSelection Sel(const TTreeNode *Node, std::vector<int> Items = {}, int ItemCount = 0, const QString &Searched = {})
{
    TStatusSelection s;
    s.Node = Node;
    s.Items = std::move(Items);
    s.ItemCount = ItemCount;
    s.SearchingText = Searched;
    return s;
}

// Data holds either the index of a root or folder entry, or a node constant such as ncMyComputer.
// The children are empty placeholders that exist only to be counted, so two of them give "Items:
// 2".
TFolderNode Node(const QString &Text, int Data, int Image = tiFolder, int Children = 0)
{
    TFolderNode n;
    n.Text = Text;
    n.Data = Data;
    n.ImageIndex = Image;
    for (int i = 0; i < Children; ++i)
        n.Children.push_back(std::make_unique<TFolderNode>());
    return n;
}

// ---- what the rows say -----------------------------------------------------------------------

TEST_F(StatusBarTest, RowsTellAboutTheRunningWorkAndTheSelection)
{
    // A fixed volume of 100 MB with 40 MB free, a volume claiming more free space than it
    // has, a second fixed volume, a disk; files and a folder on the first volume.
    const int c = AddDrive({"Local disk C", dkFixedVolume, 204800, 40 * MB, dsNTFS, "", 2048});
    // 2048 sectors make 1 MB, less than the 5 MB claimed free. Its rows therefore show only a
    // size, with no used or free rows, and joined with C it gives a total of 101 MB and nothing
    // more.
    const int odd = AddDrive({"Odd volume", dkFixedVolume, 2048, 5 * MB, dsFAT32, "", 63});
    // C and D together give a total of 150 MB and 50 MB free. The 100 MB used is 66.7 % of the
    // total, which the bar shows as "67%".
    const int d = AddDrive({"Local disk D", dkFixedVolume, 102400, 10 * MB, dsNTFS, "", 206848});
    const int disk = AddDrive({"Disk 1", dkFixedDisk, 409600, 0, dsUnknown, "WD-123", 0});
    const int rootC = AddRoot(c), rootOdd = AddRoot(odd), rootD = AddRoot(d), rootDisk = AddRoot(disk);
    const TDateTime may5 = EncodeDateTime(2021, 5, 5, 14, 30), june1 = EncodeDateTime(2021, 6, 1, 9, 0);
    const int photos = AddEntry(c, pcDriveRoot, 200, QStringLiteral("Photos"), true, false, 0, may5, may5);
    // A deleted picture 3 MB in size, modified on june1 and created on may5. Its parent 200 is the
    // first cluster of Photos.
    const int jpg = AddEntry(c, 200, 300, QStringLiteral("beach.jpg"), false, true, 3 * MB, june1, may5);
    const int txt = AddEntry(c, 200, 301, QStringLiteral("notes.txt"), false, false, 1 * MB, june1, june1);
    const int undated = AddEntry(c, 200, 302, QStringLiteral("found.bin"), false, false, 2 * MB);
    SystemInfo = {QStringLiteral("workstation"), QStringLiteral("anna"), QStringLiteral("Debian GNU/Linux 12")};
    // The expected type text is taken from Files.GetType rather than written out, so the cases do
    // not depend on how the type is worded.
    const QString type = Files.GetType(QStringLiteral("beach.jpg"));

    TFolderNode myComputer = Node(QStringLiteral("My Computer"), ncMyComputer, tiComputer, 3);
    TFolderNode found = Node(QStringLiteral("Found partitions"), ncFoundPartitions, tiDrive, 2);
    TFolderNode nodeC = Node(QStringLiteral("Local disk C"), rootC, tiDrive);
    TFolderNode nodeOdd = Node(QStringLiteral("Odd volume"), rootOdd, tiDrive);
    TFolderNode nodePhotos = Node(QStringLiteral("Photos"), photos);
    // The same folder entry shown with the deleted-folder image. A file that is not itself deleted
    // reads "Status:|Deleted" when it is selected under this node.
    TFolderNode deletedPhotos = Node(QStringLiteral("Photos"), photos, tiDeletedFolder);
    // The folder as the tree holds it, for the location of a search result.
    nodePhotos.Up = &nodeC;
    // The Up link and this entry in Folders.List are how a search result finds its location,
    // "Local disk C\Photos".
    Folders.List.push_back({photos, &nodePhotos});

    // Each case gives the global state the work flags must be in, the selection, and the rows
    // expected in order. An empty list means no row at all.
    const struct {
        const char *Name;
        std::function<void()> State;
        TStatusSelection Selection;
        QStringList Rows;
    } cases[] = {
        {"recovering", [] { blnRecovering = blnAnalysing = true; }, Sel(&nodeC, {jpg}), {"Recovering files..."}},
        {"searching", [] { blnSearching = true; }, Sel(&nodeC, {}, 0, QStringLiteral(" beach ")),
         {"Searching for \"beach\"...", "Files found: 0"}},
        {"search results, nothing selected", [] { CurrentViewCategory = vcSearchResults; },
         Sel(&nodeC, {}, 1234, QStringLiteral("beach")), {"Search results for \"beach\"", "Files found: 1,234"}},
        {"analysing a volume",
         [c] {
             blnAnalysing = true;
             // The headline names the drive that Drives.Current points at, and FoundCount appears
             // with a thousands separator as "4,321".
             Drives.Current = c;
             Files.FoundCount = 4321;
         },
         Sel(&nodePhotos, {jpg}),
         {"Analysing Local disk C", "Files found: 4,321", "Type:|Local disk", "Size:|100 MB", "Used:|bar 60%",
          "Free:|40 MB", "File system:|NTFS"}},
        {"analysing, nothing found yet",
         [disk] {
             blnAnalysing = true;
             // With FoundCount left at 0, the second headline is empty rather than "Files found:
             // 0".
             Drives.Current = disk;
         },
         Sel(&nodeC, {}), {"Analysing Disk 1", "", "Type:|Hard disk", "Size:|200 MB"}},
        {"one disk", [] {}, Sel(&found, {rootDisk}),
         {"Disk 1", "Hard disk", "Size:|200 MB", "Serial number:|WD-123", "Sectors:|409,600", "Bytes per sector:|512"}},
        {"one volume", [] {}, Sel(&nodeC, {}),
         {"Local disk C", "Local disk", "Used:|bar 60%", "Free:|40 MB", "Size:|100 MB", "File system:|NTFS",
          "First sector:|2,048", "Sectors:|204,800"}},
        {"a volume with more free space than size", [] {}, Sel(&nodeOdd, {}),
         {"Odd volume", "Local disk", "Size:|1 MB", "File system:|FAT32", "First sector:|63", "Sectors:|2,048"}},
        {"two volumes", [] {}, Sel(&found, {rootC, rootD}),
         {"2 items selected", "Local disk", "Used space:|bar 67%", "Free space:|50 MB", "Total size:|150 MB",
          "File system:|NTFS"}},
        {"volumes, one with more free space than size", [] {}, Sel(&found, {rootC, rootOdd}),
         {"2 items selected", "Local disk", "Total size:|101 MB"}},
        {"a disk and a volume", [] {}, Sel(&found, {rootDisk, rootC}), {"2 items selected", ""}},
        {"a volume and a disk", [] {}, Sel(&found, {rootC, rootDisk}), {"2 items selected", ""}},
        {"a deleted picture", [] {}, Sel(&nodePhotos, {jpg}),
         {"beach.jpg", type, "Modified:|01/06/2021 09:00", "Created:|05/05/2021 14:30", "Size:|3 MB",
          "Status:|Deleted", QStringLiteral("Prognosis:|") + Files.GetPrognosis(jpg)}},
        {"a live file in a deleted folder", [] {}, Sel(&deletedPhotos, {txt}),
         {"notes.txt", Files.GetType(QStringLiteral("notes.txt")), "Modified:|01/06/2021 09:00",
          "Created:|01/06/2021 09:00", "Size:|1 MB", "Status:|Deleted",
          QStringLiteral("Prognosis:|") + Files.GetPrognosis(txt)}},
        {"a folder of the tree", [] {}, Sel(&nodePhotos, {}, 2),
         {"Photos", "File folder", "Modified:|05/05/2021 14:30", "Created:|05/05/2021 14:30", "Status:|Existing",
          "Items:|2"}},
        {"two files with equal times", [] {}, Sel(&nodePhotos, {txt, jpg}),
         {"2 items selected", "Total size: 4 MB", "Modified:|01/06/2021 09:00",
          "Created:|05/05/2021 14:30 - 01/06/2021 09:00"}},
        {"a file without dates beside one with", [] {}, Sel(&nodePhotos, {undated, txt}),
         {"2 items selected", "Total size: 3 MB", "Modified:|01/06/2021 09:00", "Created:|01/06/2021 09:00"}},
        {"a file and a folder", [] {}, Sel(&nodePhotos, {txt, photos}),
         {"2 items selected", "", "Modified:|05/05/2021 14:30 - 01/06/2021 09:00",
          "Created:|05/05/2021 14:30 - 01/06/2021 09:00"}},
        {"a search result", [] { CurrentViewCategory = vcSearchResults; }, Sel(&nodeC, {jpg}, 5, QStringLiteral("beach")),
         {"beach.jpg", type, "Modified:|01/06/2021 09:00", "Created:|05/05/2021 14:30", "Size:|3 MB",
          "Status:|Deleted", QStringLiteral("Prognosis:|") + Files.GetPrognosis(jpg),
          "Location:|Local disk C\\Photos"}},
        {"My Computer", [] {}, Sel(&myComputer, {}),
         {"My Computer", "workstation", "User:|anna", "Operating system:|Debian GNU/Linux 12"}},
        {"a group node", [] {}, Sel(&found, {}), {"Found partitions", "Items: 2"}},
        {"nothing selected", [] {}, Sel(nullptr), {}},
    };
    // One bar serves every case, so each case also shows that a new selection clears what the one
    // before it wrote.
    for (const auto &t : cases) {
        SCOPED_TRACE(t.Name);
        // The flags are reset before each case's State runs, because State only ever sets flags
        // and never clears them.
        blnAnalysing = blnRecovering = blnSearching = false;
        CurrentViewCategory = vcFiles;
        Files.FoundCount = 0;
        t.State();
        bar->ChangeHint(t.Selection);
        EXPECT_EQ(Rows(), t.Rows);
        // Rows that were not filled show nothing of an earlier selection.
        for (int r = int(t.Rows.size()); r < StatusRows; ++r) {
            // A row left unfilled must have an empty caption and a hidden size bar. Otherwise a
            // shorter selection would show the tail of a longer one.
            EXPECT_TRUE(bar->arCaptions[r]->text().isEmpty()) << r;
            EXPECT_TRUE(bar->arSizes[r]->isHidden()) << r;
        }
    }
}

TEST_F(StatusBarTest, APictureTheViewerShowsGetsAResolutionRowThatThePhotoFills)
{
    const int c = AddDrive({"C", dkFixedVolume, 204800, 40 * MB, dsNTFS});
    AddRoot(c);
    const int folder = AddEntry(c, pcDriveRoot, 200, QStringLiteral("Photos"), true);
    const int jpg = AddEntry(c, 200, 300, QStringLiteral("beach.jpg"), false, false, 3 * MB);
    const int txt = AddEntry(c, 200, 301, QStringLiteral("notes.txt"), false, false, 1 * MB);
    TFolderNode node = Node(QStringLiteral("Photos"), folder);

    // Until a viewer says which files it shows as pictures, no file gets the row.
    bar->ChangeHint(Sel(&node, {jpg}));
    // PhotoResolutionPos being -1 means that no row waits for a photo.
    EXPECT_FALSE(Rows().contains(QStringLiteral("Resolution:|...")));
    EXPECT_EQ(bar->PhotoResolutionPos, -1);

    // Once a viewer says which names it shows as pictures, the selected jpg gets a
    // "Resolution:|..." row at position 2. The row waits there until a photo arrives.
    bar->IsFilePreviewedImage = [](const QString &name) { return name.endsWith(QLatin1String(".jpg")); };
    bar->ChangeHint(Sel(&node, {jpg}));
    ASSERT_EQ(bar->PhotoResolutionPos, 2);
    EXPECT_EQ(Rows().value(2), QStringLiteral("Resolution:|..."));
    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    // The photo's own size fills the waiting row: 640 by 480 gives "640 x 480".
    bar->SetPhotoPreview(photo);
    EXPECT_EQ(Rows().value(2), QStringLiteral("Resolution:|640 x 480"));

    // Another file drops the row: a photo arriving late writes into no row of it.
    bar->ChangeHint(Sel(&node, {txt}));
    // Changing the selection sets the position back to -1. This keeps a late photo from writing
    // into a row that now belongs to another file.
    EXPECT_EQ(bar->PhotoResolutionPos, -1);
    const QStringList before = Rows();
    bar->SetPhotoPreview(photo);
    EXPECT_EQ(Rows(), before);
}

TEST_F(StatusBarTest, ALongTextIsShortenedWithItsFullTextAsHint)
{
    const int c = AddDrive({"C", dkFixedVolume, 204800, 40 * MB, dsNTFS});
    TFolderNode node = Node(QStringLiteral("C"), AddRoot(c), tiDrive);
    // A name of 84 characters, far wider than a headline may be.
    const QString longName = QString(80, u'x') + QStringLiteral(".txt");
    const int file = AddEntry(c, pcDriveRoot, 300, longName, false);
    bar->ChangeHint(Sel(&node, {file}));
    QLabel *headline = bar->arCaptions[0];
    EXPECT_TRUE(headline->text().endsWith(QLatin1String("...")));
    // A row's text is cut to at most 250 pixels, with "..." at the end, and the full text goes
    // into the tooltip.
    EXPECT_LE(headline->fontMetrics().horizontalAdvance(headline->text()), 250);
    EXPECT_EQ(headline->toolTip(), PlainToolTip(longName));
    // A text that fits has no hint.
    EXPECT_TRUE(bar->arCaptions[1]->toolTip().isEmpty());
}

// The last row's text alone (why a file of a cut image cannot be recovered) takes the room the
// bar has left: whole in a wide bar, cut with the whole as its hint only where the room ends.
TEST_F(StatusBarTest, TheLastRowsReasonTakesTheRoomLeft)
{
    const QString reason = QStringLiteral("Cannot be recovered: its MFT record lies past the end of the image, which "
                                          "holds only 1,699,840 of the volume's 8,388,096 bytes");
    const int c = AddDrive({"Local disk C", dkFixedVolume, 204800, 40 * MB, dsNTFS, "", 2048});
    TFolderNode node = Node(QStringLiteral("Local disk C"), AddRoot(c), tiDrive);
    // Selecting a volume fills all eight rows, so row 7, the last one, sits in pnInfo[3].
    bar->ChangeHint(Sel(&node, {}));  // eight rows: every panel has text
    ASSERT_EQ(bar->StatusItems().size(), 8u);
    bar->ReplaceInfo(7, reason, QString(), 0, 0);
    QLabel *last = bar->arCaptions[7];
    // At 2000 pixels the reason fits whole, so it gets no tooltip and the last panel stays shown.
    bar->resize(2000, 56);
    bar->CheckPanelsVisible();
    EXPECT_EQ(last->text(), reason);
    EXPECT_TRUE(last->toolTip().isEmpty());
    EXPECT_FALSE(bar->pnInfo[3]->isHidden());
    // Narrower: cut at the bar's edge (still wider than a row's own limit), the whole in the hint.
    bar->resize(bar->pnInfo[3]->geometry().left() + 400, 56);
    bar->CheckPanelsVisible();
    EXPECT_TRUE(last->text().endsWith(QLatin1String("..."))) << last->text().toStdString();
    EXPECT_GT(last->width(), 250);
    // The shortened panel still ends inside the bar.
    EXPECT_LE(bar->pnInfo[3]->geometry().right(), bar->width());
    EXPECT_EQ(last->toolTip(), PlainToolTip(reason));
}

// ---- progress and time remaining -------------------------------------------------------------

class StatusBarClockTest : public StatusBarTest {
protected:
    void SetUp() override
    {
        StatusBarTest::SetUp();
        // The bar's clock reads `now`, so elapsed time moves only when Run moves it, never with
        // the real time.
        bar->Clock().SetClock([this] { return now; });
    }
    // `now` is in milliseconds, so Run(60) adds 60000.
    void Run(int Seconds) { now += qint64(Seconds) * 1000; }
    qint64 now = 1'000'000;
};

TEST_F(StatusBarClockTest, TimeRemainingLeavesOutPausesAndShowsTotalHours)
{
    // Value holds seconds for Run and a fraction done for Progress. Pause and Continue ignore it.
    struct TStep {
        enum { Run, Pause, Continue, Progress } What;
        double Value;
    };
    using S = TStep;
    const struct {
        const char *Name;
        std::vector<TStep> Steps;
        // The remaining time is the elapsed time over the fraction done, less the elapsed time.
        // For example, 60 s at 0.1 gives 600 - 60 = 540 s, which shows as "0:09:00". At 0.005
        // after 10 s it gives 1990 s, "0:33:10". At 0.1 after 12000 s it gives 108000 s, which
        // shows as "30:00:00" because hours keep counting past a day. Below 0.005 no estimate is
        // shown at all.
        const char *Shown;  // nullptr: no estimate yet
    } cases[] = {
        {"10 % after a minute", {{S::Run, 60}, {S::Progress, 0.1}}, "0:09:00"},
        {"below half a percent", {{S::Run, 60}, {S::Progress, 0.004}}, nullptr},
        {"half a percent", {{S::Run, 10}, {S::Progress, 0.005}}, "0:33:10"},
        {"thirty hours to go", {{S::Run, 12000}, {S::Progress, 0.1}}, "30:00:00"},
        {"a question of 30 seconds",
         {{S::Run, 30}, {S::Pause, 0}, {S::Run, 30}, {S::Continue, 0}, {S::Run, 30}, {S::Progress, 0.1}},
         "0:09:00"},
        {"a question inside a dialog",
         {{S::Run, 30},
          {S::Pause, 0},
          {S::Run, 10},
          {S::Pause, 0},
          {S::Run, 20},
          {S::Continue, 0},
          {S::Run, 40},
          {S::Continue, 0},
          {S::Run, 30},
          {S::Progress, 0.1}},
         "0:09:00"},
        {"a continue without a pause",
         {{S::Run, 30}, {S::Continue, 0}, {S::Pause, 0}, {S::Run, 100}, {S::Continue, 0}, {S::Run, 30},
          {S::Progress, 0.1}},
         "0:09:00"},
        {"more than all done", {{S::Run, 60}, {S::Progress, 1.3}}, "0:00:00"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.Name);
        // Starting shows the progress panel with caption 39, the caption used while there is no
        // estimate yet.
        bar->StartAnalyse(-1);
        ASSERT_FALSE(bar->pnStatus->isHidden());
        EXPECT_EQ(bar->lblTimeRemainingCaption->text(), StatusBar[39]);
        for (const TStep &s : t.Steps) {
            switch (s.What) {
            case S::Run: Run(int(s.Value)); break;
            case S::Pause: bar->TimePause(); break;
            case S::Continue: bar->TimeContinue(); break;
            case S::Progress: bar->SetAnalyseProgress(s.Value); break;
            }
        }
        // Every case closes each pause it opens, so the clock must be running again when the
        // estimate is taken.
        ASSERT_FALSE(bar->Clock().IsPaused());
        // The timer's handler is called directly, so the estimate is computed at once instead of
        // waiting for the timer to fire.
        bar->tmrTimeRemainingTimer();
        if (t.Shown) {
            EXPECT_FALSE(bar->lblTimeRemainingValue->isHidden());
            EXPECT_EQ(bar->lblTimeRemainingValue->text(), QString::fromLatin1(t.Shown));
            EXPECT_EQ(bar->lblTimeRemainingCaption->text(), StatusBar[38]);
        } else {
            EXPECT_TRUE(bar->lblTimeRemainingValue->isHidden());
            EXPECT_EQ(bar->lblTimeRemainingCaption->text(), StatusBar[39]);
        }
        // Stopping hides the panel, so each case starts a new analysis with a clock at zero.
        bar->StopAnalyse();
        EXPECT_TRUE(bar->pnStatus->isHidden());
    }
}

TEST_F(StatusBarClockTest, OnlyTheLastPauseToCloseLetsTheClockRunOn)
{
    bar->StartAnalyse(-1);
    ASSERT_TRUE(bar->tmrTimeRemaining->isActive());
    {
        // A TClockPause lasts as long as its scope. While any pause lives, the time-remaining
        // timer stops.
        TClockPause dialog(bar.get());
        EXPECT_FALSE(bar->tmrTimeRemaining->isActive());
        {
            // A pause nested inside another, like a question asked from within a dialog.
            TClockPause question(bar.get());
            Run(50);
        }
        // The question inside the dialog has closed; the dialog still shows.
        EXPECT_FALSE(bar->tmrTimeRemaining->isActive());
        EXPECT_TRUE(bar->Clock().IsPaused());
        // This time passes while the outer pause still holds, so it is not counted.
        Run(50);
    }
    EXPECT_TRUE(bar->tmrTimeRemaining->isActive());
    Run(10);
    // Only the 10 s after the last pause closed count. The 50 s and the second 50 s spent under
    // pauses do not.
    EXPECT_EQ(bar->Clock().ElapsedSeconds(), 10);

    // An analysis that starts while a dialog shows counts from the dialog's end.
    bar->StopAnalyse();
    {
        TClockPause dialog(bar.get());
        // An analysis started under a pause keeps its timer stopped until the pause ends. The 40 s
        // that follow count for nothing, leaving 5 s elapsed.
        bar->StartAnalyse(-1);
        EXPECT_FALSE(bar->tmrTimeRemaining->isActive());
        Run(40);
    }
    EXPECT_TRUE(bar->tmrTimeRemaining->isActive());
    Run(5);
    EXPECT_EQ(bar->Clock().ElapsedSeconds(), 5);

    // A status bar gone while a dialog shows is not touched when the dialog closes.
    {
        TClockPause dialog(bar.get());
        // The bar is destroyed while the pause still lives. The test passes only if the pause's
        // end leaves the destroyed bar alone.
        bar.reset();
    }
}

TEST_F(StatusBarClockTest, ProgressShowsWholePercentsAndStaysWhileRecovering)
{
    bar->StartAnalyse(-1);
    const struct {
        double Position;
        bool Recovering;
        int Shown;
    } cases[] = {
        {0.257, false, 25}, {1.3, false, 100}, {-0.5, false, 0},
        {std::nan(""), false, 0}, {0.5, true, 0}, {0.5, false, 50},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.Position);
        blnRecovering = t.Recovering;
        bar->SetAnalyseProgress(t.Position);
        EXPECT_EQ(bar->pgProgress->value(), t.Shown);
        EXPECT_EQ(bar->pgProgress->toolTip(), QStringLiteral("%1%").arg(t.Shown));
    }
    blnRecovering = false;
    // Stopping the analysis sets the progress back to 0.
    bar->StopAnalyse();
    EXPECT_EQ(bar->pgProgress->value(), 0);
}

TEST_F(StatusBarTest, TheSearchAnimationRestsDuringAQuestionAndMovesOnOnlyIfItMovedBefore)
{
    const int icon = FolderTreeIconIndex(tiDrive);
    for (const bool moving : {true, false}) {
        SCOPED_TRACE(moving ? "a search running" : "the results of a search");
        // The animation runs only for a search that is under way. Shown for results, it stands
        // still.
        bar->ShowSearch(icon, moving);
        ASSERT_FALSE(bar->frmSearchImage->isHidden());
        EXPECT_EQ(bar->frmSearchImage->IsRunning(), moving);
        {
            // A pause stops the animation. When the pause ends, the animation runs again only if
            // it was running before.
            TClockPause question(bar.get());
            EXPECT_FALSE(bar->frmSearchImage->IsRunning());
        }
        EXPECT_EQ(bar->frmSearchImage->IsRunning(), moving);
        // The selection's icon takes the animation's place and ends it.
        bar->ChangeIcon(icon);
        EXPECT_TRUE(bar->frmSearchImage->isHidden());
        EXPECT_FALSE(bar->frmSearchImage->IsRunning());
        EXPECT_EQ(bar->pnImage->width(), 48);
    }
}

// ---- the photo ---------------------------------------------------------------------------------

TEST_F(StatusBarTest, PhotoWidthFollowsThePicturesProportions)
{
    const struct {
        int Width, Height, Shown;
    } cases[] = {
        {640, 480, 53}, {4000, 1000, 100}, {30, 30, 48}, {48, 40, 48}, {49, 40, 49},
        {100, 200, 48}, {300, 100, 100}, {1000, 400, 100}, {1000, 500, 80},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(t.Width).arg(t.Height).toStdString());
        QImage picture(t.Width, t.Height, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        bar->SetPhotoPreview(picture);
        ASSERT_FALSE(bar->imgMain->isHidden());
        EXPECT_TRUE(bar->imgIcon->isHidden());
        // The picture sits in its box (shown width x 40), shrunk when larger, and the image
        // panel leaves 3 pixels before and 8 after the box.
        EXPECT_EQ(bar->pnImage->width(), t.Shown + 3 + 8);
        const QRect r = bar->imgMain->PictureRect();
        EXPECT_LE(r.width(), t.Shown);
        EXPECT_LE(r.height(), 40);
        // The picture keeps its proportions, so at least one side reaches its bound. A picture
        // smaller than the box keeps its own size.
        EXPECT_TRUE(r.width() == std::min(t.Width, t.Shown) || r.height() == std::min(t.Height, 40));
    }
}

TEST_F(StatusBarTest, NoPhotoWhileWorkRunsOrWhenTheSettingIsOffAndTheIconForAPictureWithoutSize)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // While analysing, a photo is ignored and the main image stays hidden.
    blnAnalysing = true;
    bar->SetPhotoPreview(picture);
    EXPECT_TRUE(bar->imgMain->isHidden());
    blnAnalysing = false;

    // With the preview setting off, the photo is ignored as well.
    Main_PreviewInStatusBar = false;
    bar->SetPhotoPreview(picture);
    EXPECT_TRUE(bar->imgMain->isHidden());
    Main_PreviewInStatusBar = true;

    bar->SetPhotoPreview(picture);
    ASSERT_FALSE(bar->imgMain->isHidden());
    // This is the icon that stands for a picture whose image is empty.
    bar->aPhotoIndex = FileIcons().GetFileIconIndex(QStringLiteral("x.jpg"), false, false, false, false);
    // An empty image hides the photo and shows the icon at the icon's width of 48 instead.
    bar->SetPhotoPreview(QImage());
    EXPECT_TRUE(bar->imgMain->isHidden());
    EXPECT_FALSE(bar->imgIcon->isHidden());
    EXPECT_FALSE(bar->imgIcon->pixmap().isNull());
    EXPECT_EQ(bar->pnImage->width(), 48);
}

// ---- room for the panels ------------------------------------------------------------------------

TEST_F(StatusBarTest, PanelsThatDoNotFitGoFromTheRight)
{
    const int c = AddDrive({"Local disk C", dkFixedVolume, 204800, 40 * MB, dsNTFS, "", 2048});
    TFolderNode node = Node(QStringLiteral("Local disk C"), AddRoot(c), tiDrive);
    // The picture of a running analysis stays after it: measured with it.
    bar->StartAnalyse(-1);
    // The widths of the progress panel and the thumbnail panel are measured here, while each is
    // shown, to build the widths in the cases below.
    const int status = bar->pnStatus->width();
    bar->StopAnalyse();
    bar->ThumbnailStart();
    const int thumbnails = bar->pnThumbnails->width();
    bar->ThumbnailStop();
    bar->ChangeHint(Sel(&node, {}));  // eight rows: every panel has text
    ASSERT_EQ(bar->StatusItems().size(), 8u);
    int right[4];
    for (int p = 0; p < 4; ++p) {
        ASSERT_FALSE(bar->pnInfo[p]->isHidden()) << p;
        // right[p] is the bar width that panel p needs in order to fit whole, its right edge plus
        // one.
        right[p] = bar->pnInfo[p]->geometry().right() + 1;
    }

    const struct {
        const char *Name;
        int Width;
        bool Analysing, Thumbnails;
        int Visible;  // panels left, from pnInfo0
    } cases[] = {
        {"room for all", right[3], false, false, 4},
        {"one pixel short", right[3] - 1, false, false, 3},
        {"room for three", right[2], false, false, 3},
        {"room for two", right[2] - 1, false, false, 2},
        {"room for one", right[1] - 1, false, false, 1},
        {"no room at all", 10, false, false, 1},
        {"beside the progress", right[3] + status, true, false, 4},
        {"beside the progress, short", right[3] + status - 1, true, false, 3},
        {"beside both", right[3] + status + thumbnails, true, true, 4},
        {"beside both, short", right[2] + status + thumbnails - 1, true, true, 2},
        {"again wide", 2400, false, false, 4},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.Name);
        if (t.Analysing)
            bar->StartAnalyse(-1);
        if (t.Thumbnails)
            bar->ThumbnailStart();
        bar->resize(t.Width, 56);
        bar->CheckPanelsVisible();
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(!bar->pnInfo[p]->isHidden(), p < t.Visible) << p;
        // Both kinds of work are stopped after each case, so every case starts from an empty right
        // side.
        bar->StopAnalyse();
        bar->ThumbnailStop();
    }
}

TEST_F(StatusBarTest, RightToLeftTheBarIsMirroredAndPanelsGoFromTheLeft)
{
    const int c = AddDrive({"Local disk C", dkFixedVolume, 204800, 40 * MB, dsNTFS, "", 2048});
    TFolderNode node = Node(QStringLiteral("Local disk C"), AddRoot(c), tiDrive);
    // Right to left, the layout mirrors: the picture moves to the right edge with 6 pixels spare.
    bar->setLayoutDirection(Qt::RightToLeft);
    bar->ChangeHint(Sel(&node, {}));
    bar->StartAnalyse(-1);
    const int width = bar->width();
    // The picture stands at the right edge, the information panels follow leftwards, the
    // progress sits at the left edge.
    EXPECT_EQ(bar->pnImage->geometry().right(), width - 1 - 6);
    for (int p = 0; p < 4; ++p) {
        ASSERT_FALSE(bar->pnInfo[p]->isHidden()) << p;
        // Each information panel ends left of the one before it, and the first ends left of the
        // picture.
        EXPECT_LT(bar->pnInfo[p]->geometry().right(), p == 0 ? bar->pnImage->x() : bar->pnInfo[p - 1]->x()) << p;
    }
    EXPECT_EQ(bar->pnStatus->x(), 0);
    EXPECT_LT(bar->pnStatus->geometry().right(), bar->pnInfo[3]->x());
    // A row's value stands left of its caption.
    EXPECT_LT(bar->arValues[2]->geometry().right(), bar->arCaptions[2]->x());

    // Short of room, the last panel (now the leftmost) goes first.
    const int needed = width - bar->pnInfo[3]->x() + bar->pnStatus->width();
    bar->resize(needed - 1, 56);
    bar->CheckPanelsVisible();
    EXPECT_TRUE(bar->pnInfo[3]->isHidden());
    EXPECT_FALSE(bar->pnInfo[2]->isHidden());
}

TEST_F(StatusBarTest, ThumbnailProgressAndAbort)
{
    int aborted = 0;
    bar->OnThumbnailsAbort = [&] { ++aborted; };
    bar->ThumbnailStart();
    EXPECT_FALSE(bar->pnThumbnails->isHidden());
    const struct {
        double Position;
        int Shown;
    } cases[] = {{0.42, 42}, {1.7, 100}, {-1.0, 0}};
    for (const auto &t : cases) {
        bar->ThumbnailProgress(t.Position);
        EXPECT_EQ(bar->pgThumbnails->value(), t.Shown);
        EXPECT_EQ(bar->pgThumbnails->toolTip(), QStringLiteral("%1%").arg(t.Shown));
    }
    // Clicking the abort button calls OnThumbnailsAbort exactly once. The panel hides only when
    // ThumbnailStop is called.
    bar->sbtnThumbnailsAbort->click();
    EXPECT_EQ(aborted, 1);
    bar->ThumbnailStop();
    EXPECT_TRUE(bar->pnThumbnails->isHidden());
}

}  // namespace
