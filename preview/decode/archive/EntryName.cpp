/*
 * Turns an untrusted entry path into the name shown for it. The bytes are decoded one code point
 * at a time: bad UTF-8 becomes U+FFFD, controls and bidirectional marks are dropped, and either
 * slash ends a part. Each finished part goes through endPart, which joins parts with "/" and skips
 * empty and "." parts.
 */
#include "preview/decode/archive/EntryName.h"

#include <cstdint>
#include <vector>

namespace plendor::decode {

namespace {

// The next code point of s from i, or U+FFFD for one invalid byte (overlong forms,
// surrogates and values above U+10FFFF included); i moves past what was taken.
char32_t NextCodePoint(std::string_view s, std::size_t &i)
{
    const auto b = [&](std::size_t k) { return std::uint8_t(s[k]); };
    const std::uint8_t c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // len is the sequence length and min the smallest value that length may encode, so an overlong
    // form is caught after decoding: C0 80 decodes to 0, which is below 0x80, and becomes U+FFFD.
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        // On any failure only the lead byte is consumed, so each following byte is judged afresh:
        // C0 80 yields two U+FFFD.
        ++i;
        return 0xFFFD;
    }
    if (i + std::size_t(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const std::uint8_t t = b(i + std::size_t(k));
        if ((t & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += std::size_t(len);
    return cp;
}

bool IsDropped(char32_t cp)
{
    // C0 controls, DEL and C1 controls.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
        return true;
    switch (cp) {
    case 0x061C:  // Arabic letter mark
    case 0x200E:  // left-to-right mark
    case 0x200F:  // right-to-left mark
        return true;
    default:
        break;
    }
    return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

void Append(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string CleanEntryName(std::string_view raw)
{
    std::string out;
    std::string part;
    // A part that would push the path past MaxEntryNameBytes is left out whole rather than cut; a
    // later, shorter part may still be added.
    const auto endPart = [&] {
        if (!part.empty() && part != ".") {
            if (out.size() + 1 + part.size() <= MaxEntryNameBytes) {
                if (!out.empty())
                    out += '/';
                out += part;
            }
        }
        part.clear();
    };
    std::size_t i = 0;
    // Names longer than any archive format stores are cut before they cost anything.
    const std::size_t end = raw.size() < 4 * MaxEntryNameBytes ? raw.size() : 4 * MaxEntryNameBytes;
    // The cut may split a character; its remaining lead byte then fails the length check and
    // decodes as U+FFFD.
    raw = raw.substr(0, end);
    while (i < raw.size()) {
        const char32_t cp = NextCodePoint(raw, i);
        if (cp == '/' || cp == '\\') {
            endPart();
            continue;
        }
        if (IsDropped(cp))
            continue;
        std::string one;
        Append(one, cp);
        // A character that would overflow the part is skipped, so the part always ends on a
        // character boundary.
        if (part.size() + one.size() <= MaxEntryPartBytes)
            part += one;
    }
    endPart();
    return out;
}

}  // namespace plendor::decode
