// Single messages read with GMime: what counts as a mail, which part is the body, which parts
// are attachments and in what order, charsets, and the bounds that hold for hostile messages.
#include "preview/decode/mail/MailBases.h"
#include "preview/decode/mail/MimeMessage.h"

#include <gtest/gtest.h>

using namespace plendor::mail;

namespace {

QByteArray Crlf(const char *text)
{
    QByteArray b(text);
    b.replace("\n", "\r\n");
    return b;
}

QByteArray Mixed(const char *parts)
{
    return Crlf("From: a@example.com\nTo: b@example.com\nSubject: s\nMIME-Version: 1.0\n"
                "Content-Type: multipart/mixed; boundary=\"XX\"\n\n")
        + Crlf(parts);
}

TEST(MailMessage, WhatCountsAsAMail)
{
    struct Case {
        const char *name;
        const char *text;
        bool mail;
    } cases[] = {
        {"subject only", "Subject: hello\n\nbody\n", true},
        {"from only", "From: a@example.com\n\nbody\n", true},
        {"none of the three", "X-Other: 1\n\nbody only\n", false},
        {"empty", "", false},
        {"binary noise", "\x01\x02\x03\xff\xfe", false},
    };
    for (const Case &c : cases) {
        TMail m;
        EXPECT_EQ(ReadMail(Crlf(c.text), m), c.mail) << c.name;
        if (c.mail && QByteArray(c.name) == "subject only") {
            EXPECT_TRUE(m.Header.sFrom.isEmpty());
            EXPECT_TRUE(m.Header.ToList.isEmpty());
            EXPECT_EQ(m.Header.sTheme, "hello");
        }
    }
}

TEST(MailMessage, ThreeRecipientsStayApart)
{
    TMail m;
    ASSERT_TRUE(ReadMail(Crlf("From: x@example.com\nTo: A <a@example.com>, b@example.com, \"C, Jr\" <c@example.com>\n"
                              "Subject: t\n\nhi\n"),
                         m));
    ASSERT_EQ(m.Header.ToList.size(), 3);
    EXPECT_TRUE(m.Header.ToList[0].contains("a@example.com"));
    EXPECT_TRUE(m.Header.ToList[2].contains("C, Jr"));
}

// The body is GMime's: the HTML alternative whatever its place (the plain-first order once
// kept the plain text; a later text part no longer replaces an earlier body).
TEST(MailMessage, BodyOfAlternatives)
{
    const char *plainFirst = "--XX\nContent-Type: text/plain\n\nplain text\n--XX\nContent-Type: text/html\n\n"
                             "<p>html text</p>\n--XX--\n";
    const char *htmlFirst = "--XX\nContent-Type: text/html\n\n<p>html text</p>\n--XX\nContent-Type: text/plain\n\n"
                            "plain text\n--XX--\n";
    for (const char *parts : {plainFirst, htmlFirst}) {
        QByteArray msg = Crlf("From: a@example.com\nSubject: s\nMIME-Version: 1.0\n"
                              "Content-Type: multipart/alternative; boundary=\"XX\"\n\n")
            + Crlf(parts);
        TMail m;
        ASSERT_TRUE(ReadMail(msg, m));
        EXPECT_TRUE(m.Text.IsHtml);
        EXPECT_EQ(m.Text.Body, "<p>html text</p>");
        EXPECT_TRUE(m.Attach.Names.isEmpty());
    }
}

// The rich alternative of the usual HTML mail with pictures is a multipart/related that holds
// the HTML: it wins over the plain text, and its picture named only by its Content-Id is an
// attachment the body can reach (named after the Content-Id).
TEST(MailMessage, HtmlInsideARelatedAlternativeWins)
{
    const QByteArray msg = Crlf(
        "From: a@example.com\nSubject: s\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"MM\"\n\n"
        "--MM\nContent-Type: multipart/alternative; boundary=\"AA\"\n\n"
        "--AA\nContent-Type: text/plain\n\nplain text\n"
        "--AA\nContent-Type: multipart/related; boundary=\"RR\"\n\n"
        "--RR\nContent-Type: text/html\n\n<p>html <img src=\"cid:pic@x\"></p>\n"
        "--RR\nContent-Type: image/gif\nContent-Id: <pic@x>\nContent-Transfer-Encoding: base64\n\nR0lGODlh\n"
        "--RR--\n--AA--\n"
        "--MM\nContent-Type: application/pdf; name=\"a.pdf\"\n\n%PDF\n--MM--\n");
    TMail m;
    ASSERT_TRUE(ReadMail(msg, m));
    EXPECT_TRUE(m.Text.IsHtml);
    EXPECT_EQ(m.Text.Body, "<p>html <img src=\"cid:pic@x\"></p>");
    ASSERT_EQ(m.Attach.Names.size(), 2);
    EXPECT_EQ(m.Attach.Names[0].Text, "pic.gif");
    EXPECT_EQ(m.Attach.Names[0].ContentId, "pic@x");
    EXPECT_EQ(m.Attach.Names[1].Text, "a.pdf");
    // The numbering of the attachments is the same when one is extracted.
    EXPECT_EQ(GetAttachFromMail(msg, 0), QByteArray("GIF89a"));
    EXPECT_EQ(GetAttachFromMail(msg, 1).trimmed(), QByteArray("%PDF"));
}

// A part named only by its Content-Id is listed under the identifier's local part, which ends
// in the extension of the part's type: the dots of an identifier as mail programs write them
// make no extension, and a name that already ends in one of its type keeps it.
TEST(MailMessage, InlinePartsAreNamedWithTheExtensionOfTheirType)
{
    const struct {
        const char *Type, *ContentId, *Name;
    } cases[] = {
        {"image/jpeg", "part1.06090408.01060107@example.com", "part1.06090408.01060107.jpg"},
        {"image/png", "part1.abc123@host", "part1.abc123.png"},
        {"image/png", "image001.png@01D5A2B3.C4D5E6F0", "image001.png"},
        {"image/jpeg", "photo.JPEG@x", "photo.JPEG"},
        {"image/gif", "logo.png@x", "logo.png.gif"},
        {"IMAGE/GIF", "pic@x", "pic.gif"},
        {"image/x-portable-anymap", "scan.1@x", "scan.1"},
        {"image/webp", "ii_18c2f", "ii_18c2f.webp"},
        {"application/pdf", "doc.7@x", "doc.7.pdf"},
        {"application/octet-stream", "blob.9@x", "blob.9"},
    };
    for (const auto &c : cases) {
        const QByteArray parts = QByteArray("--XX\nContent-Type: text/html\n\n<img src=\"cid:") + c.ContentId
                                 + "\">\n--XX\nContent-Type: " + c.Type + "\nContent-Id: <" + c.ContentId
                                 + ">\n\nbytes\n--XX--\n";
        const QByteArray msg = Mixed(parts.constData());
        TMail m;
        ASSERT_TRUE(ReadMail(msg, m)) << c.ContentId;
        ASSERT_EQ(m.Attach.Names.size(), 1) << c.ContentId;
        EXPECT_EQ(m.Attach.Names[0].Text, QString::fromLatin1(c.Name)) << c.ContentId;
        EXPECT_EQ(m.Attach.Names[0].ContentId, QString::fromLatin1(c.ContentId)) << c.ContentId;
    }
}

// Encoded words (RFC 2047) of the address headers are decoded, also one that holds the whole
// "name <address>", which the address parser alone leaves encoded.
TEST(MailMessage, EncodedAddressesAreDecoded)
{
    const struct {
        const char *header, *from;
    } cases[] = {
        {"=?utf-8?b?SsO2cmcgTcO8bGxlciA8am9lcmdAZXhhbXBsZS5jb20+?=", "Jörg Müller <joerg@example.com>"},
        {"=?utf-8?q?J=C3=B6rg?= <joerg@example.com>", "Jörg <joerg@example.com>"},
        {"\"=?iso-8859-1?q?Caf=E9?=\" <cafe@example.com>", "Café <cafe@example.com>"},
        // The blank between two encoded words is not part of the text.
        {"=?utf-8?b?0JjQstCw0L0g?= =?utf-8?b?0J/QtdGC0YDQvtCy?= <ivan@example.ru>", "Иван Петров <ivan@example.ru>"},
        {"plain@example.com", "plain@example.com"},
    };
    for (const auto &c : cases) {
        TMail m;
        ASSERT_TRUE(ReadMail(Crlf((QByteArray("From: ") + c.header + "\nTo: " + c.header + ", b@example.com\n"
                                   "Subject: s\n\nbody\n").constData()),
                             m))
            << c.header;
        EXPECT_EQ(m.Header.sFrom, QString::fromUtf8(c.from)) << c.header;
        ASSERT_EQ(m.Header.ToList.size(), 2) << c.header;
        EXPECT_EQ(m.Header.ToList[0], QString::fromUtf8(c.from)) << c.header;
        EXPECT_EQ(m.Header.ToList[1], "b@example.com") << c.header;
    }
}

TEST(MailMessage, NonPlainTextIsNotHtml)
{
    TMail m;
    ASSERT_TRUE(ReadMail(Crlf("Subject: s\nContent-Type: text/enriched\n\nsome text\n"), m));
    EXPECT_FALSE(m.Text.IsHtml);
    EXPECT_EQ(m.Text.Body, "some text");
}

TEST(MailMessage, AttachmentsInPartOrder)
{
    const QByteArray msg = Mixed(
        "--XX\nContent-Type: text/plain\n\nthe body\n"
        "--XX\nContent-Type: text/plain; name=\"notes.txt\"\nX-Attachment-Id:  f_1 \n\nnamed text\n"
        "--XX\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"one.bin\"\n"
        "Content-Transfer-Encoding: base64\n\nAAECAw==\n"
        "--XX\nContent-Type: image/png\nContent-Disposition: inline; filename*=UTF-8''%D0%BA%D0%BE%D1%82.png\n"
        "Content-Id: <pic1@x>\nContent-Location: http://example.com/c.png\n\nPNG\n"
        "--XX--\n");
    TMail m;
    ASSERT_TRUE(ReadMail(msg, m));
    EXPECT_EQ(m.Text.Body, "the body");
    EXPECT_FALSE(m.Text.IsHtml);
    ASSERT_EQ(m.Attach.Names.size(), 3);
    EXPECT_EQ(m.Attach.Names[0].Text, "notes.txt");  // a named text part is an attachment
    EXPECT_EQ(m.Attach.Names[0].ID, "f_1");
    EXPECT_EQ(m.Attach.Names[1].Text, "one.bin");
    EXPECT_EQ(m.Attach.Names[2].Text, QString::fromUtf8("кот.png"));  // RFC 2231
    EXPECT_EQ(m.Attach.Names[2].ContentId, "pic1@x");
    EXPECT_EQ(m.Attach.Names[2].Location, "http://example.com/c.png");

    EXPECT_EQ(GetAttachFromMail(msg, 1), QByteArray("\x00\x01\x02\x03", 4));
    EXPECT_EQ(GetAttachFromMail(msg, 0), QByteArray("named text"));
    EXPECT_TRUE(GetAttachFromMail(msg, 3).isEmpty());
    EXPECT_TRUE(GetAttachFromMail(msg, -1).isEmpty());
}

// A part that names a file of this computer gives its own (empty) content and nothing else.
TEST(MailMessage, ContentFileIsNeverRead)
{
    const QByteArray msg = Mixed(
        "--XX\nContent-Type: application/octet-stream; name=\"host.txt\"\nX-Content-File: /etc/hostname\n\n"
        "--XX--\n");
    TMail m;
    ASSERT_TRUE(ReadMail(msg, m));
    ASSERT_EQ(m.Attach.Names.size(), 1);
    EXPECT_TRUE(GetAttachFromMail(msg, 0).isEmpty());
}

TEST(MailMessage, CharsetsBecomeUnicode)
{
    struct Case {
        QByteArray message;
        QString subject;
        QString body;
    } cases[] = {
        {Crlf("Subject: =?KOI8-R?B?8NLJ18XU?=\nContent-Type: text/plain; charset=koi8-r\n\n") + "\xf0\xd2\xc9\xd7\xc5\xd4",
         QString::fromUtf8("Привет"), QString::fromUtf8("Привет")},
        {Crlf("Subject: =?windows-1251?Q?=CC=E8=F0?=\nContent-Type: text/plain; charset=windows-1251\n\n")
             + "\xcc\xe8\xf0",
         QString::fromUtf8("Мир"), QString::fromUtf8("Мир")},
        {Crlf("Subject: plain\nContent-Type: text/plain\n\n") + "caf\xc3\xa9", "plain", QString::fromUtf8("café")},
    };
    for (const Case &c : cases) {
        TMail m;
        ASSERT_TRUE(ReadMail(c.message, m));
        EXPECT_EQ(m.Header.sTheme, c.subject);
        EXPECT_EQ(m.Text.Body, c.body);
    }
}

TEST(MailMessage, AttachmentsOfANestedMessage)
{
    const QByteArray msg = Mixed(
        "--XX\nContent-Type: text/plain\n\nouter body\n"
        "--XX\nContent-Type: message/rfc822\n\n"
        "From: inner@example.com\nSubject: inner\nContent-Type: multipart/mixed; boundary=\"YY\"\n\n"
        "--YY\nContent-Type: text/plain\n\ninner body\n"
        "--YY\nContent-Type: text/plain; name=\"inner.txt\"\n\ninner attachment\n--YY--\n"
        "--XX--\n");
    TMail m;
    ASSERT_TRUE(ReadMail(msg, m));
    EXPECT_EQ(m.Text.Body, "outer body");
    ASSERT_EQ(m.Attach.Names.size(), 1);
    EXPECT_EQ(m.Attach.Names[0].Text, "inner.txt");
    EXPECT_EQ(GetAttachFromMail(msg, 0), QByteArray("inner attachment"));
}

TEST(MailMessage, DeepNestingIsBounded)
{
    QByteArray msg = "From: a@example.com\r\nSubject: deep\r\n";
    const int depth = 1000;
    for (int i = 0; i < depth; ++i)
        msg += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n--b"
            + QByteArray::number(i) + "\r\n";
    msg += "Content-Type: text/plain; name=\"deep.txt\"\r\n\r\ndeepest\r\n";
    for (int i = depth - 1; i >= 0; --i)
        msg += "--b" + QByteArray::number(i) + "--\r\n";
    TMail m;
    ASSERT_TRUE(ReadMail(msg, m));
    // The part lies below the walk's depth bound: it is neither listed nor extracted.
    EXPECT_TRUE(m.Attach.Names.isEmpty());
    EXPECT_TRUE(GetAttachFromMail(msg, 0).isEmpty());
}

}  // namespace

