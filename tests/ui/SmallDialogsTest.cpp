// The main window's small dialogs on their own, shown without a modal loop: what OK and
// Cancel of the settings change and what they make the window redo, which links the where
// dialog offers and what every way of closing it stores, the community buttons from their
// table, the about box's addresses, the pictures in a right-to-left interface, and the
// filling of language texts.
#include "tests/support/TestSupport.h"

#include "_shared_units/units/uWebAddresses.h"
#include "_shared_units/units/widgets/uBitmaps.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uGeneral.h"
#include "ui/uAbout.h"
#include "ui/uCommunity.h"
#include "ui/uDialogParts.h"
#include "ui/uSettingsDialog.h"
#include "ui/uWhere.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    TUrlRecorder()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "Open");
    }
    ~TUrlRecorder() override
    {
        for (const char *scheme : {"https", "http", "file", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl &Url) { Urls << Url; }
};

void Hover(QWidget *w, bool In)
{
    if (In) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
    }
}

QImage Argb(const QImage &i)
{
    return i.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class SmallDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("resources/Language")));
        SetLanguage(QStringLiteral("English"));
        ResetSettingsToDefaults();
        blnSearching = false;
    }
    void TearDown() override
    {
        blnSearching = false;
        blnRightToLeft = false;
        SetLanguage(QStringLiteral("English"));
        SetLanguageFolder(QString());
        ResetSettingsToDefaults();
    }
};

// ---- settings --------------------------------------------------------------------------------

// OK copies every box into its setting; the window redoes its preview or repaints its list
// only for a value that really differs from the one shown. Cancel copies nothing.
TEST_F(SmallDialogs, SettingsOkRedoesOnlyWhatChanged)
{
    struct Case {
        const char *Name;
        int ColourToggles, PreviewToggles;  // clicks on the two boxes of the first page
        bool MasterToggles;                  // the three boxes of the second page clicked once
        bool Ok;
        int Repaints, Previews;
    };
    const Case cases[] = {
        {"nothing changed", 0, 0, false, true, 0, 0},
        {"colour changed", 1, 0, false, true, 1, 0},
        {"preview changed", 0, 1, false, true, 0, 1},
        {"both changed", 1, 1, false, true, 1, 1},
        {"preview switched off and on again", 0, 2, false, true, 0, 0},
        {"wizard options only", 0, 0, true, true, 0, 0},
        {"everything changed, then Cancel", 1, 1, true, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ResetSettingsToDefaults();
        Main_EncryptedInColor = true;
        Main_PreviewInStatusBar = false;
        Master_ShowOnStartup = Master_Recovery_Remember = Master_AutoClose = false;
        TfSettings d;
        int repaints = 0, previews = 0;
        d.OnRepaintFileList = [&] { ++repaints; };
        d.OnChangePreview = [&] { ++previews; };
        d.show();
        ASSERT_TRUE(d.cbEncryptedInColor->isChecked());
        ASSERT_FALSE(d.cbPreviewInStatusBar->isChecked());
        for (int i = 0; i < c.ColourToggles; ++i)
            d.cbEncryptedInColor->click();
        for (int i = 0; i < c.PreviewToggles; ++i)
            d.cbPreviewInStatusBar->click();
        if (c.MasterToggles) {
            d.pcMain->setCurrentWidget(d.tsMaster);
            for (QCheckBox *b : {d.cbMasterShowOnStartup, d.cbMasterRemember, d.cbMasterAutoclose})
                b->click();
        }
        (c.Ok ? d.btnOk : d.btnCancel)->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), c.Ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(repaints, c.Repaints);
        EXPECT_EQ(previews, c.Previews);
        const bool saved = c.Ok;
        EXPECT_EQ(Main_EncryptedInColor, !(saved && c.ColourToggles % 2));
        EXPECT_EQ(Main_PreviewInStatusBar, saved && c.PreviewToggles % 2);
        EXPECT_EQ(Master_ShowOnStartup, saved && c.MasterToggles);
        EXPECT_EQ(Master_Recovery_Remember, saved && c.MasterToggles);
        EXPECT_EQ(Master_AutoClose, saved && c.MasterToggles);
    }
}

