// The file tree of a disc or an image, filled from the selection over a fake link.
#include "FakeLink.h"
#include "recovery/uRecoveryFileTree.h"

#include <gtest/gtest.h>

namespace {

// The names below a row, in the model's order.
QStringList childNames(const TRecoveryFileTree &t, const QModelIndex &parent)
{
    QStringList names;
    for (int r = 0; r < t.rowCount(parent); ++r)
        names << t.index(r, 0, parent).data().toString();
    return names;
}

QModelIndex child(const TRecoveryFileTree &t, const QModelIndex &parent, const QString &name)
{
    for (int r = 0; r < t.rowCount(parent); ++r)
        if (t.index(r, 0, parent).data().toString() == name)
            return t.index(r, 0, parent);
    return {};
}

TFileTreeEnvironment answering(std::vector<TRenameResult> answers, int *asked = nullptr)
{
    TFileTreeEnvironment env;
    auto queue = std::make_shared<std::vector<TRenameResult>>(std::move(answers));
    env.FileExists = [queue, asked](const QString &, const QString &, const QString &, const QString &Proposal,
                                    QString &NewName) {
        if (asked)
            ++*asked;
        const TRenameResult a = queue->empty() ? rrSkip : queue->front();
        if (!queue->empty())
            queue->erase(queue->begin());
        NewName = Proposal;
        return a;
    };
    env.ValidName = [](QString &, bool) { return 7; };
    return env;
}

}  // namespace

