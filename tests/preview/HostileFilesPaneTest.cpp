// Found files made to hurt the program, previewed in the pane the main window holds (with the
// real decoding helper): no resource a file names is read from the computer, pages turned by
// /Rotate show, a helper that stops is named in the pane, and markup nested or long enough to
// hold Qt's layout for minutes leaves the window answering.
#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "preview/frames/uPdfPageView.h"
#include "preview/frames/uPreviewArchive.h"
#include "preview/frames/uPreviewHtml.h"
#include "preview/frames/uPreviewIcon.h"
#include "preview/frames/uPreviewMail.h"
#include "preview/frames/uPreviewPDF.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/uDecoders.h"
#include "preview/uPreviewLink.h"
#include "tests/preview/HostileFiles.h"
#include "tests/preview/MemoryFoundFiles.h"
#include "tests/support/BaitFolder.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>


namespace {

QByteArray Png(QRgb Colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool WaitFor(const std::function<bool()> &Done, int Ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return Done();
}

using plendor::test::TOpenWatch;

class HostileFilesPane : public ::testing::Test, protected previewtest::MemoryFoundFiles {
protected:
    void SetUp() override
    {
        SetUpPreviewInEnglish();
        Pane = std::make_unique<TfrPreview>();
        Pane->resize(700, 600);
        Pane->show();
    }
    void TearDown() override
    {
        if (Pane)
            Pane->Controller()->WaitForWorkers();
        Pane.reset();
        TearDownPreviewInEnglish();
    }
    // Previews the file as a choice in the file list does; true once the pane has finished.
    bool Preview(int File)
    {
        int finished = -1;
        Pane->OnPreviewFinish = [&](int n) { finished = n; };
        Pane->PreviewFile(File, false);
        const bool done = WaitFor([&] { return finished == File; });
        Pane->OnPreviewFinish = nullptr;
        return done;
    }
    TfrPreview_main *Host() const { return Pane->frPreview_main; }
    // What the shown frame still puts in has gone in.
    bool Settled() const
    {
        return !Host()->frPreviewHtml->IsFeeding()
            && (Host()->currentWidget() != Host()->frPreviewMail || Host()->frPreviewMail->IsBodyComplete());
    }
    // Until what the frames still put in has gone in, then the pane drawn.
    void Settle()
    {
        WaitFor([&] { return Settled(); }, 5000);
        Pane->grab();
        QCoreApplication::processEvents();
    }
    // Saves a picture of the pane when PLENDOR_SCREENSHOT_DIR names a folder.
    void Screenshot(const QString &Name) const
    {
        const QString dir = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            Pane->grab().save(dir + u'/' + Name + QStringLiteral(".png"));
    }
    bool Thumbnail(int File)
    {
        bool byPreview = false;
        int done = -1;
        Pane->OnThumbnailFinished = [&](int f, bool, bool) { done = f; };
        const bool asked = Pane->GetThumbnail(File, byPreview);
        const bool finished = asked && WaitFor([&] { return done == File; });
        Pane->OnThumbnailFinished = nullptr;
        return finished;
    }

    std::unique_ptr<TfrPreview> Pane;
};

// A minimal PDF of one page, MediaBox Width x Height points, turned by Rotate, with a filled
// rectangle over its whole box (so the page picture is dark where the page is).
QByteArray RotatedPdf(int Width, int Height, int Rotate)
{
    const QByteArray content = "0 0 0 rg 0 0 " + QByteArray::number(Width) + " " + QByteArray::number(Height) + " re f";
    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    auto object = [&](const QByteArray &body) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(qsizetype(offsets.size())) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(Width) + " " + QByteArray::number(Height)
           + "] /Rotate " + QByteArray::number(Rotate) + " /Contents 4 0 R >>");
    object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(qsizetype(offsets.size() + 1)) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size() + 1)) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace

