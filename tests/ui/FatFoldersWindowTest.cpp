// The main window on FAT folders whose listing the volume no longer gives in full
// (tests/fixtures/make_fat16_reused.sh): a deleted folder whose cluster a new folder took is
// empty and says that its listing could not be read, and a copy cut inside the fixed root
// lists the root entries the copy holds, names the root as read in part on opening and on the
// recovery's finish page.
#include "MainWindowFixture.h"

#include "engine/e_uEngineTexts.h"
#include "recovery/uRecoveryMaster.h"
#include "tests/support/FixtureRecord.h"
#include "tests/ui/WizardDriver.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"

#include <QAction>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QAbstractItemView>

namespace {

using namespace plendor::test;

class FatFoldersWindow : public WizardWindowFixture {
protected:
    QPersistentModelIndex Child(const QPersistentModelIndex &At, const QString &Name)
    {
        if (TTreeNode *n = Node(At))
            for (int i = 0; i < n->Count(); ++i)
                if (n->Item(i)->Text == Name)
                    return Index(n->Item(i));
        return {};
    }

    // Selects a folder's node and waits until its list is filled.
    TfrFileList *Show(const QPersistentModelIndex &Folder)
    {
        w->tvFolders->setCurrentIndex(Folder);
        EXPECT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
        return static_cast<TfrFileList *>(w->frFileList);
    }

    // A copy of the fixture, the first Bytes of it when Bytes > 0.
    QString Copy(const QString &Name, qint64 Bytes = 0)
    {
        QFile in(fixturePath(QStringLiteral("fat16-reused.img"))), out(dir.filePath(Name));
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return {};
        const QByteArray bytes = Bytes > 0 ? in.read(Bytes) : in.readAll();
        return out.write(bytes) == bytes.size() ? out.fileName() : QString();
    }

    QTemporaryDir target;
};

TEST_F(FatFoldersWindow, ADeletedFolderWhoseClusterANewFolderTookIsEmptyWithItsNote)
{
    if (!haveFixture(QStringLiteral("fat16-reused.img")))
        GTEST_SKIP() << "fixture fat16-reused not built";
    const QPersistentModelIndex root = MountByCommand(Copy(QStringLiteral("summer stick.img")));
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(Expand(root));
    EXPECT_TRUE(questions.filter(QStringLiteral("read only in part")).isEmpty()) << questions.join(u'\n').toStdString();
    w->resize(1100, 600);

    const QPersistentModelIndex fresh = Child(root, QStringLiteral("New Folder With Longer Name"));
    ASSERT_TRUE(fresh.isValid());
    TfrFileList *list = Show(fresh);
    ASSERT_TRUE(WaitUntil([&] { return list->Model()->rowCount() == 1; })) << "the new folder lists its photo";
    EXPECT_EQ(Files.List[size_t(list->Model()->FileNumberAt(0))].FileInfo.strName, QStringLiteral("Lake.jpg"));

    const QPersistentModelIndex old = Child(root, QStringLiteral("Old Folder"));
    ASSERT_TRUE(old.isValid());
    list = Show(old);
    ASSERT_TRUE(WaitUntil([&] { return list->EmptyFolderNote()->isVisible(); })) << "the deleted folder shows nothing at all";
    EXPECT_EQ(list->Model()->rowCount(), 0);
    EXPECT_EQ(list->EmptyFolderNote()->text().toStdString(), e_MessageText(29).toStdString());
    Picture(w.get(), "deleted-folder-cluster-taken.png");
}

TEST_F(FatFoldersWindow, ARootCutShortListsWhatTheImageHoldsAndIsNamedAsReadInPart)
{
    if (!haveFixture(QStringLiteral("fat16-reused.img")))
        GTEST_SKIP() << "fixture fat16-reused not built";
    qint64 rootByte = -1;
    for (const FixtureEntry &r : ReadFixtureRecord(QStringLiteral("fat16-reused")))
        if (r.note.startsWith(QLatin1String("root directory: ")))
            rootByte = r.note.section(QStringLiteral("(byte "), 1).chopped(1).toLongLong();
    ASSERT_GT(rootByte, 0);
    // 200 bytes of the root: the label, README.TXT, Old Folder's two entries, BUDGET.CSV and
    // the first long-name part of the new folder, whose short entry lies past the end.
    const QPersistentModelIndex root = MountByCommand(Copy(QStringLiteral("summer head.img"), rootByte + 200));
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(Expand(root));
    const QStringList named = questions.filter(QStringLiteral("could be read only in part"));
    ASSERT_EQ(named.size(), 1) << questions.join(u'\n').toStdString();
    EXPECT_TRUE(named.front().contains(QLatin1String(": /,")) || named.front().contains(QLatin1String(": /.")))
        << named.front().toStdString();
    w->resize(1100, 600);

    TfrFileList *list = Show(root);
    QStringList names;
    ASSERT_TRUE(WaitUntil([&] {
        names.clear();
        for (int r = 0; r < list->Model()->rowCount(); ++r)
            if (const TFileInfo &f = Files.List[size_t(list->Model()->FileNumberAt(r))].FileInfo; f.FirstCluster != pcDeepScanRoot)
                names << f.strName;
        names.sort();
        return names.size() >= 3;
    }));
    EXPECT_EQ(names, (QStringList{QStringLiteral("BUDGET.csv"), QStringLiteral("Old Folder"), QStringLiteral("README.txt")}));
    Picture(w.get(), "cut-fat16-root.png");

    // The deleted folder's directory lies past the end: damaged, not empty.
    const QPersistentModelIndex old = Child(root, QStringLiteral("Old Folder"));
    ASSERT_TRUE(old.isValid());
    list = Show(old);
    ASSERT_TRUE(WaitUntil([&] { return list->EmptyFolderNote()->isVisible(); }));
    EXPECT_EQ(list->EmptyFolderNote()->text().toStdString(), e_MessageText(26).toStdString());

    // Recovering README.txt alone, the finish page names the folder it lies in, read in part,
    // and not Old Folder, which the selection does not hold.
    list = Show(root);
    int row = 0;
    while (row < list->Model()->rowCount()
           && Files.List[size_t(list->Model()->FileNumberAt(row))].FileInfo.strName != QLatin1String("README.txt"))
        ++row;
    ASSERT_LT(row, list->Model()->rowCount());
    list->CurrentView()->selectionModel()->setCurrentIndex(list->Model()->index(row, 0),
                                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(WaitUntil([&] { return w->actRecovery->isEnabled(); }));
    RunWizardCommand(w->actRecovery, [&](TfRecoveryMaster *m) {
        if (m->ActivePage() == 8)
            Picture(m, "finish-folders-of-the-selection.png");
        AnswerSaveInto(m, target.path());
    });
    ASSERT_TRUE(fRecoveryMaster && !fRecoveryMaster->isVisible());
    QStringList part = fRecoveryMaster->LastSummary.PartFolders;
    part.sort();
    EXPECT_EQ(part, (QStringList{QStringLiteral("/")}));
}

}  // namespace
