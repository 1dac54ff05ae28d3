#pragma once
// Stand-in for the interface text arrays and the current language name while the
// language module is being written; the helpers switch to its header when it lands.
#include <QString>

namespace plendor_language_pending {
inline QString e_General[21];
inline QString e_Message[20];
inline QString sCurrentLanguage;
}  // namespace plendor_language_pending

using plendor_language_pending::e_General;
using plendor_language_pending::e_Message;
using plendor_language_pending::sCurrentLanguage;
