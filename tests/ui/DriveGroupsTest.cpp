// The drives view's groups: headers with their counts, each group holding only its drives,
// folding a group; and the folder tree showing a deleted folder with the list's deleted image.
#include "FileListFixture.h"

#include "core/uLanguage.h"
#include "engine/e_uFolders.h"
#include "ui/uDriveGroups.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "ui/uFolderTreeIcons.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <climits>
#include <map>

namespace {

// One drive to put in the list: its caption, its kind as TDriveInfo::DriveType takes it, its
// letter (empty for drives without one), whether it is a sub-drive, and the group it must land in.
struct TDriveCase {
    const char *Caption;
    int Kind;  // TDriveInfo::DriveType
    const char *Letter;
    bool SubDrive;
    int Group;  // expected
};

// One drive of every kind; the sub-drive volume is neither listed nor counted.
const TDriveCase kDrives[] = {
    {"C", 1, "C", false, dgVolumes},   {"E", 1, "E", false, dgVolumes},   {"A", 0, "A", false, dgRemovable},
    {"U", 2, "U", false, dgRemovable}, {"Disk", 6, "", false, dgPhysical}, {"Lost", 3, "", false, dgFound},
    {"Img", 9, "", false, dgMounted},  {"Sub", 1, "", true, dgVolumes},
};

// Each test starts from the eight drives of kDrives, each with one root folder entry in Files, and
// with English captions for every group header.
class DriveGroups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Files, Drives and the libraries are shared globals, so whatever an earlier suite left in
        // them is dropped first.
        Files.List.clear();
        Drives.List.clear();
        Drives.Libraries.clear();
        for (const TDriveCase &c : kDrives) {
            TDriveInfo info;
            info.Caption = QString::fromLatin1(c.Caption);
            info.DriveType = c.Kind;
            info.DriveLetter = QString::fromLatin1(c.Letter);
            info.IsSubDrive = c.SubDrive;
            Drives.List.push_back(info);
            TFileInfo f;
            // The entry is tied to the drive just pushed, whose index is the list's size minus
            // one: 0 for "C", 7 for "Sub".
            TFiles::ClearInfo(f, int(Drives.List.size()) - 1);
            f.blnFolder = true;
            f.FirstCluster = pcDriveRoot;
            Files.Add(f, pcNoParent, true);
        }
        // The texts go in by index 0 to 4, an order unlike the headers' own (Volumes, Removable,
        // Physical, Found, Mounted, Libraries), so the headers do not follow these indexes.
        const char *texts[] = {"Volumes", "Physical disks", "Found partitions", "Mounted images", "Removable drives"};
        for (int i = 0; i < 5; ++i)
            e_Drives.Set(i, QString::fromLatin1(texts[i]));
        // The caption of the last header, Libraries.
        e_General.Set(10, QStringLiteral("Libraries"));
    }
    // Libraries are left as they are; the next SetUp clears them.
    void TearDown() override
    {
        Files.List.clear();
        Drives.List.clear();
    }
};

}  // namespace

TEST_F(DriveGroups, HeadersCountEachGroupsDrivesInBothDirections)
{
    // With sub-drives counted, Volumes goes from 2 to 3 because "Sub" has the same kind as C and
    // E; right to left, the count stands before the name. Libraries says 0 since SetUp clears
    // them.
    struct {
        bool IncludeSubDrives, RightToLeft;
        TDriveGroupHeaders Expected;
    } cases[] = {
        {false, false, {"Volumes (2)", "Removable drives (2)", "Physical disks (1)", "Found partitions (1)",
                        "Mounted images (1)", "Libraries (0)"}},
        {true, false, {"Volumes (3)", "Removable drives (2)", "Physical disks (1)", "Found partitions (1)",
                       "Mounted images (1)", "Libraries (0)"}},
        {false, true, {"(2) Volumes", "(2) Removable drives", "(1) Physical disks", "(1) Found partitions",
                       "(1) Mounted images", "(0) Libraries"}},
    };
    // The two flags go into the failure message to tell the cases apart.
    for (const auto &c : cases)
        EXPECT_EQ(DriveGroupHeaders(c.IncludeSubDrives, c.RightToLeft), c.Expected)
            << c.IncludeSubDrives << c.RightToLeft;

    // No drives at all: every group says 0, on its side of the text.
    Drives.List.clear();
    // Indexed by the bool rtl: none[false] is left to right, none[true] is right to left.
    const TDriveGroupHeaders none[] = {
        {"Volumes (0)", "Removable drives (0)", "Physical disks (0)", "Found partitions (0)", "Mounted images (0)",
         "Libraries (0)"},
        {"(0) Volumes", "(0) Removable drives", "(0) Physical disks", "(0) Found partitions", "(0) Mounted images",
         "(0) Libraries"},
    };
    for (bool rtl : {false, true})
        EXPECT_EQ(DriveGroupHeaders(false, rtl), none[rtl]) << rtl;
}

