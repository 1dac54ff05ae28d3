/*
 * Keeps one process-wide list of icons that views address by index. GetFileIconIndex and
 * TreeIconIndex look a key up in FIndexByKey and append a new image only on a miss, so an index,
 * once handed out, keeps pointing to the same image. File icons come from the theme by MIME type,
 * with style fallbacks, and deleted ones get a faded, crossed copy from DeletedVariant.
 * FolderTreeIcon supplies tree images and reuses the list's folder and recycle bin entries.
 */
#include "ui/uFileIcons.h"

#include "engine/e_uFolders.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

QString extensionOf(const QString &FileName)
{
    // Example: "a.TXT" gives "txt" and "a.tar.gz" gives "gz", while "name." and "name" give an
    // empty extension.
    const qsizetype dot = FileName.lastIndexOf(u'.');
    if (dot < 0 || dot == FileName.size() - 1)
        return {};
    return FileName.mid(dot + 1).toLower();
}

QIcon styleIcon(QStyle::StandardPixmap which)
{
    if (QStyle *s = QApplication::style())
        return s->standardIcon(which);
    return {};
}

}  // namespace

TFileIcons &FileIcons()
{
    // A function-local static built on first use; FolderTreeIcon reaches the same instance through
    // this call.
    static TFileIcons icons;
    return icons;
}

QIcon TFileIcons::DeletedVariant(const QIcon &Base)
{
    QIcon result;
    for (int size : {16, 32, 48, 120}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        // The base is drawn at 55% opacity and the red cross at full opacity on top of it.
        p.setOpacity(0.55);
        Base.paint(&p, QRect(0, 0, size, size));
        p.setOpacity(1.0);
        p.setRenderHint(QPainter::Antialiasing);
        // Example: size 16 gives a 6-pixel box at (1, 9) with pen 1.5, and size 48 gives an
        // 18-pixel box at (1, 29) with pen 4.
        const int mark = std::max(6, size * 3 / 8);
        const QRectF box(1, size - mark - 1, mark, mark);
        p.setPen(QPen(QColor(0xD0, 0x20, 0x20), std::max(1.5, size / 12.0), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        p.end();
        result.addPixmap(pm);
    }
    return result;
}

QIcon TFileIcons::BaseIcon(const QString &Extension, bool Folder, bool RecycleBin) const
{
    // The recycle bin flag wins over the folder flag. Theme names fall back to the style's
    // standard icons.
    if (RecycleBin)
        return QIcon::fromTheme(QStringLiteral("user-trash"), styleIcon(QStyle::SP_TrashIcon));
    if (Folder)
        return QIcon::fromTheme(QStringLiteral("folder"), styleIcon(QStyle::SP_DirIcon));
    const QIcon fallback = styleIcon(QStyle::SP_FileIcon);
    if (Extension.isEmpty())
        return fallback;
    static const QMimeDatabase db;
    // The dummy name "x." lets the database match on the extension alone. A default type, meaning
    // nothing matched, falls back to the plain file icon.
    const QMimeType mime = db.mimeTypeForFile(QStringLiteral("x.") + Extension, QMimeDatabase::MatchExtension);
    if (!mime.isValid() || mime.isDefault())
        return fallback;
    return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), fallback));
}

int TFileIcons::GetFileIconIndex(const QString &FileName, bool Deleted, bool Folder, bool RecycleBin)
{
    // Images are shared per type: the key is the extension and the flags, never the name.
    const QString ext = (Folder || RecycleBin) ? QString() : extensionOf(FileName);
    // Flag bits are Deleted 1, Folder 2 and RecycleBin 4. Example: a deleted ".txt" file keys
    // "1|txt" and a deleted folder keys "3|". Folders and the bin drop the extension, so each flag
    // combination shares one image.
    const QString key = QString::number(int(Deleted) | int(Folder) << 1 | int(RecycleBin) << 2) + u'|' + ext;
    const auto found = FIndexByKey.constFind(key);
    if (found != FIndexByKey.cend())
        return found.value();
    QIcon icon = BaseIcon(ext, Folder, RecycleBin);
    if (Deleted)
        icon = DeletedVariant(icon);
    FImages.push_back({icon, Deleted});
    const int index = int(FImages.size() - 1);
    FIndexByKey.insert(key, index);
    return index;
}

