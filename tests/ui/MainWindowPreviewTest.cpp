// The preview pane of the running window over preview-text.img, wired as the program wires it
// at start-up: files chosen in the file list are read through the engine and shown decoded
// (UTF-8, UTF-16, windows-1251 under a Russian interface, an RTF letter), the 10 MB log is
// shown as too large to preview yet gets its text thumbnail, and the list's thumbnail run
// shares the preview's machinery without overlapping and starts again after a preview.
#include "tests/ui/WindowOnFakeMachine.h"

#include "app/uPreviewWiring.h"
#include "preview/frames/uPreviewHtml.h"
#include "preview/frames/uPreviewIcon.h"
#include "preview/frames/uPreviewImage.h"
#include "preview/frames/uPreviewMail.h"
#include "preview/frames/uPreviewText.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/pane/uPreviewFullWindow.h"
#include "preview/text/uDocumentFeeder.h"
#include "preview/text/uNoLinkBrowser.h"
#include "preview/uFoundFileReaderSource.h"
#include "preview/uPreviewLink.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/ntfs/e_uNTFS.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/Wait.h"
#include "ui/uChangeFirstCluster.h"
#include "ui/uFileListTexts.h"
#include "ui/uFileListThumbnails.h"
#include "ui/uProperties.h"
#include "ui/uRecoveryList.h"
#include "ui/uStatusBar.h"
#include "ui/uStatusBarPictures.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QtEndian>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

using plendor::test::WaitUntil;

const QString kImage = QStringLiteral("preview-text.img");

// The engine's source of a found file, each read held up a while: thumbnail jobs then last
// long enough for a preview to start while they run.
class SlowSource final : public plendor::FoundFileSource {
public:
    SlowSource(std::shared_ptr<plendor::FoundFileSource> Inner, int DelayMs)
        : FoundFileSource(Inner->Size()), FInner(std::move(Inner)), FDelayMs(DelayMs)
    {
    }

protected:
    plendor::SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(FDelayMs));
        if (IsCancelled())
            return {0, Cancelled};
        return FInner->Read(offset, buffer, length);
    }

private:
    std::shared_ptr<plendor::FoundFileSource> FInner;
    int FDelayMs;
};

class MainWindowPreview : public WindowOnFakeMachine {
protected:
    void SetUp() override
    {
        WindowOnFakeMachine::SetUp();
        if (IsSkipped())
            return;
        if (!plendor::test::haveFixture(kImage))
            GTEST_SKIP() << "fixture " << kImage.toStdString() << " missing";
        // The thumbnail helper is the one just built.
        qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
        Open();
        // The forms the program makes at start-up beside the window, wired the same way.
        fProperties = new TfProperties(w.get());
        w->OpenSlots.Properties = [](const TPropertiesInfo &Info) { return fProperties && fProperties->ShowFor(Info); };
        InstallPreview(w.get());
        image = Mount(kImage);
        ASSERT_GE(image, 0);
        ASSERT_TRUE(w->actPreview->isChecked());
    }
    void TearDown() override
    {
        if (w)
            RemovePreview();
        PreviewLink.ResetToDefaults();
        SetLanguage(QStringLiteral("English"));
        WindowOnFakeMachine::TearDown();
    }

    TfrPreview *Pane() const { return static_cast<TfrPreview *>(w->frPreview); }
    TfrPreview_main *Host() const { return Pane()->frPreview_main; }

    // Shows the folder below the root of the image (the preview's, unless another is given)
    // in the list; false when it has no node.
    bool OpenFolder(const QString &Folder, int Image = -1)
    {
        TTreeNode *node =
            FindNodeByPath(GetNodePath(Folders.GetDriveRootNode(Image < 0 ? image : Image)) + u'\\' + Folder);
        if (!node)
            return false;
        w->SelectNode(node);
        return WaitUntil([&] { return List()->Model()->rowCount() > 0; });
    }

    // The list's entry of that name, or -1.
    int Shown(const QString &Name, bool Deleted = false) const
    {
        for (const TShownItem &item : List()->Model()->Items()) {
            const TFileInfo &f = Files.List[size_t(item.FileNumber)].FileInfo;
            if (f.strName == Name && f.blnDeleted == Deleted)
                return item.FileNumber;
        }
        return -1;
    }

    // Chooses the entry in the list as a click does and waits until the pane has shown it.
    bool ChooseAndWait(int FileNumber)
    {
        List()->SelectItem(FileNumber);
        TPreviewController *c = Pane()->Controller();
        return WaitUntil(
            [&] {
                return c->PreviewedFileIndex() == FileNumber && !c->IsPrepearing() && !c->tmrPreview->isActive()
                       && Host()->ShownFrame() != nullptr;
            });
    }

    int image = -1;
};

