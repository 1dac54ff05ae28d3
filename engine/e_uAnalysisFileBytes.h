#pragma once
// The field encodings of analysis files (".dai"). Every number has a fixed width of N bytes,
// little-endian. A negative number keeps its magnitude and sets the high four bits of its
// last byte (so -1 in 8 bytes is 01 00 00 00 00 00 00 F0); a field read as signed is negative
// when its last byte is F0 or more. Texts are a byte length (1 or 2 bytes) followed by UTF-16LE
// code units. Lists are a 4-byte count followed by fixed-width entries.
//
// The writer appends to a byte array; the reader walks a byte span and stops at the first
// field that does not fit into what is left, remembering which field that was. A reader that
// failed returns zeros for every later field, so callers check failed() once per record.
#include "engine/e_uTypes.h"

#include <QByteArray>
#include <QString>
#include <cstddef>

class TDaiWriter {
public:
    explicit TDaiWriter(QByteArray &Out) : FOut(Out) {}

    // N low bytes of the value; a negative value as its magnitude with the high nibble F.
    void Number(Int64 Value, int N);
    void Unsigned(quint64 Value, int N);
    void Bool(bool Value) { Unsigned(Value ? 1 : 0, 1); }
    void Bytes(const char *Data, qsizetype Size) { FOut.append(Data, Size); }
    // Length (LengthWidth bytes) and UTF-16LE. A text whose byte length does not fit the
    // length field is refused: writing it would put every later field out of step.
    void Text(const QString &Value, int LengthWidth, const char *Field);

    bool failed() const { return !FError.isEmpty(); }
    const QString &error() const { return FError; }

private:
    QByteArray &FOut;
    QString FError;
};

class TDaiReader {
public:
    TDaiReader(const Byte *Data, std::size_t Size) : FData(Data), FSize(Size) {}

    Int64 Signed(int N, const char *Field);
    quint64 Unsigned(int N, const char *Field);
    // A 1-byte 0 or 1; anything else means the reader has lost its place.
    bool Bool(const char *Field);
    // A 1-byte ordinal of an enumeration whose last value is Max.
    int Ordinal(int Max, const char *Field);
    QString Text(int LengthWidth, const char *Field);
    QByteArray Bytes(std::size_t Count, const char *Field);
    void Skip(std::size_t Count, const char *Field);
    // A list's 4-byte count, checked against the bytes left for entries of EntrySize bytes
    // before anyone allocates room for them.
    std::size_t Count(std::size_t EntrySize, const char *Field);
    // True when Bytes bytes are left; otherwise the reader fails naming Field.
    bool Need(std::size_t Bytes, const char *Field);

    bool failed() const { return FFailed; }
    const QString &error() const { return FError; }
    void Fail(const QString &Message);
    std::size_t pos() const { return FPos; }
    std::size_t remaining() const { return FSize - FPos; }

private:
    const Byte *FData;
    std::size_t FSize;
    std::size_t FPos = 0;
    bool FFailed = false;
    QString FError;
};
