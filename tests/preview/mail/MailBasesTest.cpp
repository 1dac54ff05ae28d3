// The mail base readers against bases written here by small generators that follow the
// layouts the readers document (.tbn header index, .tbb message base, mbox): record limits,
// damaged counts and lengths, and where an mbox splits.
#include "preview/decode/mail/MailBases.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace plendor::mail;

namespace {

// Writes the low n bytes of v at pos, least significant byte first, and grows the buffer with zero
// bytes when it is too short. For example, Put(b, 284, 300, 4) stores 2C 01 00 00 at 284.
void Put(QByteArray &b, qint64 pos, quint64 v, int n)
{
    // Growing first keeps the indexed writes below inside the array. Any gap before pos is zero,
    // which the generators rely on for unset header fields.
    if (b.size() < pos + n)
        b.resize(pos + n, '\0');
    // Bits above 8 * n are dropped, so a 7-byte write keeps only the low 56 bits of an offset.
    for (int i = 0; i < n; ++i)
        b[pos + i] = char((v >> (8 * i)) & 0xFF);
}

// A minimal CRLF message with a From and a Subject header. The readers report the Subject as
// Header.sTheme, which the tests compare.
QByteArray Message(const QByteArray &subject, const QByteArray &body = "text")
{
    return "From: a@example.com\r\nSubject: " + subject + "\r\n\r\n" + body + "\r\n";
}

// ---- .tbn ----------------------------------------------------------------------------------

struct TbnField {
    // Field type as stored; TbnRecords maps 6, 15, 13 and 1 to from, to, subject and attachment
    // names.
    quint32 Type;
    QByteArray Text;
    // Any other value is written as given, so a test can store a length that runs past the end of
    // the file.
    quint32 Length = 0xFFFFFFFFu;  // as stored; all ones: the text's length
};

// A .tbn index: the header at 0, the descriptor at 300, records from 400; every record points
// at the same header block unless blocks are given per record.
QByteArray Tbn(qint64 count, qint64 records, const std::vector<std::vector<TbnField>> &blocks)
{
    // The header block area starts right after the 64-byte records, so each record's 7-byte
    // pointer is a file offset past them.
    QByteArray b;
    // The six signature bytes the reader checks; "too short for the header" is this signature
    // alone.
    b.append("\xFF\x01\x42\x20\x34\x03", 6);
    // The record count is four bytes at 280, independent of how many records are actually written.
    Put(b, 280, quint64(count), 4);
    Put(b, 284, 300, 4);
    Put(b, 316, 400, 4);
    // With records = 2, the records fill 400..527 and the first block starts at 528.
    const qint64 blockStart = 400 + 64 * records;
    // Zero-fills the record area so every record is 64 zero bytes before its pointer is set.
    b.resize(blockStart, '\0');
    std::vector<qint64> at;
    for (const auto &fields : blocks) {
        // Each block starts at the current end of the file; its offset is remembered for the
        // record pointers.
        const qint64 h = b.size();
        at.push_back(h);
        QByteArray area;
        for (const TbnField &f : fields) {
            QByteArray one;
            Put(one, 0, f.Type, 4);
            // A stored length other than the sentinel is kept, which lets a field claim more text
            // than follows it.
            Put(one, 4, f.Length == 0xFFFFFFFFu ? quint32(f.Text.size()) : f.Length, 4);
            area += one + f.Text;
        }
        // The block starts with its area size in four bytes, then zeros up to 12 bytes, then the
        // fields.
        Put(b, h, quint64(area.size()), 4);
        b.resize(h + 12, '\0');
        b += area;
    }
    // Record i points at block i, and at the last block once the records outnumber the blocks.
    // This is how one block serves every record.
    for (qint64 i = 0; i < records; ++i)
        Put(b, 400 + 64 * i, quint64(at[size_t(std::min<qint64>(i, qint64(at.size()) - 1))]), 7);
    return b;
}

// Both records share the single block, so two mails come back with the same fields.
TEST(MailBases, TbnRecords)
{
    const std::vector<TbnField> mail{{6, "Ann"}, {15, "Bob"}, {13, "Hello"}, {1, "a.txt\r\nb.pdf"}};
    TMails mails;
    // The attachment field's text holds two names split by CRLF, which the reader turns into two
    // entries.
    ReadTbn(Tbn(2, 2, {mail}), mails);
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[0].Header.sFrom, "Ann");
    EXPECT_EQ(mails[0].Header.sTo, "Bob");
    EXPECT_EQ(mails[0].Header.sTheme, "Hello");
    ASSERT_EQ(mails[0].Attach.Names.size(), 2);
    EXPECT_EQ(mails[0].Attach.Names[0].Text, "a.txt");
    EXPECT_EQ(mails[0].Attach.Names[1].Text, "b.pdf");
    EXPECT_TRUE(mails[0].Attach.Names[0].ID.isEmpty());
}

