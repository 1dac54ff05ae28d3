// The drive map over drive records put straight into the drive list: which volumes share a
// line, how wide their cells are (also when a damaged table claims more than the disk), where
// the arrow keys go, what a click tells the list, the legend's height, the hints of cut texts
// and the colours of the cells.
#include "tests/support/TestSupport.h"

#include "_shared_units/units/uColors.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "ui/uDiskManager.h"
#include "ui/uDiskManagerDrive.h"
#include "ui/uDiskManagerLayout.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSplitter>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <numeric>

namespace {

constexpr Int64 MB = 2048;  // sectors

class DiskManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Drives.List.clear(); }
    void TearDown() override { Drives.List.clear(); }

    // A whole-disk image of Sectors sectors, named by its file.
    static int Disk(const QString &File, Int64 Sectors)
    {
        TDriveInfo d;
        d.DriveType = dkDiskImage;
        d.Drive = File;
        d.Caption = File;
        d.SectorsCount = Sectors;
        d.BytesPerSector = 512;
        Drives.List.push_back(d);
        return Drives.Count() - 1;
    }
    // A partition of that image.
    static int Volume(const QString &File, Int64 First, Int64 Sectors, TDriveSystem System = dsFAT32,
                      const QString &Caption = QStringLiteral("Partition"), int Kind = dkFoundOnImage)
    {
        TDriveInfo d;
        d.DriveType = Kind;
        d.Drive = File;
        d.Caption = Caption;
        d.FirstSector = First;
        d.SectorsCount = Sectors;
        d.BytesPerSector = 512;
        d.DriveSystem = System;
        Drives.List.push_back(d);
        return Drives.Count() - 1;
    }

    // A band for the disk, GridWidth pixels between its margins.
    static std::unique_ptr<TfrDiskManagerDrive> Band(int DiskNumber, int GridWidth = 660)
    {
        auto band = std::make_unique<TfrDiskManagerDrive>();
        band->SetPhysicalDriveNumber(DiskNumber, QStringLiteral("Image 0"));
        band->resize(GridWidth + 2 * BandMarginX, band->height());
        return band;
    }

    static std::vector<std::vector<int>> LineDrives(const TfrDiskManagerDrive &Band)
    {
        std::vector<std::vector<int>> lines;
        for (const TLine &line : Band.Lines) {
            lines.emplace_back();
            for (const TCell &cell : line.Cells)
                lines.back().push_back(cell.aDriveNumber);
        }
        return lines;
    }

    static std::vector<int> Widths(const TfrDiskManagerDrive &Band, int Line)
    {
        std::vector<int> widths;
        for (int c = 0; c < int(Band.Lines[size_t(Line)].Cells.size()); ++c)
            widths.push_back(Band.CellRect(Line, c).width());
        return widths;
    }
};

TEST_F(DiskManagerTest, LinesAndWidthsOfABand)
{
    // A disk without volumes: one line, the disk cell across the whole width.
    {
        const int disk = Disk("empty.img", 100 * MB);
        const auto band = Band(disk);
        EXPECT_EQ(LineDrives(*band), (std::vector<std::vector<int>>{{disk}}));
        EXPECT_EQ(Widths(*band, 0), std::vector<int>{660});
        EXPECT_EQ(band->height(), 78);
        Drives.List.clear();
    }
    // A partition found over an existing one goes on a second line: 2 x 70 + 8 pixels.
    {
        const int disk = Disk("found.img", 100 * MB);
        const int volume = Volume("found.img", 2048, 50 * MB);
        const int found = Volume("found.img", 4096, 20 * MB, dsNTFS, "Found", dkFoundOnImage);
        const int after = Volume("found.img", 2048 + 50 * MB, 40 * MB);
        const auto band = Band(disk);
        EXPECT_EQ(LineDrives(*band), (std::vector<std::vector<int>>{{disk, volume, after}, {disk, found}}));
        EXPECT_EQ(band->height(), 148);
        Drives.List.clear();
    }
    // 10 % and 90 % of the disk get 30 % and 70 % of the width right of the disk cell; the
    // last column takes what the truncation leaves (333 x 0.3 = 99.9).
    {
        const int disk = Disk("shares.img", 1000 * MB);
        Volume("shares.img", 0, 100 * MB);
        Volume("shares.img", 100 * MB, 900 * MB);
        const auto band = Band(disk, DiskCellWidth + 333);
        EXPECT_EQ(Widths(*band, 0), (std::vector<int>{160, 99, 234}));
        EXPECT_DOUBLE_EQ(band->Lines[0].Cells[1].rSize, 0.3);
        EXPECT_DOUBLE_EQ(band->Lines[0].Cells[2].rSize, 0.7);
        Drives.List.clear();
    }
    // Volumes listed out of disk order are put in order.
    {
        const int disk = Disk("order.img", 100 * MB);
        const int third = Volume("order.img", 60 * MB, 10 * MB);
        const int first = Volume("order.img", 0, 10 * MB);
        const int second = Volume("order.img", 30 * MB, 10 * MB);
        const auto band = Band(disk);
        EXPECT_EQ(LineDrives(*band), (std::vector<std::vector<int>>{{disk, first, second, third}}));
        Drives.List.clear();
    }
}

