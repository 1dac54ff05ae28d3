#pragma once
// Texts of the hex viewer's windows: a language text, or the designed English text while no
// language file gives it.
#include "core/uLanguage.h"

#include <QString>

inline QString LanguageText(TLanguageTexts &Section, int Index, const char *Fallback)
{
    const QString t = Section[Index];
    if (t.isEmpty() || t == Section.Section() + u' ' + QString::number(Index))
        return QString::fromUtf8(Fallback);
    return t;
}

namespace hex_viewer {

// A language text, or the designed default while no language file gives it.
inline QString Text(TLanguageTexts &Section, int Index, const char *Fallback)
{
    return LanguageText(Section, Index, Fallback);
}

}  // namespace hex_viewer
