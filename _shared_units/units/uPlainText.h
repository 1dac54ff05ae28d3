#pragma once
// Text from outside the program (a found file's name, a volume label, an archive entry, a
// mail field, a server's reply) shown as it stands. Labels and message boxes show it with
// Qt::PlainText; a tool tip has no such switch (Qt takes a tip that looks like markup for
// rich text), so its text is escaped here.
#include <QString>

// A tool tip showing Text as it stands: every character as itself, each line break ("\r\n",
// "\n" or "\r") a new line, runs of spaces kept. A line wider than TipColumns is wrapped where
// the line may break (between words, between ideographs), so a long reason stays within the
// screen. Empty for an empty Text (no tip).
QString PlainToolTip(const QString &Text);

// The widest line of a tip, in columns (a wide East Asian character takes two): about 700
// pixels in the usual tip fonts, under half of a 1,600-pixel screen.
inline constexpr int TipColumns = 100;

// Text with every character that would hide, reorder, break or pass for another drawn as a
// visible mark "<U+XXXX>" (its code in four to six capital hex digits):
// - every default-ignorable code point as Unicode defines it (direction controls, zero-width
//   characters, variation selectors, tags, fillers, the soft hyphen...), asked of ICU;
// - every control character (C0 with its line breaks and tabs, DEL, C1), the line and
//   paragraph separators, and every space other than the plain one and the ideographic one
//   (a no-break space reads as a space), save the no-break space of the program's own special
//   folders ("$", no-break space, "Deep analysis") at the start of a name or of a path's part;
// - a UTF-16 unit that is half of no pair (every lone surrogate would draw as the same box);
// - a literal "<" that begins a mark's form ("<U+" and four to six hex digits and ">", in
//   either case), so no name's own letters can pass for a mark: "a<U+200B>.txt" spelled out
//   shows "a<U+003C>U+200B>.txt", "a" U+200B ".txt" shows "a<U+200B>.txt".
// So "photo<U+202E>gpj.exe" never reads as "photoexe.jpg", and a label holding a line break
// stays one line. Letters of every script, combining marks and characters beyond the first
// plane stay as they are; so do a joiner or non-joiner between two letters of a script whose
// letters it shapes (Arabic, Persian, Syriac, the Indic scripts...), and every character of a
// recommended emoji sequence (a family joined by joiners, a flag of tags, a keycap).
// For display only: the name stays as it is everywhere it is looked up, sorted or saved.
QString VisibleMarks(const QString &Text);

// Running text that keeps its lines: as VisibleMarks, but each line break ("\r\n", "\n", "\r"),
// tab and space (a no-break space among them) stays as it is. For a text drawn over several
// lines, not for a name (a text file's or a mail's card).
QString VisibleMarksInLines(const QString &Text);

// Text as the text of a menu item, an action or a button: VisibleMarks, and each "&" doubled
// so that it shows as itself and makes no shortcut ("R&D" shows "R&D", not "RD").
QString PlainMenuText(const QString &Text);
