#pragma once
// Bounds on the text and markup of a found file before Qt lays it out. Qt's rich-text layout
// takes time that grows steeply with a table's nesting (each level lays its cells out again)
// and with the length of one paragraph, and cannot be interrupted: a page of tables nested 20
// deep, or one line of 1 MiB, held the window for minutes. So markup is cut to what lays out
// in a moment (elements nested at most so deep, tables at most so deep, at most so many
// elements; the rest of the page as plain text) and long lines are broken.
//
// Pure, QtCore only and safe on any thread: the program and the decoding helper share it.
#include <QString>
#include <QStringView>

// Elements open inside one another beyond this are left out (their text stays).
inline constexpr int kHtmlMaxDepth = 32;
// Tables inside tables beyond this are left out (their cells' text stays).
inline constexpr int kHtmlMaxTableDepth = 4;
// Tags after this many: the rest of the page is shown as plain text.
inline constexpr int kHtmlMaxElements = 20000;
// Lines and paragraphs are broken after this many characters.
inline constexpr int kMaxLineChars = 2000;

struct THtmlBounded {
    QString Html;
    bool Cut = false;  // some of the markup was left out or shown as text
};

// The page with its markup bounded as above. Text, comments, scripts and style sheets pass
// as written; tags left out go without a trace but their text.
THtmlBounded BoundHtml(QStringView Html);

// The text cut to Max characters and an ellipsis when longer: for one line of a list or an edit.
QString CutLongLine(const QString &Text, int Max = kMaxLineChars);

// The text with every line longer than kMaxLineChars broken, at a blank near the limit when
// there is one. Cut is set when a line was broken.
QString BreakLongLines(const QString &Text, bool *Cut = nullptr);
