// The mail files of preview-mail.img previewed the way the window previews them: the volume
// analysed, each found file read through the engine and shown by the mail frame in the pane,
// with the decoding helper reading it.
#include "_shared_units/units/uFileChooser.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "preview/frames/uPreviewContact.h"
#include "preview/frames/uPreviewMail.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/uPreviewLink.h"
#include "preview/uThumbnailStore.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

#include "preview/text/uNoLinkBrowser.h"

using namespace plendor::test;

namespace {

// The disk image whose files the tests find and preview.
const QString kImage = QStringLiteral("preview-mail.img");

class MailFixtureTest : public ::testing::Test {
protected:
    // The engine is installed at most once per process, however often the suite is set up.
    static void SetUpTestSuite()
    {
        static bool installed = false;
        if (!installed)
            InstallEngine();
        installed = true;
    }
    void SetUp() override
    {
        // The image is built separately, so the tests skip rather than fail without it.
        if (!haveFixture(kImage))
            GTEST_SKIP() << "preview-mail.img fixture not built";
        // The mail frame reads messages through the decoding helper named by this variable.
        qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
        // English strings are loaded so status texts such as "Mail: 1    Total: 10,000  " compare
        // as written.
        SetLanguageFolder(sourcePath(QStringLiteral("resources/Language")));
        SetLanguage(QStringLiteral("English"));
        PreviewLink.ResetToDefaults();
        // Mounting, reading drive info and analysing fills Files.List, which Find searches.
        // blnAnalysing is set only around the analysis.
        ASSERT_TRUE(Drives.Mount(fixturePath(kImage)));
        ASSERT_EQ(Drives.Count(), 1);
        Drives.GetInfo(0, true, true, false);
        blnAnalysing = true;
        AnalyseDrive(0);
        blnAnalysing = false;
    }
    void TearDown() override
    {
        // Drops the chooser handler so a later test is not sent to this test's temporary
        // directory. It then clears the files and drive before closing the handle.
        SetFileChooserHandler(nullptr);
        SetLanguageFolder(QString());
        Files.Clear(0, true);
        Drives.Clear();
        CloseDriveHandle();
    }
    // A deleted short-named file has lost its first letter.
    static int Find(const QString &name, bool deleted)
    {
        // Returns the first non-folder entry whose deleted flag matches. A deleted name is
        // compared from its second letter, so "Inbox" finds a deleted "?nbox". Returns -1 when
        // nothing matches.
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFileInfo &f = Files.List[i].FileInfo;
            const bool same = deleted ? f.strName.mid(1) == name.mid(1) : f.strName == name;
            if (!f.blnFolder && f.blnDeleted == deleted && same)
                return int(i);
        }
        return -1;
    }
    // Pumps events in slices of up to 5 ms until Done holds or Ms ms pass. It checks Done once
    // more at the end, so a condition met on the last pass still counts.
    static bool WaitFor(const std::function<bool()> &Done, int Ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!Done() && t.elapsed() < Ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return Done();
    }
    // Previews the found file; the mail frame when it shows a mail, else nullptr.
    TfrPreviewMail *Preview(TfrPreview &Pane, const QString &Name, bool Deleted = false)
    {
        const int n = Find(Name, Deleted);
        // A missing file fails the test without stopping it; callers assert on the nullptr
        // returned.
        EXPECT_GE(n, 0) << Name.toStdString();
        if (n < 0)
            return nullptr;
        bool finished = false;
        // The callback captures the local flag by reference. It is reset before returning so it
        // never refers to a dead local.
        Pane.OnPreviewFinish = [&](int) { finished = true; };
        Pane.PreviewFile(n, false);
        EXPECT_TRUE(WaitFor([&] { return finished; })) << Name.toStdString();
        Pane.OnPreviewFinish = nullptr;
        TfrPreviewMail *frame = Pane.frPreview_main->frPreviewMail;
        // A file not shown in the mail frame counts as no mail, which SingleMessages expects for a
        // nullptr subject.
        if (Pane.frPreview_main->currentWidget() != frame)
            return nullptr;
        // The body fills in after the preview finishes, so the checks wait for it.
        EXPECT_TRUE(WaitFor([&] { return frame->IsBodyComplete(); })) << Name.toStdString();
        return frame;
    }
};

