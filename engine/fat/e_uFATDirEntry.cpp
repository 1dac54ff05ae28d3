#include "engine/fat/e_uFATDirEntry.h"

#include "engine/e_uGeneral.h"
#include "engine/fat/e_uFATBytes.h"

#include <QDate>
#include <QTime>
#include <algorithm>

namespace {

constexpr Byte kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04, kAttrLabel = 0x08,
               kAttrFolder = 0x10, kAttrArchive = 0x20, kAttrLongName = 0x0F;
// Byte 12 of a short entry: Windows NT and its followers (Linux vfat, mtools) store a name
// such as "readme.txt" that fits 8.3 in lower case without a long name, as the upper-case
// short name with 0x08 (base in lower case) and 0x10 (extension in lower case) set, and
// show it in lower case again. We show the extension lower-cased in any case, so only the
// base's flag changes what is shown.
constexpr Byte kCaseLowerBase = 0x08;

bool isBlankOrDot(Byte b)
{
    return b == '.' || b == ' ';
}

// A character that may begin a short name as Windows stores it.
bool canBeginShortName(Byte c)
{
    if (c <= 0x20 || c == 0x7F || c == 0xE5)
        return false;
    if (c >= 'a' && c <= 'z')
        return false;
    static const char forbidden[] = "\"*+,./:;<=>?[\\]|";
    return std::find(std::begin(forbidden), std::end(forbidden) - 1, char(c)) == std::end(forbidden) - 1;
}

QString oemText(std::span<const Byte> bytes)
{
    QString s;
    s.reserve(qsizetype(bytes.size()));
    for (Byte b : bytes)
        s += OemCharToAnsi(b);
    return s;
}

}  // namespace

Byte ShortNameChecksum(std::span<const Byte> name11)
{
    Byte sum = 0;
    for (size_t i = 0; i < 11 && i < name11.size(); ++i)
        sum = Byte(((sum & 1) << 7) + (sum >> 1) + name11[i]);
    return sum;
}

Byte ShortNameFirstByte(std::span<const Byte> name11, Byte CheckSum)
{
    // Each step of the checksum turns the sum right by one bit and adds a byte, so it is undone
    // by taking the byte off and turning the sum left. Undone from byte 10 down to byte 1, what
    // is left is the sum after byte 0, which is byte 0 itself (the sum starts at 0).
    Byte sum = CheckSum;
    for (size_t i = std::min<size_t>(name11.size(), 11); i-- > 1;) {
        const Byte before = Byte(sum - name11[i]);
        sum = Byte((before << 1) | (before >> 7));
    }
    return sum;
}

bool IsDotEntry(std::span<const Byte> e)
{
    return e.size() >= 11 && e[0] == '.' && std::all_of(e.begin() + 1, e.begin() + 11, [](Byte b) { return b == ' '; });
}

bool IsDotDotEntry(std::span<const Byte> e)
{
    return e.size() >= 11 && e[0] == '.' && e[1] == '.'
        && std::all_of(e.begin() + 2, e.begin() + 11, [](Byte b) { return b == ' '; });
}

bool HoldsFolderEntries(std::span<const Byte> cluster, Int64 LastCluster)
{
    const size_t entries = cluster.size() / 32;
    if (entries == 0)
        return false;
    static const char forbidden[] = "\"*+,./:;<=>?[\\]|";
    const auto nameByte = [](Byte c) {
        return c >= 0x20 && c != 0x7F && std::find(std::begin(forbidden), std::end(forbidden) - 1, char(c)) == std::end(forbidden) - 1;
    };
    for (size_t i = 0; i < entries; ++i) {
        const std::span<const Byte> e = cluster.subspan(i * 32, 32);
        if (std::all_of(e.begin(), e.end(), [](Byte b) { return b == 0; }))
            return i > 0;  // the end of the listing, after at least one entry
        if (e[11] == kAttrLongName) {
            // A long-name part: its type byte and first-cluster field are 0.
            if (e[12] != 0 || e[26] != 0 || e[27] != 0)
                return false;
            continue;
        }
        if (IsDotEntry(e) || IsDotDotEntry(e) || (e[11] & 0xC0) != 0)
            return false;
        // 0xE5 marks a deleted entry, 0x05 a name that begins with 0xE5, 0 an entry past the
        // end mark (not all zeros).
        if (!(e[0] == 0xE5 || e[0] == 0x05 || e[0] == 0 || (e[0] != ' ' && nameByte(e[0]))))
            return false;
        if (!std::all_of(e.begin() + 1, e.begin() + 11, nameByte))
            return false;
        const Int64 first = Int64(e[26] | (e[27] << 8)) + Int64(e[20] | (e[21] << 8)) * 65536;
        if (first > LastCluster)
            return false;
    }
    return true;
}

