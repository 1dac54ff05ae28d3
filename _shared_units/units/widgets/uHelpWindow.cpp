/*
 * Finds the help folder, turns plain topic names into files inside it, and keeps a single help
 * window that ShowHelpTopic creates on demand and reuses. A guarded pointer tracks that window and
 * becomes null once the window closes and deletes itself. Before each topic, ShowHelpTopic matches
 * the window's modality to any open modal dialog. The browser loads pages and pictures only
 * through loadResource, which refuses anything whose canonical path lies outside the help folder.
 * Clicked links go to FollowLink, which hands web and mail addresses to OpenURL and sends other
 * topics back through ShowTopic; FMissing marks when the generated not-found page is showing
 * instead of a file.
 */
#include "_shared_units/units/widgets/uHelpWindow.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/widgets/uDesktop.h"
#include "core/uLanguage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Set by SetHelpFolder; when non-empty, HelpFolder returns it cleaned, without checking that it
// exists.
QString gFolderOverride;
// The window gets WA_DeleteOnClose, so this pointer becomes null after a close, and ShowHelpTopic
// then builds a new window.
QPointer<THelpWindow> gHelpWindow;

// Help pages and their pictures are small; anything larger is not one of them.
constexpr qint64 kMaxResourceBytes = 8 * 1024 * 1024;

QString ExecutableFolder()
{
    // Without an application object, applicationDirPath cannot be used; the /proc link to the
    // running executable gives the same folder on Linux.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

bool IsTopicName(const QString &Name)
{
    // Only a bare name ending in ".htm" or ".html" passes, so "sub/x.htm" and "../x.htm" cannot
    // leave the folder; "using_search.htm" matches, while "a.b.htm" does not.
    static const QRegularExpression topic(QStringLiteral("^[A-Za-z0-9_-]+\\.html?$"));
    return topic.match(Name).hasMatch();
}

QString Text(const QString &Language, const char *Default)
{
    return Language.isEmpty() ? QString::fromLatin1(Default) : Language;
}

QString HelpCaption()
{
    return ProductCaption() + u' ' + Text(e_Controls[2], "Help");
}

}  // namespace

QString HelpFolder()
{
    if (!gFolderOverride.isEmpty())
        return QDir::cleanPath(gFolderOverride);
    const QString exeDir = ExecutableFolder();
    const QString candidates[] = {
        exeDir + QStringLiteral("/help"),                   // build tree, portable use
        exeDir + QStringLiteral("/../share/plendor/help"),  // installed
    };
    // The first folder that exists wins, so a help folder beside the executable takes precedence
    // over the installed one.
    for (const QString &c : candidates)
        if (QFileInfo(c).isDir())
            return QDir::cleanPath(c);
    // If neither folder exists, the path beside the executable is still returned, so the
    // missing-topic page has a folder to name.
    return QDir::cleanPath(candidates[0]);
}

void SetHelpFolder(const QString &Folder)
{
    gFolderOverride = Folder;
}

QString HelpTopicFile(const QString &Name)
{
    if (!IsTopicName(Name))
        return QString();
    const QString path = HelpFolder() + u'/' + Name;
    // Also empty when the name is valid but no such file exists, or when it names a folder.
    return QFileInfo(path).isFile() ? path : QString();
}

THelpWindow *HelpWindow()
{
    return gHelpWindow.data();
}

void ShowHelpTopic(const QString &Name)
{
    try {
        if (!gHelpWindow) {
            gHelpWindow = new THelpWindow;
            gHelpWindow->setAttribute(Qt::WA_DeleteOnClose);
        }
        THelpWindow *w = gHelpWindow;
        // Over a modal dialog the help window would be blocked like every other window: it
        // is then modal itself until it closes, and otherwise an ordinary window.
        QWidget *modal = QApplication::activeModalWidget();
        // The help window being the active modal widget does not count; otherwise, once modal, it
        // would keep itself modal.
        const Qt::WindowModality wanted = modal && modal != w ? Qt::ApplicationModal : Qt::NonModal;
        if (w->windowModality() != wanted) {
            // Qt applies a new modality only when the window is shown again, so the window is
            // hidden first.
            w->hide();
            w->setWindowModality(wanted);
        }
        w->ShowTopic(Name);
        // show() alone leaves a minimised window minimised.
        if (w->isMinimized())
            w->showNormal();
        w->show();
        w->raise();
        w->activateWindow();
    } catch (...) {
    }
}

// ---- the browser ---------------------------------------------------------------------------