TEST_F(MainWindowPreview, ChosenTextsShowDecodedThroughTheEngine)
{
    const QString russian = QString::fromUtf8("Съешь же ещё этих мягких французских булок");
    const struct {
        const char *Folder, *Name;
        bool Deleted;
        const char *Language;
    } cases[] = {
        {"Text", "utf8.txt", false, "English"},
        {"Text", "utf8 bom.txt", false, "English"},
        {"Text", "utf16 le.txt", false, "English"},
        {"Text", "utf16 be.txt", true, "English"},  // deleted
        {"Frag", "cp1251.txt", false, "Russian"},   // fragmented, no byte-order mark
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetLanguage(QString::fromLatin1(c.Language));
        ASSERT_TRUE(OpenFolder(QString::fromLatin1(c.Folder)));
        const int n = Shown(QString::fromUtf8(c.Name), c.Deleted);
        ASSERT_GE(n, 0);
        ASSERT_TRUE(ChooseAndWait(n));
        EXPECT_EQ(Host()->ShownFrame(), Host()->Frame(ptText));
        const QString text = Host()->frPreviewText->meMain->toPlainText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("000 The quick brown fox"))) << text.left(40).toStdString();
        EXPECT_TRUE(text.contains(russian));
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
        // The full-window command waits only while a preview is prepared.
        EXPECT_TRUE(w->actPreviewFullScreen->isEnabled());
    }
}

TEST_F(MainWindowPreview, TheRtfLetterShowsAsADocument)
{
    ASSERT_TRUE(OpenFolder(QStringLiteral("Rtf")));
    const int n = Shown(QStringLiteral("letter.rtf"));
    ASSERT_GE(n, 0);
    ASSERT_TRUE(ChooseAndWait(n));
    EXPECT_EQ(Host()->ShownFrame(), Host()->Frame(ptText));
    TNoLinkBrowser *browser = Host()->frPreviewText->reMain;
    EXPECT_TRUE(browser->isVisibleTo(Host()));
    const QString text = browser->toPlainText();
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Письмо\nПривет, мир!"))) << text.left(40).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Hidden title")));
}

TEST_F(MainWindowPreview, TheTenMegabyteLogIsTooLargeYetThumbnailed)
{
    ASSERT_TRUE(OpenFolder(QStringLiteral("Logs")));
    const int n = Shown(QStringLiteral("big.log"));
    ASSERT_GE(n, 0);
    ASSERT_TRUE(ChooseAndWait(n));
    EXPECT_TRUE(Pane()->Controller()->IsTooLarge());
    EXPECT_EQ(Host()->ShownFrame(), Host()->Frame(ptClear));
    EXPECT_EQ(Host()->frPreviewIcon->lblNote->text(), Preview[4]);

    // The thumbnails style: the log's first 4 KiB give its text.
    w->actViewThumbnails->trigger();
    const TFileInfo &log = Files.List[size_t(n)].FileInfo;
    ASSERT_TRUE(WaitUntil([&] { return log.Thumbnail().Received; }));
    EXPECT_FALSE(log.Thumbnail().Broken);
    EXPECT_TRUE(log.Thumbnail().Text.startsWith(QStringLiteral("2023-11-14 22:00:00 [00000000] ")));
}

TEST_F(MainWindowPreview, ThumbnailRunNeverOverlapsAndStartsAgainAfterAPreview)
{
    // Every read of a found file takes 400 ms, so the run's first jobs are still out when the
    // file chosen for the pane reaches it (the list tells the window 300 ms after a click).
    PreviewLink.OnOpenReader = [](int n) -> std::shared_ptr<plendor::FoundFileSource> {
        std::shared_ptr<plendor::FoundFileSource> inner = OpenFoundFileSource(n);
        return inner ? std::make_shared<SlowSource>(std::move(inner), 400) : nullptr;
    };
    TFileListThumbnails *run = List()->Thumbnails();
    // Between the run and the preview: how many jobs are out, and whether one started while the
    // preview was busy with a preview of its own.
    int outstanding = 0, maxOutstanding = 0, startedWhileBusy = 0, abortedByPreview = 0;
    const auto ask = run->OnGetThumbnail;
    run->OnGetThumbnail = [&, ask](int FileNumber, bool &AbortedByPreview) {
        const bool busy = Pane()->Controller()->IsPreviewBusy();
        const bool started = ask(FileNumber, AbortedByPreview);
        if (started) {
            startedWhileBusy += busy;
            maxOutstanding = std::max(maxOutstanding, ++outstanding);
        }
        return started;
    };
    const auto finished = Pane()->OnThumbnailFinished;
    Pane()->OnThumbnailFinished = [&, finished](int FileNumber, bool Result, bool AbortedByPreview) {
        --outstanding;
        abortedByPreview += AbortedByPreview;
        finished(FileNumber, Result, AbortedByPreview);
    };

    ASSERT_TRUE(OpenFolder(QStringLiteral("Text")));
    w->actViewThumbnails->trigger();
    ASSERT_TRUE(WaitUntil([&] { return outstanding > 0; }));
    const int chosen = Shown(QStringLiteral("utf8.txt"));
    ASSERT_TRUE(ChooseAndWait(chosen));
    EXPECT_GE(abortedByPreview, 1);

    // The run starts again from the top and every text gets its thumbnail.
    std::vector<int> texts;
    for (const TShownItem &item : List()->Model()->Items())
        if (Files.List[size_t(item.FileNumber)].FileInfo.strName != QStringLiteral("blank.txt"))
            texts.push_back(item.FileNumber);
    ASSERT_EQ(texts.size(), 4u);
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (int f : texts)
                if (!Files.List[size_t(f)].FileInfo.Thumbnail().Received)
                    return false;
            return !run->IsThumbnailsCreating && run->JobsInFlight() == 0;
        },
        20000));
    for (int f : texts) {
        const TThumbnail &t = Files.List[size_t(f)].FileInfo.Thumbnail();
        EXPECT_FALSE(t.Broken) << Files.List[size_t(f)].FileInfo.strName.toStdString();
        EXPECT_TRUE(t.Text.startsWith(QStringLiteral("000 The quick"))) << t.Text.left(20).toStdString();
    }
    EXPECT_LE(maxOutstanding, 2);
    EXPECT_EQ(startedWhileBusy, 0);
    EXPECT_EQ(outstanding, 0);
}