TEST_F(HostileFilesPane, NothingAFoundFileNamesIsReadFromTheComputer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile picture(dir.filePath(QStringLiteral("local.png")));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write(Png(qRgb(0, 200, 0)));
    }
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("local.png")));
    // By path, by file: URL, relative to the working folder, as a background and a style sheet.
    const QByteArray html = "<html><head><link rel=\"stylesheet\" href=\"" + path + "\"></head>"
        "<body background=\"" + path + "\"><p>look</p><img src=\"" + path + "\"><img src=\"file://" + path
        + "\"><img src=\"local.png\"><table background=\"" + path + "\"><tr><td>x</td></tr></table></body></html>";
    const QByteArray mail = "From: a@example.com\r\nSubject: pictures\r\nContent-Type: multipart/related; boundary=\"R\"\r\n\r\n"
                            "--R\r\nContent-Type: text/html\r\n\r\n" + html + "\r\n"
                            "--R\r\nContent-Type: image/png; name=\"own.png\"\r\nContent-Id: <own@x>\r\n"
                            "Content-Location: " + path + "\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                            + QByteArray("not a picture").toBase64() + "\r\n--R--\r\n";
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    TOpenWatch watch(dir.path());
    ASSERT_TRUE(watch.Ok());
    const struct {
        const char *Name;
        QByteArray Bytes;
    } cases[] = {{"page.html", html}, {"pictures.eml", mail}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int n = AddFile(QString::fromLatin1(c.Name), c.Bytes);
        ASSERT_TRUE(Preview(n));
        Settle();
        EXPECT_NE(Host()->currentWidget(), Host()->frPreviewIcon) << "the file was not shown";
        EXPECT_EQ(watch.Opened().join(u' ').toStdString(), "") << "the preview read a file the found file names";
        EXPECT_TRUE(Thumbnail(n));
        EXPECT_EQ(watch.Opened().join(u' ').toStdString(), "") << "the thumbnail read a file the found file names";
    }
    QDir::setCurrent(previous);
}

TEST_F(HostileFilesPane, PagesTurnedByRotateShowAndTheHelperLivesOn)
{
    const struct {
        int Width, Height, Rotate;
        bool Landscape;  // as shown
    } cases[] = {{200, 100, 0, true}, {100, 200, 90, true}, {100, 200, 270, true}, {200, 100, 90, false},
                 {100, 200, 180, false}};
    const int starts = Decoder(TDecoderUse::Pane).HelperStarts();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Rotate);
        SCOPED_TRACE(c.Width);
        const int n = AddFile(QStringLiteral("turned.pdf"), RotatedPdf(c.Width, c.Height, c.Rotate));
        ASSERT_TRUE(Preview(n));
        TfrPreviewPDF *frame = Host()->frPreviewPDF;
        ASSERT_EQ(Host()->currentWidget(), frame);
        TPdfPageView *view = frame->WPViewPDF;
        ASSERT_EQ(view->PageCount(), 1);
        QImage page;
        ASSERT_TRUE(WaitFor([&] {
            page = view->PageImage(0);
            return !page.isNull() || !view->PageNote(0).isEmpty();
        })) << "no page picture came";
        ASSERT_FALSE(page.isNull()) << view->PageNote(0).toStdString();
        EXPECT_EQ(page.width() > page.height(), c.Landscape) << page.width() << "x" << page.height();
        // The page is drawn, not left blank.
        EXPECT_EQ(QColor(page.pixel(page.width() / 2, page.height() / 2)).lightness(), 0);
        Screenshot(QStringLiteral("hostile-pdf-rotate-%1-%2x%3").arg(c.Rotate).arg(c.Width).arg(c.Height));
    }
    EXPECT_EQ(Decoder(TDecoderUse::Pane).HelperStarts() - starts, starts == 0 ? 1 : 0) << "the helper was restarted";
}