THelpBrowser::THelpBrowser(QWidget *Parent) : QTextBrowser(Parent)
{
    setObjectName(QStringLiteral("HelpBrowser"));
    // Links are followed by the window, which tells topics from outside addresses.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant THelpBrowser::loadResource(int Type, const QUrl &Name)
{
    try {
        const QString folder = HelpFolder();
        QUrl url = Name;
        // The trailing "/" makes "pic.png" resolve to ".../help/pic.png"; without it, resolved()
        // would replace the "help" segment.
        if (url.isRelative())
            url = QUrl::fromLocalFile(folder + u'/').resolved(url);
        if (!url.isLocalFile())
            return {};
        // canonicalFilePath resolves "..", "." and symbolic links, and it is empty for a path that
        // does not exist.
        const QString root = QFileInfo(folder).canonicalFilePath();
        const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
        // Adding "/" to the root keeps a sibling folder such as "/opt/help2" from passing as
        // inside "/opt/help".
        if (root.isEmpty() || path.isEmpty() || !path.startsWith(root + u'/') || !QFileInfo(path).isFile())
            return {};
        QFile file(path);
        if (file.size() > kMaxResourceBytes || !file.open(QIODevice::ReadOnly))
            return {};
        // The read is capped as well, in case the file grew after the size check.
        const QByteArray data = file.read(kMaxResourceBytes);
        // Pages and style sheets are returned as UTF-8 text; pictures are returned as raw bytes.
        if (Type == QTextDocument::HtmlResource || Type == QTextDocument::StyleSheetResource)
            return QString::fromUtf8(data);
        return data;
    } catch (...) {
        return {};
    }
}

// ---- the window ----------------------------------------------------------------------------

THelpWindow::THelpWindow(QWidget *Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("fHelp"));
    // Closing the main window ends the program even while help is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(760, 560);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    // Builds one flat tool button with a standard icon, stores it in the member passed by
    // reference, and adds it to the bar.
    auto button = [this, bar](QToolButton *&field, const char *name, QStyle::StandardPixmap icon, const QString &tip) {
        field = new QToolButton(this);
        field->setObjectName(QString::fromLatin1(name));
        field->setAutoRaise(true);
        field->setIcon(style()->standardIcon(icon));
        field->setToolTip(tip);
        bar->addWidget(field);
    };
    button(FBack, "btnBack", QStyle::SP_ArrowBack, Text(Menu[41], "Back"));
    button(FForward, "btnForward", QStyle::SP_ArrowForward, Text(Menu[43], "Forward"));
    button(FContents, "btnContents", QStyle::SP_DirHomeIcon, QStringLiteral("Contents"));
    bar->addStretch(1);
    layout->addLayout(bar);

    FBrowser = new THelpBrowser(this);
    layout->addWidget(FBrowser, 1);

    // Both stay disabled until the browser reports history in that direction.
    FBack->setEnabled(false);
    FForward->setEnabled(false);
    connect(FBack, &QToolButton::clicked, FBrowser, &QTextBrowser::backward);
    connect(FForward, &QToolButton::clicked, FBrowser, &QTextBrowser::forward);
    connect(FBrowser, &QTextBrowser::backwardAvailable, FBack, &QWidget::setEnabled);
    connect(FBrowser, &QTextBrowser::forwardAvailable, FForward, &QWidget::setEnabled);
    connect(FContents, &QToolButton::clicked, this, [this] { ShowTopic(QStringLiteral("main_about.htm")); });
    connect(FBrowser, &QTextBrowser::anchorClicked, this, &THelpWindow::FollowLink);
    // Back and forward change the source without going through ShowTopic, so the missing flag and
    // the title are reset here too.
    connect(FBrowser, &QTextBrowser::sourceChanged, this, [this] {
        FMissing = false;
        UpdateTitle();
    });
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
    UpdateTitle();
}

void THelpWindow::ShowTopic(const QString &Name)
{
    // "using_search.htm#filters" splits into topic "using_search.htm" and place "filters"; without
    // a "#", place is empty.
    const QString topic = Name.section(u'#', 0, 0);
    const QString place = Name.section(u'#', 1);
    const QString file = HelpTopicFile(topic);
    if (file.isEmpty()) {
        ShowMissing(topic);
        return;
    }
    QUrl url = QUrl::fromLocalFile(file);
    if (!place.isEmpty())
        url.setFragment(place);
    FBrowser->setSource(url, QTextDocument::HtmlResource);
    FMissing = false;
    UpdateTitle();
}

QString THelpWindow::CurrentTopic() const
{
    // FMissing is checked first because the not-found page is set as HTML and is not a file in the
    // folder.
    if (FMissing || !FBrowser->source().isLocalFile())
        return QString();
    return QFileInfo(FBrowser->source().toLocalFile()).fileName();
}

void THelpWindow::FollowLink(const QUrl &Link)
{
    const QString scheme = Link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        OpenURL(Link.toString());
        return;
    }
    // Relative links have an empty scheme and are handled as topics.
    if (!scheme.isEmpty() && scheme != QLatin1String("file"))
        return;  // no other kind of address is opened from help
    // A link that is only "#place" has no path and scrolls within the current page.
    if (Link.path().isEmpty()) {
        if (Link.hasFragment())
            FBrowser->scrollToAnchor(Link.fragment());
        return;
    }
    // Only the file name is kept, so "sub/x.htm" becomes "x.htm", and ShowTopic checks that name
    // against the folder again.
    const QString topic = QFileInfo(Link.path()).fileName();
    ShowTopic(Link.hasFragment() ? topic + u'#' + Link.fragment() : topic);
}

void THelpWindow::ShowMissing(const QString &Name)
{
    FMissing = true;
    // The name is escaped because it is inserted into HTML markup.
    const QString name = Name.isEmpty() ? QStringLiteral("(none)") : Name.toHtmlEscaped();
    FBrowser->setHtml(QStringLiteral("<html><head><title>Help topic not found</title></head><body>"
                                     "<h2>Help topic not found</h2>"
                                     "<p>The help topic <b>%1</b> is not installed.</p>"
                                     "<p>Help pages are read from the folder <tt>%2</tt>.</p>"
                                     "<p><a href=\"main_about.htm\">Contents</a></p></body></html>")
                          .arg(name, HelpFolder().toHtmlEscaped()));
    UpdateTitle();
}

void THelpWindow::UpdateTitle()
{
    const QString title = FBrowser->documentTitle();
    // For a page titled "Search", the title becomes "Search - " followed by the caption; an
    // untitled page shows the caption alone.
    setWindowTitle(title.isEmpty() ? HelpCaption() : title + QStringLiteral(" - ") + HelpCaption());
}
