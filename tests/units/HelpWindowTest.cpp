// The help window: every topic the program's windows open has a page of its own, the pages
// link only to pages and pictures that are there, a missing topic says so (and the next topic
// shows again), nothing outside the help folder is read, outside addresses go to the desktop
// only when clicked, and over a modal dialog the help window is not blocked by it.
#include "tests/support/TestSupport.h"

#include "_shared_units/units/widgets/uHelpWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// What the desktop was asked to open.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    // The URLs the handler received, in order.
    QList<QUrl> Urls;
public slots:
    // A slot, so that QDesktopServices::setUrlHandler can call it by the name "Open". Q_OBJECT
    // needs the .moc include at the end of this file.
    void Open(const QUrl &Url) { Urls << Url; }
};

// The topics that the program's windows open by name.
const char *const kTopics[] = {
    "main_about.htm",          "using_properties.htm",       "using_file_beginning.htm",
    "using_search.htm",        "using_content_aware.htm",    "using_hex_editor.htm",
    "using_find_partitions.htm", "using_disk_images.htm",    "master_introduction.htm",
    "master_choose_drive.htm", "master_analyse_type.htm",    "master_file_types.htm",
    "master_options.htm",      "master_reanalyse.htm",       "master_result.htm",
    "rec.htm",                 "rec_hard_disk.htm",          "rec_burn_select_device.htm",
    "rec_burn_options.htm",    "rec_burn_multisession.htm",  "rec_burn_file_selection.htm",
    "rec_iso_file_selection.htm", "rec_iso_options.htm",     "rec_ftp_rec_options.htm",
    "rec_ftp_file_selection.htm", "rec_ftp_options.htm",     "rec_ftp_client.htm",
};

// Text found only on the page shown for a missing topic.
const QString kMissingText = QStringLiteral("is not installed");

class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override { SetHelpFolder(plendor::test::sourcePath(QStringLiteral("resources/help"))); }
    // Deleting the window makes every test start without one. Clearing the folder undoes SetUp.
    void TearDown() override
    {
        delete HelpWindow();
        SetHelpFolder(QString());
    }

    // Plain text of the page now shown, or empty when no help window exists.
    static QString Shown() { return HelpWindow() ? HelpWindow()->Browser()->toPlainText() : QString(); }
};

TEST_F(HelpWindowTest, EveryTopicTheProgramOpensHasItsOwnPage)
{
    QStringList titles;
    for (const char *topic : kTopics) {
        SCOPED_TRACE(topic);
        ShowHelpTopic(QString::fromLatin1(topic));
        ASSERT_NE(HelpWindow(), nullptr);
        EXPECT_TRUE(HelpWindow()->isVisible());
        EXPECT_EQ(HelpWindow()->CurrentTopic(), QString::fromLatin1(topic));
        EXPECT_FALSE(Shown().contains(kMissingText));
        const QString title = HelpWindow()->Browser()->documentTitle();
        EXPECT_FALSE(title.isEmpty());
        EXPECT_TRUE(HelpWindow()->windowTitle().startsWith(title));
        titles << title;
    }
    // Each window has a page about itself, not a copy of another's.
    titles.removeDuplicates();
    // Each page title must be unique: after duplicates are removed, one title per topic must
    // remain.
    EXPECT_EQ(titles.size(), int(std::size(kTopics)));
}

TEST_F(HelpWindowTest, PagesLinkOnlyToPagesAndPicturesThatAreThere)
{
    const QDir folder(HelpFolder());
    const QStringList pages = folder.entryList({QStringLiteral("*.htm")}, QDir::Files);
    // At least one page must exist for each topic; the loop then checks the links of every .htm
    // page, not only those pages.
    ASSERT_GE(pages.size(), int(std::size(kTopics)));
    static const QRegularExpression reference(QStringLiteral("(href|src)=\"([^\"]*)\""));
    for (const QString &page : pages) {
        SCOPED_TRACE(page.toStdString());
        const QString html = QString::fromUtf8(plendor::test::readWholeFile(folder.filePath(page)));
        EXPECT_TRUE(html.contains(QLatin1String("<title>")));
        for (auto m = reference.globalMatch(html); m.hasNext();) {
            const QString target = m.next().captured(2);
            SCOPED_TRACE(target.toStdString());
            // Outside addresses are skipped: they are never files in the help folder.
            if (target.startsWith(QLatin1String("https://")) || target.startsWith(QLatin1String("mailto:")))
                continue;
            // The link is split at the first '#'. For example, "using_search.htm#fields" gives the
            // file "using_search.htm" and the place "fields", while "#top" gives an empty file,
            // which means the same page.
            const QString file = target.section(u'#', 0, 0);
            const QString place = target.section(u'#', 1);
            const QString targetPage = file.isEmpty() ? page : file;
            ASSERT_TRUE(QFileInfo(folder.filePath(targetPage)).isFile());
            if (!place.isEmpty()) {
                const QString other = QString::fromUtf8(plendor::test::readWholeFile(folder.filePath(targetPage)));
                // A place must exist on its target page as an id or a name attribute.
                EXPECT_TRUE(other.contains(QStringLiteral("id=\"%1\"").arg(place))
                            || other.contains(QStringLiteral("name=\"%1\"").arg(place)));
            }
        }
    }
}

