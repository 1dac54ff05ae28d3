// The shared file images: one index per kind of file and variant, found names judged by
// their extension alone, real folders by their path, and an icon theme with file-type images
// even where the platform names none.
#include "_shared_units/units/widgets/uFileIcons.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

namespace {

// Renders the icon at Size×Size and device pixel ratio 1, then converts it to ARGB32, so two icons
// can be compared pixel for pixel whatever format their pixmaps came in.
QImage imageOf(const QIcon &Icon, int Size)
{
    return Icon.pixmap(QSize(Size, Size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Each test starts as the program does outside a desktop session on the offscreen platform:
// no theme named and only Qt's own resources searched. What a test changes is put back.
class FileIcons : public ::testing::Test {
protected:
    // Saves the theme name, fallback theme, search paths and working folder before changing any of
    // them; TearDown puts all four back, so a test that picks a theme or moves the working folder
    // leaves nothing behind for the next test.
    void SetUp() override
    {
        savedTheme = QIcon::themeName();
        savedFallback = QIcon::fallbackThemeName();
        savedPaths = QIcon::themeSearchPaths();
        savedDir = QDir::currentPath();
        QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
        QIcon::setThemeName(QString());
        QIcon::setFallbackThemeName(QString());
    }
    void TearDown() override
    {
        // The working folder goes back first: a test may have made a QTemporaryDir current, and
        // that folder is already removed once the test body has ended.
        QDir::setCurrent(savedDir);
        QIcon::setThemeSearchPaths(savedPaths);
        QIcon::setThemeName(savedTheme);
        QIcon::setFallbackThemeName(savedFallback);
    }
    // Expects a call with no theme named, as SetUp leaves it, to select the bundled theme.
    // ASSERT_EQ in a helper returns only from the helper, so the calling test keeps running with
    // the failure recorded.
    static void UseBundledTheme()
    {
        UseBundledIconThemeWhenNoneIsChosen();
        ASSERT_EQ(QIcon::themeName(), QString::fromLatin1(BundledIconTheme))
            << "the bundled icon theme is not installed (scripts/setup installs it)";
    }

    QString savedTheme, savedFallback, savedDir;
    QStringList savedPaths;
    // gtest builds a new fixture for each test, so every test gets an empty TFileIcons of its own.
    TFileIcons icons;
};

TEST_F(FileIcons, OneIndexPerKindAndVariantAndTheRightStandardImage)
{
    UseBundledTheme();
    const TStandardIconIndexes &standard = icons.StandardIconIndexes();
    // The four flags are, in order, Deleted, IsFolder, IsRecycleBin and LookUpFolder, as in the
    // cases below. Both .txt indexes are taken first so that later lookups of the same type can be
    // checked against them.
    const int text = icons.GetFileIconIndex(QStringLiteral("a.txt"), false, false, false, false);
    const int deletedText = icons.GetFileIconIndex(QStringLiteral("a.txt"), true, false, false, false);
    // The cases pin the order of precedence. IsRecycleBin wins over every other flag, even with
    // Deleted, IsFolder and LookUpFolder all set. IsFolder ignores the extension, so "photos.jpg"
    // is a plain folder. An empty name, a blank name, a name with no extension, a name ending in a
    // dot and an unknown extension all fall back to the generic file image or its deleted variant.
    // A folder that is looked up but does not exist gets the plain folder image.
    const struct {
        const char *Case;
        QString Name;
        bool Deleted, IsFolder, IsRecycleBin, LookUpFolder;
        int Expected;
    } cases[] = {
        {"same type, other name and case", QStringLiteral("b.TXT"), false, false, false, false, text},
        {"deleted asked again", QStringLiteral("c.txt"), true, false, false, false, deletedText},
        {"empty name", QString(), false, false, false, false, standard.File},
        {"blank name", QStringLiteral("   "), false, false, false, false, standard.File},
        {"blank name deleted", QStringLiteral(" "), true, false, false, false, standard.DeletedFile},
        {"no extension", QStringLiteral("README"), false, false, false, false, standard.File},
        {"name ending in a dot", QStringLiteral("notes."), false, false, false, false, standard.File},
        {"unknown extension", QStringLiteral("x.qqqzz"), true, false, false, false, standard.DeletedFile},
        {"recycle bin over folder", QStringLiteral("$RECYCLE.BIN"), true, true, true, true, standard.RecycleBin},
        {"recycle bin over file", QStringLiteral("a.txt"), false, false, true, false, standard.RecycleBin},
        {"found folder", QStringLiteral("photos.jpg"), false, true, false, false, standard.Folder},
        {"deleted found folder", QStringLiteral("photos"), true, true, false, false, standard.DeletedFolder},
        {"library that is no folder here", QStringLiteral("/no/such/folder/here"), false, true, false, true,
         standard.Folder},
    };
    // Without these checks, the "same type" case would also pass if .txt got the generic file
    // image, or if the deleted variant were the same entry.
    EXPECT_NE(text, standard.File);
    EXPECT_NE(deletedText, text);
    // The count is taken after both .txt entries exist, so an equal count after the loop shows
    // that none of the 13 lookups added an entry.
    const int count = icons.Count();
    for (const auto &c : cases)
        EXPECT_EQ(icons.GetFileIconIndex(c.Name, c.Deleted, c.IsFolder, c.IsRecycleBin, c.LookUpFolder), c.Expected)
            << c.Case;
    // Every answer came from the cache.
    EXPECT_EQ(icons.Count(), count);
    EXPECT_TRUE(icons.IsDeletedIcon(deletedText));
    EXPECT_FALSE(icons.IsDeletedIcon(text));
    // A mounted volume shares the drive's index rather than having an entry of its own.
    EXPECT_EQ(standard.Mounted, standard.Drive);
}

TEST_F(FileIcons, StandardImagesComeFirstInTheirOrder)
{
    // A fresh list always numbers them alike, so numbers kept by the tree stay right.
    UseBundledTheme();
    const TStandardIconIndexes &s = icons.StandardIconIndexes();
    // Twelve standard entries are expected at indexes 0 to 11 in exactly this order, from Desktop
    // to DeletedRemovable.
    const int order[] = {s.Desktop, s.Computer,      s.RecycleBin,   s.Search,   s.File,         s.DeletedFile,
                         s.Folder,  s.DeletedFolder, s.Drive,        s.DeletedDrive, s.Removable, s.DeletedRemovable};
    for (int i = 0; i < int(std::size(order)); ++i)
        EXPECT_EQ(order[i], i);
    // Without a theme they fall back to the style's pictures and still differ.
    TFileIcons bare;
    // The theme that UseBundledTheme chose is cleared again before bare's indexes are read. The
    // checks below then need the file, folder and deleted-file pictures to differ without any
    // theme.
    QIcon::setThemeName(QString());
    const TStandardIconIndexes &b = bare.StandardIconIndexes();
    // Rendered pixels are compared because different indexes could still hold the same picture.
    EXPECT_NE(imageOf(bare.Icon(b.File), 32), imageOf(bare.Icon(b.Folder), 32));
    EXPECT_NE(imageOf(bare.Icon(b.File), 32), imageOf(bare.Icon(b.DeletedFile), 32));
}

TEST_F(FileIcons, EveryIndexDrawsAtEverySizeTheListsUse)
{
    UseBundledTheme();
    // The indexes cover a type image, its deleted variant, which is made on request, and two
    // standard entries.
    const int indexes[] = {
        icons.GetFileIconIndex(QStringLiteral("song.mp3"), false, false, false, false),
        icons.GetFileIconIndex(QStringLiteral("song.mp3"), true, false, false, false),
        icons.StandardIconIndexes().DeletedFolder,
        icons.StandardIconIndexes().Search,
    };
    for (int index : indexes)
        for (int size : {16, 32, 48, 120}) {
            // QIcon::pixmap never returns a pixmap larger than the size asked for, so the test
            // checks only that each one exists and is no wider than requested.
            const QPixmap pm = icons.Icon(index).pixmap(QSize(size, size), 1.0);
            EXPECT_FALSE(pm.isNull()) << index << " at " << size;
            EXPECT_LE(pm.width(), size);
        }
    // The valid range is 0 to Count()-1; just outside it, on either side, the result is a null
    // icon.
    EXPECT_TRUE(icons.Icon(-1).isNull());
    EXPECT_TRUE(icons.Icon(icons.Count()).isNull());
}

TEST_F(FileIcons, FoundNamesAreJudgedByTheirExtensionNeverByTheDisk)
{
    // The working folder holds folders named like found files; the files still get the images
    // of their types.
    UseBundledTheme();
    QTemporaryDir here;
    ASSERT_TRUE(here.isValid());
    // These folders have names that a file of the same name would have. If the working folder were
    // consulted, "report.txt" would be seen as a folder and "Documents" as a folder.
    ASSERT_TRUE(QDir(here.path()).mkpath(QStringLiteral("report.txt")));
    ASSERT_TRUE(QDir(here.path()).mkpath(QStringLiteral("Documents")));
    QFile plain(here.filePath(QStringLiteral("picture.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("\x89PNG\r\n\x1a\n");  // a picture's bytes under a text name
    plain.close();
    // The working folder changes only after the files exist, so the relative names below resolve
    // inside the temporary folder.
    QDir::setCurrent(here.path());
    const TStandardIconIndexes &standard = icons.StandardIconIndexes();
    // No file of this name exists here; it gives the .txt index to compare against.
    const int text = icons.GetFileIconIndex(QStringLiteral("elsewhere.txt"), false, false, false, false);
    EXPECT_EQ(icons.GetFileIconIndex(QStringLiteral("report.txt"), false, false, false, false), text);
    EXPECT_EQ(icons.GetFileIconIndex(QStringLiteral("picture.txt"), false, false, false, false), text);
    // With IsFolder false, a name without an extension gets the generic file image even though a
    // folder of that name exists.
    EXPECT_EQ(icons.GetFileIconIndex(QStringLiteral("Documents"), false, false, false, false), standard.File);
}

TEST_F(FileIcons, LibrariesShowTheirRealFolder)
{
    UseBundledTheme();
    QTemporaryDir plainFolder;
    const TStandardIconIndexes &standard = icons.StandardIconIndexes();
    // Only with LookUpFolder set does the home folder get its own image. The same path without the
    // lookup, or a plain temporary folder with it, gets the ordinary folder image, and the deleted
    // flag turns that into the deleted folder image.
    const int home = icons.GetFileIconIndex(QDir::homePath(), false, true, false, true);
    EXPECT_NE(home, standard.Folder) << "the home folder has its own picture";
    EXPECT_EQ(icons.GetFileIconIndex(QDir::homePath(), false, true, false, false), standard.Folder);
    EXPECT_EQ(icons.GetFileIconIndex(plainFolder.path(), false, true, false, true), standard.Folder);
    EXPECT_EQ(icons.GetFileIconIndex(plainFolder.path(), true, true, false, true), standard.DeletedFolder);
}

TEST_F(FileIcons, WithoutAThemeEveryFileLooksAlikeAndTheBundledThemeTellsThemApart)
{
    const QString names[] = {QStringLiteral("table.csv"), QStringLiteral("letter.rtf"), QStringLiteral("photo.jpg")};
    // SetUp left no theme named, so this list gives all three extensions the generic file image.
    TFileIcons before;
    for (const QString &n : names)
        EXPECT_EQ(before.GetFileIconIndex(n, false, false, false, false), before.StandardIconIndexes().File) << n.toStdString();

    // The main window's start: the platform named no theme, the bundled one is taken.
    InitFileIcons();
    EXPECT_EQ(QIcon::themeName(), QString::fromLatin1(BundledIconTheme));
    TFileIcons &after = ::FileIcons();
    // The generic file image is seen first, so each type image must differ both from it and from
    // the other types. The comparison is by pixels, not by index.
    QList<QImage> seen{imageOf(after.Icon(after.StandardIconIndexes().File), 32)};
    for (const QString &n : names) {
        const QImage image = imageOf(after.Icon(after.GetFileIconIndex(n, false, false, false, false)), 32);
        EXPECT_FALSE(image.isNull()) << n.toStdString();
        EXPECT_FALSE(seen.contains(image)) << n.toStdString() << " looks like another kind of file";
        seen << image;
    }
    // After the global list is freed, whatever ::FileIcons() returns holds no entries.
    FreeFileIcons();
    EXPECT_EQ(::FileIcons().Count(), 0);
}

TEST_F(FileIcons, ThemeChoiceKeepsAUsableThemeOfTheUser)
{
    // A theme of the user's own, without file-type images: it stays, and the bundled theme
    // fills in what it lacks.
    QTemporaryDir themes;
    ASSERT_TRUE(QDir(themes.path()).mkpath(QStringLiteral("Mine")));
    QFile index(themes.filePath(QStringLiteral("Mine/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // A theme file with an empty Directories list is a valid theme that holds no images at all.
    index.write("[Icon Theme]\nName=Mine\nDirectories=\n");
    index.close();
    // Every name that gives no usable theme (none, hicolor, one not installed) ends at the bundled
    // theme with no fallback. A theme the user installed stays, and the bundled one becomes its
    // fallback.
    const struct {
        const char *Case;
        QString Named, Expected, ExpectedFallback;
    } cases[] = {
        {"none named", QString(), QStringLiteral("Adwaita"), QString()},
        {"hicolor holds no file types", QStringLiteral("hicolor"), QStringLiteral("Adwaita"), QString()},
        {"named theme not installed", QStringLiteral("NoSuchTheme"), QStringLiteral("Adwaita"), QString()},
        {"the bundled theme itself", QStringLiteral("Adwaita"), QStringLiteral("Adwaita"), QString()},
        {"the user's own theme", QStringLiteral("Mine"), QStringLiteral("Mine"), QStringLiteral("Adwaita")},
    };
    for (const auto &c : cases) {
        // The search paths, theme name and fallback are all set afresh in each round, so no case
        // depends on what the case before it chose.
        QIcon::setThemeSearchPaths({QStringLiteral(":/icons"), themes.path()});
        QIcon::setThemeName(c.Named);
        QIcon::setFallbackThemeName(QString());
        UseBundledIconThemeWhenNoneIsChosen();
        EXPECT_EQ(QIcon::themeName(), c.Expected) << c.Case;
        EXPECT_EQ(QIcon::fallbackThemeName(), c.ExpectedFallback) << c.Case;
    }
    // The last case: pictures come from the fallback.
    TFileIcons mine;
    EXPECT_NE(mine.GetFileIconIndex(QStringLiteral("photo.jpg"), false, false, false, false),
              mine.StandardIconIndexes().File);
}

}  // namespace
