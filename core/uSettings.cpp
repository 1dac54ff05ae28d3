/*
 * Keeps the program's options in global variables and ties each one to a section and key of an INI
 * file through kKeys, which also gives its type, default and allowed integer range. LoadSettings
 * resets every variable, reads the keys the file holds while skipping integers that do not parse
 * or fall out of range, then takes remembered passwords from the secret store. SaveSettings merges
 * the values into the existing file without passwords, writes it, and only then stores or forgets
 * those passwords. Two flags, set by loading and updated by saving, tell which passwords may be in
 * the store.
 */
#include "core/uSettings.h"

#include "core/uIniFile.h"
#include "core/uSecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The Create Image dialog proposes the user's home folder until an image has been made.
QString DefaultMountImageFolder() { return QDir::homePath() + QLatin1Char('/'); }

}  // namespace

// These initial values match the defaults in kKeys, so the options are usable before LoadSettings
// runs; a default changed in one place must be changed in the other.
QString Main_Language = QStringLiteral("English");
int Main_Left = 100;
int Main_Top = 100;
int Main_Width = 0;
int Main_Height = 0;
bool Main_Maximize = true;
int Main_TreeWidth = 280;
int Main_RightPanelsWidth = 200;
bool Main_ImageBar = true;
bool Main_CommunityBar = true;
bool Main_WhereBar = true;
bool Main_EncryptedInColor = true;
bool Main_PreviewInStatusBar = true;
int FileList_ViewStyle = 2;
// Sort indices are bounded by the column count: FileList has six width columns and accepts 0..5,
// FileListDisks five (0..4), RecoveryList three (0..2).
int FileList_SortIndex = 0;
// After loading only 1 and -1 remain here and in FileListDisks_SortRevers: ApplyCorrections resets
// any other value to 1.
int FileList_SortRevers = 1;
int FileList_Column0Width = 200;
int FileList_Column1Width = 160;
int FileList_Column2Width = 90;
int FileList_Column3Width = 90;
int FileList_Column4Width = 110;
int FileList_Column5Width = 110;
int FileListDisks_ViewStyle = 4;
int FileListDisks_SortIndex = 0;
int FileListDisks_SortRevers = 1;
int FileListDisks_Column0Width = 200;
int FileListDisks_Column1Width = 160;
int FileListDisks_Column2Width = 90;
int FileListDisks_Column3Width = 90;
int FileListDisks_Column4Width = 110;
bool DiskManager_IsOn = true;
int DiskManager_Height = 200;
bool DiskManager_Legend = true;
bool Preview_IsOn = true;
bool RecoveryList_IsOn = true;
int RecoveryList_Height = 200;
bool RecoveryList_Menu = true;
int RecoveryList_ViewStyle = 3;
int RecoveryList_SortIndex = 0;
int RecoveryList_SortRevers = 1;
int RecoveryList_Column0Width = 200;
int RecoveryList_Column1Width = 160;
int RecoveryList_Column2Width = 90;
int HexViewer_Left = 100;
int HexViewer_Top = 100;
int HexViewer_Width = 960;
int HexViewer_Height = 600;
bool HexViewer_Maximize = false;
bool HexViewer_InfoIsOn = true;
bool HexViewer_GotoIsOn = false;
int HexViewer_RightInfoWidth = 0;
bool Master_ShowOnStartup = false;
bool Master_AutoClose = false;
int Master_Recovery_Type = 0;
bool Master_Recovery_Remember = false;
QString Master_Recovery_Path;
bool Master_Recovery_Folders = true;
bool Master_Recovery_ADS = true;
bool Master_Recovery_CanReplaceSymbols = false;
QString Master_Recovery_UnknownSymbols = QStringLiteral("_");
QString Master_ISO_File;
QString Master_FTP_ServerName;
QString Master_FTP_UserName;
// Filled from the secret store on load when remembering is on; SaveSettings never writes it to the
// file.
QString Master_FTP_Password;
bool Master_FTP_RememberPassword = false;
QString Master_FTP_RemoteDir;
bool Master_FTP_PassiveMode = true;
bool Master_FTP_Plain = false;
QString Master_FTP_PinnedKeys;
int Master_FTP_Proxy_Type = 0;
bool Master_FTP_Proxy_Use = false;
QString Master_FTP_Proxy_ServerName;
QString Master_FTP_Proxy_UserName;
QString Master_FTP_Proxy_Password;
bool Master_FTP_Proxy_RememberPassword = false;
bool Find_Advanced = false;
QString Find_Text;
bool Find_CaseSensitive = false;
bool Find_WholeWords = false;
bool Find_HiddenFiles = true;
bool Find_SystemFiles = true;
bool Find_BySize = false;
int Find_SizeType = 0;
int Find_SizeAtLeast = 0;
int Find_SizeSpecify = 0;
bool Find_ByDate = false;
int Find_DateCreated = 0;
int Find_DateType = 0;
// Computed during static initialization from the home folder with a trailing slash, e.g.
// "/home/user/".
QString MountImage_Create = DefaultMountImageFolder();

