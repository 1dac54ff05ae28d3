#pragma once
// For suites that link the engine: an image mounted as the drive list's last drive and analysed
// as the window's analysis does (facts read first, the analysing flag set around the walk).
#include "engine/e_uDrives.h"
#include "engine/e_uGeneral.h"

#include <QString>

// The drive's number, or -1 when the image could not be mounted.
inline int MountAndAnalyse(const QString &Image)
{
    if (!Drives.Mount(Image))
        return -1;
    const int drive = Drives.Count() - 1;
    Drives.GetInfo(drive, true, true, false);
    blnAnalysing = true;
    AnalyseDrive(drive);
    blnAnalysing = false;
    return drive;
}
