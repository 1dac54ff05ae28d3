/*
 * Fills the program's system description from Qt's host and product queries and from the user
 * database. Each getter leaves its string empty, or falls back to another source, when the system
 * gives nothing.
 */
#include "_shared_units/units/uSystemInfo.h"

#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>
#include <vector>

TSystemInfo SystemInfo;

void GetComputerNameText(QString &S)
{
    S = QSysInfo::machineHostName().trimmed();
}

void GetUserNameText(QString &S)
{
    S.clear();
    // sysconf may report no limit (-1). In that case a 16384-byte buffer holds the entry's
    // strings.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd *found = nullptr;
    // getpwuid_r returns 0 with found left null when the user has no entry; S then stays empty.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        S = QString::fromLocal8Bit(found->pw_name).trimmed();
}

void GetOSName(QString &S)
{
    S = QSysInfo::prettyProductName().trimmed();
    // When the product name is empty or Qt's "Unknown", the kernel type and release are used
    // instead, joined by a blank.
    if (S.isEmpty() || S == QLatin1String("Unknown"))
        S = (QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion()).trimmed();
}

void FillSystemInfo(TSystemInfo &Info)
{
    GetComputerNameText(Info.sComputerName);
    GetUserNameText(Info.sUserName);
    GetOSName(Info.sOSName);
}