TEST_F(MainWindowPreview, FullWindowFocusesItsContentAndEscapeClosesOnlyIt)
{
    ASSERT_TRUE(OpenFolder(QStringLiteral("Text")));
    const int n = Shown(QStringLiteral("utf8.txt"));
    ASSERT_TRUE(ChooseAndWait(n));
    List()->setFocus();
    auto *full = w->findChild<TfPreviewFullWindow *>();
    ASSERT_NE(full, nullptr);

    QWidget *focusedInside = nullptr;
    bool thumbnailsRefused = false;
    QTimer::singleShot(0, full, [&] {
        WaitUntil([&] { return full->frPreview->Controller()->PreviewType() == ptText; });
        // Soon after it shows (800 ms on an idle machine) the shown content takes the focus.
        WaitUntil([&] { return QApplication::focusWidget() == full->frPreview->frPreview_main->frPreviewText->meMain; });
        focusedInside = QApplication::focusWidget();
        // While the full window is open the pane makes no thumbnails.
        bool byPreview = false;
        thumbnailsRefused = !Pane()->GetThumbnail(Shown(QStringLiteral("utf8 bom.txt")), byPreview) && byPreview;
        QTest::keyClick(full->frPreview, Qt::Key_Escape);
        if (full->isVisible())
            full->done(0);
    });
    w->actPreviewFullScreen->trigger();
    EXPECT_EQ(focusedInside, full->frPreview->frPreview_main->frPreviewText->meMain);
    EXPECT_TRUE(thumbnailsRefused);
    EXPECT_FALSE(full->isVisible());
    // Escape closed the full window only: the window's own pane still shows the file.
    EXPECT_EQ(Pane()->PreviewedFileIndex(), n);
    EXPECT_EQ(Host()->ShownFrame(), Host()->Frame(ptText));
}

TEST_F(MainWindowPreview, APicturesSizeReachesTheStatusBarAndItsDetails)
{
    const int fat = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(fat, 0);
    ASSERT_TRUE(OpenFolder(QStringLiteral("Pictures\\Holiday 2023"), fat));
    const int beach = Shown(QStringLiteral("beach.jpg"));
    ASSERT_GE(beach, 0);
    QImage original;
    ASSERT_TRUE(original.loadFromData(PreviewLink.GetFileData(beach, 0, PreviewLink.GetFileSize(beach))));
    const QString size = QStringLiteral("%1 x %2").arg(original.width()).arg(original.height());

    // The resolution row says "..." until the size is read, then the picture's own size.
    TfrStatusBar *bar = w->frStatusBar;
    List()->SelectItem(beach);
    auto resolution = [bar]() -> QString {
        const int row = bar->PhotoResolutionPos;
        return row >= 0 && row < StatusRows ? bar->arValues[row]->text() : QString();
    };
    ASSERT_TRUE(WaitUntil([&] { return bar->PhotoResolutionPos >= 0; }));
    EXPECT_EQ(bar->arCaptions[bar->PhotoResolutionPos]->text(), StatusBar[35]);
    EXPECT_TRUE(WaitUntil([&] { return resolution() == size; })) << resolution().toStdString();

    // The properties dialog's Details page: the picture's group with its dimensions.
    QStringList values;
    QTimer::singleShot(0, fProperties, [&] {
        fProperties->SetActivePage(ppDetails);
        WaitUntil(
            [&] {
                values.clear();
                QTreeWidget *list = fProperties->lvDetails;
                for (int g = 0; g < list->topLevelItemCount(); ++g)
                    for (int r = 0; r < list->topLevelItem(g)->childCount(); ++r)
                        values << list->topLevelItem(g)->child(r)->text(1);
                return values.contains(size);
            });
        fProperties->reject();
    });
    w->actProperties->trigger();
    EXPECT_TRUE(values.contains(size)) << values.join(u'|').toStdString();
}

// Going to another folder where nothing is selected empties the pane: the photo shown
// before is no longer what the list shows.
TEST_F(MainWindowPreview, ThePaneFollowsTheTreeToAFolderWithoutSelection)
{
    const int fat = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(fat, 0);
    ASSERT_TRUE(OpenFolder(QStringLiteral("Pictures\\Holiday 2023"), fat));
    const int beach = Shown(QStringLiteral("beach.jpg"));
    ASSERT_TRUE(ChooseAndWait(beach));
    ASSERT_TRUE(OpenFolder(QStringLiteral("Documents"), fat));
    EXPECT_TRUE(WaitUntil([&] { return Host()->ShownFrame() == nullptr && Pane()->PreviewedFileIndex() != beach; }));
    EXPECT_TRUE(List()->SelectionModel()->selectedRows().isEmpty());
    const QString pictures = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
    if (!pictures.isEmpty())
        w->grab().save(pictures + QStringLiteral("/pane-after-folder-change.png"));
}

