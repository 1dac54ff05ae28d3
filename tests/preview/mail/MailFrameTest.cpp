// The mail frame in the pane, with the real decoding helper: the list's order and status,
// single messages, an HTML body whose pictures come only from the mail's own attachments
// (nothing is fetched from the network), and saving attachments through the file chooser.
#include "_shared_units/units/uFileChooser.h"
#include "_shared_units/units/uMessages.h"
#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "preview/frames/uAttachmentName.h"
#include "preview/frames/uMailListModel.h"
#include "preview/frames/uPreviewMail.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/text/uNoLinkBrowser.h"
#include "preview/uPreviewLink.h"
#include "tests/preview/MemoryFoundFiles.h"
#include "tests/support/BaitFolder.h"
#include "tests/support/Wait.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QToolButton>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeView>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Encodes a 4×4 image filled with one colour as PNG bytes in memory; the tests base64 these into
// attachments and later compare one decoded pixel against the colour, so each picture must have
// its own colour.
QByteArray Png(QRgb colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds one mbox entry: a "From " separator line, three headers, then the body "body of
// <subject>" and a blank line. The trailing blank line lets entries be concatenated directly into
// one mailbox.
QByteArray MboxMail(const QByteArray &subject)
{
    return "From x@example.com Sat Jan  1 00:00:00 2000\nFrom: x@example.com\nTo: y@example.com\nSubject: " + subject
        + "\n\nbody of " + subject + "\n\n";
}

// A TCP listener on the loopback that counts who connected to it.
class TListener {
public:
    // Binds to the loopback on port 0, so the system chooses a free port, which getsockname then
    // reads back. If any step fails, FPort stays 0; the pictures test checks for this with
    // ASSERT_GT before building its URLs.
    TListener()
    {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The && chain runs each call only when the one before it succeeded, so a failed socket
        // never reaches bind, and a failed bind never reaches listen.
        if (FFd >= 0 && ::bind(FFd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(FFd, 8) == 0
            && ::getsockname(FFd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            FPort = ntohs(a.sin_port);
    }
    ~TListener()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    int Port() const { return FPort; }
    // Accepts and closes pending connections until accept fails. Because the socket is
    // non-blocking, accept returns -1 at once when the queue is empty, so this counts only
    // connections already made and never waits. Each call drains the queue. With FFd at -1, accept
    // fails immediately and the count is 0.
    int Connections()
    {
        int n = 0;
        for (int c; (c = ::accept(FFd, nullptr, nullptr)) >= 0; ++n)
            ::close(c);
        return n;
    }

private:
    // Stays -1 when socket() fails; the destructor closes the descriptor only when it is
    // non-negative.
    int FFd = -1;
    int FPort = 0;
};

// The MemoryFoundFiles base supplies AddFile, which registers in-memory contents under a name and
// returns the number that TfrPreview::PreviewFile takes.
class MailFrameTest : public ::testing::Test, protected previewtest::MemoryFoundFiles {
protected:
    // Puts the preview into English so the expected status-bar texts match. It also installs a
    // message handler that answers every request with a default button, so no dialog waits for a
    // user. The previous handler is kept for TearDown.
    void SetUp() override
    {
        SetUpPreviewInEnglish();
        FPreviousMessages = SetMessageHandler([](const TMsgRequest &) { return TMsgButton{}; });
    }
    // Undoes SetUp in reverse order and first drops any file-chooser handler a test installed;
    // those lambdas capture the test's locals by reference, and those locals are gone once the
    // test ends.
    void TearDown() override
    {
        SetFileChooserHandler(nullptr);
        SetMessageHandler(FPreviousMessages);
        TearDownPreviewInEnglish();
    }
    // Pumps events until Done holds; the failure names the condition and the bound.
    static ::testing::AssertionResult WaitFor(const std::function<bool()> &Done, int Ms = 60000)
    {
        // Gives a generic description and a one-minute default bound, so callers pass only the
        // condition.
        return plendor::test::WaitFor("the condition", Done, Ms);
    }
    // Previews the file and waits until the shown mail's body is complete.
    TfrPreviewMail *Preview(TfrPreview &Pane, int File)
    {
        // The finish callback is set before PreviewFile so that a finish reported during the call
        // is not missed. It is cleared afterwards because it captures the local finished by
        // reference. The body is awaited separately because the preview can finish before the body
        // is complete.
        int finished = -1;
        Pane.OnPreviewFinish = [&](int n) { finished = n; };
        Pane.PreviewFile(File, false);
        EXPECT_TRUE(WaitFor([&] { return finished == File; }));
        Pane.OnPreviewFinish = nullptr;
        // The mail frame is checked to be the stacked widget's current page, which shows that the
        // file was recognised as mail.
        TfrPreviewMail *frame = Pane.frPreview_main->frPreviewMail;
        EXPECT_EQ(Pane.frPreview_main->currentWidget(), frame);
        EXPECT_TRUE(WaitFor([&] { return frame->IsBodyComplete(); }));
        return frame;
    }
    TMsgHandler FPreviousMessages;
};

// The mailbox holds first, second and third in file order. The list puts the last entry on row 0,
// and column 3 holds the subject. ShownMail() counts in file order (third is 2), while the status
// bar counts list rows from 1 ("Mail: 1").
TEST_F(MailFrameTest, MailboxListsNewestOnTop)
{
    TfrPreview pane;
    const int n = AddFile(QStringLiteral("Inbox"), MboxMail("first") + MboxMail("second") + MboxMail("third"));
    TfrPreviewMail *frame = Preview(pane, n);
    // With Fatal reporting, the tester checks the model's consistency on every change for as long
    // as it lives, which is the rest of the test.
    QAbstractItemModelTester tester(frame->lvHeaders->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModel *model = frame->lvHeaders->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, 3).data().toString(), "third");
    EXPECT_EQ(model->index(2, 3).data().toString(), "first");
    EXPECT_EQ(frame->ShownMail(), 2);
    EXPECT_EQ(frame->edSubject->text(), "third");
    EXPECT_EQ(frame->reMain->toPlainText(), "body of third");
    EXPECT_EQ(frame->sbMain->text(), "Mail: 1    Total: 3  ");
    EXPECT_FALSE(frame->lvHeaders->isHidden());

    // Row 2 is the oldest entry, so the shown mail becomes file index 0 and the status bar reads
    // "Mail: 3". The wait also needs IsBodyComplete, because the body of the new selection arrives
    // asynchronously.
    frame->lvHeaders->setCurrentIndex(model->index(2, 0));
    ASSERT_TRUE(WaitFor([&] { return frame->IsBodyComplete() && frame->ShownMail() == 0; }));
    EXPECT_EQ(frame->reMain->toPlainText(), "body of first");
    EXPECT_EQ(frame->sbMain->text(), "Mail: 3    Total: 3  ");
}

// A sender that looks like markup naming a file and a FIFO of the working folder: the list's
// hint shows it as characters and nothing is opened.
TEST_F(MailFrameTest, ASenderThatLooksLikeMarkupIsTextInItsHint)
{
    // The test stops at once if the folder of bait files cannot be prepared; Opened() later lists
    // whichever of them were opened.
    plendor::test::TBaitFolder baits;
    ASSERT_TRUE(baits.Ok());
    TfrPreview pane;
    // The pane is sized and shown so that visualRect gives a real cell and a tooltip can actually
    // appear.
    pane.resize(700, 500);
    pane.show();
    const QByteArray sender = "<img src=bait><img src=fifo>";
    const int n = AddFile(QStringLiteral("Inbox"),
                          "From x@example.com Sat Jan  1 00:00:00 2000\nFrom: \"" + sender + "\" <a@example.com>\nSubject: one\n\nbody\n\n"
                              + MboxMail("two"));
    TfrPreviewMail *frame = Preview(pane, n);
    QTreeView *list = frame->lvHeaders;
    QModelIndex from;
    // Scans column 1, the sender column, for the row whose text contains the raw markup. Finding
    // it already shows that the list keeps the tags as text.
    for (int row = 0; row < list->model()->rowCount() && !from.isValid(); ++row)
        if (list->model()->index(row, 1).data().toString().contains(QString::fromLatin1(sender)))
            from = list->model()->index(row, 1);
    ASSERT_TRUE(from.isValid());
    list->scrollTo(from);
    const QPoint at = list->visualRect(from).center();
    // Synthesises the tooltip request at the cell's centre, giving both the viewport-local and the
    // global position; sendEvent delivers it synchronously, so the tooltip is up when the next
    // line checks it.
    QHelpEvent rest(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &rest);
    ASSERT_TRUE(QToolTip::isVisible());
    // The tooltip text is parsed as HTML before comparing. If the hint had built the sender into
    // its markup unescaped, the img tags would drop out of the plain text and the contains check
    // would fail.
    QTextDocument read;
    read.setHtml(QToolTip::text());
    EXPECT_TRUE(read.toPlainText().contains(QString::fromLatin1(sender))) << read.toPlainText().toStdString();
    QToolTip::hideText();
    // Joining the names gives an empty string only when nothing was opened; on failure, the
    // message shows what was opened.
    EXPECT_EQ(baits.Opened().join(u' ').toStdString(), "") << "the hint opened what the sender names";
}

TEST_F(MailFrameTest, SingleMessageShowsAtOnce)
{
    TfrPreview pane;
    // A lone message without an mbox separator line; the frame shows it directly, with the header
    // list and status bar hidden.
    const int n = AddFile(QStringLiteral("note.eml"),
                          "From: \"<b>Ann</b>\" <ann@example.com>\r\nTo: a@x, b@x, c@x\r\nSubject: hi\r\n\r\nhello\r\n");
    TfrPreviewMail *frame = Preview(pane, n);
    EXPECT_TRUE(frame->lvHeaders->isHidden());
    EXPECT_TRUE(frame->sbMain->isHidden());
    EXPECT_EQ(frame->reMain->toPlainText(), "hello");
    EXPECT_EQ(frame->edTo->text(), "a@x, b@x, c@x");  // Format(50, [Format(50, [A, B]), C])
    // The display name keeps its angle-bracket tags as literal characters.
    EXPECT_TRUE(frame->edFrom->text().contains("<b>Ann</b>"));
    EXPECT_TRUE(frame->lvAttach->isHidden());
}

TEST_F(MailFrameTest, HtmlPicturesOnlyFromTheMail)
{
    // Any attempt by the view to fetch a remote stylesheet or picture would show up as a
    // connection to this listener.
    TListener listener;
    ASSERT_GT(listener.Port(), 0);
    const QByteArray remote = "http://127.0.0.1:" + QByteArray::number(listener.Port());
    // The body refers to the mail's second picture by cid, to a cid that matches no part, to a
    // local file and to two remote URLs, so each way of reaching an outside resource is exercised.
    const QByteArray html = "<html><head><link rel=\"stylesheet\" href=\"" + remote + "/s.css\"></head><body>"
        "<p>look</p><img src=\"cid:second@x\"><img src=\"" + remote + "/a.png\"><img src=\"cid:unknown\">"
        "<img src=\"file:///etc/hostname\"></body></html>";
    // The two attachments are blue then red. The body names the second one, so a lookup by
    // position rather than by Content-Id would return blue and fail the red check.
    const QByteArray mail =
        "From: a@example.com\r\nSubject: pictures\r\nContent-Type: multipart/related; boundary=\"R\"\r\n\r\n"
        "--R\r\nContent-Type: text/html\r\n\r\n" + html + "\r\n"
        "--R\r\nContent-Type: image/png; name=\"blue.png\"\r\nContent-Id: <first@x>\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" + Png(qRgb(0, 0, 255)).toBase64() + "\r\n"
        "--R\r\nContent-Type: image/png; name=\"red.png\"\r\nContent-Id: <second@x>\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" + Png(qRgb(255, 0, 0)).toBase64() + "\r\n--R--\r\n";
    TfrPreview pane;
    TfrPreviewMail *frame = Preview(pane, AddFile(QStringLiteral("pictures.eml"), mail));
    EXPECT_TRUE(frame->hvMain->toPlainText().contains("look"));

    // Calls loadResource directly to get exactly what the browser would receive for that
    // reference.
    const QImage second = frame->hvMain->loadResource(QTextDocument::ImageResource, QUrl("cid:second@x")).value<QImage>();
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second.pixel(0, 0), qRgb(255, 0, 0));
    // Unmatched references get nothing, not the next attachment in line.
    for (const char *ref : {"cid:unknown", "file:///etc/hostname"})
        EXPECT_FALSE(frame->hvMain->loadResource(QTextDocument::ImageResource, QUrl(ref)).isValid()) << ref;
    // The remote URL yields nothing either; any attempt to fetch it would be counted by the
    // listener below.
    EXPECT_FALSE(frame->hvMain->loadResource(QTextDocument::ImageResource, QUrl(remote + "/a.png")).isValid());
    // Pumps events for about 300 ms so that a network request started by the view has time to
    // reach the listener before the count is taken.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(listener.Connections(), 0);
}

TEST_F(MailFrameTest, SaveAllStopsAtTheFirstCancel)
{
    // Built with an explicit length, so the leading NUL and the 0xFF byte are kept; this makes the
    // saved file a binary round trip.
    const QByteArray first("\x00\x01\x02\xFF first", 10);
    // The first attachment's name climbs out of the folder with "..", and the proposed name drops
    // that path. The third attachment exists to show that saving stops before it is reached.
    const QByteArray mail =
        "From: a@example.com\r\nSubject: three\r\nContent-Type: multipart/mixed; boundary=\"M\"\r\n\r\n"
        "--M\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
        "--M\r\nContent-Type: application/octet-stream; name=\"../../.bashrc\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + first.toBase64() + "\r\n"
        "--M\r\nContent-Type: text/plain; name=\"two.txt\"\r\n\r\ntwo\r\n"
        "--M\r\nContent-Type: text/plain; name=\"three.txt\"\r\n\r\nthree\r\n--M--\r\n";
    TfrPreview pane;
    TfrPreviewMail *frame = Preview(pane, AddFile(QStringLiteral("three.eml"), mail));
    ASSERT_EQ(frame->lvAttach->count(), 3);
    EXPECT_FALSE(frame->lvAttach->isHidden());

    QTemporaryDir dir;
    QStringList proposed;
    // An empty list stands for a cancelled dialog. The handler cancels the second request, so
    // "three.txt" must never be proposed.
    SetFileChooserHandler([&](const TFileChooseRequest &r) -> QStringList {
        proposed << r.FileName;
        if (proposed.size() == 2)
            return {};  // the second dialog is cancelled
        return {dir.filePath(r.FileName)};
    });
    // A cancel makes SaveAllAttach return false. QDir::Hidden is needed in the listing because
    // ".bashrc" starts with a dot and would otherwise not be listed.
    EXPECT_FALSE(frame->SaveAllAttach());
    EXPECT_EQ(proposed, (QStringList{".bashrc", "two.txt"}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{".bashrc"});
    QFile saved(dir.filePath(".bashrc"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), first);
}

// The pane's mail menu serves the frame: its save command follows the selection.
TEST_F(MailFrameTest, PanesMailCommandsSaveTheSelectedAttachment)
{
    // A text body followed by two named text attachments, listed in that order.
    const QByteArray mail =
        "From: a@example.com\r\nSubject: two\r\nContent-Type: multipart/mixed; boundary=\"M\"\r\n\r\n"
        "--M\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
        "--M\r\nContent-Type: text/plain; name=\"one.txt\"\r\n\r\none\r\n"
        "--M\r\nContent-Type: text/plain; name=\"two.txt\"\r\n\r\ntwo\r\n--M--\r\n";
    TfrPreview pane;
    TfrPreviewMail *frame = Preview(pane, AddFile(QStringLiteral("two.eml"), mail));
    ASSERT_EQ(frame->lvAttach->count(), 2);
    // The attachment button's menu is the pane's own mail menu, holding exactly these two actions
    // in this order.
    EXPECT_EQ(frame->sbtnAttach->menu(), pane.pmMail);
    EXPECT_EQ(pane.pmMail->actions(), (QList<QAction *>{pane.actMailSaveAttach, pane.actMailSaveAllAttach}));
    EXPECT_FALSE(pane.actMailSaveAttach->isEnabled());  // nothing selected yet
    EXPECT_TRUE(pane.actMailSaveAllAttach->isEnabled());

    QTemporaryDir dir;
    QStringList proposed;
    SetFileChooserHandler([&](const TFileChooseRequest &r) -> QStringList {
        proposed << r.FileName;
        return {dir.filePath(r.FileName)};
    });
    // Selecting row 1 enables the single-save action, which then proposes only that row's name,
    // "two.txt".
    frame->lvAttach->setCurrentRow(1);
    EXPECT_TRUE(pane.actMailSaveAttach->isEnabled());
    pane.actMailSaveAttach->trigger();
    EXPECT_EQ(proposed, QStringList{"two.txt"});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"two.txt"});

    proposed.clear();
    // Saving all proposes every attachment in list order, whatever is selected.
    pane.actMailSaveAllAttach->trigger();
    EXPECT_EQ(proposed, (QStringList{"one.txt", "two.txt"}));

    // Clearing the selection disables the action. A selection made just before ClearPreview must
    // not keep it enabled for the next mail either.
    frame->lvAttach->clearSelection();
    EXPECT_FALSE(pane.actMailSaveAttach->isEnabled());
    frame->lvAttach->setCurrentRow(0);
    pane.ClearPreview();
    EXPECT_FALSE(pane.actMailSaveAttach->isEnabled());  // the next mail starts without a selection
}

TEST_F(MailFrameTest, IndexShowsHeadersAndTheNote)
{
    // Starts a binary index file with fixed leading bytes and zero-fills it to 400 bytes; the
    // fields below are written at fixed offsets.
    QByteArray tbn("\xFF\x01\x42\x20\x34\x03", 6);
    tbn.resize(400, '\0');
    // Writes the low n bytes of v at pos, least significant first, and zero-extends the array when
    // it is too short. For example, put(284, 300, 4) stores 0x2C 0x01 0x00 0x00 at offsets 284 to
    // 287.
    auto put = [&](qint64 pos, quint64 v, int n) {
        if (tbn.size() < pos + n)
            tbn.resize(pos + n, '\0');
        for (int i = 0; i < n; ++i)
            tbn[pos + i] = char(v >> (8 * i));
    };
    put(280, 1, 4);
    put(284, 300, 4);
    put(316, 400, 4);
    put(400, 464, 7);
    put(464, 8 + 3 + 8 + 5, 4);
    put(476, 6, 4);
    put(480, 3, 4);
    // The last put leaves the array at 484 bytes, so "Ann" lands at 484 to 486. The next two
    // fields fill 487 to 494, and "a.txt" lands at 495.
    tbn += "Ann";
    put(487, 1, 4);
    put(491, 5, 4);
    tbn += "a.txt";
    TfrPreview pane;
    TfrPreviewMail *frame = Preview(pane, AddFile(QStringLiteral("messages.tbn"), tbn));
    // The index yields a sender and a list entry but no body text, so the no-text note shows and
    // both attachment widgets stay hidden.
    EXPECT_EQ(frame->edFrom->text(), "Ann");
    EXPECT_EQ(frame->lvHeaders->model()->index(0, 0).data().toString(), "a.txt");
    EXPECT_FALSE(frame->lblNoText->isHidden());
    EXPECT_TRUE(frame->lvAttach->isHidden());
    EXPECT_TRUE(frame->sbtnAttach->isHidden());
}

// The cases cover dropping path parts with either separator, removing a direction-override
// character, turning ".." and the empty name into names of their own, and replacing a tab; an
// ordinary name passes unchanged.
TEST(AttachmentFileName, ProposedNames)
{
    struct Case {
        QString name;
        QString proposed;
    } cases[] = {
        {"../../.bashrc", ".bashrc"},
        {"C:\\Windows\\evil.dll", "evil.dll"},
        {QString::fromUtf8("photo\u202Egpj.exe"), "photogpj.exe"},
        {"..", "_.."},
        {"", "_"},
        {"a\tb.txt", "a_b.txt"},
        {"report.pdf", "report.pdf"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AttachmentFileName(c.name), c.proposed) << c.name.toStdString();
}

}  // namespace

namespace {

// Thumbnails are text: an HTML body gives its words, never its markup, scripts or pictures,
// and only the last mail of a base is read for them.
TEST_F(MailFrameTest, ThumbnailsAreText)
{
    // The listener counts any fetch of the remote picture that building the thumbnail might start.
    TListener listener;
    const QByteArray remote = "http://127.0.0.1:" + QByteArray::number(listener.Port());
    // The second entry is the newest and has an HTML body with a script and a remote picture; the
    // first entry supplies "older", which must not appear in the thumbnail.
    const QByteArray box = MboxMail("older") + "From x Sat Jan  1 00:00:00 2000\nFrom: y@example.com\nSubject: newest\n"
                           "Content-Type: text/html\n\n<html><head><script>document.write('scripted')</script></head>"
                           "<body><p>Hello <b>there</b></p><img src=\"" + remote + "/x.png\"></body></html>\n";
    TfrPreview pane;
    TfrPreviewMail *frame = pane.frPreview_main->frPreviewMail;
    // The recipe comes straight from the frame without previewing any file. Make then runs
    // synchronously on raw bytes with an empty key and a fresh cancel token.
    const TThumbnailRecipe recipe = frame->ThumbnailRecipe(TPreviewTable::Mail, QString());
    ASSERT_TRUE(recipe.Make);
    TPreviewInput input;
    input.Key = QString();
    input.Data = box;
    plendor::CancelToken token;
    const TThumbnailContent t = recipe.Make(input, token);
    ASSERT_TRUE(t.Ok);
    EXPECT_TRUE(t.Text.contains("Subject: newest"));
    EXPECT_TRUE(t.Text.contains("Hello there"));
    EXPECT_FALSE(t.Text.contains("older"));
    EXPECT_FALSE(t.Text.contains("<b>"));
    // A script is at most shown as its source, never run.
    EXPECT_FALSE(t.Text.contains("scripted") && !t.Text.contains("document.write"));
    // The count covers any connection made while Make ran.
    EXPECT_EQ(listener.Connections(), 0);
}

}  // namespace

namespace {

// A run of three CRLFs becomes two breaks, and surrounding blanks are trimmed. A bare LF is
// neither a break nor changed.
TEST(MailHtmlBody, LineBreaks)
{
    struct Case {
        QString body, shown;
    } cases[] = {
        {"a\r\n\r\n\r\nb", "a<br><br>b"},
        {"a\r\n\r\n\r\n\r\nb", "a<br><br><br>b"},  // one pass: a run of four becomes three
        {"  a\r\nb  ", "a<br>b"},
        {"a\nb", "a\nb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TfrPreviewMail::PreparedHtml(c.body), c.shown) << c.body.toStdString();
}

// An attachment larger than one answer of the helper crosses in pieces and arrives whole.
TEST_F(MailFrameTest, LargeAttachmentArrivesWhole)
{
    // 7 << 20 is 7,340,032 bytes. The pattern mixes the index with index >> 9, so a piece that
    // arrived out of place or twice would break the final equality.
    QByteArray big(7 << 20, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 131) ^ (i >> 9));
    const QByteArray base64 = big.toBase64();
    QByteArray encoded;
    // The base64 text is wrapped at 76 characters per line with CRLF, so the decoder must join the
    // lines back together.
    for (qsizetype i = 0; i < base64.size(); i += 76)
        encoded += base64.mid(i, 76) + "\r\n";
    const QByteArray mail = "From: a@example.com\r\nSubject: big\r\nContent-Type: multipart/mixed; boundary=\"M\"\r\n\r\n"
                            "--M\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
                            "--M\r\nContent-Type: application/octet-stream; name=\"big.bin\"\r\n"
                            "Content-Transfer-Encoding: base64\r\n\r\n" + encoded + "\r\n--M--\r\n";
    TfrPreview pane;
    TfrPreviewMail *frame = Preview(pane, AddFile(QStringLiteral("big.eml"), mail));
    QTemporaryDir dir;
    SetFileChooserHandler([&](const TFileChooseRequest &r) -> QStringList { return {dir.filePath(r.FileName)}; });
    // Index 0 is big.bin, because the text body does not count as an attachment.
    EXPECT_TRUE(frame->SaveAttachment(0));
    QFile saved(dir.filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // EXPECT_TRUE on == is used instead of EXPECT_EQ, so a failure does not print two 7 MB arrays.
    EXPECT_TRUE(saved.readAll() == big);
}

}  // namespace

namespace {

// A list longer than one answer of the helper arrives whole, in order.
TEST_F(MailFrameTest, LongListArrivesInPieces)
{
    // There are 30000 entries of roughly 370 bytes each (a 300-byte pad in every subject), making
    // a mailbox of over 10 MB.
    QByteArray box;
    const QByteArray pad(300, 'x');
    for (int i = 0; i < 30000; ++i)
        box += "From x Sat Jan  1 00:00:00 2000\nFrom: a@example.com\nSubject: " + QByteArray::number(i) + " " + pad
            + "\n\nb\n\n";
    TfrPreview pane;
    TfrPreviewMail *frame = Preview(pane, AddFile(QStringLiteral("Long"), box));
    QAbstractItemModel *model = frame->lvHeaders->model();
    ASSERT_EQ(model->rowCount(), 30000);
    // Newest first: row r shows entry 29999 − r, so row 15000 shows 14999. The middle row would
    // catch pieces joined out of order.
    EXPECT_TRUE(model->index(0, 3).data().toString().startsWith("29999 "));
    EXPECT_TRUE(model->index(29999, 3).data().toString().startsWith("0 "));
    EXPECT_TRUE(model->index(15000, 3).data().toString().startsWith("14999 "));
}

}  // namespace

namespace {

TEST_F(MailFrameTest, RussianInterfaceReadsUnmarkedCyrillic)
{
    // The message carries no charset and is not UTF-8, so it is read in the code page of the
    // interface language. English is restored right after the preview, before the checks.
    SetLanguage(QStringLiteral("Russian"));
    TfrPreview pane;
    TfrPreviewMail *frame = Preview(pane, AddFile(QStringLiteral("ru.eml"),
                                                  QByteArray("From: a@example.com\r\nSubject: \xcc\xe8\xf0\r\n\r\n")
                                                      + "\xcf\xf0\xe8\xe2\xe5\xf2\r\n"));
    SetLanguage(QStringLiteral("English"));
    EXPECT_EQ(frame->edSubject->text(), QString::fromUtf8("Мир"));
    EXPECT_EQ(frame->reMain->toPlainText(), QString::fromUtf8("Привет"));
}

}  // namespace

namespace {

TEST_F(MailFrameTest, ListsJoinedInTheInterfaceOrder)
{
    struct Case {
        QStringList items;
        bool mirrored;
        QString joined;
    } cases[] = {
        {{"A", "B", "C"}, false, "A, B, C"},
        {{"A", "B", "C"}, true, "C, B, A"},
        {{"A"}, true, "A"},
        {{}, false, ""},
    };
    // Mirroring reverses the order; one item or none gives the same text either way.
    for (const Case &c : cases)
        EXPECT_EQ(TMailListModel::JoinList(c.items, c.mirrored), c.joined) << c.joined.toStdString();
}

}  // namespace

namespace {

// Saves at quality 95 in the given format and returns base64 text ready to paste into a MIME part.
QByteArray Encoded(const QImage &Image, const char *Format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, Format, 95);
    return bytes.toBase64();
}

// An inline picture named only by a Content-Id with dots (as mail programs write them) is
// listed and saved under a name with the extension of its type, with that type's icon; the
// save dialog opens in the home folder, then where the user last saved, in any pane.
TEST_F(MailFrameTest, InlinePicturesAreNamedAfterTheirTypeAndSavedWhereTheUserSaves)
{
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(qRgb(200, 30, 30));
    // The only part naming the picture is its Content-Id, whose dots must not be taken as an
    // extension; the listed name gets ".jpg" from image/jpeg.
    const QByteArray mail =
        "From: a@example.com\r\nSubject: inline\r\nContent-Type: multipart/related; boundary=\"R\"\r\n\r\n"
        "--R\r\nContent-Type: text/html\r\n\r\n<p>see</p><img src=\"cid:part1.abc123@host.example\">\r\n"
        "--R\r\nContent-Type: image/jpeg\r\nContent-Id: <part1.abc123@host.example>\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" + Encoded(picture, "JPG") + "\r\n--R--\r\n";
    TfrPreview pane;
    TfrPreviewMail *frame = Preview(pane, AddFile(QStringLiteral("inline.eml"), mail));
    ASSERT_EQ(frame->lvAttach->count(), 1);
    EXPECT_EQ(frame->lvAttach->item(0)->text(), QStringLiteral("part1.abc123.jpg"));
    EXPECT_FALSE(frame->lvAttach->item(0)->icon().isNull());

    QTemporaryDir dir;
    QStringList folders, names;
    // Records the starting folder and proposed name of each dialog and accepts every proposal
    // inside the temporary folder.
    SetFileChooserHandler([&](const TFileChooseRequest &r) -> QStringList {
        folders << r.Folder;
        names << r.FileName;
        return {dir.filePath(r.FileName)};
    });
    EXPECT_TRUE(frame->SaveAttachment(0));
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("part1.abc123.jpg"))));
    EXPECT_TRUE(frame->SaveAttachment(0));
    // Another pane (the full-window preview) opens where the user saved too.
    TfrPreview other;
    TfrPreviewMail *second = Preview(other, AddFile(QStringLiteral("again.eml"), mail));
    EXPECT_TRUE(second->SaveAttachment(0));
    ASSERT_EQ(folders.size(), 3);
    // The first dialog of this test process opens in the home folder unless an earlier test of
    // the same process saved somewhere; never in the program's working folder.
    EXPECT_FALSE(folders[0].isEmpty());
    EXPECT_TRUE(QFileInfo(folders[0]).isAbsolute());
    // After the first save, both the same pane and a new pane start in the folder the user last
    // saved to.
    EXPECT_EQ(folders[1], QDir(dir.path()).absolutePath());
    EXPECT_EQ(folders[2], QDir(dir.path()).absolutePath());
    EXPECT_EQ(names, (QStringList{"part1.abc123.jpg", "part1.abc123.jpg", "part1.abc123.jpg"}));
}