// Rows of one fill never share a name: a clash among them takes "(n)" without a question; a
// clash with a row from before the fill (an earlier session's) asks, without Replace.
TEST(FileTree, ClashesGetNumberedProposalsWithoutReplace)
{
    struct Case {
        const char *name;
        bool earlier;  // the tree holds a row of that name from an earlier session
        std::vector<TRenameResult> answers;
        QStringList expected;
        int asked;
    };
    const Case cases[] = {
        {"a.txt", false, {rrReplaceAll}, {"a.txt", "a (2).txt", "a (3).txt"}, 0},
        {"README", false, {rrSkipAll}, {"README", "README (2)", "README (3)"}, 0},
        {"a.txt", true, {rrRename, rrRename, rrRename}, {"a.txt", "a (2).txt", "a (3).txt", "a (4).txt"}, 3},
        {"a.txt", true, {rrRenameAll}, {"a.txt", "a (2).txt", "a (3).txt", "a (4).txt"}, 1},
        {"a.txt", true, {rrSkipAll}, {"a.txt"}, 1},
        // Replace is not offered; an answer that still says so never writes over a row.
        {"a.txt", true, {rrReplace, rrReplaceAll}, {"a.txt", "a (2).txt", "a (3).txt", "a (4).txt"}, 2},
    };
    for (const Case &c : cases) {
        TFakeLink disk;
        for (int n : {1, 2, 3}) {
            disk.Entries[n] = {QString::fromLatin1(c.name), false, "x"};
            disk.Select(n);
        }
        // The third differs only in case: one name for Joliet and Windows.
        disk.Entries[3].Name = disk.Entries[3].Name.toUpper() == disk.Entries[3].Name ? disk.Entries[3].Name.toLower()
                                                                                      : disk.Entries[3].Name.toUpper();
        int asked = 0;
        TRecoveryFileTree t(disk.Link);
        t.Environment = answering(c.answers, &asked);
        t.ClearTree("DISC");
        if (c.earlier)
            t.AddImportedRow(0, QString::fromLatin1(c.name), true);
        t.AddFilesToList();
        QStringList names = childNames(t, t.TopRow());
        EXPECT_EQ(names.size(), c.expected.size()) << c.name << " " << names.join(',').toStdString();
        for (const QString &e : c.expected)
            EXPECT_TRUE(names.contains(e, Qt::CaseInsensitive)) << e.toStdString() << " in " << names.join(',').toStdString();
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

// The tree settles names as the folder output does: a name that needs no repair stays its
// file's or folder's, the repaired one takes "(n)" and keeps its name as found.
TEST(FileTree, RepairedNamesTakeNumbersAndKeepTheirFoundNames)
{
    TFakeLink disk;
    disk.Entries[1] = {"top", true, {}, {2, 3, 4, 5, 6}};
    disk.Entries[2] = {"a:b.txt", false, "1"};
    disk.Entries[3] = {"a*b.txt", false, "2"};
    disk.Entries[4] = {"a_b.txt", false, "3"};
    disk.Entries[5] = {"foo", false, "deleted"};
    disk.Entries[5].Deleted = true;
    disk.Entries[6] = {"foo", true, {}, {7}};
    disk.Entries[7] = {"one.txt", false, "one"};
    disk.Select(1);
    TRecoveryFileTree t(disk.Link);
    t.Environment = answering({}, nullptr);
    t.CanReplaceSymbols = true;
    t.ClearTree("DISC");
    t.AddFilesToList();
    const QModelIndex top = child(t, t.TopRow(), "top");
    ASSERT_TRUE(top.isValid());
    std::map<QString, QString> rows;  // name -> name as found (empty: its own)
    for (int r = 0; r < t.rowCount(top); ++r) {
        const TFileTreeRow &row = t.Row(t.RowIndexOf(t.index(r, 0, top)));
        rows[row.Name] = row.FoundName;
    }
    EXPECT_EQ(rows, (std::map<QString, QString>{{"a_b.txt", ""}, {"a_b (2).txt", "a:b.txt"}, {"a_b (3).txt", "a*b.txt"},
                                                {"foo", ""}, {"foo (2)", "foo"}}));
    EXPECT_TRUE(child(t, child(t, top, "foo"), "one.txt").isValid()) << "the live folder keeps its name";
}

// The box ticked in the rename question, with "-", stands for the rest of the fill: later
// names, a folder's as a file's, are repaired with "-" without a question, and keep their
// names as found so that the outputs say them.
TEST(FileTree, TheCharacterChosenInTheQuestionRepairsTheRestOfTheFill)
{
    TFakeLink disk;
    disk.Entries[1] = {"t?p", true, {}, {2, 3}};
    disk.Entries[2] = {"a:b.txt", false, "1"};
    disk.Entries[3] = {"c*d", true, {}, {4}};
    disk.Entries[4] = {"e.txt", false, "2"};
    disk.Select(1);
    TRecoveryFileTree t(disk.Link);
    t.Environment = answering({}, nullptr);
    QStringList asked;
    QChar chosen;
    t.Environment.ValidName = [&](QString &Name, bool IsFolder) {
        asked << Name + (IsFolder ? " (folder)" : " (file)");
        chosen = u'-';
        Name = RepairFileName(Name, chosen);
        return 1;
    };
    t.Environment.ReplaceChosen = [&](QChar &Symbol) {
        Symbol = chosen;
        return !chosen.isNull();
    };
    t.ClearTree("DISC");
    t.AddFilesToList();
    EXPECT_EQ(asked, QStringList{"t?p (folder)"});
    const QModelIndex top = child(t, t.TopRow(), "t-p");
    ASSERT_TRUE(top.isValid()) << childNames(t, t.TopRow()).join(',').toStdString();
    EXPECT_EQ(t.Row(t.RowIndexOf(top)).FoundName, QString()) << "the name given in the question";
    EXPECT_EQ(t.Row(t.RowIndexOf(top)).AnsweredName, "t?p") << "kept for the log, said as given in the question";
    const QModelIndex file = child(t, top, "a-b.txt"), folder = child(t, top, "c-d");
    ASSERT_TRUE(file.isValid() && folder.isValid()) << childNames(t, top).join(',').toStdString();
    EXPECT_EQ(t.Row(t.RowIndexOf(file)).FoundName, "a:b.txt");
    EXPECT_EQ(t.Row(t.RowIndexOf(folder)).FoundName, "c*d");
    EXPECT_TRUE(child(t, folder, "e.txt").isValid());
}

TEST(FileTree, FoldersBreadthFirstWithNumberedTwinsAndTheTopRowIsTheDisc)
{
    TFakeLink disk;
    disk.Entries[1] = {"docs", true, {}, {2, 3, 4}};
    disk.Entries[2] = {"a.txt", false, "aaaa"};
    disk.Entries[3] = {"sub", true, {}, {5}};
    disk.Entries[4] = {"b.txt", false, "bb"};
    disk.Entries[5] = {"c.txt", false, "c"};
    disk.Entries[6] = {"Docs", true, {}, {7}};
    disk.Entries[7] = {"d.txt", false, "dddddd"};
    disk.Select(1);
    disk.Select(6);
    TRecoveryFileTree t(disk.Link);
    t.Environment = answering({});
    t.ClearTree("MYDISC");
    t.AddFilesToList();
    const QModelIndex top = t.TopRow();
    EXPECT_EQ(top.data().toString(), "MYDISC");
    EXPECT_FALSE(top.data(Qt::CheckStateRole).isValid()) << "the disc row has no check box";
    EXPECT_EQ(childNames(t, top), (QStringList{"docs", "Docs (2)"}));
    const QModelIndex docs = child(t, top, "docs");
    EXPECT_EQ(childNames(t, docs), (QStringList{"sub", "a.txt", "b.txt"})) << "folders before files";
    EXPECT_EQ(childNames(t, child(t, docs, "sub")), QStringList{"c.txt"});
    EXPECT_EQ(t.FileCount(), 4);
    EXPECT_EQ(t.FolderCount(), 3);
    EXPECT_EQ(t.TreeSize(), 4 + 2 + 1 + 6);
    EXPECT_EQ(t.data(child(t, docs, "a.txt"), TRecoveryFileTree::FileIdRole).toLongLong(), 102)
        << "rows hold the found file's id";

    // Without the folder structure every file lands under the top row.
    t.Folders = false;
    t.ClearTree("MYDISC");
    t.AddFilesToList();
    EXPECT_EQ(childNames(t, top), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt"}));
}

TEST(FileTree, DeletedOnlyRecoveryDropsFoldersLeftEmpty)
{
    TFakeLink disk;
    disk.ShowExisting = false;
    disk.Entries[1] = {"live", true, {}, {2, 3}};
    disk.Entries[2] = {"kept.txt", false, "k"};
    disk.Entries[3] = {"inner", true, {}, {4}};
    disk.Entries[4] = {"gone.txt", false, "g", {}, true};
    disk.Entries[5] = {"empty", true, {}, {6}};
    disk.Entries[6] = {"alive.txt", false, "a"};
    disk.Select(1);
    disk.Select(5);
    TRecoveryFileTree t(disk.Link);
    t.Environment = answering({});
    t.ClearTree("D");
    t.AddFilesToList();
    const QModelIndex live = child(t, t.TopRow(), "live");
    ASSERT_TRUE(live.isValid()) << "still holds a deleted file below";
    EXPECT_EQ(childNames(t, t.TopRow()), QStringList{"live"});
    EXPECT_EQ(childNames(t, live), QStringList{"inner"});
    EXPECT_EQ(childNames(t, child(t, live, "inner")), QStringList{"gone.txt"});
}

// What a disc, an image or an upload receives holds only folders that lead to chosen files
// (folders the user made stay); the program's own folders, named with a no-break space, are
// written with a plain one.
TEST(FileTree, OnlyFoldersWithFilesAndTheProgramsFoldersGetPlainSpaces)
{
    TFakeLink disk;
    const QString nbsp(QChar(0x00A0));
    disk.Entries[1] = {"disk", true, {}, {2, 3, 6, 8}};
    disk.Entries[2] = {"$" + nbsp + "Deep analysis", true, {}, {}};
    disk.Entries[3] = {"$" + nbsp + "Lost and found", true, {}, {4}};
    disk.Entries[4] = {"Folder 12", true, {}, {5}};
    disk.Entries[5] = {"f.txt", false, "f"};
    disk.Entries[6] = {"empty", true, {}, {7}};
    disk.Entries[7] = {"inner", true, {}, {}};
    disk.Entries[8] = {"a" + nbsp + "b", true, {}, {9}};  // a disk's own name keeps its space (shown as its mark)
    disk.Entries[9] = {"g.txt", false, "g"};
    disk.Select(1);
    TRecoveryFileTree t(disk.Link);
    t.Environment = answering({});
    t.ClearTree("D");
    t.AddFolder("mine");
    t.AddFilesToList();
    EXPECT_EQ(childNames(t, t.TopRow()), (QStringList{"disk", "mine"}));
    const QModelIndex top = child(t, t.TopRow(), "disk");
    EXPECT_EQ(childNames(t, top), (QStringList{"$ Lost and found", "a<U+00A0>b"}));
    EXPECT_EQ(childNames(t, child(t, child(t, top, "$ Lost and found"), "Folder 12")), QStringList{"f.txt"});
    EXPECT_EQ(t.FolderCount(), 5);
}

TEST(FileTree, ChecksPropagateAndCountersFollow)
{
    TFakeLink disk;
    disk.Entries[1] = {"f", true, {}, {2, 3}};
    disk.Entries[2] = {"a", false, "12345"};
    disk.Entries[3] = {"b", false, "123"};
    disk.Select(1);
    TRecoveryFileTree t(disk.Link);
    t.Environment = answering({});
    int changes = 0;
    t.OnCountersChanged = [&] { ++changes; };
    t.ClearTree("D");
    t.AddFilesToList();
    const QModelIndex f = child(t, t.TopRow(), "f");
    t.SetChecked(f, false);
    EXPECT_EQ(t.TreeSize(), 0);
    EXPECT_FALSE(t.ExistSelection());
    t.SetChecked(child(t, f, "a"), true);
    EXPECT_TRUE(t.data(f, Qt::CheckStateRole).toInt() == Qt::Checked) << "a checked file checks its folder";
    EXPECT_EQ(t.TreeSize(), 5);
    EXPECT_EQ(t.FileCount(), 1);
    EXPECT_EQ(t.FolderCount(), 1);
    t.SetAllChecked(true);
    EXPECT_EQ(t.TreeSize(), 8);
    t.SetAllChecked(false);
    EXPECT_EQ(t.TreeSize(), 0);
    EXPECT_EQ(t.FileCount() + t.FolderCount(), 0);
    EXPECT_FALSE(t.ExistSelection());
    EXPECT_GT(changes, 0);
}

TEST(FileTree, RenameRefusesTakenNamesInAnyCaseAndRefusedCharacters)
{
    TFakeLink disk;
    disk.Entries[1] = {"Report.doc", false, "r"};
    disk.Entries[2] = {"notes.txt", false, "n"};
    disk.Select(1);
    disk.Select(2);
    TRecoveryFileTree t(disk.Link);
    t.Environment = answering({});
    QStringList warned;
    t.Environment.Warn = [&](const QString &m) { warned << m; };
    t.ClearTree("D");
    t.AddFilesToList();
    struct Case {
        const char *name;
        bool ok;
    };
    for (const Case c : {Case{"REPORT.DOC", false}, Case{"a:b", false}, Case{"  ", false}, Case{"..", false},
                         Case{"Notes.TXT", true}, Case{"zeta.txt", true}}) {
        // The row of notes.txt (id 102), wherever sorting put it.
        QModelIndex row;
        for (int r = 0; r < t.rowCount(t.TopRow()); ++r)
            if (t.index(r, 0, t.TopRow()).data(TRecoveryFileTree::FileIdRole).toLongLong() == 102)
                row = t.index(r, 0, t.TopRow());
        EXPECT_EQ(t.setData(row, QString::fromLatin1(c.name), Qt::EditRole), c.ok) << c.name;
    }
    EXPECT_EQ(warned.size(), 4);
    EXPECT_EQ(childNames(t, t.TopRow()), (QStringList{"Report.doc", "zeta.txt"})) << "sorted again after a rename";
    EXPECT_FALSE(t.setData(t.TopRow(), "X", Qt::EditRole)) << "the disc row is named by the label";
}

TEST(FileTree, ClearedEntriesAreLeftOutAndCounted)
{
    TFakeLink disk;
    disk.Entries[1] = {"a", false, "1"};
    disk.Select(1);
    disk.Select(9);  // cleared by the engine since it was chosen
    TRecoveryFileTree t(disk.Link);
    t.Environment = answering({});
    t.ClearTree("D");
    EXPECT_EQ(t.AddFilesToList().Cleared, 1);
    EXPECT_EQ(childNames(t, t.TopRow()), QStringList{"a"});
}

// A volume that could not be read is named by the tree that takes entries from it, or is
// given it whole (the bench's iso and upload, where nothing of it may be listed), as the
// analysis named it, once however many fills; a sound volume is not named, and a new tree
// forgets it.
TEST(FileTree, VolumesThatCouldNotBeReadAreNamed)
{
    TFakeLink disk;
    disk.Entries[1] = {QStringLiteral("a.txt"), false, "x"};
    disk.Entries[2] = {QStringLiteral("b.txt"), false, "y"};
    disk.Link.OnGetFileDriveNumber = [](int n) { return n == 2 ? 1 : 0; };
    disk.Link.OnGetVolumeReadProblem = [](int drive) {
        return drive == 1 || drive == 3 ? QStringLiteral("The volume \"v%1\" could not be read: why").arg(drive) : QString();
    };
    TRecoveryFileTree t(disk.Link);
    t.Environment = answering({});
    t.ClearTree(QStringLiteral("DISC"));
    disk.Select(1);
    t.AddFilesToList();
    EXPECT_TRUE(t.UnreadVolumes.isEmpty()) << t.UnreadVolumes.join(u'\n').toStdString();
    disk.Select(2);
    t.AddFilesToList();
    t.AddFilesToList();
    EXPECT_EQ(t.UnreadVolumes, QStringList{QStringLiteral("The volume \"v1\" could not be read: why")});
    t.WholeDrives = {3};
    t.AddFilesToList();
    EXPECT_EQ(t.UnreadVolumes, (QStringList{QStringLiteral("The volume \"v1\" could not be read: why"),
                                            QStringLiteral("The volume \"v3\" could not be read: why")}));
    t.ClearTree(QStringLiteral("DISC"));
    EXPECT_TRUE(t.UnreadVolumes.isEmpty());
}
