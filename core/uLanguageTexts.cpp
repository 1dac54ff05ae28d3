/*
 * Holds the program's translatable texts in fixed-size string arrays, each global built with its
 * section name and its number of slots. Reads outside a section's range return an empty string and
 * writes there are dropped, so a language file with too few or too many texts cannot overrun an
 * array. CommonLanguageSections and MainLanguageSections split those globals into two lists.
 * FormatText fills a text's %s, %d and %u markers with prepared strings in order, and TextOr falls
 * back to built-in English for an empty text.
 */
#include "core/uLanguage.h"

// The global text arrays, one per language-file section.

TLanguageTexts::TLanguageTexts(const char *section, int count) : FSection(section), FTexts(size_t(count)) {}

// e_General holds 21 texts, so e_General[21] or [-1] returns the shared static empty string, whose
// reference stays valid for the caller.
const QString &TLanguageTexts::operator[](qsizetype index) const
{
    static const QString empty;
    if (index < 0 || index >= qsizetype(FTexts.size()))
        return empty;
    return FTexts[size_t(index)];
}

// A language file with more texts than the array holds cannot grow or overrun it; extra indices
// are simply dropped.
void TLanguageTexts::Set(qsizetype index, const QString &text)
{
    if (index >= 0 && index < qsizetype(FTexts.size()))
        FTexts[size_t(index)] = text;
}

// Empties every text but keeps the count, so indices stay valid between loading one language and
// the next.
void TLanguageTexts::Clear()
{
    for (QString &s : FTexts)
        s.clear();
}

// The first argument is the section name looked up in a language file, the second the fixed number
// of slots; texts past that count are dropped by Set.
TLanguageTexts e_General("e_General", 21);
TLanguageTexts e_Drives("e_Drives", 32);
TLanguageTexts e_Files("e_Files", 20);
TLanguageTexts e_Message("e_Message", 33);
TLanguageTexts e_Controls("e_Controls", 32);
TLanguageTexts s_About("s_About", 2);
TLanguageTexts s_Community("s_Community", 8);
TLanguageTexts s_ChangeFirstCluster("s_ChangeFirstCluster", 4);
TLanguageTexts s_SaveAnalysisInfo("s_SaveAnalysisInfo", 16);
TLanguageTexts s_CreateImage("s_CreateImage", 13);
TLanguageTexts s_CreateVirtual("s_CreateVirtual", 3);
TLanguageTexts s_DiskSize("s_DiskSize", 10);
TLanguageTexts s_FindPartitions("s_FindPartitions", 10);
TLanguageTexts s_Goto("s_Goto", 10);
TLanguageTexts s_PreviewMain("s_PreviewMain", 65);
TLanguageTexts s_PreviewDetails("s_PreviewDetails", 29);
TLanguageTexts s_Properties("s_Properties", 61);
TLanguageTexts s_Rename("s_Rename", 7);
TLanguageTexts s_FileExists("s_FileExists", 3);
TLanguageTexts MasterChooseDrive("MasterChooseDrive", 3);
TLanguageTexts MasterAnalyseType("MasterAnalyseType", 20);
// Variable and section names differ here: the section read is MasterFileTypes.
TLanguageTexts MasterFileTypesTexts("MasterFileTypes", 13);
TLanguageTexts MasterFileOptions("MasterFileOptions", 22);
TLanguageTexts MasterReAnalyse("MasterReAnalyse", 9);
TLanguageTexts MasterProgress("MasterProgress", 10);
TLanguageTexts MasterRecoverType("MasterRecoverType", 12);
TLanguageTexts MasterFinish("MasterFinish", 57);
TLanguageTexts MasterSaveOptions("MasterSaveOptions", 18);
TLanguageTexts MasterSaveProgress("MasterSaveProgress", 5);
TLanguageTexts MasterSelectDevice("MasterSelectDevice", 19);
TLanguageTexts MasterBurnOptions("MasterBurnOptions", 17);
TLanguageTexts MasterTrackList("MasterTrackList", 8);
TLanguageTexts MasterFileSelection("MasterFileSelection", 18);
TLanguageTexts MasterFinalAction("MasterFinalAction", 17);
TLanguageTexts MasterImageOptions("MasterImageOptions", 17);
TLanguageTexts MasterFTPRecoveryOptions("MasterFTPRecoveryOptions", 5);
TLanguageTexts MasterFTPFiles("MasterFTPFiles", 6);
TLanguageTexts MasterFTPOptions("MasterFTPOptions", 12);
TLanguageTexts MasterFTPClient("MasterFTPClient", 68);
TLanguageTexts MasterFTPFinalAction("MasterFTPFinalAction", 14);
TLanguageTexts Main("Main", 20);
TLanguageTexts Menu("Menu", 87);
TLanguageTexts StatusBar("StatusBar", 41);
TLanguageTexts Message("Message", 8);
TLanguageTexts AnalyseProgress("AnalyseProgress", 2);
TLanguageTexts Preview("Preview", 8);
TLanguageTexts RecoveryList("RecoveryList", 23);
TLanguageTexts FindFile("FindFile", 25);
TLanguageTexts DiskManager("DiskManager", 8);
TLanguageTexts HexViewer("HexViewer", 84);
TLanguageTexts ProgramSettings("ProgramSettings", 8);
TLanguageTexts WhereFiles("WhereFiles", 11);
TLanguageTexts Master("Master", 1);
TLanguageTexts MasterWelcome("MasterWelcome", 6);
TLanguageTexts MasterAnalyseFinish("MasterAnalyseFinish", 7);
TLanguageTexts MasterResult("MasterResult", 16);