TEST_F(DiskManagerTest, DamagedTablesNeverGiveNegativeWidths)
{
    const struct {
        const char *what;
        std::vector<std::pair<Int64, Int64>> volumes;  // first sector, sectors
        int gridWidth;
    } cases[] = {
        {"three volumes claiming 2.1 disks", {{0, 60 * MB}, {60 * MB, 120 * MB}, {180 * MB, 50 * MB}}, 660},
        {"one volume of ten disks", {{0, 1000 * MB}}, 660},
        {"a negative size", {{0, -5}, {10 * MB, 50 * MB}}, 660},
        {"a volume far beyond the disk", {{10 * MB, INT64_MAX / 1024}, {20 * MB, 10 * MB}}, 660},
        {"a grid narrower than the disk cell", {{0, 50 * MB}, {50 * MB, 50 * MB}}, 100},
    };
    for (const auto &c : cases) {
        Drives.List.clear();
        const int disk = Disk("damaged.img", 100 * MB);
        for (const auto &[first, count] : c.volumes)
            Volume("damaged.img", first, count);
        const auto band = Band(disk, c.gridWidth);
        for (int l = 0; l < int(band->Lines.size()); ++l) {
            double shares = 0;
            for (const TCell &cell : band->Lines[size_t(l)].Cells)
                shares += cell.rSize;
            EXPECT_LE(shares, 1.0 + 1e-9) << c.what;
            const std::vector<int> widths = Widths(*band, l);
            for (int w : widths)
                EXPECT_GE(w, 0) << c.what << " line " << l;
            if (widths.size() > 1 && c.gridWidth >= DiskCellWidth)
                EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), c.gridWidth) << c.what;
        }
    }
    // An end beyond 64 bits still ends the line.
    const std::vector<TLine> far = BuildLines(0, {{1, 10, INT64_MAX, "d"}, {2, 20, 5, "d"}});
    ASSERT_EQ(far.size(), 2u);
    EXPECT_EQ(far[1].Cells.back().aDriveNumber, 2);

    // A disk whose size is not known shares its lines evenly.
    std::vector<TLine> lines{TLine{{TCell{0, 0}, TCell{0, 1}, TCell{0, 2}}}};
    SetShares(lines, 0, [](int) { return Int64(100); });
    EXPECT_DOUBLE_EQ(lines[0].Cells[1].rSize, 0.25);
    EXPECT_DOUBLE_EQ(lines[0].Cells[2].rSize, 0.25);
}

