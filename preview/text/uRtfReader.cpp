/*
 * Reads RTF bytes into a Qt text document in one pass. Run dispatches on braces, backslashes and
 * text runs; a stack of TState saves the destination, format, alignment and table flag of each
 * group; Word applies each control word. Text gathers in pendingBytes (raw, in one code page) and
 * pendingText (decoded), and reaches the cursor only when the format, code page, cell or paragraph
 * changes. Font and colour tables fill maps that are consulted when a run is written, and table
 * words build a QTextTable cell by cell. ReadRtfDocument runs the reader and hands the document to
 * the application's thread.
 */
#include "preview/text/uRtfReader.h"

#include "core/uCodePages.h"

#include <QColor>
#include <QCoreApplication>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include "preview/text/uNoResourceDocument.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>

#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

// Longest control word name and parameter RTF allows (32 letters, a signed 32-bit number).
constexpr int kMaxWordLetters = 32;
// Ten digits cover any 32-bit magnitude; further digits are consumed but ignored.
constexpr int kMaxParamDigits = 10;
// A table wider than this puts the further cells' text into its last column.
constexpr int kMaxTableColumns = 64;
// Name bytes past this limit are dropped until the ";" that ends the entry.
constexpr int kMaxFontNameBytes = 128;
constexpr int kDefaultFontSize = 24;  // half-points
// Sizes are in half-points, so the default is 12 points; a larger \fs is clamped to kMaxFontSize.
constexpr int kMaxFontSize = 3276;
// Entries of the colour table kept; a word processor writes a few dozen.
constexpr int kMaxColors = 1024;

// Where text currently goes: shown, dropped, or read as a font name or colour table entry.
enum class TDest : quint8 { Text, Skip, FontTable, ColorTable };

enum class TWord : quint8 {
    Unknown,
    Skip,  // a destination whose content is not shown
    FontTable, ColorTable, Red, Green, Blue, Foreground, Background,
    Font, DefaultFont, Charset, CodePageOfFont, Ansi, Mac, Pc, Pca, AnsiCodePage,
    Unicode, UnicodeSkip, Bin,
    Plain, Bold, Italic, Underline, UnderlineNone, FontSize,
    Par, Line, Tab, Pard, Left, Right, Center, Justify,
    RowDefinition, CellBoundary, InTable, Cell, Row, NestCell, NestRow,
    Char,  // a named character, given in TWordEntry::Char
};

struct TWordEntry {
    TWord Word;
    char16_t Char = 0;
};

