#pragma once
// Answers the recovery wizard as a user does while a main-window command runs it. The command
// shows the wizard modally and returns when it closes; meanwhile, every 10 ms, while the wizard
// shows and no earlier answer is still running (a click may open a nested event loop), OnPage
// answers the page the wizard is on.
#include "recovery/uRecoveryMaster.h"
#include "recovery/uSaveOptions.h"

#include <QAction>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QString>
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

// A user saving the chosen files into Target: Next on the recovery type, Target typed on the
// save options, and Next (Finish) on the last page; any other page is left as it is.
inline void AnswerSaveInto(TfRecoveryMaster *m, const QString &Target)
{
    switch (m->ActivePage()) {
    case 7: m->btnNext->click(); break;
    case 10:
        m->frmSaveOptions->edPath->setText(Target);
        m->btnNext->click();
        break;
    case 8: m->btnNext->click(); break;
    default: break;
    }
}
