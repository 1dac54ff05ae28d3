#pragma once
// Building, shortening and creating file-system paths, the program's folder and the
// user's special folders.
//
// These are paths of this system, separated by "/". The backslash paths that name
// found files inside an analysed drive ("C:\Users\me\file.txt") are the program's own
// notation and are walked by the found-file model, not here. The functions keep the
// names they have always had (AddBackslash adds the separator, which here is "/").
#include <QString>
#include <QStringList>

// The folder holding the program's data, with a trailing "/": the executable's folder,
// or <prefix>/share/plendor when the program is installed as <prefix>/bin/plendor.
QString GetAppFolder();

// Makes GetAppFolder() the current directory.
void SetAppFolderAsCurrent();

// S plus "/" unless S is empty or already ends with "/".
QString AddBackslash(const QString &S);

// Folder and Name joined by one "/" (one leading "/" of Name is dropped).
QString ConcatPath(const QString &Folder, const QString &Name);
QString JoinPath(const QString &Folder, const QString &Name);

// Keeps a path under 260 characters: a longer one keeps at most the last 100
// characters of its file name and the first 158 of its folder.
QString ShortenLongPath(const QString &Path);

// Creates the folder part of FileName with every missing parent. Returns true when the
// folder exists afterwards (or FileName has no folder part).
bool ForceFileFolder(const QString &FileName);

// Names (without folder) of the files in Folder whose extension is Ext, letters in
// either case, in name order; folders are left out.
QStringList GetFilesByExt(const QString &Folder, const QString &Ext);

// Identifiers of the user's special folders.
enum : int {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_PERSONAL = 0x0005,   // documents
    CSIDL_FAVORITES = 0x0006,
    CSIDL_MYMUSIC = 0x000d,
    CSIDL_MYVIDEO = 0x000e,
    CSIDL_DESKTOPDIRECTORY = 0x0010,
    CSIDL_MYPICTURES = 0x0027,
};

// The path of a special folder (the XDG user directory: desktop, documents, music,
// pictures, videos) without a trailing "/"; empty when there is no such folder here.
QString GetSystemFolderPath(int CSIDL);
