#pragma once
// A short description of the computer for the status bar and the properties dialog: its
// name, the user the program runs as, and the operating system. Filled once when the main
// window first shows. Disks are named by the drive enumeration, which reads their model and
// serial number from the system's device records.
#include <QString>

struct TSystemInfo {
    QString sComputerName;
    QString sUserName;
    QString sOSName;
};

// The program's one description, empty until FillSystemInfo.
extern TSystemInfo SystemInfo;

// The computer's host name, trimmed; empty when the system does not tell.
void GetComputerNameText(QString &S);
// The name of the user whose rights the program has (the effective user, not what the
// environment claims), trimmed; empty when the user database has no entry.
void GetUserNameText(QString &S);
// The distribution's name with its version ("Debian GNU/Linux 12 (bookworm)"), else the
// kernel's name and release.
void GetOSName(QString &S);
void FillSystemInfo(TSystemInfo &Info);
