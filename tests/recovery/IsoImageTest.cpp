// Found files as libisofs streams, and ISO images written from a fake link, read back by
// independent tools (xorriso, isoinfo, 7z).
#include "FakeLink.h"
#include "_shared_units/units/uFileNames.h"
#include "recovery/uImageOptions.h"
#include "recovery/uIsoImage.h"
#include "recovery/uIsoImageWriter.h"
#include "recovery/uIsoStream.h"
#include "recovery/uJolietNames.h"
#include "recovery/uRecoveryFileTree.h"
#include "tests/support/SleuthKit.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#define LIBISOFS_WITHOUT_LIBBURN
#include <libisofs/libisofs.h>

#include <map>
#include <string>

namespace {

QByteArray pattern(int n, int seed)
{
    QByteArray b(n, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = char(x >> 24);
    }
    return b;
}

// Runs a tool; its standard output, or a skip note when the tool is missing.
QString run(const QString &tool, const QStringList &args, bool *missing = nullptr)
{
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        if (missing)
            *missing = true;
        return {};
    }
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

struct TWritten {
    bool ok = false;
    QString message;
    QStringList failed;
    QStringList notes;
};

TWritten writeImage(TFakeLink &disk, const QString &target, TIsoFileSystem fs, const QString &label = "RECOVERED")
{
    TRecoveryFileTree tree(disk.Link);
    tree.ClearTree(label);
    tree.AddFilesToList();
    TIsoImage image;
    TWritten w;
    // As the wizard does: the size is asked for before the image is written.
    if (!image.Build(tree, disk.Link, {label, fs}) || image.ComputeSize() < 0) {
        w.failed = image.Failed;
        w.message = image.Error;
        return w;
    }
    w.notes = image.Notes;
    TIsoImageWriter writer;
    if (!writer.Start(image, target)) {
        w.message = writer.Message();
        return w;
    }
    writer.Wait();
    w.ok = writer.Succeeded();
    w.message = writer.Message();
    return w;
}

bool anyTempLeft(const QString &folder)
{
    return !QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(".iso.").isEmpty();
}

}  // namespace

TEST(IsoStream, ReadsAheadOnceServesSmallReadsAndFailsOnBadData)
{
    auto reader = std::make_shared<TMemoryReader>();
    reader->Data = pattern(300000, 1);
    auto state = std::make_shared<TIsoRunState>();
    ASSERT_TRUE(IsoLibraryReady());
    iso_stream *s = NewFoundFileStream(reader, 42, "a.bin", state);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(FoundFileStreamSize(s), 300000);
    FoundFileStreamOpen(s);
    QByteArray buf(200000, 0);
    EXPECT_EQ(FoundFileStreamRead(s, buf.data(), 4096), 4096);
    EXPECT_EQ(FoundFileStreamRead(s, buf.data() + 4096, 4096), 4096);
    EXPECT_EQ(reader->Calls, 1) << "two 4,096-byte reads make one read of the found file";
    EXPECT_EQ(buf.left(8192), reader->Data.left(8192));
    FoundFileStreamOpen(s);
    reader->Calls = 0;
    EXPECT_EQ(FoundFileStreamRead(s, buf.data(), 200000), 200000);
    EXPECT_EQ(reader->Calls, 1) << "a 200,000-byte read is one fetch";
    EXPECT_EQ(FoundFileStreamRead(s, buf.data(), 200000), 100000) << "the last read is the rest";
    EXPECT_EQ(FoundFileStreamRead(s, buf.data(), 4096), 0) << "end of file";
    unsigned int fs = 0;
    Int64 ino = 0;
    FoundFileStreamId(s, fs, ino);
    EXPECT_EQ(ino, 42) << "the found file's id tells streams apart";
    FoundFileStreamClose(s);
    FoundFileStreamUnref(s);

    // A read error, and data shorter than the size the image records, fail the read.
    for (const Int64 failAt : {Int64(1000), Int64(-2)}) {
        auto bad = std::make_shared<TMemoryReader>();
        bad->Data = pattern(5000, 2);
        bad->FailAt = failAt >= 0 ? failAt : -1;
        auto st = std::make_shared<TIsoRunState>();
        struct TShort : TMemoryReader {
            Int64 Size() const override { return Data.size() + 100; }
        };
        std::shared_ptr<TMemoryReader> r = bad;
        if (failAt == -2) {
            auto sh = std::make_shared<TShort>();
            sh->Data = bad->Data;
            r = sh;
        }
        iso_stream *b = NewFoundFileStream(r, 7, "bad.bin", st);
        FoundFileStreamOpen(b);
        EXPECT_LT(FoundFileStreamRead(b, buf.data(), 2048), 0);
        EXPECT_TRUE(st->FirstFailure().startsWith("bad.bin: ")) << st->FirstFailure().toStdString();
        FoundFileStreamUnref(b);
    }
}