TEST_F(MailFixtureTest, SingleMessages)
{
    TfrPreview pane;
    struct Case {
        const char *name;
        bool deleted;
        const char *subject;  // nullptr: no mail
        const char *body;     // a part of the body shown
        QStringList attachments;
    } cases[] = {
        {"subject-only.eml", false, "Only a subject", "A body without", {}},
        {"no-headers.eml", false, nullptr, nullptr, {}},
        {"three-to.eml", false, "Three recipients", "Hello all three.", {}},
        {"alt-plain-first.eml", false, "alt-plain-first.eml", "HTML version.", {}},
        {"alt-html-first.eml", false, "alt-html-first.eml", "HTML version.", {}},
        {"attachments.eml", false, "Named text and two attachments", "The body of the message.",
         {"notes.txt", "data.bin", QString::fromUtf8("Отчёт за год.pdf")}},
        {"cyrillic.eml", true, "Отчёт", "Привет из КОИ-8.", {}},
        {"nested.eml", false, "Forward", "See the message below.", {"inner.txt"}},
        {"deep.eml", false, "1,000 nested multiparts", "", {}},
        {"content-file.eml", false, "Attachment kept in a file", "The attachment's content", {"hostname.txt"}},
    };
    for (const Case &c : cases) {
        TfrPreviewMail *frame = Preview(pane, QString::fromUtf8(c.name), c.deleted);
        if (!c.subject) {
            EXPECT_EQ(frame, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(frame, nullptr) << c.name;
        EXPECT_EQ(frame->edSubject->text(), QString::fromUtf8(c.subject)) << c.name;
        // Plain text and HTML bodies go to different views, so the expected part is searched in
        // both.
        const QString shown = frame->reMain->toPlainText() + frame->hvMain->toPlainText();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.body))) << c.name << ": " << shown.toStdString();
        QStringList names;
        for (int i = 0; i < frame->lvAttach->count(); ++i)
            names << frame->lvAttach->item(i)->text();
        EXPECT_EQ(names, c.attachments) << c.name;
    }
    // Previewed again on its own to read the To field, which must hold all three addresses.
    TfrPreviewMail *three = Preview(pane, QStringLiteral("three-to.eml"));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->edTo->text().count(QStringLiteral("@example.com")), 3);
}