// Each case builds a damaged or limited index and states how many mails the reader must return.
TEST(MailBases, TbnLimitsAndDamage)
{
    struct Case {
        const char *name;
        QByteArray file;
        int mails;
    } cases[] = {
        {"count 0", Tbn(0, 1, {{{6, "x"}}}), 0},
        {"count with the top bit set", Tbn(qint64(0x80000001u), 1, {{{6, "x"}}}), 0},
        {"count beyond the records present", Tbn(5, 2, {{{6, "x"}}}), 2},
        {"first field of type 256 is no mail", Tbn(2, 2, {{{256, "x"}}, {{6, "y"}}}), 1},
        {"a length past the end ends the record", Tbn(1, 1, {{{6, "x"}, {13, "y", 0xFFFFFFF8u}}}), 1},
        {"wrong signature", QByteArray(400, '\0'), 0},
        {"too short for the header", QByteArray("\xFF\x01\x42\x20\x34\x03", 6), 0},
    };
    for (const Case &c : cases) {
        TMails mails;
        ReadTbn(c.file, mails);
        EXPECT_EQ(mails.size(), c.mails) << c.name;
    }
    // Re-reads the damaged-length case to check what the record keeps. The field before the bad
    // length survives, and the subject whose length runs past the end is left empty.
    TMails damaged;
    ReadTbn(Tbn(1, 1, {{{6, "x"}, {13, "y", 0xFFFFFFF8u}}}), damaged);
    ASSERT_EQ(damaged.size(), 1);
    EXPECT_EQ(damaged[0].Header.sFrom, "x");
    EXPECT_TRUE(damaged[0].Header.sTheme.isEmpty());
}

// 70,000 records all point at one block, yet the reader stops at 65,536 records.
TEST(MailBases, TbnReadsAtMost65536Records)
{
    std::vector<std::vector<TbnField>> blocks(1, {{6, "first"}});
    QByteArray file = Tbn(70000, 70000, blocks);
    // The last record read (65,535) points at a block of its own.
    const qint64 h = file.size();
    // Written by hand in the block layout: a size word at 0, zeros up to 12, then one field of
    // type 6 and length 4 followed by its text.
    QByteArray block;
    Put(block, 0, 13, 4);
    Put(block, 12, 6, 4);
    Put(block, 16, 4, 4);
    block += "last";
    file += block;
    // Index 65,535 is the last of the first 65,536 records. Its pointer sits at 400 + 64 * 65535 =
    // 4,194,640.
    Put(file, 400 + 64 * 65535, quint64(h), 7);
    TMails mails;
    ReadTbn(file, mails);
    EXPECT_EQ(mails.size(), 65536);
    TMails last;
    // With true only one mail comes back, the one from the last record read, so its sender is
    // "last".
    ReadTbn(file, last, true);
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last[0].Header.sFrom, "last");
}

// ---- .tbb ----------------------------------------------------------------------------------

// A .tbb base whose records hold the messages; size overrides the stated size of a record.
QByteArray Tbb(const QList<QByteArray> &messages, const QList<quint64> &sizes = {})
{
    // The base starts with a 4-byte signature and the value 8 at offset 4.
    QByteArray b("\x20\x06\x79\x19", 4);
    Put(b, 4, 8, 4);
    for (int i = 0; i < messages.size(); ++i) {
        const qint64 r = b.size();
        // Each record begins with its own 8-byte signature and is padded to a 48-byte header.
        b.append("\x21\x09\x70\x19\x30\x00\x00\x00", 8);
        b.resize(r + 48, '\0');
        // The message size is eight bytes at offset 36 of the record. An override lets a test
        // state a size the bytes do not match.
        Put(b, r + 36, i < sizes.size() ? sizes[i] : quint64(messages[i].size()), 8);
        // The message bytes follow the record header directly, so the next record starts after
        // them.
        b += messages[i];
    }
    return b;
}

