/*
 * Reads mails out of The Bat! .tbn indexes, .tbb bases and mbox files held in memory, checking
 * every position against the bytes present. Number and Starts do the checked reads. Each .tbn
 * record gives header fields only, through ReadTbnRecord and HeaderText. Each .tbb record and mbox
 * span is cut out as a whole message and parsed by ReadMail. Every reader appends to the caller's
 * list and asks TKeepGoing after each record. ReadMailFile picks a reader by file type. GetAttach
 * uses the start and size saved in a mail to parse that message again for one attachment.
 */
#include "preview/decode/mail/MailBases.h"

#include "preview/decode/mail/MimeMessage.h"

#include <QStringDecoder>

// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <cstring>

namespace plendor::mail {

namespace {

// An unsigned little-endian number of n bytes at pos; false when it does not lie in the file.
bool Number(QByteArrayView file, qint64 pos, int n, quint64 &out)
{
    // Written as pos > size - n so that pos + n cannot overflow. Bytes 34 12 at pos read as 0x1234
    // for n = 2.
    if (pos < 0 || n <= 0 || n > 8 || pos > file.size() - n)
        return false;
    out = 0;
    for (int i = n - 1; i >= 0; --i)
        out = (out << 8) | quint8(file[pos + i]);
    return true;
}

bool Starts(QByteArrayView file, qint64 pos, const char *sig, int n)
{
    return pos >= 0 && pos <= file.size() - n && std::memcmp(file.data() + pos, sig, size_t(n)) == 0;
}

// Header text of a .tbn field: UTF-8 when valid, else the fallback charset; encoded words
// decoded.
QString HeaderText(QByteArrayView bytes, const QByteArray &fallback)
{
    // Stateless, so hasError reports on these bytes alone.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder cp(fallback.constData());
        // An unknown fallback charset falls back to Latin-1, which maps every byte.
        text = cp.isValid() ? cp.decode(bytes) : QString::fromLatin1(bytes.data(), bytes.size());
    }
    // GMime must be initialised before its header decoder runs.
    InitMime();
    const QByteArray raw = text.toUtf8();
    char *decoded = g_mime_utils_header_decode_text(nullptr, raw.constData());
    if (!decoded)
        return text;
    QString out = QString::fromUtf8(decoded);
    g_free(decoded);
    return out;
}

// One .tbn index record into mail; false when it is not a mail.
bool ReadTbnRecord(QByteArrayView file, qint64 r, TMail &mail, const QByteArray &fallback)
{
    // Cleared first, so a false return leaves no fields from an earlier record.
    mail = TMail{};
    const qint64 size = file.size();
    // The whole 64-byte index record must lie in the file.
    if (r < 0 || r + 64 > size)
        return false;
    quint64 h = 0;
    // H comes from the record's first 7 bytes. The first field's type at H + 12 must lie inside
    // the file.
    if (!Number(file, r, 7, h) || h > quint64(size) || qint64(h) + 12 > size)
        return false;
    quint64 type = 0, t = 0;
    // A first field type outside 1..255 marks a record that holds no mail.
    if (!Number(file, qint64(h) + 12, 4, type) || type < 1 || type > 255)
        return false;
    Number(file, qint64(h), 4, t);
    // The area length is signed. A stored 0xFFFFFFF0 is -16, so sum >= area holds after the first
    // field and only that field is read.
    const qint64 area = qint32(quint32(t));
    qint64 f = qint64(h) + 12, sum = 0;
    // Every field moves f on by at least 9 bytes, so the walk ends within the file.
    while (f + 8 <= size) {
        quint64 ft = 0, len = 0;
        Number(file, f, 4, ft);
        Number(file, f + 4, 4, len);
        // A field of type 0, of length 0, or one running past the end ends the walk. The fields
        // read so far stay in the mail.
        if (ft == 0 || len == 0 || qint64(len) > size - f - 8)
            break;
        const QByteArrayView text = file.sliced(f + 8, qint64(len));
        switch (ft) {
        case 1:
            for (const QString &line : HeaderText(text, fallback).split(QLatin1Char('\n'))) {
                TMailAttachName n;
                // Names may end in CRLF, and splitting on LF leaves the CR, which is removed here.
                n.Text = QString(line).remove(QLatin1Char('\r'));
                mail.Attach.Names.append(n);
            }
            break;
        case 6: mail.Header.sFrom = HeaderText(text, fallback); break;
        case 13: mail.Header.sTheme = HeaderText(text, fallback); break;
        case 15:
            mail.Header.sTo = HeaderText(text, fallback);
            mail.Header.ToList = QStringList{mail.Header.sTo};
            break;
        default: break;
        }
        sum += 8 + qint64(len);
        f += 8 + qint64(len);
        // With area 30 and fields of 10 and 20 text bytes, sum is 18 and then 46, so the walk
        // stops after the second field.
        if (sum >= area)
            break;
    }
    return true;
}

const char kTbbRecord[8] = {'\x21', '\x09', '\x70', '\x19', '\x30', 0, 0, 0};

// One .tbb record at r: the message span, clamped to the bytes present. False when the record
// signature is missing or the size is 0.
bool TbbStep(QByteArrayView file, qint64 r, qint64 &start, qint64 &length, qint64 &next)
{
    if (!Starts(file, r, kTbbRecord, 8))
        return false;
    quint64 s = 0;
    // The 8-byte size sits 36 bytes into the record. A size of 0 ends the walk.
    if (!Number(file, r + 36, 8, s) || s == 0)
        return false;
    start = r + 48;
    if (start > file.size())
        return false;
    // A size past the end reads what is there; nothing is sized by the stated value.
    length = qint64(std::min<quint64>(s, quint64(file.size() - start)));
    // In a 1000-byte file with r = 100 and s = 5000, start is 148, length 852 and next 1001.
    // Starts then fails at next, so the walk ends.
    next = s > quint64(file.size()) ? file.size() + 1 : start + qint64(s);
    return true;
}

bool More(const TKeepGoing &go)
{
    // Without a callback, reading never stops early.
    return !go || go();
}

}  // namespace

