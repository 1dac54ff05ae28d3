/*
 * Builds and serves the byte-to-character tables behind the encoding list. kEntries, indexed by
 * TATEncoding, gives each entry's family, display name and converter names. The first call to
 * CodePageTable or IsEncodingInstalled builds a table for every single-byte entry, trying iconv
 * first and then Qt's decoder, and keeps them all in one static for the life of the process. A
 * display name joins kFamilyNames, indexed by family, with the entry's name. Entries of the
 * Unicode family never get a table.
 */
#include "_shared_units/units/uCodePages.h"

#include <QStringDecoder>
#include <iconv.h>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using Byte = unsigned char;

// One row of kEntries. Iconv or Icu is nullptr when that converter is not to be tried; both are
// nullptr only in the two UTF-16 rows, which Tables skips.
struct TEntry {
    TATEncodingFamily Family;
    int CodePage;
    const char *Name;
    const char *Iconv;  // glibc iconv name
    const char *Icu;    // name for Qt's ICU decoder when iconv lacks the page
};

// In TATEncoding order.
const TEntry kEntries[kEncodingsCount] = {
    {EncFamNone, 1252, "ANSI (Windows)", "CP1252", "windows-1252"},
    {EncFamNone, 850, "OEM (DOS)", "CP850", "ibm-850"},
    {EncFamNone, 37, "EBCDIC", "IBM037", "ibm-37"},
    {EncFamNone, 20866, "KOI8", "KOI8-R", "KOI8-R"},
    {EncFamNone, 28591, "ISO", "ISO-8859-1", "ISO-8859-1"},
    {EncFamNone, 10000, "Mac", "MACINTOSH", "macintosh"},
    {EncFamWEuro, 850, "IBM-850", "CP850", "ibm-850"},
    {EncFamWEuro, 28591, "ISO 8859-1", "ISO-8859-1", "ISO-8859-1"},
    {EncFamWEuro, 28605, "ISO 8859-15", "ISO-8859-15", "ISO-8859-15"},
    {EncFamWEuro, 10000, "MacRoman", "MACINTOSH", "macintosh"},
    {EncFamWEuro, 1252, "Windows-1252", "CP1252", "windows-1252"},
    {EncFamCEuro, 852, "IBM-852", "CP852", "ibm-852"},
    {EncFamCEuro, 28592, "ISO 8859-2", "ISO-8859-2", "ISO-8859-2"},
    {EncFamCEuro, 10029, "MacCE", "MAC-CENTRALEUROPE", "x-mac-centraleurroman"},
    {EncFamCEuro, 1250, "Windows-1250", "CP1250", "windows-1250"},
    {EncFamBaltic, 775, "IBM-775", "CP775", "ibm-775"},
    {EncFamBaltic, 28594, "ISO 8859-4", "ISO-8859-4", "ISO-8859-4"},
    {EncFamBaltic, 28603, "ISO 8859-13", "ISO-8859-13", "ISO-8859-13"},
    {EncFamBaltic, 1257, "Windows-1257", "CP1257", "windows-1257"},
    {EncFamCyrillic, 866, "IBM-866", "CP866", "ibm-866"},
    {EncFamCyrillic, 28595, "ISO 8859-5", "ISO-8859-5", "ISO-8859-5"},
    {EncFamCyrillic, 20866, "KOI8-R", "KOI8-R", "KOI8-R"},
    {EncFamCyrillic, 21866, "KOI8-U", "KOI8-U", "KOI8-U"},
    {EncFamCyrillic, 10007, "MacCyrillic", "MAC-CYRILLIC", "x-mac-cyrillic"},
    {EncFamCyrillic, 10017, "MacUkrainian", "MACUKRAINIAN", "x-mac-ukrainian"},
    {EncFamCyrillic, 1251, "Windows-1251", "CP1251", "windows-1251"},
    {EncFamUS, 437, "US OEM", "CP437", "ibm-437"},
    {EncFamGreek, 737, "IBM-737", "CP737", "ibm-737"},
    {EncFamGreek, 28597, "ISO 8859-7", "ISO-8859-7", "ISO-8859-7"},
    {EncFamGreek, 10006, "MacGreek", nullptr, "x-mac-greek"},
    {EncFamGreek, 1253, "Windows-1253", "CP1253", "windows-1253"},
    {EncFamLatin3, 28593, "ISO 8859-3", "ISO-8859-3", "ISO-8859-3"},
    {EncFamTurkish, 857, "IBM-857", "CP857", "ibm-857"},
    {EncFamTurkish, 28599, "ISO 8859-9", "ISO-8859-9", "ISO-8859-9"},
    {EncFamTurkish, 10081, "MacTurkish", nullptr, "x-mac-turkish"},
    {EncFamTurkish, 1254, "Windows-1254", "CP1254", "windows-1254"},
    {EncFamArabic, 708, "ASMO-708", "ISO-8859-6", "ISO-8859-6"},
    {EncFamArabic, 720, "DOS-720", nullptr, "ibm-720"},
    {EncFamArabic, 864, "IBM-864", "CP864", "ibm-864"},
    {EncFamArabic, 28596, "ISO 8859-6", "ISO-8859-6", "ISO-8859-6"},
    {EncFamArabic, 10004, "MacArabic", nullptr, "x-mac-arabic"},
    {EncFamArabic, 1256, "Windows-1256", "CP1256", "windows-1256"},
    {EncFamHebrew, 862, "IBM-862", "CP862", "ibm-862"},
    {EncFamHebrew, 38598, "ISO 8859-8, ISO-Logical", "ISO-8859-8", "ISO-8859-8"},
    {EncFamHebrew, 28598, "ISO 8859-8, ISO-Visual", "ISO-8859-8", "ISO-8859-8"},
    {EncFamHebrew, 10005, "MacHebrew", nullptr, "x-mac-hebrew"},
    {EncFamHebrew, 1255, "Windows-1255", "CP1255", "windows-1255"},
    {EncFamThai, 874, "Windows-874", "CP874", "windows-874"},
    {EncFamViet, 1258, "Windows-1258", "CP1258", "windows-1258"},
    {EncFamEBCDIC, 37, "US-Canada", "IBM037", "ibm-37"},
    {EncFamEBCDIC, 500, "International", "IBM500", "ibm-500"},
    {EncFamEBCDIC, 1047, "Latin 1/Open System", "IBM1047", "ibm-1047"},
    {EncFamEBCDIC, 870, "Multilingual Latin 2", "IBM870", "ibm-870"},
    {EncFamEBCDIC, 20423, "Greek", "IBM423", "ibm-423"},
    {EncFamEBCDIC, 875, "Greek Modern", "IBM875", "ibm-875"},
    {EncFamEBCDIC, 20273, "Germany", "IBM273", "ibm-273"},
    {EncFamEBCDIC, 20277, "Denmark-Norway", "IBM277", "ibm-277"},
    {EncFamEBCDIC, 20278, "Finland-Sweden", "IBM278", "ibm-278"},
    {EncFamEBCDIC, 20285, "United Kingdom", "IBM285", "ibm-285"},
    {EncFamEBCDIC, 20297, "France", "IBM297", "ibm-297"},
    {EncFamEBCDIC, 20871, "Icelandic", "IBM871", "ibm-871"},
    {EncFamEBCDIC, 20880, "Cyrillic Russian", "IBM880", "ibm-880"},
    {EncFamEBCDIC, 21025, "Cyrillic Serbian-Bulgarian", "IBM1025", "ibm-1025"},
    {EncFamEBCDIC, 20280, "Italy", "IBM280", "ibm-280"},
    {EncFamEBCDIC, 20284, "Latin America-Spain", "IBM284", "ibm-284"},
    {EncFamEBCDIC, 20290, "Japanese Katakana Extended", "IBM290", "ibm-290"},
    {EncFamEBCDIC, 20833, "Korean Extended", nullptr, "ibm-833"},
    {EncFamEBCDIC, 20420, "Arabic", "IBM420", "ibm-420"},
    {EncFamEBCDIC, 20424, "Hebrew", "IBM424", "ibm-424"},
    {EncFamEBCDIC, 20838, "Thai", nullptr, "ibm-838"},
    {EncFamEBCDIC, 20905, "Turkish", "IBM905", "ibm-905"},
    {EncFamEBCDIC, 1026, "Turkish (Latin 5)", "IBM1026", "ibm-1026"},
    {EncFamUnicode, 0, "UTF-16", nullptr, nullptr},
    {EncFamUnicode, 0, "UTF-16 Big Endian", nullptr, nullptr},
};

