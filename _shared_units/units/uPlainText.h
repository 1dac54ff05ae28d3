#pragma once
// Text from outside the program (a found file's name, a volume label, an archive entry, a
// mail field, a server's reply) shown as it stands. Labels and message boxes show it with
// Qt::PlainText; a tool tip has no such switch (Qt takes a tip that looks like markup for
// rich text), so its text is escaped here.
#include <QString>

// A tool tip showing Text as it stands: every character as itself, each line break ("\r\n",
// "\n" or "\r") a new line, runs of spaces kept. Empty for an empty Text (no tip).
QString PlainToolTip(const QString &Text);