// The usual HTML mail with a picture: alternative { plain, related { html, gif } }, its
// sender's name and address written as one encoded word. The HTML version shows with its
// picture, the sender reads as name and address in the pane and on the thumbnail.
TEST_F(MailFixtureTest, TheHtmlVersionShowsWithItsInlinePicture)
{
    TfrPreview pane;
    TfrPreviewMail *frame = Preview(pane, QStringLiteral("html-related.eml"));
    ASSERT_NE(frame, nullptr);
    const QString sender = QString::fromUtf8("Jörg Müller <joerg@example.com>");
    EXPECT_EQ(frame->edFrom->text(), sender);
    EXPECT_TRUE(frame->hvMain->isVisibleTo(frame));
    EXPECT_TRUE(frame->hvMain->toPlainText().contains(QStringLiteral("The HTML version with the logo:")))
        << frame->hvMain->toPlainText().toStdString();
    EXPECT_FALSE(frame->hvMain->toPlainText().contains(QStringLiteral("plain version")));
    // The inline picture is reached through its cid address, the same name the HTML refers to.
    const QImage logo =
        frame->hvMain->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("cid:logo.gif@example.com")))
            .value<QImage>();
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.size(), QSize(24, 16));
    EXPECT_EQ(logo.pixel(5, 5), qRgb(20, 160, 60));
    // The picture is laid out in the body, at its size.
    QTextDocument *doc = frame->hvMain->document();
    bool placed = false;
    // Walks every fragment of every block looking for an image format that names the cid address.
    // This shows the picture is laid out in the body rather than only loaded.
    for (QTextBlock b = doc->begin(); b != doc->end(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            placed = placed || it.fragment().charFormat().toImageFormat().name() == QStringLiteral("cid:logo.gif@example.com");
    EXPECT_TRUE(placed);

    // The thumbnail names the sender the same way.
    const int n = Find(QStringLiteral("html-related.eml"), false);
    ASSERT_GE(n, 0);
    TfrPreviewMail *thumbFrame = pane.frPreview_main->frPreviewMail;
    // The recipe is built from the mail frame, and Make gets the whole file read through the
    // preview link.
    const TThumbnailRecipe recipe = thumbFrame->ThumbnailRecipe(TPreviewTable::Mail, QStringLiteral("eml"));
    ASSERT_TRUE(recipe.Make);
    TPreviewInput input;
    input.Key = QStringLiteral("eml");
    input.Data = PreviewLink.GetFileData(n, 0, PreviewLink.GetFileSize(n));
    // A fresh token is never cancelled here, so Make runs to the end.
    plendor::CancelToken token;
    const TThumbnailContent t = recipe.Make(input, token);
    ASSERT_TRUE(t.Ok);
    EXPECT_TRUE(t.Text.contains(sender)) << t.Text.toStdString();
    // The raw encoded word must not survive into the thumbnail text.
    EXPECT_FALSE(t.Text.contains(QStringLiteral("=?utf-8?")));
}

TEST_F(MailFixtureTest, SavedAttachmentsEqualTheirSources)
{
    std::map<QString, QString> sha;
    // Expected hashes are keyed by the last path section, the bare file name.
    for (const FixtureEntry &e : ReadFixtureRecord(QStringLiteral("preview-mail")))
        sha[e.path.section(u'/', -1)] = e.sha;
    TfrPreview pane;
    QTemporaryDir dir;
    // Every save request is answered with the requested name inside the temporary directory, so no
    // dialog opens.
    SetFileChooserHandler([&](const TFileChooseRequest &r) -> QStringList { return {dir.filePath(r.FileName)}; });

    TfrPreviewMail *frame = Preview(pane, QStringLiteral("attachments.eml"));
    ASSERT_NE(frame, nullptr);
    // Attachment 1 is data.bin; its saved bytes must hash the same as the fixture's
    // attachment1.bin.
    EXPECT_TRUE(frame->SaveAttachment(1));
    QFile saved(dir.filePath(QStringLiteral("data.bin")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(saved.readAll(), QCryptographicHash::Sha256).toHex()),
              sha[QStringLiteral("attachment1.bin")]);

    // The part that names /etc/hostname has no content of its own: nothing is written.
    frame = Preview(pane, QStringLiteral("content-file.eml"));
    ASSERT_NE(frame, nullptr);
    // The save still reports success although no file is written.
    EXPECT_TRUE(frame->SaveAttachment(0));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("hostname.txt"))));
}

TEST_F(MailFixtureTest, Mailboxes)
{
    TfrPreview pane;
    // The mailbox is a deleted file, so Find matches it by all letters but the first.
    TfrPreviewMail *inbox = Preview(pane, QStringLiteral("Inbox"), true);
    ASSERT_NE(inbox, nullptr);
    QAbstractItemModel *model = inbox->lvHeaders->model();
    ASSERT_EQ(model->rowCount(), 3);  // neither "From here" nor the late "From:" splits a mail
    // Column 3 holds the subject. Row 0 is the third mail and row 2 the first, so the list runs
    // newest first.
    EXPECT_EQ(model->index(0, 3).data().toString(), "Third: the new logo");
    EXPECT_EQ(model->index(2, 3).data().toString(), "First: a From here line");
    EXPECT_TRUE(inbox->hvMain->toPlainText().contains("The new logo"));
    EXPECT_FALSE(inbox->hvMain->loadResource(QTextDocument::ImageResource, QUrl("cid:logo@example.com"))
                     .value<QImage>()
                     .isNull());

    TfrPreviewMail *archive = Preview(pane, QStringLiteral("Archive"));
    ASSERT_NE(archive, nullptr);
    // The mail shown is "Mail 09999", the last of the 10,000, and the status bar counts it as mail
    // 1.
    EXPECT_EQ(archive->lvHeaders->model()->rowCount(), 10000);
    EXPECT_EQ(archive->edSubject->text(), "Mail 09999");
    EXPECT_EQ(archive->sbMain->text(), "Mail: 1    Total: 10,000  ");
}

