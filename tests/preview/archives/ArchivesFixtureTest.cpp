// The archives of preview-archives.img browsed the way the program does it: the volume
// analysed, each archive previewed in the pane, listed by the released decoding helper
// through READ from the engine's found-file reader, and shown by the archive frame; the
// file list's thumbnails through the same road.
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "preview/frames/uPreviewArchive.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/uFoundFileReaderSource.h"
#include "preview/uPreviewLink.h"
#include "preview/uThumbnailStore.h"
#include "tests/preview/PreviewFixture.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

const QString kImage = QStringLiteral("preview-archives.img");

// Counts what the helper reads of a found file.
class CountingSource final : public plendor::FoundFileSource {
public:
    explicit CountingSource(std::shared_ptr<plendor::FoundFileSource> inner)
        : FoundFileSource(inner->Size()), m_inner(std::move(inner))
    {
    }
    std::atomic<int> Reads{0};
    std::atomic<qint64> Bytes{0};

protected:
    plendor::SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        ++Reads;
        const plendor::SourceRead r = m_inner->Read(offset, buffer, length);
        Bytes += qint64(r.Bytes);
        return r;
    }

private:
    std::shared_ptr<plendor::FoundFileSource> m_inner;
};

class ArchivesFixtureTest : public PreviewFixture {
protected:
    static void SetUpTestSuite()
    {
        PreviewFixture::SetUpTestSuite();
        // The strip's texts ("Items: %s", "View: %s") come from the English files.
        SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("resources/Language")));
        LoadCommonLanguageFile(BaseLanguageName());
        LoadMainLanguageFile(BaseLanguageName());
    }

    void SetUp() override
    {
        if (!MountFixture(kImage))
            GTEST_SKIP() << "preview-archives.img fixture not built";
        PreviewLink.OnOpenReader = [this](int n) -> std::shared_ptr<plendor::FoundFileSource> {
            auto inner = OpenFoundFileSource(n);
            if (!inner)
                return nullptr;
            auto counting = std::make_shared<CountingSource>(inner);
            Opened[n] = counting;
            return counting;
        };
        OpenPane();
    }

    static int Find(const QString &name) { return PreviewFixture::Find(name, std::nullopt); }

    TPreviewType Preview(const QString &name)
    {
        PreviewShown(name, std::nullopt);
        return Pane->Controller()->PreviewType();
    }

    TfrPreviewArchive *Frame() const { return Pane->frPreview_main->frPreviewArchive; }

    QStringList ShownNames() const
    {
        QStringList out;
        TArchiveModel *m = Frame()->Model;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, 0), Qt::DisplayRole).toString();
        return out;
    }

    std::map<int, std::shared_ptr<CountingSource>> Opened;
};

TEST_F(ArchivesFixtureTest, EveryFormatListsItsTopLevel)
{
    const QStringList zipTop = {"Pictures", "zebra", "a.txt", "a.txt", "B.txt"};
    const QStringList treeTop = {"docs", "Pictures", "a.txt", "B.txt"};
    const QStringList flatTop = {"docs", "a.txt", "B.txt"};
    const struct {
        const char *Name;
        QStringList Top;  // the first rows shown
    } cases[] = {
        {"tree.zip", zipTop},
        {"many.zip", {"f00000.txt", "f00001.txt"}},  // 10,000 entries in a folder without its own entry
        {"tree.jar", zipTop},
        {"tree.xpi", zipTop},
        {"renamed.7z", zipTop},  // a zip under a 7z name: the content decides
        {"plain.7z", treeTop},
        {"tree.tar", treeTop},
        {"tree.tgz", treeTop},
        {"tree.tbz2", treeTop},
        {"xztree.tar", treeTop},  // an xz-compressed tar
        {"tree.cpio", flatTop},
        {"tree.xar", flatTop},
        {"tree.deb", {"a.txt", "B.txt"}},
        {"tree.cab", {"a.txt", "B.txt"}},
        {"stored.lzh", {"data.bin", "notes.txt"}},
        {"tree.rar", flatTop},
        {"notes.txt.gz", {"File 1.txt"}},  // a gzip without a stored name
        {"notes.txt.bz2", {"File 1.txt"}},
        {"xznotes.txt.lzma", {"File 1.txt"}},  // an xz stream
        {"notes.txt.lzma", {"File 1.txt"}},
        {"notes.txt.z", {"File 1.txt"}},
        {"locked.zip", flatTop},  // encrypted entries, a plain listing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(Preview(QString::fromUtf8(c.Name)), ptArchive);
        EXPECT_TRUE(Frame()->pnPassword->isHidden());
        EXPECT_FALSE(Pane->pnArchive->isHidden());
        EXPECT_EQ(ShownNames().mid(0, c.Top.size()), c.Top);
        if (QByteArray(c.Name) == "many.zip")
            EXPECT_EQ(Frame()->Model->rowCount(), 10000);
        // Read only through the helper's READ requests: nothing was preloaded for it.
        const int n = Find(QString::fromUtf8(c.Name));
        ASSERT_TRUE(Opened.count(n));
        EXPECT_GT(Opened[n]->Reads.load(), 0);
    }
}

