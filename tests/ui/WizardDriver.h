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
#include "_shared_units/units/widgets/uRename.h"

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

// A user writing the chosen files into the ISO image the settings name: Next on the recovery
// type, the image's options and the file selection; on the write page, once it has finished
// and Next says Finish, AtEnd is shown the wizard and Next (Finish) closes it. Any other page
// is left as it is.
inline void AnswerIsoImage(TfRecoveryMaster *m, const std::function<void(TfRecoveryMaster *)> &AtEnd)
{
    switch (m->ActivePage()) {
    case 7:
    case 17:
    case 15: m->btnNext->click(); break;
    case 16:
        if (!m->frmFinalAction->IsWorking() && m->btnNext->text() == TextOr(e_Controls[19], "Finish")) {
            AtEnd(m);
            m->btnNext->click();
        }
        break;
    default: break;
    }
}

// While it lives: "Replace characters" unticked with "_" in its box, and the program's Rename
// question in place, answered by Answer (every 10 ms while it shows) as a user does; both
// settings as they were afterwards.
class TRenameQuestion {
public:
    TRenameQuestion(QWidget *Owner, std::function<void(TfRename &)> Answer)
        : FCanReplace(Master_Recovery_CanReplaceSymbols), FSymbols(Master_Recovery_UnknownSymbols)
    {
        Master_Recovery_CanReplaceSymbols = false;
        Master_Recovery_UnknownSymbols = QStringLiteral("_");
        fRename = new TfRename(Owner);
        FUser.setInterval(10);
        QObject::connect(&FUser, &QTimer::timeout, [Answer = std::move(Answer)] {
            if (fRename->isVisible())
                Answer(*fRename);
        });
        FUser.start();
    }
    ~TRenameQuestion()
    {
        FUser.stop();
        delete fRename;
        fRename = nullptr;
        Master_Recovery_CanReplaceSymbols = FCanReplace;
        Master_Recovery_UnknownSymbols = FSymbols;
    }
    TRenameQuestion(const TRenameQuestion &) = delete;
    TRenameQuestion &operator=(const TRenameQuestion &) = delete;

private:
    const bool FCanReplace;
    const QString FSymbols;
    QTimer FUser;
};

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

    // Image mounted by the main window's command, its root chosen in the folder tree once the
    // window is done with it; what was asked on the way is forgotten.
    void MountAndChooseRoot(const QString &Image)
    {
        const QPersistentModelIndex root = MountByCommand(Image);
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(Expand(root));
        w->tvFolders->setCurrentIndex(root);
        ASSERT_TRUE(plendor::test::WaitUntil([&] { return !w->IsFunctionWorking; }));
        questions.clear();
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

    // The folder tree's recovery command, answered as AnswerIsoImage answers it: Log and
    // FinalSuccess are the write page's once it has finished, pictured as Shot; the wizard has
    // closed after.
    void WriteImage(const char *Shot, QStringList &Log, bool &FinalSuccess)
    {
        RunWizardCommand(w->acttvFoldersRecovery, [&](TfRecoveryMaster *m) {
            AnswerIsoImage(m, [&](TfRecoveryMaster *end) {
                Log = WizardLog(end);
                FinalSuccess = end->frmFinalAction->FFinalSuccess;
                Picture(end, Shot);
            });
        });
        ASSERT_TRUE(fRecoveryMaster && !fRecoveryMaster->isVisible());
    }

    QTemporaryDir target;
};
