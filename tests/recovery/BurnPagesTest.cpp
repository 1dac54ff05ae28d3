// The burn pages on their own: what the options page makes of a disc, the label's limits,
// the sessions tree and its selection rules, and the writer list across rescans.
#include "FakeLink.h"
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "core/uLanguage.h"
#include "recovery/burn/uBurnRules.h"
#include "recovery/uFileSelection.h"
#include "recovery/burn/uBurnOptions.h"
#include "recovery/burn/uSelectDevice.h"
#include "recovery/burn/uTrackList.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// A writer holding a disc in the given state with the given profile; only blank or appendable
// discs get free space, 700 << 20 = 734,003,200 bytes; of its two speeds the tests expect the 7056
// one to be chosen.
TBurnDevice Disc(const std::string &Address, TDiscState State, int Profile)
{
    TBurnDevice d;
    d.Address = Address;
    d.Vendor = "Vendor";
    d.Product = "Writer";
    d.Role = 1;
    d.State = State;
    d.Profile = Profile;
    d.ProfileName = "profile";
    d.FreeBytes = State == TDiscState::Blank || State == TDiscState::Appendable ? 700 << 20 : 0;
    d.Speeds = {{1764, "10×"}, {7056, "40×"}};
    return d;
}

// Replaces the message handler for its lifetime: each message text is recorded and answered with
// Answer, Cancel unless a test sets it.
struct TMessages {
    QStringList Asked;
    TMsgButton Answer = mbCancel;
    TMsgHandler Previous;
    TMessages()
    {
        // The handler in place before is kept and put back by the destructor, so nested instances
        // restore in reverse order.
        Previous = SetMessageHandler([this](const TMsgRequest &r) {
            Asked << r.Text;
            return Answer;
        });
    }
    ~TMessages() { SetMessageHandler(Previous); }
};
}  // namespace

TEST(BurnOptionsPage, FileSystemAndMultisessionFollowTheDisc)
{
    struct Case {
        const char *What;
        TDiscState State;
        int Profile;
        bool Iso, Joliet, Udf;
        // Item indexes follow FileSystemItemsGiveTypeAndLevel: 0 Joliet, 1 ISO level 2, 2 ISO
        // level 1.
        int Item;            // file-system item shown
        bool Locked;         // the choice cannot be changed
        bool Multisession;   // the box can be changed
        bool HaveSessions;   // the sessions page follows
    } cases[] = {
        {"blank CD-R", TDiscState::Blank, 0x09, false, false, false, 2, false, true, false},
        {"CD-R with ISO and Joliet", TDiscState::Appendable, 0x09, true, true, false, 0, true, true, true},
        {"CD-R with ISO only", TDiscState::Appendable, 0x09, true, false, false, 1, true, true, true},
        {"DVD+RW with UDF bridge", TDiscState::Appendable, 0x1a, true, true, true, 2, false, false, true},
        {"blank DVD-R", TDiscState::Blank, 0x11, false, false, false, 2, false, false, false},
        {"blank BD-R", TDiscState::Blank, 0x41, false, false, false, 2, false, true, false},
    };
    for (const Case &c : cases) {
        TfrmBurnOptions page;
        // Item 2 is set before the disc is known, so cases that expect 2 unlocked show the page
        // keeping the user's choice, and the others show a disc's own file systems overriding it.
        page.SetFileSystemItemIndex(2);  // the user's earlier choice
        TBurnDevice d = Disc("/dev/sr0", c.State, c.Profile);
        d.HasISO9660 = c.Iso;
        d.HasJoliet = c.Joliet;
        d.HasUDF = c.Udf;
        page.PrepareInfo(d, "13 Dec 2026");
        EXPECT_EQ(page.cbFileSystem->currentIndex(), c.Item) << c.What;
        EXPECT_EQ(page.FileSystemEnabled(), !c.Locked) << c.What;
        // The box is checked in every case; only whether it can be changed depends on the disc.
        EXPECT_TRUE(page.Multisession()) << c.What;
        EXPECT_EQ(page.cbMultiSession->isEnabled(), c.Multisession) << c.What;
        EXPECT_EQ(page.HaveMultisession, c.HaveSessions) << c.What;
        EXPECT_EQ(page.SpeedKBps(), 7056) << c.What << ": the fastest speed is chosen";
    }
}

