#pragma once
// Joliet names of an image: what Windows and 7-Zip show of a disc. A Joliet name holds at
// most 103 characters (libisofs' longer names; the standard's 64 cut too many found files'
// names). A longer name gets a shortened Joliet name of its own: its start, " (n)" when
// that is taken already, and its extension, unique in its folder as Windows compares names
// (without regard to case). Rock Ridge, which Linux readers use, keeps every name whole.
#include <QString>
#include <functional>

inline constexpr int kJolietNameLimit = 103;

// Whether Name is written whole in the Joliet tree. A file's dot before its extension does
// not count.
bool FitsJoliet(const QString &Name, bool IsFile);
// The form in which two Joliet names are the same for a reader: the characters Joliet
// refuses as "_", case folded.
QString JolietKey(const QString &Name);
// A shortened name for Name, at most kJolietNameLimit characters, whose JolietKey is not
// Taken.
QString ShortJolietName(const QString &Name, bool IsFile, const std::function<bool(const QString &Key)> &Taken);