namespace {

// Text that names no charset and is not UTF-8 is read in the interface language's code page.
TEST(MailMessage, UnnamedCharsetFallsBack)
{
    const QByteArray msg = QByteArray("Subject: \xcc\xe8\xf0\r\nFrom: a@example.com\r\n\r\n") + "\xcf\xf0\xe8\xe2\xe5\xf2\r\n";
    struct Case {
        quint32 codePage;
        QString subject, body;
    } cases[] = {
        {1251, QString::fromUtf8("Мир"), QString::fromUtf8("Привет")},
        {1252, QString::fromUtf8("Ìèð"), QString::fromUtf8("Ïðèâåò")},
        {0, QString::fromUtf8("Ìèð"), QString::fromUtf8("Ïðèâåò")},  // unknown: the default
    };
    for (const Case &c : cases) {
        TMail m;
        ASSERT_TRUE(ReadMail(msg, m, FallbackCharsetOf(c.codePage)));
        EXPECT_EQ(m.Header.sTheme, c.subject) << c.codePage;
        EXPECT_EQ(m.Text.Body, c.body) << c.codePage;
    }
}

}  // namespace

// The line end before a boundary belongs to the boundary, whichever it is: a bare LF after the
// last line of a message otherwise written with CRLF (or a CRLF in a message of LF) is one
// line end, and the part keeps every byte before it.
TEST(MailMessage, TheLineEndBeforeABoundaryIsOneLineEnd)
{
    const QByteArray head = "From: a@example.com\nTo: b@example.com\nSubject: s\nMIME-Version: 1.0\n"
                            "Content-Type: multipart/mixed; boundary=\"BND\"\n\n--BND\nContent-Type: text/plain\n\n"
                            "the body\n--BND\nContent-Type: application/octet-stream\n"
                            "Content-Disposition: attachment; filename=\"a.bin\"\n";
    const QByteArray base64 = "Content-Transfer-Encoding: base64\n\nTUJPWCBhdHRhY2htZW50IG9mIDMzIGJ5dGVzIDAxODkK";
    const QByteArray bytes("MBOX attachment of 33 bytes 0189\n");
    const auto crlf = [](QByteArray b) { return b.replace("\n", "\r\n"); };
    const struct {
        const char *What;
        QByteArray Message;
        QByteArray Attachment;
    } cases[] = {
        {"CRLF throughout but a bare LF before the end boundary", crlf(head + base64) + "\n" + "--BND--\r\n", bytes},
        {"LF only", head + base64 + "\n--BND--\n", bytes},
        {"CRLF only", crlf(head + base64 + "\n--BND--\n"), bytes},
        {"text whose last line ends in a bare LF", crlf(head + "\n") + "named text\n--BND--\r\n", "named text"},
        {"text whose last line ends in CRLF before a boundary line of LF", head + "\nnamed text\r\n--BND--\n",
         "named text"},
        {"a CRLF of the part's own before the bare LF", crlf(head + "\nnamed text\n") + "\n--BND--\r\n",
         "named text\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TMail m;
        ASSERT_TRUE(ReadMail(c.Message, m));
        EXPECT_EQ(m.Text.Body, "the body");
        ASSERT_EQ(m.Attach.Names.size(), 1);
        EXPECT_EQ(GetAttachFromMail(c.Message, 0), c.Attachment);
        // The same message in a mailbox, as the preview saves it.
        const QByteArray mbox = "From a@example.com Sat Jan  3 10:00:00 2026\n" + c.Message;
        TMails mails;
        ReadMailFile(mbox, ftThunderbird, mails);
        ASSERT_EQ(mails.size(), 1);
        EXPECT_EQ(GetAttach(mbox, ftThunderbird, mails[0], 0), c.Attachment);
    }
}