TEST_F(MailFixtureTest, Bases)
{
    TfrPreview pane;
    TfrPreviewMail *tbn = Preview(pane, QStringLiteral("messages.tbn"));
    ASSERT_NE(tbn, nullptr);
    ASSERT_EQ(tbn->lvHeaders->model()->rowCount(), 2);
    // Column 0 of a header row lists the attachment names joined by ", ".
    EXPECT_EQ(tbn->lvHeaders->model()->index(1, 0).data().toString(), "a.txt, b.pdf");
    EXPECT_EQ(tbn->edFrom->text(), QString::fromUtf8("Иван <ivan@example.ru>"));
    // The label saying there is no text is visible for this mail.
    EXPECT_FALSE(tbn->lblNoText->isHidden());

    TfrPreviewMail *tbb = Preview(pane, QStringLiteral("messages.tbb"));
    ASSERT_NE(tbb, nullptr);
    ASSERT_EQ(tbb->lvHeaders->model()->rowCount(), 2);
    // The base shows "Base two" with one attachment and a plain-text body.
    EXPECT_EQ(tbb->edSubject->text(), "Base two");
    EXPECT_EQ(tbb->lvAttach->count(), 1);
    EXPECT_EQ(tbb->reMain->toPlainText(), "With an attachment.");
}

