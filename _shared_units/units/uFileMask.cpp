#include "_shared_units/units/uFileMask.h"

#include <array>
#include <bit>
#include <cstdint>

namespace {

using TWord = unsigned long long;
constexpr int kWordBits = 64;

char32_t FoldAscii(char32_t C)
{
    return C >= U'a' && C <= U'z' ? C - (U'a' - U'A') : C;
}

// The text as code points: "?" and a set stand for one character, not for half of one.
// A lone surrogate counts as a character of its own.
template <class F> void ForEachCodePoint(QStringView Text, F &&Each)
{
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t u = Text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(Text[i + 1].unicode())) {
            Each(QChar::surrogateToUcs4(u, Text[i + 1].unicode()));
            i += 2;
        } else {
            Each(char32_t(u));
            ++i;
        }
    }
}

}  // namespace

TFileMask::TFileMask(QStringView Mask)
{
    std::vector<char32_t> p;
    p.reserve(size_t(Mask.size()));
    ForEachCodePoint(Mask, [&](char32_t c) { p.push_back(c); });

    FValid = true;
    for (size_t i = 0; i < p.size() && FValid;) {
        TToken t;
        const char32_t c = p[i];
        if (c == U'*') {
            ++i;
            // A run of stars is one star: it matches what one does.
            if (FTokens.empty() || FTokens.back().Kind != TKind::Star) {
                t.Kind = TKind::Star;
                FTokens.push_back(t);
            }
            continue;
        }
        if (c == U'?') {
            t.Kind = TKind::Any;
            FTokens.push_back(t);
            ++i;
            continue;
        }
        if (c != U'[') {
            t.Kind = TKind::Char;
            t.Char = FoldAscii(c);
            FTokens.push_back(t);
            ++i;
            continue;
        }
        // A set: "[", an optional "!", one or more items, "]".
        t.Kind = TKind::Set;
        t.First = int(FRanges.size());
        ++i;
        if (i < p.size() && p[i] == U'!') {
            t.Negate = true;
            ++i;
        }
        bool havePrevious = false;
        char32_t previous = 0;
        while (i < p.size() && p[i] != U']') {
            if (p[i] == U'-' && i + 1 < p.size() && p[i + 1] == U']') {
                FRanges.push_back({U'-', U'-'});
                ++i;
                continue;
            }
            if (p[i] == U'-') {
                // A range needs a character before it and one after it, in order.
                if (!havePrevious || i + 1 >= p.size()) {
                    FValid = false;
                    break;
                }
                const char32_t high = FoldAscii(p[i + 1]);
                if (high < previous) {
                    FValid = false;
                    break;
                }
                FRanges.push_back({previous, high});
                previous = high;
                i += 2;
                continue;
            }
            previous = FoldAscii(p[i]);
            havePrevious = true;
            FRanges.push_back({previous, previous});
            ++i;
        }
        if (!FValid || i >= p.size() || int(FRanges.size()) == t.First) {
            FValid = false;
            break;
        }
        ++i;  // the "]"
        t.Last = int(FRanges.size());
        FTokens.push_back(t);
    }
    if (!FValid) {
        FTokens.clear();
        FRanges.clear();
        return;
    }
    FStarWords.assign(FTokens.size() / kWordBits + 1, 0);
    for (size_t k = 0; k < FTokens.size(); ++k)
        if (FTokens[k].Kind == TKind::Star)
            FStarWords[k / kWordBits] |= TWord(1) << (k % kWordBits);
}

bool TFileMask::TokenMatches(const TToken &Token, char32_t C) const
{
    switch (Token.Kind) {
    case TKind::Any: return true;
    case TKind::Char: return FoldAscii(C) == Token.Char;
    case TKind::Set: {
        const char32_t f = FoldAscii(C);
        bool in = false;
        for (int r = Token.First; r < Token.Last && !in; ++r)
            in = f >= FRanges[size_t(r)].Low && f <= FRanges[size_t(r)].High;
        return in != Token.Negate;
    }
    case TKind::Star: break;
    }
    return false;
}

bool TFileMask::Matches(QStringView Name) const
{
    if (!FValid)
        return false;
    // Place k: the first k tokens have matched what was read so far; place T (the number of
    // tokens) is the end of the mask. Bit k of a word set holds place k.
    const size_t places = FTokens.size() + 1;
    const size_t words = FStarWords.size();
    std::array<TWord, 8> small{};
    std::vector<TWord> large;
    TWord *now = small.data(), *next = small.data() + 4;
    if (words > 4) {
        large.assign(2 * words, 0);
        now = large.data();
        next = large.data() + words;
    }
    auto clear = [&](TWord *set) { std::fill(set, set + words, TWord(0)); };
    // A star may match nothing: its place also stands at the place after it.
    auto close = [&](TWord *set) {
        TWord carry = 0;
        for (size_t w = 0; w < words; ++w) {
            const TWord stars = set[w] & FStarWords[w];
            set[w] |= (stars << 1) | carry;
            carry = stars >> (kWordBits - 1);
        }
    };
    clear(now);
    now[0] = 1;
    close(now);

    bool alive = true;
    ForEachCodePoint(Name, [&](char32_t c) {
        if (!alive)
            return;
        clear(next);
        bool any = false;
        for (size_t w = 0; w < words; ++w)
            for (TWord bits = now[w]; bits; bits &= bits - 1) {
                const size_t k = w * kWordBits + size_t(std::countr_zero(bits));
                if (k >= FTokens.size())
                    continue;  // the end of the mask reads no more characters
                const TToken &t = FTokens[k];
                size_t to = k + 1;
                if (t.Kind == TKind::Star)
                    to = k;
                else if (!TokenMatches(t, c))
                    continue;
                next[to / kWordBits] |= TWord(1) << (to % kWordBits);
                any = true;
            }
        if (!any) {
            alive = false;
            return;
        }
        close(next);
        std::swap(now, next);
    });
    const size_t end = places - 1;
    return alive && (now[end / kWordBits] >> (end % kWordBits) & 1);
}