TEST_F(DriveGroups, EveryStyleShowsEachGroupUnderItsHeaderWithOnlyItsDrives)
{
    // The list must be shown and given a size so the icon view lays its bands out.
    TfrFileList list;
    list.resize(700, 500);
    list.show();
    list.ChangeViewCategory(vcDrives);
    list.UpdateDriveGroupHeaders(false);
    // The same drives are listed again after each style change, and the bands are checked in each
    // style.
    for (int style : {lvsTile, lvsLargeIcons, lvsIcons}) {
        list.ChangeViewStyle(style);
        list.AddDrivesToList(-1);
        TFileListIconView *view = list.IconView();
        // The layout is done now, so GroupBands and visualRect are current without running the
        // event loop.
        view->doItemsLayout();
        ASSERT_FALSE(view->GroupBands().empty()) << style;

        std::map<int, std::vector<QString>> shown;
        const auto &bands = view->GroupBands();
        for (size_t b = 0; b < bands.size(); ++b) {
            // A band's rows must end before the next band's header; the last band has no bound
            // below.
            const int bottom = b + 1 < bands.size() ? bands[b + 1].Header.top() : INT_MAX;
            for (int row : bands[b].Rows) {
                const QModelIndex i = list.Model()->index(row, 0);
                // visualRect is in viewport coordinates; adding ContentsOffset puts it in the
                // content coordinates the band headers use.
                const QRect r = view->visualRect(i).translated(view->ContentsOffset());
                EXPECT_GE(r.top(), bands[b].Header.bottom()) << style << " row " << row;
                EXPECT_LE(r.bottom(), bottom) << style << " row " << row;
                shown[bands[b].Group].push_back(i.data().toString());
            }
        }
        // "Sub" is in no group, and there is no Libraries entry because no library exists.
        const std::map<int, std::vector<QString>> expected = {
            {dgVolumes, {"C", "E"}}, {dgRemovable, {"A", "U"}}, {dgPhysical, {"Disk"}},
            {dgFound, {"Lost"}},     {dgMounted, {"Img"}},
        };
        // Only membership counts, not order within a band.
        for (auto &[g, names] : shown)
            std::sort(names.begin(), names.end());
        EXPECT_EQ(shown, expected) << style;
        // The header list is indexed by group number minus one; "Volumes (2)" is the count without
        // the sub-drive.
        EXPECT_EQ(view->GroupHeaders()[dgVolumes - 1], QStringLiteral("Volumes (2)"));
    }
}

TEST_F(DriveGroups, ClickOnAHeaderFoldsAndUnfoldsItsGroup)
{
    TfrFileList list;
    list.resize(700, 500);
    list.show();
    list.ChangeViewCategory(vcDrives);
    list.ChangeViewStyle(lvsTile);
    list.AddDrivesToList(-1);
    TFileListIconView *view = list.IconView();
    view->doItemsLayout();
    ASSERT_FALSE(view->GroupBands().empty());
    // Returns a copy of the band, read afresh after each relayout; for a missing group it returns
    // an empty band, whose Rows loops then run zero times.
    auto band = [&](int g) {
        for (const auto &b : view->GroupBands())
            if (b.Group == g)
                return b;
        return TFileListIconView::TGroupBand{};
    };
    // Band headers are in content coordinates; taking off the offset gives the viewport point
    // GroupAtHeader takes.
    const QPoint header = band(dgVolumes).Header.center() - view->ContentsOffset();
    ASSERT_EQ(view->GroupAtHeader(header), dgVolumes);
    // Volumes comes before Removable, so folding it must move Removable's header up from here.
    const int removableTop = band(dgRemovable).Header.top();

    view->ToggleGroup(dgVolumes);
    // The relayout after a toggle may come later, hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return band(dgRemovable).Header.top() < removableTop; }));
    for (int row : band(dgVolumes).Rows)
        EXPECT_TRUE(view->isRowHidden(row));
    for (int row : band(dgRemovable).Rows)
        EXPECT_FALSE(view->isRowHidden(row));

    view->ToggleGroup(dgVolumes);
    // Unfolding must put the header back exactly where it was.
    ASSERT_TRUE(WaitUntil([&] { return band(dgRemovable).Header.top() == removableTop; }));
    for (int row : band(dgVolumes).Rows)
        EXPECT_FALSE(view->isRowHidden(row));

    // The file listings are not grouped.
    list.ChangeViewCategory(vcFiles);
    EXPECT_FALSE(view->IsGrouped());
}