TEST_F(HelpWindowTest, MissingOrUnsafeNamesShowTheMissingTopicPage)
{
    const struct {
        const char *Name;
        bool NameShown;  // the page names what was asked for
    } cases[] = {
        {"no_such_topic.htm", true},
        {"main_about", true},                          // no page without its extension
        {"../Language/English.lng", false},           // out of the folder
        {"/etc/passwd", false},
        {"main_about.htm/../main_about.htm", false},  // only plain names
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case starts from a real page, so the missing-topic page has to replace something
        // that was shown.
        ShowHelpTopic(QStringLiteral("main_about.htm"));
        ASSERT_EQ(HelpWindow()->CurrentTopic(), QStringLiteral("main_about.htm"));
        ShowHelpTopic(QString::fromUtf8(c.Name));
        EXPECT_TRUE(HelpWindow()->CurrentTopic().isEmpty());
        EXPECT_TRUE(Shown().contains(kMissingText));
        if (c.NameShown)
            EXPECT_TRUE(Shown().contains(QString::fromUtf8(c.Name)));
        // Nothing from a system file read through the name may appear in the page.
        EXPECT_FALSE(Shown().contains(QLatin1String("root:")));
        // The topic shown before comes back when asked for again, not the missing page.
        ShowHelpTopic(QStringLiteral("main_about.htm"));
        EXPECT_EQ(HelpWindow()->CurrentTopic(), QStringLiteral("main_about.htm"));
        EXPECT_FALSE(Shown().contains(kMissingText));
    }
}

TEST_F(HelpWindowTest, ResourcesComeOnlyFromTheHelpFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir root(dir.path());
    ASSERT_TRUE(root.mkdir(QStringLiteral("help")));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(root.filePath(QStringLiteral("help/pic.png"))));
    ASSERT_TRUE(picture.save(root.filePath(QStringLiteral("outside.png"))));
    // A link inside the help folder points to a file outside it.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside.png")), root.filePath(QStringLiteral("help/link.png"))));
    {
        QFile big(root.filePath(QStringLiteral("help/big.png")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // resize makes a 9 MiB file without writing its bytes, larger than the loader accepts.
        ASSERT_TRUE(big.resize(9 * 1024 * 1024));
    }
    SetHelpFolder(root.filePath(QStringLiteral("help")));

    THelpBrowser browser;
    const struct {
        QUrl Url;
        bool Loaded;
    } cases[] = {
        {QUrl(QStringLiteral("pic.png")), true},
        {QUrl::fromLocalFile(root.filePath(QStringLiteral("help/pic.png"))), true},
        {QUrl(QStringLiteral("../outside.png")), false},
        {QUrl::fromLocalFile(root.filePath(QStringLiteral("outside.png"))), false},
        {QUrl(QStringLiteral("link.png")), false},  // a link that leads out of the folder
        {QUrl(QStringLiteral("big.png")), false},   // no help picture is that large
        {QUrl(QStringLiteral("missing.png")), false},
        {QUrl(QStringLiteral("http://example.com/pic.png")), false},
        {QUrl(QStringLiteral("https://example.com/pic.png")), false},
        {QUrl(QStringLiteral("qrc:/pic.png")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Url.toString().toStdString());
        // loadResource returns an invalid QVariant when it refuses or cannot read a resource.
        EXPECT_EQ(browser.loadResource(QTextDocument::ImageResource, c.Url).isValid(), c.Loaded);
    }
}

TEST_F(HelpWindowTest, ClickedLinksOpenTopicsOrGoToTheDesktop)
{
    TUrlRecorder desktop;
    // The recorder stands in for the desktop for all five schemes, so no real program is started.
    // The handlers are removed at the end.
    for (const char *scheme : {"http", "https", "mailto", "file", "ftp"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "Open");
    const struct {
        const char *Link;
        const char *Topic;   // shown afterwards; empty: the missing-topic page
        bool Desktop;        // handed to the desktop
    } cases[] = {
        {"https://www.plendor.com/support.php", "main_about.htm", true},
        {"mailto:support@plendor.com", "main_about.htm", true},
        {"using_search.htm", "using_search.htm", false},
        {"using_search.htm#fields", "using_search.htm", false},
        {"ftp://example.com/file", "main_about.htm", false},
        {"file:///etc/passwd", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Link);
        ShowHelpTopic(QStringLiteral("main_about.htm"));
        // Cleared for each case, so each case counts only its own hand-over.
        desktop.Urls.clear();
        HelpWindow()->FollowLink(QUrl(QString::fromLatin1(c.Link)));
        EXPECT_EQ(HelpWindow()->CurrentTopic(), QString::fromLatin1(c.Topic));
        EXPECT_EQ(desktop.Urls.size(), c.Desktop ? 1 : 0);
        if (c.Desktop && !desktop.Urls.isEmpty())
            EXPECT_EQ(desktop.Urls.front(), QUrl(QString::fromLatin1(c.Link)));
    }
    for (const char *scheme : {"http", "https", "mailto", "file", "ftp"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST_F(HelpWindowTest, OverAModalDialogHelpIsTheWindowInFront)
{
    QDialog dialog;
    dialog.setModal(true);
    bool helpInFront = false;
    // A zero timer fires only once exec() is running its own event loop, so help is opened while
    // the modal dialog is up. Help must then be the active modal widget.
    QTimer::singleShot(0, &dialog, [&] {
        ShowHelpTopic(QStringLiteral("using_properties.htm"));
        helpInFront = HelpWindow() && QApplication::activeModalWidget() == HelpWindow();
        if (HelpWindow())
            HelpWindow()->close();  // closing help gives the dialog back
        // Accepting the dialog on a later timer tick ends exec(); the test could not continue
        // without it.
        QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
    });
    dialog.exec();
    EXPECT_TRUE(helpInFront);
    // Without a modal dialog it is an ordinary window again.
    ShowHelpTopic(QStringLiteral("main_about.htm"));
    ASSERT_NE(HelpWindow(), nullptr);
    // Opened with no modal dialog up, help is an ordinary window and no widget is modal.
    EXPECT_EQ(HelpWindow()->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace

#include "HelpWindowTest.moc"
