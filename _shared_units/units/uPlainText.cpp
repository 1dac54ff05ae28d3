#include "_shared_units/units/uPlainText.h"

#include <QList>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

#include <unicode/uchar.h>

namespace {

// How many columns a character takes in a line of text: two for the wide and full-width
// characters of East Asian scripts (and the emoji drawn as they are), none for a mark that
// sits on the character before it, one for the rest.
int Columns(char32_t u)
{
    switch (u_charType(UChar32(u))) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
        return 0;
    default:
        break;
    }
    const int width = u_getIntPropertyValue(UChar32(u), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

// Line with breaks put in where it is wider than TipColumns: at the last place before the
// bound where the line may break (after a space, between two ideographs, after a hyphen, as
// Unicode's line breaking says), else at the bound itself. The blanks a break falls on go.
void WrapLine(QStringView Line, QString &Out)
{
    std::vector<qsizetype> breaks;  // where the line may break, in order
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, Line.data(), Line.size());
    for (qsizetype at = lines.toNextBoundary(); at > 0 && at < Line.size(); at = lines.toNextBoundary())
        breaks.push_back(at);
    std::size_t nextBreak = 0;
    qsizetype start = 0;       // of the line being laid
    int columns = 0;           // its columns so far
    qsizetype lastBreak = -1;  // its last place to break, and its columns up to there
    int columnsAtBreak = 0;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, Line.data(), Line.size());
    for (qsizetype at = 0; at < Line.size();) {
        const qsizetype end = graphemes.toNextBoundary();
        if (end <= at)
            break;
        int width = 0;
        for (qsizetype i = at; i < end;) {
            const QChar c = Line[i];
            const bool pair = c.isHighSurrogate() && i + 1 < end && Line[i + 1].isLowSurrogate();
            width = std::max(width, Columns(pair ? QChar::surrogateToUcs4(c, Line[i + 1]) : c.unicode()));
            i += pair ? 2 : 1;
        }
        // Blanks may hang past the bound: the break after them drops them.
        if (columns + width > TipColumns && Line[at] != u' ' && at > start) {
            const bool atBreak = lastBreak > start;
            const qsizetype cut = atBreak ? lastBreak : at;
            qsizetype keep = cut;
            while (keep > start && Line[keep - 1] == u' ')
                --keep;
            Out += Line.mid(start, keep - start);
            Out += u'\n';
            start = cut;
            columns = atBreak ? columns - columnsAtBreak : 0;
            lastBreak = -1;
        }
        columns += width;
        at = end;
        while (nextBreak < breaks.size() && breaks[nextBreak] <= at) {
            if (breaks[nextBreak] == at) {
                lastBreak = at;
                columnsAtBreak = columns;
            }
            ++nextBreak;
        }
    }
    Out += Line.mid(start);
}

}  // namespace

QString PlainToolTip(const QString &Text)
{
    if (Text.isEmpty())
        return QString();
    QString s = Text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    QString wrapped;
    wrapped.reserve(s.size() + s.size() / TipColumns + 1);
    const QList<QStringView> parts = QStringView(s).split(u'\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            wrapped += u'\n';
        WrapLine(parts[i], wrapped);
    }
    // "pre" keeps the lines and spaces of the text, and the breaks put in above.
    return QStringLiteral("<qt><p style=\"white-space:pre\">") + wrapped.toHtmlEscaped() + QStringLiteral("</p></qt>");
}

