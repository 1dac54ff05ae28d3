/*
 * Test helpers that run outside tools. ToolPath finds each one, and RunTool starts it with bounded
 * waits. The builders make FAT images with mkfs.vfat and mtools or fixture Python scripts, and
 * they patch long names in the raw bytes. The rest read images back with fls, icat and xorriso.
 * Each builder checks its tools with HaveTools first and returns an empty string on success, or
 * else a reason a test can print. Fls and Icat go through RunTool as well. IsoView runs xorriso
 * with its own QProcess to set the locale.
 */
#include "tests/support/SleuthKit.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

namespace plendor::test {

// Looks in PATH first, then in /usr/sbin and /sbin, where PATH may not reach. Returns an empty
// string when the tool is found in neither place.
QString ToolPath(const QString &name)
{
    const QString p = QStandardPaths::findExecutable(name);
    return p.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}) : p;
}

bool HaveTools(const QStringList &tools)
{
    return std::all_of(tools.begin(), tools.end(), [](const QString &t) { return !ToolPath(t).isEmpty(); });
}

// When the tool cannot start or hangs, the result is r as constructed, with no output read.
TToolRun RunTool(const QString &tool, const QStringList &args)
{
    TToolRun r;
    QProcess p;
    p.start(ToolPath(tool), args);
    if (!p.waitForStarted(30000))
        return r;
    // Closing stdin lets a tool that reads input see its end instead of waiting until the bound.
    p.closeWriteChannel();
    // A busy machine may take long over a 96 MiB volume; the bound only keeps a hung tool
    // from hanging the suite.
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.Out = p.readAllStandardOutput();
    r.Err = p.readAllStandardError();
    // A crash counts as failure even when the exit code reads 0.
    r.Ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

// Entries whose Path ends with "/" are folders. They are all made first, in list order, so a
// folder's parent must come earlier in Files. File entries are copied after that, into folders
// that already exist.
QString MakeMtoolsVolume(const QString &Image, const std::vector<TMtoolsFile> &Files, int MiB, int FatBits)
{
    if (!HaveTools({QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"), QStringLiteral("mmd"), QStringLiteral("touch")}))
        return QStringLiteral("mkfs.vfat or mtools is not installed");
    {
        QFile f(Image);
        // MiB is shifted into bytes: 40 gives 40 << 20 = 41943040 bytes.
        if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(MiB) << 20))
            return QStringLiteral("cannot create %1").arg(Image);
    }
    if (!RunTool(QStringLiteral("mkfs.vfat"), {QStringLiteral("-F"), QString::number(FatBits), Image}).Ok)
        return QStringLiteral("mkfs.vfat failed");
    // Stays set for the rest of the process, so later mtools runs also skip mtools' checks of the
    // image.
    qputenv("MTOOLS_SKIP_CHECK", "1");
    const QString i = QStringLiteral("-i");
    for (const TMtoolsFile &f : Files)
        if (f.Path.endsWith(u'/') && !RunTool(QStringLiteral("mmd"), {i, Image, QStringLiteral("::/") + f.Path.chopped(1)}).Ok)
            return QStringLiteral("mmd %1 failed").arg(f.Path);
    QTemporaryDir local;
    int n = 0;
    for (const TMtoolsFile &f : Files) {
        if (f.Path.endsWith(u'/'))
            continue;
        // mcopy copies from a file, so each file's data goes to a numbered local file (1, 2, ...).
        // Its name in the volume comes only from the target path.
        const QString source = local.filePath(QString::number(++n));
        QFile out(source);
        if (!out.open(QIODevice::WriteOnly) || out.write(f.Data) != f.Data.size())
            return QStringLiteral("cannot write %1").arg(source);
        out.close();
        // An MTime of 0 keeps the time of writing. Otherwise the local file gets those epoch
        // seconds, which mcopy -m carries into the volume.
        if (f.MTime && !RunTool(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("@%1").arg(f.MTime), source}).Ok)
            return QStringLiteral("touch failed");
        if (!RunTool(QStringLiteral("mcopy"), {QStringLiteral("-m"), i, Image, source, QStringLiteral("::/") + f.Path}).Ok)
            return QStringLiteral("mcopy %1 failed").arg(f.Path);
    }
    return {};
}

QString MtoolsDeleteTree(const QString &Image, const QString &Folder)
{
    if (!HaveTools({QStringLiteral("mdeltree")}))
        return QStringLiteral("mtools is not installed");
    qputenv("MTOOLS_SKIP_CHECK", "1");
    return RunTool(QStringLiteral("mdeltree"), {QStringLiteral("-i"), Image, QStringLiteral("::/") + Folder}).Ok
               ? QString()
               : QStringLiteral("mdeltree %1 failed").arg(Folder);
}

// Replaces the first match of From's UTF-16 bytes anywhere in the image with To's bytes. Both
// strings must have the same length, so nothing after the match moves. For example, "x+y" becomes
// "x/y", 6 bytes for 6. The whole image is read into memory and written back from offset 0.
QString PatchLongName(const QString &Image, const QString &From, const QString &To)
{
    auto utf16 = [](const QString &s) {
        return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);  // little-endian here
    };
    QFile f(Image);
    if (From.size() != To.size() || !f.open(QIODevice::ReadWrite))
        return QStringLiteral("cannot patch %1").arg(Image);
    QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf(utf16(From));
    if (at < 0)
        return QStringLiteral("the long name piece %1 is not in the image").arg(From);
    bytes.replace(at, From.size() * 2, utf16(To));
    f.seek(0);
    return f.write(bytes) == bytes.size() ? QString() : QStringLiteral("cannot write %1").arg(Image);
}

