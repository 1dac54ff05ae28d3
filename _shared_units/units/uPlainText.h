#pragma once
// Text from outside the program (a found file's name, a volume label, an archive entry, a
// mail field, a server's reply) shown as it stands. Labels and message boxes show it with
// Qt::PlainText; a tool tip has no such switch (Qt takes a tip that looks like markup for
// rich text), so its text is escaped here.
#include <QString>

// A tool tip showing Text as it stands: every character as itself, each line break ("\r\n",
// "\n" or "\r") a new line, runs of spaces kept. Empty for an empty Text (no tip).
QString PlainToolTip(const QString &Text);

// Text with every character that would hide, reorder or break what the user reads drawn as a
// visible mark "<U+XXXX>" (its code in four or more capital hex digits): the direction
// controls (U+202A-U+202E, U+2066-U+2069, U+200E, U+200F, U+061C), the invisible format
// characters (U+00AD, U+180E, U+200B-U+200D, U+2060-U+2064, U+206A-U+206F, U+FEFF), the line
// and paragraph separators and every control character (C0 with its line breaks and tabs, DEL,
// C1). So "photo<U+202E>gpj.exe" never reads as "photoexe.jpg", and a label holding a line
// break stays one line. "<" and ">" stand in no name a FAT, NTFS or exFAT volume is meant to
// hold, so a mark does not pass for a name's own letters there. Letters of every script,
// combining marks and characters beyond the first plane (emoji) stay as they are, and so does
// a joiner (U+200C, U+200D) that visibly joins: inside an emoji sequence, or between two
// letters of a script whose letters it shapes (Arabic, Syriac, the Indic scripts...).
// For display only: the name stays as it is everywhere it is looked up, sorted or saved.
QString VisibleMarks(const QString &Text);
