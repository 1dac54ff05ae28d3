/*
 * Checks that every option kept as a variable loads from an INI settings file and saves back to
 * it, while passwords are held in a secret store instead of the file. The fixture sets the secret
 * store to memory only and gives each test its own Settings.ini in a temporary folder. It also
 * resets all variables to defaults before and after each test, so every outcome depends only on
 * the file the test writes. The tests cover defaults, a round trip of every key, file permissions,
 * password handling, correction of bad values, keeping foreign lines, failed saves and the default
 * file location.
 */
#include "core/uSecretStore.h"
#include "core/uSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Memory-only mode keeps passwords saved by a test inside this process.
        SetSecretStoreMemoryOnly(true);
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("Settings.ini"));
        SetSettingsFileName(file);
        // Defaults are reset after the file name is set, so each test starts from the same values
        // whatever earlier tests changed.
        ResetSettingsToDefaults();
    }
    void TearDown() override
    {
        // Clearing the file name and resetting again leaves neither the temporary path nor changed
        // variables for later tests.
        SetSettingsFileName({});
        ResetSettingsToDefaults();
    }
    // Write replaces the whole file with raw bytes, and Read returns an empty array when the file
    // cannot be opened.
    void Write(const QByteArray &text)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray Read() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString file;
};

// LoadSettings succeeds on a missing file and overwrites the values set first with their defaults.
// The default for MountImage_Create is the home folder followed by a slash.
TEST_F(SettingsTest, MissingFileGivesDefaults)
{
    Main_Maximize = false;
    Main_TreeWidth = 0;
    Main_Language = QStringLiteral("x");
    FileList_SortRevers = 0;
    EXPECT_TRUE(LoadSettings());
    EXPECT_TRUE(Main_Maximize);
    EXPECT_EQ(Main_TreeWidth, 280);
    EXPECT_EQ(Main_Language, QStringLiteral("English"));
    EXPECT_EQ(FileList_SortIndex, 0);
    EXPECT_EQ(FileList_SortRevers, 1);
    EXPECT_EQ(Master_Recovery_UnknownSymbols, QStringLiteral("_"));
    EXPECT_EQ(HexViewer_Width, 960);
    EXPECT_FALSE(HexViewer_Maximize);
    EXPECT_TRUE(Master_FTP_PassiveMode);
    EXPECT_EQ(MountImage_Create, QDir::homePath() + QLatin1Char('/'));
}

