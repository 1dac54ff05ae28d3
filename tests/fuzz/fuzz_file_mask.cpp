// links: plendor_units_core
// Tests arbitrary names against arbitrary masks. The input is UTF-16: its first byte tells how
// many code units of the rest form the mask, the others form the name (lone surrogates and all).
// Every answer is checked against a plain match that reads the mask afresh at each step and
// remembers what it tried; a mask that runs slow on a long name fails the run by its time limit.
#include "_shared_units/units/uFileMask.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<char32_t> CodePoints(QStringView s)
{
    std::vector<char32_t> out;
    for (qsizetype i = 0; i < s.size();) {
        const char16_t u = s[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            out.push_back(QChar::surrogateToUcs4(u, s[i + 1].unicode()));
            i += 2;
        } else {
            out.push_back(u);
            ++i;
        }
    }
    return out;
}

char32_t Fold(char32_t c)
{
    return c >= U'a' && c <= U'z' ? c - 32 : c;
}

// The set starting at p[at] ("["): whether it holds c, where it ends; false when it is broken.
bool ReadSet(const std::vector<char32_t> &p, size_t at, char32_t c, bool &holds, size_t &end)
{
    size_t i = at + 1;
    bool negate = false;
    if (i < p.size() && p[i] == U'!') {
        negate = true;
        ++i;
    }
    bool any = false, in = false, havePrev = false;
    char32_t prev = 0;
    const char32_t f = Fold(c);
    for (; i < p.size() && p[i] != U']';) {
        if (p[i] == U'-' && i + 1 < p.size() && p[i + 1] == U']') {
            in = in || f == U'-';
            any = true;
            ++i;
        } else if (p[i] == U'-') {
            if (!havePrev || i + 1 >= p.size() || Fold(p[i + 1]) < prev)
                return false;
            in = in || (f >= prev && f <= Fold(p[i + 1]));
            prev = Fold(p[i + 1]);
            any = true;
            i += 2;
        } else {
            prev = Fold(p[i]);
            havePrev = true;
            in = in || f == prev;
            any = true;
            ++i;
        }
    }
    if (i >= p.size() || !any)
        return false;
    holds = in != negate;
    end = i + 1;
    return true;
}

bool Valid(const std::vector<char32_t> &p)
{
    for (size_t i = 0; i < p.size();) {
        if (p[i] != U'[') {
            ++i;
            continue;
        }
        bool holds = false;
        size_t end = 0;
        if (!ReadSet(p, i, 0, holds, end))
            return false;
        i = end;
    }
    return true;
}

struct TPlain {
    const std::vector<char32_t> &p, &n;
    std::vector<signed char> memo;  // -1 unknown, 0 no, 1 yes
    bool Match(size_t pi, size_t ni)
    {
        signed char &m = memo[pi * (n.size() + 1) + ni];
        if (m >= 0)
            return m;
        bool r = false;
        if (pi == p.size())
            r = ni == n.size();
        else if (p[pi] == U'*')
            r = Match(pi + 1, ni) || (ni < n.size() && Match(pi, ni + 1));
        else if (ni < n.size()) {
            if (p[pi] == U'?') {
                r = Match(pi + 1, ni + 1);
            } else if (p[pi] == U'[') {
                bool holds = false;
                size_t end = 0;
                r = ReadSet(p, pi, n[ni], holds, end) && holds && Match(end, ni + 1);
            } else {
                r = Fold(p[pi]) == Fold(n[ni]) && Match(pi + 1, ni + 1);
            }
        }
        m = r;
        return r;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t units = (size - 1) / 2;
    std::vector<char16_t> text(units);
    for (size_t i = 0; i < units; ++i)
        text[i] = char16_t(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
    const size_t maskUnits = units ? data[0] % (units + 1) : 0;
    const QStringView mask(text.data(), qsizetype(maskUnits));
    const QStringView name(text.data() + maskUnits, qsizetype(units - maskUnits));

    const TFileMask compiled(mask);
    const bool matches = compiled.Matches(name);
    const std::vector<char32_t> p = CodePoints(mask), n = CodePoints(name);
    if (compiled.IsValid() != Valid(p))
        std::abort();
    if (!compiled.IsValid()) {
        if (matches)
            std::abort();
        return 0;
    }
    // The plain match tries every way; small enough inputs only.
    if ((p.size() + 1) * (n.size() + 1) <= (1u << 16) && p.size() + n.size() <= 2048) {
        TPlain plain{p, n, std::vector<signed char>((p.size() + 1) * (n.size() + 1), -1)};
        if (plain.Match(0, 0) != matches)
            std::abort();
    }
    return 0;
}
