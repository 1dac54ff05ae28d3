/*
 * Implements the byte-level field encodings. The writer turns numbers, flags and texts into
 * fixed-width little-endian bytes appended to its output. The reader walks a span with the
 * position FPos, and each read first asks Need whether the field fits. Fail keeps only the first
 * failure: it sets FFailed and the message once, after which Need refuses every field, so each
 * later read returns zero or empty and FPos stays put. Bool, Ordinal and Count add range checks on
 * top of Unsigned, so a reader that is out of step is caught early.
 */
#include "engine/e_uAnalysisFileBytes.h"

#include "_shared_units/units/uArith.h"

void TDaiWriter::Number(Int64 Value, int N)
{
    // Stores the magnitude rather than the two's complement: for -1, AbsU64 gives 1, so byte 0 is
    // 01 and the other bytes are 00 before the sign goes in.
    const quint64 magnitude = AbsU64(Value);
    char bytes[8] = {};
    for (int i = 0; i < N && i < 8; ++i)
        bytes[i] = char((magnitude >> (8 * i)) & 0xFF);
    if (Value < 0)
        bytes[N - 1] = char((Byte(bytes[N - 1]) & 0x0F) | 0xF0);
    FOut.append(bytes, N);
}

void TDaiWriter::Unsigned(quint64 Value, int N)
{
    char bytes[8] = {};
    for (int i = 0; i < N && i < 8; ++i)
        bytes[i] = char((Value >> (8 * i)) & 0xFF);
    FOut.append(bytes, N);
}

void TDaiWriter::Text(const QString &Value, int LengthWidth, const char *Field)
{
    // The length counts bytes, two per UTF-16 unit. A 1-byte length field therefore holds at most
    // 255 bytes, that is 127 characters.
    const quint64 byteLength = quint64(Value.size()) * 2;
    // The largest length the field can hold: 2 bytes give 65535, and 8 bytes or more use the whole
    // 64-bit range.
    const quint64 limit = LengthWidth >= 8 ? ~quint64(0) : (quint64(1) << (8 * LengthWidth)) - 1;
    if (byteLength > limit) {
        // Only the first refusal is kept, so error() names the earliest text that did not fit.
        if (FError.isEmpty())
            FError = QStringLiteral("the text %1 holds %2 characters, more than its length field can count")
                         .arg(QLatin1String(Field))
                         .arg(Value.size());
        // A zero length is still written so the record keeps its shape; failed() then tells the
        // caller to throw Out away.
        Unsigned(0, LengthWidth);
        return;
    }
    Unsigned(byteLength, LengthWidth);
    for (const QChar c : Value) {
        const char16_t u = c.unicode();
        // Low byte first: U+00E9 is written as E9 00.
        const char unit[2] = {char(u & 0xFF), char(u >> 8)};
        FOut.append(unit, 2);
    }
}

void TDaiReader::Fail(const QString &Message)
{
    if (!FFailed) {
        FFailed = true;
        FError = Message;
    }
}

bool TDaiReader::Need(std::size_t Bytes, const char *Field)
{
    if (FFailed)
        return false;
    // remaining() is FSize - FPos, so this comparison cannot overflow the way FPos + Bytes could.
    if (Bytes > remaining()) {
        Fail(QStringLiteral("the file ends inside %1 (at byte %2)").arg(QLatin1String(Field)).arg(quint64(FPos)));
        return false;
    }
    return true;
}

quint64 TDaiReader::Unsigned(int N, const char *Field)
{
    if (!Need(std::size_t(N), Field))
        return 0;
    quint64 value = 0;
    // Only 8 bytes fit in a quint64; a wider field is consumed whole but its extra bytes add
    // nothing.
    for (int i = 0; i < N; ++i)
        if (i < 8)
            value |= quint64(FData[FPos + i]) << (8 * i);
    FPos += std::size_t(N);
    return value;
}

Int64 TDaiReader::Signed(int N, const char *Field)
{
    if (!Need(std::size_t(N), Field))
        return 0;
    const Byte *p = FData + FPos;
    FPos += std::size_t(N);
    const Byte last = p[N - 1];
    quint64 magnitude = 0;
    for (int i = 0; i < N - 1; ++i)
        magnitude |= quint64(p[i]) << (8 * i);
    // A last byte of F0 or more marks a negative value, and only its low nibble is magnitude. For
    // example, FF F0 in 2 bytes gives magnitude 0xFF and reads as -255.
    if (last >= 0xF0) {
        magnitude |= quint64(last & 0x0F) << (8 * (N - 1));
        return -Int64(magnitude);
    }
    magnitude |= quint64(last) << (8 * (N - 1));
    return Int64(magnitude);
}

bool TDaiReader::Bool(const char *Field)
{
    const std::size_t at = FPos;
    // A short file makes Unsigned fail and return 0. A byte of 2 or more fails here instead.
    const quint64 v = Unsigned(1, Field);
    if (v > 1)
        Fail(QStringLiteral("%1 at byte %2 is %3, not a yes/no value").arg(QLatin1String(Field)).arg(quint64(at)).arg(v));
    return v == 1;
}

int TDaiReader::Ordinal(int Max, const char *Field)
{
    // The position is taken before the read so the message points at the byte itself.
    const std::size_t at = FPos;
    const quint64 v = Unsigned(1, Field);
    if (v > quint64(Max)) {
        Fail(QStringLiteral("%1 at byte %2 is %3, beyond its last value %4")
                 .arg(QLatin1String(Field))
                 .arg(quint64(at))
                 .arg(v)
                 .arg(Max));
        // Falls back to 0, the first value, while the failure stops the caller.
        return 0;
    }
    return int(v);
}

QString TDaiReader::Text(int LengthWidth, const char *Field)
{
    const std::size_t length = std::size_t(Unsigned(LengthWidth, Field));
    // The length comes from the file, so it is checked against the bytes left before the string is
    // allocated. A length of 10 gives 5 characters.
    if (!Need(length, Field))
        return {};
    QString text(qsizetype(length / 2), Qt::Uninitialized);
    const Byte *p = FData + FPos;
    for (std::size_t i = 0; i < length / 2; ++i)
        text[qsizetype(i)] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    FPos += length;  // an odd last byte is consumed with the rest
    return text;
}

QByteArray TDaiReader::Bytes(std::size_t Count, const char *Field)
{
    if (!Need(Count, Field))
        return {};
    QByteArray bytes(reinterpret_cast<const char *>(FData + FPos), qsizetype(Count));
    FPos += Count;
    return bytes;
}

void TDaiReader::Skip(std::size_t Count, const char *Field)
{
    if (Need(Count, Field))
        FPos += Count;
}

std::size_t TDaiReader::Count(std::size_t EntrySize, const char *Field)
{
    const std::size_t at = FPos;
    const quint64 count = Unsigned(4, Field);
    // On a short file the count is 0 and the message from Unsigned stands.
    if (FFailed)
        return 0;
    // Dividing avoids an overflowing product: with 1000 bytes left and 108-byte entries, at most 9
    // entries pass. An EntrySize of 0 skips the check.
    if (EntrySize > 0 && count > remaining() / EntrySize) {
        Fail(QStringLiteral("%1 at byte %2 counts %3 entries, but only %4 bytes follow")
                 .arg(QLatin1String(Field))
                 .arg(quint64(at))
                 .arg(count)
                 .arg(quint64(remaining())));
        return 0;
    }
    return std::size_t(count);
}
