#include "_shared_units/units/uPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

void ProcessMessages(bool force)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    static QElapsedTimer last;
    if (!force && last.isValid() && last.elapsed() < 50)
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    last.restart();
}
