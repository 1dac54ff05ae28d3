// Volumes in file systems the program names but does not read (exFAT, ext4), mounted through
// the window's own command: the drive map draws each with the name it recognised and the
// legend's colour of its family, the status bar names the file system of the chosen volume,
// and only a volume that nothing recognises keeps the damaged mark.
#include "tests/ui/DriveMapWindow.h"

#include "ui/uDiskManager.h"
#include "ui/uDiskManagerDrive.h"
#include "ui/uStatusBar.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <iterator>

namespace {

using plendor::test::WaitUntil;

const QColor Damaged(0xFF, 0x44, 0x44), Linux(0xEE, 0xEE, 0x00), Other(0xAA, 0xAA, 0xAA);

// What the tiles of otherfs.img's partitions show, in the disk's order: the name of the file
// system (none where nothing is recognised) and the colour of the corner triangle.
const struct {
    const char *name;
    QColor mark;
} OtherFsPartitions[] = {{"exFAT", Other}, {"ext4", Linux}, {"", Damaged}};

class OtherFileSystemsWindow : public DriveMapWindow {
protected:
    void SetUp() override
    {
        DriveMapWindow::SetUp();
        if (IsSkipped())
            return;
        if (!plendor::test::haveFixture(QStringLiteral("otherfs.img")))
            GTEST_SKIP() << "fixture otherfs.img missing";
    }

    // The band of a disk or image once it is laid out; null when the map shows none.
    TfrDiskManagerDrive *BandOf(int aDriveNumber) const
    {
        TfrDiskManagerDrive *found = nullptr;
        WaitUntil([&] {
            for (TfrDiskManagerDrive *band : Map()->PhysicalDrives)
                if (band->FPhysicalDriveNumber == aDriveNumber && band->width() > 200)
                    found = band;
            return found != nullptr;
        });
        return found;
    }

    static int ColumnOf(const TfrDiskManagerDrive *Band, int aDriveNumber)
    {
        for (size_t c = 1; c < Band->Lines[0].Cells.size(); ++c)
            if (Band->Lines[0].Cells[c].aDriveNumber == aDriveNumber)
                return int(c);
        return -1;
    }

    // A volume's tile: its second line ends in the file system's name in brackets (none where
    // Name is empty) and its corner triangle is drawn in Mark.
    static void ExpectTile(TfrDiskManagerDrive *Band, int Col, const char *Name, const QColor &Mark)
    {
        const QRect cell = Band->CellRect(0, Col);
        const std::vector<TCellText> texts = Band->CellTexts(0, Col, cell);
        ASSERT_GT(texts.size(), 1u);
        const QString &sizeLine = texts[1].Text;
        if (*Name) {
            EXPECT_TRUE(sizeLine.endsWith(QStringLiteral(" [%1]").arg(QLatin1String(Name)))) << sizeLine.toStdString();
        } else {
            EXPECT_FALSE(sizeLine.contains(u'[')) << sizeLine.toStdString();
        }
        const QImage picture = Band->grab().toImage();
        const int r = cell.right() + 1 - 3, b = cell.bottom() + 1 - 3;
        EXPECT_EQ(QColor(picture.pixel(r - 6, b - 6)), Mark) << QColor(picture.pixel(r - 6, b - 6)).name().toStdString();
    }

    // The tiles of otherfs.img's partitions (drive numbers in the disk's order) on its band;
    // their kind stays what the program reads (none), so analysis files keep it as before.
    static void ExpectPartitionTiles(TfrDiskManagerDrive *Band, const std::vector<int> &Parts)
    {
        ASSERT_EQ(Parts.size(), std::size(OtherFsPartitions));
        for (size_t p = 0; p < Parts.size(); ++p) {
            SCOPED_TRACE(OtherFsPartitions[p].name);
            EXPECT_EQ(Drives.List[size_t(Parts[p])].DriveSystem, dsUnknown);
            const int col = ColumnOf(Band, Parts[p]);
            ASSERT_GT(col, 0);
            ExpectTile(Band, col, OtherFsPartitions[p].name, OtherFsPartitions[p].mark);
        }
    }