// Built once on the first call; initialising a function-local static is thread safe since C++11,
// and the string_views point at literals, so they never dangle.
const std::unordered_map<std::string_view, TWordEntry> &Words()
{
    static const std::unordered_map<std::string_view, TWordEntry> words = [] {
        std::unordered_map<std::string_view, TWordEntry> w;
        for (const char *skip : {"author", "buptim", "comment", "creatim", "doccomm", "footer",
                                 "footerf", "footerl", "footerr", "footnote", "ftncn", "ftnsep", "ftnsepc",
                                 "header", "headerf", "headerl", "headerr", "info", "keywords", "operator",
                                 "pict", "printim", "private", "revtim", "rxe", "stylesheet", "subject", "tc",
                                 "title", "txe", "xe", "fldinst", "object", "objdata", "themedata",
                                 "colorschememapping", "datastore", "latentstyles", "listtable",
                                 "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "filetbl", "revtbl",
                                 "pgdsctbl", "annotation", "atnid", "atnauthor", "bkmkstart", "bkmkend", "falt",
                                 "panose", "fname", "nonshppict", "shpinst", "sp", "userprops", "docvar"})
            w.emplace(skip, TWordEntry{TWord::Skip});
        // Several names map to one word: every underline style sets plain underline, and \sect and
        // \page end a paragraph like \par.
        const std::pair<const char *, TWord> simple[] = {
            {"fonttbl", TWord::FontTable}, {"colortbl", TWord::ColorTable}, {"red", TWord::Red},
            {"green", TWord::Green}, {"blue", TWord::Blue}, {"cf", TWord::Foreground},
            {"highlight", TWord::Background}, {"cb", TWord::Background}, {"chcbpat", TWord::Background}, {"f", TWord::Font}, {"deff", TWord::DefaultFont},
            {"fcharset", TWord::Charset}, {"cpg", TWord::CodePageOfFont}, {"ansi", TWord::Ansi},
            {"mac", TWord::Mac}, {"pc", TWord::Pc}, {"pca", TWord::Pca}, {"ansicpg", TWord::AnsiCodePage},
            {"u", TWord::Unicode}, {"uc", TWord::UnicodeSkip}, {"bin", TWord::Bin},
            {"plain", TWord::Plain}, {"b", TWord::Bold}, {"i", TWord::Italic}, {"ul", TWord::Underline},
            {"uld", TWord::Underline}, {"uldb", TWord::Underline}, {"ulw", TWord::Underline},
            {"uldash", TWord::Underline}, {"ulwave", TWord::Underline}, {"ulth", TWord::Underline},
            {"ulnone", TWord::UnderlineNone}, {"fs", TWord::FontSize},
            {"par", TWord::Par}, {"sect", TWord::Par}, {"page", TWord::Par}, {"line", TWord::Line},
            {"tab", TWord::Tab}, {"pard", TWord::Pard}, {"ql", TWord::Left}, {"qr", TWord::Right},
            {"qc", TWord::Center}, {"qj", TWord::Justify}, {"trowd", TWord::RowDefinition},
            {"cellx", TWord::CellBoundary}, {"intbl", TWord::InTable}, {"cell", TWord::Cell},
            {"row", TWord::Row}, {"nestcell", TWord::NestCell}, {"nestrow", TWord::NestRow},
        };
        for (const auto &[name, word] : simple)
            w.emplace(name, TWordEntry{word});
        const std::pair<const char *, char16_t> chars[] = {
            {"emdash", u'\u2014'}, {"endash", u'\u2013'}, {"emspace", u'\u2003'}, {"enspace", u'\u2002'},
            {"qmspace", u'\u2005'}, {"bullet", u'\u2022'}, {"lquote", u'\u2018'}, {"rquote", u'\u2019'},
            {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'}, {"zwj", u'\u200D'}, {"zwnj", u'\u200C'},
            {"ltrmark", u'\u200E'}, {"rtlmark", u'\u200F'},
        };
        for (const auto &[name, c] : chars)
            w.emplace(name, TWordEntry{TWord::Char, c});
        return w;
    }();
    return words;
}

// Everything that decides a character format; it is compared with pendingFormat to tell when a
// gathered run must be written out.
struct TFormatKey {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int FontSize = kDefaultFontSize;
    int Font = -1;
    int Foreground = -1;  // colour table entries; -1 is the view's own colour
    int Background = -1;
    bool operator==(const TFormatKey &) const = default;
};

// Saved on each "{" and restored on its "}", so a destination, format or table flag set inside a
// group ends with the group.
struct TState {
    TDest Dest = TDest::Text;
    TFormatKey Format;
    int Uc = 1;
    bool InTable = false;
    Qt::Alignment Align = Qt::AlignLeft;
    int DefiningFont = -1;  // in the font table: the font whose entry is being read
};

// A font table entry; the bytes up to its ";" are decoded in its code page when the ";" arrives.
struct TFont {
    int CodePage = 0;  // 0: the document's ANSI code page
    QByteArray NameBytes;
    QString Name;
    bool NameDone = false;
};

class TRtfReader {
public:
    TRtfReader(QByteArrayView bytes, QTextDocument &document)
        : p(reinterpret_cast<const unsigned char *>(bytes.data())), n(bytes.size()), doc(document),
          cursor(&document)
    {
    }

    void Run();

private:
    void OpenGroup();
    bool CloseGroup();  // false once the outermost group has closed
    void ControlWord();
    void ControlSymbol();
    void Word(std::string_view name, bool hasParam, qint64 param);
    void TextRun();
    void SkipRun();
    bool ConsumeFallback();

    void EmitBytes(const unsigned char *from, qsizetype count);
    void EmitChar(char16_t c);
    void FontNameBytes(const unsigned char *from, qsizetype count);
    void ColorTableBytes(const unsigned char *from, qsizetype count);
    void Paragraph();
    void PlaceCursor();
    void PrepareText();
    void FlushBytes();
    void FlushAll();
    void ApplyBlockFormat();
    int CurrentCodePage() const;
    QStringDecoder &DecoderFor(int codePage);
    QTextCharFormat CharFormat(const TFormatKey &key) const;

    const unsigned char *p;
    const qsizetype n;
    qsizetype pos = 0;

    QTextDocument &doc;
    QTextCursor cursor;

    std::vector<TState> stack;
    TState st;
    // Groups opened beyond the depth cap and not yet closed keep only their destination, so
    // that a skipped one still ends at its brace; formats set inside them outlast them.
    std::vector<TDest> overflow;
    int fallbackToSkip = 0;  // characters of a \uN's fallback still to skip

    int ansiCodePage = 1252;
    int defaultFont = 0;  // \deffN; documents without it use font 0
    std::map<int, TFont> fonts;
    std::map<int, QStringDecoder> decoders;

    // The colour table: an entry without \red, \green or \blue (the usual first one) is the
    // automatic colour.
    std::vector<std::optional<QColor>> colors;
    // Components of the colour entry being read; -1 while a component is not given.
    int red = -1, green = -1, blue = -1;

    // Text waiting for the cursor: pendingBytes in pendingCodePage are decoded into pendingText,
    // which is inserted with pendingFormat.
    TFormatKey pendingFormat;
    QString pendingText;
    QByteArray pendingBytes;
    int pendingCodePage = 0;

    // The open table, null outside one; tableCol counts the \cell words of the row, and comparing
    // it with cursorCol tells whether the cursor must move.
    QTextTable *table = nullptr;
    int rowCells = 0;        // \cellx of the current row definition
    int tableRow = 0;
    int tableCol = 0;        // the cell that text goes to
    int cursorCol = -1;      // the cell the cursor stands in
    // Set by \row; the next text in the table appends a row first.
    bool rowEnded = false;
};

void TRtfReader::Run()
{
    // No undo history is kept for the many insertions.
    doc.setUndoRedoEnabled(false);
    while (pos < n) {
        const unsigned char c = p[pos];
        if (c == '{') {
            ++pos;
            fallbackToSkip = 0;
            OpenGroup();
        } else if (c == '}') {
            ++pos;
            fallbackToSkip = 0;
            if (!CloseGroup())
                break;
        } else if (fallbackToSkip > 0 && ConsumeFallback()) {
            continue;
        } else if (c == '\\') {
            ++pos;
            if (pos >= n)
                break;
            if ((p[pos] >= 'a' && p[pos] <= 'z') || (p[pos] >= 'A' && p[pos] <= 'Z'))
                ControlWord();
            else
                ControlSymbol();
        } else if (c == '\r' || c == '\n') {
            ++pos;  // line breaks of the file are not text
        } else if (st.Dest == TDest::Skip) {
            SkipRun();
        } else {
            TextRun();
        }
    }
    // The last text and paragraph alignment are written out whether the data ran out or the
    // outermost group closed.
    FlushAll();
    ApplyBlockFormat();
}

void TRtfReader::OpenGroup()
{
    // Beyond kRtfMaxGroupDepth only the destination is kept, so deep nesting costs little memory
    // and a skipped group still ends at its brace.
    if (int(stack.size()) >= kRtfMaxGroupDepth) {
        overflow.push_back(st.Dest);
        return;
    }
    stack.push_back(st);
}

bool TRtfReader::CloseGroup()
{
    if (!overflow.empty()) {
        st.Dest = overflow.back();
        overflow.pop_back();
        return true;
    }
    if (stack.empty())
        return true;  // a closing brace before any opening one
    st = stack.back();
    stack.pop_back();
    // Popping the last saved state means the outermost group has closed; Run stops there, so any
    // bytes after the final brace are ignored.
    return !stack.empty();
}

// The fallback text after \uN is skipped character by character: a byte, a \'hh, a control
// word or a control symbol each count as one. Returns true when the token at pos was skipped.
bool TRtfReader::ConsumeFallback()
{
    // Braces are never counted as fallback; Run handles them and resets the count.
    if (fallbackToSkip <= 0 || p[pos] == '{' || p[pos] == '}')
        return false;
    // Line breaks of the file are stepped over without being counted.
    if (p[pos] == '\r' || p[pos] == '\n') {
        ++pos;
        return true;
    }
    --fallbackToSkip;
    if (p[pos] != '\\') {
        ++pos;
        return true;
    }
    ++pos;
    if (pos >= n)
        return true;
    if (p[pos] == '\'') {
        // A \'hh counts once: the quote and its two hex digits are stepped over, clamped to the
        // end of data.
        pos = qMin(n, pos + 3);
        return true;
    }
    if (!((p[pos] >= 'a' && p[pos] <= 'z') || (p[pos] >= 'A' && p[pos] <= 'Z'))) {
        ++pos;
        return true;
    }
    // A control word in the fallback; \binN with its data counts as one too.
    const qsizetype start = pos;
    while (pos < n && ((p[pos] >= 'a' && p[pos] <= 'z') || (p[pos] >= 'A' && p[pos] <= 'Z')))
        ++pos;
    const bool isBin = std::string_view(reinterpret_cast<const char *>(p + start), size_t(pos - start)) == "bin";
    bool negative = false;
    if (pos < n && p[pos] == '-') {
        negative = true;
        ++pos;
    }
    qint64 param = 0;
    while (pos < n && p[pos] >= '0' && p[pos] <= '9') {
        // Digits past about 2^40 are consumed but no longer added, so the value cannot overflow.
        if (param < (qint64(1) << 40))
            param = param * 10 + (p[pos] - '0');
        ++pos;
    }
    if (pos < n && p[pos] == ' ')
        ++pos;
    if (isBin && !negative)
        pos += qMin(param, qint64(n - pos));
    return true;
}

void TRtfReader::ControlWord()
{
    const qsizetype start = pos;
    while (pos < n && ((p[pos] >= 'a' && p[pos] <= 'z') || (p[pos] >= 'A' && p[pos] <= 'Z')))
        ++pos;
    const qsizetype letters = pos - start;
    // A name longer than kMaxWordLetters becomes empty, which matches no table entry, so the word
    // is ignored.
    std::string_view name(reinterpret_cast<const char *>(p + start), size_t(qMin<qsizetype>(letters, kMaxWordLetters)));
    if (letters > kMaxWordLetters)
        name = {};  // too long to be a word of the format
    bool hasParam = false;
    qint64 param = 0;
    bool negative = false;
    // A minus counts as a sign only when a digit follows it; otherwise it is left to be read as
    // text.
    if (pos + 1 < n && p[pos] == '-' && p[pos + 1] >= '0' && p[pos + 1] <= '9') {
        negative = true;
        ++pos;
    }
    int digits = 0;
    while (pos < n && p[pos] >= '0' && p[pos] <= '9') {
        if (digits < kMaxParamDigits)
            param = param * 10 + (p[pos] - '0');
        ++digits;
        hasParam = true;
        ++pos;
    }
    // One space after a word delimits it and is not text.
    if (pos < n && p[pos] == ' ')
        ++pos;
    // With at most ten digits the value fits in qint64; it is then clamped to 32 bits, so
    // \fs99999999999 keeps 9999999999 and becomes 2147483647 before Word applies its own limits.
    param = qBound<qint64>(-2147483648LL, negative ? -param : param, 2147483647LL);
    Word(name, hasParam, param);
}

void TRtfReader::ControlSymbol()
{
    const unsigned char c = p[pos++];
    // Inside a skipped destination every symbol is dropped; the hex digits of a \'hh are then
    // passed over as skipped text.
    if (st.Dest == TDest::Skip) {
        return;
    }
    switch (c) {
    case '\'': {
        auto hex = [](unsigned char h) -> int {
            if (h >= '0' && h <= '9') return h - '0';
            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
            if (h >= 'A' && h <= 'F') return h - 'A' + 10;
            return -1;
        };
        // With fewer than two bytes left, the rest of the data is consumed.
        if (pos + 2 > n) {
            pos = n;
            return;
        }
        const int hi = hex(p[pos]), lo = hex(p[pos + 1]);
        // A malformed \'hh emits nothing and leaves its two bytes to be read as text.
        if (hi < 0 || lo < 0)
            return;
        pos += 2;
        // \'e9 gives the byte 0xE9, which is decoded later in the current font's code page.
        const unsigned char byte = static_cast<unsigned char>(hi * 16 + lo);
        if (st.Dest == TDest::FontTable)
            FontNameBytes(&byte, 1);
        else
            EmitBytes(&byte, 1);
        return;
    }
    case '*':
        // \* skips the rest of its group whatever word follows.
        st.Dest = TDest::Skip;
        return;
    case '\\': case '{': case '}':
        if (st.Dest == TDest::FontTable)
            FontNameBytes(&c, 1);
        else
            EmitBytes(&c, 1);
        return;
    case '~':
        EmitChar(u'\u00A0');
        return;
    case '_':
        EmitChar(u'\u2011');
        return;
    // A backslash before a line break of the file is a paragraph break.
    case '\r': case '\n':
        Paragraph();
        return;
    default:
        return;  // \- (optional hyphen), \| and \: (index entries) show nothing
    }
}

void TRtfReader::Word(std::string_view name, bool hasParam, qint64 param)
{
    const auto &words = Words();
    const auto it = words.find(name);
    const TWordEntry entry = it == words.end() ? TWordEntry{TWord::Unknown} : it->second;

    if (entry.Word == TWord::Bin) {
        // Binary data is never text; whatever destination it stands in, it is stepped over.
        if (param > 0)
            pos += qMin(param, qint64(n - pos));
        return;
    }
    if (st.Dest == TDest::Skip)
        return;

    // A toggle word is on without a parameter or with a nonzero one: \b turns bold on and \b0
    // turns it off.
    const bool on = !hasParam || param != 0;
    switch (entry.Word) {
    case TWord::Unknown:
    case TWord::Bin:
        return;
    case TWord::Skip:
        st.Dest = TDest::Skip;
        return;
    case TWord::FontTable:
        st.Dest = TDest::FontTable;
        return;
    case TWord::ColorTable:
        st.Dest = TDest::ColorTable;
        // The components are reset so that a value given before the table does not colour its
        // first entry.
        red = green = blue = -1;
        return;
    case TWord::Red:
    case TWord::Green:
    case TWord::Blue:
        if (st.Dest == TDest::ColorTable && hasParam) {
            const int v = int(qBound<qint64>(0, param, qint64(255)));
            (entry.Word == TWord::Red ? red : entry.Word == TWord::Green ? green : blue) = v;
        }
        return;
    case TWord::Font:
        if (!hasParam)
            return;
        if (st.Dest == TDest::FontTable) {
            st.DefiningFont = int(param);
            // Creates the entry, so a font with no name or code page still exists in the map.
            fonts[st.DefiningFont];
        } else
            st.Format.Font = int(param);
        return;
    case TWord::DefaultFont:
        if (hasParam) {
            defaultFont = int(param);
            // \deff sets the current font only while no font has been chosen yet.
            if (st.Format.Font < 0)
                st.Format.Font = defaultFont;
        }
        return;
    case TWord::Charset:
        // DEFAULT_CHARSET and SYMBOL_CHARSET name no code page: such a font's bytes are read in
        // the document's \ansicpg.
        if (st.Dest == TDest::FontTable && st.DefiningFont >= 0 && hasParam)
            fonts[st.DefiningFont].CodePage = CodePageOfCharset(int(param));
        return;
    case TWord::CodePageOfFont:
        // A code page that CodePageName has no name for is ignored, keeping the charset's code
        // page or the document's.
        if (st.Dest == TDest::FontTable && st.DefiningFont >= 0 && hasParam && !CodePageName(int(param)).isEmpty())
            fonts[st.DefiningFont].CodePage = int(param);
        return;
    case TWord::Ansi: ansiCodePage = 1252; return;
    case TWord::Mac: ansiCodePage = 10000; return;
    case TWord::Pc: ansiCodePage = 437; return;
    case TWord::Pca: ansiCodePage = 850; return;
    case TWord::AnsiCodePage:
        if (hasParam && !CodePageName(int(param)).isEmpty())
            ansiCodePage = int(param);
        return;
    case TWord::UnicodeSkip:
        if (hasParam)
            st.Uc = int(qBound<qint64>(0, param, 255LL));
        return;
    case TWord::Unicode: {
        if (!hasParam)
            return;
        qint64 unit = param < 0 ? param + 65536 : param;
        // A zero or out-of-range value emits nothing, but its fallback is still skipped.
        if (unit > 0 && unit <= 0xFFFF)
            EmitChar(char16_t(unit));  // nothing in the font table: a name keeps its bytes
        fallbackToSkip = st.Uc;
        return;
    }
    default:
        break;
    }
    // The remaining words act only on shown text, not inside the font or colour table.
    if (st.Dest != TDest::Text)
        return;
    switch (entry.Word) {
    // \plain resets every format to its default but keeps the document's default font.
    case TWord::Plain: st.Format = TFormatKey{}; st.Format.Font = defaultFont; return;
    case TWord::Bold: st.Format.Bold = on; return;
    case TWord::Italic: st.Format.Italic = on; return;
    case TWord::Underline: st.Format.Underline = on; return;
    case TWord::UnderlineNone: st.Format.Underline = false; return;
    // \cf without a number means entry 0. Values are clamped to kMaxColors, an index always past
    // the kept table, which CharFormat treats as the view's own colour.
    case TWord::Foreground: st.Format.Foreground = hasParam ? int(qBound<qint64>(0, param, qint64(kMaxColors))) : 0; return;
    case TWord::Background: st.Format.Background = hasParam ? int(qBound<qint64>(0, param, qint64(kMaxColors))) : 0; return;
    case TWord::FontSize:
        // \fs0, a negative size or a missing size falls back to the default; \fs5000 becomes
        // kMaxFontSize.
        st.Format.FontSize = hasParam && param > 0 ? int(qMin<qint64>(param, kMaxFontSize)) : kDefaultFontSize;
        return;
    case TWord::Par: Paragraph(); return;
    case TWord::Line: EmitChar(u'\u2028'); return;
    case TWord::Tab: EmitChar(u'\t'); return;
    case TWord::Char: EmitChar(entry.Char); return;
    // \pard ends table membership, so the next text goes after the table.
    case TWord::Pard: st.InTable = false; st.Align = Qt::AlignLeft; return;
    case TWord::Left: st.Align = Qt::AlignLeft; return;
    case TWord::Right: st.Align = Qt::AlignRight; return;
    case TWord::Center: st.Align = Qt::AlignHCenter; return;
    case TWord::Justify: st.Align = Qt::AlignJustify; return;
    case TWord::RowDefinition: rowCells = 0; return;
    case TWord::CellBoundary: ++rowCells; return;
    case TWord::InTable: st.InTable = true; return;
    case TWord::Cell:
        st.InTable = true;
        // The cell's gathered text is placed in its cell (starting a table if none is open),
        // written out and aligned; later text then goes to the next column.
        PlaceCursor();
        FlushAll();
        ApplyBlockFormat();
        ++tableCol;
        return;
    case TWord::Row:
        // Outside a table \row does nothing. Inside one, the next row is added by PlaceCursor only
        // when more table text arrives, so a trailing \row adds no empty row.
        if (table) {
            FlushAll();
            rowEnded = true;
            tableCol = 0;
        }
        return;
    // Tables inside table cells are laid out flat: their cells apart by a tab, rows by a line.
    case TWord::NestCell: EmitChar(u'\t'); return;
    case TWord::NestRow: EmitChar(u'\u2028'); return;
    default: return;
    }
}

void TRtfReader::TextRun()
{
    const qsizetype start = pos;
    // A run stops at every character Run handles itself, so braces, controls and file line breaks
    // never enter the text.
    while (pos < n && p[pos] != '{' && p[pos] != '}' && p[pos] != '\\' && p[pos] != '\r' && p[pos] != '\n')
        ++pos;
    if (st.Dest == TDest::FontTable)
        FontNameBytes(p + start, pos - start);
    else if (st.Dest == TDest::ColorTable)
        ColorTableBytes(p + start, pos - start);
    else
        EmitBytes(p + start, pos - start);
}

// Every ";" of the colour table ends an entry; the rest of its text means nothing.
void TRtfReader::ColorTableBytes(const unsigned char *from, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (from[i] != ';')
            continue;
        // Entries past kMaxColors are dropped, but their components are still reset.
        if (colors.size() < size_t(kMaxColors)) {
            // A component missing beside a given one counts as 0, so an entry with only \red0 is
            // black, not automatic.
            if (red < 0 && green < 0 && blue < 0)
                colors.emplace_back(std::nullopt);
            else
                colors.emplace_back(QColor(qMax(red, 0), qMax(green, 0), qMax(blue, 0)));
        }
        red = green = blue = -1;
    }
}

