/*
 * Checks and names the target of a drive image before anything is written. A caption is turned
 * into a file name, and a path is forced to the .dsk extension. A target is refused when it lies
 * on the drive being imaged, or when it is a large raw image going to a FAT file system. These
 * checks use the nearest folder that already exists.
 */
#include "disktools/uImageTarget.h"

#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "platform/DriveNodes.h"
#include "platform/TargetFileSystem.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The nearest existing folder of a path that may not exist yet.
QString ExistingFolder(const QString &Path)
{
    // The climb starts at Path's folder and goes up until a folder exists, the root is reached, or
    // a path is its own parent. If only /mnt/usb exists, /mnt/usb/new/dir/img.dsk gives /mnt/usb.
    QFileInfo fi(QFileInfo(Path).absolutePath());
    while (!fi.exists() && !fi.isRoot() && fi.absoluteFilePath() != fi.absolutePath())
        fi.setFile(fi.absolutePath());
    return fi.absoluteFilePath();
}

}  // namespace

QString ImageNameFromCaption(const QString &Caption)
{
    QString name = Caption;
    // The character before each position TFiles::RightName reports is removed, until it reports
    // none.
    for (int at = TFiles::RightName(name); at > 0; at = TFiles::RightName(name))
        name.remove(at - 1, 1);
    name = name.trimmed();
    // Leading dots are stripped, so the name never starts hidden.
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("image") : name;
}

QString ForceDskExtension(const QString &Path)
{
    // Only '/' counts as a separator. With "/a.b/img", the last dot lies in a folder name, so
    // ".dsk" is appended. "/x/img.raw" gives "/x/img.dsk".
    const qsizetype slash = Path.lastIndexOf(u'/');
    const qsizetype dot = Path.lastIndexOf(u'.');
    // A name that only starts with a dot (".dsk", ".hidden") has no extension.
    if (dot > slash + 1)
        return Path.left(dot) + QStringLiteral(".dsk");
    return Path + QStringLiteral(".dsk");
}

QString ImageTargetProblem(const QString &Path, int aDriveNumber, std::int64_t Bytes, bool Compressed)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return {};
    const std::string source = plendor::DeviceNodeForDrive(Drives.List[size_t(aDriveNumber)].Drive.toStdString());
    // The nearest existing folder is checked as well as the path itself, since the file and its
    // new folders do not exist yet.
    if (plendor::PathLiesOnSource(Path.toStdString(), source) ||
        plendor::PathLiesOnSource(ExistingFolder(Path).toStdString(), source))
        return QStringLiteral("%1 lies on the drive being saved. Choose a folder on another drive.")
            .arg(QDir::toNativeSeparators(Path));
    // 4 << 30 is 4294967296 bytes. A compressed image is let through whatever Bytes says.
    if (!Compressed && Bytes >= (std::int64_t(4) << 30)) {
        if (plendor::IsFatFileSystemAt(QFile::encodeName(ExistingFolder(Path)).toStdString()))
            return QStringLiteral("%1 lies on a FAT file system, which cannot hold a file of 4 GB or more. "
                                  "Choose a folder on another drive or compress the image.")
                .arg(QDir::toNativeSeparators(Path));
    }
    return {};
}
