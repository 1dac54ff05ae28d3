#include "_shared_units/units/widgets/uDesktop.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

int GetScreenBitsPerPixel()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}

void OpenURL(const QString &Target)
{
    if (Target.isEmpty())
        return;
    // A plain path names a local file; anything with a scheme goes as it is.
    const QUrl url = Target.startsWith(u'/') ? QUrl::fromLocalFile(Target) : QUrl(Target, QUrl::TolerantMode);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}
