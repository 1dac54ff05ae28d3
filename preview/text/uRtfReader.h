#pragma once
// Our own reader of Rich Text Format: it turns the bytes of a found .rtf file into a
// QTextDocument for a read-only view and for the plain text of thumbnails and details.
//
// The file is untrusted (damaged, cut short, or made to hurt), so the reader is one forward
// pass over the bytes with no recursion: every group pushes a small state up to a depth cap,
// deeper groups only count; a control word's name and number have length caps; \binN skips at
// most the bytes present; braces left open at the end close quietly; text after the brace
// that closes the outermost group is not part of the document (recovered files often carry
// slack after it).
//
// What it reads: text in the code page of the current font's \fcharset (else \ansicpg, else
// windows-1252) by \'hh, Unicode by \uN with \ucN fallback characters skipped, paragraphs and
// line breaks, bold, italic, underline, font sizes and names, text and background colours of
// the colour table (\cf, \highlight, \cb), paragraph alignment, and simple tables (\trowd,
// \cellx, \intbl, \cell, \row). Pictures, objects, headers, footers, notes, field
// instructions and every \* destination it does not know are skipped.
//
// Safe to call on a worker thread: the document has no parent and is moved to the
// application's thread before it is returned, so the user interface may show it.
#include <QByteArrayView>

#include <memory>

#include "preview/text/uNoResourceDocument.h"


// Never null; an input that is not RTF at all gives the document of its bytes as text runs.
std::unique_ptr<TNoResourceDocument> ReadRtfDocument(QByteArrayView bytes);

// Groups nested deeper than this share the state of the last one kept.
inline constexpr int kRtfMaxGroupDepth = 256;