// Every show starts on the first page with the stored values, whatever the last one left.
TEST_F(SmallDialogs, SettingsShowTheStoredValuesOnTheFirstPage)
{
    Master_AutoClose = true;
    TfSettings d;
    d.show();
    d.pcMain->setCurrentWidget(d.tsMaster);
    d.cbMasterAutoclose->click();
    d.cbEncryptedInColor->click();
    d.btnCancel->click();
    Main_PreviewInStatusBar = false;  // changed elsewhere meanwhile
    d.show();
    EXPECT_EQ(d.pcMain->currentWidget(), d.tsMain);
    EXPECT_TRUE(d.cbMasterAutoclose->isChecked());
    EXPECT_TRUE(d.cbEncryptedInColor->isChecked());
    EXPECT_FALSE(d.cbPreviewInStatusBar->isChecked());
    // Esc is Cancel.
    d.cbPreviewInStatusBar->click();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d, &esc);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(Main_PreviewInStatusBar);
}

// ---- where are my files -----------------------------------------------------------------------

// Links by state: step 1 never has one; step 2 while there is a lost-and-found folder, step
// 3 while there are deep-analysis results, step 4 while no search runs. A question that is
// unset or fails counts as no.
TEST_F(SmallDialogs, WhereLinksFollowTheState)
{
    enum TAnswer { aUnset, aYes, aNo, aThrows };
    struct Case {
        const char *Name;
        TAnswer LostAndFound, DeepAnalyse;
        bool Searching;
        bool Links[TfWhere::BlockCount];
    };
    const Case cases[] = {
        {"nothing to go to, no search", aNo, aNo, false, {false, false, false, true}},
        {"nothing to go to, a search runs", aNo, aNo, true, {false, false, false, false}},
        {"lost and found only", aYes, aNo, false, {false, true, false, true}},
        {"deep results only", aNo, aYes, false, {false, false, true, true}},
        {"both, while a search runs", aYes, aYes, true, {false, true, true, false}},
        {"questions unset", aUnset, aUnset, false, {false, false, false, true}},
        {"questions that fail", aThrows, aThrows, false, {false, false, false, true}},
    };
    auto question = [](TAnswer a) -> std::function<bool()> {
        switch (a) {
        case aYes: return [] { return true; };
        case aNo: return [] { return false; };
        case aThrows: return []() -> bool { throw std::runtime_error("gone"); };
        case aUnset: break;
        }
        return {};
    };
    TfWhere d;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        d.OnGetLostAndFound = question(c.LostAndFound);
        d.OnGetDeepAnalyse = question(c.DeepAnalyse);
        blnSearching = c.Searching;
        d.show();
        QApplication::processEvents();
        for (int i = 0; i < TfWhere::BlockCount; ++i)
            EXPECT_EQ(d.InfoBlock(i).Link->isVisible(), c.Links[i]) << "step " << i + 1;
        d.close();
    }
}

// However the dialog closes, the where bar is stored as "don't show" leaves it; a link
// closes it with its action, every other way with none.
TEST_F(SmallDialogs, WhereClosesStoringTheBarAndTheChoice)
{
    enum TClose { cOk, cTitleBar, cEscape, cLostAndFound, cDeepAnalyse, cFind };
    struct Case {
        const char *Name;
        TClose How;
        bool DontShow;
        TWhereAction Action;
    };
    const Case cases[] = {
        {"OK, don't show checked", cOk, true, waNone},
        {"OK, don't show cleared", cOk, false, waNone},
        {"title-bar button, don't show checked", cTitleBar, true, waNone},
        {"title-bar button, don't show cleared", cTitleBar, false, waNone},
        {"Esc, don't show checked", cEscape, true, waNone},
        {"lost-and-found link", cLostAndFound, true, waSelectLostAndFound},
        {"deep-analysis link", cDeepAnalyse, false, waSelectDeepAnalyse},
        {"find link", cFind, true, waShowFindFile},
    };
    TfWhere d;
    d.OnGetLostAndFound = [] { return true; };
    d.OnGetDeepAnalyse = [] { return true; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        for (bool stored : {true, false}) {
            Main_WhereBar = stored;
            d.show();
            QApplication::processEvents();
            EXPECT_EQ(d.cbDontShow->isChecked(), !stored);
            EXPECT_EQ(d.WhereAction(), waNone);
            if (d.cbDontShow->isChecked() != c.DontShow)
                d.cbDontShow->click();
            switch (c.How) {
            case cOk: d.btnOk->click(); break;
            case cTitleBar: d.close(); break;
            case cEscape: {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&d, &esc);
                break;
            }
            case cLostAndFound: QTest::mouseClick(d.InfoBlock(1).Link, Qt::LeftButton); break;
            case cDeepAnalyse: QTest::mouseClick(d.InfoBlock(2).Link, Qt::LeftButton); break;
            case cFind: QTest::mouseClick(d.InfoBlock(3).Link, Qt::LeftButton); break;
            }
            EXPECT_FALSE(d.isVisible());
            EXPECT_EQ(Main_WhereBar, !c.DontShow);
            EXPECT_EQ(d.WhereAction(), c.Action);
        }
    }
}

