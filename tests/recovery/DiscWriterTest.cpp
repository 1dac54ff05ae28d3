// The disc writer on libburn "stdio:" pseudo-drives: a new file is a blank random-access
// disc, /dev/null a sequential write-only one, a file written by xorriso an appendable disc.
// What the writer wrote is read back with xorriso and isoinfo.
#include "recovery/burn/uBurnRules.h"
#include "recovery/burn/uBurnRun.h"
#include "recovery/burn/uDiscWriter.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libisofs/libisofs.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

// Runs an external tool and returns what it printed, decoded in the local 8-bit encoding. Standard
// output and error are merged into one stream, so a failed assertion that prints the result also
// shows the tool's error messages. The exit code is stored only when Exit is not null. The wait is
// capped at 120000 ms, two minutes.
QString RunTool(const QString &Program, const QStringList &Args, int *Exit = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Program, Args);
    p.waitForFinished(120000);
    if (Exit)
        *Exit = p.exitCode();
    return QString::fromLocal8Bit(p.readAll());
}

void WriteFile(const QString &Path, const QByteArray &Data)
{
    // Creates the parent folders first, so a caller can name nested paths such as src +
    // "/Photos/holiday picture.jpg" without preparing the tree.
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    // This helper returns void, so a failed ASSERT here leaves only the helper. The calling test
    // keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
}

// Fills Size bytes from a generator seeded with Seed. Each byte keeps the low 8 bits of one 32-bit
// draw. The same seed gives the same bytes on every run, and each test uses its own seed (1 to 6),
// so files differ from one another but stay reproducible.
QByteArray Random(int Size, quint32 Seed)
{
    QByteArray b(Size, Qt::Uninitialized);
    QRandomGenerator g(Seed);
    for (char &c : b)
        c = char(g.generate());
    return b;
}

// Relative path -> sha256 of every file below Dir.
std::map<QString, QByteArray> Hashes(const QString &Dir)
{
    std::map<QString, QByteArray> r;
    // Walks files only, through every subfolder, so empty folders add no entries. An empty file
    // such as empty.bin still gets an entry, with the hash of zero bytes.
    QDirIterator it(Dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        // The key is relative to Dir, so the map of a source tree and the map of its extracted
        // copy have the same keys and compare equal when names and contents match.
        r[QDir(Dir).relativeFilePath(p)] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    }
    return r;
}

// Extracts the whole image with xorriso into Out.
std::map<QString, QByteArray> ReadBack(const QString &Image, const QString &Out)
{
    int exit = 0;
    // "-osirrox on" enables copying from the image to the local disk, "-indev" loads the image,
    // and "-extract / Out" copies its whole tree into Out.
    const QString log = RunTool(QStringLiteral("xorriso"), {QStringLiteral("-osirrox"), QStringLiteral("on"),
                                                       QStringLiteral("-indev"), Image, QStringLiteral("-extract"),
                                                       QStringLiteral("/"), Out},
                            &exit);
    // EXPECT rather than ASSERT, so the hashes of whatever was extracted are still returned and
    // compared, and the log appears beside that comparison.
    EXPECT_EQ(exit, 0) << log.toStdString();
    return Hashes(Out);
}

// Every test gets its own temporary folder. Images, source trees and extraction folders are all
// named inside it through Path.
struct DiscWriterTest : ::testing::Test {
    QTemporaryDir Tmp;
    QString Path(const QString &Name) const { return Tmp.filePath(Name); }
    // The "stdio:" prefix turns a plain file path into a pseudo-drive address for the writer.
    static std::string Stdio(const QString &Path) { return "stdio:" + Path.toStdString(); }

    void SetUp() override
    {
        QString err;
        // A library that fails to start fails the test. A missing reading tool only skips it,
        // because nothing written could be checked.
        ASSERT_TRUE(DiscWriter::InitLibrary(err)) << err.toStdString();
        if (QStandardPaths::findExecutable(QStringLiteral("xorriso")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("isoinfo")).isEmpty())
            GTEST_SKIP() << "xorriso and isoinfo read what was written; one is missing";
    }

