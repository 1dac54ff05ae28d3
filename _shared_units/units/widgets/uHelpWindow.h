#pragma once
// The program's help: HTML topics in the help folder, shown by name in one window. Every
// window of the program opens its topic through ShowHelpTopic.
//
// The window reads nothing but files inside the help folder: no network access, no other
// files on the machine, whatever a page names. A link to a web address or a mail address
// opens in the desktop's own browser or mail program, and only when the user clicks it; a
// link to another topic shows that topic.
#include <QString>
#include <QTextBrowser>
#include <QWidget>

class QToolButton;

// The folder of the help topics, without a trailing "/": "help" beside the executable (the
// build tree, portable use) or <prefix>/share/plendor/help when installed.
QString HelpFolder();

// Uses Folder instead of looking for the help folder (tests point it at the source tree);
// an empty one looks again.
void SetHelpFolder(const QString &Folder);

// A topic's file in the help folder; empty when Name is not a plain topic name ("name.htm",
// letters, digits, "_" and "-") or no such file is there.
QString HelpTopicFile(const QString &Name);

// Shows the topic in the help window, opening the window when needed. A topic that is not
// there shows a page that says so.
void ShowHelpTopic(const QString &Name);

// The text browser of the help window: resources only from the help folder.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit THelpBrowser(QWidget *Parent = nullptr);

    // Files inside the help folder and nothing else: a name that leads outside it, any
    // other scheme and a file larger than any help page or picture give nothing.
    QVariant loadResource(int Type, const QUrl &Name) override;
};

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget *Parent = nullptr);

    // Shows a topic ("using_search.htm", with "#place" when given); a missing one shows the
    // missing-topic page.
    void ShowTopic(const QString &Name);
    // The topic shown, empty while the missing-topic page shows.
    QString CurrentTopic() const;
    THelpBrowser *Browser() const { return FBrowser; }

    // A link the user clicked: another topic, a place in this one, or a web or mail address
    // for the desktop's browser or mail program. Other addresses are not opened.
    void FollowLink(const QUrl &Link);

private:
    void ShowMissing(const QString &Name);
    void UpdateTitle();
    THelpBrowser *FBrowser = nullptr;
    QToolButton *FBack = nullptr, *FForward = nullptr, *FContents = nullptr;
    bool FMissing = false;
};

// The help window while it is open, else nullptr.
THelpWindow *HelpWindow();
