// The view of untrusted rich text loads nothing by itself: a document's picture or style
// sheet naming a local file or a web address gets nothing unless a resolver answers it.
#include "preview/text/uNoLinkBrowser.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

TEST(NoLinkBrowserTest, LoadsNoResourceWithoutAResolver)
{
    TNoLinkBrowser browser;
    const QUrl local = QUrl::fromLocalFile(plendor::test::sourcePath(QStringLiteral("CMakeLists.txt")));
    for (const QUrl &url : {local, QUrl(QStringLiteral("http://example.invalid/a.png")), QUrl(QStringLiteral("a.png"))})
        for (int type : {int(QTextDocument::ImageResource), int(QTextDocument::StyleSheetResource),
                         int(QTextDocument::HtmlResource)})
            EXPECT_FALSE(browser.loadResource(type, url).isValid()) << url.toString().toStdString();
}

TEST(NoLinkBrowserTest, AskTheResolverForTheDocumentsPictures)
{
    TNoLinkBrowser browser;
    QList<QUrl> asked;
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    browser.SetResourceResolver([&](int type, const QUrl &url) -> QVariant {
        asked << url;
        return type == QTextDocument::ImageResource && url == QUrl(QStringLiteral("cid:part1")) ? QVariant(red) : QVariant();
    });
    browser.setHtml(QStringLiteral("<p>x<img src=\"cid:part1\"><img src=\"file:///etc/hostname\"></p>"));
    browser.resize(200, 100);
    browser.grab();  // painting loads the pictures
    EXPECT_TRUE(asked.contains(QUrl(QStringLiteral("cid:part1"))));
    EXPECT_TRUE(asked.contains(QUrl(QStringLiteral("file:///etc/hostname"))));
    EXPECT_FALSE(browser.openLinks());
    EXPECT_FALSE(browser.openExternalLinks());
    EXPECT_TRUE(browser.isReadOnly());
}

}  // namespace