const std::vector<TLanguageTexts *> &CommonLanguageSections()
{
    // A function-local static built on first call that holds only addresses, which are fixed
    // before any global is constructed, so it is correct whatever order the globals were
    // initialized in.
    static const std::vector<TLanguageTexts *> sections{
        &e_General,
        &e_Drives,
        &e_Files,
        &e_Message,
        &e_Controls,
        &s_About,
        &s_Community,
        &s_ChangeFirstCluster,
        &s_SaveAnalysisInfo,
        &s_CreateImage,
        &s_CreateVirtual,
        &s_DiskSize,
        &s_FindPartitions,
        &s_Goto,
        &s_PreviewMain,
        &s_PreviewDetails,
        &s_Properties,
        &s_Rename,
        &s_FileExists,
        &MasterChooseDrive,
        &MasterAnalyseType,
        &MasterFileTypesTexts,
        &MasterFileOptions,
        &MasterReAnalyse,
        &MasterProgress,
        &MasterRecoverType,
        &MasterFinish,
        &MasterSaveOptions,
        &MasterSaveProgress,
        &MasterSelectDevice,
        &MasterBurnOptions,
        &MasterTrackList,
        &MasterFileSelection,
        &MasterFinalAction,
        &MasterImageOptions,
        &MasterFTPRecoveryOptions,
        &MasterFTPFiles,
        &MasterFTPOptions,
        &MasterFTPClient,
        &MasterFTPFinalAction};
    return sections;
}

const std::vector<TLanguageTexts *> &MainLanguageSections()
{
    // Together with CommonLanguageSections this covers every section defined above, each in
    // exactly one list.
    static const std::vector<TLanguageTexts *> sections{
        &Main,
        &Menu,
        &StatusBar,
        &Message,
        &AnalyseProgress,
        &Preview,
        &RecoveryList,
        &FindFile,
        &DiskManager,
        &HexViewer,
        &ProgramSettings,
        &WhereFiles,
        &Master,
        &MasterWelcome,
        &MasterAnalyseFinish,
        &MasterResult};
    return sections;
}

// One pass over the text, e.g. "%d of %s (100%%)" with args {"3", "10"} gives "3 of 10 (100%)":
// each marker takes the next argument and "%%" becomes one "%".
QString FormatText(const QString &text, const QStringList &args)
{
    QString out;
    out.reserve(text.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A "%" as the last character has nothing after it and is copied as is.
        if (c == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar k = text[i + 1];
            if (k == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            // The letter only marks a placeholder and no conversion happens; once args run out,
            // "%s and %s" with {"a"} gives "a and %s", the marker copied literally.
            if ((k == QLatin1Char('s') || k == QLatin1Char('d') || k == QLatin1Char('u')) && next < args.size()) {
                out += args[next++];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString TextOr(const QString &text, const char *english)
{
    // An empty text, whether untranslated or emptied by Clear, gives the built-in English, read as
    // UTF-8.
    return text.isEmpty() ? QString::fromUtf8(english) : text;
}
