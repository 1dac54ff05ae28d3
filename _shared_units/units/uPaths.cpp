/*
 * Builds, trims and creates paths that use "/" as their only separator, finds the program's data
 * folder and maps special-folder identifiers to Qt's standard locations. ShortenLongPath cuts the
 * name from its start and the folder from its end through the surrogate-aware helpers, so no
 * UTF-16 pair is split.
 */
#include "_shared_units/units/uPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr qsizetype kMaxPath = 260;
constexpr qsizetype kMaxShortName = 100;
constexpr qsizetype kLongFolder = 160;
constexpr qsizetype kMaxShortFolder = 158;

// Start of s cut to n code units, or its end cut to n, without splitting a pair.
QString leftChars(const QString &s, qsizetype n)
{
    // A cut between the halves of a pair steps back one unit: n 3 on "ab" plus a pair keeps "ab".
    if (n < s.size() && n > 0 && s[n].isLowSurrogate() && s[n - 1].isHighSurrogate())
        --n;
    return s.left(n);
}

QString rightChars(const QString &s, qsizetype n)
{
    qsizetype from = s.size() - n;
    // A start on a low half moves past it, so the result may be one unit shorter than n, never
    // longer.
    if (from > 0 && from < s.size() && s[from].isLowSurrogate() && s[from - 1].isHighSurrogate())
        ++from;
    return s.mid(from);
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object, the executable's own path from /proc; section(..., 0, -2)
    // drops its last part, the file name.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

}  // namespace

QString GetAppFolder()
{
    QString folder = executableFolder();
    // The share folder replaces a bin folder only when it exists; otherwise the executable's
    // folder stays.
    if (folder.endsWith(QLatin1StringView("/bin"))) {
        const QString shared = QDir::cleanPath(folder + QStringLiteral("/../share/plendor"));
        if (QFileInfo(shared).isDir())
            folder = shared;
    }
    return AddBackslash(folder);
}

void SetAppFolderAsCurrent()
{
    QDir::setCurrent(GetAppFolder());
}

QString AddBackslash(const QString &S)
{
    if (S.isEmpty() || S.endsWith(u'/'))
        return S;
    return S + u'/';
}

QString ConcatPath(const QString &Folder, const QString &Name)
{
    // "a/" and "/b" give "a/b"; "//b" gives "a//b"; an empty Folder leaves "b" relative.
    return AddBackslash(Folder) + (Name.startsWith(u'/') ? Name.mid(1) : Name);
}

QString JoinPath(const QString &Folder, const QString &Name)
{
    return ConcatPath(Folder, Name);
}

QString ShortenLongPath(const QString &Path)
{
    // Paths of up to 259 characters pass unchanged.
    if (Path.size() < kMaxPath)
        return Path;
    // cut is 0 when there is no "/", so the whole path counts as the name and the folder is empty.
    const qsizetype cut = Path.lastIndexOf(u'/') + 1;
    QString folder = Path.left(cut);
    QString name = Path.mid(cut);
    if (name.size() > kMaxShortName)
        name = rightChars(name, kMaxShortName).trimmed();
    // A 170-character folder keeps its first 158 characters, loses trailing blanks, then gets its
    // "/" back.
    if (folder.size() >= kLongFolder)
        folder = leftChars(folder, kMaxShortFolder).trimmed();
    // A path without any folder stays a bare name: giving it a leading "/" would move
    // it to the root of the file system.
    if (!folder.isEmpty())
        folder = AddBackslash(folder);
    return folder + name;
}

bool ForceFileFolder(const QString &FileName)
{
    QString folder = FileName.left(FileName.lastIndexOf(u'/') + 1);
    // Trailing slashes go but a lone "/" stays, so "/x" checks the root, which is a folder.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    if (folder.isEmpty())
        return true;
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkpath(folder);
}

QStringList GetFilesByExt(const QString &Folder, const QString &Ext)
{
    QString folder = Folder;
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    return dir.entryList({QStringLiteral("*.") + Ext}, QDir::Files | QDir::Hidden | QDir::System,
                         QDir::Name | QDir::IgnoreCase);
}

QString GetSystemFolderPath(int CSIDL)
{
    QStandardPaths::StandardLocation where;
    switch (CSIDL) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: where = QStandardPaths::DesktopLocation; break;
    case CSIDL_PERSONAL: where = QStandardPaths::DocumentsLocation; break;
    case CSIDL_MYMUSIC: where = QStandardPaths::MusicLocation; break;
    case CSIDL_MYPICTURES: where = QStandardPaths::PicturesLocation; break;
    case CSIDL_MYVIDEO: where = QStandardPaths::MoviesLocation; break;
    // Identifiers with no case here, CSIDL_FAVORITES among them, give an empty path.
    default: return {};
    }
    QString path = QStandardPaths::writableLocation(where);
    // Qt names a folder even when the user has none; the shell gave nothing then.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return {};
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}
