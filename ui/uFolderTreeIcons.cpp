/*
 * Turns a folder tree picture number into an index among the shared file images, and into the icon
 * at that index. Most numbers map to the icon set's standard indexes; the favourites picture is a
 * named theme icon with a style fallback, and numbers for system folders 1 to 4 take that folder's
 * own icon.
 */
#include "ui/uFolderTreeIcons.h"

#include "_shared_units/units/widgets/uFileIcons.h"
#include "engine/e_uFolders.h"

int FolderTreeIconIndex(int ImageIndex)
{
    TFileIcons &icons = FileIcons();
    const TStandardIconIndexes &standard = icons.StandardIconIndexes();
    // The libraries show the picture of their real folder on this machine.
    const auto library = [&icons](int System) {
        const TSystemFolder *sf = Folders.SystemFolders(System);
        // A system folder that is not found is passed as an empty path rather than dereferenced.
        return icons.GetFileIconIndex(sf ? sf->Path : QString(), false, true, false, true);
    };
    switch (ImageIndex) {
    case tiFolder: return standard.Folder;
    case tiDeletedFolder: return standard.DeletedFolder;
    case tiRecycleBin: return standard.RecycleBin;
    case tiDesktop: return standard.Desktop;
    case tiComputer: return standard.Computer;
    case tiFavorites: return icons.GetIconListIndex(QStringLiteral("folder-favorites"), QStyle::SP_DirLinkIcon, false);
    case tiMountedDrive: return standard.Mounted;
    case tiRemovable: return standard.Removable;
    case tiDeletedDrive: return standard.DeletedDrive;
    case tiDocuments: return library(1);
    case tiMusic: return library(2);
    case tiPictures: return library(3);
    case tiVideo: return library(4);
    // Any number not listed above gets the drive picture.
    default: return standard.Drive;
    }
}

QIcon FolderTreeIcon(int ImageIndex)
{
    return FileIcons().Icon(FolderTreeIconIndex(ImageIndex));
}
