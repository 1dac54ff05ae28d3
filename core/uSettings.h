#pragma once
// User preferences: one variable per key of "Settings.ini", named <Section>_<Key>.
//
// LoadSettings reads every key once at start-up; SaveSettings writes every key once when the main
// window closes. Between the two the variables are the only copy: forms and dialogs read and change
// them directly. The variables hold their defaults from program start, so code that runs before
// LoadSettings (or after a failed load) sees defaults, never zeros.
//
// Where the file lives: beside the executable when a Settings.ini already lies there and is writable
// (portable use), otherwise $XDG_CONFIG_HOME/Plendor/Settings.ini (~/.config when unset). The file is
// created readable and writable by its owner only.
//
// Passwords (FTP and proxy) are never written to the file: with "remember password" on they go to
// the desktop's secret store (see uSecretStore.h), or stay in memory only when no secret service runs.
#include <QString>

// [Main] main window, interface language, general options
extern QString Main_Language;  // language name, the language files' name without ".lng"
extern int Main_Left;
extern int Main_Top;
extern int Main_Width;   // 0 (with Main_Height): no size kept yet, the window fits itself to the screen
extern int Main_Height;
extern bool Main_Maximize;
extern int Main_TreeWidth;
extern int Main_RightPanelsWidth;
extern bool Main_ImageBar;
extern bool Main_CommunityBar;
extern bool Main_WhereBar;
extern bool Main_EncryptedInColor;
extern bool Main_PreviewInStatusBar;

// [FileList] file list while files are shown: view style 0..5, sort column 0..5,
// sort direction 1 ascending / -1 descending, column widths
extern int FileList_ViewStyle;
extern int FileList_SortIndex;
extern int FileList_SortRevers;
extern int FileList_Column0Width;
extern int FileList_Column1Width;
extern int FileList_Column2Width;
extern int FileList_Column3Width;
extern int FileList_Column4Width;
extern int FileList_Column5Width;

// [FileListDisks] file list while drives are shown (five columns)
extern int FileListDisks_ViewStyle;
extern int FileListDisks_SortIndex;
extern int FileListDisks_SortRevers;
extern int FileListDisks_Column0Width;
extern int FileListDisks_Column1Width;
extern int FileListDisks_Column2Width;
extern int FileListDisks_Column3Width;
extern int FileListDisks_Column4Width;

// [DiskManager] drive map panel
extern bool DiskManager_IsOn;
extern int DiskManager_Height;
extern bool DiskManager_Legend;

// [Preview] preview panel
extern bool Preview_IsOn;

// [RecoveryList] recovery list panel; SortRevers 1 is ascending, any other value descending
extern bool RecoveryList_IsOn;
extern int RecoveryList_Height;
extern bool RecoveryList_Menu;
extern int RecoveryList_ViewStyle;
extern int RecoveryList_SortIndex;
extern int RecoveryList_SortRevers;
extern int RecoveryList_Column0Width;
extern int RecoveryList_Column1Width;
extern int RecoveryList_Column2Width;

// [HexViewer] hex viewer window
extern int HexViewer_Left;
extern int HexViewer_Top;
extern int HexViewer_Width;
extern int HexViewer_Height;
extern bool HexViewer_Maximize;
extern bool HexViewer_InfoIsOn;
extern bool HexViewer_GotoIsOn;
extern int HexViewer_RightInfoWidth;  // the structure panel's width; 0: as wide as its texts

// [Master] recovery wizard
extern bool Master_ShowOnStartup;
extern bool Master_AutoClose;

// [Master_Recovery] recovery wizard: recovery to a folder
extern int Master_Recovery_Type;
extern bool Master_Recovery_Remember;
extern QString Master_Recovery_Path;
extern bool Master_Recovery_Folders;
extern bool Master_Recovery_ADS;
extern bool Master_Recovery_CanReplaceSymbols;
extern QString Master_Recovery_UnknownSymbols;

// [Master_ISO] recovery wizard: ISO image output
extern QString Master_ISO_File;

// [Master_FTP] recovery wizard: FTP output. The password lives in the secret store, never in the file.
extern QString Master_FTP_ServerName;
extern QString Master_FTP_UserName;
extern QString Master_FTP_Password;
extern bool Master_FTP_RememberPassword;
extern QString Master_FTP_RemoteDir;
extern bool Master_FTP_PassiveMode;
// Plain FTP (no encryption) only when the user chose it; keys of servers with certificates of
// their own making that the user accepted: "host:port=sha256//..." joined by ";".
extern bool Master_FTP_Plain;
extern QString Master_FTP_PinnedKeys;

// [Master_FTP_Proxy] recovery wizard: FTP proxy. The password lives in the secret store.
extern bool Master_FTP_Proxy_Use;
extern QString Master_FTP_Proxy_ServerName;
extern QString Master_FTP_Proxy_UserName;
extern QString Master_FTP_Proxy_Password;
extern bool Master_FTP_Proxy_RememberPassword;
extern int Master_FTP_Proxy_Type;  // 0 SOCKS5, 1 HTTP CONNECT

// [Find] find dialog
extern bool Find_Advanced;
extern QString Find_Text;
extern bool Find_CaseSensitive;
extern bool Find_WholeWords;
extern bool Find_HiddenFiles;
extern bool Find_SystemFiles;
extern bool Find_BySize;
extern int Find_SizeType;     // 0 small, 1 not big, 2 big, 3 specified size
extern int Find_SizeAtLeast;  // 0 at least, 1 at most
extern int Find_SizeSpecify;  // KB
extern bool Find_ByDate;
extern int Find_DateCreated;  // 0 created, 1 modified, 2 accessed
extern int Find_DateType;     // 0 last week, 1 last month, 2 last year, 3 specified dates

// [MountImage] folder of disk images: last proposed by the Create Image dialog, and the folder
// the Mount Image dialog opens in and remembers
extern QString MountImage_Create;

// Reads every key into its variable (defaults for a missing file, section or key, and for values of
// the wrong type or out of range), then fetches remembered passwords from the secret store.
// Returns false when an existing file could not be read; the variables then hold their defaults.
bool LoadSettings();

// Writes every key, in table order, to the settings file (replaced atomically, mode 0600), then
// stores or forgets the remembered passwords in the secret store (which is not contacted when no
// password is or was remembered). Returns false when the file could not be written; the old
// file is then left as it was.
bool SaveSettings();

// Puts every variable back to its default.
void ResetSettingsToDefaults();

// The settings file that LoadSettings and SaveSettings use (see the top of this header).
QString SettingsFileName();

// Makes LoadSettings and SaveSettings use this file instead (an empty name restores the usual place).
void SetSettingsFileName(const QString &fileName);

// Number of keys that LoadSettings and SaveSettings process.
int SettingsKeyCount();