TEST_F(DriveGroups, HeaderArrowStandsAtTheLeadingEdge)
{
    // The fold arrow is a few pixels tall; the line beside the header text is one. Above the
    // header's middle only the arrow shows, at the left edge or, right to left, at the right.
    const struct {
        Qt::LayoutDirection Direction;
        bool ArrowLeft;
    } cases[] = {{Qt::LeftToRight, true}, {Qt::RightToLeft, false}};
    // A fresh list per case, so the direction is set before it is shown and laid out.
    for (const auto &c : cases) {
        TfrFileList list;
        list.setLayoutDirection(c.Direction);
        list.resize(700, 500);
        list.show();
        list.ChangeViewCategory(vcDrives);
        list.ChangeViewStyle(lvsTile);
        list.AddDrivesToList(-1);
        TFileListIconView *view = list.IconView();
        view->doItemsLayout();
        ASSERT_FALSE(view->GroupBands().empty());
        const QRect header = view->GroupBands().front().Header.translated(-view->ContentsOffset());
        const QImage shot = view->viewport()->grab().toImage();
        // Taken one pixel below the header's top at its middle, where nothing is drawn.
        const QRgb background = shot.pixel(header.center().x(), header.top() + 1);
        // Scans the two rows 2 and 3 pixels above the header's middle: the one-pixel line at the
        // middle never reaches them, the arrow does.
        const auto painted = [&](int left, int right) {
            for (int x = left; x <= right; ++x)
                for (int y = header.center().y() - 3; y <= header.center().y() - 2; ++y)
                    if (shot.pixel(x, y) != background)
                        return true;
            return false;
        };
        // Strips 16 pixels wide, 2 pixels in from each edge.
        const bool left = painted(header.left() + 2, header.left() + 18);
        const bool right = painted(header.right() - 18, header.right() - 2);
        EXPECT_EQ(left, c.ArrowLeft) << c.Direction;
        EXPECT_EQ(right, !c.ArrowLeft) << c.Direction;
    }
}

TEST(FolderTreeIcons, DeletedFolderHasTheListsDeletedImage)
{
    // QIcon has no equality, so icons are compared as their 16 by 16 images.
    const auto image = [](const QIcon &i) { return i.pixmap(16, 16).toImage(); };
    TFileIcons &icons = FileIcons();
    const QIcon listDeleted = icons.Icon(icons.GetFileIconIndex(QStringLiteral("old"), true, true, false, false));
    EXPECT_EQ(image(FolderTreeIcon(tiDeletedFolder)), image(listDeleted));
    // Keeps the first check from passing when every folder icon looks alike.
    EXPECT_NE(image(FolderTreeIcon(tiDeletedFolder)), image(FolderTreeIcon(tiFolder)));
}

// The partitions an image's own table lists go with the mounted image; only what a search
// turned up is "found".
TEST_F(DriveGroups, AnImagesOwnPartitionsGoWithTheMountedImages)
{
    // An image's partition counts as mounted only when it came from its partition table (rtByMBR);
    // any other way of getting it means found.
    const struct {
        int Kind;
        TReceivedType Received;
        int Group;
    } cases[] = {
        {dkFoundOnImage, rtByMBR, dgMounted},
        {dkFoundOnImage, rtUnknown, dgFound},
        {dkFoundOnFixed, rtUnknown, dgFound},
    };
    for (const auto &c : cases) {
        TDriveInfo info;
        info.DriveType = c.Kind;
        info.ReceivedType = c.Received;
        // The cases pile up after SetUp's eight drives, so the first one sits at index 8; each
        // check reads only the drive just added.
        Drives.List.push_back(info);
        EXPECT_EQ(DriveGroupOf(int(Drives.List.size()) - 1), c.Group) << c.Kind << " " << c.Received;
    }
}