int TFileIcons::TreeIconIndex(int ImageIndex)
{
    // The "tree|" prefix keeps tree keys apart from file keys, which start with a digit.
    const QString key = QStringLiteral("tree|") + QString::number(ImageIndex);
    const auto found = FIndexByKey.constFind(key);
    if (found != FIndexByKey.cend())
        return found.value();
    // FolderTreeIcon may itself append list images through GetFileIconIndex, so the index is read
    // only after this push_back.
    FImages.push_back({FolderTreeIcon(ImageIndex), ImageIndex == tiDeletedFolder});
    const int index = int(FImages.size() - 1);
    FIndexByKey.insert(key, index);
    return index;
}

QIcon TFileIcons::Icon(int Index) const
{
    if (Index < 0 || Index >= int(FImages.size()))
        return {};
    return FImages[size_t(Index)].Icon;
}

bool TFileIcons::IsDeletedIcon(int Index) const
{
    return Index >= 0 && Index < int(FImages.size()) && FImages[size_t(Index)].Deleted;
}

QIcon TFileIcons::DriveIcon(int DriveIconNumber) const
{
    // A hook set by the owner replaces the theme's hard-disk icon for every drive number.
    if (OnGetDriveIcon)
        return OnGetDriveIcon(DriveIconNumber);
    return QIcon::fromTheme(QStringLiteral("drive-harddisk"), styleIcon(QStyle::SP_DriveHDIcon));
}

QIcon FolderTreeIcon(int ImageIndex)
{
    QStyle *s = QApplication::style();
    TFileIcons &icons = FileIcons();
    switch (ImageIndex) {
    // Folders and the recycle bin share the list's images, so a deleted folder looks the
    // same in the tree as in the list.
    case tiFolder: return icons.Icon(icons.GetFileIconIndex(QString(), false, true, false));
    case tiDeletedFolder: return icons.Icon(icons.GetFileIconIndex(QString(), true, true, false));
    case tiRecycleBin: return icons.Icon(icons.GetFileIconIndex(QString(), false, false, true));
    // The deleted drive has no list entry, so its crossed image is built anew on each call.
    case tiDeletedDrive:
        return TFileIcons::DeletedVariant(
            QIcon::fromTheme(QStringLiteral("drive-harddisk"), s->standardIcon(QStyle::SP_DriveHDIcon)));
    case tiDesktop: return QIcon::fromTheme(QStringLiteral("user-desktop"), s->standardIcon(QStyle::SP_DesktopIcon));
    case tiFavorites: return QIcon::fromTheme(QStringLiteral("folder-favorites"), s->standardIcon(QStyle::SP_DirLinkIcon));
    case tiComputer: return QIcon::fromTheme(QStringLiteral("computer"), s->standardIcon(QStyle::SP_ComputerIcon));
    case tiMountedDrive:
        return QIcon::fromTheme(QStringLiteral("media-optical"), s->standardIcon(QStyle::SP_DriveCDIcon));
    case tiRemovable:
        return QIcon::fromTheme(QStringLiteral("drive-removable-media"), s->standardIcon(QStyle::SP_DriveFDIcon));
    case tiDocuments: return QIcon::fromTheme(QStringLiteral("folder-documents"), s->standardIcon(QStyle::SP_DirIcon));
    case tiMusic: return QIcon::fromTheme(QStringLiteral("folder-music"), s->standardIcon(QStyle::SP_DirIcon));
    case tiPictures: return QIcon::fromTheme(QStringLiteral("folder-pictures"), s->standardIcon(QStyle::SP_DirIcon));
    case tiVideo: return QIcon::fromTheme(QStringLiteral("folder-videos"), s->standardIcon(QStyle::SP_DirIcon));
    default: return QIcon::fromTheme(QStringLiteral("drive-harddisk"), s->standardIcon(QStyle::SP_DriveHDIcon));
    }
}