void TRtfReader::SkipRun()
{
    // Unlike TextRun, it steps over the file's line breaks itself.
    while (pos < n && p[pos] != '{' && p[pos] != '}' && p[pos] != '\\')
        ++pos;
}

void TRtfReader::FontNameBytes(const unsigned char *from, qsizetype count)
{
    // Bytes before any \fN in the table have no entry to go to and are dropped.
    if (st.DefiningFont < 0)
        return;
    TFont &font = fonts[st.DefiningFont];
    for (qsizetype i = 0; i < count && !font.NameDone; ++i) {
        if (from[i] == ';') {
            // The name is decoded once, at its ";", in the font's code page or else the
            // document's; later bytes of the entry are ignored.
            const int cp = font.CodePage ? font.CodePage : ansiCodePage;
            font.Name = QString(DecoderFor(cp).decode(font.NameBytes)).trimmed();
            font.NameDone = true;
        } else if (font.NameBytes.size() < kMaxFontNameBytes) {
            font.NameBytes.append(char(from[i]));
        }
    }
}

int TRtfReader::CurrentCodePage() const
{
    // With no font chosen the default font is used; a font with code page 0, or one missing from
    // the table, reads in the document's code page.
    const int f = st.Format.Font >= 0 ? st.Format.Font : defaultFont;
    const auto it = fonts.find(f);
    if (it != fonts.end() && it->second.CodePage)
        return it->second.CodePage;
    return ansiCodePage;
}

