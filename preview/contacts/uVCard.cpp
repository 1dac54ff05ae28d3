// vCard 2.1, 3.0 and 4.0. The file is cut into lines on the raw bytes (a card's charset may
// differ per property), unfolded, and each property line is taken apart into its name, its
// parameters and its value before any text is decoded.
#include "preview/contacts/uContactReaders.h"

#include <QStringDecoder>

#include <set>

namespace {

// The value of one hexadecimal digit in either case, or -1 for any other character.
int Hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One content line taken apart. Only the TYPE, ENCODING and CHARSET parameters and bare parameters
// are kept; all other parameters are dropped.
struct TProperty {
    QByteArray Name;              // upper case, group removed
    std::set<QByteArray> Types;   // TYPE values and bare 2.1 parameters, upper case
    QByteArray Encoding;          // upper case
    QByteArray Charset;
    QByteArray Value;             // raw, unfolded
};

// The lines of the bytes, unfolded: a line starting with a blank or a tab continues the one
// before it without its line break and that one blank. A quoted-printable value ending in
// "=" goes on in the next line (the 2.1 soft break).
QList<QByteArray> Lines(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        qsizetype e = i;
        // A line ends at CR or LF. CRLF counts as one break, but "\n\r" ends two lines with an
        // empty one between them.
        while (e < n && bytes[e] != '\r' && bytes[e] != '\n')
            ++e;
        QByteArray line(bytes.data() + i, e - i);
        if (e < n && bytes[e] == '\r' && e + 1 < n && bytes[e + 1] == '\n')
            ++e;
        i = e + 1;
        // Folding joins only onto an existing line, so a first line that starts with a blank is
        // kept as it is. An empty line is never a continuation.
        if (!lines.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            lines.back() += line.mid(1);
            continue;
        }
        // QUOTED-PRINTABLE may appear anywhere in the line so far, value included. For example,
        // "NOTE;ENCODING=QUOTED-PRINTABLE:a=" followed by "b" becomes
        // "NOTE;ENCODING=QUOTED-PRINTABLE:ab".
        if (!lines.isEmpty() && lines.back().endsWith('=') && lines.back().toUpper().contains("QUOTED-PRINTABLE")) {
            lines.back().chop(1);
            lines.back() += line;
            continue;
        }
        lines.append(line);
    }
    return lines;
}

// Splits at unquoted separators.
QList<QByteArray> SplitUnquoted(const QByteArray &s, char sep)
{
    // Quote characters stay in the parts, and an unmatched quote keeps every later separator
    // inside one part. For example, a;"b;c";d splits into a, "b;c" and d.
    QList<QByteArray> parts;
    QByteArray cur;
    bool quoted = false;
    for (char c : s) {
        if (c == '"')
            quoted = !quoted;
        if (c == sep && !quoted) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts << cur;
    return parts;
}

bool ParseProperty(const QByteArray &line, TProperty &p)
{
    // The colon that ends the name and parameters lies outside quotes.
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    // A line with no unquoted colon, or with the colon first, is not a property and is skipped by
    // the caller.
    if (colon <= 0)
        return false;
    const QList<QByteArray> head = SplitUnquoted(line.left(colon), ';');
    p.Name = head[0].trimmed().toUpper();
    // The group prefix is dropped: "item1.EMAIL" gives EMAIL.
    if (const qsizetype dot = p.Name.lastIndexOf('.'); dot >= 0)
        p.Name = p.Name.mid(dot + 1);
    if (p.Name.isEmpty() || p.Name.contains(' '))
        return false;
    for (qsizetype k = 1; k < head.size(); ++k) {
        const QByteArray param = head[k].trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0) {
            // 2.1 writes parameters bare: WORK, QUOTED-PRINTABLE, BASE64.
            const QByteArray v = param.toUpper();
            // When several encodings are given, the last one wins.
            if (v == "QUOTED-PRINTABLE" || v == "BASE64" || v == "B" || v == "8BIT" || v == "7BIT")
                p.Encoding = v;
            else
                p.Types.insert(v);
            continue;
        }
        const QByteArray key = param.left(eq).trimmed().toUpper();
        QByteArray value = param.mid(eq + 1).trimmed();
        // Reads both TYPE=work,home and TYPE="work,home"; the inner split handles a quoted list
        // once its quotes are gone. Repeated TYPE parameters add up.
        if (key == "TYPE") {
            for (QByteArray t : SplitUnquoted(value, ',')) {
                t = t.trimmed();
                if (t.startsWith('"') && t.endsWith('"') && t.size() >= 2)
                    t = t.mid(1, t.size() - 2);
                for (const QByteArray &u : t.split(','))
                    p.Types.insert(u.trimmed().toUpper());
            }
        } else if (key == "ENCODING") {
            p.Encoding = value.toUpper();
        } else if (key == "CHARSET") {
            p.Charset = value;
        }
    }
    // The value is everything after the colon, untrimmed, so further colons (as in a URL) stay in
    // it.
    p.Value = line.mid(colon + 1);
    return true;
}

