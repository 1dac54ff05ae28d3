#pragma once
// The text of a web page found on a disk. A page does not record its encoding anywhere but
// in itself, so it is found in this order: a byte-order mark (UTF-8, UTF-16 little or big
// endian); else the character set a <meta charset> or http-equiv content type names within
// the page's first bytes, when it is one we can decode; else UTF-8 when the bytes are valid
// UTF-8 (pure ASCII is); else the legacy code page given (the interface language's).
//
// Pure, QtCore only and safe on any thread: the program and the decoding helper share it.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// How many bytes from the start are searched for a meta tag naming the character set.
inline constexpr qsizetype kHtmlCharsetScanBytes = 4096;

// The character set named by the first <meta> tag that names one in the first 4 KiB, as
// written (trimmed, lower case); empty when none does. Comments are skipped.
QByteArray SniffHtmlCharset(QByteArrayView bytes);

// Cut: the bytes are only the start of the page, so a character cut by their end does not
// make them invalid UTF-8.
QString DecodeHtmlBytes(QByteArrayView bytes, const QByteArray &legacyCodePage, bool cut = false);