QStringDecoder &TRtfReader::DecoderFor(int codePage)
{
    // Decoders are cached per code page, so each decoder keeps its state from one flush to the
    // next.
    auto it = decoders.find(codePage);
    if (it == decoders.end()) {
        QStringDecoder decoder(CodePageName(codePage).constData());
        // A name the decoder does not know falls back to windows-1252 and then to Latin-1, so a
        // decoder is always returned.
        if (!decoder.isValid())
            decoder = QStringDecoder("windows-1252");
        if (!decoder.isValid())
            decoder = QStringDecoder(QStringDecoder::Latin1);
        it = decoders.emplace(codePage, std::move(decoder)).first;
    }
    return it->second;
}

// Before text is added: the cursor goes where the text belongs (a table cell or after the
// table), and text gathered in another format is written out first.
void TRtfReader::PrepareText()
{
    PlaceCursor();
    if (!(st.Format == pendingFormat)) {
        FlushAll();
        pendingFormat = st.Format;
    }
}

void TRtfReader::EmitBytes(const unsigned char *from, qsizetype count)
{
    if (count <= 0 || st.Dest != TDest::Text)
        return;
    PrepareText();
    const int cp = CurrentCodePage();
    // Bytes of different code pages cannot be decoded together, so a change of code page first
    // decodes the bytes gathered so far.
    if (cp != pendingCodePage)
        FlushBytes();
    pendingCodePage = cp;
    pendingBytes.append(reinterpret_cast<const char *>(from), count);
}

