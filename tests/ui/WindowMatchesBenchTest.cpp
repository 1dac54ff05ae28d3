// The window lists what plendor-bench lists. Each fixture image is handed over to the main
// window as a second copy of the program would hand it, opened in the folder tree as a user
// opens it (a whole disk's partitions too), and every folder of every volume is shown in the
// file list. The rows of those lists, each with its path from the volume's root as the
// address box gives it, must be the lines `plendor-bench analyse` prints for the same image.
// The deep scan of a volume image carves what `plendor-bench deepscan` carves.
#include "MainWindowFixture.h"

#include "ui/uFileList.h"
#include "ui/uFileListModel.h"

#include <QComboBox>
#include <QProcess>

namespace {

using plendor::test::fixturePath;
using plendor::test::haveFixture;
using plendor::test::WaitUntil;

struct TImageCase {
    const char *Image;
    int Partitions;  // of a whole disk; 0 when the image is one volume
};

void PrintTo(const TImageCase &c, std::ostream *os)
{
    *os << c.Image;
}

// One line of `plendor-bench analyse`: f|d, deleted 0|1, size, path from the volume root.
QString ListingLine(bool Folder, bool Deleted, Int64 Size, const QString &Path)
{
    return QStringLiteral("%1\t%2\t%3\t%4")
        .arg(Folder ? QStringLiteral("d") : QStringLiteral("f"))
        .arg(Deleted ? QStringLiteral("1") : QStringLiteral("0"))
        .arg(Size)
        .arg(Path);
}

// The entries plendor-bench lists: those an analysis found on the volume, not the folders
// the engine makes for its tree (lost and found and its numbered folders, the NTFS system
// data folder, the deep-scan folder), whose contents it does list.
bool IsListedByTheBenchTool(const TFile &f)
{
    return f.FileInfo.FirstCluster >= 0 && f.ParentCluster != pcLostAndFound && !f.FileInfo.aDeepAnalyse;
}

// The lines plendor-bench prints for Command ("analyse", "deepscan") on the image, sorted.
QStringList BenchListing(const QString &Image, QString &Error, const QString &Command = QStringLiteral("analyse"))
{
#ifdef PLENDOR_BENCH_TOOL
    QProcess p;
    p.start(QStringLiteral(PLENDOR_BENCH_TOOL), {Command, Image});
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        Error = QStringLiteral("plendor-bench did not finish: ") + p.errorString();
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        Error = QStringLiteral("plendor-bench failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
#else
    Error = QStringLiteral("built without plendor-bench");
    return {};
#endif
}

class WindowMatchesBench : public ::testing::TestWithParam<TImageCase>, protected MainWindowFixture {
protected:
    void SetUp() override
    {
        OpenWindow();
        if (!haveFixture(QString::fromLatin1(GetParam().Image)))
            GTEST_SKIP() << "fixture " << GetParam().Image << " missing";
#ifndef PLENDOR_BENCH_TOOL
        GTEST_SKIP() << "built without plendor-bench";
#endif
    }
    void TearDown() override { CloseWindow(); }

    TfrFileList *List() const { return static_cast<TfrFileList *>(w->frFileList); }

    // Shows one folder in the file list as a click on its node does, takes the list's rows,
    // then opens the folder and goes on with the folders below it.
    void Walk(const QPersistentModelIndex &Folder, const QString &VolumePath, QStringList &Shown)
    {
        w->tvFolders->setCurrentIndex(Folder);
        const QString address = GetNodePath(Node(Folder));
        ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking && w->cbPath->currentText() == address; }))
            << address.toStdString();
        List()->FlushPendingFiles();
        ASSERT_TRUE(address == VolumePath || address.startsWith(VolumePath + u'\\')) << address.toStdString();
        QString folderPath = address.mid(VolumePath.size() + 1);
        folderPath.replace(u'\\', u'/');

        const TFileListModel *rows = List()->Model();
        for (int r = 0; r < rows->rowCount(); ++r) {
            const int n = rows->data(rows->index(r, 0), TFileListModel::FileNumberRole).toInt();
            ASSERT_FALSE(Files.IsWrongNumber(n));
            const TFile &f = Files.List[size_t(n)];
            if (!IsListedByTheBenchTool(f))
                continue;
            const QString name = rows->data(rows->index(r, 0), Qt::DisplayRole).toString();
            const bool deleted = rows->data(rows->index(r, 0), TFileListModel::DeletedRole).toBool();
            // The size columns show rounded sizes: the byte count is the row's entry's.
            Shown << ListingLine(f.FileInfo.blnFolder, deleted, f.FileInfo.aSize,
                                 folderPath.isEmpty() ? name : folderPath + u'/' + name);
        }

        ASSERT_TRUE(Expand(Folder));
        std::vector<QPersistentModelIndex> below;
        if (TTreeNode *node = Node(Folder))
            for (int i = 0; i < node->Count(); ++i) {
                const TTreeNode *child = node->Item(i);
                // The deep-scan folder would start a scan of the whole volume when opened.
                if (child->Data >= 0 && !Files.IsWrongNumber(child->Data)
                    && !Files.List[size_t(child->Data)].FileInfo.aDeepAnalyse)
                    below.push_back(Index(child));
            }
        for (const QPersistentModelIndex &c : below) {
            Walk(c, VolumePath, Shown);
            if (HasFatalFailure())
                return;
        }
    }
};

