// Text laid out by Qt: the default provider the program and the decoding helper install at
// start-up answers a picture Qt's loader cannot read (an address, a missing file) blank, so
// the picture handler does not load the name itself, and the program's help still shows. It
// cannot stop Qt's loader from reading a local file it names (Qt asks a provider only after
// its loader): that is why text from outside is shown plain. A tip made by PlainToolTip shows
// its text as it stands, the markup as characters with its lines and spaces, and opens
// nothing, laid out in a document, a label or a tip.
#include "_shared_units/units/gui/uInertText.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "tests/support/BaitFolder.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>
#include <gtest/gtest.h>


namespace {

using plendor::test::TBaitFolder;

// Text cut into lines of TipColumns, as a tip shows a line with no place to break.
QString Wrapped(const QString &Text)
{
    QStringList lines;
    for (qsizetype i = 0; i < Text.size(); i += TipColumns)
        lines << Text.mid(i, TipColumns);
    return lines.join(u'\n');
}

// The lines a tip shows.
QStringList TipLines(const QString &Tip)
{
    QTextDocument doc;
    doc.setHtml(Tip);
    return doc.toPlainText().split(u'\n');
}

// The default provider the process had before, put back when the test ends.
class InertText : public ::testing::Test {
protected:
    void SetUp() override { FPrevious = QTextDocument::defaultResourceProvider(); }
    void TearDown() override { QTextDocument::setDefaultResourceProvider(FPrevious); }

    QTextDocument::ResourceProvider FPrevious;
};

// A picture the loader cannot read comes back blank, never empty (an empty one is loaded by
// its name), and a page naming addresses and missing files lays out.
TEST_F(InertText, APictureTheLoaderCannotReadIsBlank)
{
    InstallInertTextLayout();
    for (const char *name : {"http://127.0.0.1:9/x.png", "no such picture.png", "qrc:/nothing.png"}) {
        SCOPED_TRACE(name);
        QTextDocument doc;
        EXPECT_EQ(doc.resource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(name))).value<QImage>(),
                  BlankPicture());
        doc.setHtml(QStringLiteral("<img src=\"%1\">").arg(QString::fromLatin1(name)));
        EXPECT_GT(doc.size().width(), 0);
    }
}

// The help window reads its own pages from its own folder, with the guard as in the program.
TEST_F(InertText, TheHelpStillShowsItsPages)
{
    InstallInertTextLayout();
    SetHelpFolder(plendor::test::sourcePath(QStringLiteral("resources/help")));
    ShowHelpTopic(QStringLiteral("main_about.htm"));
    ASSERT_NE(HelpWindow(), nullptr);
    const QString shown = HelpWindow()->Browser()->toPlainText();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.contains(QStringLiteral("is not installed"))) << shown.toStdString();
    delete HelpWindow();
    SetHelpFolder(QString());
}

TEST(PlainToolTip, ShowsTheTextAsItStandsAndOpensNothing)
{
    TBaitFolder baits;
    ASSERT_TRUE(baits.Ok());
    const struct {
        const char *Name;
        QString Text;
        QString Shown;  // as the tip reads; empty: Text itself
    } cases[] = {
        {"markup", QStringLiteral("1.<img src=bait><img src=fifo>"), {}},
        {"entities", QStringLiteral("1.<img src=&#47;tmp&#47;fifo> &lt;b&gt; &amp;"), {}},
        {"the lines of a hint", QStringLiteral("Type: <img src=BAIT> File\r\nSize: 4 KB\nPrognosis: good\rend"),
         QStringLiteral("Type: <img src=BAIT> File\nSize: 4 KB\nPrognosis: good\nend")},
        {"runs of spaces", QStringLiteral("a    b\t<i>c</i>  "), {}},
        {"control characters", QStringLiteral("bell\aescape\x1b[31mred \u202Etxt.exe"), {}},
        {"a very long run", QString(5000, u'<'), Wrapped(QString(5000, u'<'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString tip = PlainToolTip(c.Text);
        EXPECT_TRUE(Qt::mightBeRichText(tip));
        QTextDocument doc;
        doc.setHtml(tip);
        EXPECT_EQ(doc.toPlainText().toStdString(), (c.Shown.isEmpty() ? c.Text : c.Shown).toStdString());
        QLabel label(tip);
        label.show();
        (void)label.grab();
        QToolTip::showText(QPoint(10, 10), tip);
        QToolTip::hideText();
        EXPECT_EQ(baits.Opened().join(u' ').toStdString(), "");
    }
    EXPECT_EQ(PlainToolTip(QString()), QString());
}

// A long line wraps where it may break, so a tip stays within the screen; what it says is kept
// whole, lines that fit are left as they are.
TEST(PlainToolTip, LongLinesWrapWithinTheBound)
{
    const QString reason = QStringLiteral(
        "Written, but its clusters 0x1A2B to 0x1A40 are claimed by other files: report-2024-final.docx holds them "
        "in its chain (from byte 40,960 on), old letter.txt read through the other copy of the FAT; the rest is "
        "read from a broken chain");
    const QString path = QStringLiteral("/media/card/") + QString(150, u'x') + QStringLiteral(".jpg");
    const QString wide = QString(80, QChar(0x6F22));  // 160 columns of ideographs
    const struct {
        const char *What;
        QString Text;
        int Lines;
        int MaxColumns;  // of a line
    } cases[] = {
        {"a reason between its words", QStringLiteral("Type: JPEG image\r\n") + reason, 4, TipColumns},
        {"a name with no place to break", path.mid(12), 2, TipColumns},
        {"a path breaks after a folder's separator first", path, 3, TipColumns},
        {"ideographs count two columns", wide, 2, TipColumns},
        {"a line of the bound exactly", QString(TipColumns, u'a'), 1, TipColumns},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QStringList lines = TipLines(PlainToolTip(c.Text));
        EXPECT_EQ(lines.size(), c.Lines) << lines.join(u'|').toStdString();
        for (const QString &line : lines) {
            int columns = 0;
            for (QChar ch : line)
                columns += ch.unicode() >= 0x1100 ? 2 : 1;
            EXPECT_LE(columns, c.MaxColumns) << line.toStdString();
            EXPECT_FALSE(line.startsWith(u' ') || line.endsWith(u' ')) << line.toStdString();
        }
        // Only blanks a break fell on are gone.
        QString text = c.Text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(lines.join(QString()).remove(u' ').toStdString(), text.remove(u'\n').remove(u' ').toStdString());
    }
    // The words stay whole: every line of the reason ends at the end of one of its words.
    for (const QString &line : TipLines(PlainToolTip(reason)))
        EXPECT_TRUE(reason.contains(line + u' ') || reason.endsWith(line)) << line.toStdString();
    // And the tip is well within a 1,600-pixel screen in the tip's own font.
    QLabel tip(PlainToolTip(reason));
    tip.setFont(QToolTip::font());
    tip.setWordWrap(true);  // as a tip of rich text is laid out
    EXPECT_LT(tip.sizeHint().width(), 800);
}

}  // namespace
