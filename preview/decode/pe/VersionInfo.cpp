/*
 * Parses a version block as a tree of length-prefixed nodes. ReadNode decodes one node's key and
 * where its value and children start, and EachChild walks a node's children until a callback
 * returns false or a child does not fit. ReadVersionInfo makes two passes over the root: first to
 * find the string table that the Translation value names, then to take the twelve texts from that
 * table.
 */
#include "preview/decode/pe/VersionInfo.h"

#include "platform/LittleEndian.h"

#include <optional>

namespace plendor::pe {

namespace {

struct Node {
    std::size_t Start = 0, End = 0;        // the node's bytes within the block
    QString Key;
    std::size_t ValueAt = 0;               // where the value starts
    std::uint16_t ValueLength = 0;
    std::uint16_t Type = 0;                // 1: the value is text
    std::size_t ChildrenAt = 0;
};

// Rounds up to a multiple of 4, e.g. 38 to 40; offsets are relative to the block's start.
std::size_t Align4(std::size_t n)
{
    return (n + 3) & ~std::size_t(3);
}

// The node at `at` that must end by `limit`; none when it does not fit or is not one.
std::optional<Node> ReadNode(std::span<const std::uint8_t> b, std::size_t at, std::size_t limit)
{
    if (at + 6 > limit)
        return std::nullopt;
    Node n;
    const std::uint16_t length = GetLE16(b.data() + at);
    n.ValueLength = GetLE16(b.data() + at + 2);
    n.Type = GetLE16(b.data() + at + 4);
    if (length < 6)
        return std::nullopt;
    n.Start = at;
    // A length past the limit is cut to it rather than refused, so an overlong node still yields
    // what fits.
    n.End = std::min(limit, at + length);
    std::size_t p = at + 6;
    while (p + 2 <= n.End) {
        const char16_t c = char16_t(GetLE16(b.data() + p));
        p += 2;
        if (c == 0)
            break;
        n.Key.append(QChar(c));
    }
    // Key VS_VERSION_INFO is 15 units plus the 0, ending at 6 + 32 = 38, so the value starts at
    // 40; with value length 52 and type 0 the children start at 92.
    n.ValueAt = std::min(Align4(p), n.End);
    // Text values count UTF-16 units, others bytes.
    const std::size_t valueBytes = n.Type == 1 ? std::size_t(n.ValueLength) * 2 : n.ValueLength;
    n.ChildrenAt = std::min(Align4(std::min(n.ValueAt + valueBytes, n.End)), n.End);
    return n;
}

// Children of a node, in order, until one does not fit.
template <typename F>
void EachChild(std::span<const std::uint8_t> b, const Node &parent, F &&f)
{
    std::size_t at = parent.ChildrenAt;
    while (at < parent.End) {
        const auto child = ReadNode(b, at, parent.End);
        if (!child)
            return;
        if (!f(*child))
            return;
        // Siblings start at the next multiple of 4 after the previous child's end.
        at = Align4(child->End);
        if (child->End <= child->Start)
            return;
    }
}

QString TextValue(std::span<const std::uint8_t> b, const Node &n)
{
    QString s;
    // Reads up to the node's end or the first 0, not by ValueLength.
    for (std::size_t p = n.ValueAt; p + 2 <= n.End; p += 2) {
        const char16_t c = char16_t(GetLE16(b.data() + p));
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}

}  // namespace

VersionValues ReadVersionInfo(std::span<const std::uint8_t> block)
{
    VersionValues out;
    const auto root = ReadNode(block, 0, block.size());
    if (!root || root->Key != QLatin1String("VS_VERSION_INFO"))
        return out;
    // Set for a valid root even when no table or text follows.
    out.Found = true;

    // The first language and code page of \VarFileInfo\Translation name the string table.
    std::optional<QString> table;
    EachChild(block, *root, [&](const Node &info) {
        if (info.Key != QLatin1String("VarFileInfo"))
            return true;
        EachChild(block, info, [&](const Node &var) {
            if (var.Key != QLatin1String("Translation") || var.ValueAt + 4 > var.End)
                return true;
            const std::uint16_t language = GetLE16(block.data() + var.ValueAt);
            const std::uint16_t codePage = GetLE16(block.data() + var.ValueAt + 2);
            // Eight lowercase hex digits, language first: 0x0409 and 0x04B0 give 040904b0;
            // compared case-insensitively in the second pass.
            table = QStringLiteral("%1%2").arg(language, 4, 16, QLatin1Char('0')).arg(codePage, 4, 16, QLatin1Char('0'));
            return false;
        });
        // Stops at the first VarFileInfo that gave a table.
        return !table;
    });
    if (!table)
        return out;

    EachChild(block, *root, [&](const Node &info) {
        if (info.Key != QLatin1String("StringFileInfo"))
            return true;
        EachChild(block, info, [&](const Node &strings) {
            if (strings.Key.compare(*table, Qt::CaseInsensitive) != 0)
                return true;
            EachChild(block, strings, [&](const Node &s) {
                // The first nonempty value of each key wins, and key names compare
                // case-insensitively.
                for (std::size_t i = 0; i < VersionKeys.size(); ++i)
                    if (out.Values[i].isEmpty() && s.Key.compare(QLatin1String(VersionKeys[i]), Qt::CaseInsensitive) == 0)
                        out.Values[i] = TextValue(block, s);
                return true;
            });
            // Only the first matching table is read; other StringFileInfo nodes are still
            // searched.
            return false;
        });
        return true;
    });
    return out;
}

}  // namespace plendor::pe
