/*
 * Builds and caches the process-wide image list of files, folders and drives. GetFileIconIndex
 * picks a theme name for an entry: a special folder, the MIME type of the extension, or a standard
 * image. GetIconListIndex turns that name into an index of FImages and makes the image only once.
 * Two hashes memoize the path (extension and variant to index, drawn image and variant to index),
 * so types whose names fall back to the same style picture share an index. InitFileIcons settles
 * the theme search path and theme first, then clears images made under an earlier theme and
 * rebuilds the standard indexes in a fixed order.
 */
#include "_shared_units/units/widgets/uFileIcons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

namespace {

// Pixel sizes at which DeletedVariant paints each deleted image; normal images keep the sizes
// their theme or style provides.
constexpr int kSizes[] = {16, 32, 48, 120};

// The lower-cased text after the last dot, e.g. "Photo.JPG" gives "jpg" and ".bashrc" gives
// "bashrc"; no dot or a trailing dot ("notes.") gives empty.
QString extensionOf(const QString &FileName)
{
    const qsizetype dot = FileName.lastIndexOf(u'.');
    if (dot < 0 || dot == FileName.size() - 1)
        return {};
    return FileName.mid(dot + 1).toLower();
}

// An empty icon when QApplication::style() gives null.
QIcon styleIcon(QStyle::StandardPixmap which)
{
    if (QStyle *s = QApplication::style())
        return s->standardIcon(which);
    return {};
}

// The theme image of a real folder of this machine: the special folders have their own,
// any other folder the plain one; empty when the path is no folder here.
QString folderThemeName(const QString &Path)
{
    const QFileInfo folder(Path);
    // A blank path gives empty before the file system is asked.
    if (Path.trimmed().isEmpty() || !folder.isDir())
        return {};
    // Compared canonically on both sides, so a symlink, a path with ".." or a trailing slash still
    // matches its special folder.
    const QString canonical = folder.canonicalFilePath();
    const struct {
        QStandardPaths::StandardLocation Location;
        const char *Icon;
    } special[] = {
        {QStandardPaths::DesktopLocation, "user-desktop"},      {QStandardPaths::DocumentsLocation, "folder-documents"},
        {QStandardPaths::MusicLocation, "folder-music"},        {QStandardPaths::PicturesLocation, "folder-pictures"},
        {QStandardPaths::MoviesLocation, "folder-videos"},      {QStandardPaths::DownloadLocation, "folder-download"},
        {QStandardPaths::HomeLocation, "user-home"},
    };
    // Home is tried last, so a special folder whose location equals home keeps its own image; a
    // location the platform leaves empty is skipped.
    for (const auto &s : special) {
        const QString location = QStandardPaths::writableLocation(s.Location);
        if (!location.isEmpty() && QFileInfo(location).canonicalFilePath() == canonical)
            return QString::fromLatin1(s.Icon);
    }
    return QStringLiteral("folder");
}

// A theme counts as installed when some search folder holds its index.theme; an empty name never
// does.
bool themeInstalled(const QStringList &SearchPaths, const QString &Name)
{
    if (Name.isEmpty())
        return false;
    for (const QString &p : SearchPaths)
        if (QFileInfo::exists(p + u'/' + Name + QStringLiteral("/index.theme")))
            return true;
    return false;
}

}  // namespace

TFileIcons &FileIcons()
{
    static TFileIcons icons;
    return icons;
}

