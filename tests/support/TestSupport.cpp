#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QFileInfo>

namespace plendor::test {

QString fixturePath(const QString &name)
{
    const QByteArray env = qgetenv("PLENDOR_FIXTURES");
    const QString dir = env.isEmpty() ? QStringLiteral(PLENDOR_FIXTURES_DIR) : QString::fromLocal8Bit(env);
    return dir + QLatin1Char('/') + name;
}

bool haveFixture(const QString &name)
{
    return QFileInfo::exists(fixturePath(name));
}

QString sourcePath(const QString &relative)
{
    return QStringLiteral(PLENDOR_SOURCE_DIR) + QLatin1Char('/') + relative;
}

QByteArray readWholeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool WaitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace plendor::test
