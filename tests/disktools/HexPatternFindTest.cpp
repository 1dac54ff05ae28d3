// The pattern search inside one buffer (THexPattern::Find, over the fast two-byte scan) against
// a plain comparison at every position, on random buffers made to hold many near and
// overlapping matches, and on data that makes the scan give up.
#include "disktools/uHexSearch.h"

#include <gtest/gtest.h>

#include <QChar>
#include <cstring>
#include <random>
#include <vector>

using Int64 = std::int64_t;

namespace {

// One run's options for the comparison: the encoding, bytes from hex text or characters, whether
// case is kept, and whether matches must be whole words.
struct TCase {
    TATEncoding Encoding;
    bool Hex;
    bool CaseSensitive;
    bool WholeWords;
};

// Folds case through QChar, so both sides are lowered by one rule. It is used only when case is
// ignored.
char16_t Lower(char16_t c)
{
    return QChar(c).toLower().unicode();
}

// The plain search: each position compared character by character, as the options define it.
class TPlain {
public:
    // In hex mode the pattern's units are its raw bytes; in text mode they are the UTF-16 units of
    // Text. FUnit is the width of one character in the data: 2 for Unicode encodings, else 1.
    TPlain(const TCase &Case, const QByteArray &Bytes, const QString &Text)
        : FCase(Case), FUnit(IsUnicodeEncoding(Case.Encoding) ? 2 : 1), FTable(CodePageTable(Case.Encoding))
    {
        if (Case.Hex) {
            for (char b : Bytes)
                FUnits.push_back(char16_t(static_cast<unsigned char>(b)));
        } else {
            for (QChar c : Text)
                FUnits.push_back(c.unicode());
        }
    }
    // The bytes the pattern covers. In hex mode this is one per byte; in text mode it is units
    // times width, so "cat" in UTF-16 covers 6 bytes.
    Int64 Length() const { return Int64(FUnits.size()) * (FCase.Hex ? 1 : FUnit); }

    // To is an exclusive bound on match starts, not on match ends. It is cut so that the whole
    // pattern fits: data of 10 bytes and a pattern of 3 give at most 8. When To <= From the loop
    // runs no step and the result is -1.
    Int64 Find(const QByteArray &Data, Int64 From, Int64 To, bool Backward, bool WordOutside) const
    {
        const Int64 n = Length();
        From = std::max<Int64>(0, From);
        To = std::min<Int64>(To, Int64(Data.size()) - n + 1);
        const auto *d = reinterpret_cast<const unsigned char *>(Data.constData());
        // k counts steps, so one loop serves both directions; backward it walks from To - 1 down
        // to From.
        for (Int64 k = 0; k < To - From; ++k) {
            const Int64 at = Backward ? To - 1 - k : From + k;
            if (MatchesAt(d + at) && WholeWord(d, Data.size(), at, WordOutside))
                return at;
        }
        return -1;
    }

private:
    // Reads the character at P. Unicode takes two bytes in the encoding's order, so big-endian
    // 0x00 0x41 gives 0x0041. Other encodings map one byte through the code page table.
    char16_t UnitAt(const unsigned char *P) const
    {
        if (FUnit == 2)
            return FCase.Encoding == vEncUnicodeBE ? char16_t(P[0] << 8 | P[1]) : char16_t(P[1] << 8 | P[0]);
        return (*FTable)[P[0]];
    }
    // Hex patterns compare bytes exactly. Text compares character by character, and with case
    // ignored a data character that reads as 0 never matches.
    bool MatchesAt(const unsigned char *P) const
    {
        if (FCase.Hex)
            return std::equal(FUnits.begin(), FUnits.end(), P, [](char16_t u, unsigned char b) { return u == b; });
        for (size_t i = 0; i < FUnits.size(); ++i) {
            const char16_t have = UnitAt(P + i * size_t(FUnit));
            if (FCase.CaseSensitive ? have != FUnits[i] : (have == 0 || Lower(have) != Lower(FUnits[i])))
                return false;
        }
        return true;
    }
    // Letters, digits and the underscore make words; a character that reads as 0 is never part of
    // one.
    bool IsWord(const unsigned char *P) const
    {
        const char16_t c = UnitAt(P);
        return c != 0 && (QChar(c).isLetterOrNumber() || c == u'_');
    }
    // Checks the character just before the match and the one just after it. Where the match
    // touches either end of the buffer, Outside stands in for whatever lies beyond.
    bool WholeWord(const unsigned char *D, Int64 Size, Int64 At, bool Outside) const
    {
        if (FCase.Hex || !FCase.WholeWords)
            return true;
        const Int64 end = At + Length();
        const bool before = At >= FUnit ? IsWord(D + At - FUnit) : Outside;
        const bool after = end + FUnit <= Size ? IsWord(D + end) : Outside;
        return !before && !after;
    }