TDateTime FATDateTime(Word date, Word time)
{
    if (date == 0)
        return 0;
    const QDate d(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    if (!d.isValid())
        return 0;
    static const QDate epoch(1899, 12, 30);
    TDateTime result = TDateTime(epoch.daysTo(d));
    const QTime t((time >> 11) & 0x1F, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    if (t.isValid())
        result += t.msecsSinceStartOfDay() / 86400000.0;
    return result;
}

TParsedDirEntry ParseDirEntry(std::span<const Byte> e, bool LabelMode, TFileInfo &Info)
{
    TParsedDirEntry r;
    if (e.size() < 32) {
        r.Kind = TDirEntryKind::Rejected;
        return r;
    }
    if (std::all_of(e.begin(), e.begin() + 32, [](Byte b) { return b == 0; })) {
        r.Kind = TDirEntryKind::AllZeros;
        return r;
    }
    if (isBlankOrDot(e[0]) && isBlankOrDot(e[1]) && std::all_of(e.begin() + 2, e.begin() + 11, [](Byte b) { return b == ' '; })) {
        r.Kind = TDirEntryKind::Rejected;
        return r;
    }
    const Byte attr = e[11];
    if (attr == kAttrLongName) {
        r.Kind = TDirEntryKind::LongNamePart;
        static constexpr int offsets[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        for (int at : offsets) {
            const Word unit = LE16(e, size_t(at));
            if (unit != 0x0000 && unit != 0xFFFF)
                r.Part.Name += QChar(unit);
        }
        r.Part.CheckSum = e[13];
        if (e[0] != 0xE5 && e[0] != 0x00) {
            r.Part.Seq = e[0] & 0x1F;
            r.Part.Begins = (e[0] & 0x40) != 0;
        }
        return r;
    }
    const bool isLabel = (attr & kAttrLabel) != 0;
    if (isLabel != LabelMode) {
        r.Kind = TDirEntryKind::Skipped;
        return r;
    }
    Info.blnFolder = (attr & kAttrFolder) != 0;
    Info.Atributes.blnReadOnly = (attr & kAttrReadOnly) != 0;
    Info.Atributes.blnHidden = (attr & kAttrHidden) != 0;
    Info.Atributes.blnSystem = (attr & kAttrSystem) != 0;
    Info.Atributes.blnArchive = (attr & kAttrArchive) != 0;
    r.FirstByteLost = e[0] == 0xE5 || e[0] == 0x00;
    Info.blnDeleted = r.FirstByteLost;
    Info.aSize = LE32(e, 28);
    Info.DefaultSize = Info.aSize;
    Info.FirstCluster = Int64(LE16(e, 26)) + Int64(LE16(e, 20)) * 65536;

    // A first byte of 0x05 stands for 0xE5, a lead byte of some code pages.
    const QString first = r.FirstByteLost ? QStringLiteral("?") : QString(OemCharToAnsi(e[0] == 0x05 ? 0xE5 : e[0]));
    if (LabelMode) {
        Info.strName = (first + oemText(e.subspan(1, 10))).trimmed();
    } else {
        QString base = (first + oemText(e.subspan(1, 7))).trimmed();
        if (e[12] & kCaseLowerBase)
            base = base.toLower();
        const QString ext = oemText(e.subspan(8, 3)).toLower().trimmed();
        Info.strName = ext.isEmpty() ? base : base + QLatin1Char('.') + ext;
    }
    Info.TimeStamp.dtCreated = FATDateTime(LE16(e, 16), LE16(e, 14));
    Info.TimeStamp.dtModified = FATDateTime(LE16(e, 24), LE16(e, 22));
    Info.TimeStamp.dtAccessed = FATDateTime(LE16(e, 18), 0);
    r.Kind = Info.strName.isEmpty() ? TDirEntryKind::Rejected : TDirEntryKind::Entry;
    return r;
}

bool ShortNameLooksMade(std::span<const Byte> entry)
{
    if (entry.size() < 8 || entry[0] == 0xE5 || entry[0] == 0x00)
        return false;
    for (size_t i = 0; i + 1 < 8; ++i)
        if (entry[i] == '~' && entry[i + 1] >= '0' && entry[i + 1] <= '9')
            return true;
    return false;
}

QString LongNameFor(const TLFNs &parts, std::span<const Byte> entry, bool *Cut)
{
    if (Cut)
        *Cut = false;
    if (parts.empty() || entry.size() < 11)
        return {};
    Byte target;
    if (entry[0] == 0xE5 || entry[0] == 0x00) {
        // The first name byte is gone. The checksum is a one-to-one function of it, so the
        // parts' checksum names exactly one first byte: take the parts when it is one a
        // short name can begin with.
        const int wanted = parts.back().CheckSum;
        if (wanted < 0 || wanted > 0xFF || !canBeginShortName(ShortNameFirstByte(entry, Byte(wanted))))
            return {};
        target = Byte(wanted);
    } else {
        target = ShortNameChecksum(entry);
    }
    if (entry[0] != 0xE5 && entry[0] != 0x00) {
        // A live entry: the parts with its checksum, met last to first, must count up from 1
        // without a gap to the one that begins the name; anything else is a piece of a name.
        QString name;
        int expect = 1;
        bool any = false;
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            if (it->CheckSum != target)
                continue;
            any = true;
            if (it->Seq != expect)
                break;
            name += it->Name;
            if (it->Begins)
                return name.trimmed();
            ++expect;
        }
        if (any && Cut)
            *Cut = true;
        return {};
    }
    QString name;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        if (it->CheckSum == target)
            name += it->Name;
    return name.trimmed();
}