void TRtfReader::EmitChar(char16_t c)
{
    if (st.Dest != TDest::Text)
        return;
    PrepareText();
    // Gathered bytes are decoded before the character is added, which keeps the text in order.
    FlushBytes();
    pendingText.append(QChar(c));
}

void TRtfReader::FlushBytes()
{
    if (pendingBytes.isEmpty())
        return;
    pendingText.append(DecoderFor(pendingCodePage).decode(pendingBytes));
    pendingBytes.clear();
}

void TRtfReader::FlushAll()
{
    FlushBytes();
    if (pendingText.isEmpty())
        return;
    // One insertText per run of equal format keeps the number of fragments low.
    cursor.insertText(pendingText, CharFormat(pendingFormat));
    pendingText.clear();
}

QTextCharFormat TRtfReader::CharFormat(const TFormatKey &key) const
{
    QTextCharFormat format;
    format.setFontWeight(key.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(key.Italic);
    format.setFontUnderline(key.Underline);
    // Half-points become points: \fs24 gives 12 points.
    format.setFontPointSize(key.FontSize / 2.0);
    // Families are set only from a named font; a font with an empty name leaves the document's
    // default.
    const auto it = fonts.find(key.Font >= 0 ? key.Font : defaultFont);
    if (it != fonts.end() && !it->second.Name.isEmpty())
        format.setFontFamilies({it->second.Name});
    // An index past the table, or an automatic entry, leaves the view's own colour.
    auto color = [this](int index) -> std::optional<QColor> {
        return index >= 0 && size_t(index) < colors.size() ? colors[size_t(index)] : std::nullopt;
    };
    if (const auto fg = color(key.Foreground))
        format.setForeground(*fg);
    if (const auto bg = color(key.Background))
        format.setBackground(*bg);
    return format;
}

void TRtfReader::ApplyBlockFormat()
{
    QTextBlockFormat format = cursor.blockFormat();
    // The format is written only when the alignment differs, which avoids an edit for every
    // paragraph.
    if (format.alignment() != st.Align) {
        format.setAlignment(st.Align);
        cursor.setBlockFormat(format);
    }
}

void TRtfReader::Paragraph()
{
    if (st.Dest != TDest::Text)
        return;
    PlaceCursor();
    FlushAll();
    ApplyBlockFormat();
    // insertBlock gives the new block the current block's format, so an alignment carries over
    // until ApplyBlockFormat changes it.
    cursor.insertBlock();
}

void TRtfReader::PlaceCursor()
{
    if (!st.InTable) {
        if (table) {
            FlushAll();
            // On leaving a table, text continues after it, at the end of the root frame.
            cursor = doc.rootFrame()->lastCursorPosition();
            table = nullptr;
        }
        return;
    }
    if (!table) {
        FlushAll();
        // The table gets as many columns as the current row definition has \cellx words, between 1
        // and kMaxTableColumns; a row with no \cellx gives one column.
        const int columns = qBound(1, rowCells, kMaxTableColumns);
        QTextTableFormat format;
        format.setBorder(1);
        format.setCellPadding(2);
        format.setCellSpacing(0);
        // A new table starts with one row; further rows are added when rowEnded is set.
        table = cursor.insertTable(1, columns, format);
        tableRow = 0;
        cursorCol = -1;
        rowEnded = false;
    } else if (rowEnded) {
        FlushAll();
        table->appendRows(1);
        ++tableRow;
        cursorCol = -1;
        rowEnded = false;
    }
    if (tableCol != cursorCol) {
        FlushAll();
        // A row with more \cell words than columns grows the table up to kMaxTableColumns: with 3
        // columns and tableCol 4, two columns are added.
        if (tableCol >= table->columns() && table->columns() < kMaxTableColumns)
            table->appendColumns(qMin(tableCol, kMaxTableColumns - 1) - table->columns() + 1);
        const int col = qMin(tableCol, table->columns() - 1);
        // The cursor goes to the cell's end, so a cell's text that arrives in several runs stays
        // in order.
        cursor = table->cellAt(tableRow, col).lastCursorPosition();
        cursorCol = tableCol;
    }
}

}  // namespace

std::unique_ptr<TNoResourceDocument> ReadRtfDocument(QByteArrayView bytes)
{
    auto document = std::make_unique<TNoResourceDocument>();
    TRtfReader(bytes, *document).Run();
    // A document built on another thread is moved to the application's thread before it is
    // returned; on that thread it is left as it is.
    if (QCoreApplication *app = QCoreApplication::instance(); app && document->thread() != app->thread())
        document->moveToThread(app->thread());
    return document;
}
