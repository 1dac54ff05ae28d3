#pragma once
// Language texts used by the drive list, read through one accessor so the drive code does
// not depend on how the language arrays are held.
#include <QString>
#include <QStringList>

enum class TDriveTextSection { e_General, e_Drives, e_Message, s_Properties };

// The text at index of a language section; empty when the index is outside the section.
QString DriveText(TDriveTextSection Section, int Index);