TEST_P(WindowMatchesBench, EveryFolderListsWhatTheBenchToolLists)
{
    const TImageCase &c = GetParam();
    const QString image = fixturePath(QString::fromLatin1(c.Image));
    QString error;
    const QStringList expected = BenchListing(image, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // An empty listing, or one without deleted entries, would agree for the wrong reason.
    ASSERT_GT(expected.size(), 20);
    ASSERT_TRUE(expected.join(u'\n').contains(QStringLiteral("\t1\t")));

    // Handed over as a second copy hands over a file it was started with.
    const QPersistentModelIndex imageNode = MountByCommand(image);
    ASSERT_TRUE(imageNode.isValid());

    std::vector<QPersistentModelIndex> volumes;
    if (c.Partitions == 0) {
        volumes.push_back(imageNode);
    } else {
        // Opening the disk shows the partitions of its table instead of offering a deep scan.
        ASSERT_TRUE(Expand(imageNode));
        EXPECT_TRUE(questions.isEmpty()) << questions.join(u'\n').toStdString();
        volumes = DriveRootsBelow(imageNode);
        ASSERT_EQ(int(volumes.size()), c.Partitions);
        // The address of a partition's folder starts with the image.
        for (const QPersistentModelIndex &v : volumes)
            EXPECT_TRUE(GetNodePath(Node(v)).startsWith(Node(imageNode)->Text + u'\\'));
    }
    for (const QPersistentModelIndex &v : volumes) {
        ASSERT_TRUE(Expand(v));
        ASSERT_EQ(fAnalyseProgress->LastResult, TAnalyseResult::arFinished) << Node(v)->Text.toStdString();
    }

    QStringList shown;
    for (const QPersistentModelIndex &v : volumes) {
        Walk(v, GetNodePath(Node(v)), shown);
        ASSERT_FALSE(HasFatalFailure());
    }
    // Nothing but the entries the tool leaves out on purpose may differ: same entries, same
    // folders, same flags and sizes.
    shown.sort();
    EXPECT_EQ(shown.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

const TImageCase kImages[] = {
    {"fat12.img", 0}, {"fat16.img", 0}, {"fat32.img", 0}, {"ntfs.img", 0}, {"disk.img", 2}, {"disk.vmdk", 2},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, WindowMatchesBench, ::testing::ValuesIn(kImages));

// The deep scan of a volume image (no partition table), opened from the volume's deep-scan
// folder with every type chosen, carves what `plendor-bench deepscan` carves from the same
// image: the same start sectors, sizes and kinds.
class DeepScanMatchesBench : public WindowMatchesBench {};

TEST_P(DeepScanMatchesBench, TheVolumesDeepScanCarvesWhatTheBenchToolCarves)
{
    const TImageCase &c = GetParam();
    const QString image = fixturePath(QString::fromLatin1(c.Image));
    QString error;
    const QStringList expected = BenchListing(image, error, QStringLiteral("deepscan"));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Every fixture here holds pictures: an empty list would agree for the wrong reason.
    ASSERT_TRUE(expected.join(u'\n').contains(QStringLiteral("\t.jpg")));

    const QPersistentModelIndex volume = MountByCommand(image);
    ASSERT_TRUE(volume.isValid());
    ASSERT_TRUE(Expand(volume));
    const int drive = Files.List[size_t(Node(volume)->Data)].FileInfo.aDriveNumber;
    QPersistentModelIndex deep;
    for (int i = 0; i < Node(volume)->Count(); ++i) {
        const TTreeNode *child = Node(volume)->Item(i);
        if (!Files.IsWrongNumber(child->Data) && Files.List[size_t(child->Data)].FileInfo.FirstCluster == pcDeepScanRoot)
            deep = Index(child);
    }
    ASSERT_TRUE(deep.isValid()) << "no deep-scan folder below " << Node(volume)->Text.toStdString();
    ASSERT_TRUE(Expand(deep));
    ASSERT_EQ(Drives.List[size_t(drive)].DeepAnalysed, aiFull);
    // What a user sees then: the pictures it carved.
    QPersistentModelIndex pictures = deep;
    for (int i = 0; i < Node(deep)->Count(); ++i)
        if (Node(deep)->Item(i)->Text.contains(QLatin1String("(.jpg)")))
            pictures = Index(Node(deep)->Item(i));
    w->tvFolders->setCurrentIndex(pictures);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
    Picture(w.get(), QStringLiteral("deepscan-%1.png").arg(QLatin1String(c.Image)).toLatin1().constData());

    QStringList carved;
    for (const TFile &f : Files.List) {
        const TFileInfo &i = f.FileInfo;
        if (i.aDriveNumber == drive && i.aDeepAnalyse && !i.blnFolder)
            carved << QStringLiteral("%1\t%2\t%3").arg(i.FirstCluster).arg(i.aSize).arg(i.strName.mid(i.strName.lastIndexOf(u'.')));
    }
    carved.sort();
    EXPECT_EQ(carved.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

const TImageCase kVolumes[] = {{"fat32.img", 0}, {"ntfs.img", 0}, {"demo.img", 0}};

INSTANTIATE_TEST_SUITE_P(Volumes, DeepScanMatchesBench, ::testing::ValuesIn(kVolumes));

}  // namespace