// Indexed by TATEncodingFamily, so its order must follow that enum. The EncFamNone slot is never
// read, because EncodingDisplayName shows a family-less entry by its name alone.
const char *const kFamilyNames[] = {
    "",           "Western European", "Central European", "Baltic",  "Cyrillic",
    "Inited States", "Greek",         "Latin 3",          "Turkish", "Arabic",
    "Hebrew",     "Thai",             "Vietnamese",       "IBM EBCDIC", "Unicode",
};

// One byte through iconv; 0 when the page has no character for it. Each byte starts from the
// initial state, and the flush gives what a stateful page (Windows-1258 waits for a combining
// mark) holds back.
std::optional<TCodePageTable> TableFromIconv(const char *Name)
{
    // The target is UTF-16LE, so each character comes out as two bytes, low byte first, which is
    // how the table value is put together below. A name iconv does not know fails here and lets
    // Tables try Qt.
    iconv_t cd = iconv_open("UTF-16LE", Name);
    if (cd == iconv_t(-1))
        return std::nullopt;
    TCodePageTable t{};
    for (int b = 0; b < 256; ++b) {
        // Resetting before each byte keeps a shift or pending state left by the previous byte from
        // changing this byte's result.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = char(b);
        char out[16];
        char *pin = &in, *pout = out;
        size_t inLeft = 1, outLeft = sizeof out;
        const size_t r = iconv(cd, &pin, &inLeft, &pout, &outLeft);
        // The flush is skipped after a failed conversion, because that byte becomes 0 whatever the
        // flush would give.
        if (r != size_t(-1))
            iconv(cd, nullptr, nullptr, &pout, &outLeft);
        // Bytes written: 2 for one character in the basic plane, 4 for a surrogate pair or for two
        // characters, and 0 when nothing came out.
        const size_t got = sizeof out - outLeft;
        // One UTF-16 unit is one character; a byte that gives none, or more than one unit,
        // has no single character to show.
        t[size_t(b)] = (r != size_t(-1) && got == 2) ? char16_t(Byte(out[0]) | (Byte(out[1]) << 8)) : 0;
    }
    iconv_close(cd);
    // Once iconv opens the page, a table is always returned, even one of all zeros, so the page
    // counts as installed.
    return t;
}