// Preview in the recovery list shows the row in the window's own pane, switching the pane
// on, and marks it as the list's; removing the row empties the pane.
TEST_F(MainWindowPreview, RecoveryListPreviewShowsInThePane)
{
    const int fat = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(fat, 0);
    ASSERT_TRUE(OpenFolder(QStringLiteral("Pictures\\Holiday 2023"), fat));
    const int beach = Shown(QStringLiteral("beach.jpg"));
    List()->SelectItem(beach);
    // The file list hands its selection to the pane after a pause: wait for that, as a user
    // does before turning to the recovery list.
    ASSERT_TRUE(WaitUntil([&] { return Pane()->PreviewedFileIndex() == beach && w->actAddToRecoveryList->isEnabled(); }))
        << "the pane never showed the selected beach.jpg";
    w->actAddToRecoveryList->trigger();
    if (!w->actRecoveryList->isChecked())
        w->actRecoveryList->trigger();
    w->actPreview->trigger();  // the pane off
    ASSERT_FALSE(w->actPreview->isChecked());

    auto *recoveryList = static_cast<TfrRecoveryList *>(w->frRecoveryList);
    recoveryList->SelectFileNumber(beach);
    recoveryList->CheckActionsEnabled();
    ASSERT_TRUE(recoveryList->actPreview->isEnabled());
    recoveryList->actPreview->trigger();
    EXPECT_TRUE(w->actPreview->isChecked());
    EXPECT_TRUE(Pane()->isVisible());
    TPreviewController *c = Pane()->Controller();
    EXPECT_TRUE(WaitUntil([&] { return c->PreviewType() == ptImage && !c->IsPrepearing() && Host()->ShownFrame(); }));
    EXPECT_EQ(Pane()->PreviewedFileIndex(), beach);
    EXPECT_TRUE(Pane()->IsRecoveryListPreview());
    auto *full = w->findChild<TfPreviewFullWindow *>();
    EXPECT_TRUE(!full || !full->isVisible());
    const QString pictures = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
    if (!pictures.isEmpty())
        w->grab().save(pictures + QStringLiteral("/recovery-list-preview.png"));

    recoveryList->actDelete->trigger();
    EXPECT_EQ(Host()->ShownFrame(), nullptr);
    EXPECT_FALSE(Pane()->IsRecoveryListPreview());
}

// The photo of the status bar gives way to the drive's picture while a recovery runs and
// comes back when it ends.
TEST_F(MainWindowPreview, ThePhotoComesBackAfterARecovery)
{
    const int fat = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(fat, 0);
    ASSERT_TRUE(OpenFolder(QStringLiteral("Pictures\\Holiday 2023"), fat));
    const int beach = Shown(QStringLiteral("beach.jpg"));
    ASSERT_TRUE(ChooseAndWait(beach));
    TfrStatusBar *bar = w->frStatusBar;
    ASSERT_TRUE(WaitUntil([&] { return bar->imgMain->isVisible(); })) << "the photo in the status bar";
    bool photoDuring = true;
    w->OpenSlots.RecoveryMaster = [&](TRecoverySender, bool) { photoDuring = bar->imgMain->isVisible(); };
    w->CheckActionsEnabled();
    w->actRecovery->trigger();
    EXPECT_FALSE(photoDuring);
    EXPECT_TRUE(bar->imgMain->isVisible());
    EXPECT_EQ(bar->IconIndex(), -1);
}