// In a right-to-left interface the body's photographs (JPEG) and bitmaps are mirrored as the
// body is; other pictures are not.
TEST_F(MailFrameTest, RightToLeftMirrorsPhotographsAndBitmaps)
{
    // Left half red, right half blue.
    QImage picture(16, 8, QImage::Format_RGB32);
    // Left half red, right half blue, so a horizontal mirror swaps the colours.
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 8; ++y)
            picture.setPixel(x, y, x < 8 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    const struct {
        const char *Type, *Id, *Format;
        bool Mirrored;
    } cases[] = {
        {"image/jpeg", "part1.06090408.01060107@example.com", "JPG", true},
        {"image/bmp", "bitmap@example.com", "BMP", true},
        {"image/png", "pic@example.com", "PNG", false},
    };
    // This global switch puts the frame into right-to-left mode for every case in the loop and is
    // reset after the loop.
    blnRightToLeft = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Type);
        const QByteArray mail = QByteArray("From: a@example.com\r\nSubject: rtl\r\n"
                                           "Content-Type: multipart/related; boundary=\"R\"\r\n\r\n"
                                           "--R\r\nContent-Type: text/html\r\n\r\n<img src=\"cid:")
            + c.Id + "\">\r\n--R\r\nContent-Type: " + c.Type + "\r\nContent-Id: <" + c.Id
            + ">\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Encoded(picture, c.Format) + "\r\n--R--\r\n";
        TfrPreview pane;
        TfrPreviewMail *frame = Preview(pane, AddFile(QStringLiteral("rtl.eml"), mail));
        // Fetches the picture by its cid exactly as the HTML view would when displaying it.
        const QImage shown = frame->hvMain->loadResource(QTextDocument::ImageResource, QUrl(QByteArray("cid:") + c.Id))
                                 .value<QImage>();
        ASSERT_FALSE(shown.isNull());
        ASSERT_EQ(shown.size(), picture.size());
        // A pixel near the left edge: red when unmirrored, blue when mirrored. Channels are
        // compared rather than exact values because JPEG is lossy.
        const QRgb left = shown.pixel(1, 4);
        EXPECT_EQ(qRed(left) > qBlue(left), !c.Mirrored) << std::hex << left;
    }
    blnRightToLeft = false;
}

}  // namespace
