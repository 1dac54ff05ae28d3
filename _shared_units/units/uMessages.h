#pragma once
// Every message box and question of the program goes through AskUser, so the engine
// (which has no widgets) can ask, and tests can answer without a modal box.
// The widgets layer installs a QMessageBox-based handler at start-up; until then, and in
// tests that install nothing, questions get their default answer.
#include <QString>
#include <functional>

enum class TMsgIcon { None, Information, Warning, Error, Question };

enum TMsgButton : unsigned {
    mbOK = 1u << 0,
    mbCancel = 1u << 1,
    mbYes = 1u << 2,
    mbNo = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};

struct TMsgRequest {
    QString Text;
    QString Caption;        // empty: the product caption, "Plendor 4.1"
    TMsgIcon Icon = TMsgIcon::Information;
    unsigned Buttons = mbOK;
    TMsgButton Default = mbOK;  // the answer when no handler is installed
};

using TMsgHandler = std::function<TMsgButton(const TMsgRequest &)>;

// Product caption of message boxes.
QString ProductCaption();

// Installs the handler (nullptr restores "answer with the default"); returns the previous one.
TMsgHandler SetMessageHandler(TMsgHandler handler);

// Shows the request through the installed handler and returns the button chosen.
TMsgButton AskUser(const TMsgRequest &request);

// Shorthands.
void ShowInfo(const QString &text, const QString &caption = {});
void ShowError(const QString &text, const QString &caption = {});
bool AskOkCancel(const QString &text, const QString &caption = {}, bool defaultAnswer = true);