    // Writes the tree of Dir as a session and waits for its end; returns the log.
    static std::vector<TBurnMessage> Burn(DiscWriter &w, const QString &Dir, const TBurnOptions &o, bool &Ok,
                                          QString &Error)
    {
        IsoImage *image = nullptr;
        // Without a grabbed drive there is nothing to import from. Ok reports failure, Error is
        // left as it was, and the log is empty.
        if (!w.IsGrabbed()) {
            Ok = false;
            return {};
        }
        // Passes -1 as the session start, where ASecondSessionKeepsTheImportedFiles passes a real
        // track's StartLba. A null image is still handed on, and Finish turns it into Ok = false.
        image = w.ImportSession(-1, o.Joliet, Error);
        EXPECT_NE(image, nullptr) << Error.toStdString();
        return Finish(w, image, Dir, o, Ok, Error);
    }
    static std::vector<TBurnMessage> Finish(DiscWriter &w, IsoImage *image, const QString &Dir, const TBurnOptions &o,
                                           bool &Ok, QString &Error)
    {
        // Ok is cleared first so that each early return below reports failure.
        Ok = false;
        if (!image)
            return {};
        // Adds the contents of Dir under the image root, with subfolders. A negative return is a
        // libisofs error.
        EXPECT_GE(iso_tree_add_dir_rec(image, iso_image_get_root(image), Dir.toLocal8Bit().constData()), 0);
        if (!w.StartWrite(o, Error))
            return w.TakeMessages();
        std::vector<TBurnMessage> log;
        int last = 0;
        // Polls every 20 ms until the run stops. The percentage is checked before Running, so the
        // last poll, taken after the end, must also stay below 100. The 100 is left for TBurnRun
        // to report.
        for (;;) {
            const TBurnPoll p = w.Poll();
            EXPECT_GE(p.Percent, last);  // progress never runs backwards
            EXPECT_LT(p.Percent, 100);
            last = p.Percent;
            if (!p.Running)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // FinishRun decides Ok and fills Error. Messages are taken only after it, so the ones
        // produced at the end are in the log too.
        Ok = w.FinishRun(Error);
        for (TBurnMessage &m : w.TakeMessages())
            log.push_back(m);
        return log;
    }
};

TEST_F(DiscWriterTest, NewFileIsBlankAndTakesTheTreeWithItsLabel)
{
    const QString src = Path("src"), img = Path("new.iso");
    // A name with a space and an empty file test the Joliet names and a zero-length entry.
    WriteFile(src + "/Photos/holiday picture.jpg", Random(300000, 1));
    WriteFile(src + "/Letters/a.txt", "first letter\n");
    WriteFile(src + "/empty.bin", {});
    DiscWriter w(std::make_unique<TFixedDiscScanner>(std::vector<std::string>{Stdio(img)}));
    QString err;
    const std::vector<TBurnDevice> devices = w.ScanDevices(err);
    ASSERT_EQ(devices.size(), 1u);
    const TBurnDevice &d = devices[0];
    EXPECT_TRUE(d.Error.isEmpty()) << d.Error.toStdString();
    EXPECT_EQ(d.Role, 2);
    EXPECT_EQ(d.State, TDiscState::Blank);
    EXPECT_GT(d.FreeBytes, 0);
    EXPECT_EQ(CheckWritable(&d), wcOk);
    EXPECT_FALSE(CanErase(d));  // nothing on it yet

    // Writing needs the drive grabbed by its address. Release then lets xorriso and isoinfo open
    // the image file.
    ASSERT_TRUE(w.Grab(d.Address, err)) << err.toStdString();
    bool ok = false;
    Burn(w, src, {QStringLiteral("RECOVERED 2026"), true, 1, true, 0}, ok, err);
    EXPECT_TRUE(ok) << err.toStdString();
    w.Release(false);

    // Equal maps mean every file came back with the same relative path and the same sha256.
    EXPECT_EQ(ReadBack(img, Path("out")), Hashes(src));
    // "isoinfo -d" prints the primary volume descriptor. "-J -f" lists the Joliet names with full
    // paths, so the space in the photo's name must survive.
    const QString pvd = RunTool(QStringLiteral("isoinfo"), {"-d", "-i", img});
    EXPECT_TRUE(pvd.contains(QStringLiteral("Volume id: RECOVERED 2026"))) << pvd.toStdString();
    const QString joliet = RunTool(QStringLiteral("isoinfo"), {"-J", "-f", "-i", img});
    EXPECT_TRUE(joliet.contains(QStringLiteral("/Photos/holiday picture.jpg"))) << joliet.toStdString();

    // Read again, the disc is appendable and says what it holds.
    const TBurnDevice again = w.Inspect({Stdio(img), {}, {}, {}});
    EXPECT_EQ(again.State, TDiscState::Appendable);
    EXPECT_EQ(again.Label, QStringLiteral("RECOVERED 2026"));
    EXPECT_TRUE(again.HasJoliet);
    EXPECT_EQ(FileSystemItemForDisc(again), 0);
}

TEST_F(DiscWriterTest, DevNullIsASequentialWriteOnlyDrive)
{
    // Data written to /dev/null is lost, so this test checks only that the scan accepts the drive
    // and that the run succeeds. Nothing is read back.
    DiscWriter w(std::make_unique<TFixedDiscScanner>(std::vector<std::string>{"stdio:/dev/null"}));
    QString err;
    const std::vector<TBurnDevice> devices = w.ScanDevices(err);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].Role, 3);
    EXPECT_EQ(devices[0].State, TDiscState::Blank);
    EXPECT_EQ(CheckWritable(&devices[0]), wcOk);
    const QString src = Path("src");
    WriteFile(src + "/a.bin", Random(50000, 2));
    ASSERT_TRUE(w.Grab("stdio:/dev/null", err)) << err.toStdString();
    bool ok = false;
    Burn(w, src, {QStringLiteral("NULL"), true, 2, false, 0}, ok, err);
    EXPECT_TRUE(ok) << err.toStdString();
}