TEST(BurnOptionsPage, FileSystemItemsGiveTypeAndLevel)
{
    struct Case {
        int Item;
        TIsoFileSystem Type;
    } cases[] = {{0, ifsJoliet}, {1, ifsLevel2}, {2, ifsLevel1}, {7, ifsLevel1} /* out of range: ignored */};
    TfrmBurnOptions page;
    for (const Case &c : cases) {
        page.SetFileSystemItemIndex(c.Item);
        EXPECT_EQ(page.FileSystemType(), c.Type) << c.Item;
        // Per the expectation, IsoLevelFor gives level 1 only for ifsLevel1 and level 2 for the
        // other two types, here for the value 1000.
        EXPECT_EQ(IsoLevelFor(page.FileSystemType(), 1000), c.Type == ifsLevel1 ? 1 : 2) << c.Item;
    }
}

TEST(BurnOptionsPage, LabelIsSixteenCharactersAndNotBlanks)
{
    TMessages m;
    TfrmBurnOptions page;
    TBurnDevice d = Disc("/dev/sr0", TDiscState::Appendable, 0x09);
    d.Label = "FROM THE DISC";
    page.PrepareInfo(d, "13 Dec 2026");
    EXPECT_EQ(page.DiscLabel(), "FROM THE DISC");
    d.Label.clear();
    page.PrepareInfo(d, "13 Dec 2026");
    // The date string passed to PrepareInfo is the label used when the disc has none.
    EXPECT_EQ(page.DiscLabel(), "13 Dec 2026") << "a disc without a label gets the default";

    page.edDiscLabel->clear();
    // Seventeen letters are typed; the field takes sixteen.
    QTest::keyClicks(page.edDiscLabel, "ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(page.edDiscLabel->text(), "ABCDEFGHIJKLMNOP") << "the 17th character cannot be typed";

    struct Case {
        const char *Label;
        bool Accepted;
    } cases[] = {{"", false}, {"      ", false}, {" A ", true}, {"RESCUE", true}};
    for (const Case &c : cases) {
        m.Asked.clear();
        page.edDiscLabel->setText(c.Label);
        EXPECT_EQ(page.Validate(), c.Accepted) << '"' << c.Label << '"';
        // Each refusal shows exactly one message and an acceptance shows none; the list is cleared
        // per case so counts do not add up.
        EXPECT_EQ(m.Asked.size(), c.Accepted ? 0 : 1) << '"' << c.Label << '"';
    }
}

// A session added to a disc keeps the disc's label whole, however long its writer let it be;
// a label typed for a blank disc has at most 16 characters again.
TEST(BurnOptionsPage, ADiscsOwnLabelIsKeptWhole)
{
    TfrmBurnOptions page;
    TBurnDevice d = Disc("/dev/sr0", TDiscState::Appendable, 0x09);
    // Twenty-six characters, beyond what can be typed, must survive both PrepareInfo and Validate.
    d.Label = QStringLiteral("Urlaub Sommer 2025 Nordsee");
    page.PrepareInfo(d, "13 Dec 2026");
    EXPECT_EQ(page.DiscLabel().toStdString(), "Urlaub Sommer 2025 Nordsee");
    EXPECT_TRUE(page.Validate());
    EXPECT_EQ(page.DiscLabel().toStdString(), "Urlaub Sommer 2025 Nordsee");

    d = Disc("/dev/sr0", TDiscState::Blank, 0x09);
    // The same page is prepared again for a blank disc, so PrepareInfo must bring back the
    // sixteen-character limit it lifted for the appendable one.
    page.PrepareInfo(d, "13 Dec 2026");
    page.edDiscLabel->clear();
    QTest::keyClicks(page.edDiscLabel, "ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(page.edDiscLabel->text(), "ABCDEFGHIJKLMNOP");
}

namespace {
// Each value is a session number; its track is numbered by position from 1, so {1, 2, 2, 3} gives
// tracks 1 to 4 in sessions 1, 2, 2 and 3, and the remaining fields are derived from the position.
std::vector<TDiscTrack> Tracks(std::initializer_list<int> Sessions)
{
    std::vector<TDiscTrack> r;
    for (int s : Sessions)
        r.push_back({s, int(r.size()) + 1, int(r.size()) * 1000, 500, {}});
    return r;
}
}  // namespace

TEST(TrackListPage, SessionsAndTracksWithTheLastTrackChosen)
{
    struct Case {
        const char *What;
        std::vector<TDiscTrack> Disc;
        std::vector<int> TracksPerSession;
        int Chosen;  // track number
    } cases[] = {
        {"two sessions of one track", Tracks({1, 2}), {1, 1}, 2},
        {"one session of two tracks", Tracks({1, 1}), {2}, 2},
        {"three sessions", Tracks({1, 2, 2, 3}), {1, 2, 1}, 4},
    };
    for (const Case &c : cases) {
        TfrmTrackList page;
        page.CurrentDevice = "CD-R";
        page.PrepareInfo(c.Disc);
        QTreeWidgetItem *top = page.tvTracks->topLevelItem(0);
        ASSERT_EQ(top->text(0), "CD-R");
        // One child per session plus the "New session" row that comes first.
        ASSERT_EQ(top->childCount(), int(c.TracksPerSession.size()) + 1) << c.What;
        EXPECT_EQ(top->child(0)->text(0), "New session");
        for (size_t s = 0; s < c.TracksPerSession.size(); ++s)
            EXPECT_EQ(top->child(int(s) + 1)->childCount(), c.TracksPerSession[s]) << c.What << " session " << s + 1;
        const TTrackOptions o = page.TrackOptions();
        EXPECT_FALSE(o.IsNewSession) << c.What;
        // By default the last track on the disc is chosen, not a new session.
        EXPECT_EQ(o.TrackNum, c.Chosen) << c.What;
    }
}

TEST(TrackListPage, HeadingsKeepTheChoiceAndArrowsSkipThem)
{
    TfrmTrackList page;
    bool next = false;
    page.OnSetButtonNextEnabled = [&](bool on) { next = on; };
    page.PrepareInfo(Tracks({1, 2}));
    QTreeWidgetItem *top = page.tvTracks->topLevelItem(0);
    QTreeWidgetItem *session1 = top->child(1);
    ASSERT_EQ(page.TrackOptions().TrackNum, 2);

    // A click on a session row or the disc row: the previous track stays chosen.
    for (QTreeWidgetItem *heading : {session1, top}) {
        page.tvTracks->setCurrentItem(heading);
        // Pending events run before the check, so any reaction to the heading becoming current has
        // happened.
        QCoreApplication::processEvents();
        EXPECT_EQ(page.TrackOptions().TrackNum, 2);
        // The first child of the second session row, that is track 2, becomes current again after
        // a heading is clicked.
        EXPECT_EQ(page.tvTracks->currentItem(), top->child(2)->child(0));
        EXPECT_TRUE(next);
    }
    // Up goes track 2 -> track 1 -> new session, skipping the session rows; a further Up
    // has nowhere to go. Down comes back.
    QTest::keyClick(page.tvTracks, Qt::Key_Up);
    EXPECT_EQ(page.TrackOptions().TrackNum, 1);
    QTest::keyClick(page.tvTracks, Qt::Key_Up);
    EXPECT_TRUE(page.TrackOptions().IsNewSession);
    // Choosing the new session gives -1 as the track number.
    EXPECT_EQ(page.TrackOptions().TrackNum, -1);
    EXPECT_EQ(page.tvTracks->currentItem(), top->child(0));
    QTest::keyClick(page.tvTracks, Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.tvTracks->currentItem(), top->child(0));
    QTest::keyClick(page.tvTracks, Qt::Key_Down);
    EXPECT_EQ(page.TrackOptions().TrackNum, 1);
}

TEST(SelectDevicePage, TheSameDriveStaysChosenWhenTheScanOrderChanges)
{
    TfrmSelectDevice page;
    const TBurnDevice a = Disc("/dev/sr0", TDiscState::Blank, 0x09);
    const TBurnDevice b = Disc("/dev/sr1", TDiscState::Appendable, 0x0a);
    page.PrepareInfo({a, b});
    page.lvDevices->setCurrentItem(page.lvDevices->topLevelItem(1));
    // The rows are rebuilt in another order; the chosen drive is found by its address, not by its
    // row.
    page.PrepareInfo({b, a});
    ASSERT_NE(page.SelectedDevice(), nullptr);
    EXPECT_EQ(page.SelectedDevice()->Address, "/dev/sr1");
    page.PrepareInfo({a});  // the chosen drive went: the first is chosen
    EXPECT_EQ(page.SelectedDevice()->Address, "/dev/sr0");
}

TEST(SelectDevicePage, NextAndEraseFollowTheChosenDisc)
{
    struct Case {
        const char *What;
        TDiscState State;
        int Profile;
        bool Erasable;
        // In these cases Erase follows Erasable alone, and Next is on only for a blank or
        // appendable disc.
        bool Next, Erase;
        QString Columns;  // disc type, free space and label shown
    } cases[] = {
        {"blank CD-R", TDiscState::Blank, 0x09, false, true, false, "y"},
        {"CD-RW with data", TDiscState::Appendable, 0x0a, true, true, true, "y"},
        {"closed CD-RW", TDiscState::Full, 0x0a, true, false, true, "y"},
        {"CD-ROM", TDiscState::Full, 0x08, false, false, false, "y"},
        {"no disc", TDiscState::Empty, 0, false, false, false, ""},
    };
    for (const Case &c : cases) {
        TMessages m;
        TfrmSelectDevice page;
        bool next = false, erased = false;
        page.OnSetButtonNextEnabled = [&](bool on) { next = on; };
        page.OnEraseCD = [&](const TBurnDevice &) { erased = true; };
        TBurnDevice d = Disc("/dev/sr0", c.State, c.Profile);
        d.Erasable = c.Erasable;
        page.PrepareInfo({d});
        EXPECT_EQ(next, c.Next) << c.What;
        EXPECT_EQ(page.btnErase->isEnabled(), c.Erase) << c.What;
        // Column 1 is empty only when no disc is in the writer.
        EXPECT_EQ(page.lvDevices->topLevelItem(0)->text(1).isEmpty(), c.Columns.isEmpty()) << c.What;
        EXPECT_TRUE(page.lblNoDevice->isHidden());
        // With the answer Cancel, a confirmation is asked only where Erase is enabled and
        // OnEraseCD is never called; the second click, answered OK, erases only where Erase is
        // enabled.
        page.btnEraseClick();  // answered Cancel
        EXPECT_FALSE(erased) << c.What;
        EXPECT_EQ(m.Asked.size(), c.Erase ? 1 : 0) << c.What;
        m.Answer = mbOK;
        page.btnEraseClick();
        EXPECT_EQ(erased, c.Erase) << c.What;
    }
}

TEST(BurnFileSelection, TheImageWithItsMarginMustFitTheDisc)
{
    // The image libisofs lays out (directories, 2 KiB blocks) plus the run-out of the write
    // must fit the space from the next writable address: the files' sum alone is not enough.
    TMessages m;
    TFakeLink disk;
    // The folder holds files 2 and 3, 100,000 and 3,000 bytes, so the files sum to 103,000 bytes.
    disk.Entries[1] = {"docs", true, {}, {2, 3}};
    disk.Entries[2] = {"a.bin", false, QByteArray(100000, 'a')};
    disk.Entries[3] = {"b.bin", false, QByteArray(3000, 'b')};
    disk.Select(1);
    TfrmFileSelection page(disk.Link);
    // Each call resets the free space and rebuilds the tree, so every case starts from the same
    // checked files.
    auto fill = [&](Int64 Free, bool Imported) {
        page.PrepareBurnInfo(Free, "LABEL", Imported);
        page.ClearTree();
        page.AddFilesToList();
    };
    // With a tebibyte free the image is always accepted, which gives the size of the laid-out
    // image the cases are measured against.
    fill(Int64(1) << 40, false);
    ASSERT_TRUE(page.BuildImage({"LABEL", ifsJoliet}, false));
    const Int64 image = page.Image->ComputeSize();
    ASSERT_GT(image, 103000);
    struct Case {
        const char *What;
        Int64 Free;
        bool Imported;
        bool Accepted;
    } cases[] = {
        {"image and margin fit exactly", image + kBurnMarginBytes, false, true},
        {"one byte short of the margin", image + kBurnMarginBytes - 1, false, false},
        {"the files' sum fits, the image does not", 103000, false, false},
        {"further session: files above the free space", 102999, true, false},
        {"further session: files fit (the session is checked again before writing)", 103000, true, true},
    };
    for (const Case &c : cases) {
        m.Asked.clear();
        fill(c.Free, c.Imported);
        EXPECT_EQ(page.BuildImage({"LABEL", ifsJoliet}, false), c.Accepted) << c.What;
        EXPECT_EQ(m.Asked.size(), c.Accepted ? 0 : 1) << c.What;
        // A refusal shows one message and leaves no image built.
        EXPECT_EQ(page.Image != nullptr, c.Accepted) << c.What;
    }
}

// The line under the tree gives the room left on the disc or the image's volume, or, when the
// checked files do not fit, by how much they exceed it: never that figure as their total size.
TEST(BurnFileSelection, TheCountersSayTheRoomLeftOrByHowMuchTheFilesExceedIt)
{
    TMessages m;
    TFakeLink disk;
    disk.Entries[1] = {"a.bin", false, QByteArray(10, 'a')};
    // The row shows Size, 34,156,458 bytes, not the length of its ten bytes of data.
    disk.Entries[1].Size = 34156458;
    disk.Select(1);
    TfrmFileSelection page(disk.Link);
    const struct {
        const char *What;
        Int64 Free;
        QString Tail;
    } cases[] = {
        {"room left", 40 << 20, "Free space: " + FormatSize(true, (40 << 20) - 34156458)},
        {"exactly full", 34156458, "Free space: " + FormatSize(true, 0)},
        {"10 MiB for 34,156,458 bytes", 10 << 20, "Exceeds the free space by: " + FormatSize(true, 34156458 - (10 << 20))},
    };
    for (const auto &c : cases) {
        page.PrepareBurnInfo(c.Free, "LABEL", false);
        page.ClearTree();
        page.AddFilesToList();
        const QString line = page.lblInfo->text();
        EXPECT_TRUE(line.startsWith("Selected: " + FormatSize(true, 34156458) + ", 1 files, ")) << c.What << ": "
                                                                                               << line.toStdString();
        EXPECT_TRUE(line.endsWith(c.Tail)) << c.What << ": " << line.toStdString();
        EXPECT_FALSE(line.contains("Total size")) << c.What;
    }
    // 23,670,698 / 1,048,576 is about 22.57, so FormatSize counts in 1024-byte steps.
    EXPECT_TRUE(FormatSize(true, 34156458 - (10 << 20)).startsWith("22.57 MB"));
}

// The tree's pop-up offers Select All only while some row with a check box is unchecked and
// Clear Selection only while some is checked; rows of an earlier session have no box.
TEST(BurnFileSelection, SelectAllAndClearSelectionFollowTheChecks)
{
    TMessages m;
    TFakeLink disk;
    disk.Entries[1] = {"docs", true, {}, {2, 3}};
    disk.Entries[2] = {"a.txt", false, QByteArray(10, 'a')};
    disk.Entries[3] = {"b.txt", false, QByteArray(20, 'b')};
    disk.Select(1);
    TfrmFileSelection page(disk.Link);
    page.PrepareBurnInfo(Int64(1) << 30, "LABEL", false);
    page.ClearTree();
    page.AddFilesToList();
    // A row of an earlier session has no check box; it must count as neither checked nor
    // unchecked.
    page.Tree->AddImportedRow(0, QStringLiteral("earlier.txt"), true);
    const auto action = [&](const QString &Text) -> QAction * {
        for (QAction *a : page.pmTree->actions())
            if (a->text() == Text)
                return a;
        ADD_FAILURE() << "no menu entry " << Text.toStdString();
        return nullptr;
    };
    QAction *all = action(TextOr(e_Controls[27], "Select All"));
    QAction *none = action(TextOr(e_Controls[28], "Clear Selection"));
    ASSERT_TRUE(all && none);
    const auto row = [&](const char *Name) {
        // Looks recursively below the top row for exactly one row showing the name; the first hit,
        // or an invalid index, is returned.
        const QModelIndexList hits = page.Tree->match(page.Tree->index(0, 0, page.Tree->TopRow()), Qt::DisplayRole,
                                                      QString::fromLatin1(Name), 1, Qt::MatchRecursive);
        EXPECT_EQ(hits.size(), 1) << Name;
        return hits.value(0);
    };
    struct Case {
        const char *What;
        bool CheckAll;
        std::vector<const char *> Unchecked;  // rows unchecked after
        bool AllOn, NoneOn;
    } cases[] = {
        {"every row checked", true, {}, false, true},
        {"one file unchecked", true, {"b.txt"}, true, true},
        {"the folder unchecked, its files with it", true, {"docs"}, true, false},
        {"no row checked", false, {}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // Every case starts from all rows checked or all unchecked, so unchecks of an earlier case
        // do not carry over.
        page.Tree->SetAllChecked(c.CheckAll);
        for (const char *name : c.Unchecked)
            page.Tree->SetChecked(row(name), false);
        // Emitting the signal runs the page's pop-up handler, which sets both actions; the menu is
        // hidden after so the next case starts with it closed.
        emit page.tvFiles->customContextMenuRequested(QPoint(2, 2));
        EXPECT_EQ(all->isEnabled(), c.AllOn);
        EXPECT_EQ(none->isEnabled(), c.NoneOn);
        page.pmTree->hide();
    }
}

// The label a disc holds is outside text: the list shows it with its marks.
TEST(SelectDevicePage, ADiscsLabelShowsItsMarks)
{
    TfrmSelectDevice page;
    TBurnDevice d = Disc("/dev/sr0", TDiscState::Appendable, 0x0a);
    d.Label = QString::fromUtf8("PHOTOS\u202EGPJ");
    page.PrepareInfo({d});
    // U+202E would reverse the text after it, so the list shows the mark as the visible text
    // <U+202E>.
    EXPECT_EQ(page.lvDevices->topLevelItem(0)->text(3), "PHOTOS<U+202E>GPJ");
}

// A long label is seen whole: its column is as wide as it and can be widened, and its tool
// tip shows it as plain text.
TEST(SelectDevicePage, ADiscsWholeLabelCanBeSeen)
{
    TfrmSelectDevice page;
    page.resize(400, 300);
    TBurnDevice d = Disc("/dev/sr0", TDiscState::Appendable, 0x0a);
    d.Label = QString::fromUtf8("Familienfotos <b>Sommer</b> \u00C4rger");
    page.PrepareInfo({d});
    // The page is shown so the header lays out its columns before their widths are read.
    page.show();
    QTreeWidgetItem *item = page.lvDevices->topLevelItem(0);
    // PlainToolTip keeps the label's tags as text, so <b> is shown as written and not as bold.
    EXPECT_EQ(item->toolTip(3), PlainToolTip(d.Label));
    QHeaderView *header = page.lvDevices->header();
    EXPECT_EQ(header->sectionResizeMode(3), QHeaderView::Interactive);
    EXPECT_GE(page.lvDevices->columnWidth(3), page.lvDevices->fontMetrics().horizontalAdvance(item->text(3)))
        << "the label is cut";
}
