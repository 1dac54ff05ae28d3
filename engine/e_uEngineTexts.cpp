/*
 * Resolves an engine text by section and index. The loaded language table for the section is read
 * first, and the built-in English text is used only when that entry is empty. The English table
 * holds just the indexes the engine asks for. Any other index yields an empty string, so with no
 * language loaded an unlisted index gives nothing.
 */
#include "engine/e_uEngineTexts.h"

#include "core/uLanguage.h"

namespace {

// The English texts of the entries the engine uses, for programs that load no language.
QString fallback(TEngineTextSection section, int index)
{
    // Each section's inner switch returns for every index, listed or not, so no case falls through
    // into the next section.
    switch (section) {
    case TEngineTextSection::General:
        switch (index) {
        case 0: return QStringLiteral("bytes");
        case 1: return QStringLiteral("KB");
        case 5: return QStringLiteral("File");
        case 7: return QStringLiteral("%s File");
        case 8: return QStringLiteral("Lost folder %d");
        case 17: return QStringLiteral("Lost and found");
        case 18: return QStringLiteral("Deep analysis");
        case 19: return QStringLiteral("NTFS system data");
        // An unlisted index gives an empty string, the same as an entry a loaded language leaves
        // empty.
        default: return {};
        }
    case TEngineTextSection::Files:
        switch (index) {
        case 0: return QStringLiteral("The file exists");
        case 2: return QStringLiteral("Uncertain");
        case 3: return QStringLiteral("Good");
        case 4: return QStringLiteral("Bad");
        case 5: return QStringLiteral("Read-only");
        case 6: return QStringLiteral("Hidden");
        case 7: return QStringLiteral("System");
        case 8: return QStringLiteral("Archive");
        case 9: return QStringLiteral("Compressed");
        case 10: return QStringLiteral("Encrypted");
        case 17: return QStringLiteral("Cannot be recovered: %s");
        // Index 18 wraps a damaged record's reason and 19 a not-whole reason; each gets its one
        // argument through FormatText in the file-doubt helpers.
        case 18: return QStringLiteral("Damaged record: %s");
        case 19: return QStringLiteral("Written, but not whole: %s");
        default: return {};
        }
    case TEngineTextSection::Message:
        switch (index) {
        case 0: return QStringLiteral("The drive has been analysed completely.");
        case 7: return QStringLiteral("Reading disks directly requires administrator rights. Run the program as an administrator to get all results.");
        // Takes three arguments in order, the first being the volume name.
        case 22: return QStringLiteral("The image ends before the volume \"%s\" does: %s of its %s are missing. Folders and files that lay in the missing part cannot be read: such folders are marked as damaged, and such files are not recovered.");
        case 23: return QStringLiteral("The file system of the volume \"%s\" is %s. The program cannot read its folders, so none are listed; a deep scan finds files on it by their contents.");
        case 24: return QStringLiteral("The program does not recognise the file system of the volume \"%s\" and cannot read its folders, so none are listed; a deep scan finds files on it by their contents.");
        case 25: return QStringLiteral("Do you want to start a deep scan of the volume now?");
        case 26: return QStringLiteral("This folder is damaged: its contents lie past the end of the image and cannot be read.");
        case 27: return QStringLiteral("These folders could be read only in part, so files in them may be missing: %s.");
        case 28: return QStringLiteral("%s more");
        case 29: return QStringLiteral("This folder is damaged: its listing could not be read. The place where it was kept now holds other data, or its entry does not say where that was.");
        case 30: return QStringLiteral("The volume \"%s\" could not be read: %s.");
        case 31: return QStringLiteral("The volume \"%s\" could be read only in part: %s.");
        case 32: return QStringLiteral("This folder is damaged: its MFT record cannot be read, so what it held is not known.");
        default: return {};
        }
    }
    // Reached only for a section value outside the three enumerators, since every named section
    // returns from its own switch.
    return {};
}

}  // namespace

QString EngineText(TEngineTextSection section, int index)
{
    // Any section other than General or Files reads the message table.
    const TLanguageTexts &texts = section == TEngineTextSection::General ? e_General
        : section == TEngineTextSection::Files                           ? e_Files
                                                                         : e_Message;
    // The loaded entry is used as given. An empty one, whether untranslated or because no language
    // is loaded, sends the lookup to the English fallback. A language can therefore replace any
    // entry but cannot blank one out.
    const QString &loaded = texts[index];
    return loaded.isEmpty() ? fallback(section, index) : loaded;
}
