/*
 * Runs the Qt event loop over a single empty main window with a title.
 */
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Plendor 4.1"));
    w.show();
    return app.exec();
}
