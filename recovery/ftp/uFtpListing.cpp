/*
 * Turns an MLSD reply into entries. The bytes are split at LF with a trailing CR dropped, and each
 * line is split at its first blank into a facts part and a name. The facts are read as
 * ";"-separated key=value pairs whose keys are compared without case. Each line that is not kept
 * lands in exactly one tally: Unreadable, Dropped or Untyped, except "cdir"/"pdir" lines, which
 * vanish uncounted. Gaps turns the tallies into a phrase.
 */
#include "recovery/ftp/uFtpListing.h"

#include "recovery/ftp/uFtpNames.h"

#include <QStringList>
#include <QTimeZone>

namespace {

// "YYYYMMDDHHMMSS[.sss]" in UTC.
QDateTime parseTime(const QByteArray &v)
{
    // Only the first 14 characters are read, so any ".sss" fraction is ignored; a shorter value or
    // a non-digit among them gives an invalid QDateTime.
    if (v.size() < 14)
        return {};
    for (int i = 0; i < 14; ++i)
        if (v[i] < '0' || v[i] > '9')
            return {};
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(v.left(14)), QStringLiteral("yyyyMMddHHmmss"));
    if (!t.isValid())
        return {};
    // fromString reads the digits as local time; rebuilding from the same date and time tagged UTC
    // keeps the wall-clock figures and marks them as UTC.
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

}  // namespace

TFtpListing ParseMlsd(const QByteArray &Data)
{
    TFtpListing out;
    qsizetype start = 0;
    while (start < Data.size()) {
        // A last line without LF runs to the end of the data; start then becomes Data.size() + 1
        // and ends the loop.
        qsizetype end = Data.indexOf('\n', start);
        if (end < 0)
            end = Data.size();
        QByteArray line = Data.mid(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // The name starts after the first blank, so a name that itself holds blanks stays whole.
        const qsizetype blank = line.indexOf(' ');
        if (blank < 0) {
            ++out.Unreadable;
            continue;
        }
        const QByteArray facts = line.left(blank);
        const QString name = QString::fromUtf8(line.mid(blank + 1));
        TFtpEntry e;
        // -1 marks "no size fact", which a real size of 0 could not mark.
        e.Size = -1;
        bool typed = false;
        bool skip = false;
        bool malformed = false;
        for (const QByteArray &fact : facts.split(';')) {
            if (fact.isEmpty())
                continue;
            const qsizetype eq = fact.indexOf('=');
            // No "=" (eq < 0) or an empty key (eq == 0) makes the whole line unreadable, even when
            // its other facts are fine.
            if (eq <= 0) {
                malformed = true;
                break;
            }
            const QByteArray key = fact.left(eq).toLower();
            const QByteArray value = fact.mid(eq + 1);
            const QByteArray lower = value.toLower();
            if (key == "type") {
                typed = true;
                if (lower == "file")
                    e.Kind = TFtpEntryKind::File;
                else if (lower == "dir")
                    e.Kind = TFtpEntryKind::Folder;
                else if (lower == "cdir" || lower == "pdir")
                    skip = true;
                else if (lower.startsWith("os.unix=slink") || lower.startsWith("os.unix=symlink"))
                    e.Kind = TFtpEntryKind::Link;
                else
                    e.Kind = TFtpEntryKind::Other;
            } else if (key == "size" || key == "sizd") {
                bool ok = false;
                const qint64 s = value.toLongLong(&ok);
                // A "sizd" fact is parsed but never stored; only "size" sets Size. A negative or
                // non-numeric value leaves -1.
                if (ok && s >= 0 && key == "size")
                    e.Size = s;
            } else if (key == "modify") {
                e.ModifiedDate = parseTime(value);
            } else if (key == "unique") {
                // At most 128 bytes are kept, which bounds each identity the walks store in their
                // visited sets.
                e.Unique = value.left(128);
            } else if (key == "unix.mode" || key == "perm") {
                // Not needed: what may be done is learnt from the server's replies.
            }
        }
        if (malformed) {
            ++out.Unreadable;
            continue;
        }
        // The checks run in this order: malformed, then skipped, then bad name, then untyped. So a
        // nameless cdir line is never counted as Dropped, and an untyped entry with a bad name
        // counts as Dropped, not Untyped.
        if (skip)
            continue;
        if (!CheckRemoteName(name).isEmpty()) {
            ++out.Dropped;
            continue;
        }
        if (!typed) {
            ++out.Untyped;
            continue;
        }
        e.FileName = name;
        out.Entries.push_back(e);
    }
    return out;
}

QString TFtpListing::Gaps() const
{
    QStringList parts;
    // Dropped is never mentioned: dropped names do not make a listing less than whole.
    if (Untyped > 0)
        parts << (Untyped == 1 ? QStringLiteral("does not say what 1 of its entries is")
                               : QStringLiteral("does not say what %1 of its entries are").arg(Untyped));
    if (Unreadable > 0)
        parts << (Unreadable == 1 ? QStringLiteral("holds 1 line that cannot be read")
                                  : QStringLiteral("holds %1 lines that cannot be read").arg(Unreadable));
    // Empty when both counts are zero; with both, the two parts are joined by " and ".
    return parts.join(QLatin1String(" and "));
}
