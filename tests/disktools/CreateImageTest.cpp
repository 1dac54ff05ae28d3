// The image dialog as the main window's command opens it: the bytes it writes, the compressed
// image read back through the engine, and the saves that must leave no file behind.
#include "tests/disktools/DiskToolsWindow.h"

#include "_shared_units/units/uFileChooser.h"
#include "disktools/uCreateImage.h"
#include "disktools/uDiskSize.h"
#include "engine/e_uSectors.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Each test starts on a plugged disk whose FAT32 partition is both selected in the tree and made
// the current drive, so the dialog's command opens on that partition. Each test also gets its own
// empty folder, out, for the images it writes.
class CreateImage : public DiskToolsWindow {
protected:
    void SetUp() override
    {
        DiskToolsWindow::SetUp();
        // A skipped base setup leaves no window to work on, so the rest of the setup must not run.
        if (IsSkipped())
            return;
        ASSERT_TRUE(PlugDisk());
        fat32 = Partition(dsFAT32);
        ASSERT_GE(fat32, 0);
        TTreeNode *root = Folders.GetDriveRootNode(fat32);
        ASSERT_NE(root, nullptr);
        w->SelectNode(root);
        Drives.Current = fat32;
    }

    // Opens the dialog by its command, puts the range (sectors of the partition) and the
    // path, clicks Save and closes the dialog; Before runs just before the click.
    void SaveByCommand(const QString &Path, bool Compressed, Int64 First, Int64 Count,
                       std::function<void(TfCreateImage *)> Before = {})
    {
        // The callback is queued before the trigger below, because the trigger comes back only
        // once the modal dialog has closed. The callback is then found by polling from the
        // dialog's own event loop.
        WhenShown<TfCreateImage>([=](TfCreateImage *d) {
            d->frDiskSize->rbPartialContent->setChecked(true);
            // First and Count are sectors of the partition, not of the disk. On the fixture the
            // partition starts at disk sector 2048, so (10, 3000) covers disk sectors 2058 to
            // 5057.
            d->frDiskSize->SetSectorRange(First, Count);
            d->cbCompressData->setChecked(Compressed);
            d->edPath->setText(Path);
            if (Before)
                Before(d);
            d->btnSave->click();
            d->btnClose->click();
        });
        w->actCreateImage->trigger();
    }

    // Reads the fixture file directly, not through the engine, as the reference bytes; Sector is
    // an absolute disk sector of 512 bytes. If the fixture cannot be opened or seeked, the result
    // is empty and matches no written image.
    QByteArray DiskBytes(Int64 Sector, Int64 Count) const
    {
        QFile f(plendor::test::fixturePath(QStringLiteral("disk.img")));
        if (!f.open(QIODevice::ReadOnly) || !f.seek(Sector * 512))
            return {};
        return f.read(Count * 512);
    }

    QTemporaryDir out;
    int fat32 = -1;
};

TEST_F(CreateImage, RawRangeEqualsTheDiskBytes)
{
    const QString path = out.filePath(QStringLiteral("part.dsk"));
    SaveByCommand(path, false, 10, 3000);
    EXPECT_EQ(plendor::test::readWholeFile(path), DiskBytes(2048 + 10, 3000));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.back().contains(QStringLiteral("part.dsk"))) << messages.back().toStdString();
    // A finished save leaves the target's folder, with a trailing slash, in MountImage_Create.
    EXPECT_EQ(MountImage_Create, out.path() + u'/');
}

TEST_F(CreateImage, CompressedImageReadsBackTheSameBytes)
{
    const QString path = out.filePath(QStringLiteral("packed.dsk"));
    SaveByCommand(path, true, 0, 5000);
    const QByteArray file = plendor::test::readWholeFile(path);
    // A compressed image begins with this header instead of raw sectors, so its content is checked
    // by mounting it and reading it back.
    ASSERT_TRUE(file.startsWith("DSK FILE"));
    ASSERT_TRUE(Drives.Mount(path));
    int image = -1;
    // The mounted image is found by its path; if no drive matches, image stays -1 and the next
    // assert stops the test.
    for (int i = 0; i < Drives.Count(); ++i)
        if (Drives.List[size_t(i)].Drive == path)
            image = i;
    ASSERT_GE(image, 0);
    QByteArray back(5000 * 512, '\0');
    // ReadSectors returns the bytes it read: 5000 sectors × 512 = 2,560,000.
    ASSERT_EQ(ReadSectors(path, 0, 5000, back.data(), 512, image), 5000 * 512);
    EXPECT_EQ(back, DiskBytes(2048, 5000));
}