// Files whose data the image does not hold: a live picture of a cut NTFS copy whose data lies
// past the end, and a deleted picture whose first cluster another picture took on a volume
// written with mkfs.vfat and mtools. The list, the status bar and the pane give the prognosis
// and the reason the save gives; the pane shows nothing of another file's bytes.
TEST_F(MainWindowPreview, FilesTheImageDoesNotHoldSayWhyWhereverTheyAreShown)
{
    if (!plendor::test::haveFixture(QStringLiteral("ntfs-cut.img")))
        GTEST_SKIP() << "fixture ntfs-cut.img missing";
    if (!plendor::test::HaveTools({QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"), QStringLiteral("mdel")}))
        GTEST_SKIP() << "mkfs.vfat or mtools is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto mount = [&](const QString &Image) {
        w->RunCommand(QStringLiteral("dsk_file ") + Image);
        for (int i = 0; i < Drives.Count(); ++i)
            if (Drives.List[size_t(i)].Drive == Image)
                return i;
        return -1;
    };
    const auto picture = [&](const char *Name) {
        const QString folder = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            w->grab().save(folder + QLatin1Char('/') + QLatin1String(Name));
    };
    // Every row the status bar shows, caption and value.
    const auto statusText = [&] {
        QStringList rows;
        for (int r = 0; r < StatusRows; ++r)
            rows << w->frStatusBar->arCaptions[r]->text() + u' ' + w->frStatusBar->arValues[r]->text();
        return rows.join(u'\n');
    };
    const auto expectWhy = [&](int n, const QString &Why) {
        EXPECT_EQ(FileSubItem(n, 2, false), e_Files[4]) << "the list's prognosis";
        ASSERT_TRUE(ChooseAndWait(n));
        EXPECT_EQ(Host()->ShownFrame(), static_cast<TPreviewFrame *>(Host()->frPreviewIcon));
        EXPECT_EQ(Host()->frPreviewIcon->lblNote->text(), FormatText(Preview[7], {Why}));
        EXPECT_TRUE(Host()->frPreviewIcon->lblNote->isVisible());
        // The status bar gives the prognosis and the reason (its label cuts it where the
        // window is narrow).
        const QString reason = FormatText(e_Files[17], {Why});
        EXPECT_TRUE(WaitUntil([&] {
            for (const TStatusItem &item : w->frStatusBar->StatusItems())
                if (item.sCaption == reason)
                    return true;
            return false;
        })) << statusText().toStdString();
        EXPECT_TRUE(statusText().contains(StatusBar[25] + u' ' + e_Files[4])) << statusText().toStdString();
        EXPECT_EQ(w->frStatusBar->PhotoResolutionPos, -1) << "no size to wait for";
    };

    // The first 6 MiB of ntfs-cut.img: Pictures/beach.jpg, live, has its data from byte
    // 6119424 on.
    const QString cut = dir.filePath(QStringLiteral("ntfs-cut head.img"));
    {
        QFile in(plendor::test::fixturePath(QStringLiteral("ntfs-cut.img"))), out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(in.read(6 << 20)), 6 << 20);
    }
    const int ntfs = mount(cut);
    ASSERT_GE(ntfs, 0);
    ASSERT_TRUE(OpenFolder(QStringLiteral("Pictures"), ntfs));
    const int beach = Shown(QStringLiteral("beach.jpg"));
    ASSERT_GE(beach, 0);
    // The list in details, with its prognosis column in sight.
    w->actViewDetails->trigger();
    w->resize(1400, 800);
    const QString pastEnd = FoundFileDataProblem(beach);
    ASSERT_TRUE(pastEnd.contains(QLatin1String("past the end"))) << pastEnd.toStdString();
    expectWhy(beach, pastEnd);
    picture("cut-image-list-and-pane.png");

    // Photos/taken.png deleted, then taker.png written into the root: it takes the
    // deleted file's clusters, and the deleted entry stays.
    const QString stick = dir.filePath(QStringLiteral("taken.img"));
    qputenv("MTOOLS_SKIP_CHECK", "1");
    const auto png = [&](const QString &Path, Qt::GlobalColor Colour) {
        QImage i(320, 200, QImage::Format_RGB32);
        i.fill(Colour);
        return i.save(Path, "PNG");
    };
    ASSERT_TRUE(png(dir.filePath(QStringLiteral("taken.png")), Qt::darkCyan));
    ASSERT_TRUE(png(dir.filePath(QStringLiteral("taker.png")), Qt::darkRed));
    ASSERT_TRUE(plendor::test::RunTool(QStringLiteral("mkfs.vfat"), {QStringLiteral("-C"), QStringLiteral("-F"), QStringLiteral("16"), stick, QStringLiteral("16384")}).Ok);
    const auto mtools = [&](const QString &Tool, const QStringList &Args) {
        return plendor::test::RunTool(Tool, QStringList{QStringLiteral("-i"), stick} + Args).Ok;
    };
    ASSERT_TRUE(mtools(QStringLiteral("mmd"), {QStringLiteral("::/Photos")}));
    ASSERT_TRUE(mtools(QStringLiteral("mcopy"), {dir.filePath(QStringLiteral("taken.png")), QStringLiteral("::/Photos/taken.png")}));
    ASSERT_TRUE(mtools(QStringLiteral("mdel"), {QStringLiteral("::/Photos/taken.png")}));
    ASSERT_TRUE(mtools(QStringLiteral("mcopy"), {dir.filePath(QStringLiteral("taker.png")), QStringLiteral("::/taker.png")}));
    const int fat = mount(stick);
    ASSERT_GE(fat, 0);
    ASSERT_TRUE(OpenFolder(QStringLiteral("Photos"), fat));
    int taken = -1;
    for (const TShownItem &item : List()->Model()->Items())
        if (Files.List[size_t(item.FileNumber)].FileInfo.blnDeleted
            && Files.List[size_t(item.FileNumber)].FileInfo.strName.endsWith(QLatin1String("aken.png")))
            taken = item.FileNumber;
    ASSERT_GE(taken, 0);
    const QString written = FoundFileDataProblem(taken);
    ASSERT_TRUE(written.contains(QLatin1String("belongs to another file"))) << written.toStdString();
    expectWhy(taken, written);
    picture("taken-first-cluster-pane.png");
}

// A compressed bitmap (ntfs-compressed.img, ntfs-3g's compression) whose first LZNT1 unit was
// damaged in a copy of the image: the pane shows no picture made of zeros, it says which unit
// could not be decompressed.
TEST_F(MainWindowPreview, CompressionUnitThatDoesNotDecompressIsSaidInThePane)
{
    if (!plendor::test::haveFixture(QStringLiteral("ntfs-compressed.img")))
        GTEST_SKIP() << "fixture ntfs-compressed.img missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("packed.img"));
    ASSERT_TRUE(QFile::copy(plendor::test::fixturePath(QStringLiteral("ntfs-compressed.img")), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    w->RunCommand(QStringLiteral("dsk_file ") + copy);
    int drive = -1;
    for (int i = 0; i < Drives.Count(); ++i)
        if (Drives.List[size_t(i)].Drive == copy && Drives.List[size_t(i)].DriveSystem == dsNTFS)
            drive = i;
    ASSERT_GE(drive, 0);
    ASSERT_TRUE(OpenFolder(QStringLiteral("Compressed"), drive));
    const int bmp = Shown(QStringLiteral("plain.bmp"), true);
    ASSERT_GE(bmp, 0);
    // Its first unit's packed bytes, where its runs put them: a chunk header of 0xFFFF there.
    TStreamMap map;
    ASSERT_EQ(NTFS.GetStreamMap(Files.List[size_t(bmp)], -1, map), TNTFS::TStreamFind::Found);
    ASSERT_FALSE(map.Runs.empty());
    ASSERT_FALSE(map.Runs.front().Sparse());
    const TDriveInfo &d = Drives.List[size_t(drive)];
    const qint64 at = (d.FirstSector + map.Runs.front().LCN * TNTFS::GetSectorsPerCluster(d)) * d.BytesPerSector;
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(at));
        ASSERT_EQ(f.write(QByteArray("\xFF\xFF", 2)), 2);
    }
    ASSERT_TRUE(ChooseAndWait(bmp));
    EXPECT_EQ(Host()->ShownFrame(), static_cast<TPreviewFrame *>(Host()->frPreviewIcon));
    EXPECT_EQ(Host()->frPreviewIcon->lblNote->text(),
              FormatText(Preview[7], {QStringLiteral("its compression unit at byte 0 (bytes 0 to 65535) could not be "
                                                     "decompressed")}));
}

// A camera's card emptied the way Windows empties one (make_card.py): the photos' entries
// kept only the low half of their first cluster, which points into a deleted video's old
// bytes. Chosen in the list, each photo is previewed from where it was written, and the bytes
// the pane reads are the photo's; so for a photo of a deleted folder found at its high half.
TEST_F(MainWindowPreview, PhotosOfACardEmptiedByWindowsShowFromWhereTheyWereWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("card.img"));
    std::vector<plendor::test::TCardFile> record;
    const QString why = plendor::test::MakeCardImage(image, record);
    if (why.contains(QLatin1String("not installed")))
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    const int card = MountFile(image);
    ASSERT_GE(card, 0);
    w->actViewDetails->trigger();
    w->resize(1400, 800);
    const struct {
        const char *Folder, *Tail, *Path;
    } cases[] = {
        {"DCIM", "MG_0003.jpg", "DCIM/IMG_0003.JPG"},
        {"DCIM\\?00TRIP", "MG_0102.jpg", "DCIM/100TRIP/IMG_0102.JPG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path);
        QString sha;
        for (const plendor::test::TCardFile &f : record)
            if (f.Path == QLatin1String(c.Path))
                sha = f.Sha256;
        ASSERT_FALSE(sha.isEmpty());
        ASSERT_TRUE(OpenFolder(QString::fromLatin1(c.Folder), card));
        int n = -1;
        for (const TShownItem &item : List()->Model()->Items())
            if (Files.List[size_t(item.FileNumber)].FileInfo.blnDeleted
                && Files.List[size_t(item.FileNumber)].FileInfo.strName.endsWith(QLatin1String(c.Tail)))
                n = item.FileNumber;
        ASSERT_GE(n, 0);
        ASSERT_TRUE(ChooseAndWait(n));
        TPreviewController *pc = Pane()->Controller();
        ASSERT_TRUE(WaitUntil([&] { return pc->PreviewType() == ptImage && !pc->IsPrepearing(); }));
        EXPECT_EQ(Host()->ShownFrame(), static_cast<TPreviewFrame *>(Host()->frPreviewImage));
        EXPECT_TRUE(WaitUntil([&] { return Host()->frPreviewImage->FullSize() == QSize(320, 240); }))
            << "the photo never showed";
        EXPECT_NE(FileSubItem(n, 2, false), e_Files[4]) << "the list's prognosis";
        // The bytes the pane reads.
        const std::shared_ptr<plendor::FoundFileSource> source = PreviewLink.OpenReader(n);
        ASSERT_TRUE(source);
        QByteArray bytes(qsizetype(source->Size()), '\0');
        ASSERT_EQ(source->Read(0, bytes.data(), size_t(bytes.size())).Bytes, size_t(bytes.size()));
        EXPECT_EQ(plendor::test::sha256(bytes).toStdString(), sha.toStdString());
    }
    const QString folder = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        w->grab().save(folder + QStringLiteral("/card-deleted-folder-photo.png"));
}


// Long pages go into their views by parts: a web page, a mail whose body is that page, a
// long RTF letter (all written to a volume with mkfs.vfat and mtools) and a long document
// each open at their top once every part is in, as plain text does.
TEST_F(MainWindowPreview, LongPagesOpenAtTheirTop)
{
    if (!plendor::test::HaveTools({QStringLiteral("mkfs.vfat"), QStringLiteral("mmd"), QStringLiteral("mcopy")}))
        GTEST_SKIP() << "mkfs.vfat or mtools is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray page = "<html><head><title>A long page</title></head><body><h1>Top of the page</h1>";
    for (int i = 0; i < 600; ++i) {
        page += "<h3>Section " + QByteArray::number(i) + "</h3><p>";
        for (int k = 0; k < 4; ++k)
            page += "Text of a long manual page that fills its section with words. ";
        page += "</p>";
        if (i % 10 == 0)
            page += "<pre>code line one\ncode line two</pre><table border=1><tr><td>cell</td><td>"
                    + QByteArray::number(i) + "</td></tr></table>";
    }
    page += "<p>End of the page</p></body></html>";
    const QByteArray mail = "From: a@example.com\r\nTo: b@example.com\r\nSubject: A long page\r\nMIME-Version: 1.0\r\n"
                            "Content-Type: text/html; charset=utf-8\r\n\r\n"
                            + page;
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Top of the letter\\par ";
    for (int i = 0; i < 3000; ++i)
        rtf += "Line " + QByteArray::number(i) + " of a long letter, long enough to show in parts.\\par ";
    rtf += "End of the letter}";
    const QString stick = dir.filePath(QStringLiteral("long pages.img"));
    ASSERT_TRUE(plendor::test::RunTool(QStringLiteral("mkfs.vfat"), {QStringLiteral("-C"), stick, QStringLiteral("8192")}).Ok);
    qputenv("MTOOLS_SKIP_CHECK", "1");
    ASSERT_TRUE(plendor::test::RunTool(QStringLiteral("mmd"), {QStringLiteral("-i"), stick, QStringLiteral("::/Long")}).Ok);
    for (const auto &[name, bytes] : {std::pair{"manual.html", page}, std::pair{"page.eml", mail}, std::pair{"letter.rtf", rtf}}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        ASSERT_TRUE(plendor::test::RunTool(QStringLiteral("mcopy"),
                                           {QStringLiteral("-i"), stick, f.fileName(), QStringLiteral("::/Long/") + QString::fromLatin1(name)})
                        .Ok);
    }
    const int fat = MountFile(stick);
    ASSERT_GE(fat, 0);
    const int documents = plendor::test::haveFixture(QStringLiteral("preview-documents.img"))
                              ? Mount(QStringLiteral("preview-documents.img"))
                              : -1;

    const struct {
        const char *Folder, *Name;
        bool OnDocuments;
        std::function<QTextEdit *()> View;
        const char *Top, *End;
    } cases[] = {
        {"Long", "manual.html", false, [&] { return Host()->frPreviewHtml->hvMain; }, "Top of the page", "End of the page"},
        {"Long", "page.eml", false, [&] { return Host()->frPreviewMail->hvMain; }, "Top of the page", "End of the page"},
        {"Long", "letter.rtf", false, [&] { return Host()->frPreviewText->reMain; }, "Top of the letter", "End of the letter"},
        {"Docs", "big.docx", true, [&]() -> QTextEdit * { return Host()->Frame(ptDocument)->Widget()->findChild<QTextEdit *>(); },
         "00000 Lorem ipsum", "59999 Lorem ipsum"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.OnDocuments && documents < 0)
            continue;  // the documents fixture is missing
        ASSERT_TRUE(OpenFolder(QString::fromLatin1(c.Folder), c.OnDocuments ? documents : fat));
        const int n = Shown(QString::fromLatin1(c.Name));
        ASSERT_GE(n, 0);
        ASSERT_TRUE(ChooseAndWait(n));
        QTextEdit *view = c.View();
        ASSERT_NE(view, nullptr);
        const auto *feeder = view->findChild<TDocumentFeeder *>();
        ASSERT_TRUE(WaitUntil([&] {
            return view->isVisible() && view->toPlainText().contains(QLatin1String(c.End))
                   && !(feeder && feeder->IsFeeding());
        })) << "every part is in";
        EXPECT_TRUE(view->toPlainText().startsWith(QLatin1String(c.Top))) << view->toPlainText().left(40).toStdString();
        EXPECT_GT(view->verticalScrollBar()->maximum(), 0) << "the page is longer than the view";
        EXPECT_EQ(view->verticalScrollBar()->value(), 0) << "the view left the top";
        EXPECT_EQ(view->cursorForPosition(QPoint(0, 0)).block().position(), 0) << "the view shows the start";
        const QString shots = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            w->grab().save(shots + QStringLiteral("/long-") + QString::fromLatin1(c.Name) + QStringLiteral(".png"));
    }
}

}  // namespace

