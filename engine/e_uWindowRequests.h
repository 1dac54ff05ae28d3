#pragma once
// Requests with which one window asks another to open: which selection the recovery wizard
// recovers, what the hex viewer shows and what the properties dialog shows. The main window
// fills them, the recovery list and the preview fill some too, and the wizard, the hex viewer
// and the properties dialog read them; they carry found-file records, so they live here, below
// every window that shares them. Plain values, copied whole.
#include "engine/e_uDriveInfo.h"
#include "engine/e_uFileInfo.h"

#include <QString>

// Which selection the recovery wizard recovers.
enum TRecoverySender : int {
    rsFiles,         // the file list's selected items
    rsFolders,       // the folder selected in the tree
    rsRecoveryList,  // the entries of the recovery list
    rsMaster,        // what the full wizard finds on the drive the user picks there
};

enum THexViewerObject : int { hvoDrive = 0, hvoFile = 1 };

// What the hex viewer shows: a whole drive, or one found file.
struct THexViewerInfo {
    THexViewerObject HexViewerObject = hvoDrive;
    int DriveNumber = -1;  // the drive shown, or the drive that holds the file
    TFile aFile;           // hvoFile: a copy of the file's record; empty otherwise
    QString Location;      // hvoFile: the folder that holds the file; empty otherwise
};

// What the properties dialog shows.
enum TPropertiesObject : int {
    poSystem,        // the computer and its drives
    poDrive,         // a volume or partition with the disk that holds it, or a disk alone
    poDriveLibrary,  // a library folder (no caller sends it)
    poFile,          // an entry of the found-file list
    poFileByBuffer,  // a file record that the caller holds itself (aFile)
};

struct TPropertiesInfo {
    TPropertiesObject PropertiesObject = poSystem;
    int DriveNumber = -1;  // for a file: the file's drive
    int FileNumber = -1;   // poFile only
    TDriveLibrary DriveLibrary;
    TFile aFile;           // poFileByBuffer: the file itself
    bool IsFileDeleted = false;  // its own flag, or how the caller shows it
    QString Location;            // the folder path shown as the file's location
};