    // Chooses a volume with a click on its tile, as a user does, and gives the status bar's
    // rows once it tells of that volume ("caption value").
    QStringList ChooseOnMap(TfrDiskManagerDrive *Band, int Col, int aDriveNumber)
    {
        const QPoint at = Band->CellRect(0, Col).center();
        QMouseEvent click(QEvent::MouseButtonPress, at, Band->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(Band, &click);
        TfrStatusBar *bar = w->frStatusBar;
        const QString caption = Drives.List[size_t(aDriveNumber)].Caption;
        EXPECT_TRUE(WaitUntil([&] { return bar->arCaptions[0]->text() == caption; }))
            << bar->arCaptions[0]->text().toStdString() << " instead of " << caption.toStdString();
        QStringList rows;
        for (int r = 1; r < int(bar->StatusItems().size()) && r < StatusRows; ++r)
            rows << bar->arCaptions[r]->text() + u' ' + bar->arValues[r]->text();
        return rows;
    }
};

// A disk image with an exFAT, an ext4 and an empty partition: the first two are named and
// coloured as their families, the third is marked damaged; each chosen volume's file system
// is in the status bar.
TEST_F(OtherFileSystemsWindow, DiskImageTilesAndStatusBarNameTheFileSystems)
{
    Open();
    const int image = Mount(QStringLiteral("otherfs.img"));
    ASSERT_GE(image, 0);
    std::vector<int> parts;
    for (int i = 0; i < Drives.Count(); ++i)
        if (i != image && Drives.List[size_t(i)].Drive == Drives.List[size_t(image)].Drive)
            parts.push_back(i);
    ASSERT_EQ(parts.size(), 3u);
    TfrDiskManagerDrive *band = BandOf(image);
    ASSERT_NE(band, nullptr);

    ExpectPartitionTiles(band, parts);
    for (size_t p = 0; p < parts.size(); ++p) {
        const auto &c = OtherFsPartitions[p];
        SCOPED_TRACE(c.name);
        const QStringList rows = ChooseOnMap(band, ColumnOf(band, parts[p]), parts[p]);
        const QString row = StatusBar[16] + u' ' + QLatin1String(c.name);
        if (*c.name) {
            EXPECT_TRUE(rows.contains(row)) << rows.join(u',').toStdString();
        } else {
            EXPECT_TRUE(rows.filter(StatusBar[16]).isEmpty()) << rows.join(u',').toStdString();
        }
    }
    if (const QString pictures = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR"); !pictures.isEmpty())
        w->grab().save(pictures + QStringLiteral("/otherfs-disk.png"));
}

// Images of one volume each, cut from the disk image: an exFAT and an ext4 volume are named and
// coloured as on the disk.
TEST_F(OtherFileSystemsWindow, VolumeImagesAreNamedAsOnTheDisk)
{
    const struct {
        const char *file;
        qint64 start, bytes;
        const char *name;
        QColor mark;
    } cases[] = {
        {"photos.img", 2048 * 512, 16384 * 512, "exFAT", Other},
        {"projects.img", 18432 * 512, 16384 * 512, "ext4", Linux},
    };
    QTemporaryDir dir;
    Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        {
            QFile in(plendor::test::fixturePath(QStringLiteral("otherfs.img"))), out(path);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly) && in.seek(c.start) && out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(in.read(c.bytes)), c.bytes);
        }
        w->RunCommand(QStringLiteral("dsk_file ") + path);
        int image = -1;
        for (int i = 0; i < Drives.Count(); ++i)
            if (Drives.List[size_t(i)].Drive == path)
                image = i;
        ASSERT_GE(image, 0);
        TfrDiskManagerDrive *band = BandOf(image);
        ASSERT_NE(band, nullptr);
        ASSERT_EQ(ColumnOf(band, image), 1);
        ExpectTile(band, 1, c.name, c.mark);
        const QStringList rows = ChooseOnMap(band, 1, image);
        EXPECT_TRUE(rows.contains(StatusBar[16] + u' ' + QLatin1String(c.name))) << rows.join(u',').toStdString();
    }
}

// The same disk plugged into the machine, where the system reports each partition's file
// system: the exFAT partition's type (07, NTFS and exFAT alike) does not make it NTFS.
TEST_F(OtherFileSystemsWindow, MachineDiskPartitionsAreNamedNotTakenForNtfs)
{
    Open();
    const int before = Drives.Count();
    ASSERT_TRUE(machine->PlugDisk(QStringLiteral("sdz"), plendor::test::fixturePath(QStringLiteral("otherfs.img")),
                                  QStringLiteral("FAKE-2")));
    ASSERT_TRUE(machine->AddPartition(QStringLiteral("sdz"), 1, 2048, 16384, "exfat"));
    ASSERT_TRUE(machine->AddPartition(QStringLiteral("sdz"), 2, 18432, 16384, "ext4"));
    ASSERT_TRUE(machine->AddPartition(QStringLiteral("sdz"), 3, 34816, 8192, QByteArray()));
    emit Monitor()->DeviceAdded();
    ASSERT_TRUE(WaitUntil([&] { return Drives.Count() >= before + 4; }));
    int disk = -1;
    std::vector<int> parts;
    for (int i = before; i < Drives.Count(); ++i)
        if (Drives.IsPhysical(i))
            disk = i;
        else if (Drives.IsVolume(i) && Drives.List[size_t(i)].ReceivedType == rtByMBR)
            parts.push_back(i);
    ASSERT_GE(disk, 0);
    ASSERT_EQ(parts.size(), 3u);
    std::sort(parts.begin(), parts.end(),
              [](int a, int b) { return Drives.List[size_t(a)].FirstSector < Drives.List[size_t(b)].FirstSector; });
    TfrDiskManagerDrive *band = BandOf(disk);
    ASSERT_NE(band, nullptr);
    ExpectPartitionTiles(band, parts);
}

}  // namespace
