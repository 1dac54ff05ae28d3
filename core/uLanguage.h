#pragma once
// Interface languages: every message, caption, hint and format string of the program comes from
// two language files per language, loaded into the global text arrays below (one per file
// section, named after it) and read by index: e_Message[9], Menu[41].
//
// Files of a language <name>, in the folder "Language" found by LanguageFolder():
//   common file  Language/common/<name>.lng   (sections e_General ... MasterFTPFinalAction)
//   main file    Language/<name>.lng          (sections Main ... MasterResult)
// Both are INI files in UTF-8: one section per array, keys "0" .. count-1. A value of the form
// "@Section[n]" takes the value of key n of that section of the same file (one level only);
// every "<br>" (any letter case) becomes a line break, LF followed by CR.
//
// English is the base: SetLanguage loads the English files first and lays the chosen language
// over them entry by entry, so a language whose files lack an entry (or hold a broken one) shows
// the English text there, never an empty one.
//
// All of it runs on the user-interface thread; the arrays are read without locking.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TIniFile;
class QLocale;

// One language section: a fixed number of texts read by index. An index outside the array reads
// as an empty text.
class TLanguageTexts {
public:
    TLanguageTexts(const char *section, int count);

    const QString &operator[](qsizetype index) const;
    QString value(qsizetype index) const { return (*this)[index]; }
    qsizetype size() const { return qsizetype(FTexts.size()); }
    qsizetype count() const { return size(); }
    QString Section() const { return QString::fromLatin1(FSection); }

    // Replaces entry index (ignored outside the array).
    void Set(qsizetype index, const QString &text);
    // Empties every entry.
    void Clear();

private:
    const char *FSection;
    std::vector<QString> FTexts;
};

// Sections of the common file, in loading order (entry counts in the comments).
extern TLanguageTexts e_General;  // 21
extern TLanguageTexts e_Drives;  // 32
extern TLanguageTexts e_Files;  // 20
extern TLanguageTexts e_Message;  // 33
extern TLanguageTexts e_Controls;  // 32
extern TLanguageTexts s_About;  // 2
extern TLanguageTexts s_Community;  // 8
extern TLanguageTexts s_ChangeFirstCluster;  // 4
extern TLanguageTexts s_SaveAnalysisInfo;  // 16
extern TLanguageTexts s_CreateImage;  // 13
extern TLanguageTexts s_CreateVirtual;  // 3
extern TLanguageTexts s_DiskSize;  // 10
extern TLanguageTexts s_FindPartitions;  // 10
extern TLanguageTexts s_Goto;  // 10
extern TLanguageTexts s_PreviewMain;  // 65
extern TLanguageTexts s_PreviewDetails;  // 29
extern TLanguageTexts s_Properties;  // 61
extern TLanguageTexts s_Rename;  // 7
extern TLanguageTexts s_FileExists;  // 3
extern TLanguageTexts MasterChooseDrive;  // 3
extern TLanguageTexts MasterAnalyseType;  // 20
// Section "MasterFileTypes"; named apart from the file-type catalogue of the same name.
extern TLanguageTexts MasterFileTypesTexts;  // 13
extern TLanguageTexts MasterFileOptions;  // 22
extern TLanguageTexts MasterReAnalyse;  // 9
extern TLanguageTexts MasterProgress;  // 10
extern TLanguageTexts MasterRecoverType;  // 12
extern TLanguageTexts MasterFinish;  // 57
extern TLanguageTexts MasterSaveOptions;  // 18
extern TLanguageTexts MasterSaveProgress;  // 5
extern TLanguageTexts MasterSelectDevice;  // 19
extern TLanguageTexts MasterBurnOptions;  // 17
extern TLanguageTexts MasterTrackList;  // 8
extern TLanguageTexts MasterFileSelection;  // 18
extern TLanguageTexts MasterFinalAction;  // 17
extern TLanguageTexts MasterImageOptions;  // 17
extern TLanguageTexts MasterFTPRecoveryOptions;  // 5
extern TLanguageTexts MasterFTPFiles;  // 6
extern TLanguageTexts MasterFTPOptions;  // 12
extern TLanguageTexts MasterFTPClient;  // 68
extern TLanguageTexts MasterFTPFinalAction;  // 14

