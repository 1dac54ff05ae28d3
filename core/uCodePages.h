#pragma once
// Legacy 8-bit and double-byte code pages: Windows code-page numbers, the character sets of
// fonts, and the code page that goes with each interface language. Names are those of ICU,
// which QStringDecoder takes ("windows-1251", "Shift_JIS").
#include <QByteArray>
#include <QString>

// ICU name of a Windows code-page number; empty for a number we do not know.
QByteArray CodePageName(int codePage);

// Code page of a font character set (RTF \fcharset, LOGFONT lfCharSet); 0 when the set names
// no code page of its own (DEFAULT_CHARSET, SYMBOL_CHARSET) or is unknown.
int CodePageOfCharset(int charset);

// The ANSI code page of a language, by the names of the language files ("Russian" -> 1251);
// 1252 for a language we do not know.
int LanguageCodePage(const QString &language);

// ICU name of the interface language's ANSI code page: text that is neither marked by a
// byte-order mark nor valid UTF-8 is read in it. Safe on any thread: SetLanguage keeps a copy
// for readers on worker threads.
QByteArray InterfaceCodePageName();
// Its Windows number (1252 until a language is set).
int InterfaceCodePage();
void SetInterfaceCodePageLanguage(const QString &language);