// A card emptied the way Windows empties one: two deleted photos lost the high halves of their
// first clusters, and the low half of each names a cluster a live photo holds. The search finds
// both photos' starts for either entry; picking one in the first-cluster dialog opened from the
// preview shows that photo in the preview at once, and picking the other shows the other.
TEST_F(MainWindowPreview, EachFirstClusterPickedFromThePreviewShowsAtOnce)
{
    if (!plendor::test::HaveTools({QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"), QStringLiteral("mdel")}))
        GTEST_SKIP() << "mkfs.vfat or mtools is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = dir.filePath(QStringLiteral("card.img"));
    {
        QFile f(card);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(70) << 20));
    }
    // 512-byte clusters: the data area begins at cluster 2 (the root), the first file at 3.
    ASSERT_TRUE(plendor::test::RunTool(QStringLiteral("mkfs.vfat"), {QStringLiteral("-F"), QStringLiteral("32"),
                                                                     QStringLiteral("-s"), QStringLiteral("1"), card})
                    .Ok);
    qputenv("MTOOLS_SKIP_CHECK", "1");
    auto photo = [](QSize Size, Qt::GlobalColor Colour) {
        QImage picture(Size, QImage::Format_RGB32);
        picture.fill(Colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG");
        return bytes;
    };
    const Int64 clusterBytes = 512;
    const QByteArray live = photo({320, 240}, Qt::darkGreen);
    // Each file lands right after the one before: the fillers put the two photos at clusters
    // 0x10003 and 0x20003, whose low half is 3, where the live photo begins.
    const Int64 liveClusters = (live.size() + clusterBytes - 1) / clusterBytes;
    const struct {
        const char *Name;
        QByteArray Data;
    } files[] = {
        {"LIVE.JPG", live},
        {"FILL1.BIN", QByteArray((0x10003 - 3 - liveClusters) * clusterBytes, 'F')},
        {"BLUE.JPG", photo({200, 100}, Qt::blue)},
        {"FILL2.BIN", QByteArray(0, 'G')},
        {"RED.JPG", photo({160, 120}, Qt::red)},
    };
    Int64 next = 3;
    for (const auto &file : files) {
        QByteArray data = file.Data;
        if (QLatin1String(file.Name) == QLatin1String("FILL2.BIN"))
            data = QByteArray((0x20003 - next) * clusterBytes, 'G');
        const QString local = dir.filePath(QString::fromLatin1(file.Name));
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(data) == data.size());
        f.close();
        ASSERT_TRUE(plendor::test::RunTool(QStringLiteral("mcopy"),
                                           {QStringLiteral("-i"), card, local, QStringLiteral("::/") + QLatin1String(file.Name)})
                        .Ok);
        next += (data.size() + clusterBytes - 1) / clusterBytes;
    }
    ASSERT_TRUE(plendor::test::RunTool(QStringLiteral("mdel"), {QStringLiteral("-i"), card, QStringLiteral("::/BLUE.JPG"),
                                                                QStringLiteral("::/RED.JPG")})
                    .Ok);
    // Windows clears the high half (bytes 20-21) of a deleted short entry.
    {
        QFile f(card);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray boot = f.read(512);
        const qint64 reserved = qFromLittleEndian<quint16>(boot.constData() + 14);
        const qint64 fatSectors = qFromLittleEndian<quint32>(boot.constData() + 36);
        const qint64 root = (reserved + uchar(boot[16]) * fatSectors) * 512;
        ASSERT_TRUE(f.seek(root));
        QByteArray entries = f.read(512);
        int cleared = 0;
        for (qsizetype at = 0; at + 32 <= entries.size(); at += 32)
            if (uchar(entries[at]) == 0xE5 && entries[at + 11] != 0x0F) {
                entries[at + 20] = entries[at + 21] = 0;
                ++cleared;
            }
        ASSERT_EQ(cleared, 2);
        ASSERT_TRUE(f.seek(root) && f.write(entries) == entries.size());
    }

    const int drive = MountFile(card);
    ASSERT_GE(drive, 0);
    w->resize(1400, 800);
    TTreeNode *root = Folders.GetDriveRootNode(drive);
    ASSERT_TRUE(root);
    w->SelectNode(root);
    w->Analyse(root->Data, false, false, false, root);
    ASSERT_TRUE(plendor::test::WaitFor("the card's five entries in the list", [&] { return List()->Model()->rowCount() >= 5; }));
    int red = -1;
    for (const TShownItem &item : List()->Model()->Items()) {
        const TFileInfo &f = Files.List[size_t(item.FileNumber)].FileInfo;
        if (f.blnDeleted && f.strName.endsWith(QLatin1String("ED.jpg")))
            red = item.FileNumber;
    }
    ASSERT_GE(red, 0);
    ASSERT_TRUE(ChooseAndWait(red));
    TPreviewController *pc = Pane()->Controller();
    ASSERT_TRUE(plendor::test::WaitFor("the first candidate's photo", [&] {
        return pc->PreviewType() == ptImage && !pc->IsPrepearing() && Host()->frPreviewImage->FullSize().isValid();
    }));
    ASSERT_TRUE(Pane()->actChangeFirstCluster->isVisible());
    ASSERT_EQ(Files.List[size_t(red)].FileInfo.FirstClusters(), (std::vector<Int64>{0x10003, 0x20003, 3}));

    TfChangeFirstCluster dialog(w.get());
    TfChangeFirstCluster *previous = fChangeFirstCluster;
    fChangeFirstCluster = &dialog;
    QStringList shown;
    const QString folder = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(plendor::test::WaitFor("the dialog to show", [&] { return dialog.isVisible(); }));
        const struct {
            int Row;
            QSize Size;
            const char *Picture;
        } picks[] = {{1, {160, 120}, "first-cluster-second.png"}, {0, {200, 100}, "first-cluster-first.png"}};
        for (const auto &pick : picks) {
            const QRect row = dialog.lbClusters->visualItemRect(dialog.lbClusters->item(pick.Row));
            QTest::mouseClick(dialog.lbClusters->viewport(), Qt::LeftButton, {}, row.center());
            EXPECT_TRUE(plendor::test::WaitFor("the preview to show the picked candidate's photo", [&] {
                return !pc->IsPrepearing() && !pc->tmrPreview->isActive()
                       && Host()->frPreviewImage->FullSize() == pick.Size;
            }));
            shown << QStringLiteral("%1x%2").arg(Host()->frPreviewImage->FullSize().width())
                         .arg(Host()->frPreviewImage->FullSize().height());
            if (!folder.isEmpty()) {
                QImage both(w->size() + QSize(dialog.width() + 8, 0), QImage::Format_RGB32);
                both.fill(Qt::white);
                QPainter p(&both);
                p.drawPixmap(0, 0, w->grab());
                p.drawPixmap(w->width() + 8, 0, dialog.grab());
                p.end();
                both.save(folder + QLatin1Char('/') + QLatin1String(pick.Picture));
            }
        }
        dialog.btnOk->click();
    });
    Pane()->actChangeFirstCluster->trigger();
    fChangeFirstCluster = previous;
    EXPECT_EQ(shown, (QStringList{QStringLiteral("160x120"), QStringLiteral("200x100")}));
    EXPECT_EQ(Files.List[size_t(red)].FileInfo.FirstCluster, 0x10003) << "the list keeps the last pick";
}