// Every key goes through SaveSettings, ResetSettingsToDefaults and LoadSettings, so a key that is
// not saved or not loaded shows up as a default here.
TEST_F(SettingsTest, RoundTripOfEveryKey)
{
    // Every variable set away from its default, saved, reset and loaded again.
    Main_Language = QStringLiteral("Deutsch");
    Main_Left = -20; Main_Top = 33; Main_Width = 1024; Main_Height = 700; Main_Maximize = false;
    Main_TreeWidth = 300; Main_RightPanelsWidth = 250; Main_ImageBar = false; Main_CommunityBar = false;
    Main_WhereBar = false; Main_EncryptedInColor = false; Main_PreviewInStatusBar = false;
    FileList_ViewStyle = 1; FileList_SortIndex = 5; FileList_SortRevers = -1;
    FileList_Column0Width = 1; FileList_Column1Width = 2; FileList_Column2Width = 3;
    FileList_Column3Width = 4; FileList_Column4Width = 5; FileList_Column5Width = 6;
    FileListDisks_ViewStyle = 0; FileListDisks_SortIndex = 4; FileListDisks_SortRevers = -1;
    FileListDisks_Column0Width = 7; FileListDisks_Column1Width = 8; FileListDisks_Column2Width = 9;
    FileListDisks_Column3Width = 10; FileListDisks_Column4Width = 11;
    DiskManager_IsOn = false; DiskManager_Height = 123; DiskManager_Legend = false;
    Preview_IsOn = false;
    RecoveryList_IsOn = false; RecoveryList_Height = 99; RecoveryList_Menu = false; RecoveryList_ViewStyle = 5;
    RecoveryList_SortIndex = 2; RecoveryList_SortRevers = 0; RecoveryList_Column0Width = 12;
    RecoveryList_Column1Width = 13; RecoveryList_Column2Width = 14;
    HexViewer_Left = 5; HexViewer_Top = 6; HexViewer_Width = 700; HexViewer_Height = 500;
    HexViewer_Maximize = true; HexViewer_InfoIsOn = false; HexViewer_GotoIsOn = true;
    Master_ShowOnStartup = true; Master_AutoClose = true;
    Master_Recovery_Type = 2; Master_Recovery_Remember = true;
    Master_Recovery_Path = QStringLiteral("/home/u/Recovered files"); Master_Recovery_Folders = false;
    Master_Recovery_ADS = false; Master_Recovery_CanReplaceSymbols = true;
    Master_Recovery_UnknownSymbols = QStringLiteral("#");
    Master_ISO_File = QStringLiteral("/tmp/ä.iso");
    Master_FTP_ServerName = QStringLiteral("ftp.example.org"); Master_FTP_UserName = QStringLiteral("anna");
    Master_FTP_Password = QStringLiteral("s3cret-ftp"); Master_FTP_RememberPassword = true;
    Master_FTP_RemoteDir = QStringLiteral("/in"); Master_FTP_PassiveMode = false;
    Master_FTP_Proxy_Use = true; Master_FTP_Proxy_ServerName = QStringLiteral("proxy:8080");
    Master_FTP_Proxy_UserName = QStringLiteral("bob"); Master_FTP_Proxy_Password = QStringLiteral("s3cret-proxy");
    Master_FTP_Proxy_RememberPassword = true;
    // The outer blanks and inner quotes must come back as written, although loading trims blanks
    // around values and drops one pair of quotes (see BadAndOddValues).
    Find_Advanced = true; Find_Text = QStringLiteral("  \"quoted\"  "); Find_CaseSensitive = true;
    Find_WholeWords = true; Find_HiddenFiles = false; Find_SystemFiles = false; Find_BySize = true;
    Find_SizeType = 3; Find_SizeAtLeast = 1; Find_SizeSpecify = 4096; Find_ByDate = true;
    Find_DateCreated = 2; Find_DateType = 3;
    MountImage_Create = QStringLiteral("/media/images/");

    ASSERT_TRUE(SaveSettings());
    // The file is read before the reset, because the checks at the end need the text exactly as
    // saved.
    const QByteArray text = Read();
    ResetSettingsToDefaults();
    ASSERT_TRUE(LoadSettings());

    EXPECT_EQ(Main_Language, QStringLiteral("Deutsch"));
    EXPECT_EQ(Main_Left, -20); EXPECT_EQ(Main_Top, 33); EXPECT_EQ(Main_Width, 1024); EXPECT_EQ(Main_Height, 700);
    EXPECT_FALSE(Main_Maximize); EXPECT_EQ(Main_TreeWidth, 300); EXPECT_EQ(Main_RightPanelsWidth, 250);
    EXPECT_FALSE(Main_ImageBar); EXPECT_FALSE(Main_CommunityBar); EXPECT_FALSE(Main_WhereBar);
    EXPECT_FALSE(Main_EncryptedInColor); EXPECT_FALSE(Main_PreviewInStatusBar);
    EXPECT_EQ(FileList_ViewStyle, 1); EXPECT_EQ(FileList_SortIndex, 5); EXPECT_EQ(FileList_SortRevers, -1);
    EXPECT_EQ(FileList_Column0Width, 1); EXPECT_EQ(FileList_Column1Width, 2); EXPECT_EQ(FileList_Column2Width, 3);
    EXPECT_EQ(FileList_Column3Width, 4); EXPECT_EQ(FileList_Column4Width, 5); EXPECT_EQ(FileList_Column5Width, 6);
    EXPECT_EQ(FileListDisks_ViewStyle, 0); EXPECT_EQ(FileListDisks_SortIndex, 4);
    EXPECT_EQ(FileListDisks_SortRevers, -1); EXPECT_EQ(FileListDisks_Column0Width, 7);
    EXPECT_EQ(FileListDisks_Column1Width, 8); EXPECT_EQ(FileListDisks_Column2Width, 9);
    EXPECT_EQ(FileListDisks_Column3Width, 10); EXPECT_EQ(FileListDisks_Column4Width, 11);
    EXPECT_FALSE(DiskManager_IsOn); EXPECT_EQ(DiskManager_Height, 123); EXPECT_FALSE(DiskManager_Legend);
    EXPECT_FALSE(Preview_IsOn);
    EXPECT_FALSE(RecoveryList_IsOn); EXPECT_EQ(RecoveryList_Height, 99); EXPECT_FALSE(RecoveryList_Menu);
    EXPECT_EQ(RecoveryList_ViewStyle, 5); EXPECT_EQ(RecoveryList_SortIndex, 2);
    EXPECT_EQ(RecoveryList_SortRevers, 0);  // taken as read: 0 sorts descending
    EXPECT_EQ(RecoveryList_Column0Width, 12); EXPECT_EQ(RecoveryList_Column1Width, 13);
    EXPECT_EQ(RecoveryList_Column2Width, 14);
    EXPECT_EQ(HexViewer_Left, 5); EXPECT_EQ(HexViewer_Top, 6); EXPECT_EQ(HexViewer_Width, 700);
    EXPECT_EQ(HexViewer_Height, 500); EXPECT_TRUE(HexViewer_Maximize); EXPECT_FALSE(HexViewer_InfoIsOn);
    EXPECT_TRUE(HexViewer_GotoIsOn);
    EXPECT_TRUE(Master_ShowOnStartup); EXPECT_TRUE(Master_AutoClose);
    EXPECT_EQ(Master_Recovery_Type, 2); EXPECT_TRUE(Master_Recovery_Remember);
    EXPECT_EQ(Master_Recovery_Path, QStringLiteral("/home/u/Recovered files"));
    EXPECT_FALSE(Master_Recovery_Folders); EXPECT_FALSE(Master_Recovery_ADS);
    EXPECT_TRUE(Master_Recovery_CanReplaceSymbols); EXPECT_EQ(Master_Recovery_UnknownSymbols, QStringLiteral("#"));
    EXPECT_EQ(Master_ISO_File, QStringLiteral("/tmp/ä.iso"));
    EXPECT_EQ(Master_FTP_ServerName, QStringLiteral("ftp.example.org"));
    EXPECT_EQ(Master_FTP_UserName, QStringLiteral("anna"));
    EXPECT_EQ(Master_FTP_Password, QStringLiteral("s3cret-ftp"));
    EXPECT_TRUE(Master_FTP_RememberPassword); EXPECT_EQ(Master_FTP_RemoteDir, QStringLiteral("/in"));
    EXPECT_FALSE(Master_FTP_PassiveMode);
    EXPECT_TRUE(Master_FTP_Proxy_Use); EXPECT_EQ(Master_FTP_Proxy_ServerName, QStringLiteral("proxy:8080"));
    EXPECT_EQ(Master_FTP_Proxy_UserName, QStringLiteral("bob"));
    EXPECT_EQ(Master_FTP_Proxy_Password, QStringLiteral("s3cret-proxy"));
    EXPECT_TRUE(Master_FTP_Proxy_RememberPassword);
    EXPECT_TRUE(Find_Advanced); EXPECT_EQ(Find_Text, QStringLiteral("  \"quoted\"  "));
    EXPECT_TRUE(Find_CaseSensitive); EXPECT_TRUE(Find_WholeWords); EXPECT_FALSE(Find_HiddenFiles);
    EXPECT_FALSE(Find_SystemFiles); EXPECT_TRUE(Find_BySize); EXPECT_EQ(Find_SizeType, 3);
    EXPECT_EQ(Find_SizeAtLeast, 1); EXPECT_EQ(Find_SizeSpecify, 4096); EXPECT_TRUE(Find_ByDate);
    EXPECT_EQ(Find_DateCreated, 2); EXPECT_EQ(Find_DateType, 3);
    EXPECT_EQ(MountImage_Create, QStringLiteral("/media/images/"));

    // Passwords never reach the file; every other key does.
    EXPECT_FALSE(text.contains("s3cret")) << text.constData();
    EXPECT_FALSE(text.contains("\nPassword="));
    // Each key except the two passwords writes one line with '=', and none of the values set here
    // contains '='. So the count of '=' equals SettingsKeyCount() minus 2.
    EXPECT_EQ(text.count('='), SettingsKeyCount() - 2);
}