// Runs make_stick.py and keeps each output line with exactly five tab-separated fields as a
// record. Other lines are ignored. An empty record counts as failure even when the script exits
// with 0.
QString MakeStickImage(const QString &Image, std::vector<TStickFile> &Record, int MiB)
{
    Record.clear();
    if (!HaveTools({QStringLiteral("python3"), QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"),
                    QStringLiteral("mmd"), QStringLiteral("mdel")}))
        return QStringLiteral("python3, mkfs.vfat or mtools is not installed");
    const TToolRun r = RunTool(QStringLiteral("python3"),
                               {sourcePath(QStringLiteral("tests/fixtures/make_stick.py")), Image, QString::number(MiB)});
    if (!r.Ok)
        return QStringLiteral("make_stick.py failed: ") + QString::fromLocal8Bit(r.Err);
    for (const QString &line : QString::fromUtf8(r.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f.size() == 5)
            Record.push_back({f[0], f[1].toLongLong(), f[2] == QLatin1String("1"), f[3], f[4]});
    }
    return Record.empty() ? QStringLiteral("make_stick.py recorded nothing") : QString();
}

// KeepVideo adds --keep-video to the script's arguments. Records are lines with exactly six
// fields, and the last two are read as numbers.
QString MakeCardImage(const QString &Image, std::vector<TCardFile> &Record, bool KeepVideo)
{
    Record.clear();
    if (!HaveTools({QStringLiteral("python3"), QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"), QStringLiteral("mmd"),
                    QStringLiteral("mdel"), QStringLiteral("mdeltree"), QStringLiteral("convert")}))
        return QStringLiteral("python3, mkfs.vfat, mtools or ImageMagick is not installed");
    QStringList args{sourcePath(QStringLiteral("tests/fixtures/make_card.py")), Image};
    if (KeepVideo)
        args << QStringLiteral("--keep-video");
    const TToolRun r = RunTool(QStringLiteral("python3"), args);
    if (!r.Ok)
        return QStringLiteral("make_card.py failed: ") + QString::fromLocal8Bit(r.Err);
    for (const QString &line : QString::fromUtf8(r.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f.size() == 6)
            Record.push_back({f[0], f[1].toLongLong(), f[2] == QLatin1String("1"), f[3], f[4].toLongLong(), f[5].toLongLong()});
    }
    return Record.empty() ? QStringLiteral("make_card.py recorded nothing") : QString();
}

