#include "engine/e_uEngineTexts.h"

#include "core/uLanguage.h"

namespace {

// The English texts of the entries the engine uses, for programs that load no language.
QString fallback(TEngineTextSection section, int index)
{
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
        default: return {};
        }
    case TEngineTextSection::Files:
        switch (index) {
        case 2: return QStringLiteral("Uncertain");
        case 3: return QStringLiteral("Good");
        case 4: return QStringLiteral("Bad");
        case 5: return QStringLiteral("Read-only");
        case 6: return QStringLiteral("Hidden");
        case 7: return QStringLiteral("System");
        case 8: return QStringLiteral("Archive");
        case 9: return QStringLiteral("Compressed");
        case 10: return QStringLiteral("Encrypted");
        default: return {};
        }
    case TEngineTextSection::Message:
        switch (index) {
        case 0: return QStringLiteral("The drive has been analysed completely.");
        case 7: return QStringLiteral("Reading disks directly requires administrator rights. Run the program as an administrator to get all results.");
        default: return {};
        }
    }
    return {};
}

}  // namespace

QString EngineText(TEngineTextSection section, int index)
{
    const TLanguageTexts &texts = section == TEngineTextSection::General ? e_General
        : section == TEngineTextSection::Files                           ? e_Files
                                                                         : e_Message;
    const QString &loaded = texts[index];
    return loaded.isEmpty() ? fallback(section, index) : loaded;
}
