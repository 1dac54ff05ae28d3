// Building, shortening and creating paths; the program and special folders.
#include "_shared_units/units/uPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// An empty path stays empty rather than becoming the root, and a separator already at the end is
// not doubled.
TEST(Paths, AddBackslashAndConcatPath)
{
    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(AddBackslash("/a"), "/a/");
    EXPECT_EQ(AddBackslash("/a/"), "/a/");

    // Folder and name are joined with exactly one separator: one ending the folder or starting the
    // name is not doubled, an empty folder adds none, and the root gives "/x". ConcatPath and
    // JoinPath must agree on each case.
    const struct {
        const char *folder, *name, *result;
    } cases[] = {
        {"/dir", "/x.txt", "/dir/x.txt"},
        {"/dir/", "x.txt", "/dir/x.txt"},
        {"/dir/", "/x.txt", "/dir/x.txt"},
        {"/dir", "//x", "/dir//x"},  // only one leading separator is dropped
        {"", "x", "x"},
        {"/", "x", "/x"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ConcatPath(c.folder, c.name), QString::fromLatin1(c.result)) << c.folder << " + " << c.name;
        EXPECT_EQ(JoinPath(c.folder, c.name), QString::fromLatin1(c.result));
    }
}

// A 259-unit path is returned unchanged; longer ones keep at most the last 100 units of the name,
// drop blanks that would then lead it, and cut the folder to 158 units counting its leading
// separator. In the third case 1 + 178 + 1 + 120 = 300 units becomes 1 + 157 + 1 + 100 = 259.
TEST(Paths, ShortenLongPath)
{
    const QString name120 = QString(20, u'n') + QString(100, u'm');
    const QString folder180 = u'/' + QString(178, u'f') + u'/';
    // One character made of two UTF-16 units. Sixty of them and "z" make a 121-unit name whose
    // last 100 units would begin with the second half of a pair, so that half is dropped as well,
    // leaving 49 pairs and "z", 99 units.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        QString path;
        QString result;
    } cases[] = {
        {"/short/name.txt", "/short/name.txt"},
        {u'/' + QString(200, u'd') + u'/' + QString(57, u'n'), u'/' + QString(200, u'd') + u'/' + QString(57, u'n')},
        // 300 characters, a 120-character name: the name keeps its last 100.
        {u'/' + QString(178, u'd') + u'/' + name120, u'/' + QString(157, u'd') + u'/' + QString(100, u'm')},
        // A cut name starting with blanks loses them.
        {folder180 + QString(30, u'a') + QString(10, u' ') + QString(90, u'b'), u'/' + QString(157, u'f') + u'/' +
                                                                                      QString(90, u'b')},
        // A long folder with a short name: the folder keeps 158 characters.
        {u'/' + QString(260, u'f') + QStringLiteral("/x.txt"), u'/' + QString(157, u'f') + QStringLiteral("/x.txt")},
        // A bare name stays bare rather than moving to the root.
        {QString(300, u'n'), QString(100, u'n')},
        // A pair is never cut in half.
        {u'/' + QString(150, u'd') + u'/' + smile.repeated(60) + u'z',
         u'/' + QString(150, u'd') + u'/' + smile.repeated(49) + u'z'},
    };
    for (const auto &c : cases) {
        const QString r = ShortenLongPath(c.path);
        EXPECT_EQ(r.toStdString(), c.result.toStdString()) << c.path.size();
        EXPECT_LT(r.size(), 260);
    }
}

// Trailing separators, as in "/x/y//", make the whole path the folder to create; a plain file
// where a folder must go makes creation fail.
TEST(Paths, ForceFileFolderCreatesMissingParents)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    EXPECT_TRUE(ForceFileFolder(root + "/a/b/c/file.txt"));
    EXPECT_TRUE(QDir(root + "/a/b/c").exists());
    EXPECT_TRUE(ForceFileFolder(root + "/x/y//"));
    EXPECT_TRUE(QDir(root + "/x/y").exists());
    EXPECT_TRUE(ForceFileFolder(root + "/a/b/c/other.txt"));  // already there
    EXPECT_TRUE(ForceFileFolder("file.txt"));                 // no folder part

    QFile blocker(root + "/plain");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(ForceFileFolder(root + "/plain/sub/file.txt"));  // a file stands in the way
}

// The extension must match whole but in any letter case, so "English.lng.bak" and the folder
// "folder.lng" are left out. Bare names come back, Deutsch first, with or without a final
// separator on the folder; a missing folder gives an empty list.
TEST(Paths, GetFilesByExtListsMatchingFilesOnly)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const char *n : {"English.lng", "Deutsch.LNG", "notes.txt", "English.lng.bak"}) {
        QFile f(tmp.path() + u'/' + QString::fromLatin1(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(tmp.path()).mkdir("folder.lng"));

    const QStringList expected{"Deutsch.LNG", "English.lng"};
    EXPECT_EQ(GetFilesByExt(tmp.path(), "lng"), expected);
    EXPECT_EQ(GetFilesByExt(tmp.path() + u'/', "lng"), expected);
    EXPECT_TRUE(GetFilesByExt(tmp.path() + "/missing", "lng").isEmpty());
}

TEST(Paths, GetAppFolderIsTheExecutablesFolder)
{
    EXPECT_EQ(GetAppFolder(), QCoreApplication::applicationDirPath() + u'/');
}

TEST(Paths, SystemFoldersFollowTheUserDirectories)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(QDir(tmp.path()).mkdir("Tunes"));
    QFile dirs(tmp.path() + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_MUSIC_DIR=\"" + tmp.path().toUtf8() + "/Tunes\"\nXDG_VIDEOS_DIR=\"" + tmp.path().toUtf8() +
               "/NoSuchFolder\"\n");
    dirs.close();
    // The checks below use EXPECT, which does not leave the test, so the saved XDG_CONFIG_HOME is
    // always put back.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());

    EXPECT_EQ(GetSystemFolderPath(CSIDL_MYMUSIC), tmp.path() + "/Tunes");
    EXPECT_EQ(GetSystemFolderPath(CSIDL_MYVIDEO), "");  // named but missing
    EXPECT_EQ(GetSystemFolderPath(CSIDL_FAVORITES), "");

    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