// Kind is passed unchanged to make_high_cards.py. Output is read as in MakeCardImage: six-field
// lines, and nothing recorded means failure.
QString MakeHighCardImage(const QString &Image, const QString &Kind, std::vector<TCardFile> &Record)
{
    Record.clear();
    if (!HaveTools({QStringLiteral("python3"), QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"), QStringLiteral("mmd"),
                    QStringLiteral("mdel"), QStringLiteral("convert")}))
        return QStringLiteral("python3, mkfs.vfat, mtools or ImageMagick is not installed");
    const TToolRun r =
        RunTool(QStringLiteral("python3"), {sourcePath(QStringLiteral("tests/fixtures/make_high_cards.py")), Image, Kind});
    if (!r.Ok)
        return QStringLiteral("make_high_cards.py failed: ") + QString::fromLocal8Bit(r.Err);
    for (const QString &line : QString::fromUtf8(r.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f.size() == 6)
            Record.push_back({f[0], f[1].toLongLong(), f[2] == QLatin1String("1"), f[3], f[4].toLongLong(), f[5].toLongLong()});
    }
    return Record.empty() ? QStringLiteral("make_high_cards.py recorded nothing") : QString();
}

// Lists recursively (-r) with full paths (-p), starting at Offset given in sectors. If fls cannot
// run, there is no output and no entries come back.
std::vector<TFlsEntry> Fls(const QString &Image, long long Offset)
{
    const TToolRun r = RunTool(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-o"),
                                                       QString::number(Offset), Image});
    return FlsFromText(QString::fromUtf8(r.Out));
}

std::vector<TFlsEntry> FlsFromText(const QString &Listing)
{
    std::vector<TFlsEntry> out;
    // "r/r * 1234(realloc):<TAB>path"; virtual entries ("v/v", "$...") are no directory entries.
    static const QRegularExpression line(QStringLiteral("^(\\S)/\\S+ (\\* )?([0-9-]+)[^:]*:\\t(.*)$"));
    for (const QString &l : Listing.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch() || m.captured(1) == QLatin1String("v") || m.captured(4).startsWith(u'$'))
            continue;
        // The entry is a folder when the type letter before the slash is "d".
        out.push_back({m.captured(3), m.captured(4), !m.captured(2).isEmpty(), m.captured(1) == QLatin1String("d")});
    }
    return out;
}

// The file's bytes come back in Out, and Ok is true only on a clean exit.
TToolRun Icat(const QString &Image, const QString &Address, long long Offset)
{
    return RunTool(QStringLiteral("icat"), {QStringLiteral("-o"), QString::number(Offset), Image, Address});
}

// Builds a comparison key that ignores two differences in each path part. A leading "_" becomes
// "?", and the extension after the last dot is lowercased. For example, "_BC.TXT" gives "?BC.txt".
// A name starting with a dot, or one without a dot, keeps its case.
QString LoosePathKey(const QString &path)
{
    QStringList parts;
    for (QString p : path.split(u'/')) {
        if (p.startsWith(u'_'))
            p[0] = u'?';
        const qsizetype dot = p.lastIndexOf(u'.');
        if (dot > 0)
            p = p.left(dot) + p.mid(dot).toLower();
        parts << p;
    }
    return parts.join(u'/');
}

// Extracts the whole ISO, as seen through View, into Out. Returns each extracted file and folder's
// path relative to Out with its modification time in epoch seconds.
std::map<QString, long long> IsoView(const QString &Iso, const QString &View, const QString &Out)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));  // names as they are, whatever the test's locale
    p.setProcessEnvironment(env);
    p.start(ToolPath(QStringLiteral("xorriso")), {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-read_fs"),
                                                 View, QStringLiteral("-indev"), Iso, QStringLiteral("-extract"),
                                                 QStringLiteral("/"), Out});
    // The exit status is not checked, so a failed or timed-out extraction returns whatever reached
    // Out.
    p.waitForFinished(120000);
    std::map<QString, long long> out;
    QDirIterator it(Out, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out[QDir(Out).relativeFilePath(path)] = QFileInfo(path).lastModified().toSecsSinceEpoch();
    }
    return out;
}

}  // namespace plendor::test