TEST_F(DiscWriterTest, ErasingARandomAccessDiscLeavesItBlank)
{
    const QString src = Path("src"), img = Path("erase.iso");
    WriteFile(src + "/a.txt", "a");
    int exit = 0;
    // xorriso writing with -dev to the stdio address makes the image appendable before the writer
    // ever sees it.
    RunTool(QStringLiteral("xorriso"), {"-dev", QString::fromStdString(Stdio(img)), "-map", src, "/"}, &exit);
    ASSERT_EQ(exit, 0);
    DiscWriter w(std::make_unique<TFixedDiscScanner>(std::vector<std::string>{Stdio(img)}));
    QString err;
    TBurnDevice d = w.ScanDevices(err).at(0);
    ASSERT_EQ(d.State, TDiscState::Appendable);
    ASSERT_TRUE(CanErase(d));
    ASSERT_TRUE(w.Grab(d.Address, err));
    ASSERT_TRUE(w.StartErase(err)) << err.toStdString();
    // Erasing has no percentage checks. The loop only waits for the run to stop before FinishRun
    // collects the result.
    while (w.Poll().Running)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(w.FinishRun(err)) << err.toStdString();
    w.Release(false);
    // The state is read again after Release, from the file itself. Blank with no label shows the
    // old session is gone.
    d = w.Inspect({d.Address, {}, {}, {}});
    EXPECT_EQ(d.State, TDiscState::Blank);
    EXPECT_TRUE(d.Label.isEmpty());
}

