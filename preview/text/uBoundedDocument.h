#pragma once
// Documents of found files built within bounds that Qt lays out in a moment: markup bounded
// (HtmlLimits.h) and paragraphs no longer than kMaxLineChars. What was cut is said in a note
// at the document's top. Safe on a worker thread; the caller moves the document to the
// user-interface thread to show it.
#include "preview/decode/html/HtmlLimits.h"
#include "preview/text/uNoResourceDocument.h"

#include <QFont>
#include <QPalette>
#include <memory>

// The page's document: its markup bounded, long paragraphs broken, a note when anything was cut.
// The note is the program's, not the page's: it is drawn in Own's window colours (the
// program's palette, taken on the user-interface thread), whatever colours the page has.
std::unique_ptr<TNoResourceDocument> BoundedHtmlDocument(const QString &Html, const QFont &Font, const QPalette &Own);

// Breaks every paragraph of the document longer than kMaxLineChars into paragraphs of at
// most that many characters; true when one was broken.
bool SplitLongParagraphs(QTextDocument &Document);

// The note put above a document that was cut.
QString LayoutCutNote();
