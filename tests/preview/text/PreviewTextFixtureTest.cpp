// The texts of preview-text.img read the way the preview reads them: the volume analysed,
// each found file read through the engine's found-file reader (live, deleted, fragmented),
// and its bytes decoded or read as RTF.
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "preview/text/uRtfReader.h"
#include "preview/text/uTextDecoding.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"
#include "tests/preview/PreviewFixture.h"

#include <QCryptographicHash>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

// The disk image each test reads; SetUp skips every test of the class when it cannot be mounted,
// so a missing image reports skips rather than failures.
const QString kImage = QStringLiteral("preview-text.img");

class PreviewTextFixtureTest : public PreviewFixture {
protected:
    void SetUp() override
    {
        if (!MountFixture(kImage))
            GTEST_SKIP() << "preview-text.img fixture not built";
        // Bytes without a mark or valid UTF-8 are decoded with the interface language's code page,
        // so the Russian interface is what lets the cp1251.txt case come out as Cyrillic.
        SetLanguage(QStringLiteral("Russian"));
    }

    void TearDown() override
    {
        // English goes back before the base TearDown so later tests in the same process do not
        // inherit the Russian code page.
        SetLanguage(QStringLiteral("English"));
        PreviewFixture::TearDown();
    }

    // The whole file, or its first bytes, as the preview's preload reads it.
    static QByteArray Read(const QString &name, bool deleted, qint64 limit = -1)
    {
        // A negative index means no found file matched; the miss is recorded as a failure and an
        // empty array is returned, so the caller's checks fail instead of constructing a reader on
        // a bad index.
        const int n = Find(name, deleted);
        EXPECT_GE(n, 0) << name.toStdString();
        if (n < 0)
            return {};
        TFoundFileReader reader(n);
        // A negative limit reads the whole file; any other limit is clamped to the size, so for
        // example a limit of 4096 on a 100-byte file asks for 100 bytes and never past the end.
        const TReadBytes got = reader.Read(0, limit < 0 ? reader.Size() : qMin(limit, reader.Size()));
        // End carries the outcome of the read; its message is printed so a failure on a deleted or
        // fragmented file says why.
        EXPECT_FALSE(got.End.failed()) << got.End.Message.toStdString();
        return got.Data;
    }
};

// Every text file of the image holds this sentence, so finding it after decoding proves the
// non-ASCII part came through in each encoding.
const QString kRussian = QString::fromUtf8("Съешь же ещё этих мягких французских булок");

TEST_F(PreviewTextFixtureTest, TextsReadTheSameFromEveryEncoding)
{
    // Base name to the SHA-256 the fixture record holds for it; matching the hash first proves the
    // reader returned the exact bytes written, before decoding is judged.
    std::map<QString, QString> sha;
    for (const FixtureEntry &e : ReadFixtureRecord(QStringLiteral("preview-text")))
        sha[e.path.section(u'/', -1)] = e.sha;
    struct TCase {
        const char *Name;
        bool Deleted;
    } cases[] = {
        {"utf8.txt", false},    {"utf8 bom.txt", false}, {"utf16 le.txt", false},
        {"utf16 be.txt", true},  // deleted
        {"cp1251.txt", false},   // fragmented, no byte-order mark
    };
    for (const TCase &c : cases) {
        const QString name = QString::fromUtf8(c.Name);
        const QByteArray bytes = Read(name, c.Deleted);
        // A name absent from the record makes operator[] insert an empty string, so the comparison
        // fails rather than passes.
        EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()), sha[name])
            << c.Name;
        const QString text = DecodeTextBytes(bytes);
        EXPECT_TRUE(text.startsWith(QStringLiteral("000 The quick brown fox"))) << c.Name;
        EXPECT_TRUE(text.contains(kRussian)) << c.Name;
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << c.Name;
        // The thumbnail sees only the first kTextThumbnailBytes, the same cut prefix the preview
        // hands it.
        EXPECT_TRUE(TextThumbnailText(bytes.left(kTextThumbnailBytes)).startsWith(QStringLiteral("000 The quick")))
            << c.Name;
    }
    // The emoji needs a surrogate pair in UTF-16, so this checks that pairs survive the decoding
    // of a little-endian file.
    EXPECT_TRUE(DecodeTextBytes(Read(QStringLiteral("utf16 le.txt"), false)).contains(QString::fromUtf8("😀")));
    EXPECT_TRUE(TextThumbnailText(Read(QStringLiteral("blank.txt"), false)).isEmpty());
}

TEST_F(PreviewTextFixtureTest, TheLogsThumbnailReadsOnlyItsFirst4KiB)
{
    // Only the head of the 10,000,000-byte log is read: one request of kTextThumbnailBytes must
    // return exactly that many bytes.
    const int n = Find(QStringLiteral("big.log"), false);
    ASSERT_GE(n, 0);
    TFoundFileReader reader(n);
    EXPECT_EQ(reader.Size(), 10000000);
    const TReadBytes head = reader.Read(0, kTextThumbnailBytes);
    ASSERT_EQ(head.Data.size(), kTextThumbnailBytes);
    const QString thumbnail = TextThumbnailText(head.Data);
    // The log's head holds more characters than the thumbnail keeps, so its length equals the cap
    // exactly.
    EXPECT_EQ(thumbnail.size(), kTextThumbnailChars);
    EXPECT_TRUE(thumbnail.startsWith(QStringLiteral("2023-11-14 22:00:00 [00000000] ")));
}

TEST_F(PreviewTextFixtureTest, RtfDocuments)
{
    // The reader returns an owning pointer; the document lives until the end of the test.
    const auto letter = ReadRtfDocument(Read(QStringLiteral("letter.rtf"), false));
    const QString text = letter->toPlainText();
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Письмо\nПривет, мир! italic underlined café"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("The end.\n"))) << text.toStdString();
    // These words are in the file but must not reach the plain text.
    EXPECT_FALSE(text.contains(QStringLiteral("Hidden title")));
    EXPECT_FALSE(text.contains(QStringLiteral("Fixture")));
    int tables = 0;
    // Only frames directly under the root are counted, so exactly one top-level table of two rows
    // and two columns is expected.
    for (QTextFrame *frame : letter->rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            ++tables;
            EXPECT_EQ(table->rows(), 2);
            EXPECT_EQ(table->columns(), 2);
        }
    EXPECT_EQ(tables, 1);

    // Deleted, with its braces never closed.
    EXPECT_EQ(ReadRtfDocument(Read(QStringLiteral("unbalanced.rtf"), true))->toPlainText(),
              QStringLiteral("Opened bold and italic\nnever closed"));
    // The same result as the balanced case of DeepNestingEndsCleanly, here read from a found file.
    EXPECT_EQ(ReadRtfDocument(Read(QStringLiteral("deep.rtf"), false))->toPlainText(), QStringLiteral("deep tail"));
}

}  // namespace