TEST_F(DiskManagerTest, ArrowKeyTable)
{
    using K = TKeyMove;
    // Line 0: the disk and two volumes; line 1: the disk and one volume.
    const std::vector<int> counts{3, 2};
    const struct {
        int key, line, col;
        K::TKind kind;
        int toLine, toCol;
        bool firstCell;
    } cases[] = {
        {Qt::Key_Left, 0, 2, K::kmCell, 0, 1, false},
        {Qt::Key_Left, 0, 1, K::kmCell, 0, 0, false},   // first line: the disk
        {Qt::Key_Left, 1, 1, K::kmCell, 0, 2, false},   // the last volume of the line above
        {Qt::Key_Left, 0, 0, K::kmNone, -1, -1, false},
        {Qt::Key_Right, 0, 0, K::kmCell, 0, 1, false},
        {Qt::Key_Right, 1, 0, K::kmCell, 0, 1, false},  // from the disk: the first line's volume
        {Qt::Key_Right, 0, 1, K::kmCell, 0, 2, false},
        {Qt::Key_Right, 0, 2, K::kmCell, 1, 1, false},  // end of a line: the next line
        {Qt::Key_Right, 1, 1, K::kmNone, -1, -1, false},  // end of the last line
        {Qt::Key_Up, 1, 1, K::kmCell, 0, 1, false},
        {Qt::Key_Up, 0, 2, K::kmPreviousBand, -1, -1, false},
        {Qt::Key_Up, 0, 0, K::kmPreviousBand, -1, -1, true},
        {Qt::Key_Down, 0, 2, K::kmCell, 1, 1, false},
        {Qt::Key_Down, 1, 1, K::kmNextBand, -1, -1, false},
        {Qt::Key_Down, 1, 0, K::kmNextBand, -1, -1, true},
        {Qt::Key_Home, 0, 1, K::kmNone, -1, -1, false},
    };
    for (const auto &c : cases) {
        const TKeyMove m = MoveSelection(c.key, c.line, c.col, counts);
        EXPECT_EQ(m.Kind, c.kind) << c.key << " from " << c.line << "," << c.col;
        if (c.kind == K::kmCell) {
            EXPECT_EQ(m.Line, c.toLine) << c.key << " from " << c.line << "," << c.col;
            EXPECT_EQ(m.Col, c.toCol) << c.key << " from " << c.line << "," << c.col;
        } else if (c.kind != K::kmNone) {
            EXPECT_EQ(m.SelectFirstCell, c.firstCell) << c.key << " from " << c.line << "," << c.col;
        }
    }
    // A disk without volumes has no column 1 to go to.
    EXPECT_EQ(MoveSelection(Qt::Key_Right, 0, 0, {1}).Kind, K::kmNone);
}

TEST_F(DiskManagerTest, KeysMoveAcrossBandsAndDeleteClosesOrUnmounts)
{
    const int disk1 = Disk("one.img", 100 * MB);
    const int a = Volume("one.img", 0, 40 * MB);
    const int b = Volume("one.img", 40 * MB, 40 * MB);
    const int disk2 = Disk("two.img", 100 * MB);
    const int c = Volume("two.img", 0, 50 * MB);
    QAction close, unmount;
    close.setVisible(false);
    int closed = 0, unmounted = 0;
    QObject::connect(&close, &QAction::triggered, [&] { ++closed; });
    QObject::connect(&unmount, &QAction::triggered, [&] { ++unmounted; });
    TfrDiskManager map;
    map.Host.GetAction = [&](const QString &name) -> QAction * {
        return name == QLatin1String("actCloseVirtualPartition") ? &close
               : name == QLatin1String("actUnmountImage")        ? &unmount
                                                                 : nullptr;
    };
    std::vector<int> told;
    map.OnDriveNumberChanged = [&](int n) { told.push_back(n); };
    map.resize(700, 400);
    map.UpdateDrives(-1);
    ASSERT_EQ(map.PhysicalDrives.size(), 2u);
    auto press = [&](int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(map.FBands, &e);
    };
    press(Qt::Key_Right);  // nothing chosen yet: the first disk
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    EXPECT_EQ(told, (std::vector<int>{disk1, a, b}));
    press(Qt::Key_Right);  // the last volume of the last line: nowhere to go
    EXPECT_EQ(told.size(), 3u);
    press(Qt::Key_Down);   // the next disk's first volume
    EXPECT_EQ(told.back(), c);
    EXPECT_EQ(map.PhysicalDrives[1]->FSelectedVolume, c);
    EXPECT_EQ(map.PhysicalDrives[0]->FSelectedVolume, -1);
    press(Qt::Key_Left);
    EXPECT_EQ(told.back(), disk2);
    press(Qt::Key_Up);     // from a disk: the previous disk
    EXPECT_EQ(told.back(), disk1);

    press(Qt::Key_Delete);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(unmounted, 1);
    close.setVisible(true);
    press(Qt::Key_Delete);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(unmounted, 1);
}

