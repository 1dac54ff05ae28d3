// The interface language of the main window. The Language menu lists the language files
// present, each under its own name for itself with its flag; choosing one loads it at once
// when it is written in the same direction as the stored one (every window then changes its
// texts in place), else the program asks and starts again in it. A restart closes the window,
// and closing stops whatever runs: while an analysis, a deep scan, a recovery or a search
// runs the switch is refused instead, so no work is cut off and no result lost by it. The
// window takes the loaded texts through the language switch's hooks: its captions and hints,
// then, after every other window, the navigation history.
//
// The flags are not mirrored in a right-to-left interface: Qt places a menu's pictures on the
// other side but draws them as they are, so a flag keeps its true orientation.
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uLanguageFlags.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "ui/uMain.h"
#include "ui/uStatusBarClock.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

void TfMain::CreateLanguageHooks()
{
    FillLanguageCaptions();
    FLanguageHooks = {AddChangeLanguageHook([this] { ChangeLanguage(); }, LanguageHookForm),
                      AddChangeLanguageHook([this] { ClearNavigationHistory(); }, LanguageHookLast),
                      AddChangeLanguageHook([this] { ChangeHint(); }, LanguageHookLast)};
    FLanguageItems = new QActionGroup(this);
    FLanguageItems->setExclusive(true);
    connect(FLanguageItems, &QActionGroup::triggered, this, &TfMain::LanguageItemClick);
}

void TfMain::RemoveLanguageHooks()
{
    for (int hook : FLanguageHooks)
        RemoveChangeLanguageHook(hook);
    FLanguageHooks.clear();
}

void TfMain::BuildLanguageMenu()
{
    for (QAction *item : FLanguageItems->actions()) {
        FLanguageItems->removeAction(item);
        miLanguage->removeAction(item);
        delete item;
    }
    miLanguage->setDefaultAction(nullptr);
    bool matched = false;
    for (const QString &name : ListLanguageFiles()) {
        QString caption;
        int flag = -1;
        GetLanguageCaption(name, caption, flag);
        auto *item = new QAction(caption, miLanguage);
        item->setIcon(LanguageFlag(flag));
        item->setCheckable(true);
        FLanguageItems->addAction(item);
        miLanguage->addAction(item);
        // The stored language is chosen as if clicked; the file name must match exactly.
        if (name == Main_Language) {
            matched = true;
            LanguageItemClick(item);
        }
        ProcessMessages();
    }
    if (!matched)
        SetLanguage(Main_Language);
}

void TfMain::LanguageItemClick(QAction *Item)
{
    if (!Item)
        return;
    QAction *current = miLanguage->defaultAction();
    if (Item == current) {
        Item->setChecked(true);
        return;
    }
    QString name;
    GetLanguageByCaption(Item->text(), name);
    if (FLoading || IsRightToLeftLanguage(name) == IsRightToLeftLanguage(Main_Language)) {
        SetLanguage(name);
        miLanguage->setDefaultAction(Item);
        Item->setChecked(true);
        return;
    }
    auto keepCurrent = [&] {
        if (current)
            current->setChecked(true);
        else
            Item->setChecked(false);
    };
    auto refuseWhileWorking = [&] {
        if (!IsWorkRunning())
            return false;
        TMsgRequest refused;
        refused.Text = e_Message[21];
        refused.Icon = TMsgIcon::Information;
        refused.Buttons = mbOK;
        refused.Default = mbOK;
        TClockPause pause;
        AskUser(refused);
        keepCurrent();
        return true;
    };
    // The direction of the whole interface is set when the program starts.
    if (refuseWhileWorking())
        return;
    TMsgRequest q;
    q.Text = e_Message[9];
    q.Icon = TMsgIcon::Information;
    q.Buttons = mbOK | mbCancel;
    q.Default = mbOK;
    {
        TClockPause pause;
        if (AskUser(q) != mbOK) {
            keepCurrent();
            return;
        }
    }
    // Work the question's time let start is not cut off either.
    if (refuseWhileWorking())
        return;
    const QString previous = Main_Language;
    Main_Language = name;
    FCanAskOnClose = false;
    // The close sequence writes the settings and closes the command channel, so the new
    // copy starts as the first one, in the new language. A window that stays open keeps
    // its language and its question on closing.
    if (!close()) {
        Main_Language = previous;
        FCanAskOnClose = true;
        keepCurrent();
        return;
    }
    if (MainWindowHooks.RestartProgram)
        MainWindowHooks.RestartProgram();
}
