#pragma once
// File masks as the find dialog reads them:
//   *       any run of characters, also none
//   ?       one character
//   [set]   one character of the set: single characters and ranges ("[abc]", "[a-z0-9]");
//           "[!set]" any character but those; a "-" just before the "]" stands for itself
// Every other character stands for itself; the letters A to Z match in either case, all
// other characters only as they are. A mask that breaks the rules (an unclosed "[", an
// empty set, a set starting with "-", a range running backwards) is not valid and matches
// nothing.
//
// The mask is compiled once and then tested against many names. A test follows every place
// the mask could have reached side by side (a bit per place) instead of trying one way and
// going back, so it takes time linear in the name for any mask: a name read from a damaged
// or hostile disk cannot make it slow.
#include <QString>
#include <QStringView>

#include <vector>

class TFileMask {
public:
    TFileMask() = default;
    explicit TFileMask(QStringView Mask);

    bool IsValid() const { return FValid; }
    // True when the whole name matches the mask; false for a mask that is not valid.
    bool Matches(QStringView Name) const;

private:
    enum class TKind : unsigned char { Star, Any, Char, Set };
    struct TToken {
        TKind Kind = TKind::Any;
        bool Negate = false;  // a "[!...]" set
        char32_t Char = 0;     // TKind::Char, letters A to Z folded to upper case
        int First = 0, Last = 0;  // TKind::Set: its ranges FRanges[First .. Last)
    };
    struct TRange {
        char32_t Low, High;  // both included, folded as Char is
    };

    bool TokenMatches(const TToken &Token, char32_t C) const;

    std::vector<TToken> FTokens;
    std::vector<TRange> FRanges;
    std::vector<unsigned long long> FStarWords;  // bit k: token k is a star
    bool FValid = false;
};
