#pragma once
// The flags of the interface languages, by the row a language has in the list of known
// languages (TLanguageCaption::ImageIndex): the 16 x 11 country flags of the system's flag
// collection (Debian's famfamfam-flag-png) when it is installed, else small flags of our own
// in the same size. A row without a flag gives a null icon.
#include <QIcon>
#include <QString>

QIcon LanguageFlag(int ImageIndex);

// The folder of the flag collection's 16 x 11 pictures ("<code>.png"); an empty folder
// restores the system's.
QString LanguageFlagsFolder();
void SetLanguageFlagsFolder(const QString &Folder);
