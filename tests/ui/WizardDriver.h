#pragma once
// Answers the recovery wizard as a user does while a main-window command runs it. The command
// shows the wizard modally and returns when it closes; meanwhile, every 10 ms, while the wizard
// shows and no earlier answer is still running (a click may open a nested event loop), OnPage
// answers the page the wizard is on.
#include "MainWindowFixture.h"

#include "app/uRecoveryLink.h"
#include "core/uSettings.h"
#include "engine/e_uGeneral.h"
#include "recovery/uFinalAction.h"
#include "recovery/uRecoveryMaster.h"
#include "recovery/uSaveOptions.h"

#include <QAction>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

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

// The lines the write page's log shows, in their order.
inline QStringList WizardLog(TfRecoveryMaster *m)
{
    return m->frmFinalAction->lvLog->Lines();
}

// The main window with the recovery wizard installed as the program installs it, answered as
// a user who keeps the folders, lets symbols a folder cannot hold be replaced, closes the
// wizard himself and has it remember nothing.
class WizardWindowFixture : public ::testing::Test, protected MainWindowFixture {
protected:
    void SetUp() override
    {
        OpenWindow();
        InstallRecoveryMaster(w.get());
        Master_Recovery_Remember = false;
        Master_Recovery_Folders = true;
        Master_Recovery_CanReplaceSymbols = true;
        Master_AutoClose = false;
    }
    void TearDown() override
    {
        RemoveRecoveryMaster();
        OnRecoveryProgress = nullptr;
        CloseWindow();
    }
};

// The same, recovering into target/recovered.iso.
class IsoWizardWindowFixture : public WizardWindowFixture {
protected:
    void SetUp() override
    {
        WizardWindowFixture::SetUp();
        Master_Recovery_Type = 2;  // an ISO image
        Master_ISO_File = target.filePath(QStringLiteral("recovered.iso"));
    }

    QTemporaryDir target;
};
