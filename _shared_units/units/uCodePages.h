#pragma once
// The code pages a byte view shows its bytes in. Every single-byte page is a table of 256
// characters, built once at first use from the C library's iconv converters or, for a page
// iconv lacks, from Qt's ICU-backed decoder; a page neither knows is not installed and is not
// offered. The two UTF-16 entries have no table: two bytes make one character.
//
// The first six entries stand for "the system's" pages of their kind. This system has no
// such per-machine setting, so they are fixed: ANSI is Windows-1252, OEM is IBM-850 (the page
// FAT short names are read with), Mac is MacRoman, and ISO is ISO 8859-1 (the ISO page that
// matches Windows-1252); EBCDIC is IBM-037 and KOI8 is KOI8-R.
#include <QString>
#include <array>

enum TATEncoding : int {
    vEncANSI, vEncOEM, vEncEBCDIC, vEncKOI8, vEncISO, vEncMac,
    vEncWEuroDOS, vEncWEuroISO1, vEncWEuroISO2, vEncWEuroMac, vEncWEuroWin,
    vEncCEuroDOS, vEncCEuroISO, vEncCEuroMac, vEncCEuroWin,
    vEncBalDOS, vEncBalISO1, vEncBalISO2, vEncBalWin,
    vEncCyrDOS, vEncCyrISO, vEncCyrKOI8R, vEncCyrKOI8U, vEncCyrMacC, vEncCyrMacU, vEncCyrWin,
    vEncUSOEM,
    vEncGreekDOS, vEncGreekISO, vEncGreekMac, vEncGreekWin,
    vEncLatin3,
    vEncTurDOS, vEncTurISO, vEncTurMac, vEncTurWin,
    vEncArDOS1, vEncArDOS2, vEncArDOS3, vEncArISO, vEncArMac, vEncArWin,
    vEncHebDOS, vEncHebISO1, vEncHebISO2, vEncHebMac, vEncHebWin,
    vEncThai,
    vEncViet,
    vEncEBUSCanada, vEncEBInternational, vEncEBLatin1, vEncEBLatin2, vEncEBGreek, vEncEBGreekModern,
    vEncEBGermany, vEncEBDenmarkNorway, vEncEBFinlandSweden, vEncEBUnitedKingdom, vEncEBFrance,
    vEncEBIcelandic, vEncEBCyrRussian, vEncEBCyrSerbian, vEncEBItaly, vEncEBLatinAmerica,
    vEncEBJapaneseKatExt, vEncEBKoreanExt, vEncEBArabic, vEncEBHebrew, vEncEBThai, vEncEBTurkish,
    vEncEBTurkishLatin5,
    vEncUnicodeLE, vEncUnicodeBE,
};
constexpr int kEncodingsCount = vEncUnicodeBE + 1;  // 74

enum TATEncodingFamily : int {
    EncFamNone, EncFamWEuro, EncFamCEuro, EncFamBaltic, EncFamCyrillic, EncFamUS, EncFamGreek,
    EncFamLatin3, EncFamTurkish, EncFamArabic, EncFamHebrew, EncFamThai, EncFamViet, EncFamEBCDIC,
    EncFamUnicode,
};

// 256 characters, one per byte value; 0 where the page defines no character for the byte.
using TCodePageTable = std::array<char16_t, 256>;

bool IsUnicodeEncoding(TATEncoding E);
TATEncodingFamily EncodingFamily(TATEncoding E);
// "Western European (IBM-850)"; the entry name alone for the first family ("ANSI (Windows)").
QString EncodingDisplayName(TATEncoding E);
// Whether the entry can be shown: the UTF-16 entries always, a single-byte page when its
// table could be built.
bool IsEncodingInstalled(TATEncoding E);
// The entry's table; nullptr for UTF-16 and for a page that is not installed. Built once for
// all pages at the first call; any thread.
const TCodePageTable *CodePageTable(TATEncoding E);