void ReadTbn(QByteArrayView file, TMails &mails, bool lastOnly, const TKeepGoing &go, const QByteArray &fallback)
{
    if (!Starts(file, 0, "\xFF\x01\x42\x20\x34\x03", 6))
        return;
    quint64 count = 0, d = 0, b = 0;
    // If any of the three positions lies outside the file, nothing is read.
    if (!Number(file, 280, 4, count) || !Number(file, 284, 4, d) || !Number(file, qint64(d) + 16, 4, b))
        return;
    // The count is signed. A stored 0xFFFFFFFF gives -1, so no record is read.
    const qint64 n = std::min<qint64>(qint32(quint32(count)), kTbnMaxRecords);
    for (qint64 i = lastOnly ? n - 1 : 0; i < n; ++i) {
        // Reached when lastOnly is set and n is 0 or less.
        if (i < 0)
            break;
        TMail mail;
        // A record that is no mail is skipped, and the loop goes on to the next.
        if (ReadTbnRecord(file, qint64(b) + 64 * i, mail, fallback))
            mails.append(mail);
        if (!More(go))
            return;
    }
}

void ReadTbb(QByteArrayView file, TMails &mails, bool lastOnly, const TKeepGoing &go, const QByteArray &fallback)
{
    if (!Starts(file, 0, "\x20\x06\x79\x19", 4))
        return;
    quint64 first = 0;
    // If the read fails, first stays 0 and the first TbbStep decides.
    Number(file, 4, 4, first);
    qint64 r = qint64(first);
    // The last record is found by walking every valid record in order, since a record's size is
    // the only way to reach the next.
    if (lastOnly) {
        qint64 last = r;
        for (int i = 0; i < kTbbMaxRecords; ++i) {
            qint64 start = 0, length = 0, next = 0;
            if (!TbbStep(file, r, start, length, next))
                break;
            last = r;
            r = next;
        }
        // When even the first record is invalid, last is still the first position, and the loop
        // below returns at once.
        r = last;
    }
    for (int i = 0; i < (lastOnly ? 1 : kTbbMaxRecords); ++i) {
        qint64 start = 0, length = 0, next = 0;
        if (!TbbStep(file, r, start, length, next))
            return;
        TMail mail;
        // Unlike .tbn, a message that fails to parse ends the whole walk.
        if (!ReadMail(file.sliced(start, length), mail, fallback))
            return;
        // The message's place in the file is kept so GetAttach can cut it out again.
        mail.Attach.iStart = start;
        mail.Attach.iSize = length;
        mails.append(mail);
        r = next;
        if (!More(go))
            return;
    }
}