    TCase FCase;
    int FUnit;
    const TCodePageTable *FTable;
    std::vector<char16_t> FUnits;
};

// Characters the random texts are made of: letters in both cases (some outside ASCII), a
// digit, blanks and punctuation, so that case and word edges matter.
const QString kAlphabet = QStringLiteral("aAbB_ 0.éÉšŠÿŸ");

// Unicode encodings write each UTF-16 unit in the encoding's byte order. Other encodings look each
// character up in the code page, bytes 1 to 255; a character the page lacks adds no byte, and byte
// 0 is never produced.
QByteArray Encode(const QString &Text, TATEncoding Encoding)
{
    QByteArray out;
    if (IsUnicodeEncoding(Encoding)) {
        for (QChar c : Text) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            if (Encoding == vEncUnicodeBE)
                out.append(hi).append(lo);
            else
                out.append(lo).append(hi);
        }
        return out;
    }
    const TCodePageTable &t = *CodePageTable(Encoding);
    for (QChar c : Text)
        for (int b = 1; b < 256; ++b)
            if (t[size_t(b)] == c.unicode()) {
                out.append(char(b));
                break;
            }
    return out;
}

}  // namespace

TEST(HexPatternFind, AgreesWithAPlainSearchOnRandomBuffers)
{
    const TCase cases[] = {
        {vEncANSI, true, true, false},
        {vEncANSI, false, true, false},
        {vEncANSI, false, false, false},
        {vEncANSI, false, false, true},
        {vEncUnicodeLE, false, false, false},
        {vEncUnicodeBE, false, false, true},
        {vEncUnicodeLE, false, true, false},
    };
    // A fixed seed, so a failing round comes out the same on every run.
    std::mt19937 rng(20261213);
    // A number from 0 to n - 1.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    int compared = 0;
    for (const TCase &c : cases) {
        for (int round = 0; round < 300; ++round) {
            // A buffer of up to a few hundred characters, or long enough for the scan to give up.
            const int chars = round % 50 == 0 ? 6000 + pick(200) : pick(400);
            // The first 2 up to all of the alphabet's characters are used; fewer characters make
            // repeats and near matches more common.
            const int letters = 2 + pick(int(kAlphabet.size()) - 1);  // a small alphabet: many near matches
            QString text;
            for (int i = 0; i < chars; ++i)
                text += kAlphabet[pick(letters)];
            QByteArray data = Encode(text, c.Encoding);
            // Hex cases throw the text away: each byte is 0 one time in three, otherwise 0xF0 plus
            // a character index.
            if (c.Hex) {
                data.clear();
                for (int i = 0; i < chars; ++i)
                    data.append(char(pick(3) == 0 ? 0 : 0xF0 + pick(letters)));
            }
            if (!IsUnicodeEncoding(c.Encoding) && pick(4) == 0 && !data.isEmpty())
                data = data.mid(1);  // UTF-16 units at odd offsets are searched too
            // Half the Unicode buffers get one leading byte, so every character starts at an odd
            // offset.
            if (IsUnicodeEncoding(c.Encoding) && pick(2) == 0)
                data.prepend('x');

            // The pattern: a piece of the buffer, its case turned at random, sometimes one
            // character changed.
            const int unit = IsUnicodeEncoding(c.Encoding) && !c.Hex ? 2 : 1;
            // Patterns are 1 to 9 characters long, or 1 to 40 every seventh round.
            const int len = 1 + pick(round % 7 == 0 ? 40 : 9);
            QString patternText;
            QByteArray patternBytes;
            if (c.Hex) {
                // A random slice of the buffer; an empty buffer falls back to one byte so that the
                // pattern is never empty.
                const int at = data.size() > len ? pick(int(data.size()) - len) : 0;
                patternBytes = data.mid(at, len);
                if (patternBytes.isEmpty())
                    patternBytes = "\xF0";
                // In a third of the patterns one byte is replaced, so some searches find nothing.
                if (pick(3) == 0)
                    patternBytes[pick(int(patternBytes.size()))] = char(0xF0 + pick(letters));
                patternText = QString::fromLatin1(patternBytes.toHex(' '));
            } else {
                const int at = text.size() > len ? pick(int(text.size()) - len) : 0;
                patternText = text.mid(at, len);
                if (patternText.isEmpty())
                    patternText = QStringLiteral("a");
                for (QChar &ch : patternText)
                    if (pick(2) == 0)
                        ch = ch.isUpper() ? ch.toLower() : ch.toUpper();
                if (pick(3) == 0)
                    patternText[pick(int(patternText.size()))] = kAlphabet[pick(letters)];
            }
            THexViewerFindOptions o;
            o.Text = patternText;
            o.HexData = c.Hex;
            o.CaseSensitive = c.CaseSensitive;
            o.WholeWords = c.WholeWords;
            THexPattern p;
            if (p.Build(o, c.Encoding) != THexPattern::TBuild::Ok)
                continue;  // a letter whose other case the page lacks
            // The plain search gets the very pattern THexPattern was built from.
            const TPlain plain(c, patternBytes, patternText);
            // Positions are compared only once both sides agree on how many bytes a match covers.
            ASSERT_EQ(plain.Length(), p.Length()) << patternText.toStdString();

            const Int64 size = data.size();
            // Range 0 is the whole buffer. The others start anywhere in 0..size and end up to size
            // + 1, past the data, which both searches must cut back.
            for (int range = 0; range < 4; ++range) {
                Int64 from = range == 0 ? 0 : pick(int(size) + 1);
                Int64 to = range == 0 ? size : from + pick(int(size - from) + 2);
                const bool outside = pick(2) == 0;
                for (bool backward : {false, true}) {
                    const auto *d = reinterpret_cast<const unsigned char *>(data.constData());
                    // The callback gives the same answer whatever it is asked, matching the single
                    // Outside flag of the plain search.
                    const Int64 got = p.Find(d, size, from, to, backward, [outside](bool) { return outside; });
                    const Int64 want = plain.Find(data, from, to, backward, outside);
                    ASSERT_EQ(got, want) << "encoding " << c.Encoding << (c.Hex ? " hex" : " text")
                                         << (c.CaseSensitive ? " case kept" : " case ignored")
                                         << (c.WholeWords ? " whole words" : "") << (backward ? " backward" : " forward")
                                         << " pattern \"" << patternText.toStdString() << "\" size " << size
                                         << " range " << from << ".." << to << " round " << round;
                    ++compared;
                }
            }
        }
    }
    // Guards against most rounds being skipped at Build, which would leave the agreement barely
    // tested.
    EXPECT_GT(compared, 10000);
}