namespace {

// Selects the type that TKey::Var points to: int, bool or QString; the casts in SetDefault,
// ReadKey and ValueText rely on it.
enum class TKind { Int, Bool, Str };

// Sentinels for an open bound: no int lies outside them, so a range using both accepts every
// parsed value.
constexpr int kNoMin = INT_MIN;
constexpr int kNoMax = INT_MAX;

// One key of the file. Integers outside Min..Max read as the default: view styles, sort columns
// and the find dialog's choices index fixed lists, sizes are never negative.
struct TKey {
    const char *Section;
    const char *Key;
    TKind Kind;
    // Points at the global the row loads and saves; its type must match Kind.
    void *Var;
    // Also the Bool default, true when nonzero; Min and Max apply to Int rows only, StrDefault to
    // Str rows only.
    int IntDefault = 0;
    int Min = kNoMin;
    int Max = kNoMax;
    const char *StrDefault = "";  // nullptr: computed (the home folder)
};

// Every key, in the order in which they are read and written.
const TKey kKeys[] = {
    {"Main", "Language", TKind::Str, &Main_Language, 0, 0, 0, "English"},
    {"Main", "Left", TKind::Int, &Main_Left, 100, kNoMin, kNoMax},
    {"Main", "Top", TKind::Int, &Main_Top, 100, kNoMin, kNoMax},
    // 0: no size kept yet; the window then fits itself to the screen.
    {"Main", "Width", TKind::Int, &Main_Width, 0, 0, kNoMax},
    {"Main", "Height", TKind::Int, &Main_Height, 0, 0, kNoMax},
    {"Main", "Maximize", TKind::Bool, &Main_Maximize, 1},
    {"Main", "TreeWidth", TKind::Int, &Main_TreeWidth, 280, 0, kNoMax},
    {"Main", "RightPanelsWidth", TKind::Int, &Main_RightPanelsWidth, 200, 0, kNoMax},
    {"Main", "ImageBar", TKind::Bool, &Main_ImageBar, 1},
    {"Main", "CommunityBar", TKind::Bool, &Main_CommunityBar, 1},
    {"Main", "WhereBar", TKind::Bool, &Main_WhereBar, 1},
    {"Main", "EncryptedInColor", TKind::Bool, &Main_EncryptedInColor, 1},
    {"Main", "PreviewInStatusBar", TKind::Bool, &Main_PreviewInStatusBar, 1},
    {"FileList", "ViewStyle", TKind::Int, &FileList_ViewStyle, 2, 0, 5},
    {"FileList", "SortIndex", TKind::Int, &FileList_SortIndex, 0, 0, 5},
    {"FileList", "SortRevers", TKind::Int, &FileList_SortRevers, 1, kNoMin, kNoMax},
    {"FileList", "Column0Width", TKind::Int, &FileList_Column0Width, 200, 0, kNoMax},
    {"FileList", "Column1Width", TKind::Int, &FileList_Column1Width, 160, 0, kNoMax},
    {"FileList", "Column2Width", TKind::Int, &FileList_Column2Width, 90, 0, kNoMax},
    {"FileList", "Column3Width", TKind::Int, &FileList_Column3Width, 90, 0, kNoMax},
    {"FileList", "Column4Width", TKind::Int, &FileList_Column4Width, 110, 0, kNoMax},
    {"FileList", "Column5Width", TKind::Int, &FileList_Column5Width, 110, 0, kNoMax},
    {"FileListDisks", "ViewStyle", TKind::Int, &FileListDisks_ViewStyle, 4, 0, 5},
    {"FileListDisks", "SortIndex", TKind::Int, &FileListDisks_SortIndex, 0, 0, 4},
    {"FileListDisks", "SortRevers", TKind::Int, &FileListDisks_SortRevers, 1, kNoMin, kNoMax},
    {"FileListDisks", "Column0Width", TKind::Int, &FileListDisks_Column0Width, 200, 0, kNoMax},
    {"FileListDisks", "Column1Width", TKind::Int, &FileListDisks_Column1Width, 160, 0, kNoMax},
    {"FileListDisks", "Column2Width", TKind::Int, &FileListDisks_Column2Width, 90, 0, kNoMax},
    {"FileListDisks", "Column3Width", TKind::Int, &FileListDisks_Column3Width, 90, 0, kNoMax},
    {"FileListDisks", "Column4Width", TKind::Int, &FileListDisks_Column4Width, 110, 0, kNoMax},
    {"DiskManager", "IsOn", TKind::Bool, &DiskManager_IsOn, 1},
    {"DiskManager", "Height", TKind::Int, &DiskManager_Height, 200, 0, kNoMax},
    {"DiskManager", "Legend", TKind::Bool, &DiskManager_Legend, 1},
    {"Preview", "IsOn", TKind::Bool, &Preview_IsOn, 1},
    {"RecoveryList", "IsOn", TKind::Bool, &RecoveryList_IsOn, 1},
    {"RecoveryList", "Height", TKind::Int, &RecoveryList_Height, 200, 0, kNoMax},
    {"RecoveryList", "Menu", TKind::Bool, &RecoveryList_Menu, 1},
    {"RecoveryList", "ViewStyle", TKind::Int, &RecoveryList_ViewStyle, 3, 0, 5},
    {"RecoveryList", "SortIndex", TKind::Int, &RecoveryList_SortIndex, 0, 0, 2},
    {"RecoveryList", "SortRevers", TKind::Int, &RecoveryList_SortRevers, 1, kNoMin, kNoMax},
    {"RecoveryList", "Column0Width", TKind::Int, &RecoveryList_Column0Width, 200, 0, kNoMax},
    {"RecoveryList", "Column1Width", TKind::Int, &RecoveryList_Column1Width, 160, 0, kNoMax},
    {"RecoveryList", "Column2Width", TKind::Int, &RecoveryList_Column2Width, 90, 0, kNoMax},
    {"HexViewer", "Left", TKind::Int, &HexViewer_Left, 100, kNoMin, kNoMax},
    {"HexViewer", "Top", TKind::Int, &HexViewer_Top, 100, kNoMin, kNoMax},
    {"HexViewer", "Width", TKind::Int, &HexViewer_Width, 960, 0, kNoMax},
    {"HexViewer", "Height", TKind::Int, &HexViewer_Height, 600, 0, kNoMax},
    {"HexViewer", "Maximize", TKind::Bool, &HexViewer_Maximize, 0},
    {"HexViewer", "InfoIsOn", TKind::Bool, &HexViewer_InfoIsOn, 1},
    {"HexViewer", "GotoIsOn", TKind::Bool, &HexViewer_GotoIsOn, 0},
    {"HexViewer", "RightInfoWidth", TKind::Int, &HexViewer_RightInfoWidth, 0, 0, kNoMax},
    {"Master", "ShowOnStartup", TKind::Bool, &Master_ShowOnStartup, 0},
    {"Master", "AutoClose", TKind::Bool, &Master_AutoClose, 0},
    {"Master_Recovery", "Type", TKind::Int, &Master_Recovery_Type, 0, kNoMin, kNoMax},
    {"Master_Recovery", "Remember", TKind::Bool, &Master_Recovery_Remember, 0},
    {"Master_Recovery", "Path", TKind::Str, &Master_Recovery_Path, 0, 0, 0, ""},
    {"Master_Recovery", "Folders", TKind::Bool, &Master_Recovery_Folders, 1},
    {"Master_Recovery", "ADS", TKind::Bool, &Master_Recovery_ADS, 1},
    {"Master_Recovery", "CanReplaceSymbols", TKind::Bool, &Master_Recovery_CanReplaceSymbols, 0},
    {"Master_Recovery", "UnknownSymbols", TKind::Str, &Master_Recovery_UnknownSymbols, 0, 0, 0, "_"},
    {"Master_ISO", "File", TKind::Str, &Master_ISO_File, 0, 0, 0, ""},
    {"Master_FTP", "ServerName", TKind::Str, &Master_FTP_ServerName, 0, 0, 0, ""},
    {"Master_FTP", "UserName", TKind::Str, &Master_FTP_UserName, 0, 0, 0, ""},
    {"Master_FTP", "Password", TKind::Str, &Master_FTP_Password, 0, 0, 0, ""},
    {"Master_FTP", "RememberPassword", TKind::Bool, &Master_FTP_RememberPassword, 0},
    {"Master_FTP", "RemoteDir", TKind::Str, &Master_FTP_RemoteDir, 0, 0, 0, ""},
    {"Master_FTP", "PassiveMode", TKind::Bool, &Master_FTP_PassiveMode, 1},
    {"Master_FTP", "Plain", TKind::Bool, &Master_FTP_Plain, 0},
    {"Master_FTP", "PinnedKeys", TKind::Str, &Master_FTP_PinnedKeys, 0, 0, 0, ""},
    {"Master_FTP_Proxy", "Use", TKind::Bool, &Master_FTP_Proxy_Use, 0},
    {"Master_FTP_Proxy", "ServerName", TKind::Str, &Master_FTP_Proxy_ServerName, 0, 0, 0, ""},
    {"Master_FTP_Proxy", "UserName", TKind::Str, &Master_FTP_Proxy_UserName, 0, 0, 0, ""},
    {"Master_FTP_Proxy", "Password", TKind::Str, &Master_FTP_Proxy_Password, 0, 0, 0, ""},
    {"Master_FTP_Proxy", "RememberPassword", TKind::Bool, &Master_FTP_Proxy_RememberPassword, 0},
    {"Master_FTP_Proxy", "Type", TKind::Int, &Master_FTP_Proxy_Type, 0, 0, 1},
    {"Find", "Advanced", TKind::Bool, &Find_Advanced, 0},
    {"Find", "Text", TKind::Str, &Find_Text, 0, 0, 0, ""},
    {"Find", "CaseSensitive", TKind::Bool, &Find_CaseSensitive, 0},
    {"Find", "WholeWords", TKind::Bool, &Find_WholeWords, 0},
    {"Find", "HiddenFiles", TKind::Bool, &Find_HiddenFiles, 1},
    {"Find", "SystemFiles", TKind::Bool, &Find_SystemFiles, 1},
    {"Find", "BySize", TKind::Bool, &Find_BySize, 0},
    {"Find", "SizeType", TKind::Int, &Find_SizeType, 0, 0, 3},
    {"Find", "SizeAtLeast", TKind::Int, &Find_SizeAtLeast, 0, 0, 1},
    {"Find", "SizeSpecify", TKind::Int, &Find_SizeSpecify, 0, 0, kNoMax},
    {"Find", "ByDate", TKind::Bool, &Find_ByDate, 0},
    {"Find", "DateCreated", TKind::Int, &Find_DateCreated, 0, 0, 2},
    {"Find", "DateType", TKind::Int, &Find_DateType, 0, 0, 3},
    {"MountImage", "Create", TKind::Str, &MountImage_Create, 0, 0, 0, nullptr},
};

// Longest string value taken from the file; a longer one is cut.
constexpr qsizetype kMaxStringLength = 2047;

// Empty means no override; set by SetSettingsFileName and consulted first by SettingsFileName.
QString gFileOverride;

// Passwords that may lie in the secret store: remembered when the file was read, or stored
// since. Only for these is the store contacted when the password is to be forgotten, so a
// save with nothing remembered never waits for the store.
bool gFtpSecretKept = false;
bool gProxySecretKept = false;

// Matched by key name alone, which in kKeys picks exactly the Master_FTP and Master_FTP_Proxy rows
// named Password; RememberPassword does not match because the whole name is compared.
bool IsPasswordKey(const TKey &k) { return qstrcmp(k.Key, "Password") == 0; }

// E.g. "Master_FTP_Proxy/Password", the name under which that password is filed in the secret
// store.
QString SecretKeyOf(const TKey &k) { return QString::fromLatin1(k.Section) + QLatin1Char('/') + QLatin1String(k.Key); }

bool &RememberFlagOf(const TKey &k)
{
    // Any section other than Master_FTP is taken as the proxy, so this holds only for the two
    // password rows.
    return qstrcmp(k.Section, "Master_FTP") == 0 ? Master_FTP_RememberPassword : Master_FTP_Proxy_RememberPassword;
}

bool &SecretKeptOf(const TKey &k)
{
    return qstrcmp(k.Section, "Master_FTP") == 0 ? gFtpSecretKept : gProxySecretKept;
}

QString StringDefault(const TKey &k)
{
    // Only MountImage/Create has a null default; the home folder is looked up again at each call.
    return k.StrDefault ? QString::fromUtf8(k.StrDefault) : DefaultMountImageFolder();
}

void SetDefault(const TKey &k)
{
    switch (k.Kind) {
    case TKind::Int: *static_cast<int *>(k.Var) = k.IntDefault; break;
    case TKind::Bool: *static_cast<bool *>(k.Var) = k.IntDefault != 0; break;
    case TKind::Str: *static_cast<QString *>(k.Var) = StringDefault(k); break;
    }
}

// A file written by hand or by another program may not be UTF-8; such text is taken as Latin-1
// rather than dropped.
QString DecodeValue(const QByteArray &bytes)
{
    // Stateless decoding carries nothing between calls; if any byte sequence is invalid the whole
    // value is re-read as Latin-1, e.g. a lone byte 0xE9 becomes é instead of a replacement
    // character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (utf8.hasError())
        s = QString::fromLatin1(bytes);
    return s;
}

std::optional<int> ParseInt(const QByteArray &value)
{
    bool ok = false;
    // Trimmed and read in base 10: " 42 " gives 42, while "0x10", "1.5" or a value beyond int
    // range fail and give nothing.
    const int v = value.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

void ReadKey(const TIniFile &ini, const TKey &k)
{
    const std::optional<QByteArray> raw = ini.Value(k.Section, k.Key);
    if (!raw)
        return;  // stays at its default
    switch (k.Kind) {
    case TKind::Int:
        // An out-of-range value is ignored, not clamped: FileList/ViewStyle=7 against Max 5 leaves
        // the default 2 that LoadSettings set beforehand.
        if (auto v = ParseInt(*raw); v && *v >= k.Min && *v <= k.Max)
            *static_cast<int *>(k.Var) = *v;
        break;
    case TKind::Bool:
        // Any integer counts, nonzero being true: "2" gives true; text such as "yes" does not
        // parse and the default stays.
        if (auto v = ParseInt(*raw))
            *static_cast<bool *>(k.Var) = *v != 0;
        break;
    case TKind::Str:
        *static_cast<QString *>(k.Var) = DecodeValue(*raw).left(kMaxStringLength);
        break;
    }
}

QByteArray ValueText(const TKey &k)
{
    switch (k.Kind) {
    case TKind::Int: return QByteArray::number(*static_cast<const int *>(k.Var));
    // Written as 1 or 0, the form that ParseInt reads back.
    case TKind::Bool: return *static_cast<const bool *>(k.Var) ? "1" : "0";
    case TKind::Str: return static_cast<const QString *>(k.Var)->toUtf8();
    }
    return {};
}

// The SortRevers rows accept any integer in kKeys; here every value but 1 and -1, e.g. 0, becomes
// 1 for the two file lists.
void ApplyCorrections()
{
    if (FileList_SortRevers != 1 && FileList_SortRevers != -1)
        FileList_SortRevers = 1;
    if (FileListDisks_SortRevers != 1 && FileListDisks_SortRevers != -1)
        FileListDisks_SortRevers = 1;
}

void ProcessPendingEvents()
{
    // Without an application object there is no event loop to serve, so the call is skipped.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object the folder comes from the /proc link to the running
    // executable; canonicalPath resolves the link and gives its folder, or an empty string if it
    // cannot be resolved.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

}  // namespace

int SettingsKeyCount() { return int(std::size(kKeys)); }

// Covers every row, passwords included; the kept-secret flags are not touched here, and
// LoadSettings sets them afresh.
void ResetSettingsToDefaults()
{
    for (const TKey &k : kKeys)
        SetDefault(k);
}

void SetSettingsFileName(const QString &fileName) { gFileOverride = fileName; }

QString SettingsFileName()
{
    // An override wins even when its file does not exist yet.
    if (!gFileOverride.isEmpty())
        return gFileOverride;
    // Portable use: a settings file already lying beside the program, in a folder we may write.
    const QString exeDir = ExecutableFolder();
    if (!exeDir.isEmpty()) {
        const QString beside = exeDir + QStringLiteral("/Settings.ini");
        const QFileInfo fi(beside);
        // The file must already exist, and both it and its folder must be writable; otherwise the
        // per-user location is used, e.g. for a program installed in a folder the user cannot
        // write.
        if (fi.isFile() && fi.isWritable() && QFileInfo(exeDir).isWritable())
            return beside;
    }
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification requires, and
    // ~/.config is used instead.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Plendor/Settings.ini");
}

// Returns false only when loading reports Failed; any other result counts as success, and unless
// it is Loaded every option keeps its default.
bool LoadSettings()
{
    // Defaults first: whatever the file lacks or holds wrongly, and whatever a failure leaves
    // unread, keeps its default.
    ResetSettingsToDefaults();
    TIniFile ini;
    const TIniFile::TLoadResult loaded = TIniFile::Load(SettingsFileName(), ini);
    if (loaded == TIniFile::TLoadResult::Loaded)
        for (const TKey &k : kKeys)
            ReadKey(ini, k);
    // Runs even when nothing was read, which leaves defaults unchanged.
    ApplyCorrections();

    // Remembered passwords come from the secret store. A password still found in an older file
    // is kept in the variable; the next save moves it to the store and drops it from the file.
    for (const TKey &k : kKeys) {
        if (!IsPasswordKey(k))
            continue;
        // Set from the remember flag even when the read below finds nothing, so turning
        // remembering off later still makes SaveSettings delete whatever may be in the store.
        SecretKeptOf(k) = RememberFlagOf(k);
        if (!RememberFlagOf(k))
            continue;
        // A secret found replaces any password read from the file; when none is found the file's
        // value, if any, stays.
        if (std::optional<QString> secret = ReadSecret(SecretKeyOf(k)))
            *static_cast<QString *>(k.Var) = *secret;
    }
    ProcessPendingEvents();
    return loaded != TIniFile::TLoadResult::Failed;
}

bool SaveSettings()
{
    const QString fileName = SettingsFileName();
    TIniFile ini;
    // Keys of other sections or unknown keys in the file are kept; an unreadable file is replaced.
    TIniFile::Load(fileName, ini);
    for (const TKey &k : kKeys) {
        // Password keys are removed on every save, which also drops a plain-text password left by
        // an older file once it has been loaded into the variable.
        if (IsPasswordKey(k))
            ini.RemoveKey(k.Section, k.Key);
        else
            ini.SetValue(k.Section, k.Key, ValueText(k));
    }
    const QString dir = QFileInfo(fileName).absolutePath();
    bool saved = true;
    // Only a newly created folder is restricted to its owner (mode 0700); an existing folder keeps
    // its permissions, and the chmod result does not affect saved.
    if (!QFileInfo::exists(dir)) {
        saved = QDir().mkpath(dir);
        if (saved)
            ::chmod(QFile::encodeName(dir).constData(), S_IRWXU);  // our own folder: owner only
    }
    // Short-circuits: when the folder could not be made no write is attempted and saved stays
    // false.
    saved = saved && ini.SaveAtomically(fileName);

    // The secret store may keep the caller waiting (an unlock prompt, a service that starts on
    // demand): it comes after the file, so the settings are on disk whatever it does.
    for (const TKey &k : kKeys) {
        if (!IsPasswordKey(k))
            continue;
        const QString &password = *static_cast<const QString *>(k.Var);
        // Remembered and non-empty: written to the store and the in-memory copy; WriteSecret's
        // result is not checked, so the kept flag is set either way.
        if (RememberFlagOf(k) && !password.isEmpty()) {
            WriteSecret(SecretKeyOf(k), password);
            SecretKeptOf(k) = true;
        } else if (SecretKeptOf(k)) {
            DeleteSecret(SecretKeyOf(k));
            SecretKeptOf(k) = false;
        }
    }
    // Reflects the file only; what the secret store did has no effect on the result.
    return saved;
}
