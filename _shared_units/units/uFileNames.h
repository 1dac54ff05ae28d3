#pragma once
// Checking and repairing file names. Names found on a disk or read from an analysis
// file are untrusted: before one becomes a file name on this system it is repaired
// here, so that it cannot climb out of the target folder, hide a path separator or a
// control character, or be longer than a name may be.
#include <QChar>
#include <QString>

// The nine characters no file name may hold, in the order the warning lists them.
inline constexpr char16_t InvalidFileNameChars[] = u"\\/:*?\"<>|";

// Longest name the file systems here accept, in bytes of UTF-8.
inline constexpr int MaxFileNameBytes = 255;

// One of the nine characters above: the one test of them that every name check asks. A
// name found on a disk may hold any of them (a FAT or NTFS long name a "/" as well as a
// "\"): each is repaired or asked about alike, never taken as a folder's end.
bool IsRefusedFileNameChar(QChar C);

// One of the nine characters above, or a control character (U+0000 to U+001F).
bool IsInvalidFileNameChar(QChar C);

// True when Name can be used as it stands: not empty, not "." or "..", no invalid
// character, at most MaxFileNameBytes bytes.
bool IsSafeFileName(const QString &Name);

// Warning box that lists the nine characters (interface text e_Message[10]).
void ShowInvalidFileNameMessage();

// Name with every invalid character replaced by Ch (by "_" when Ch is itself invalid).
// A name of only dots ("." or "..") gets Ch for each dot, and an over-long name is
// cut to MaxFileNameBytes, keeping a short extension. An empty name stays empty.
QString ReplaceInvalidFileNameChars(const QString &Name, QChar Ch);

// Name with every invalid character deleted; when nothing is left, Name with each of
// them replaced by "_" instead. Dots-only and over-long names as above.
QString RemoveInvalidFileNameChars(const QString &Name);

// Name as one line of plain text that says exactly what it holds: each control character
// (U+0000 to U+001F, U+007F to U+009F) as \xNN, each half of a surrogate pair that has no
// other half as \uNNNN, and a backslash as \\; every other character as it is. For
// listings and log lines, where a raw tab or line break would cut the name in two.
QString EscapedName(const QString &Name);
