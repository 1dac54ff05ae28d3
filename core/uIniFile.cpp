/*
 * Parses INI bytes into sections that hold their raw header and raw lines, with the key and value
 * pulled from each "key=value" line. ToBytes writes those raw lines back unchanged. Section 0 is
 * an unnamed block for the lines before the first header, and FindSection skips it. Lookups,
 * SetValue and RemoveKey match sections and keys without regard to case. SaveAtomically writes
 * ToBytes into a mkstemp file beside the target, syncs it, and renames it over the target.
 */
#include "core/uIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

QByteArray TrimBlanks(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// The profile functions drop one pair of matching quotes around a value.
QByteArray Unquote(const QByteArray &v)
{
    // A value needs at least two bytes with the same quote at both ends: a lone `"` or `'a"` stays
    // as it is.
    if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

bool SameName(const QByteArray &a, const QByteArray &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

TIniFile TIniFile::FromBytes(const QByteArray &text)
{
    TIniFile ini;
    // Reserves index 0 for the lines before any header; its empty Header makes ToBytes write no
    // header line for it.
    ini.FSections.push_back({});
    QByteArray data = text;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        // Splitting "a\nb\n" gives "a", "b" and "", so the last empty piece is dropped and no
        // extra line appears on writing back.
        if (i == lines.size() - 1 && raw.isEmpty())
            break;  // the text ended with a line break
        const QByteArray t = TrimBlanks(raw);
        if (t.startsWith('[')) {
            const qsizetype close = t.indexOf(']');
            // A '[' with no ']' falls through and is kept as an ordinary line. Any text after ']'
            // plays no part in the name.
            if (close > 0) {
                ini.FSections.push_back({TrimBlanks(t.mid(1, close - 1)), raw, {}});
                continue;
            }
        }
        TLine line{raw, {}, {}};
        const qsizetype eq = t.indexOf('=');
        // eq > 0 requires a key before '=', so "=x" is not a key line. A line starting with ';' is
        // a comment even when it holds '='.
        if (eq > 0 && !t.startsWith(';')) {
            line.Key = TrimBlanks(t.left(eq));
            line.Value = Unquote(TrimBlanks(t.mid(eq + 1)));
        }
        // Each line goes to the section most recently opened.
        ini.FSections.back().Lines.push_back(std::move(line));
    }
    return ini;
}

TIniFile::TLoadResult TIniFile::Load(const QString &fileName, TIniFile &out, QString *error)
{
    QFile f(fileName);
    if (!f.exists())
        return TLoadResult::Missing;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(fileName, f.errorString());
        return TLoadResult::Failed;
    }
    // Checks the size before reading; reading at most MaxFileSize + 1 bytes then catches a file
    // that grew after the check.
    if (f.size() > MaxFileSize) {
        if (error) *error = QStringLiteral("%1: the file is larger than %2 bytes").arg(fileName).arg(MaxFileSize);
        return TLoadResult::Failed;
    }
    const QByteArray data = f.read(MaxFileSize + 1);
    if (f.error() != QFileDevice::NoError || data.size() > MaxFileSize) {
        if (error) *error = QStringLiteral("%1: %2").arg(fileName, f.errorString());
        return TLoadResult::Failed;
    }
    out = FromBytes(data);
    return TLoadResult::Loaded;
}

const TIniFile::TSection *TIniFile::FindSection(const QByteArray &name) const
{
    // Starts at 1 so the unnamed pre-header block is never found by name.
    for (qsizetype i = 1; i < qsizetype(FSections.size()); ++i)
        if (SameName(FSections[i].Name, name))
            return &FSections[i];
    return nullptr;
}

TIniFile::TSection *TIniFile::FindSection(const QByteArray &name)
{
    return const_cast<TSection *>(static_cast<const TIniFile *>(this)->FindSection(name));
}

bool TIniFile::HasSection(const QByteArray &section) const { return FindSection(section) != nullptr; }

std::optional<QByteArray> TIniFile::Value(const QByteArray &section, const QByteArray &key) const
{
    const TSection *s = FindSection(section);
    if (!s)
        return std::nullopt;
    for (const TLine &l : s->Lines)
        if (!l.Key.isEmpty() && SameName(l.Key, key))
            return l.Value;
    return std::nullopt;
}

void TIniFile::SetValue(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    QByteArray v = value;
    // Turns CR and LF into spaces so the value stays on one line.
    v.replace('\r', ' ').replace('\n', ' ');
    QByteArray stored = v;
    const bool losesBlanks = !v.isEmpty() && (IsBlank(v.front()) || IsBlank(v.back()));
    const bool losesQuotes = v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front();
    // For example, " a" is stored as "\" a\""; reading trims the outside and drops the quotes,
    // giving " a" back. Likewise "'x'" becomes "\"'x'\"".
    if (losesBlanks || losesQuotes)
        stored = '"' + v + '"';

    // Only a default-constructed file has no sections. This keeps index 0 as the pre-header block,
    // so the first real section is not skipped.
    if (FSections.empty())
        FSections.push_back({});
    TSection *s = FindSection(section);
    if (!s) {
        FSections.push_back({section, '[' + section + ']', {}});
        s = &FSections.back();
    }
    // The raw line is rebuilt from the key and the stored form, so spacing or trailing text on a
    // replaced line is lost.
    TLine line{key + '=' + stored, key, v};
    for (TLine &l : s->Lines) {
        if (!l.Key.isEmpty() && SameName(l.Key, key)) {
            // Only the first matching line is replaced; later duplicates stay.
            l = line;
            return;
        }
    }
    // After the last key line, so that blank lines and comments closing the section stay below.
    auto pos = s->Lines.begin();
    // pos stays at begin when the section has no key lines, so the key goes first.
    for (auto it = s->Lines.begin(); it != s->Lines.end(); ++it)
        if (!it->Key.isEmpty())
            pos = it + 1;
    s->Lines.insert(pos, line);
}

void TIniFile::RemoveKey(const QByteArray &section, const QByteArray &key)
{
    TSection *s = FindSection(section);
    if (!s)
        return;
    std::erase_if(s->Lines, [&](const TLine &l) { return !l.Key.isEmpty() && SameName(l.Key, key); });
}

QByteArray TIniFile::ToBytes() const
{
    QByteArray out;
    for (const TSection &s : FSections) {
        if (!s.Header.isEmpty())
            out += s.Header + '\n';
        for (const TLine &l : s.Lines)
            out += l.Raw + '\n';
    }
    return out;
}

bool TIniFile::SaveAtomically(const QString &fileName, QString *error) const
{
    auto fail = [&](const QString &what, int err) {
        if (error) *error = QStringLiteral("%1: %2: %3").arg(fileName, what, QString::fromLocal8Bit(std::strerror(err)));
        return false;
    };
    const QByteArray target = QFile::encodeName(fileName);
    // The temporary file sits in the target's folder, so rename stays within one file system.
    QByteArray tmpl = target + ".XXXXXX";
    // mkstemp creates the file with mode 0600 whatever the umask.
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return fail(QStringLiteral("cannot create a temporary file"), errno);
    const QByteArray data = ToBytes();
    qsizetype done = 0;
    while (done < data.size()) {
        // Loops over partial writes and retries when interrupted by a signal.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 is reported as EIO.
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(tmpl.constData());
            return fail(QStringLiteral("writing failed"), err);
        }
        done += n;
    }
    // fsync puts the data on disk before the new name can point at it.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmpl.constData());
        return fail(QStringLiteral("writing failed"), err);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        return fail(QStringLiteral("writing failed"), err);
    }
    // rename replaces the target in one step; on failure the temporary file is removed and the old
    // file stays whole.
    if (::rename(tmpl.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        return fail(QStringLiteral("cannot replace the file"), err);
    }
    return true;
}