std::optional<TCodePageTable> TableFromIcu(const char *Name)
{
    // This decoder only checks that Qt knows the name. Each byte below gets a fresh stateless
    // decoder, so no byte sees another byte's state.
    QStringDecoder probe(Name);
    if (!probe.isValid())
        return std::nullopt;
    TCodePageTable t{};
    for (int b = 0; b < 256; ++b) {
        QStringDecoder d(Name, QStringConverter::Flag::Stateless);
        const char in = char(b);
        const QString s = d.decode(QByteArrayView(&in, 1));
        // Qt reports an undecodable byte with U+FFFD or an error flag rather than failing; either
        // of these, or a result other than one unit, leaves 0.
        t[size_t(b)] = (s.size() == 1 && !d.hasError() && s[0] != QChar::ReplacementCharacter) ? s[0].unicode() : 0;
    }
    return t;
}

struct TTables {
    // nullopt for the UTF-16 entries and for a page that neither converter could open.
    std::array<std::optional<TCodePageTable>, kEncodingsCount> Table;
};

const TTables &Tables()
{
    // A function-local static is initialised only once, even when several threads make the first
    // call together, which is what lets CodePageTable be called from any thread.
    static const TTables tables = [] {
        TTables t;
        // A page listed in two rows (CP1252 under ANSI and under Western European) is built once
        // for each row.
        for (int e = 0; e < kEncodingsCount; ++e) {
            const TEntry &x = kEntries[e];
            if (x.Family == EncFamUnicode)
                continue;
            // Qt's decoder is tried when the row has no iconv name or iconv could not open it; a
            // page that iconv opens is never rebuilt through Qt.
            if (x.Iconv)
                t.Table[size_t(e)] = TableFromIconv(x.Iconv);
            if (!t.Table[size_t(e)] && x.Icu)
                t.Table[size_t(e)] = TableFromIcu(x.Icu);
        }
        return t;
    }();
    return tables;
}

// TATEncoding is an int enum, so any int can arrive; every lookup below checks the range before it
// indexes kEntries or the tables.
bool Valid(TATEncoding E) { return E >= 0 && E < kEncodingsCount; }

}  // namespace

bool IsUnicodeEncoding(TATEncoding E) { return E == vEncUnicodeLE || E == vEncUnicodeBE; }

// An out-of-range value reports EncFamNone, like the first six entries.
TATEncodingFamily EncodingFamily(TATEncoding E) { return Valid(E) ? kEntries[E].Family : EncFamNone; }

QString EncodingDisplayName(TATEncoding E)
{
    // An out-of-range value gives an empty name.
    if (!Valid(E))
        return {};
    const TEntry &x = kEntries[E];
    if (x.Family == EncFamNone)
        return QString::fromLatin1(x.Name);
    return QString::fromLatin1(kFamilyNames[x.Family]) + QStringLiteral(" (") + QString::fromLatin1(x.Name) + u')';
}

// Goes through CodePageTable, so the first call here builds every table.
bool IsEncodingInstalled(TATEncoding E) { return IsUnicodeEncoding(E) || CodePageTable(E) != nullptr; }

const TCodePageTable *CodePageTable(TATEncoding E)
{
    if (!Valid(E) || IsUnicodeEncoding(E))
        return nullptr;
    const auto &t = Tables().Table[size_t(E)];
    // The pointer points into the static table set and stays valid for the rest of the process.
    return t ? &*t : nullptr;
}
