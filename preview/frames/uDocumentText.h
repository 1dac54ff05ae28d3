#pragma once
// The text of a word-processor document as the document frame shows it: picture references
// of OpenDocument containers dropped, trailing blank lines gone, every run of blank lines
// shrunk to one and a blank first line removed. Pure; any thread.
#include <QString>
#include <QStringList>

// The cleaned text; the joined lines unchanged when cleaning would leave nothing but blanks.
QString CleanDocumentText(const QStringList &Lines);
// The text thumbnail: the first CharsCount characters of the cleaned text, trimmed; empty
// when the document holds nothing but blanks.
QString DocumentThumbnailText(const QStringList &Lines, int CharsCount);
// The name the details give a document's application by its extension (empty: none).
QString DocumentAppName(const QString &Key);