// Each case gives the number of mails of a full read and the subject of the single mail of a
// thumbnail read.
TEST(MailBases, TbbWalk)
{
    struct Case {
        const char *name;
        QByteArray file;
        int mails;
        const char *lastSubject;  // of the thumbnail
    } cases[] = {
        {"three messages", Tbb({Message("one"), Message("two"), Message("three")}), 3, "three"},
        {"second record of size 0", Tbb({Message("one"), Message("two")}, {quint64(Message("one").size()), 0}), 1, "one"},
        {"third message is no mail", Tbb({Message("one"), Message("two"), "X: 1\r\n\r\nno\r\n", Message("four")}), 2,
         "four"},
        {"wrong signature", QByteArray(64, 'x'), 0, nullptr},
    };
    for (const Case &c : cases) {
        TMails mails;
        ReadTbb(c.file, mails);
        EXPECT_EQ(mails.size(), c.mails) << c.name;
        TMails thumb;
        ReadTbb(c.file, thumb, true);
        // A null subject means the thumbnail read must return no mail at all.
        if (c.lastSubject) {
            ASSERT_EQ(thumb.size(), 1) << c.name;
            EXPECT_EQ(thumb[0].Header.sTheme, c.lastSubject) << c.name;
        } else {
            EXPECT_TRUE(thumb.isEmpty()) << c.name;
        }
    }
}

// A size of 4 GiB and more reads the bytes present, allocates nothing for the rest and ends
// the walk; the message's place in the file stays within the file.
TEST(MailBases, TbbHugeSizeIsClamped)
{
    // 4 << 30 is 4,294,967,296 bytes, far more than the file holds after the record header.
    const QByteArray file = Tbb({Message("big")}, {quint64(4) << 30});
    TMails mails;
    ReadTbb(file, mails);
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].Header.sTheme, "big");
    // The message span ends exactly at the end of the file, so the stated size was cut to the
    // bytes present.
    EXPECT_EQ(mails[0].Attach.iStart + mails[0].Attach.iSize, file.size());
}

// ---- mbox ----------------------------------------------------------------------------------

TEST(MailBases, MboxSplitting)
{
    // An mbox separator is a line starting with "From " and followed by a sender and a date.
    const QByteArray one = "From a@example.com Sat Jan  1 00:00:00 2000\n" + Message("one");
    const QByteArray two = "From b@example.com Sat Jan  1 00:00:00 2000\n" + Message("two");
    struct Case {
        const char *name;
        QByteArray file;
        QStringList subjects;
    } cases[] = {
        {"single message to the end", one, {"one"}},
        {"two messages", one + "\n" + two, {"one", "two"}},
        // Changed: a "From:" header, or "From " inside a paragraph, no longer splits a message.
        {"deep From: header", "From x Sat Jan  1 00:00:00 2000\nSubject: deep\n" + QByteArray(200, 'X').prepend("X-Pad: ")
                                  + "\nFrom: late@example.com\n\nbody\n",
         {"deep"}},
        {"From here inside a paragraph", "From x Sat Jan  1 00:00:00 2000\nSubject: para\n\nline one\nFrom here on\n",
         {"para"}},
        {"first separator at 8192", QByteArray(8190, 'x') + "\n\n" + one, {"one"}},
        {"first separator at 8193", QByteArray(8191, 'x') + "\n\n" + one, {}},
        {"no separator", Message("lone"), {}},
        {"CRLF blank line", one + "\r\n" + two, {"one", "two"}},
    };
    for (const Case &c : cases) {
        TMails mails;
        ReadMbox(c.file, mails);
        QStringList subjects;
        for (const TMail &m : mails)
            subjects << m.Header.sTheme;
        EXPECT_EQ(subjects, c.subjects) << c.name;
    }
    TMails last;
    // With true only the last message of the mbox comes back.
    ReadMbox(one + "\n" + two, last, true);
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last[0].Header.sTheme, "two");
}

TEST(MailBases, MboxAttachmentFromItsSpan)
{
    // A multipart/mixed message whose second part is a named base64 attachment. The test expects
    // its decoded bytes to read "hello".
    const QByteArray mixed =
        "From: a@example.com\nSubject: att\nContent-Type: multipart/mixed; boundary=\"B\"\n\n--B\n"
        "Content-Type: text/plain\n\nbody\n--B\nContent-Type: application/octet-stream; name=\"x.bin\"\n"
        "Content-Transfer-Encoding: base64\n\naGVsbG8=\n--B--\n";
    const QByteArray file = "From a Sat Jan  1 00:00:00 2000\n" + Message("first") + "\nFrom b Sat Jan  1 00:00:00 2000\n"
        + mixed;
    TMails mails;
    ReadMbox(file, mails);
    ASSERT_EQ(mails.size(), 2);
    // Index 0 is the first attachment. The first mail has none, so the same call on it returns
    // nothing.
    EXPECT_EQ(GetAttach(file, ftThunderbird, mails[1], 0), "hello");
    EXPECT_TRUE(GetAttach(file, ftThunderbird, mails[0], 0).isEmpty());
    TMail forged = mails[1];
    // With the size set to the whole file, iStart + iSize runs past the end of the data.
    forged.Attach.iSize = file.size();  // a span past the end reads nothing
    EXPECT_TRUE(GetAttach(file, ftThunderbird, forged, 0).isEmpty());
}

}  // namespace
