#pragma once
// The shared images of files, folders and drives, the way a file manager shows them: one
// image per kind of file (found by the name's extension in the MIME database and drawn
// from the icon theme), folders, drives, the recycle bin, and for each a deleted variant
// with our own mark. Lists, trees and previews keep one index per row; the same index is
// good at 16, 32, 48 and 120 pixels.
//
// A found file exists only inside the analysed disk, so its name is never looked up on this
// machine's file system: only the extension counts (a found "Documents" is a file even when
// the working folder holds a folder of that name). Folders with LookUpFolder are real paths
// of this machine (the special folders of the libraries) and are asked about as such.
//
// Each distinct image is made once per variant: a hash from the extension and variant to
// the index answers every later request for a file, one from the theme image and variant
// to the index lets types that share an image share the index.
#include <QHash>
#include <QIcon>
#include <QString>
#include <QStyle>
#include <vector>

// Indexes of the images every list and tree needs, made in this order by InitFileIcons (so a
// fresh list always gives them the same numbers).
struct TStandardIconIndexes {
    int Desktop = -1;
    int Computer = -1;
    int RecycleBin = -1;
    int Search = -1;
    int File = -1;
    int DeletedFile = -1;
    int Folder = -1;
    int DeletedFolder = -1;
    int Drive = -1;
    int DeletedDrive = -1;
    int Removable = -1;
    int DeletedRemovable = -1;
    int Mounted = -1;  // the same image as Drive
};

class TFileIcons {
public:
    // The index of the image for an entry. The recycle bin wins over every other flag; a
    // folder gets the image of its real path when LookUpFolder is set and the path is a
    // folder here, else the (deleted) folder image; a file gets the image of its extension's
    // type, or the (deleted) file image when the name is blank or the type has no image.
    int GetFileIconIndex(const QString &Name, bool Deleted, bool IsFolder, bool IsRecycleBin, bool LookUpFolder);

    // The index of a theme image by its name (Fallback, from the style, when the theme has
    // none), normal or deleted; made on first request.
    int GetIconListIndex(const QString &IconName, QStyle::StandardPixmap Fallback, bool Deleted);

    // The thirteen standard images, made on first use.
    const TStandardIconIndexes &StandardIconIndexes();

    QIcon Icon(int Index) const;
    bool IsDeletedIcon(int Index) const;
    int Count() const { return int(FImages.size()); }

    // Forgets every image and index.
    void Clear();

    // The deleted variant of an image at 16, 32, 48 and 120 pixels: faded, with a red cross
    // in the lower left corner.
    static QIcon DeletedVariant(const QIcon &Base);

private:
    struct TImage {
        QIcon Icon;
        bool Deleted = false;
    };
    // The theme image name for a file name's extension; empty when the type has none.
    QString ThemeNameOfExtension(const QString &Extension);
    int AddImage(const QString &Key, const QIcon &Base, bool Deleted);

    std::vector<TImage> FImages;
    QHash<QString, int> FIndexByKey;            // "theme:name" or "style:n", with "|d" when deleted
    QHash<QString, QString> FThemeNameByExtension;
    QHash<QString, int> FIndexByExtension;       // "n|ext" or "d|ext"
    TStandardIconIndexes FStandard;
    bool FStandardMade = false;
};

// The process-wide images of the lists, trees and previews.
TFileIcons &FileIcons();

// Called once by the main window when it is created: makes sure an icon theme with file-type
// images is in use (outside a desktop session the platform names none, and every file would
// show the same blank page), then prepares the standard images.
void InitFileIcons();

// Called by the main window when it goes: forgets the images.
void FreeFileIcons();

// The icon theme the program brings along (installed by scripts/setup).
inline constexpr const char *BundledIconTheme = "Adwaita";

// When the platform names no usable theme ("hicolor" holds no file-type images), the bundled
// theme is chosen; when it names one, the bundled theme becomes its fallback for images the
// chosen theme lacks. The folders the XDG base directories name are added to the theme
// search path when missing. Nothing changes when the bundled theme is not installed.
void UseBundledIconThemeWhenNoneIsChosen();