TEST_F(SmallDialogs, WhereStepsNameTheirFolders)
{
    TfWhere d;
    EXPECT_EQ(d.windowTitle(), Menu[86]);
    const QString names[] = {WhereFiles[3], e_General[17], e_General[18], WhereFiles[4]};
    for (int i = 0; i < TfWhere::BlockCount; ++i)
        EXPECT_EQ(d.InfoBlock(i).Header->text(),
                  QString(WhereFiles[2]).replace(QLatin1String("%d"), QString::number(i + 1)).replace(QLatin1String("%s"), names[i]));
    EXPECT_TRUE(d.InfoBlock(1).Link->text().contains(e_General[17]));
    EXPECT_TRUE(d.InfoBlock(2).Link->text().contains(e_General[18]));
    EXPECT_FALSE(d.InfoBlock(2).Text->text().contains(QLatin1String("%s")));
}

// ---- community -------------------------------------------------------------------------------

// Buttons come from the table in its order; a row without a web address gets none, and a
// click opens exactly the row's address in the desktop's browser.
TEST_F(SmallDialogs, CommunityButtonsFromTheTable)
{
    const std::vector<TCommunityNetwork> table = {
        {QStringLiteral("First"), QStringLiteral("facebook"), QStringLiteral("https://example.org/first")},
        {QStringLiteral("No page"), QStringLiteral("googleplus"), QString()},
        {QStringLiteral("Script"), QStringLiteral("twitter"), QStringLiteral("javascript:alert(1)")},
        {QStringLiteral("Local"), QStringLiteral("linkedin"), QStringLiteral("file:///etc/passwd")},
        {QStringLiteral("No host"), QStringLiteral("vk"), QStringLiteral("https://")},
        {QStringLiteral("Plain"), QStringLiteral("vk"), QStringLiteral("http://example.org/plain?a=1")},
    };
    TfCommunity d(nullptr, table);
    d.show();
    ASSERT_EQ(d.Buttons.size(), table.size());
    const bool shown[] = {true, false, false, false, false, true};
    TUrlRecorder browser;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].Name.toStdString());
        TCommunityButton *b = d.Buttons[i];
        EXPECT_EQ(b->isVisible(), shown[i]);
        EXPECT_EQ(b->toolTip(), table[i].Name);
        EXPECT_EQ(b->size(), QSize(63, 69));
        if (!b->isVisible())
            continue;
        browser.Urls.clear();
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(browser.Urls.size(), 1);
        EXPECT_EQ(browser.Urls.front(), QUrl(table[i].Address));
    }
}

// The program's own table: every network has its pictures, the one without a page shows no
// button, and the mouse over a button shows its hover picture.
TEST_F(SmallDialogs, CommunityButtonsOfTheProgram)
{
    TfCommunity d;
    d.show();
    EXPECT_EQ(d.windowTitle(), QString(s_Community[2]).replace(QLatin1String("%s"), QLatin1String("Korvath")));
    int hidden = 0;
    for (TCommunityButton *b : d.Buttons) {
        SCOPED_TRACE(b->toolTip().toStdString());
        EXPECT_EQ(b->isVisible(), IsCommunityAddress(b->Network().Address));
        hidden += !b->isVisible();
        const QImage normal = b->pixmap().toImage();
        ASSERT_FALSE(normal.isNull()) << "picture missing";
        Hover(b, true);
        EXPECT_TRUE(b->IsHot());
        EXPECT_NE(Argb(b->pixmap().toImage()), Argb(normal));
        Hover(b, false);
        EXPECT_EQ(Argb(b->pixmap().toImage()), Argb(normal));
    }
    EXPECT_EQ(hidden, 1);  // Google+
}

// ---- about -----------------------------------------------------------------------------------

