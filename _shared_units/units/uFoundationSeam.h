#pragma once
// Bridge from the start-up code and the shared dialogs to the settings variables, the
// interface texts and the right-to-left flag.
//
// TEMPORARY SEAM: the settings file and the language files are being built in app/core.
// Until they are there, this file keeps the few settings the dialogs use at their
// defaults, answers every interface text with the English caption of the form design,
// and reads and writes no file. When app/core lands, the bodies in uFoundationSeam.cpp
// become one-line calls into it; no caller changes.
#include <QString>

namespace FoundationSeam {

// Settings variables (section Main / Master_Recovery).
QString &Language();           // Main / Language, default "English"
bool &CanReplaceSymbols();     // Master_Recovery / CanReplaceSymbols, default off
QString &UnknownSymbols();     // Master_Recovery / UnknownSymbols, default "_"

// Reads the settings file; false with a reason when it exists but cannot be read.
bool LoadSettings(QString *error);
// Writes the settings file; false with a reason on failure.
bool SaveSettings(QString *error);

// First-run language from the per-user store; true when it names one.
bool GetFirstRunLanguage(QString &name);

// Text `index` of the language section `section`; `english` while no language is loaded
// or the entry is empty.
QString Text(const char *section, int index, const QString &english);

// True for the one right-to-left language, "Arabic", compared case-insensitively.
bool IsRightToLeftLanguage(const QString &name);

// Makes the program's folder the current directory.
void SetAppFolderAsCurrent();

}  // namespace FoundationSeam

// The interface runs right to left; set once at start-up.
extern bool blnRightToLeft;
