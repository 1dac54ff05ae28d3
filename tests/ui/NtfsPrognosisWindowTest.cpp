// The window on an NTFS stick after a clean-up (ntfs-prognosis.img: mkntfs and ntfs-3g, photos
// and documents deleted, one photo's clusters written over since), with the record of a live
// file torn by a power cut: the list, the status bar, the hint and Properties give each deleted
// file the prognosis its first data sector gives, and the torn record's file is listed with an
// uncertain prognosis and the reason; so are compressed files whose first unit does not
// decompress.
#include "tests/ui/WindowOnFakeMachine.h"

#include "engine/e_uDeletedData.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFileDoubtText.h"
#include "engine/e_uFoundFileReader.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "ui/uFileListTexts.h"
#include "ui/uProperties.h"
#include "ui/uStatusBar.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

using plendor::test::WaitUntil;

// The byte where MFT record Number lies in a bare NTFS image whose MFT begins with a run of at
// least Number + 1 records (as mkntfs makes it); -1 when the record there is not that one.
qint64 recordByte(const QString &Image, int Number)
{
    QFile f(Image);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray boot = f.read(512);
    auto le = [](const QByteArray &b, int at, int n) {
        quint64 v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | quint8(b[at + i]);
        return v;
    };
    const qint64 cluster = qint64(le(boot, 11, 2)) * quint8(boot[13]);
    const qint64 at = qint64(le(boot, 48, 8)) * cluster + qint64(Number) * 1024;
    f.seek(at);
    const QByteArray rec = f.read(48);
    return rec.startsWith("FILE") && int(le(rec, 44, 4)) == Number ? at : -1;
}

// The image byte where the data of MFT record Number's unnamed $DATA begins (its first run);
// -1 when the record holds no such run.
qint64 firstDataByte(const QString &Image, int Number)
{
    const qint64 at = recordByte(Image, Number);
    QFile f(Image);
    if (at < 0 || !f.open(QIODevice::ReadOnly))
        return -1;
    auto le = [](const QByteArray &b, qint64 from, int n) {
        quint64 v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | quint8(b[from + i]);
        return v;
    };
    const QByteArray boot = f.read(512);
    const qint64 cluster = qint64(le(boot, 11, 2)) * quint8(boot[13]);
    f.seek(at);
    QByteArray rec = f.read(1024);
    // The ends of its two sectors back from the update-sequence array.
    const int usa = int(le(rec, 4, 2));
    for (int s = 1; s <= 2; ++s) {
        rec[s * 512 - 2] = rec[usa + 2 * s];
        rec[s * 512 - 1] = rec[usa + 2 * s + 1];
    }
    for (qint64 a = qint64(le(rec, 20, 2)); a + 16 <= rec.size() && le(rec, a, 4) != 0xFFFFFFFF;) {
        const qint64 length = qint64(le(rec, a + 4, 4));
        if (length <= 0)
            break;
        if (le(rec, a, 4) == 0x80 && rec[a + 8] == 1 && rec[a + 9] == 0) {
            const qint64 run = a + qint64(le(rec, a + 32, 2));
            const int lengthBytes = quint8(rec[run]) & 0xF, offsetBytes = quint8(rec[run]) >> 4;
            if (offsetBytes == 0)
                return -1;
            qint64 lcn = qint64(le(rec, run + 1 + lengthBytes, offsetBytes));
            if (quint8(rec[run + lengthBytes + offsetBytes]) & 0x80)
                lcn -= qint64(1) << (8 * offsetBytes);
            return lcn * cluster;
        }
        a += length;
    }
    return -1;
}

class NtfsPrognosisWindow : public WindowOnFakeMachine {
protected:
    // Selects the file named Name of the folder at Path below the volume's root; its number.
    int SelectFile(int Drive, const QString &Path, const QString &Name)
    {
        TTreeNode *folder = FindNodeByPath(GetNodePath(Folders.GetDriveRootNode(Drive)) + u'\\' + Path);
        if (!folder)
            return -1;
        w->SelectNode(folder);
        int n = -1;
        WaitUntil([&] {
            for (const TShownItem &item : List()->Model()->Items())
                if (Files.List[size_t(item.FileNumber)].FileInfo.strName == Name)
                    n = item.FileNumber;
            return n >= 0;
        });
        if (n < 0)
            return -1;
        List()->SelectItem(n);
        return WaitUntil([&] { return w->frStatusBar->arCaptions[0]->text() == Name; }) ? n : -1;
    }

    // The status bar's rows as "caption value" (or the caption alone).
    QStringList StatusRows() const
    {
        QStringList rows;
        for (const TStatusItem &item : w->frStatusBar->StatusItems())
            rows << (item.sValue.isEmpty() ? item.sCaption : item.sCaption + u' ' + item.sValue);
        return rows;
    }

