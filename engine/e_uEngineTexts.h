#pragma once
// The interface texts the engine shows (folder names, prognosis and size words, its two
// analysis messages), read by section and index from the loaded language; where no
// language is loaded (tests, plendor-bench) the English text stands in.
#include <QString>

enum class TEngineTextSection { General, Files, Message };

QString EngineText(TEngineTextSection section, int index);

inline QString e_GeneralText(int index) { return EngineText(TEngineTextSection::General, index); }
inline QString e_FilesText(int index) { return EngineText(TEngineTextSection::Files, index); }
inline QString e_MessageText(int index) { return EngineText(TEngineTextSection::Message, index); }