// A saved file has mode 0600, owner read and write only. This holds both when the file is created
// and when an existing 0644 file is overwritten.
TEST_F(SettingsTest, FileIsOwnerOnly)
{
    ASSERT_TRUE(SaveSettings());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An existing file readable by others is tightened when it is written.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_TRUE(SaveSettings());
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// With RememberPassword false, the typed password is neither written to the file nor restored, so
// it is empty after a reset and load.
TEST_F(SettingsTest, ForgottenPasswordIsNotKept)
{
    Master_FTP_Password = QStringLiteral("typed-once");
    Master_FTP_RememberPassword = false;
    ASSERT_TRUE(SaveSettings());
    EXPECT_FALSE(Read().contains("typed-once"));
    ResetSettingsToDefaults();
    ASSERT_TRUE(LoadSettings());
    EXPECT_TRUE(Master_FTP_Password.isEmpty());
}

// A plain password found in an older file is loaded, left out of the file on the next save and
// moved to the secret store, from which a later load still gets it.
TEST_F(SettingsTest, PasswordOfAnOlderFileMovesOutOfIt)
{
    Write("[Master_FTP]\nPassword=plain\nRememberPassword=1\n");
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(Master_FTP_Password, QStringLiteral("plain"));
    ASSERT_TRUE(SaveSettings());
    EXPECT_FALSE(Read().contains("plain"));
    ResetSettingsToDefaults();
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(Master_FTP_Password, QStringLiteral("plain"));  // from the (memory) secret store
}

// holds checks the loaded variables after the case's lines have been read.
struct TValueCase {
    const char *line;  // section and key=value
    const char *what;
    std::function<bool()> holds;
};

TEST_F(SettingsTest, BadAndOddValues)
{
    // File-list SortRevers keeps only -1 and 1, and any other value becomes 1, while the recovery
    // list keeps 0. Integers must be wholly numeric and in range, sizes must not be negative, and
    // positions may be. An enumerated value outside its range gives the default, for example a
    // drive-list SortIndex of 5 reads as 0 because its indexes stop at 4.
    const TValueCase cases[] = {
        {"[FileList]\nSortRevers=0", "0 corrected to 1", [] { return FileList_SortRevers == 1; }},
        {"[FileList]\nSortRevers=5", "5 corrected to 1", [] { return FileList_SortRevers == 1; }},
        {"[FileList]\nSortRevers=-1", "-1 kept", [] { return FileList_SortRevers == -1; }},
        {"[FileListDisks]\nSortRevers=7", "disks 7 corrected to 1", [] { return FileListDisks_SortRevers == 1; }},
        {"[RecoveryList]\nSortRevers=0", "recovery list 0 kept", [] { return RecoveryList_SortRevers == 0; }},
        {"[Main]\nMaximize=yes", "Boolean word gives default", [] { return Main_Maximize; }},
        {"[HexViewer]\nMaximize=2", "Boolean 2 is true", [] { return HexViewer_Maximize; }},
        {"[Main]\nTreeWidth=wide", "integer word gives default", [] { return Main_TreeWidth == 280; }},
        {"[Main]\nTreeWidth=12abc", "trailing junk gives default", [] { return Main_TreeWidth == 280; }},
        {"[Main]\nTreeWidth=99999999999", "overflow gives default", [] { return Main_TreeWidth == 280; }},
        {"[Main]\nTreeWidth=", "empty gives default", [] { return Main_TreeWidth == 280; }},
        {"[Main]\nTreeWidth=-5", "negative size gives default", [] { return Main_TreeWidth == 280; }},
        {"[Main]\nLeft=-1200", "negative position kept", [] { return Main_Left == -1200; }},
        {"[FileList]\nViewStyle=9", "unknown view style gives default", [] { return FileList_ViewStyle == 2; }},
        {"[FileListDisks]\nSortIndex=5", "drive list has five columns", [] { return FileListDisks_SortIndex == 0; }},
        {"[Find]\nDateType=4", "unknown date range gives default", [] { return Find_DateType == 0; }},
        {"[main]\ntreewidth= 310 ", "names ignore case, blanks around values", [] { return Main_TreeWidth == 310; }},
        {"[Main]\nLanguage=\"Deutsch\"", "one pair of quotes dropped", [] { return Main_Language == "Deutsch"; }},
        {"[MountImage]\nCreate=C:\\", "backslash kept", [] { return MountImage_Create == "C:\\"; }},
        {"[Find]\nText=\xff\xfe", "non-UTF-8 text read as Latin-1", [] { return Find_Text == QString::fromLatin1("\xff\xfe"); }},
    };
    for (const TValueCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case replaces the whole file, so no key from an earlier case is left in it.
        Write(QByteArray(c.line) + "\n");
        ResetSettingsToDefaults();
        ASSERT_TRUE(LoadSettings());
        EXPECT_TRUE(c.holds());
    }
}

// Loading cuts a long string to 2047 characters, so 5000 'a' characters become 2047.
TEST_F(SettingsTest, LongStringIsCut)
{
    Write("[Find]\nText=" + QByteArray(5000, 'a') + "\n");
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(Find_Text.size(), 2047);
}

// Line breaks inside a value come back as blanks. Text shaped like a section and key therefore
// stays inside Find_Text and cannot set Main_Language.
TEST_F(SettingsTest, LineBreakInAValueCannotAddKeys)
{
    Find_Text = QStringLiteral("x\n[Main]\nLanguage=Evil");
    ASSERT_TRUE(SaveSettings());
    ResetSettingsToDefaults();
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(Main_Language, QStringLiteral("English"));
    EXPECT_EQ(Find_Text, QStringLiteral("x [Main] Language=Evil"));
}

TEST_F(SettingsTest, UnreadableFileLeavesDefaultsNotZeros)
{
    // A folder in the file's place cannot be read as a file, whatever rights the test has.
    ASSERT_TRUE(QDir().mkpath(file));
    // Non-default values are set first, so the check shows that a failed LoadSettings, which
    // returns false, still leaves defaults in place.
    Main_TreeWidth = 0;
    Main_Maximize = false;
    EXPECT_FALSE(LoadSettings());
    EXPECT_EQ(Main_TreeWidth, 280);
    EXPECT_TRUE(Main_Maximize);
}

// Saving into an existing file keeps comments, unknown keys and unknown sections. A known key is
// replaced in place, so TreeWidth appears once with the new value.
TEST_F(SettingsTest, SaveKeepsForeignLinesAndReplacesKeys)
{
    Write("; written by hand\n[Main]\nTreeWidth=1\nUnknown=keep me\n[Other]\nA=B\n");
    Main_TreeWidth = 321;
    ASSERT_TRUE(SaveSettings());
    const QByteArray text = Read();
    EXPECT_TRUE(text.startsWith("; written by hand\n[Main]\n"));
    EXPECT_TRUE(text.contains("Unknown=keep me"));
    EXPECT_TRUE(text.contains("[Other]\nA=B\n"));
    EXPECT_EQ(text.count("TreeWidth="), 1);
    EXPECT_TRUE(text.contains("TreeWidth=321"));
}

// The file lies in a folder made read-only with mode 0500. A save that cannot write there must
// leave the old content exactly as it was.
TEST_F(SettingsTest, FailedSaveKeepsTheOldFile)
{
    const QString sub = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString roFile = sub + QStringLiteral("/Settings.ini");
    {
        QFile f(roFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Main]\nTreeWidth=42\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(sub).constData(), 0500), 0);
    SetSettingsFileName(roFile);
    Main_TreeWidth = 7;
    const bool saved = SaveSettings();
    ::chmod(QFile::encodeName(sub).constData(), 0700);
    // Rights are restored before any assertion, so the temporary folder can still be removed. A
    // successful save means this process ignores folder modes, so the check would prove nothing.
    if (saved)
        GTEST_SKIP() << "running with rights that ignore folder modes";
    QFile f(roFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Main]\nTreeWidth=42\n"));
}

TEST_F(SettingsTest, SaveToAnImpossiblePlaceFails)
{
    // The folder would have to be made inside a regular file.
    Write("x");
    // file is a regular file, so the folder below it cannot be made and SaveSettings reports
    // false.
    SetSettingsFileName(file + QStringLiteral("/Plendor/Settings.ini"));
    EXPECT_FALSE(SaveSettings());
}

// With no file name set, SettingsFileName is expected to use XDG_CONFIG_HOME when it is absolute.
// A relative value is ignored in favour of .config under the home folder.
TEST(SettingsPlace, ConfigFolderWhenNothingLiesBesideTheProgram)
{
    SetSettingsFileName({});
    // The old value is kept, null when unset, so the environment can be restored exactly at the
    // end.
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/plendor-xdg-test");
    EXPECT_EQ(SettingsFileName(), QStringLiteral("/tmp/plendor-xdg-test/Plendor/Settings.ini"));
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(SettingsFileName(), QDir::homePath() + QStringLiteral("/.config/Plendor/Settings.ini"));
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
}

}  // namespace