    // The status Properties shows for the selected file.
    QString PropertiesStatus(const char *Picture = nullptr)
    {
        auto *properties = new TfProperties(w.get());
        fProperties = properties;
        w->OpenSlots.Properties = [](const TPropertiesInfo &Info) { return fProperties && fProperties->ShowFor(Info); };
        QString status;
        QTimer::singleShot(0, properties, [&] {
            status = properties->edFileStatus->text();
            if (Picture)
                Shot(properties, Picture);
            properties->reject();
        });
        w->actProperties->trigger();
        fProperties = nullptr;
        delete properties;
        return status;
    }

    // A picture of the window in the details view, once the preview shows file N.
    void WindowShot(int N, const char *Name)
    {
        w->actViewDetails->trigger();
        auto *pane = static_cast<TfrPreview *>(w->frPreview);
        WaitUntil([&] {
            TPreviewController *c = pane->Controller();
            return pane->PreviewedFileIndex() == N && !c->IsPrepearing()
                && pane->frPreview_main->ShownFrame() == pane->frPreview_main->Frame(c->PreviewType());
        }, 10000);
        Shot(w.get(), Name);
    }

    static void Shot(QWidget *Window, const char *Name)
    {
        const QString folder = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            Window->grab().save(folder + u'/' + QLatin1String(Name));
    }
};

TEST_F(NtfsPrognosisWindow, DeletedFilesShowTheirPrognosisAndATornRecordItsReason)
{
    if (!plendor::test::haveFixture(QStringLiteral("ntfs-prognosis.img")))
        GTEST_SKIP() << "fixture missing";
    // Music/interview.wav (record 73, as the fixture's listing gives it) torn in its second
    // sector: the end of that 512-byte stride no longer matches the update sequence.
    const QString image = config.filePath(QStringLiteral("stick.img"));
    ASSERT_TRUE(QFile::copy(plendor::test::fixturePath(QStringLiteral("ntfs-prognosis.img")), image));
    QFile::setPermissions(image, QFile::ReadOwner | QFile::WriteOwner);
    const qint64 record = recordByte(image, 73);
    ASSERT_GE(record, 0);
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(record + 1022));
        ASSERT_EQ(f.write("\x12\x34", 2), 2);
    }

    Open();
    w->resize(1500, 800);
    const int drive = MountFile(image);
    ASSERT_GE(drive, 0);
    w->actViewDetails->trigger();

    struct Case {
        const char *Folder, *Name;
        int Prognosis;  // e_Files entry of the text
        bool Deleted;
    } cases[] = {
        {"Photos", "beach.jpg", 3, true},
        {"Photos", "forest.jpg", 4, true},  // another file's bytes since
        {"Documents", "report.pdf", 3, true},
        {"Documents", "letter.docx", 3, true},
        {"Documents", "notes.txt", 2, true},  // no signature row for its type
        {"Music", "interview.wav", 2, false},  // its record is torn
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const int n = SelectFile(drive, QString::fromLatin1(c.Folder), QString::fromLatin1(c.Name));
        ASSERT_GE(n, 0) << "not listed";
        const QString prognosis = e_Files[c.Prognosis];
        EXPECT_EQ(FileSubItem(n, 2, false), prognosis) << "the list's prognosis";
        const QStringList rows = StatusRows();
        EXPECT_TRUE(rows.contains(StatusBar[25] + u' ' + prognosis)) << rows.join(u'|').toStdString();
        const QStringList hint = GetFileHint(n, false, true, false).split(QStringLiteral("\r\n"));
        EXPECT_TRUE(hint.contains(FormatText(Main[15], {prognosis}))) << hint.join(u'|').toStdString();
        const QString reason = FoundFileRecordProblem(n);
        const QString status = PropertiesStatus(c.Deleted ? nullptr : "h-ntfs-torn-properties.png");
        if (c.Deleted && c.Prognosis == 4) {
            // Written all the same: its start is not of its type, and every place says so.
            EXPECT_EQ(reason, NotItsTypeDoubt(QString::fromLatin1(c.Name)));
            // Set apart from the status and on a line of its own, the reason begins a sentence.
            ASSERT_TRUE(reason.startsWith(QLatin1String("written, but"))) << reason.toStdString();
            const QString sentence = QStringLiteral("W") + reason.mid(1);
            EXPECT_EQ(status, FormatText(s_Properties[23], {prognosis}) + QStringLiteral(". ") + sentence);
            EXPECT_TRUE(hint.contains(sentence)) << hint.join(u'|').toStdString();
            continue;
        }
        if (c.Deleted) {
            EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
            EXPECT_EQ(status, FormatText(s_Properties[23], {prognosis}));
            continue;
        }
        // The torn record: what it says may be wrong, and the window says why.
        EXPECT_TRUE(reason.contains(QLatin1String("written only in part"))) << reason.toStdString();
        const QString line = FormatText(e_Files[18], {reason});
        EXPECT_TRUE(rows.contains(line)) << rows.join(u'|').toStdString();
        EXPECT_TRUE(hint.contains(line)) << hint.join(u'|').toStdString();
        EXPECT_EQ(status, FormatText(s_Properties[60], {prognosis}) + QStringLiteral(". ") + line);
        WindowShot(n, "h-ntfs-torn-record.png");
    }
    WindowShot(SelectFile(drive, QStringLiteral("Photos"), QStringLiteral("forest.jpg")), "h-ntfs-prognosis-photos.png");
    WindowShot(SelectFile(drive, QStringLiteral("Documents"), QStringLiteral("letter.docx")),
               "h-ntfs-prognosis-documents.png");
}

