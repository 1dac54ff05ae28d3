// The computer's description: the user is the one whose rights the program has, whatever
// the environment says.
#include "_shared_units/units/uSystemInfo.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <pwd.h>
#include <unistd.h>

namespace {

TEST(SystemInfo, UserIsTheEffectiveUserNotTheEnvironmentsClaim)
{
    const passwd *pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    const QByteArray savedUser = qgetenv("USER"), savedLogname = qgetenv("LOGNAME");
    qputenv("USER", "someone-else");
    qputenv("LOGNAME", "someone-else");
    TSystemInfo info;
    FillSystemInfo(info);
    qputenv("USER", savedUser);
    qputenv("LOGNAME", savedLogname);
    EXPECT_EQ(info.sUserName, QString::fromLocal8Bit(pw->pw_name));
    EXPECT_FALSE(info.sComputerName.isEmpty());
    EXPECT_FALSE(info.sOSName.isEmpty());
    EXPECT_EQ(info.sOSName, info.sOSName.trimmed());
}

}  // namespace