TEST(IsoImage, LevelAndFitDecisions)
{
    struct LevelCase {
        TIsoFileSystem fs;
        Int64 largest;
        int level;
    };
    for (const LevelCase c : {LevelCase{ifsJoliet, 100, 2}, LevelCase{ifsLevel2, 4294967295LL, 2},
                              LevelCase{ifsLevel1, 10, 1}, LevelCase{ifsJoliet, 4294967296LL, 3},
                              LevelCase{ifsLevel1, 4294967296LL, 3}})
        EXPECT_EQ(IsoLevelFor(c.fs, c.largest), c.level) << c.largest;
    struct FitCase {
        Int64 size, free;
        bool fat, fits;
    };
    for (const FitCase c : {FitCase{1000, 1000, false, true}, FitCase{1001, 1000, false, false},
                            FitCase{4294967295LL, -1, true, true}, FitCase{4294967296LL, -1, true, false},
                            FitCase{4294967296LL, -1, false, true}, FitCase{-1, 10, false, false}})
        EXPECT_EQ(IsoImageFitProblem(c.size, c.free, c.fat).isEmpty(), c.fits) << c.size << " " << c.free;
}

TEST(IsoImage, SizeIsTheLaidOutImageNotTheSumOfTheFiles)
{
    TFakeLink disk;
    disk.Entries[1] = {"one.txt", false, "x"};
    disk.Select(1);
    TRecoveryFileTree tree(disk.Link);
    tree.ClearTree("D");
    tree.AddFilesToList();
    TIsoImage image;
    ASSERT_TRUE(image.Build(tree, disk.Link, {"D", ifsJoliet}));
    const Int64 size = image.ComputeSize();
    EXPECT_GT(size, tree.TreeSize());
    EXPECT_EQ(size % 2048, 0);
}

TEST(IsoImage, WrittenImageReadsBackInIndependentReaders)
{
    QTemporaryDir dir;
    TFakeLink disk;
    disk.Entries[1] = {"Documents", true, {}, {2, 3, 4}};
    disk.Entries[2] = {"Long file name report.txt", false, pattern(300001, 3)};
    disk.Entries[3] = {"photos", true, {}, {5}};
    disk.Entries[4] = {"empty.dat", false, {}};
    disk.Entries[5] = {"img_0001.jpg", false, pattern(131072 * 3, 4)};
    disk.Entries[6] = {"top.bin", false, pattern(5000, 5)};
    disk.Entries[5].MTime = 1500000000;
    disk.Select(1);
    disk.Select(6);
    const QString iso = dir.filePath("out.iso");
    const TWritten w = writeImage(disk, iso, ifsJoliet, "RECOVERED_2024");
    ASSERT_TRUE(w.ok) << w.message.toStdString() << w.failed.join('\n').toStdString();
    EXPECT_FALSE(anyTempLeft(dir.path()));

    bool missing = false;
    const QString pvd = run("isoinfo", {"-d", "-i", iso}, &missing);
    if (!missing) {
        EXPECT_TRUE(pvd.contains("Volume id: RECOVERED_2024")) << pvd.toStdString();
        const QString joliet = run("isoinfo", {"-J", "-l", "-i", iso});
        EXPECT_TRUE(joliet.contains("Long file name report.txt")) << joliet.toStdString();
    }
    const QString listing = run("xorriso", {"-indev", iso, "-find", "/", "-exec", "lsdl", "--"}, &missing);
    if (!missing)
        EXPECT_TRUE(listing.contains("img_0001.jpg")) << listing.toStdString();
    // Extracted bytes and times equal the found files'.
    const QString out = dir.filePath("x");
    run("xorriso", {"-osirrox", "on", "-indev", iso, "-extract", "/", out}, &missing);
    if (missing)
        GTEST_SKIP() << "xorriso is not installed";
    struct Expect {
        const char *path;
        int entry;
    };
    for (const Expect e : {Expect{"Documents/Long file name report.txt", 2}, Expect{"Documents/photos/img_0001.jpg", 5},
                           Expect{"top.bin", 6}, Expect{"Documents/empty.dat", 4}}) {
        QFile f(out + "/" + e.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << e.path;
        EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256),
                  QCryptographicHash::hash(disk.Entries[e.entry].Data, QCryptographicHash::Sha256))
            << e.path;
        EXPECT_EQ(QFileInfo(f).lastModified().toSecsSinceEpoch(), disk.Entries[e.entry].MTime) << e.path;
    }
    const QString seven = run("7z", {"l", iso}, &missing);
    if (!missing)
        EXPECT_TRUE(seven.contains("img_0001.jpg")) << seven.toStdString();
}