TEST_F(ArchivesFixtureTest, AnIsoImageListsThroughTheArchiveFramesRecipe)
{
    // "iso" is no key of the archive table; a carved or renamed image reaches the frame by
    // another name, and the content decides.
    const int n = Find(QStringLiteral("tree.iso"));
    ASSERT_GE(n, 0);
    TfrPreviewArchive frame(nullptr);
    const TPreviewRecipe recipe = frame.PreviewRecipe(TPreviewTable::Archive, QStringLiteral("iso"));
    ASSERT_TRUE(recipe.Prepare);
    ASSERT_EQ(recipe.Preload, kReadThroughSource);
    TPreviewInput in;
    in.FileIndex = n;
    in.FileName = QStringLiteral("tree.iso");
    in.Key = QStringLiteral("iso");
    in.Table = TPreviewTable::Archive;
    in.Source = OpenFoundFileSource(n);
    plendor::CancelToken token;
    ASSERT_TRUE(frame.Show(in, recipe.Prepare(in, token)));
    QStringList names;
    for (int r = 0; r < frame.Model->rowCount(); ++r)
        names << frame.Model->data(frame.Model->index(r, 0), Qt::DisplayRole).toString();
    EXPECT_EQ(names, (QStringList{"docs", "Pictures", "a.txt", "B.txt"}));
}

TEST_F(ArchivesFixtureTest, AnInstallerDatabaseListsItsStreamsByTheirNames)
{
    ASSERT_EQ(Preview(QStringLiteral("setup.msi")), ptArchive);
    const QStringList names = ShownNames();
    EXPECT_TRUE(names.contains(QStringLiteral("Payload")));
    EXPECT_TRUE(names.contains(QStringLiteral("!_StringPool")));  // a table, its name unpacked
    EXPECT_TRUE(names.contains(QStringLiteral("SummaryInformation")));  // without its control character
}

TEST_F(ArchivesFixtureTest, NamesAreCleanAndTheEntryTypeMakesFolders)
{
    ASSERT_EQ(Preview(QStringLiteral("tree.zip")), ptArchive);
    const QStringList names = ShownNames();
    EXPECT_TRUE(names.contains(QStringLiteral("evilgpj.exe")));      // the override is gone
    EXPECT_TRUE(names.contains(QStringLiteral("bell[31mred.txt")));  // so are BEL and ESC
    TArchiveModel *m = Frame()->Model;
    const int readme = int(names.indexOf(QStringLiteral("readme")));
    ASSERT_GE(readme, 0);
    const TArchiveEntry &e = m->Entries()[std::size_t(m->EntryOfRow(readme))];
    EXPECT_FALSE(e.IsFolder);
    EXPECT_EQ(e.iSize, 0);
}

TEST_F(ArchivesFixtureTest, FoldersOpenAndCloseAndTheSelectionIsReported)
{
    ASSERT_EQ(Preview(QStringLiteral("tree.zip")), ptArchive);
    TfrPreviewArchive *f = Frame();
    f->ChangeViewStyle(1);
    QTreeView *view = f->lvMain;
    view->setFocus();
    view->setCurrentIndex(f->Model->index(0, 0));  // Pictures
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(ShownNames(), (QStringList{"..", "Old", "photo.jpg", "photo2.jpg"}));

    // ".." with the two files: two items, the two files' size.
    QItemSelectionModel *sel = view->selectionModel();
    sel->clearSelection();
    for (int r : {0, 2, 3})
        sel->select(f->Model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // 5,003 and 7,003 bytes.
    EXPECT_TRUE(Pane->lblArchiveInfo->text().startsWith(QStringLiteral("Items: 2, size: 11.72")))
        << Pane->lblArchiveInfo->text().toStdString();

    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(sel->selectedRows().size(), 4);

    view->doubleClicked(f->Model->index(1, 0));  // Old
    EXPECT_EQ(ShownNames(), (QStringList{"..", "scan.png"}));
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(f->Model->ShownDir(), -1);
    EXPECT_EQ(ShownNames().front(), QStringLiteral("Pictures"));
    EXPECT_EQ(view->currentIndex().row(), 0);  // back on the folder left

    // Styles cycle 0, 2, 3, 1.
    f->ChangeViewStyle(0);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        f->SetNextViewStyle();
        seen.push_back(f->ViewStyle());
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 1, 0}));
}