TEST_F(DiscWriterTest, ASecondSessionKeepsTheImportedFiles)
{
    const QString first = Path("first"), second = Path("second"), img = Path("two.iso");
    WriteFile(first + "/old/kept.txt", "from the first session\n");
    WriteFile(first + "/old/big.bin", Random(200000, 3));
    WriteFile(second + "/new/found.jpg", Random(120000, 4));
    int exit = 0;
    // -volid FIRST gives the first session a label to find again in the table of contents.
    RunTool(QStringLiteral("xorriso"), {"-dev", QString::fromStdString(Stdio(img)), "-volid", "FIRST", "-map", first, "/"},
        &exit);
    ASSERT_EQ(exit, 0);

    DiscWriter w(std::make_unique<TFixedDiscScanner>(std::vector<std::string>{Stdio(img)}));
    QString err;
    // The table of contents is read before the drive is grabbed.
    std::vector<TDiscTrack> toc = w.ReadToc(Stdio(img), err);
    ASSERT_EQ(toc.size(), 1u) << err.toStdString();
    EXPECT_EQ(toc[0].VolumeId, QStringLiteral("FIRST"));
    ASSERT_TRUE(w.Grab(Stdio(img), err)) << err.toStdString();
    // Importing the first track's tree from its StartLba makes the new session hold the old files
    // next to the new ones. This is why the read-back below expects both trees.
    IsoImage *image = w.ImportSession(toc[0].StartLba, true, err);
    ASSERT_NE(image, nullptr) << err.toStdString();
    bool ok = false;
    Finish(w, image, second, {QStringLiteral("SECOND"), true, 1, true, 0}, ok, err);
    EXPECT_TRUE(ok) << err.toStdString();
    w.Release(false);

    const QString listing = RunTool(QStringLiteral("xorriso"), {"-indev", img, "-toc"});
    // xorriso -toc prints one "ISO session  :" line per session, so two lines mean the write
    // appended a session instead of replacing the first.
    EXPECT_EQ(listing.count(QStringLiteral("ISO session  :")), 2) << listing.toStdString();
    std::map<QString, QByteArray> want = Hashes(first);
    // The keys of the two trees do not overlap (old/... and new/...), so merge keeps every entry
    // of both.
    want.merge(Hashes(second));
    EXPECT_EQ(ReadBack(img, Path("out")), want);

    toc = w.ReadToc(Stdio(img), err);
    ASSERT_EQ(toc.size(), 2u);
    EXPECT_EQ(toc[1].Session, 2);
    EXPECT_EQ(toc[1].VolumeId, QStringLiteral("SECOND"));
    // The track tree shows both sessions and selects the last track.
    const std::vector<TTrackRow> rows = TrackRows(toc);
    // The row chosen at start carries 2, the same number as the second track's Session.
    EXPECT_EQ(rows[std::size_t(InitialTrackRow(rows))].Data, 2);
}

// The label of discs made by the usual writers, as the drive list and the track list show it:
// whole where Joliet holds only its first 16 characters, and without what genisoimage leaves
// in the Joliet field after a shorter label.
TEST_F(DiscWriterTest, DiscLabelsOfTheUsualWritersShowWhole)
{
    WriteFile(Path("src/a.txt"), "a file\n");
    const struct {
        const char *What;
        QString Program;
        QStringList Args;  // "IMAGE" stands for the image's path
        QString Label;
    } cases[] = {
        {"xorriso, 23 characters", "xorriso", {"-outdev", "IMAGE", "-joliet", "on", "-volid", "Fotos \u00C4rger Sommer 2025",
                                               "-map", Path("src"), "/"},
         "Fotos \u00C4rger Sommer 2025"},
        {"xorriso, no Joliet", "xorriso", {"-outdev", "IMAGE", "-volid", "Fotos \u00C4rger Sommer 2025", "-map",
                                           Path("src"), "/"},
         "Fotos \u00C4rger Sommer 2025"},
        {"genisoimage, 10 Japanese characters", "genisoimage", {"-quiet", "-J", "-input-charset", "utf-8", "-V",
                                                               "\u5199\u771F\u30A2\u30EB\u30D0\u30E0\u590F\u306E\u65C5\u884C",
                                                               "-o", "IMAGE", Path("src")},
         "\u5199\u771F\u30A2\u30EB\u30D0\u30E0\u590F\u306E\u65C5\u884C"},
        {"genisoimage, a short label", "genisoimage", {"-quiet", "-J", "-input-charset", "utf-8", "-V", "\u00C4rger",
                                                      "-o", "IMAGE", Path("src")},
         "\u00C4rger"},
    };
    // n numbers the images, so each case writes its own file inside the one temporary folder.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // SetUp checks only xorriso and isoinfo. A missing genisoimage is reported as a failure of
        // its case, and the loop goes on with the next case.
        if (QStandardPaths::findExecutable(c.Program).isEmpty()) {
            ADD_FAILURE() << c.Program.toStdString() << " is missing (scripts/packages.txt)";
            continue;
        }
        const QString img = Path(QStringLiteral("label%1.iso").arg(++n));
        QStringList args = c.Args;
        // The anchored pattern replaces only an argument that is exactly IMAGE, never a path that
        // happens to contain the word.
        args.replaceInStrings(QRegularExpression(QStringLiteral("^IMAGE$")), img);
        int exit = 0;
        const QString log = RunTool(c.Program, args, &exit);
        ASSERT_EQ(exit, 0) << log.toStdString();

        DiscWriter w(std::make_unique<TFixedDiscScanner>(std::vector<std::string>{Stdio(img)}));
        const TBurnDevice d = w.Inspect({Stdio(img), {}, {}, {}});
        // Compared as std::string, so a failure prints the two labels as text.
        EXPECT_EQ(d.Label.toStdString(), c.Label.toStdString());
        QString err;
        const std::vector<TDiscTrack> toc = w.ReadToc(Stdio(img), err);
        ASSERT_EQ(toc.size(), 1u) << err.toStdString();
        EXPECT_EQ(toc[0].VolumeId.toStdString(), c.Label.toStdString());
    }
}