std::vector<TSpan> MboxSpans(QByteArrayView file)
{
    std::vector<qint64> starts;
    if (file.startsWith(QByteArrayView("From ")))
        starts.push_back(0);
    // A separator follows an empty line: "\n\nFrom " or "\n\r\nFrom ". GMime's own mbox mode
    // takes every line that starts with "From " and so cuts a message at a "From here" line.
    for (qint64 pos = 0;;) {
        const qint64 hit = file.indexOf(QByteArrayView("\nFrom "), pos);
        if (hit < 0)
            break;
        // hit is the newline before "From ". In "\n\nFrom " the byte before it is another newline,
        // so the message starts at hit + 1.
        const bool blankBefore = (hit >= 1 && file[hit - 1] == '\n')
            || (hit >= 2 && file[hit - 1] == '\r' && file[hit - 2] == '\n');
        if (blankBefore)
            starts.push_back(hit + 1);
        pos = hit + 1;
    }
    std::vector<TSpan> spans;
    // A first separator beyond 8 KiB means the file is no mailbox.
    if (starts.empty() || starts.front() > kMboxRecognition)
        return spans;
    spans.reserve(starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        spans.push_back({starts[i], i + 1 < starts.size() ? starts[i + 1] : file.size()});
    return spans;
}

QByteArrayView MboxMessage(QByteArrayView file, TSpan span)
{
    const QByteArrayView whole = file.sliced(span.Start, span.End - span.Start);
    // A span with no line end has no message after its "From " line and gives an empty view.
    const qint64 eol = whole.indexOf('\n');
    return eol < 0 ? QByteArrayView() : whole.sliced(eol + 1);
}

void ReadMbox(QByteArrayView file, TMails &mails, bool lastOnly, const TKeepGoing &go, const QByteArray &fallback)
{
    const std::vector<TSpan> spans = MboxSpans(file);
    // With lastOnly, only the last span is parsed. A span that fails to parse is skipped and the
    // loop goes on.
    for (size_t i = lastOnly && !spans.empty() ? spans.size() - 1 : 0; i < spans.size(); ++i) {
        TMail mail;
        if (ReadMail(MboxMessage(file, spans[i]), mail, fallback)) {
            mail.Attach.iStart = spans[i].Start;
            mail.Attach.iSize = spans[i].End - spans[i].Start;
            mails.append(mail);
        }
        if (!More(go))
            return;
    }
}

void ReadMailFile(QByteArrayView file, TPreviewFileType type, TMails &mails, bool lastOnly, const TKeepGoing &go,
                  const QByteArray &fallback)
{
    switch (type) {
    // A single message ignores lastOnly and the callback.
    case ftSingleMail: {
        TMail mail;
        if (ReadMail(file, mail, fallback))
            mails.append(mail);
        break;
    }
    case ftTheBatTBN: ReadTbn(file, mails, lastOnly, go, fallback); break;
    case ftTheBatTBB: ReadTbb(file, mails, lastOnly, go, fallback); break;
    case ftThunderbird: ReadMbox(file, mails, lastOnly, go, fallback); break;
    case ftUnknown: break;
    }
}

QByteArray GetAttach(QByteArrayView file, TPreviewFileType type, const TMail &mail, int number)
{
    const qint64 start = mail.Attach.iStart, size = mail.Attach.iSize;
    // A mail whose saved span does not lie within this file yields nothing.
    if (start < 0 || size < 0 || start > file.size() || size > file.size() - start)
        return {};
    const QByteArrayView span = file.sliced(start, size);
    switch (type) {
    case ftSingleMail:
    case ftTheBatTBB: return GetAttachFromMail(span, number);
    // An mbox span begins with its "From " line, which is stripped before parsing.
    case ftThunderbird: return GetAttachFromMail(MboxMessage(span, TSpan{0, span.size()}), number);
    // A .tbn mail holds only headers, so there is nothing to extract.
    default: return {};
    }
}

}  // namespace plendor::mail