// Sections of the main file, in loading order.
extern TLanguageTexts Main;  // 20
extern TLanguageTexts Menu;  // 87
extern TLanguageTexts StatusBar;  // 41
extern TLanguageTexts Message;  // 8 (5 and 6: an analysis that failed; 7: a command-line path that names no file)
extern TLanguageTexts AnalyseProgress;  // 2
extern TLanguageTexts Preview;  // 8
extern TLanguageTexts RecoveryList;  // 23
extern TLanguageTexts FindFile;  // 25
extern TLanguageTexts DiskManager;  // 8
extern TLanguageTexts HexViewer;  // 84
extern TLanguageTexts ProgramSettings;  // 8
extern TLanguageTexts WhereFiles;  // 11
extern TLanguageTexts Master;  // 1
extern TLanguageTexts MasterWelcome;  // 6
extern TLanguageTexts MasterAnalyseFinish;  // 7
extern TLanguageTexts MasterResult;  // 16

// A language text, or the given English one while no language file supplies it.
QString TextOr(const QString &text, const char *english);

// Fills a language text's placeholders in one pass: each "%s", "%d" or "%u" takes the next argument
// (a placeholder without an argument stays as it is), "%%" gives "%". An argument that holds a
// placeholder is not read again.
QString FormatText(const QString &text, const QStringList &args);

// The arrays of each file in loading order.
const std::vector<TLanguageTexts *> &CommonLanguageSections();
const std::vector<TLanguageTexts *> &MainLanguageSections();

// Name of the current interface language ("English", "Deutsch", ...), set by SetLanguage;
// the helpers that build web addresses read it.
extern QString sCurrentLanguage;

// The interface is written right to left. Set once at start-up from IsRightToLeftLanguage of the
// settings' language; a change of direction takes a restart. The widgets side turns it into Qt's
// layout direction.
extern bool blnRightToLeft;

// True for the languages written right to left: "Arabic", whatever the letter case.
bool IsRightToLeftLanguage(const QString &name);

// The name of the language that every other one falls back to.
QString BaseLanguageName();  // "English"

// Folder holding the language files: "Language" beside the executable (build tree, portable use),
// else <prefix>/share/plendor/Language. SetLanguageFolder overrides it (empty restores the search).
QString LanguageFolder();
void SetLanguageFolder(const QString &folder);

// Paths of the two files of a language.
QString CommonLanguageFileName(const QString &name);
QString MainLanguageFileName(const QString &name);

// Names of the languages present in the folder (main files "<name>.lng"), sorted.
QStringList ListLanguageFiles();

// Fills entries 0 .. lastIndex of texts from the keys "0" .. of section in file (see the top).
// Entries whose key is missing, not valid UTF-8, or a broken reference become empty.
void ReadLanguageSection(const TIniFile &file, TLanguageTexts &texts, int lastIndex,
                         const QString &section);

// Reads all sections of the common or main file of a language into their arrays, replacing them.
// False, with the arrays unchanged, when the file does not exist or cannot be read.
bool LoadCommonLanguageFile(const QString &name);
bool LoadMainLanguageFile(const QString &name);

// Makes a language current: Main_Language and sCurrentLanguage := name; loads the English files,
// lays the language's own files over them entry by entry; runs ApplyLanguage when a main file was
// loaded. A language without files thus shows English.
void SetLanguage(const QString &name);

// Calls every registered change-language hook (engine objects first, then the forms in the order
// they registered), then lets the application process pending events once.
void ApplyLanguage();

// Registers a hook that puts the current texts on an object; hooks run by ascending order, equal
// orders in registration order. Returns a handle for RemoveChangeLanguageHook.
enum : int { LanguageHookEngine = 0, LanguageHookForm = 100, LanguageHookLast = 1000 };
int AddChangeLanguageHook(std::function<void()> hook, int order = LanguageHookForm);
void RemoveChangeLanguageHook(int handle);

// First run: true when the per-user key "Software\Korvath\Plendor 4.1\Settings" says this is the
// first run (FirstRun missing or 1); FirstRun is then set to 0 and name becomes the language named
// by the key's Language value (a Windows language identifier in decimal), or, without such a
// value, the language of the system locale. False otherwise and on any failure.
bool GetFirstRunLanguage(QString &name);

// Windows language identifier -> language name; unknown identifiers give "English".
QString LanguageNameByLCID(int identifier);

// Language name for a locale ("English" when the table knows none).
QString LanguageNameByLocale(const QLocale &locale);

// Known languages with their own names and the row of their flag picture.
struct TLanguageCaption {
    QString sLanguage;
    QString sCaption;
    int ImageIndex = -1;
};
using TLanguageCaptions = std::vector<TLanguageCaption>;
extern TLanguageCaptions LanguageCaptions;

void AddLanguageCaption(const QString &name, int imageIndex, const QString &caption);
void FillLanguageCaptions();
// The caption and flag row of a language (case-insensitive); without a row caption := name and
// imageIndex stays as the caller set it.
void GetLanguageCaption(const QString &name, QString &caption, int &imageIndex);
// The language of a caption (case-insensitive); without a row name := caption.
void GetLanguageByCaption(const QString &caption, QString &name);
