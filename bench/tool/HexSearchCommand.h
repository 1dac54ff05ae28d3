#pragma once
#include <QStringList>

// plendor-bench hexsearch IMAGE PATTERN [text] [nocase] [backward]; returns the exit code.
int HexSearchCommand(const QStringList &args);
