#include "_shared_units/units/uAdmin.h"

#include <QDir>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

bool IsUserAdmin()
{
    if (geteuid() == 0)
        return true;
    const QStringList devices = QDir(QStringLiteral("/sys/block")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : devices) {
        if (name.startsWith(QLatin1StringView("loop")) || name.startsWith(QLatin1StringView("ram")) ||
            name.startsWith(QLatin1StringView("zram")))
            continue;
        // sysfs writes "/" in a device name as "!" (cciss!c0d0 is /dev/cciss/c0d0).
        const QByteArray node = "/dev/" + QString(name).replace(u'!', u'/').toLocal8Bit();
        // Opening is the test: permissions, ACLs and capabilities all have their say.
        // O_NONBLOCK keeps an empty optical drive from waiting for a disc.
        const int fd = ::open(node.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}
