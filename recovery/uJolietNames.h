#pragma once
// Joliet names of an image: what Windows and 7-Zip show of a disc. A Joliet name holds at
// most 103 characters (libisofs' longer names; the standard's 64 cut too many found files'
// names) and none of the characters Joliet leaves out: control characters, * / : ; ? \ and
// halves of surrogate pairs (characters beyond U+FFFF are written as their UTF-16 pairs, as
// Windows names hold them). A name that Joliet cannot hold whole gets a Joliet name of its
// own: each left-out character as "_", its start, " (n)" when that is taken already, and its
// extension, unique in its folder as Windows compares names (without regard to case). Rock
// Ridge, which Linux readers use, keeps every name whole.
#include <QHash>
#include <QString>
#include <functional>

inline constexpr int kJolietNameLimit = 103;

// Why Name is not written whole in the Joliet tree (too long, or holding characters Joliet
// leaves out); empty when it is. A file's dot before its extension does not count.
QString JolietNameProblem(const QString &Name, bool IsFile);
inline bool FitsJoliet(const QString &Name, bool IsFile) { return JolietNameProblem(Name, IsFile).isEmpty(); }
// The form in which two Joliet names are the same for a reader: the characters Joliet
// leaves out as "_", case folded.
QString JolietKey(const QString &Name);
// The Joliet name for Name: its left-out characters as "_", at most kJolietNameLimit
// characters, and a JolietKey that is not Taken. Numbers, kept for one folder, holds where the
// " (n)" of each shortened form stood, so that many names of one start cost a probe or two
// each. Empty only when no number up to 2^31 - 1 is free.
QString JolietName(const QString &Name, bool IsFile, const std::function<bool(const QString &Key)> &Taken,
                   QHash<QString, qint64> *Numbers = nullptr);