TEST_F(ArchivesFixtureTest, ThePanesStyleCommandsAndCountFollowTheFrame)
{
    ASSERT_EQ(Preview(QStringLiteral("tree.zip")), ptArchive);
    TfrPreviewArchive *f = Frame();
    const struct {
        QAction *Action;
        int Style;
    } styles[] = {
        {Pane->actArchiveLargeIcons, 0},
        {Pane->actArchiveDetails, 1},
        {Pane->actArchiveIcons, 2},
        {Pane->actArchiveList, 3},
    };
    for (const auto &st : styles) {
        SCOPED_TRACE(st.Style);
        st.Action->trigger();
        EXPECT_EQ(f->ViewStyle(), st.Style);
        EXPECT_TRUE(st.Action->isChecked());
        EXPECT_EQ(Pane->pmArchive->defaultAction(), st.Action);
        EXPECT_EQ(Pane->tbtnArchiveView->toolTip(), QStringLiteral("View: ") + st.Action->text());
    }
    // The button takes the next style, and the frame's own change shows on the pane.
    f->ChangeViewStyle(0);
    EXPECT_TRUE(Pane->actArchiveLargeIcons->isChecked());
    Pane->tbtnArchiveView->click();
    EXPECT_EQ(f->ViewStyle(), 2);
    EXPECT_TRUE(Pane->actArchiveIcons->isChecked());

    // Both lists open the pane's style menu.
    EXPECT_EQ(f->lvMain->contextMenuPolicy(), Qt::CustomContextMenu);

    // Nothing selected: the shown folder; a mirrored strip gives the count only.
    f->lvMain->clearSelection();
    f->lvMain->selectAll();
    f->lvMain->clearSelection();
    const QString items = QStringLiteral("Items: %1").arg(f->Model->rowCount());  // the top level has no ".."
    EXPECT_TRUE(Pane->lblArchiveInfo->text().startsWith(items + QStringLiteral(", size: ")))
        << Pane->lblArchiveInfo->text().toStdString();
    EXPECT_EQ(Pane->lblArchiveInfo->toolTip(), Pane->lblArchiveInfo->text());
    blnRightToLeft = true;
    f->lvMain->selectAll();
    blnRightToLeft = false;
    EXPECT_EQ(Pane->lblArchiveInfo->text(), items);

    // A damaged archive hides the strip; the next good one brings it back.
    ASSERT_EQ(Preview(QStringLiteral("cut.zip")), ptArchive);
    EXPECT_TRUE(Pane->pnArchive->isHidden());
    ASSERT_EQ(Preview(QStringLiteral("tree.zip")), ptArchive);
    EXPECT_FALSE(Pane->pnArchive->isHidden());
}

TEST_F(ArchivesFixtureTest, LockedAndUnreadableArchivesSayWhich)
{
    const struct {
        const char *Name;
        bool Locked;
    } cases[] = {
        {"hidden.7z", true},  // encrypted headers
        {"cut.zip", false},
        {"cut.7z", false},
        {"words.zip", false},  // text under an archive name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(Preview(QString::fromUtf8(c.Name)), ptArchive);
        TfrPreviewArchive *f = Frame();
        EXPECT_FALSE(f->pnPassword->isHidden());
        EXPECT_TRUE(Pane->pnArchive->isHidden());
        EXPECT_TRUE(f->btnPassword->isHidden());  // no password opens an encrypted 7z listing here
        // Not the strip's "Items: %s": a damaged archive says it cannot be read.
        EXPECT_EQ(f->lblPassword->text(), c.Locked ? s_PreviewMain[32] : QStringLiteral("This archive cannot be read."));
        EXPECT_EQ(f->Model->rowCount(), 0);
    }
}

TEST_F(ArchivesFixtureTest, ThumbnailsDrawTheTopLevelOrTheLockOrBreak)
{
    const struct {
        const char *Name;
        bool Broken;
    } cases[] = {{"tree.zip", false}, {"hidden.7z", false}, {"cut.zip", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int n = Find(QString::fromUtf8(c.Name));
        bool done = false;
        Pane->OnThumbnailFinished = [&](int i, bool, bool) { done = done || i == n; };
        bool aborted = false;
        ASSERT_TRUE(Pane->GetThumbnail(n, aborted));
        ASSERT_TRUE(WaitFor([&] { return done; }));
        const TThumbnail &t = Files.List[size_t(n)].FileInfo.Thumbnail();
        EXPECT_TRUE(t.Received);
        EXPECT_EQ(t.Broken, c.Broken);
        EXPECT_EQ(t.Image.isEmpty(), c.Broken);
    }
}

}  // namespace
