#pragma once
// Plain text of a found file to a string. Which encoding a file uses is not recorded anywhere,
// so it is found in this order: a byte-order mark (UTF-8, UTF-16 little or big endian); else
// UTF-8 when every byte sequence is valid UTF-8 (pure ASCII is); else the ANSI code page of the
// interface language (a Russian interface reads windows-1251). The system's own locale plays no
// part: a text must read the same on every machine with the same interface language.
//
// Pure and safe on any thread.
#include <QByteArrayView>
#include <QString>

QString DecodeTextBytes(QByteArrayView bytes);

// Longest prefix of a file that a text thumbnail reads, and how many characters it shows.
inline constexpr qsizetype kTextThumbnailBytes = 4096;
inline constexpr qsizetype kTextThumbnailChars = 256;

// The text a thumbnail shows: the first 256 characters of the first 4 KiB (longer input is
// cut there first), trimmed. A character cut by the 4 KiB boundary is left out. Empty when
// the text holds nothing but blanks and line breaks: such a file gets no text thumbnail.
QString TextThumbnailText(QByteArrayView first4KiB);