// A declared charset that Qt knows wins. Otherwise bytes that are valid UTF-8 are read as UTF-8,
// and anything else as windows-1252, or as Latin-1 when that codec is unavailable. An unknown
// CHARSET falls through to the same choices.
QString DecodeText(const QByteArray &bytes, const QByteArray &charset)
{
    if (!charset.isEmpty()) {
        QStringDecoder d(charset.constData());
        if (d.isValid())
            return d.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("windows-1252");
    return cp1252.isValid() ? cp1252.decode(bytes) : QString::fromLatin1(bytes);
}

// The value's components: split at unescaped ";" and unescaped.
QStringList Components(const QString &value, bool structured)
{
    QStringList parts;
    QString cur;
    // An escaped character is taken literally, so an escaped ";" never splits, and a lone trailing
    // backslash is kept. "Doe;John;;;" gives Doe, John and three empty parts; an unstructured
    // value keeps ";" as text.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value[++i];
            if (n == QLatin1Char('n') || n == QLatin1Char('N'))
                cur += QLatin1Char('\n');
            else
                cur += n;  // \, \; \\ and anything else escaped
        } else if (c == QLatin1Char(';') && structured) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts << cur;
    return parts;
}

QString Joined(const QStringList &components)
{
    // Drops blank components and trims the rest, so "Doe;John;;;" joins as "Doe John".
    QStringList kept;
    for (const QString &c : components)
        if (!c.trimmed().isEmpty())
            kept << c.trimmed();
    return kept.join(QLatin1Char(' '));
}

// A data: URI's bytes when it carries base64, else nothing.
bool DataUri(const QByteArray &value, QByteArray &out)
{
    // Any data: URI returns true, so the caller never keeps it as a picture address even when
    // nothing decodes. Without a comma, out is left untouched. Data that is not base64 is
    // percent-decoded.
    if (!value.trimmed().toLower().startsWith("data:"))
        return false;
    const qsizetype comma = value.indexOf(',');
    if (comma < 0)
        return true;
    const QByteArray meta = value.left(comma).toLower();
    out = meta.endsWith(";base64") ? QByteArray::fromBase64(value.mid(comma + 1).trimmed())
                                   : QByteArray::fromPercentEncoding(value.mid(comma + 1));
    return true;
}

void ReadCard(const QList<QByteArray> &lines, qsizetype from, qsizetype to, TContactInfos &infos)
{
    // Properties in lines [from, to) fill one contact. A later FN, N, NICKNAME, ORG, TITLE or NOTE
    // replaces an earlier one, while EMAIL, TEL, URL and ADR accumulate.
    TContactInfo c;
    QString nameN;
    for (qsizetype i = from; i < to; ++i) {
        TProperty p;
        if (!ParseProperty(lines[i], p))
            continue;
        QByteArray raw = p.Value;
        // Quoted-printable is undone before charset decoding, because its escapes stand for bytes
        // in that charset.
        if (p.Encoding == "QUOTED-PRINTABLE")
            raw = DecodeQuotedPrintable(raw);
        if (p.Name == "PHOTO") {
            // ENCODING=b (3.0) and BASE64 (2.1) are decoded straight to bytes, and a data: URI
            // goes through DataUri. Any other value is kept only as text.
            if (p.Encoding == "B" || p.Encoding == "BASE64")
                c.sPictureValue = QByteArray::fromBase64(p.Value.trimmed());
            else if (!DataUri(p.Value, c.sPictureValue))
                c.sPictureUrl = QString::fromUtf8(p.Value.trimmed());
            continue;
        }
        const QString text = DecodeText(raw, p.Charset);
        // Only N, ADR and ORG split at ";"; every other property yields a single component.
        const bool structured = p.Name == "N" || p.Name == "ADR" || p.Name == "ORG";
        const QStringList parts = Components(text, structured);
        auto list = [&](QStringList &into) {
            for (const QString &s : parts)
                if (!s.trimmed().isEmpty())
                    into << s.trimmed();
        };
        if (p.Name == "FN")
            c.sFormattedName = Joined(parts);
        else if (p.Name == "N")
            nameN = Joined(parts);
        else if (p.Name == "NICKNAME")
            c.sNickName = Joined(parts);
        else if (p.Name == "ORG")
            c.sCompany = Joined(parts);
        else if (p.Name == "TITLE")
            c.sJobTitle = Joined(parts);
        else if (p.Name == "EMAIL")
            list(c.sEmails);
        else if (p.Name == "TEL") {
            // vCard 4.0 writes a number as a tel: address (TEL;VALUE=uri:tel:+1-555-0100); the
            // user reads the number.
            for (const QString &s : parts) {
                QString number = s.trimmed();
                if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                    number = number.mid(4).trimmed();
                if (!number.isEmpty())
                    c.sPhones << number;
            }
        }
        else if (p.Name == "URL")
            list(c.sUrls);
        else if (p.Name == "NOTE")
            c.sNotes = parts.join(QString()).trimmed();
        else if (p.Name == "ADR") {
            // An address typed neither WORK nor HOME is dropped, and one typed both goes into both
            // lists.
            if (p.Types.count("WORK"))
                list(c.sWorkAddress);
            if (p.Types.count("HOME"))
                list(c.sHomeAddress);
        }
    }
    // N is the fallback name. A card with neither FN nor N text is skipped entirely, whatever else
    // it holds.
    if (c.sFormattedName.trimmed().isEmpty())
        c.sFormattedName = nameN;
    if (!c.sFormattedName.trimmed().isEmpty())
        infos.append(c);
}

