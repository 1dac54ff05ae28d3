#pragma once
// The shared images of found files: one image per file type (by the name's extension, through
// the MIME database and the icon theme, with the style's own icons when the theme has none),
// folders, the recycle bin, and for each of them a deleted variant drawn with our overlay.
// The list keeps only the image's index per row.
#include <QHash>
#include <QIcon>
#include <QString>
#include <functional>
#include <vector>

class TFileIcons {
public:
    // The index of the image for an entry; the same type and flags give the same index.
    int GetFileIconIndex(const QString &FileName, bool Deleted, bool Folder, bool RecycleBin);
    // The index of the folder tree's image ImageIndex (TTreeIcon) among these images, so a
    // list row can show a system folder as the tree does.
    int TreeIconIndex(int ImageIndex);
    QIcon Icon(int Index) const;
    bool IsDeletedIcon(int Index) const;
    int Count() const { return int(FImages.size()); }

    // Image of a drive from its DriveIcon number; the main window may install its own.
    std::function<QIcon(int DriveIcon)> OnGetDriveIcon;
    QIcon DriveIcon(int DriveIconNumber) const;

    // The deleted variant of an image: faded, with a red cross in the lower left corner.
    static QIcon DeletedVariant(const QIcon &Base);

private:
    struct TImage {
        QIcon Icon;
        bool Deleted = false;
    };
    QIcon BaseIcon(const QString &Extension, bool Folder, bool RecycleBin) const;
    std::vector<TImage> FImages;
    QHash<QString, int> FIndexByKey;
};

// The process-wide image lists of the file list and its friends.
TFileIcons &FileIcons();

// The folder tree's image for one of its image indexes (TTreeIcon, or a drive's DriveIcon
// from tiFirstFree on). A deleted folder gets the same deleted image as in the file list.
QIcon FolderTreeIcon(int ImageIndex);