TEST_F(MailFixtureTest, Contacts)
{
    TfrPreview pane;
    TfrPreviewContact *frame = pane.frPreview_main->frPreviewContact;
    // Like Preview but for the contact frame. It waits for the picture only when the contact frame
    // became current, and reports whether it did.
    auto show = [&](const QString &name) {
        const int n = Find(name, false);
        EXPECT_GE(n, 0) << name.toStdString();
        bool finished = false;
        pane.OnPreviewFinish = [&](int) { finished = true; };
        pane.PreviewFile(n, false);
        EXPECT_TRUE(WaitFor([&] { return finished; }));
        pane.OnPreviewFinish = nullptr;
        const bool shown = pane.frPreview_main->currentWidget() == frame;
        if (shown)
            EXPECT_TRUE(WaitFor([&] { return frame->IsPictureComplete(); }));
        return shown;
    };

    ASSERT_TRUE(show(QStringLiteral("ann.contact")));
    // A single contact hides the list of contacts.
    EXPECT_TRUE(frame->lvHeaders->isHidden());
    EXPECT_TRUE(frame->CardHtml().contains("Ann Lee"));
    EXPECT_TRUE(frame->CardHtml().contains("5 Work Street"));
    EXPECT_FALSE(frame->CardHtml().contains("9 Other Way"));
    EXPECT_FALSE(frame->ShowsPlaceholder());

    // The picture address names a file of this computer: it is never opened.
    ASSERT_TRUE(show(QStringLiteral("hostname-picture.contact")));
    EXPECT_TRUE(frame->ShowsPlaceholder());
    ASSERT_TRUE(show(QStringLiteral("hostname-picture.vcf")));
    EXPECT_TRUE(frame->ShowsPlaceholder());

    // This file is not shown as a contact.
    EXPECT_FALSE(show(QStringLiteral("entity.contact")));

    ASSERT_TRUE(show(QStringLiteral("people.vcf")));
    // Fatal mode stops the test on the first inconsistency the tester finds in the list model
    // during the steps below.
    QAbstractItemModelTester tester(frame->lvHeaders->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(frame->lvHeaders->count(), 3);
    EXPECT_FALSE(frame->lvHeaders->isHidden());
    EXPECT_EQ(frame->sbMain->text(), "Contact: 1    Total: 3  ");
    // Markup in a value shows as text.
    EXPECT_TRUE(frame->reMain->toPlainText().contains("Bob <b>Bold</b> Builder"));
    EXPECT_FALSE(frame->ShowsPlaceholder());
    // Selecting another row changes the contact shown and the card's text.
    frame->lvHeaders->setCurrentRow(1);
    EXPECT_EQ(frame->ShownContact(), 1);
    EXPECT_TRUE(frame->CardHtml().contains("Main St 1"));
    frame->lvHeaders->setCurrentRow(2);
    EXPECT_TRUE(frame->reMain->toPlainText().contains(QString::fromUtf8("Заметка")));
}

// The contact thumbnail is a card: the band with the contact's picture fitted into 40 x 40
// (corners rounded into the band, outlined) and its name, the fields below on the tile colour.
TEST_F(MailFixtureTest, ContactThumbnailsAreCards)
{
    TfrPreview pane;
    TfrPreviewContact *frame = pane.frPreview_main->frPreviewContact;
    // The band is expected in the shaded window colour.
    const QColor band = ToQColor(ShadeWindowColor());
    // Builds the card for a found file. When the recipe has no Make, it returns a default
    // TThumbnailContent.
    auto card = [&](const QString &name) {
        const int n = Find(name, false);
        EXPECT_GE(n, 0) << name.toStdString();
        const QString key = name.section(u'.', -1);
        const TThumbnailRecipe recipe = frame->ThumbnailRecipe(TPreviewTable::Contact, key);
        TPreviewInput input;
        input.Key = key;
        input.Data = PreviewLink.GetFileData(n, 0, PreviewLink.GetFileSize(n));
        plendor::CancelToken token;
        return recipe.Make ? recipe.Make(input, token) : TThumbnailContent{};
    };
    const TThumbnailContent ann = card(QStringLiteral("ann.contact"));
    ASSERT_TRUE(ann.Ok);
    ASSERT_FALSE(ann.Image.isNull());
    const QImage &i = ann.Image;
    EXPECT_TRUE(ann.Text.isEmpty());
    // The card is a square of DefaultThumbnailSide.
    EXPECT_EQ(i.size(), QSize(DefaultThumbnailSide, DefaultThumbnailSide));
    // A pixel near the right edge at y = 48 lies in the band; the bottom-right corner lies on the
    // tile colour.
    EXPECT_EQ(QColor(i.pixel(i.width() - 2, 48)), band);                    // the band
    EXPECT_EQ(QColor(i.pixel(i.width() - 2, i.height() - 2)), ThumbnailTileColor());  // below it
    // The picture (64 x 64 of one blue) fitted into 40 x 40 at (6, 6), its corners rounded.
    const QColor inside(i.pixel(26, 26));
    EXPECT_LT(std::abs(inside.red() - 40) + std::abs(inside.green() - 120) + std::abs(inside.blue() - 200), 12);
    // (6, 6) and (45, 45) are corners of the box; rounding leaves them in the band colour.
    EXPECT_EQ(QColor(i.pixel(6, 6)), band);
    EXPECT_EQ(QColor(i.pixel(45, 45)), band);
    // x = 5 and x = 46 are one pixel outside the box on either side.
    EXPECT_NE(QColor(i.pixel(5, 26)), inside);  // nothing of it left of the box
    EXPECT_NE(QColor(i.pixel(46, 26)), inside);

    // A picture named only by an address on the computer is never read: the placeholder.
    const TThumbnailContent local = card(QStringLiteral("hostname-picture.contact"));
    ASSERT_TRUE(local.Ok);
    const QColor placeholder(local.Image.pixel(8, 26));
    // The placeholder's red and blue must each lie near 0xE8, within 4 in total.
    EXPECT_LE(std::abs(placeholder.red() - 0xE8) + std::abs(placeholder.blue() - 0xE8), 4);

    EXPECT_FALSE(card(QStringLiteral("entity.contact")).Ok);
}

}  // namespace
