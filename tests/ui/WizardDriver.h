#pragma once
// Answers the recovery wizard as a user does while a main-window command runs it. The command
// shows the wizard modally and returns when it closes; meanwhile, every 10 ms, while the wizard
// shows and no earlier answer is still running (a click may open a nested event loop), OnPage
// answers the page the wizard is on.
#include "recovery/uRecoveryMaster.h"

#include <QAction>
#include <QObject>
#include <QTimer>

#include <functional>

inline void RunWizardCommand(QAction *Command, const std::function<void(TfRecoveryMaster *)> &OnPage)
{
    bool busy = false;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        TfRecoveryMaster *m = fRecoveryMaster;
        if (busy || !m || !m->isVisible())
            return;
        busy = true;
        OnPage(m);
        busy = false;
    });
    driver.start();
    Command->trigger();
    driver.stop();
}