TEST_F(DiskManagerTest, SelectionIsToldOnlyWhenChosenOnTheMap)
{
    const int disk1 = Disk("one.img", 100 * MB);
    const int a = Volume("one.img", 0, 40 * MB);
    const int disk2 = Disk("two.img", 100 * MB);
    const int notOnADisk = Volume("elsewhere", 0, 40 * MB, dsNTFS, "Volume", dkFixedVolume);
    TfrDiskManager map;
    std::vector<int> told;
    map.OnDriveNumberChanged = [&](int n) { told.push_back(n); };
    map.resize(700, 400);
    map.show();
    map.UpdateDrives(a);
    QApplication::processEvents();
    EXPECT_EQ(map.PhysicalDrives[0]->FSelectedVolume, a);
    EXPECT_TRUE(told.empty());

    // A click on the second disk's cell: the list is told once, every band marked.
    TfrDiskManagerDrive *band = map.PhysicalDrives[1];
    const QPoint at = band->CellRect(0, 0).center();
    QMouseEvent click(QEvent::MouseButtonPress, at, band->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(band, &click);
    EXPECT_EQ(told, std::vector<int>{disk2});
    EXPECT_EQ(map.PhysicalDrives[0]->FSelectedVolume, -1);
    EXPECT_EQ(band->FSelectedVolume, disk2);

    // The list answers with the same drive: marked, nobody told back.
    QObject list;
    map.SelectDrive(&list, disk2);
    EXPECT_EQ(told.size(), 1u);
    // A drive on no disk clears every band.
    map.SelectDrive(&list, notOnADisk);
    EXPECT_EQ(map.PhysicalDrives[0]->FSelectedVolume, -1);
    EXPECT_EQ(map.PhysicalDrives[1]->FSelectedVolume, -1);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(map.FSelectedDrive, notOnADisk);
    Q_UNUSED(disk1);
}

// Disks and images are counted from 1 as the tree names disks; an image without a partition
// table has a band of its own, its volume filling it.
TEST_F(DiskManagerTest, DisksAndImagesCountedFromOne)
{
    const QString disk = DiskManager[2], image = DiskManager[3];
    DiskManager.Set(2, QStringLiteral("Disk %s"));
    DiskManager.Set(3, QStringLiteral("Image %d"));
    Disk("a.img", 100 * MB);
    TDriveInfo machineDisk;
    machineDisk.DriveType = dkFixedDisk;
    machineDisk.Drive = QStringLiteral("3");
    machineDisk.SectorsCount = 100 * MB;
    machineDisk.BytesPerSector = 512;
    Drives.List.push_back(machineDisk);
    Volume("a.img", 0, 10 * MB);  // no band of its own
    Disk("b.img", 100 * MB);
    const int single = Volume("c.img", 0, 10 * MB, dsFAT16, QStringLiteral("c.img"), 9);
    TfrDiskManager map;
    map.UpdateDrives(-1);
    QStringList titles;
    for (const TfrDiskManagerDrive *band : map.PhysicalDrives)
        titles << band->FPhysicalDriveName;
    EXPECT_EQ(titles, (QStringList{"Image 1", "Disk 1", "Image 2", "Image 3"}));
    ASSERT_EQ(map.PhysicalDrives.size(), 4u);
    const TfrDiskManagerDrive *own = map.PhysicalDrives.back();
    ASSERT_EQ(own->Lines.size(), 1u);
    // Cell 0 is the image, cell 1 its one volume: the image itself.
    ASSERT_EQ(own->Lines[0].Cells.size(), 2u);
    EXPECT_EQ(own->Lines[0].Cells[1].aDriveNumber, single);
    map.UpdateDrives(-1);  // counted again from 1
    EXPECT_EQ(map.PhysicalDrives.front()->FPhysicalDriveName, QStringLiteral("Image 1"));
    DiskManager.Set(2, disk);
    DiskManager.Set(3, image);
}

TEST_F(DiskManagerTest, MaximumHeightWithAndWithoutLegend)
{
    const int disk = Disk("one.img", 100 * MB);
    Volume("one.img", 0, 40 * MB);
    Volume("one.img", 20 * MB, 10 * MB);  // overlaps: a second line
    Disk("two.img", 100 * MB);
    QSplitter splitter(Qt::Vertical);
    auto *list = new QWidget(&splitter);
    auto *map = new TfrDiskManager(&splitter);
    map->setMinimumHeight(56);
    splitter.resize(700, 700);
    map->UpdateDrives(disk);
    // Header 23, bands of 148 and 78 with a pixel above and below each.
    EXPECT_EQ(map->FMaxHeight, 23 + 148 + 1 + 1 + 78 + 1);
    EXPECT_EQ(map->GetMaxHeight(), map->FMaxHeight + 7 + 2);
    map->actLegend->trigger();
    ASSERT_TRUE(map->blnLegend);
    EXPECT_EQ(map->GetMaxHeight(), map->FMaxHeight + 7 + 2 + 26);
    splitter.show();
    splitter.setSizes({700 - 400, 400});
    QApplication::processEvents();
    // Never taller than what shows every band.
    EXPECT_EQ(map->height(), map->GetMaxHeight());

    // At its maximum, the map follows the legend both ways.
    const int withLegend = map->GetMaxHeight();
    map->actLegend->trigger();
    QApplication::processEvents();
    EXPECT_EQ(map->height(), withLegend - 26);
    map->actLegend->trigger();
    QApplication::processEvents();
    EXPECT_EQ(map->height(), withLegend);

    // A lower map keeps its height.
    splitter.setSizes({700 - 150, 150});
    QApplication::processEvents();
    const int lower = map->height();
    ASSERT_LT(lower, map->GetMaxHeight() - 26);
    map->actLegend->trigger();
    map->actLegend->trigger();
    QApplication::processEvents();
    EXPECT_EQ(map->height(), lower);
    Q_UNUSED(list);
}

TEST_F(DiskManagerTest, HintsComeFromTheLayout)
{
    const int disk = Disk("hints.img", 100 * MB);
    const QString longName = QStringLiteral("A partition with a name far too long for its cell");
    const int volume = Volume("hints.img", 0, 10 * MB, dsFAT32, longName);
    Volume("hints.img", 10 * MB, 90 * MB, dsFAT32, QStringLiteral("P2"));
    // Never shown nor painted.
    const auto band = Band(disk, 400);
    const QRect cell = band->CellRect(0, 1);
    ASSERT_GT(cell.width(), 20);
    QPoint at;
    // The caption is drawn at (30, 10) of the cell: its area runs to the cell's right less 10.
    EXPECT_EQ(band->GetHint(cell.topLeft() + QPoint(31, 12), at), longName);
    EXPECT_EQ(at, band->mapToGlobal(cell.topLeft() + QPoint(30 - 8, 10 - 6)));
    EXPECT_EQ(band->GetHint(cell.topLeft() + QPoint(cell.width() - 10, 10), at), longName);  // edge included
    EXPECT_TRUE(band->GetHint(cell.topLeft() + QPoint(5, 5), at).isEmpty());
    // Short texts that fit have no hint.
    const QRect wide = band->CellRect(0, 2);
    EXPECT_TRUE(band->GetHint(wide.topLeft() + QPoint(32, 12), at).isEmpty());
    Q_UNUSED(volume);
}

TEST_F(DiskManagerTest, FileSystemMarksAndSecondLines)
{
    const struct {
        TDriveSystem system;
        const char *typeName;    // as the system reports it
        const char *recognised;  // by the volume's superblock
        TFileSystemMark mark;
        const char *secondLine;  // after the size
    } cases[] = {
        {dsFAT16, "", "", fmFAT, " [FAT16]"},
        {dsNTFS, "", "", fmNTFS, " [NTFS]"},
        {dsLinux, "", "", fmLinux, " [Linux]"},
        {dsMacOSX, "", "", fmOther, " [MacOSX]"},
        {dsUnknown, "", "", fmDamaged, ""},  // nothing recognisable: the size alone
        {dsUnknown, "swap", "", fmOther, " [swap]"},
        {dsUnknown, "crypto_LUKS", "", fmOther, " [crypto_LUKS]"},
        {dsUnknown, "exfat", "", fmOther, " [exfat]"},
        {dsUnknown, "ext4", "", fmLinux, " [ext4]"},
        {dsUnknown, "", "exFAT", fmOther, " [exFAT]"},
        {dsUnknown, "", "ext3", fmLinux, " [ext3]"},
        {dsUnknown, "", "XFS", fmLinux, " [XFS]"},
        {dsUnknown, "", "btrfs", fmLinux, " [btrfs]"},
        {dsUnknown, "", "F2FS", fmLinux, " [F2FS]"},
        {dsUnknown, "", "HFS+", fmOther, " [HFS+]"},
        {dsUnknown, "", "APFS", fmOther, " [APFS]"},
        {dsUnknown, "exfat", "exFAT", fmOther, " [exFAT]"},  // the superblock's name first
        {dsFAT32, "", "exFAT", fmFAT, " [FAT32]"},          // a kind the program reads wins
    };
    const std::map<TFileSystemMark, QColor> colours = {{fmDamaged, QColor(0xFF, 0x44, 0x44)},
                                                       {fmFAT, QColor(0x00, 0xCC, 0x00)},
                                                       {fmNTFS, QColor(0x00, 0xAA, 0xFF)},
                                                       {fmLinux, QColor(0xEE, 0xEE, 0x00)},
                                                       {fmOther, QColor(0xAA, 0xAA, 0xAA)}};
    for (const auto &c : cases) {
        Drives.List.clear();
        const int disk = Disk("marks.img", 100 * MB);
        const int v = Volume("marks.img", 0, 100 * MB, c.system);
        Drives.List[size_t(v)].SystemTypeName = QString::fromLatin1(c.typeName);
        Drives.List[size_t(v)].RecognisedSystemName = QString::fromLatin1(c.recognised);
        EXPECT_EQ(FileSystemMark(Drives.List[size_t(v)]), c.mark) << c.typeName << c.recognised << " " << c.system;
        const auto band = Band(disk, 400);
        const QRect cell = band->CellRect(0, 1);
        const std::vector<TCellText> texts = band->CellTexts(0, 1, cell);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_TRUE(texts[1].Text.endsWith(QString::fromLatin1(c.secondLine))) << texts[1].Text.toStdString();
        EXPECT_EQ(texts[1].Text.contains(u'['), *c.secondLine != 0);
        // The corner triangle in the system's colour, inside the cell's frame.
        const QImage picture = band->grab().toImage();
        const int r = cell.right() + 1 - 3, b = cell.bottom() + 1 - 3;
        EXPECT_EQ(QColor(picture.pixel(r - 6, b - 6)), colours.at(c.mark)) << c.typeName << c.recognised << " " << c.system;
    }
}

TEST_F(DiskManagerTest, StatesPaintTheCellsAndTheBand)
{
    blnVistaLook = false;
    const int disk = Disk("states.img", 100 * MB);
    const int v = Volume("states.img", 0, 50 * MB);
    Volume("states.img", 50 * MB, 50 * MB);
    const auto band = Band(disk, 600);
    const QColor highlight = ToQColor(SystemColor(TSystemColor::Highlight));
    const QColor inactive = ToQColor(SystemColor(TSystemColor::InactiveCaption));
    const QColor face = ToQColor(SystemColor(TSystemColor::BtnFace));
    auto at = [&](int col, QPoint offset) {
        return QColor(band->grab().toImage().pixel(band->CellRect(0, col).topLeft() + offset));
    };
    const QPoint inFrame(6, 60);  // inside a volume's frame, below its texts
    const QPoint inDisk(4, 30);   // the band's background beside the disk's texts

    EXPECT_EQ(at(1, inFrame), face);
    band->SetVolumeNumber(v, true);
    EXPECT_EQ(at(1, inFrame), inactive);  // chosen while the map has no focus
    band->ChangeFocus(true);
    EXPECT_EQ(at(1, inFrame), highlight);
    EXPECT_EQ(at(0, inDisk), face);

    // The disk chosen: the whole band in the chosen state.
    band->SetVolumeNumber(disk, true);
    EXPECT_EQ(band->CellState(0, 0), csSelected);
    EXPECT_EQ(at(0, inDisk), highlight);
    EXPECT_EQ(band->FFirstCellStateId, csSelected);
    EXPECT_EQ(at(2, inFrame), face);  // the volumes stay as they are

    // Themed: a normal volume and one under the mouse look the same; only the choice
    // changes them.
    blnVistaLook = true;
    band->SetVolumeNumber(-1, true);
    const QColor normal = at(1, inFrame);
    QMouseEvent move(QEvent::MouseMove, band->CellRect(0, 1).center(), band->mapToGlobal(band->CellRect(0, 1).center()),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(band.get(), &move);
    ASSERT_EQ(band->CellState(0, 1), csHot);
    EXPECT_EQ(at(1, inFrame), normal);
    band->SetVolumeNumber(v, true);
    EXPECT_NE(at(1, inFrame), normal);
    blnVistaLook = false;

    // A cell of 20 pixels or less shows its frame only: no texts.
    EXPECT_TRUE(band->CellTexts(0, 1, QRect(0, 0, 20, 70)).empty());
}

}  // namespace