// The volume label proposed for a new image, in the image's primary descriptor and in its
// Joliet descriptor, with every file system: the form a disc gets ("13 Dec 2026"), not the
// upper-case d-characters of plain ISO 9660.
TEST(IsoImage, LabelIsWrittenAsProposed)
{
    const QString label = DefaultDiscLabel(QDate(2026, 12, 13), QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(label, QStringLiteral("13 Dec 2026"));
    // A volume descriptor's identifier: 32 bytes at offset 40, blank-padded; UCS-2 (big
    // endian) in the Joliet one.
    auto volumeIds = [](const QString &Iso) {
        QFile f(Iso);
        std::map<int, QString> ids;  // descriptor type -> identifier
        if (!f.open(QIODevice::ReadOnly))
            return ids;
        for (int sector = 16; sector < 32; ++sector) {
            f.seek(qint64(sector) * 2048);
            const QByteArray d = f.read(2048);
            if (d.size() < 2048 || d.mid(1, 5) != "CD001" || uchar(d[0]) == 255)
                break;
            const QByteArray id = d.mid(40, 32);
            if (uchar(d[0]) == 2 && d.mid(88, 2) == "%/") {
                QString s;
                for (int i = 0; i + 1 < id.size(); i += 2)
                    s += QChar(ushort(uchar(id[i]) << 8 | uchar(id[i + 1])));
                ids[2] = s.trimmed();
            } else if (uchar(d[0]) == 1) {
                ids[1] = QString::fromLatin1(id).trimmed();
            }
        }
        return ids;
    };
    for (const TIsoFileSystem fs : {ifsJoliet, ifsLevel2, ifsLevel1}) {
        SCOPED_TRACE(int(fs));
        QTemporaryDir dir;
        TFakeLink disk;
        disk.Entries[1] = {"a.txt", false, pattern(100, 1)};
        disk.Select(1);
        const QString iso = dir.filePath("label.iso");
        const TWritten w = writeImage(disk, iso, fs, label);
        ASSERT_TRUE(w.ok) << w.message.toStdString();
        const std::map<int, QString> ids = volumeIds(iso);
        EXPECT_EQ(ids.count(1) ? ids.at(1).toStdString() : "none", "13 Dec 2026");
        EXPECT_EQ(ids.count(2) ? ids.at(2).toStdString() : "none", fs == ifsJoliet ? "13 Dec 2026" : "none");
    }
}

TEST(IsoImage, LevelOneNamesAndAFailedReadLeaveNoImage)
{
    QTemporaryDir dir;
    TFakeLink disk;
    disk.Entries[1] = {"a long name.text", false, pattern(70000, 6)};
    disk.Select(1);
    const QString iso = dir.filePath("l1.iso");
    ASSERT_TRUE(writeImage(disk, iso, ifsLevel1).ok);
    bool missing = false;
    const QString names = run("isoinfo", {"-f", "-i", iso}, &missing);
    if (!missing) {
        const QString name = names.trimmed().section('/', -1).section(';', 0, 0);
        EXPECT_LE(name.section('.', 0, 0).size(), 8) << names.toStdString();
        EXPECT_LE(name.section('.', 1).size(), 3) << names.toStdString();
    }

    // A read error in the middle of a file: the run fails, names the file, leaves nothing.
    disk.Entries[2] = {"bad.bin", false, pattern(400000, 7)};
    disk.Entries[2].FailAt = 262144;
    disk.Select(2);
    const QString bad = dir.filePath("bad.iso");
    const TWritten w = writeImage(disk, bad, ifsJoliet);
    EXPECT_FALSE(w.ok);
    EXPECT_TRUE(w.message.contains("bad.bin")) << w.message.toStdString();
    EXPECT_FALSE(QFile::exists(bad));
    EXPECT_FALSE(anyTempLeft(dir.path()));
}

TEST(IsoImage, CancelLeavesNoImageAndClearedFilesFailTheirRow)
{
    QTemporaryDir dir;
    TFakeLink disk;
    disk.Entries[1] = {"big.bin", false, pattern(8 << 20, 8)};
    disk.Select(1);
    TRecoveryFileTree tree(disk.Link);
    tree.ClearTree("D");
    tree.AddFilesToList();
    TIsoImage image;
    ASSERT_TRUE(image.Build(tree, disk.Link, {"D", ifsJoliet}));
    TIsoImageWriter writer;
    const QString iso = dir.filePath("c.iso");
    ASSERT_TRUE(writer.Start(image, iso));
    writer.Cancel();
    writer.Wait();
    EXPECT_FALSE(writer.Succeeded());
    EXPECT_FALSE(QFile::exists(iso));
    EXPECT_FALSE(anyTempLeft(dir.path()));

    // The engine cleared the file after the tree was filled: that row fails, by name.
    disk.Entries.erase(1);
    TIsoImage again;
    EXPECT_FALSE(again.Build(tree, disk.Link, {"D", ifsJoliet}));
    ASSERT_EQ(again.Failed.size(), 1);
    EXPECT_TRUE(again.Failed[0].contains("big.bin"));
}

TEST(JolietNames, LongNamesAreCutLeftOutCharactersReplacedAndMadeUnique)
{
    const QString stem100(100, u'n');
    struct Case {
        QString name;
        bool file;
        bool fits;
        QStringList taken;  // keys already in the folder
        QString shortened;
    };
    const Case cases[] = {
        {QString(103, u'a'), true, true, {}, {}},
        {QString(100, u'a') + ".txt", true, true, {}, {}},  // the dot does not count
        {QString(100, u'a') + ".text", true, false, {}, QString(98, u'a') + ".text"},
        {QString(104, u'a'), false, false, {}, QString(103, u'a')},
        {QString(100, u'a') + ".txt", false, false, {}, QString(100, u'a') + ".tx"},  // a folder has no extension
        {stem100 + "xyz.jpg", true, false, {JolietKey(QString(99, u'n') + ".jpg")}, QString(95, u'n') + " (2).jpg"},
        {QString(98, u'a') + "  tail.doc", true, false, {}, QString(98, u'a') + ".doc"},  // no blank before the dot
        // Characters Joliet leaves out become "_"; one beyond U+FFFF stays whole.
        {"a;b.txt", true, false, {}, "a_b.txt"},
        {"a;b.txt", true, false, {JolietKey("A_B.TXT")}, "a_b (2).txt"},
        {QStringLiteral("tab\there?.d;c"), true, false, {}, "tab_here_.d_c"},
        {QStringLiteral("smile \U0001F600.jpg"), true, true, {}, {}},
        {QStringLiteral("half") + QChar(0xD800) + ".jpg", true, false, {}, "half_.jpg"},
        {QString(101, u'a') + ";.txt", true, false, {}, QString(99, u'a') + ".txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(FitsJoliet(c.name, c.file), c.fits);
        if (c.fits)
            continue;
        EXPECT_FALSE(JolietNameProblem(c.name, c.file).isEmpty());
        const QString s = JolietName(c.name, c.file, [&](const QString &k) { return c.taken.contains(k); });
        EXPECT_EQ(s, c.shortened);
        EXPECT_LE(s.size(), kJolietNameLimit);
    }
    // Windows compares without regard to case, and Joliet has no ":" or ";".
    EXPECT_EQ(JolietKey("Report;1:A.TXT"), JolietKey("report_1_a.txt"));
}

// Many long names of one start in one folder: each Joliet name is unique and found with a
// probe or two from where the folder's numbering of that form stood, past 99 and 999.
TEST(JolietNames, NumbersGoOnFromWhereTheFolderLeftThem)
{
    QHash<QString, qint64> numbers;
    QSet<QString> taken;
    qint64 probes = 0;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        const QString name = QString(120, u'n') + QString::number(i) + QStringLiteral(".txt");
        const QString s = JolietName(name, true, [&](const QString &k) {
            ++probes;
            return taken.contains(k);
        }, &numbers);
        ASSERT_LE(s.size(), kJolietNameLimit);
        ASSERT_FALSE(taken.contains(JolietKey(s))) << s.toStdString();
        taken.insert(JolietKey(s));
    }
    EXPECT_LE(probes, 2 * qint64(n) + 6);  // each width of the number starts its form once more
    EXPECT_TRUE(taken.contains(JolietKey(QString(92, u'n') + QStringLiteral(" (3000).txt"))));
}

// A row whose name the image cannot take (one an earlier session's node has) is left out
// alone and said; the image holds every other file.
TEST(IsoImage, ARowWhoseNameTheImageRefusesIsLeftOutAlone)
{
    ASSERT_TRUE(IsoLibraryReady());
    Iso_Image *base = nullptr;
    ASSERT_GE(iso_image_new("OLD", &base), 0);
    IsoDir *made = nullptr;
    ASSERT_GE(iso_tree_add_new_dir(iso_image_get_root(base), "taken.txt", &made), 0);
    TFakeLink disk;
    disk.Entries[1] = {"taken.txt", false, pattern(3000, 1)};
    disk.Entries[2] = {"kept.txt", false, pattern(4000, 2)};
    disk.Select(1);
    disk.Select(2);
    TRecoveryFileTree tree(disk.Link);
    tree.ClearTree("D");
    tree.AddFilesToList();  // the tree does not know the earlier session's node
    TIsoImage image;
    EXPECT_TRUE(image.Build(tree, disk.Link, {"D", ifsJoliet}, base)) << image.Failed.join('\n').toStdString();
    iso_image_unref(base);
    EXPECT_TRUE(image.Failed.isEmpty());
    ASSERT_EQ(image.Refused.size(), 1);
    EXPECT_TRUE(image.Refused[0].startsWith("D/taken.txt: not written")) << image.Refused[0].toStdString();
    EXPECT_EQ(image.Files(), 1);
    EXPECT_GT(image.ComputeSize(), 0);
}

// Files and folders in doubt are named once each with their kind, as the save walk names
// them: a folder too (one written under its short name), also below a folder whose long
// name Joliet shows shortened, where the folder stands in both views.
TEST(IsoImage, FilesAndFoldersInDoubtAreNamedOnceWithTheirKind)
{
    ASSERT_TRUE(IsoLibraryReady());
    const QString longName = QString(110, u'L');  // more than Joliet holds: two views below it
    const TFileDoubt cut{TFileDoubtKind::LongName,
                         "its long name could not be read whole (its listing was read in pieces): it is listed under "
                         "its short name"};
    const TFileDoubt held{TFileDoubtKind::Claimed, "written as it lies, but other files hold or claim its clusters"};
    TFakeLink disk;
    disk.Entries[1] = {longName, true, {}, {2, 4}};
    disk.Entries[2] = {"SORTED~1", true, {}, {3}};
    disk.Entries[2].Doubt = cut;
    disk.Entries[3] = {"a.jpg", false, pattern(3000, 3)};
    disk.Entries[3].Doubt = held;
    disk.Entries[4] = {"plain", true, {}, {5}};
    disk.Entries[5] = {"b.jpg", false, pattern(2000, 5)};
    disk.Select(1);
    TRecoveryFileTree tree(disk.Link);
    tree.ClearTree("D");
    tree.AddFilesToList();
    TIsoImage image;
    ASSERT_TRUE(image.Build(tree, disk.Link, {"D", ifsJoliet})) << image.Failed.join('\n').toStdString();
    QStringList said;
    for (const TSaveDoubt &d : image.Doubts)
        said << QStringLiteral("%1|%2|%3").arg(d.Name).arg(int(d.Kind)).arg(d.Reason);
    said.sort();
    EXPECT_EQ(said, (QStringList{QStringLiteral("D/%1/SORTED~1/a.jpg|%2|%3").arg(longName).arg(int(held.Kind)).arg(held.Reason),
                                 QStringLiteral("D/%1/SORTED~1|%2|%3").arg(longName).arg(int(cut.Kind)).arg(cut.Reason)}))
        << said.join('\n').toStdString();
}

TEST(IsoImage, JolietShowsNamesUpTo103CharactersWholeAndLongerOnesUniquelyShortened)
{
    QTemporaryDir dir;
    TFakeLink disk;
    const QString fits = QString("Quarterly report of the regional offices with every appendix and the ") + QString(27, u'x')
                         + ".txt";
    const QString long1 = QString("Holiday pictures from the summer trip along the coast, the mountains and the old "
                                  "harbour town - copy one of two ")
                              .leftJustified(116, u'.')
                          + ".jpg";
    QString long2 = long1;
    long2.replace(110, 3, "two");
    const QString folder = QString(110, u'F');
    disk.Entries[1] = {fits, false, pattern(7000, 11)};
    disk.Entries[2] = {long1, false, pattern(1 << 20, 12)};
    disk.Entries[3] = {long2, false, pattern(9000, 13)};
    disk.Entries[4] = {folder, true, {}, {5}};
    disk.Entries[5] = {"inner.txt", false, pattern(100, 14)};
    for (int n : {1, 2, 3, 4})
        disk.Select(n);
    ASSERT_EQ(long1.size(), 120);
    ASSERT_EQ(long2.size(), 120);
    ASSERT_EQ(fits.size(), 100);

    const QString iso = dir.filePath("long.iso");
    const TWritten w = writeImage(disk, iso, ifsJoliet);
    ASSERT_TRUE(w.ok) << w.message.toStdString() << w.failed.join('\n').toStdString();
    // One short name per long name, each listed for the write page.
    const QString short1 = long1.left(99) + ".jpg";
    const QString short2 = long2.left(95) + " (2).jpg";
    EXPECT_EQ(w.notes.filter(long1).size(), 1) << w.notes.join('\n').toStdString();
    EXPECT_EQ(w.notes.filter(short1).size(), 1) << w.notes.join('\n').toStdString();
    EXPECT_EQ(w.notes.filter(short2).size(), 1) << w.notes.join('\n').toStdString();
    EXPECT_EQ(w.notes.filter(QString(103, u'F')).size(), 1) << w.notes.join('\n').toStdString();
    // The data of a file with two names is in the image once.
    EXPECT_LT(QFileInfo(iso).size(), (1 << 20) + 512 * 1024);

    bool missing = false;
    const QString joliet = run("isoinfo", {"-J", "-f", "-i", iso}, &missing);
    if (!missing) {
        QStringList names = joliet.split('\n', Qt::SkipEmptyParts);
        for (QString &n : names)
            if (n.endsWith(";1"))
                n.chop(2);
        EXPECT_TRUE(names.contains("/" + fits)) << joliet.toStdString();
        EXPECT_TRUE(names.contains("/" + short1)) << joliet.toStdString();
        EXPECT_TRUE(names.contains("/" + short2)) << joliet.toStdString();
        EXPECT_TRUE(names.contains("/" + QString(103, u'F') + "/inner.txt")) << joliet.toStdString();
        EXPECT_EQ(names.size(), 5) << joliet.toStdString();
        const QString rockRidge = run("isoinfo", {"-R", "-f", "-i", iso});
        const QStringList whole = rockRidge.split('\n', Qt::SkipEmptyParts);
        for (const QString &n : {fits, long1, long2, folder, folder + "/inner.txt"})
            EXPECT_TRUE(whole.contains("/" + n)) << n.toStdString() << "\n" << rockRidge.toStdString();
        EXPECT_EQ(whole.size(), 5) << rockRidge.toStdString();
    }
    const QString seven = run("7z", {"l", "-slt", iso}, &missing);
    if (!missing) {
        for (const QString &n : {fits, short1, short2, QString(103, u'F') + "/inner.txt"})
            EXPECT_TRUE(seven.contains("Path = " + n + "\n")) << n.toStdString() << "\n" << seven.toStdString();
        EXPECT_FALSE(seven.contains(long1)) << seven.toStdString();
    }
    // The file under its long name holds its own bytes.
    const QString out = dir.filePath("x");
    run("xorriso", {"-osirrox", "on", "-indev", iso, "-extract", "/", out}, &missing);
    if (missing)
        GTEST_SKIP() << "xorriso is not installed";
    for (int n : {2, 3}) {
        QFile f(out + "/" + disk.Entries[n].Name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << n;
        EXPECT_EQ(f.readAll(), disk.Entries[n].Data) << n;
    }
}

using plendor::test::IsoView;

// Windows readers show the ISO 9660 or the Joliet record's time: each carries the found
// file's or folder's modification time (not its last access or creation), as Rock Ridge
// does; a file or folder without a known time gets the time of writing.
TEST(IsoImage, EveryDirectoryRecordCarriesTheFoundModificationTime)
{
    if (QStandardPaths::findExecutable("xorriso").isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    QTemporaryDir dir;
    TFakeLink disk;
    disk.Entries[1] = {"DOCS", true, {}, {2, 3}};
    disk.Entries[2] = {"A.TXT", false, pattern(5000, 21)};
    disk.Entries[3] = {"PHOTOS", true, {}, {4}};
    disk.Entries[4] = {"B.JPG", false, pattern(9000, 22)};
    disk.Entries[5] = {"NOTIME.BIN", false, pattern(100, 23)};
    disk.Entries[1].MTime = 1300000000;
    disk.Entries[2].MTime = 1400000000;
    disk.Entries[3].MTime = 1350000000;
    disk.Entries[4].MTime = 1450000001;  // odd: no two-second steps here
    disk.Entries[5].MTime = 0;
    for (auto &[n, e] : disk.Entries) {
        if (e.MTime) {
            e.ATime = e.MTime + 86400;
            e.CTime = e.MTime - 86400;
        }
    }
    disk.Select(1);
    disk.Select(5);
    const std::map<QString, qint64> expected = {
        {"DOCS", 1300000000}, {"DOCS/A.TXT", 1400000000}, {"DOCS/PHOTOS", 1350000000}, {"DOCS/PHOTOS/B.JPG", 1450000001}};
    const struct {
        TIsoFileSystem fs;
        const char *view;
    } cases[] = {{ifsJoliet, "ecma119"}, {ifsJoliet, "norock"}, {ifsJoliet, "any"}, {ifsLevel1, "ecma119"},
                 {ifsLevel2, "ecma119"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.fs)) + " " + c.view);
        const QString iso = dir.filePath(QStringLiteral("t%1.iso").arg(int(c.fs)));
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        ASSERT_TRUE(writeImage(disk, iso, c.fs, "T").ok);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        const std::map<QString, qint64> got = IsoView(iso, c.view, dir.filePath(QStringLiteral("x%1%2").arg(int(c.fs)).arg(c.view)));
        ASSERT_EQ(got.size(), 5u);
        for (const auto &[path, time] : expected) {
            ASSERT_TRUE(got.count(path)) << path.toStdString();
            EXPECT_EQ(got.at(path), time) << path.toStdString();
        }
        ASSERT_TRUE(got.count("NOTIME.BIN"));
        // The library takes the time of writing from time(), a coarse clock that may still
        // name the second before the one this test's clock has just entered.
        EXPECT_GE(got.at("NOTIME.BIN"), before - 1);
        EXPECT_LE(got.at("NOTIME.BIN"), after);
    }
}

// A name a reader cannot hold is never dropped without a word: the tree repairs what no file
// name may hold (a control character, a half of a surrogate pair, more than 255 bytes), Joliet
// gets its own name where it leaves characters out or holds fewer, each said in the notes;
// accented letters and characters beyond U+FFFF stay whole in both views.
TEST(IsoImage, NamesAReaderCannotHoldAreRepairedAndSaid)
{
    if (QStandardPaths::findExecutable("xorriso").isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    QTemporaryDir dir;
    TFakeLink disk;
    const QString longName = QString(130, QChar(0xE9)) + ".txt";  // 264 bytes of UTF-8
    const QString longCut = QString(125, QChar(0xE9)) + ".txt";   // what fits 255 bytes
    const struct {
        QString found;
        QString rockRidge, joliet;  // names in the two views
        QString note;               // a note naming it; empty: none
    } cases[] = {
        {QString::fromUtf8("été.txt"), QString::fromUtf8("été.txt"), QString::fromUtf8("été.txt"), {}},
        {QString::fromUtf8("smile \xF0\x9F\x98\x80.jpg"), QString::fromUtf8("smile \xF0\x9F\x98\x80.jpg"),
         QString::fromUtf8("smile \xF0\x9F\x98\x80.jpg"), {}},
        {"a;b.txt", "a;b.txt", "a_b.txt", "Windows shows \"T/a;b.txt\" as \"a_b.txt\": a Joliet name holds no control"},
        {"tab\there.txt", "tab_here.txt", "tab_here.txt", "\"tab\\x09here.txt\" is written as \"T/tab_here.txt\""},
        {QStringLiteral("half") + QChar(0xDC00) + ".txt", "half_.txt", "half_.txt", "\"half\\uDC00.txt\" is written as"},
        {longName, longCut, QString(99, QChar(0xE9)) + ".txt", "is written as \"T/" + longCut + "\""},
    };
    int n = 0;
    for (const auto &c : cases) {
        disk.Entries[++n] = {c.found, false, pattern(100 + n, n)};
        disk.Select(n);
    }
    const QString iso = dir.filePath("names.iso");
    const TWritten w = writeImage(disk, iso, ifsJoliet, "T");
    ASSERT_TRUE(w.ok) << w.message.toStdString() << w.failed.join('\n').toStdString();
    const std::map<QString, qint64> rr = IsoView(iso, "any", dir.filePath("rr"));
    const std::map<QString, qint64> joliet = IsoView(iso, "norock", dir.filePath("j"));
    EXPECT_EQ(rr.size(), std::size(cases));
    EXPECT_EQ(joliet.size(), std::size(cases));
    int notes = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(EscapedName(c.found).toStdString());
        EXPECT_TRUE(rr.count(c.rockRidge)) << c.rockRidge.toStdString();
        EXPECT_TRUE(joliet.count(c.joliet)) << c.joliet.toStdString();
        if (c.note.isEmpty())
            continue;
        EXPECT_EQ(w.notes.filter(c.note).size(), 1) << w.notes.join('\n').toStdString();
        ++notes;
    }
    // The long name is said twice: cut for every reader, shorter still for Windows.
    EXPECT_EQ(w.notes.filter("Windows shows").size(), 2) << w.notes.join('\n').toStdString();
    EXPECT_EQ(w.notes.filter("is written as").size(), 3) << w.notes.join('\n').toStdString();
}

// The log says why each name was written in another form, worked out with the character that
// repaired it and naming it: the options' one, or the one ticked in a rename question of the
// fill, which repairs the rest of it. A clash is named only where another entry of the folder
// took the repaired name.
TEST(IsoImage, RepairedNamesAreSaidWithTheCharacterThatRepairedThem)
{
    const QString rule = QStringLiteral("a file name holds no control characters, no \\ / : * ? \" < > | and at most "
                                        "255 bytes; written with ");
    const QString clash = QStringLiteral(", and another entry of the folder has the name");
    const QString answer = QStringLiteral("the name given in answer to a question");
    const struct {
        const char *what;
        bool canReplace;  // "Replace characters" ticked in the options
        QChar options;    // the options' character
        QChar tick;       // the character ticked in the rename question; null: not asked
        QStringList names;
        QStringList notes;  // "found -> written: reason", in the tree's order
    } cases[] = {
        {"the options' character", true, u'_', {}, {"c*d.txt"}, {"c*d.txt -> T/c_d.txt: " + rule + "\"_\" in place of *"}},
        {"the options' character, and a clash", true, u'_', {}, {"c*d.txt", "c_d.txt"},
         {"c*d.txt -> T/c_d (2).txt: " + rule + "\"_\" in place of *" + clash}},
        {"each refused character once, in the name's order", true, u'_', {}, {"a?b*c?.txt"},
         {"a?b*c?.txt -> T/a_b_c_.txt: " + rule + "\"_\" in place of ? *"}},
        {"the character of the question, not the options'", false, u'_', u'-', {"a?b.txt", "c*d.txt"},
         {"a?b.txt -> T/a-b.txt: " + answer + ", with \"-\" in place of ?",
          "c*d.txt -> T/c-d.txt: " + rule + "\"-\" in place of *"}},
        {"the character of the question, and a clash", false, u'_', u'-', {"a?b.txt", "c*d.txt", "c-d.txt"},
         {"a?b.txt -> T/a-b.txt: " + answer + ", with \"-\" in place of ?",
          "c*d.txt -> T/c-d (2).txt: " + rule + "\"-\" in place of *" + clash}},
        // The save's character left in the options, unticked; "=" ticked in the image's question.
        {"the save's \"+\" in the options, \"=\" ticked in the question", false, u'+', u'=', {"a?b.txt", "c*d.txt"},
         {"a?b.txt -> T/a=b.txt: " + answer + ", with \"=\" in place of ?",
          "c*d.txt -> T/c=d.txt: " + rule + "\"=\" in place of *"}},
        {"a name typed in the question", false, u'+', {}, {"a?b.txt"}, {"a?b.txt -> T/typed.txt: " + answer}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TFakeLink disk;
        int n = 0;
        for (const QString &name : c.names) {
            disk.Entries[++n] = {name, false, pattern(10, n)};
            disk.Select(n);
        }
        TRecoveryFileTree tree(disk.Link);
        tree.CanReplaceSymbols = c.canReplace;
        tree.UnknownSymbol = c.options;
        QChar chosen;
        tree.Environment.ValidName = [&](QString &Name, bool) {
            chosen = c.tick;
            Name = chosen.isNull() ? QStringLiteral("typed.txt") : RepairFileName(Name, chosen);
            return 1;
        };
        tree.Environment.ReplaceChosen = [&](QChar &Symbol) {
            Symbol = chosen;
            return !chosen.isNull();
        };
        tree.ClearTree(QStringLiteral("T"));
        tree.AddFilesToList();
        TIsoImage image;
        ASSERT_TRUE(image.Build(tree, disk.Link, {QStringLiteral("T"), ifsJoliet})) << image.Error.toStdString();
        QStringList said;
        for (QString note : image.Notes.filter(QStringLiteral(" is written as "))) {
            note.replace(QRegularExpression(QStringLiteral("^\"(.*)\" is written as \"(.*)\": (.*)\\.$")),
                         QStringLiteral("\\1 -> \\2: \\3"));
            said << note;
        }
        said.sort();
        EXPECT_EQ(said.join(u'\n').toStdString(), c.notes.join(u'\n').toStdString());
    }
}