QIcon TFileIcons::DeletedVariant(const QIcon &Base)
{
    QIcon result;
    // Worked sizes: at 16 px the cross box is max(6, 6) = 6 px at (1, 9) with a 1.5 px pen; at 32
    // px it is 12 px with a pen of about 2.67; at 120 px it is 45 px with a 10 px pen.
    for (int size : kSizes) {
        QPixmap pm(size, size);
        // A new QPixmap's contents are undefined; the transparent fill lets the faded base show
        // the background through it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setOpacity(0.55);
        Base.paint(&p, QRect(0, 0, size, size));
        p.setOpacity(1.0);
        p.setRenderHint(QPainter::Antialiasing);
        const int mark = std::max(6, size * 3 / 8);
        const QRectF box(1, size - mark - 1, mark, mark);
        p.setPen(QPen(QColor(0xD0, 0x20, 0x20), std::max(1.5, size / 12.0), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        // Painting is ended before the pixmap is copied into the icon.
        p.end();
        result.addPixmap(pm);
    }
    return result;
}

// FStandardMade is reset too; otherwise StandardIconIndexes would return indexes that point past
// the emptied list.
void TFileIcons::Clear()
{
    FImages.clear();
    FIndexByKey.clear();
    FThemeNameByExtension.clear();
    FIndexByExtension.clear();
    FStandard = {};
    FStandardMade = false;
}

// Images are only appended and never removed except by Clear, so an index stays valid until then.
int TFileIcons::AddImage(const QString &Key, const QIcon &Base, bool Deleted)
{
    FImages.push_back({Deleted ? DeletedVariant(Base) : Base, Deleted});
    const int index = int(FImages.size() - 1);
    FIndexByKey.insert(Key, index);
    return index;
}

// Example: "folder" in the theme, deleted, keys as "theme:folder|d"; without it, as "style:" plus
// the number of SP_DirIcon plus "|d". The theme is asked again on every call, before the cache is
// looked at.
int TFileIcons::GetIconListIndex(const QString &IconName, QStyle::StandardPixmap Fallback, bool Deleted)
{
    // The key is what will be drawn: images that fall back to the same style picture share
    // one index.
    const bool themed = !IconName.isEmpty() && QIcon::hasThemeIcon(IconName);
    const QString drawn = themed ? QStringLiteral("theme:") + IconName
                                 : QStringLiteral("style:") + QString::number(int(Fallback));
    const QString key = drawn + (Deleted ? QStringLiteral("|d") : QString());
    const auto found = FIndexByKey.constFind(key);
    if (found != FIndexByKey.cend())
        return found.value();
    return AddImage(key, themed ? QIcon::fromTheme(IconName) : styleIcon(Fallback), Deleted);
}

const TStandardIconIndexes &TFileIcons::StandardIconIndexes()
{
    // The flag is set before the calls below, which run in a fixed order so that a fresh list
    // always gives the same numbers.
    if (FStandardMade)
        return FStandard;
    FStandardMade = true;
    TStandardIconIndexes &s = FStandard;
    s.Desktop = GetIconListIndex(QStringLiteral("user-desktop"), QStyle::SP_DesktopIcon, false);
    s.Computer = GetIconListIndex(QStringLiteral("computer"), QStyle::SP_ComputerIcon, false);
    s.RecycleBin = GetIconListIndex(QStringLiteral("user-trash"), QStyle::SP_TrashIcon, false);
    s.Search = GetIconListIndex(QStringLiteral("system-search"), QStyle::SP_FileDialogContentsView, false);
    s.File = GetIconListIndex(QStringLiteral("application-x-generic"), QStyle::SP_FileIcon, false);
    s.DeletedFile = GetIconListIndex(QStringLiteral("application-x-generic"), QStyle::SP_FileIcon, true);
    s.Folder = GetIconListIndex(QStringLiteral("folder"), QStyle::SP_DirIcon, false);
    s.DeletedFolder = GetIconListIndex(QStringLiteral("folder"), QStyle::SP_DirIcon, true);
    s.Drive = GetIconListIndex(QStringLiteral("drive-harddisk"), QStyle::SP_DriveHDIcon, false);
    s.DeletedDrive = GetIconListIndex(QStringLiteral("drive-harddisk"), QStyle::SP_DriveHDIcon, true);
    s.Removable = GetIconListIndex(QStringLiteral("drive-removable-media"), QStyle::SP_DriveFDIcon, false);
    s.DeletedRemovable = GetIconListIndex(QStringLiteral("drive-removable-media"), QStyle::SP_DriveFDIcon, true);
    // Mounted has no image of its own and reuses Drive's index.
    s.Mounted = s.Drive;
    return FStandard;
}

// Misses are cached as an empty name as well, so an extension without a themed image is looked up
// once. Callers pass the lower-cased extension.
QString TFileIcons::ThemeNameOfExtension(const QString &Extension)
{
    const auto known = FThemeNameByExtension.constFind(Extension);
    if (known != FThemeNameByExtension.cend())
        return known.value();
    // By name only: the MIME database reads no file for this.
    static const QMimeDatabase db;
    QString found;
    // The made-up name "x." plus the extension lets the database match by file name. Matching
    // types are tried in the order returned, and the first with any themed candidate wins.
    for (const QMimeType &type : db.mimeTypesForFileName(QStringLiteral("x.") + Extension)) {
        if (!type.isValid() || type.isDefault())
            continue;
        // The type's own image, else its generic one (text, image, audio, office document ...),
        // else those of the types it derives from.
        QStringList candidates{type.iconName(), type.genericIconName()};
        for (const QString &parent : type.allAncestors()) {
            const QMimeType p = db.mimeTypeForName(parent);
            if (p.isValid() && !p.isDefault())
                candidates << p.iconName() << p.genericIconName();
        }
        for (const QString &name : candidates)
            if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
                found = name;
                break;
            }
        if (!found.isEmpty())
            break;
    }
    FThemeNameByExtension.insert(Extension, found);
    return found;
}

// Any exception gives -1, which Icon and IsDeletedIcon treat as no image.
int TFileIcons::GetFileIconIndex(const QString &Name, bool Deleted, bool IsFolder, bool IsRecycleBin, bool LookUpFolder)
{
    try {
        const TStandardIconIndexes &standard = StandardIconIndexes();
        if (IsRecycleBin)
            return standard.RecycleBin;
        if (IsFolder) {
            if (LookUpFolder) {
                // A deleted special folder keeps its own image and gets the deleted mark through
                // GetIconListIndex.
                const QString theme = folderThemeName(Name);
                if (!theme.isEmpty())
                    return GetIconListIndex(theme, QStyle::SP_DirIcon, Deleted);
            }
            return Deleted ? standard.DeletedFolder : standard.Folder;
        }
        // Trimmed first, so "report.pdf " gives "pdf" and not "pdf ".
        const QString extension = extensionOf(Name.trimmed());
        if (extension.isEmpty())
            return Deleted ? standard.DeletedFile : standard.File;
        // A folder of many files asks for the same few extensions again and again.
        const QString key = (Deleted ? QStringLiteral("d|") : QStringLiteral("n|")) + extension;
        const auto known = FIndexByExtension.constFind(key);
        if (known != FIndexByExtension.cend())
            return known.value();
        const QString theme = ThemeNameOfExtension(extension);
        const int index = theme.isEmpty() ? (Deleted ? standard.DeletedFile : standard.File)
                                          : GetIconListIndex(theme, QStyle::SP_FileIcon, Deleted);
        FIndexByExtension.insert(key, index);
        return index;
    } catch (...) {
        return -1;
    }
}

QIcon TFileIcons::Icon(int Index) const
{
    // An index out of range gives an empty icon.
    if (Index < 0 || Index >= int(FImages.size()))
        return {};
    return FImages[size_t(Index)].Icon;
}

bool TFileIcons::IsDeletedIcon(int Index) const
{
    return Index >= 0 && Index < int(FImages.size()) && FImages[size_t(Index)].Deleted;
}

void UseBundledIconThemeWhenNoneIsChosen()
{
    // The folders a desktop session searches, by the XDG base directories; the offscreen and
    // minimal platforms search none of them.
    QStringList paths = QIcon::themeSearchPaths();
    for (QString &p : paths)
        p = QDir::cleanPath(p);
    // Unset variables take the XDG base directory defaults.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList wanted{QDir::homePath() + QStringLiteral("/.icons"), dataHome + QStringLiteral("/icons")};
    for (const QString &d : dataDirs.split(u':', Qt::SkipEmptyParts))
        wanted << d + QStringLiteral("/icons");
    bool added = false;
    for (const QString &w : wanted) {
        const QString clean = QDir::cleanPath(w);
        // Only existing folders not yet listed are added; cleanPath on both sides makes
        // "/usr/share/icons/" match "/usr/share/icons".
        if (!paths.contains(clean) && QFileInfo(clean).isDir()) {
            paths << clean;
            added = true;
        }
    }
    // The search paths are replaced only when something was added.
    if (added)
        QIcon::setThemeSearchPaths(paths);

    const QString bundled = QString::fromLatin1(BundledIconTheme);
    if (!themeInstalled(paths, bundled))
        return;
    const QString chosen = QIcon::themeName();
    // "hicolor" is treated like no theme at all, and so is a chosen theme that no search folder
    // holds.
    if (chosen.isEmpty() || chosen == QLatin1String("hicolor") || !themeInstalled(paths, chosen)) {
        QIcon::setThemeName(bundled);
        return;
    }
    const QString fallback = QIcon::fallbackThemeName();
    const bool fallbackUsable = !fallback.isEmpty() && fallback != QLatin1String("hicolor") && themeInstalled(paths, fallback);
    // Nothing changes when the chosen theme already is the bundled one or has a usable fallback of
    // its own.
    if (chosen != bundled && !fallbackUsable)
        QIcon::setFallbackThemeName(bundled);
}

void InitFileIcons()
{
    // The theme goes first: Clear then drops images made under the old one, and the standard
    // indexes are rebuilt from index 0.
    UseBundledIconThemeWhenNoneIsChosen();
    // Images made under another theme would no longer match.
    FileIcons().Clear();
    FileIcons().StandardIconIndexes();
}

void FreeFileIcons()
{
    // The TFileIcons object itself stays; a later InitFileIcons fills it again.
    FileIcons().Clear();
}