bool IsLine(const QByteArray &line, const char *what)
{
    // Compares the whole trimmed line case-insensitively, so "begin:vcard " matches but
    // "BEGIN:VCARD;X" does not.
    return line.trimmed().compare(what, Qt::CaseInsensitive) == 0;
}

}  // namespace

QByteArray DecodeQuotedPrintable(QByteArrayView Bytes)
{
    QByteArray out;
    out.reserve(Bytes.size());
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        const char c = Bytes[i];
        if (c != '=') {
            out += c;
            continue;
        }
        // "=" followed by CR, LF or CRLF is dropped together with the break.
        if (i + 1 < Bytes.size() && (Bytes[i + 1] == '\r' || Bytes[i + 1] == '\n')) {
            // A soft line break.
            ++i;
            if (Bytes[i] == '\r' && i + 1 < Bytes.size() && Bytes[i + 1] == '\n')
                ++i;
            continue;
        }
        // "=41" gives 'A'. A bad escape such as "=G1", or "=4" at the end, keeps the "=" and reads
        // the characters after it as plain text.
        const int h = i + 1 < Bytes.size() ? Hex(Bytes[i + 1]) : -1;
        const int l = i + 2 < Bytes.size() ? Hex(Bytes[i + 2]) : -1;
        if (h >= 0 && l >= 0) {
            out += char(h * 16 + l);
            i += 2;
            continue;
        }
        out += c;
    }
    return out;
}

bool ReadVCards(QByteArrayView Bytes, TContactInfos &Infos)
{
    const qsizetype before = Infos.size();
    const QList<QByteArray> lines = Lines(Bytes);
    bool anyBegin = false;
    for (const QByteArray &l : lines)
        anyBegin = anyBegin || IsLine(l, "BEGIN:VCARD");
    // Without any BEGIN:VCARD line, the whole file is read as one card.
    if (!anyBegin) {
        ReadCard(lines, 0, lines.size(), Infos);
        return Infos.size() > before;
    }
    // Stops once this call has added kMaxContacts cards; lines outside BEGIN/END pairs are
    // ignored.
    for (qsizetype i = 0; i < lines.size() && Infos.size() - before < kMaxContacts; ++i) {
        if (!IsLine(lines[i], "BEGIN:VCARD"))
            continue;
        qsizetype e = i + 1;
        // A card ends at END:VCARD, at the next BEGIN:VCARD when its END is missing, or at the
        // last line.
        while (e < lines.size() && !IsLine(lines[e], "END:VCARD") && !IsLine(lines[e], "BEGIN:VCARD"))
            ++e;
        ReadCard(lines, i + 1, e, Infos);
        // On a BEGIN, i becomes e - 1 so that the loop's ++i lands on that BEGIN. On an END, i
        // moves past it.
        i = e < lines.size() && IsLine(lines[e], "BEGIN:VCARD") ? e - 1 : e;
    }
    return Infos.size() > before;
}