// Close during the save asks; OK stops the writer and nothing stays under the name, Cancel
// lets it finish.
TEST_F(CreateImage, CloseDuringTheSaveAsksAndStopLeavesNoFile)
{
    struct Case {
        TMsgButton answer;
        bool kept;
    } cases[] = {{mbOK, false}, {mbCancel, true}};
    for (const Case &c : cases) {
        const QString path = out.filePath(c.kept ? QStringLiteral("kept.dsk") : QStringLiteral("stopped.dsk"));
        int asked = 0;
        // Only the close question gets the case's answer, and it is counted so the test can check
        // it was asked exactly once. Every other prompt gets OK.
        Answer = [&](const TMsgRequest &r) {
            if (r.Text == e_Message[4]) {
                ++asked;
                return c.answer;
            }
            return mbOK;
        };
        SaveByCommand(path, false, 0, 20000, [](TfCreateImage *d) {
            // Runs in the first pump after saving began.
            QTimer::singleShot(0, d, [d] {
                // If the save had already ended before this pump, no close is clicked and asked
                // stays 0, which fails the case.
                if (d->IsSaving())
                    d->btnClose->click();
            });
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(QFile::exists(path), c.kept);
        // Cancel lets the writer run to the end: 20000 × 512 = 10,240,000 bytes.
        if (c.kept)
            EXPECT_EQ(QFileInfo(path).size(), 20000 * 512);
        EXPECT_EQ(!messages.filter(QStringLiteral("has been created")).isEmpty(), c.kept);
        messages.clear();
    }
    // After both cases no save may still be running.
    EXPECT_FALSE(Drives.CanSave);
}

TEST_F(CreateImage, UnwritableTargetShowsTheErrorAndNoDoneMessage)
{
    // An ordinary file where a folder is needed means a-file/sub can never be created, so the save
    // has to fail.
    QFile blocker(out.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = out.filePath(QStringLiteral("a-file/sub/image.dsk"));
    SaveByCommand(path, false, 0, 100);
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.back().startsWith(QStringLiteral("The image could not be created"))) << messages.back().toStdString();
    EXPECT_TRUE(messages.filter(QStringLiteral("has been created")).isEmpty());
}

TEST_F(CreateImage, NameFromTheCaptionAndTheDskExtension)
{
    // Prepare builds the proposed path from this folder and the drive's caption.
    MountImage_Create = out.path() + u'/';
    Drives.List[size_t(fat32)].Caption = QStringLiteral("Data: backup");
    ASSERT_TRUE(fCreateImage->Prepare(fat32));
    // The colon is left out of the file name, while the title keeps the caption as it is.
    EXPECT_EQ(fCreateImage->edPath->text(), out.filePath(QStringLiteral("Data backup.dsk")));
    EXPECT_TRUE(fCreateImage->windowTitle().contains(QStringLiteral("Data: backup")));

    // Each case gives a path returned by the chooser and the text expected in the edit. An
    // extension is replaced by .dsk, or .dsk is added when there is none. A dot in a folder name
    // or a leading dot is not taken as an extension, and only the last extension of a.b.c is
    // replaced.
    struct Case {
        const char *chosen, *shown;
    } cases[] = {
        {"/srv/img/disk.img", "/srv/img/disk.dsk"},
        {"/srv/img/disk", "/srv/img/disk.dsk"},
        {"/srv/v1.2/disk", "/srv/v1.2/disk.dsk"},
        {"/srv/img/a.b.c", "/srv/img/a.b.dsk"},
        {"/srv/img/.hidden", "/srv/img/.hidden.dsk"},
    };
    for (const Case &c : cases) {
        // The chooser is answered without any UI, and the previous handler is put back right after
        // the click.
        const TFileChooserHandler previous =
            SetFileChooserHandler([&](const TFileChooseRequest &) { return QStringList{QString::fromLatin1(c.chosen)}; });
        fCreateImage->btnPath->click();
        SetFileChooserHandler(previous);
        EXPECT_EQ(fCreateImage->edPath->text(), QString::fromLatin1(c.shown)) << c.chosen;
    }
    // A relative path names no place.
    fCreateImage->edPath->setText(QStringLiteral("image.dsk"));
    EXPECT_FALSE(fCreateImage->btnSave->isEnabled());
}

}  // namespace