// The site and the support mailbox of the interface language; a click opens the site or
// the support page of that language, nothing else.
TEST_F(SmallDialogs, AboutLinksFollowTheLanguage)
{
    TfAbout d;
    TUrlRecorder browser;
    for (const char *language : {"English", "Italian", "Deutsch", "Spanish"}) {
        SCOPED_TRACE(language);
        SetLanguage(QString::fromLatin1(language));
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("About Plendor"));
        EXPECT_EQ(d.lblProduct->text(), QStringLiteral("Plendor 4.1"));
        EXPECT_EQ(d.lblWeb->text(), GetSiteDomain());
        EXPECT_EQ(d.lblSupport->text(), GetSupportMail());
        browser.Urls.clear();
        QTest::mouseClick(d.lblWeb, Qt::LeftButton);
        QTest::mouseClick(d.lblSupport, Qt::LeftButton);
        EXPECT_EQ(browser.Urls, (QList<QUrl>{QUrl(GetSiteLink()), QUrl(GetSupportPageURL())}));
        d.close();
    }
    EXPECT_EQ(d.lblSupport->text(), QStringLiteral("support@plendor.com"));
    SetLanguage(QStringLiteral("Italian"));
    d.show();
    EXPECT_NE(d.lblSupport->text(), QStringLiteral("support@plendor.com"));

    // The mouse over a link underlines it.
    EXPECT_FALSE(d.lblWeb->IsUnderlined());
    Hover(d.lblWeb, true);
    EXPECT_TRUE(d.lblWeb->IsUnderlined());
    Hover(d.lblWeb, false);
    EXPECT_FALSE(d.lblWeb->IsUnderlined());
}

// ---- pictures --------------------------------------------------------------------------------

// A right-to-left interface shows the banners and the where steps mirrored; the community
// buttons, which carry letters, as they are.
TEST_F(SmallDialogs, PicturesInARightToLeftInterface)
{
    auto mirrored = [](const QString &name) {
        QImage i = DialogPicture(name, false);
        FlipBitmap(i, true);
        return Argb(i);
    };
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        blnRightToLeft = rtl;
        TfAbout about;
        TfWhere where;
        TfCommunity community;
        const struct {
            QString Name;
            QImage Shown;
            bool Mirrors;
        } pictures[] = {
            {QStringLiteral("about"), about.imgMain->pixmap().toImage(), true},
            {QStringLiteral("where"), where.imgMain->pixmap().toImage(), true},
            {QStringLiteral("where-3"), where.InfoBlock(2).Picture->pixmap().toImage(), true},
            {QStringLiteral("community"), community.imgMain->pixmap().toImage(), true},
            {QStringLiteral("community-vk-normal"), community.Buttons.back()->pixmap().toImage(), false},
        };
        for (const auto &p : pictures) {
            SCOPED_TRACE(p.Name.toStdString());
            ASSERT_FALSE(p.Shown.isNull());
            const QImage expected = rtl && p.Mirrors ? mirrored(p.Name) : Argb(DialogPicture(p.Name, false));
            EXPECT_EQ(Argb(p.Shown), expected);
        }
        EXPECT_EQ(about.width(), about.imgMain->pixmap().width());
    }
}

// ---- texts -----------------------------------------------------------------------------------

TEST(DialogTexts, LanguageTextsTakeTheirArgumentsInOnePass)
{
    struct Case {
        QString Text;
        QStringList Args;
        QString Expected;
    };
    const Case cases[] = {
        {QStringLiteral("Step %d: %s"), {QStringLiteral("2"), QStringLiteral("Lost and found")},
         QStringLiteral("Step 2: Lost and found")},
        {QStringLiteral("Join the %s community"), {QStringLiteral("Korvath")}, QStringLiteral("Join the Korvath community")},
        // A translation without the place, or with one too many.
        {QStringLiteral("No place here"), {QStringLiteral("x")}, QStringLiteral("No place here")},
        {QStringLiteral("%s and %s"), {QStringLiteral("a")}, QStringLiteral("a and %s")},
        // An argument's own place stays as it is.
        {QStringLiteral("Folder \"%s\""), {QStringLiteral("50%s %d")}, QStringLiteral("Folder \"50%s %d\"")},
        {QStringLiteral("100%% of %s"), {QStringLiteral("it")}, QStringLiteral("100% of it")},
        {QStringLiteral("ends with %"), {}, QStringLiteral("ends with %")},
        {QStringLiteral("%x %s"), {QStringLiteral("a")}, QStringLiteral("%x a")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatText(c.Text, c.Args), c.Expected) << c.Text.toStdString();
}

}  // namespace

#include "SmallDialogsTest.moc"