// The label as the disc carries it after a session: a disc's own long label, kept by the burn
// options page, stays whole in the new session; a typed Japanese label of 16 characters has
// whole characters in the primary volume id (ten, 30 bytes), never half of one.
TEST_F(DiscWriterTest, TheLabelIsWrittenWholeOrCutWhereACharacterEnds)
{
    // 26 ASCII characters, 26 bytes, so it fits the 32-byte primary volume id unchanged.
    const QString urlaub = QStringLiteral("Urlaub Sommer 2025 Nordsee");
    // 16 characters of 3 UTF-8 bytes each, 48 bytes. Ten characters take 30 bytes and eleven would
    // take 33, hence the left(10) expected below.
    const QString japanese = QStringLiteral(
        "\u590F\u4F11\u307F\u306E\u5199\u771F\u3068\u52D5\u753B\u306E\u30D0\u30C3\u30AF\u30A2\u30C3\u30D7");
    WriteFile(Path("first/a.txt"), "first session\n");
    WriteFile(Path("second/b.txt"), "second session\n");
    const struct {
        const char *What;
        QString OnDisc;  // the label of the disc's first session; empty: a blank disc
        QString Typed;   // the label typed on the page; empty: the one it was given
        QString Primary;
    } cases[] = {
        {"a session added to a disc with a long label", urlaub, QString(), urlaub},
        {"a Japanese label on a blank disc", QString(), japanese, japanese.left(10)},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString img = Path(QStringLiteral("label-kept%1.iso").arg(++n));
        // Sessions on the disc before the burn: 0 when the image file does not exist yet, 1 after
        // xorriso has written the first session.
        int sessions = 0;
        if (!c.OnDisc.isEmpty()) {
            int exit = 0;
            RunTool(QStringLiteral("xorriso"), {"-dev", QString::fromStdString(Stdio(img)), "-joliet", "on", "-volid",
                                                c.OnDisc, "-map", Path("first"), "/"},
                    &exit);
            ASSERT_EQ(exit, 0);
            sessions = 1;
        }
        DiscWriter w(std::make_unique<TFixedDiscScanner>(std::vector<std::string>{Stdio(img)}));
        QString err;
        const TBurnDevice d = w.Inspect({Stdio(img), {}, {}, {}});
        // The page offers the disc's label, else what was typed.
        const QString label = c.Typed.isEmpty() ? d.Label : c.Typed;
        ASSERT_TRUE(w.Grab(Stdio(img), err)) << err.toStdString();
        bool ok = false;
        Burn(w, Path("second"), {label, true, 1, true, 0}, ok, err);
        EXPECT_TRUE(ok) << err.toStdString();
        w.Release(false);

        const std::vector<TDiscTrack> toc = w.ReadToc(Stdio(img), err);
        // The burn adds exactly one session to those already there.
        ASSERT_EQ(toc.size(), std::size_t(sessions + 1)) << err.toStdString();
        if (sessions)
            EXPECT_EQ(toc[0].VolumeId.toStdString(), c.OnDisc.toStdString());
        EXPECT_EQ(toc.back().VolumeId.toStdString(), c.Primary.toStdString());
        // The primary descriptor the disc starts with: whole UTF-8 characters, padded.
        QFile f(img);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // ISO 9660 keeps its first 16 sectors of 2048 bytes as the system area. The primary volume
        // descriptor starts at sector 16, byte 32768.
        f.seek(16 * 2048);
        const QByteArray pvd = f.read(2048);
        // Byte 0 holds the descriptor type and bytes 1 to 5 the standard identifier CD001, which
        // confirms the right sector was read.
        ASSERT_EQ(pvd.mid(1, 5), QByteArray("CD001"));
        // Bytes 40 to 71 hold the volume id, padded with spaces. For the Japanese case that is 30
        // bytes plus 2 spaces, and for urlaub 26 bytes plus 6.
        EXPECT_EQ(pvd.mid(40, 32), c.Primary.toUtf8().leftJustified(32, ' '));
        const QString info = RunTool(QStringLiteral("isoinfo"), {"-d", "-i", img});
        EXPECT_TRUE(info.contains(QStringLiteral("Volume id: ") + c.Primary)) << info.toStdString();
    }
}

