#pragma once
// Saves a picture of a wizard page when PLENDOR_SCREENSHOT_DIR names a folder (run under
// xvfb-run with the xcb platform to see what a user sees).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>

inline void WizardPicture(QWidget *Wizard, const char *Name)
{
    const QString dir = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        Wizard->grab().save(dir + QLatin1Char('/') + QLatin1String(Name));
}

// The whole screen, for a question shown over the wizard (xcb only: other platforms give no
// picture of the screen).
inline void ScreenPicture(const char *Name)
{
    const QString dir = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
    if (!dir.isEmpty() && QGuiApplication::primaryScreen())
        if (const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0); !shot.isNull())
            shot.save(dir + QLatin1Char('/') + QLatin1String(Name));
}