TEST_F(HostileFilesPane, TheWindowAnswersWhileHostileMarkupIsLaidOut)
{
    for (const hostile::TCase &c : hostile::FreezeCases()) {
        SCOPED_TRACE(c.What);
        const int n = AddFile(QString::fromLatin1(c.Name), c.Bytes);
        int finished = -1;
        Pane->OnPreviewFinish = [&](int f) { finished = f; };
        Pane->PreviewFile(n, false);
        // An event posted to the window is answered again and again until the file is shown
        // and drawn; the longest wait for an answer must stay far below the minutes the
        // layout used to hold the window (the goal, under 100 ms, is the benchmark's).
        qint64 longest = 0;
        QElapsedTimer total;
        total.start();
        bool drawn = false;
        while (!drawn && total.elapsed() < 120000) {
            bool answered = false;
            QElapsedTimer wait;
            wait.start();
            QTimer::singleShot(0, Pane.get(), [&] { answered = true; });
            while (!answered)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longest = std::max(longest, wait.elapsed());
            if (finished == n && Settled()) {
                Pane->grab();
                drawn = true;
            }
        }
        Pane->OnPreviewFinish = nullptr;
        EXPECT_TRUE(drawn) << "the file was not shown within two minutes";
        Screenshot(QStringLiteral("hostile-layout-") + QString::fromLatin1(c.Name));
        EXPECT_LT(longest, 5000) << "the window did not answer for " << longest << " ms";
    }
}

// A helper that dies on every request: each kind of frame says in the pane why it shows nothing.
TEST_F(HostileFilesPane, APaneWhoseHelperStopsSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fake = dir.filePath(QStringLiteral("dying-helper"));
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Says it is ready as the helper does, then dies of SIGSEGV at the first request.
        f.write("#!/usr/bin/python3\n"
                "import os, signal, socket, struct\n"
                "s = socket.socket(fileno=3)\n"
                "s.sendall(struct.pack('<III', 101, 4, 3))\n"
                "buf = b''\n"
                "while True:\n"
                "    data = s.recv(65536)\n"
                "    if not data:\n"
                "        break\n"
                "    buf += data\n"
                "    while len(buf) >= 8:\n"
                "        kind, size = struct.unpack('<II', buf[:8])\n"
                "        if len(buf) < 8 + size:\n"
                "            break\n"
                "        buf = buf[8 + size:]\n"
                "        if kind == 2:\n"
                "            os.kill(os.getpid(), signal.SIGSEGV)\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The pane's helper is made on first use with the program the environment names; ctest
    // runs each test in a process of its own.
    qputenv("PLENDOR_DECODE_HELPER", QFile::encodeName(fake));
    if (Decoder(TDecoderUse::Pane).HelperStarts() > 0)
        GTEST_SKIP() << "the pane's helper was started by an earlier test of this process";
    const QString expected = QStringLiteral("The preview stopped: the decoder stopped on signal 11");
    const struct {
        const char *Name;
        QByteArray Bytes;
    } cases[] = {
        {"broken.zip", QByteArray("PK\x03\x04", 4) + QByteArray(64, 'z')},
        {"broken.docx", QByteArray("PK\x03\x04", 4) + QByteArray(64, 'd')},
        {"broken.pdf", RotatedPdf(100, 100, 0)},
        {"broken.png", Png(qRgb(1, 2, 3))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Preview(AddFile(QString::fromLatin1(c.Name), c.Bytes)));
        QString shown;
        if (Host()->currentWidget() == Host()->frPreviewArchive)
            shown = Host()->frPreviewArchive->lblPassword->text();
        else if (Host()->currentWidget() == Host()->frPreviewIcon)
            shown = Host()->frPreviewIcon->lblNote->text();
        EXPECT_TRUE(shown.startsWith(expected)) << "the pane shows: " << shown.toStdString();
        Screenshot(QStringLiteral("hostile-helper-stopped-") + QString::fromLatin1(c.Name));
    }
}