TEST(HexPatternFind, EdgesOfTheScan)
{
    // Positions around the scan's steps of 32 and 64, the first and the last start of the
    // range, overlapping matches and a pattern of one byte; each looked for forward and
    // backward, in exact bytes and in text with case ignored.
    const struct {
        const char *name;
        QByteArray data;
        const char *pattern;
        bool hex;
        Int64 from, to;
        // Expected match starts, or -1. In "overlapping, range cut" 70 'a's with range 5..40 give
        // 39 backward: the match may run past To as long as it starts before it.
        Int64 forward, backward;
    } cases[] = {
        {"one byte at 63", QByteArray(63, '\0') + "\xFF" + QByteArray(64, '\0'), "FF", true, 0, 128, 63, 63},
        {"one byte at 64", QByteArray(64, '\0') + "\xFF" + QByteArray(63, '\0'), "FF", true, 0, 128, 64, 64},
        {"one byte first and last", "\xFF" + QByteArray(126, '\0') + "\xFF", "FF", true, 0, 128, 0, 127},
        {"range ends before the last", "\xFF" + QByteArray(126, '\0') + "\xFF", "FF", true, 1, 127, -1, -1},
        {"overlapping", QByteArray(70, 'a'), "aaa", false, 5, 70, 5, 67},
        {"overlapping, range cut", QByteArray(70, 'a'), "aaa", false, 5, 40, 5, 39},
        {"case ignored across 32", QByteArray(30, '.') + "HeLLo" + QByteArray(90, '.'), "hello", false, 0, 125, 30, 30},
        {"pattern longer than data", "abc", "abcd", false, 0, 3, -1, -1},
        {"empty range", "abcabc", "abc", false, 3, 3, -1, -1},
    };
    for (const auto &c : cases) {
        THexViewerFindOptions o;
        o.Text = QString::fromLatin1(c.pattern);
        o.HexData = c.hex;
        // Case is ignored in every row; the hex rows compare exact bytes anyway.
        o.CaseSensitive = false;
        THexPattern p;
        ASSERT_EQ(p.Build(o, vEncANSI), THexPattern::TBuild::Ok) << c.name;
        const auto *d = reinterpret_cast<const unsigned char *>(c.data.constData());
        // An empty callback: no row here searches whole words.
        EXPECT_EQ(p.Find(d, c.data.size(), c.from, c.to, false, {}), c.forward) << c.name;
        EXPECT_EQ(p.Find(d, c.data.size(), c.from, c.to, true, {}), c.backward) << c.name;
    }
}

TEST(HexPatternFind, DataFullOfNearMatches)
{
    // 1 MiB of one letter, the pattern that letter with another at its end: every position
    // is a candidate of the scan, which gives up and leaves the rest to the plain search.
    const Int64 size = Int64(1) << 20;
    // One short and one long pattern, each ending in the single letter that differs.
    for (const char *pattern : {"aaaaaaab", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"}) {
        const Int64 n = Int64(std::strlen(pattern));
        // The match at the first position, in the middle, and at the last start that fits.
        for (const Int64 at : {Int64(0), Int64(100000), size - n}) {
            QByteArray data(size, 'a');
            // The 'b' goes at the pattern's last position, so the only match starts exactly at at.
            data[int(at + n - 1)] = 'b';
            for (bool caseSensitive : {true, false}) {
                THexViewerFindOptions o;
                o.Text = QString::fromLatin1(pattern);
                o.CaseSensitive = caseSensitive;
                THexPattern p;
                ASSERT_EQ(p.Build(o, vEncANSI), THexPattern::TBuild::Ok);
                const auto *d = reinterpret_cast<const unsigned char *>(data.constData());
                // Both directions must land on the one real match among a million candidates.
                EXPECT_EQ(p.Find(d, size, 0, size, false, {}), at) << pattern << " at " << at;
                EXPECT_EQ(p.Find(d, size, 0, size, true, {}), at) << pattern << " at " << at << " backward";
            }
        }
    }
}