namespace {

constexpr char32_t kZWNJ = 0x200C, kZWJ = 0x200D;

// A character that draws nothing, moves the text around it, breaks the line, or draws as
// another one does (a space that is not the space).
bool Hides(char32_t u)
{
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
        return true;
    if (u < 0xA0)
        return false;
    if (u == 0x3000)
        return false;  // the ideographic space: as wide as a letter, at home in CJK names
    if (u >= 0xFFF9 && u <= 0xFFFB)
        return true;  // interlinear annotation: invisible where not supported
    switch (u_charType(UChar32(u))) {
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return true;
    default:
        break;
    }
    return u_hasBinaryProperty(UChar32(u), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// Scripts whose letters a zero-width joiner or non-joiner visibly shapes.
bool JoiningScript(QChar::Script s)
{
    switch (s) {
    case QChar::Script_Arabic:
    case QChar::Script_Syriac:
    case QChar::Script_Nko:
    case QChar::Script_Mongolian:
    case QChar::Script_Mandaic:
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
        return true;
    default:
        return false;
    }
}

// The code point that starts at Units[i] (a lone surrogate stands for itself), and how many
// units it takes.
char32_t At(QStringView Units, qsizetype i, qsizetype *Length = nullptr)
{
    const QChar c = Units[i];
    const bool pair = c.isHighSurrogate() && i + 1 < Units.size() && Units[i + 1].isLowSurrogate();
    if (Length)
        *Length = pair ? 2 : 1;
    return pair ? QChar::surrogateToUcs4(c, Units[i + 1]) : c.unicode();
}
// The code point that ends just before Units[i]; i moves to its start.
char32_t Before(QStringView Units, qsizetype &i)
{
    --i;
    if (i > 0 && Units[i].isLowSurrogate() && Units[i - 1].isHighSurrogate())
        --i;
    return At(Units, i);
}

bool LoneSurrogate(QStringView Units, qsizetype i)
{
    const QChar c = Units[i];
    if (c.isHighSurrogate())
        return !(i + 1 < Units.size() && Units[i + 1].isLowSurrogate());
    if (c.isLowSurrogate())
        return !(i > 0 && Units[i - 1].isHighSurrogate());
    return false;
}

// A joiner or non-joiner at Units[i] between two letters of one joining script (with the
// marks on the letter before it).
bool JoinsLetters(QStringView Units, qsizetype i)
{
    if (i == 0 || i + 1 >= Units.size())
        return false;
    const char32_t next = At(Units, i + 1);
    qsizetype j = i;
    char32_t prev = Before(Units, j);
    while (j > 0 && QChar::script(prev) == QChar::Script_Inherited)
        prev = Before(Units, j);
    return JoiningScript(QChar::script(next)) && QChar::script(prev) == QChar::script(next);
}

// A "<" at Units[i] that begins what reads as a mark: "<U+", four to six hex digits, ">".
bool BeginsMarkForm(QStringView Units, qsizetype i)
{
    const qsizetype n = Units.size();
    if (i + 7 >= n || (Units[i + 1] != u'U' && Units[i + 1] != u'u') || Units[i + 2] != u'+')
        return false;
    qsizetype digits = 0;
    for (qsizetype k = i + 3; k < n && digits <= 6; ++k, ++digits) {
        const char16_t c = Units[k].unicode();
        if (c == u'>')
            return digits >= 4;
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return false;
}

// A character that may stand inside an emoji sequence after its first one.
bool EmojiSequencePart(char32_t u)
{
    return u == kZWJ || u == 0xFE0E || u == 0xFE0F || u == 0x20E3 || (u >= 0xE0020 && u <= 0xE007F)
           || u_hasBinaryProperty(UChar32(u), UCHAR_EMOJI) || u_hasBinaryProperty(UChar32(u), UCHAR_EXTENDED_PICTOGRAPHIC)
           || u_hasBinaryProperty(UChar32(u), UCHAR_EMOJI_COMPONENT);
}

// The length in units of the longest recommended emoji sequence of two or more characters that
// starts at Units[i] and holds a character that draws nothing on its own; 0 when none does.
qsizetype EmojiSequenceAt(QStringView Units, qsizetype i)
{
    const char32_t first = At(Units, i);
    if (first < 0x20 || !(u_hasBinaryProperty(UChar32(first), UCHAR_EMOJI)
                          || u_hasBinaryProperty(UChar32(first), UCHAR_EXTENDED_PICTOGRAPHIC)))
        return 0;
    constexpr int kLongest = 16;  // code points: the longest recommended sequences have 10
    qsizetype ends[kLongest];
    bool hidden[kLongest];
    int count = 0;
    qsizetype at = i, length = 0;
    At(Units, at, &length);
    at += length;
    bool anyHidden = false;
    while (at < Units.size() && count < kLongest) {
        if (LoneSurrogate(Units, at))
            break;
        const char32_t u = At(Units, at, &length);
        if (!EmojiSequencePart(u))
            break;
        at += length;
        anyHidden = anyHidden || Hides(u);
        hidden[count] = anyHidden;
        ends[count++] = at;
    }
    for (int k = count - 1; k >= 0 && hidden[k]; --k) {
        const qsizetype n = ends[k] - i;
        if (u_stringHasBinaryProperty(reinterpret_cast<const UChar *>(Units.utf16() + i), int32_t(n), UCHAR_RGI_EMOJI))
            return n;
    }
    return 0;
}

// The no-break space of the program's own special folders ("$", no-break space, "Deep
// analysis"), at the start of a name or of a path's part.
bool SpecialFolderSpace(QStringView Units, qsizetype i)
{
    return Units[i] == QChar(0xA0) && i >= 1 && Units[i - 1] == u'$' && (i == 1 || Units[i - 2] == u'\\');
}

void AppendMark(QString &s, char32_t u)
{
    s += QStringLiteral("<U+%1>").arg(uint(u), 4, 16, QLatin1Char('0')).toUpper();
}

QString Marks(const QString &Text, bool KeepLines)
{
    const QStringView units(Text);
    const qsizetype n = units.size();
    QString s;
    bool changed = false;
    // Up to "done" the text is the same as Text and not yet copied.
    qsizetype done = 0;
    auto change = [&](qsizetype i) {
        if (!changed) {
            s.reserve(n + 16);
            s.append(units.left(i));
            changed = true;
        } else {
            s.append(units.mid(done, i - done));
        }
    };
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = units[i].unicode();
        if (c >= 0x20 && c < 0x7F) {  // the common case: printable ASCII
            if (c == u'<' && BeginsMarkForm(units, i)) {
                change(i);
                AppendMark(s, c);
                done = i + 1;
            } else if (i + 1 < n && (units[i + 1] == u'\uFE0F' || units[i + 1] == u'\u20E3')) {
                if (const qsizetype keycap = EmojiSequenceAt(units, i)) {  // "1", U+FE0F, U+20E3
                    i += keycap;
                    continue;
                }
            }
            ++i;
            continue;
        }
        if (KeepLines && (c == u'\n' || c == u'\r' || c == u'\t')) {
            ++i;
            continue;
        }
        if (LoneSurrogate(units, i)) {
            change(i);
            AppendMark(s, c);
            done = ++i;
            continue;
        }
        qsizetype length = 0;
        const char32_t u = At(units, i, &length);
        if (const qsizetype sequence = EmojiSequenceAt(units, i)) {
            i += sequence;
            continue;
        }
        if (Hides(u) && !((u == kZWNJ || u == kZWJ) && JoinsLetters(units, i))
            && !(KeepLines && u_charType(UChar32(u)) == U_SPACE_SEPARATOR) && !SpecialFolderSpace(units, i)) {
            change(i);
            AppendMark(s, u);
            done = i + length;
        }
        i += length;
    }
    if (!changed)
        return Text;  // nothing to mark: no copy
    s.append(units.mid(done));
    return s;
}

}  // namespace

QString VisibleMarks(const QString &Text)
{
    return Marks(Text, false);
}

QString VisibleMarksInLines(const QString &Text)
{
    return Marks(Text, true);
}

QString PlainMenuText(const QString &Text)
{
    QString s = VisibleMarks(Text);
    s.replace(u'&', QStringLiteral("&&"));
    return s;
}