// A deleted text PDF and a one-colour bitmap of a compressed folder (ntfs-compressed.img: ntfs-3g
// with its compression option, the folder's compressed attribute set): their first units did
// compress, so their first sectors on the disk hold LZNT1 blocks; judged by their data as a
// save writes it, they are good, and the one whose clusters another file took is bad.
TEST_F(NtfsPrognosisWindow, DeletedCompressedFilesAreJudgedByTheirData)
{
    if (!plendor::test::haveFixture(QStringLiteral("ntfs-compressed.img")))
        GTEST_SKIP() << "fixture missing";
    Open();
    w->resize(1500, 800);
    const int drive = MountFile(plendor::test::fixturePath(QStringLiteral("ntfs-compressed.img")));
    ASSERT_GE(drive, 0);
    w->actViewDetails->trigger();
    struct Case {
        const char *Name;
        int Prognosis;  // e_Files entry of the text
    } cases[] = {{"plain.bmp", 3}, {"gone.pdf", 4}, {"report.pdf", 3}};
    int pdf = -1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const int n = SelectFile(drive, QStringLiteral("Compressed"), QString::fromLatin1(c.Name));
        ASSERT_GE(n, 0) << "not listed";
        EXPECT_TRUE(Files.List[size_t(n)].FileInfo.blnDeleted);
        EXPECT_EQ(FileSubItem(n, 2, false), e_Files[c.Prognosis]) << "the list's prognosis";
        EXPECT_TRUE(StatusRows().contains(StatusBar[25] + u' ' + e_Files[c.Prognosis])) << StatusRows().join(u'|').toStdString();
        pdf = n;
    }
    WindowShot(pdf, "h-ntfs-compressed-pdf-good.png");
}

// A live and a deleted compressed file (ntfs-compressed.img, records 68 and 66) whose first
// compression unit no longer decompresses: they are written with zeros there, and the tip, the
// status bar and Properties say so with the unit, as the preview and the finish page do.
TEST_F(NtfsPrognosisWindow, AUnitThatDoesNotDecompressIsSaidWhereverTheFileIsDescribed)
{
    if (!plendor::test::haveFixture(QStringLiteral("ntfs-compressed.img")))
        GTEST_SKIP() << "fixture missing";
    const QString image = config.filePath(QStringLiteral("packed.img"));
    ASSERT_TRUE(QFile::copy(plendor::test::fixturePath(QStringLiteral("ntfs-compressed.img")), image));
    QFile::setPermissions(image, QFile::ReadOwner | QFile::WriteOwner);
    struct Case {
        const char *Name;
        int Record;
        bool Deleted;
    } const cases[] = {{"kept.pdf", 68, false}, {"plain.bmp", 66, true}};
    for (const Case &c : cases) {
        // A first chunk header of 0xFFFF claims more bytes than the unit's clusters hold.
        const qint64 at = firstDataByte(image, c.Record);
        ASSERT_GT(at, 0) << c.Name;
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(at));
        ASSERT_EQ(f.write("\xFF\xFF", 2), 2);
    }

    Open();
    w->resize(1500, 800);
    const int drive = MountFile(image);
    ASSERT_GE(drive, 0);
    w->actViewDetails->trigger();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const int n = SelectFile(drive, QStringLiteral("Compressed"), QString::fromLatin1(c.Name));
        ASSERT_GE(n, 0) << "not listed";
        ASSERT_EQ(Files.List[size_t(n)].FileInfo.blnDeleted, c.Deleted);
        const QString reason = FoundFileUndecodedData(n);
        EXPECT_TRUE(reason.startsWith(QLatin1String("its compression unit at byte 0 (bytes 0 to ")))
            << reason.toStdString();
        const QString line = NotWholeText(reason);
        EXPECT_TRUE(line.startsWith(QLatin1String("Written, but not whole: its compression unit"))) << line.toStdString();
        EXPECT_TRUE(StatusRows().contains(line)) << StatusRows().join(u'|').toStdString();
        const QStringList hint = GetFileHint(n, false, true, false).split(QStringLiteral("\r\n"));
        EXPECT_TRUE(hint.contains(line)) << hint.join(u'|').toStdString();
        const QString status = PropertiesStatus(c.Deleted ? nullptr : "h-ntfs-unit-properties.png");
        EXPECT_TRUE(status.endsWith(QStringLiteral(". ") + line)) << status.toStdString();
    }
}

}  // namespace