TEST_F(DiscWriterTest, ADriveThatCannotBeOpenedIsListedWithItsReason)
{
    // An address without "stdio:" that names no device. The scan must still list it, with an
    // error, instead of dropping it.
    DiscWriter w(std::make_unique<TFixedDiscScanner>(std::vector<std::string>{"/dev/no-such-burner"}));
    QString err;
    const std::vector<TBurnDevice> d = w.ScanDevices(err);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FALSE(d[0].Error.isEmpty());
    EXPECT_EQ(CheckWritable(&d[0]), wcNotWritable);
    // Grabbing it fails and fills err.
    EXPECT_FALSE(w.Grab("/dev/no-such-burner", err));
    EXPECT_FALSE(err.isEmpty());
}

}  // namespace

namespace {

// The run as the write page drives it: a timer polls, the log and percentage arrive, the
// end says whether it wrote.
struct BurnRunTest : DiscWriterTest {
    // Finished stays -1 until OnFinished runs, then holds 1 or 0 from the bool. The waits below
    // test for >= 0.
    struct TSeen {
        std::vector<TBurnMessage> Log;
        std::vector<int> Percent;
        int Finished = -1;
    };
    static void Watch(TBurnRun &run, TSeen &seen)
    {
        // Every callback captures seen by reference and records each report in order.
        run.OnLog = [&seen](const TBurnMessage &m) { seen.Log.push_back(m); };
        run.OnProgress = [&seen](int p) { seen.Percent.push_back(p); };
        run.OnFinished = [&seen](bool ok) { seen.Finished = ok; };
    }
    // Like Burn without the write: it imports with -1 and adds Dir. It returns the image, null on
    // failure, for the caller to check. The write itself is started by TBurnRun.
    IsoImage *Fill(DiscWriter &w, const QString &Dir)
    {
        QString err;
        IsoImage *image = w.ImportSession(-1, true, err);
        EXPECT_NE(image, nullptr) << err.toStdString();
        if (image)
            EXPECT_GE(iso_tree_add_dir_rec(image, iso_image_get_root(image), Dir.toLocal8Bit().constData()), 0);
        return image;
    }
};

TEST_F(BurnRunTest, ASuccessfulRunEndsAtHundredAndLetsTheDriveGo)
{
    const QString src = Path("src"), img = Path("run.iso");
    WriteFile(src + "/a.bin", Random(400000, 5));
    DiscWriter w(std::make_unique<TFixedDiscScanner>(std::vector<std::string>{Stdio(img)}));
    QString err;
    ASSERT_TRUE(w.Grab(Stdio(img), err));
    ASSERT_NE(Fill(w, src), nullptr);
    TBurnRun run(w);
    TSeen seen;
    Watch(run, seen);
    ASSERT_TRUE(run.StartWrite({QStringLiteral("RUN"), true, 1, true, 0}, false));
    ASSERT_TRUE(plendor::test::WaitUntil([&] { return seen.Finished >= 0; }));
    // 1 is OnFinished(true).
    EXPECT_EQ(seen.Finished, 1);
    EXPECT_TRUE(run.FinalSuccess());
    ASSERT_FALSE(seen.Percent.empty());
    // Finish in the fixture requires every poll to stay below 100, so the final 100 here comes
    // from the run's own end.
    EXPECT_EQ(seen.Percent.back(), 100);
    // The run lets the drive go by itself when it ends well.
    EXPECT_FALSE(w.IsGrabbed());
    EXPECT_EQ(ReadBack(img, Path("out")), Hashes(src));
}

TEST_F(BurnRunTest, FailingAndCancelledRunsSayWhyAndNeverShowHundred)
{
    const QString src = Path("src");
    // 4 << 20 is 4194304 bytes, 4 MiB, much larger than the files of the other runs.
    WriteFile(src + "/a.bin", Random(4 << 20, 6));
    struct Case { const char *What; bool Cancel; };
    for (const Case c : {Case{"the drive's file went away", false}, Case{"cancelled", true}}) {
        // The pseudo-drive's folder vanishes between the grab and the write, as a drive
        // that is pulled out during the run.
        const QString folder = Path(QString::fromLatin1(c.What).replace(u' ', u'_'));
        QDir().mkpath(folder);
        const std::string address = Stdio(folder + "/disc.iso");
        DiscWriter w(std::make_unique<TFixedDiscScanner>(std::vector<std::string>{address}));
        QString err;
        ASSERT_TRUE(w.Grab(address, err)) << c.What;
        ASSERT_NE(Fill(w, src), nullptr);
        if (!c.Cancel)
            QDir(folder).removeRecursively();
        TBurnRun run(w);
        TSeen seen;
        Watch(run, seen);
        run.StartWrite({QStringLiteral("FAIL"), true, 1, true, 0}, false);
        if (c.Cancel)
            run.Cancel();
        ASSERT_TRUE(plendor::test::WaitUntil([&] { return seen.Finished >= 0; })) << c.What;
        EXPECT_EQ(seen.Finished, 0) << c.What;
        EXPECT_FALSE(run.FinalSuccess()) << c.What;
        // Neither way of ending may ever report 100.
        EXPECT_TRUE(std::find(seen.Percent.begin(), seen.Percent.end(), 100) == seen.Percent.end()) << c.What;
        // At least one message of type bltError must explain the end.
        EXPECT_TRUE(std::any_of(seen.Log.begin(), seen.Log.end(), [](const TBurnMessage &m) { return m.Type == bltError; }))
            << c.What;
        // The drive is let go after a failed or cancelled run too.
        EXPECT_FALSE(w.IsGrabbed()) << c.What;
    }
    // A new run right after them writes its session: the library's threads of those runs have
    // ended and left no drive operation going on.
    const QString img = Path("after.iso");
    DiscWriter w(std::make_unique<TFixedDiscScanner>(std::vector<std::string>{Stdio(img)}));
    QString err;
    ASSERT_TRUE(w.Grab(Stdio(img), err)) << err.toStdString();
    bool ok = false;
    // The same 4 MiB tree is written through the plain Burn path and must read back whole.
    Burn(w, src, {QStringLiteral("AFTER"), true, 1, true, 0}, ok, err);
    EXPECT_TRUE(ok) << err.toStdString();
    w.Release(false);
    EXPECT_EQ(ReadBack(img, Path("out")), Hashes(src));
}

}  // namespace
