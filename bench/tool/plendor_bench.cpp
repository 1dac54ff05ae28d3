// plendor-bench: drives the engine from the command line, to measure it and to compare its
// results with other tools on the same image.
//   plendor-bench analyse IMAGE          one line per found file or folder:
//                                        f|d <TAB> 0|1 (deleted) <TAB> size <TAB> path,
//                                        control characters in names as \xNN, a "/" in a
//                                        name as \x2F, a backslash as \\ (one entry, one
//                                        line; "/" only between folders)
//   plendor-bench recover IMAGE OUTDIR   recovers every volume's found files through the
//                                        recovery wizard's save walk (folders kept, clashes
//                                        renamed "(2)", refused characters replaced by "_",
//                                        each name written in another form said),
//                                        into OUTDIR/volume<N> when the image holds several;
//                                        exits 1 as save does; a deleted FAT32 file
//                                        with several first clusters is written from the
//                                        first, as the wizard does without its question,
//                                        and named on stderr with its candidates
//   plendor-bench save IMAGE OUTDIR      the same walk over all volumes at once into OUTDIR;
//                                        exits 1 when a file it found was not written, a
//                                        folder could be read only in part (a cut image) or
//                                        a volume could not be read (said with why)
//   plendor-bench deepscan IMAGE         one line per carved file:
//                                        start sector <TAB> size <TAB> extension
//   plendor-bench find IMAGE TEXT        analyses, then searches the found files for names
//                                        holding TEXT or matching it as a mask, as Find File
//                                        does from My Computer; one line per match as analyse
//                                        prints it, in the order of the search
//   plendor-bench cat IMAGE PATH         the data of the found file at PATH (as analyse
//                                        lists it) to stdout, read as recovery reads it
//   plendor-bench iso IMAGE OUT.iso      writes the found tree (live and deleted entries, as
//                                        save writes it) into an ISO image as the recovery
//                                        wizard does with "Replace characters" ticked (each
//                                        name written in another form logged); exits 1 when
//                                        a found file is left out
//   plendor-bench upload IMAGE URL       sends the found tree to the FTP server at URL
//                                        (ftp:// or ftps://HOST:PORT/DIR, account in
//                                        FTP_USER, FTP_PASSWORD) as the recovery wizard
//                                        does, names settled as for iso; exits 1 when a
//                                        found file is left out
//   plendor-bench hexsearch IMAGE PATTERN [text] [nocase] [backward]
//                                        searches the image's bytes for a byte pattern (hex
//                                        digits) or a text as the hex viewer window does;
//                                        prints the offset of the match or "not found"
//   plendor-bench image IMAGE FIRST COUNT OUT [compressed]
//                                        saves COUNT 512-byte sectors of the mounted image's
//                                        first drive from sector FIRST to OUT (named .dsk) as
//                                        the create-image dialog does, raw or compressed
// A whole-disk image analyses every volume on it. Times and problems go to stderr. save,
// recover, iso and upload choose what a user choosing everything at each volume's root
// chooses: the found entries and the lost-and-found folder, written as "$ Lost and found".
#include "_shared_units/units/uFileNames.h"
#include "bench/tool/DeepScanCommand.h"
#include "bench/tool/HexSearchCommand.h"
#include "engine/e_uFoundPaths.h"
#include "bench/tool/TopLevelEntries.h"
#include "bench/tool/IsoCommand.h"
#include "bench/tool/Say.h"
#include "bench/tool/UploadCommand.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFileSearch.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFindCriteria.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "engine/fat/e_uFAT.h"
#include "engine/ntfs/e_uNTFS.h"
#include "_shared_units/units/uMessages.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uSaveWalk.h"
#include "platform/MemoryAdvice.h"
#include "platform/StopSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

int usage()
{
    std::fputs("usage: plendor-bench analyse IMAGE\n"
               "       plendor-bench recover IMAGE OUTDIR\n"
               "       plendor-bench save IMAGE OUTDIR\n"
               "       plendor-bench deepscan IMAGE\n"
               "       plendor-bench find IMAGE TEXT\n"
               "       plendor-bench cat IMAGE PATH\n"
               "       plendor-bench iso IMAGE OUT.iso\n"
               "       plendor-bench upload IMAGE ftp://HOST:PORT/DIR\n"
               "       plendor-bench hexsearch IMAGE PATTERN [text] [nocase] [backward]\n"
               "       plendor-bench image IMAGE FIRST COUNT OUT [compressed]\n",
               stderr);
    return 2;
}

// A whole-disk image whose partition table lists no volume is searched for lost partitions,
// as a user of the program would then do; the full pass always runs, so a volume behind a
// gap is not missed.
void findVolumes(int aDisk)
{
    const TMsgHandler previous = SetMessageHandler([](const TMsgRequest &r) {
        return (r.Buttons & mbYes) ? mbYes : r.Default;
    });
    Drives.Find(aDisk, 0, Drives.List[aDisk].SectorsCount, {dsFAT12, dsFAT16, dsFAT32, dsNTFS});
    SetMessageHandler(previous);
}

// Mounts the image and analyses every volume it holds; returns their drive numbers.
bool mountAndAnalyse(const QString &image, std::vector<int> &volumes)
{
    SetMessageHandler([](const TMsgRequest &r) {
        sayOnce(r.Text);
        return r.Default;
    });
    InstallEngine();
    const int before = Drives.Count();
    if (!Drives.Mount(image)) {
        err(QStringLiteral("%1: the image could not be mounted").arg(image));
        return false;
    }
    // Mounting lists the partitions a whole-disk image's table holds, as the program shows them.
    const int mounted = Drives.Count();
    bool listed = false;
    for (int i = before; i < mounted; ++i)
        listed = listed || !Drives.IsPhysical(i);
    if (!listed)
        for (int i = before; i < mounted; ++i)
            if (Drives.IsPhysical(i))
                findVolumes(i);
    for (int i = before; i < Drives.Count(); ++i) {
        // A whole disk is no volume, even where a backup boot sector at its end looks like one.
        if (Drives.IsPhysical(i))
            continue;
        Drives.GetInfo(i, true, true, false);
        const TDriveSystem s = Drives.List[i].DriveSystem;
        if (s == dsFAT12 || s == dsFAT16 || s == dsFAT32 || s == dsNTFS)
            volumes.push_back(i);
    }
    if (volumes.empty()) {
        err(QStringLiteral("%1: no FAT or NTFS volume found").arg(image));
        return false;
    }
    for (int v : volumes) {
        blnAnalysing = true;
        AnalyseDrive(v);
        blnAnalysing = false;
        // A volume that could not be read was named with why by the analysis.
        if (Drives.List[v].Analysed != aiFull && Drives.List[v].ReadProblem.isEmpty())
            err(QStringLiteral("volume %1: analysis incomplete").arg(v));
    }
    return true;
}

int analyse(const QString &image)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<int> volumes;
    if (!mountAndAnalyse(image, volumes))
        return 1;
    const double analysed = timer.nsecsElapsed() / 1e9;
    std::string out;
    out.reserve(2 << 20);
    Int64 count = 0;
    for (int v : volumes) {
        const TFoundPaths paths(v);
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFile &f = Files.List[i];
            if (f.FileInfo.aDriveNumber != v || !IsFoundEntry(f))
                continue;
            out += f.FileInfo.blnFolder ? 'd' : 'f';
            out += '\t';
            out += f.FileInfo.blnDeleted ? '1' : '0';
            out += '\t';
            char number[24];
            const auto end = std::to_chars(number, number + sizeof number, f.FileInfo.aSize).ptr;
            out.append(number, size_t(end - number));
            out += '\t';
            paths.AppendPathUtf8(int(i), out);
            out += '\n';
            ++count;
            if (out.size() > (1 << 20)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();  // keeps the buffer for the next piece
            }
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "analysed %lld entries in %.3f s (%.3f s with the listing)\n", (long long)count, analysed,
                 timer.nsecsElapsed() / 1e9);
    return 0;
}

// The found entry as a line of the listing.
void appendLine(std::string &out, int FileNumber, const TFoundPaths &paths)
{
    const TFile &f = Files.List[size_t(FileNumber)];
    out += f.FileInfo.blnFolder ? 'd' : 'f';
    out += '\t';
    out += f.FileInfo.blnDeleted ? '1' : '0';
    out += '\t';
    char number[24];
    const auto end = std::to_chars(number, number + sizeof number, f.FileInfo.aSize).ptr;
    out.append(number, size_t(end - number));
    out += '\t';
    paths.AppendPathUtf8(FileNumber, out);
    out += '\n';
}

int find(const QString &image, const QString &text)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<int> volumes;
    if (!mountAndAnalyse(image, volumes))
        return 1;
    const double analysed = timer.nsecsElapsed() / 1e9;
    TFindCriteria criteria;
    criteria.Text = text.trimmed();
    criteria.Today = QDate::currentDate();
    const TFindMatcher matcher(criteria);
    std::vector<int> found;
    TFileSearch search;
    search.Accept = [&](int n) { return matcher.IsFileFind(Files.List[size_t(n)].FileInfo); };
    search.OnFound = [&](int n) { found.push_back(n); };
    // The volumes' roots, as My Computer's drives are searched (without a window the
    // engine makes no entries for the roots themselves).
    for (int v : volumes)
        search.QueueDriveRoot(v);
    QElapsedTimer searchTimer;
    searchTimer.start();
    blnSearching = true;
    search.Run();
    blnSearching = false;
    const double searched = searchTimer.nsecsElapsed() / 1e9;
    std::map<int, std::unique_ptr<TFoundPaths>> paths;
    std::string out;
    for (int n : found) {
        const int drive = Files.List[size_t(n)].FileInfo.aDriveNumber;
        auto &p = paths[drive];
        if (!p)
            p = std::make_unique<TFoundPaths>(drive);
        appendLine(out, n, *p);
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "found %lld of %lld entries tested in %.3f s (analysis %.3f s, %.3f s in all)\n",
                 (long long)found.size(), (long long)search.TestedCount(), searched, analysed,
                 timer.nsecsElapsed() / 1e9);
    return 0;
}

// The recovery wizard's save walk (its filters, names, folders, temporary names and one flush
// per run) over the top entries of Volumes, as if they were chosen in the file list, into
// Target. Clashing names are renamed "name (2).ext"; refused characters become "_".
TSaveSummary saveWalk(const std::vector<int> &volumes, const QString &target)
{
    TRecoveryMasterLink &link = RecoveryMasterLink;
    link.ResetToDefaults();
    link.OnGetSelectedFiles = [&volumes](TSelectedFiles &Selection, bool &Existing, bool &Deleted) {
        Existing = Deleted = true;
        Selection = TopLevelEntries(volumes, IsChosenAtRoot);
    };
    TSaveOptions options;
    options.Target = QDir(target).absolutePath();
    options.CanReplaceSymbols = true;
    options.WholeDrives = volumes;
    TSaveEnvironment env = SystemSaveEnvironment();
    env.FileExists = [](const QString &, const QString &, const QString &, const QString &, bool, QString &) {
        return rrRenameAll;
    };
    env.Pump = [] {};
    // A deleted FAT32 file with several first clusters whose data begins as its type: the
    // wizard would ask which one to use; here the first is taken, as the wizard does without
    // the question, and each such file is named with its candidates.
    std::map<int, std::unique_ptr<TFoundPaths>> paths;
    FAT.OnShowChangeFirstClusterForm = [&paths](TFile &aFile, bool, bool) {
        const int n = Files.IndexOfId(aFile.Id);
        std::string path;
        if (n >= 0) {
            auto &p = paths[aFile.FileInfo.aDriveNumber];
            if (!p)
                p = std::make_unique<TFoundPaths>(aFile.FileInfo.aDriveNumber);
            p->AppendPathUtf8(n, path);
        }
        QStringList candidates;
        for (const Int64 c : aFile.FileInfo.FirstClusters())
            candidates << QStringLiteral("0x%1").arg(c, 0, 16);
        err(QStringLiteral("%1: %2 first clusters may be its start (%3); written from the first, 0x%4")
                .arg(QString::fromStdString(path))
                .arg(aFile.FileInfo.FirstClusters().size())
                .arg(candidates.join(QStringLiteral(", ")))
                .arg(aFile.FileInfo.FirstCluster, 0, 16));
        return 2;
    };
    blnRecovering = true;
    TSaveWalk walk(link, options, env);
    TSaveSummary s = walk.Run();
    blnRecovering = false;
    // The walk fails the files below folders nested too deep itself.
    if (s.Refused.isEmpty() && !s.Cancelled)
        for (const QString &path : UnreachedFiles(volumes, link, true))
            s.Failures.push_back({path, QStringLiteral("not written: no folder of the walk from the volume's root holds it")});
    FAT.OnShowChangeFirstClusterForm = nullptr;
    if (!s.Refused.isEmpty())
        err(s.Refused);
    for (const QString &v : s.UnreadVolumes)
        sayOnce(v);
    for (const TSaveFailure &f : s.Failures)
        err(f.Name.isEmpty() ? f.Reason : f.Name + QStringLiteral(": ") + f.Reason);
    for (const TSaveFailure &f : s.NotWhole)
        err(f.Name + QStringLiteral(": ") + f.Reason);
    for (const QString &f : s.NotFit)
        err(f + QStringLiteral(": did not fit in the space left on the target"));
    for (const QString &f : s.PartFolders)
        err(f + QStringLiteral(": read only in part, files of it may be missing"));
    for (const TSaveRenamed &r : s.Renamed)
        err(QStringLiteral("\"%1\" is written as \"%2\": %3").arg(EscapedName(r.Found), EscapedName(r.Written), r.Reason));
    for (const TSaveCopy &c : s.Copies)
        err(QStringLiteral("%1: copy from first cluster 0x%2 written as %3")
                .arg(EscapedName(c.Found), QString::number(c.FirstCluster, 16), EscapedName(c.Written)));
    // Written, as the window shows them: each kind of doubt on lines of its own, with the reason.
    sayDoubts(s.Uncertain, [](const QString &n) { return EscapedName(n); });
    return s;
}

// Whether a save walk wrote everything it found: anything it knew of and left out (a refused
// target, a file not written in full, skipped, too large, without room, cleared, a cancel), a
// folder it could list only in part or a volume it could not read fails the command. recover
// and save decide alike.
bool SavedWhole(const TSaveSummary &s)
{
    return s.Refused.isEmpty() && s.Failures.empty() && s.NotWhole.empty() && s.Skipped == 0 && s.NotFit.isEmpty() && !s.NoSpace
           && !s.Cancelled && s.Cleared == 0 && s.PartFolders.isEmpty()
           && s.UnreadVolumes.isEmpty();
}

// The lengths of the files written past their data, kept as holes: said apart from the data.
std::string HolesText(Int64 Holes)
{
    return Holes > 0 ? ", and " + std::to_string(Holes) + " bytes of holes" : std::string();
}

// Every volume through the save walk, each into a folder of its own when the image holds
// several (OUTDIR/volume<N>). What was not written in full is listed on stderr and fails the
// command as it fails save.
int recover(const QString &image, const QString &outDir)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<int> volumes;
    if (!mountAndAnalyse(image, volumes))
        return 1;
    const QString root = QDir(outDir).absolutePath();
    Int64 saved = 0, failed = 0, bytes = 0, holes = 0, part = 0;
    bool whole = true;
    for (int v : volumes) {
        const QString base = volumes.size() > 1 ? root + QStringLiteral("/volume%1").arg(v) : root;
        const TSaveSummary s = saveWalk({v}, base);
        saved += s.Written;
        // Not in full: failed, written with zeros for what could not be read, or left out
        // (no room left, too large for the target, a name refused).
        failed += Int64(s.Failures.size() + s.NotWhole.size()) + s.Skipped;
        bytes += s.BytesWritten;
        holes += s.HoleBytes;
        part += Int64(s.PartFolders.size());
        whole = whole && SavedWhole(s);
    }
    std::fprintf(stderr, "recovered %lld files (%lld bytes%s), %lld not in full, %lld folders read in part, in %.3f s\n",
                 (long long)saved, (long long)bytes, HolesText(holes).c_str(), (long long)failed, (long long)part,
                 timer.nsecsElapsed() / 1e9);
    return whole ? 0 : 1;
}

// All volumes through one save walk into OUTDIR, as the wizard saves a selection of several.
int save(const QString &image, const QString &outDir)
{
    std::vector<int> volumes;
    if (!mountAndAnalyse(image, volumes))
        return 1;
    QElapsedTimer timer;
    timer.start();
    const TSaveSummary s = saveWalk(volumes, outDir);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!s.Refused.isEmpty())
        return 1;
    std::fprintf(stderr,
                 "saved %d files (%lld bytes%s), %d skipped, %zu failed, %lld folders read in part, in %.3f s (%.0f MB/s, "
                 "%.0f files/s)\n",
                 s.Written, (long long)s.BytesWritten, HolesText(s.HoleBytes).c_str(), s.Skipped, s.Failures.size(), (long long)s.PartFolders.size(),
                 seconds, seconds > 0 ? s.BytesWritten / seconds / 1e6 : 0.0, seconds > 0 ? s.Written / seconds : 0.0);
    return SavedWhole(s) ? 0 : 1;
}

// The found file at a path of one of the image's volumes, written as analyse lists it (its
// names escaped): a live one before a deleted one of the same path. -1 when there is none.
int fileAt(const std::vector<int> &volumes, const QString &path)
{
    const std::string wanted = path.toStdString();
    std::string listed;
    int deleted = -1;
    for (int v : volumes) {
        const TFoundPaths paths(v);
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFile &f = Files.List[i];
            if (f.FileInfo.aDriveNumber != v || f.FileInfo.blnFolder || !IsFoundEntry(f))
                continue;
            listed.clear();
            paths.AppendPathUtf8(int(i), listed);
            if (listed != wanted)
                continue;
            if (!f.FileInfo.blnDeleted)
                return int(i);
            if (deleted < 0)
                deleted = int(i);
        }
    }
    return deleted;
}

int cat(const QString &image, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<int> volumes;
    if (!mountAndAnalyse(image, volumes))
        return 1;
    const int file = fileAt(volumes, path);
    if (file < 0) {
        err(QStringLiteral("%1: no found file at %2").arg(image, path));
        return 1;
    }
    const double analysed = timer.nsecsElapsed() / 1e9;
    const TFoundFileReader reader(file);
    // Pieces of the write-out's size.
    std::vector<char> buffer(128 << 10);
    Int64 pos = 0;
    TReadEnd end;
    while (pos < reader.Size()) {
        Int64 got = 0;
        end = reader.ReadInto(pos, buffer.data(), Int64(buffer.size()), got);
        if (got > 0 && std::fwrite(buffer.data(), 1, size_t(got), stdout) != size_t(got)) {
            err(QStringLiteral("writing to the standard output failed"));
            return 1;
        }
        pos += got;
        if (end.Status != TReadStatus::Ok)
            break;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "read %lld of %lld bytes in %.3f s after %.3f s of analysis\n", (long long)pos,
                 (long long)reader.Size(), timer.nsecsElapsed() / 1e9 - analysed, analysed);
    if (end.failed()) {
        err(end.Message);
        return 1;
    }
    if (pos < reader.Size()) {
        err(QStringLiteral("the data ended after %1 of %2 bytes").arg(pos).arg(reader.Size()));
        return 1;
    }
    return 0;
}

// Saves a range of the image's first drive (the whole disk of a disk image, or the volume of a
// volume image) through the same engine routine as the create-image dialog.
int image(const QStringList &a)
{
    if ((a.size() != 4 && a.size() != 5) || (a.size() == 5 && a[4] != QLatin1String("compressed")))
        return usage();
    bool okFirst = false, okCount = false;
    const Int64 first = a[1].toLongLong(&okFirst);
    const Int64 count = a[2].toLongLong(&okCount);
    if (!okFirst || !okCount || first < 0 || count <= 0) {
        err(QStringLiteral("FIRST and COUNT are sector numbers (COUNT above 0)"));
        return 2;
    }
    SetMessageHandler([](const TMsgRequest &r) {
        err(r.Text);
        return r.Default;
    });
    InstallEngine();
    const int drive = Drives.Count();
    if (!Drives.Mount(a[0]) || Drives.Count() <= drive) {
        err(QStringLiteral("%1: the image could not be mounted").arg(a[0]));
        return 1;
    }
    // A volume image has no extent until its boot sector is read: the create-image dialog
    // learns it as it shows the drive's size, and so does this. The range counts 512-byte
    // sectors, as the save does.
    const Int64 sectors = Drives.GetSize(drive, false) / 512;
    if (first > sectors || count > sectors - first) {
        err(QStringLiteral("%1: the range ends past the drive's %2 sectors").arg(a[0]).arg(sectors));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    Drives.CanSave = true;
    const TSaveResult r = Drives.Save(drive, first, count, a[3], a.size() == 5);
    Drives.CanSave = false;
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (r.Status != TSaveStatus::Done) {
        err(r.Message.isEmpty() ? QStringLiteral("the save did not finish") : r.Message);
        return 1;
    }
    std::fprintf(stderr, "saved %lld bytes to %s in %.3f s (%.0f MB/s)\n", (long long)(count * 512),
                 r.FileName.toLocal8Bit().constData(), seconds, seconds > 0 ? count * 512 / seconds / 1e6 : 0.0);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program does at its start.
    KeepFreedBlocksForReuse();
    plendor::SetUpProcessSignals();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Sub-commands by name; each takes the remaining arguments.
    const std::map<std::string, std::function<int(const QStringList &)>> commands = {
        {"analyse", [](const QStringList &a) { return a.size() == 1 ? analyse(a[0]) : usage(); }},
        {"recover", [](const QStringList &a) { return a.size() == 2 ? recover(a[0], a[1]) : usage(); }},
        {"save", [](const QStringList &a) { return a.size() == 2 ? save(a[0], a[1]) : usage(); }},
        {"deepscan", [](const QStringList &a) { return a.size() == 1 ? DeepScanCommand(a[0]) : usage(); }},
        {"find", [](const QStringList &a) { return a.size() == 2 ? find(a[0], a[1]) : usage(); }},
        {"cat", [](const QStringList &a) { return a.size() == 2 ? cat(a[0], a[1]) : usage(); }},
        {"image", [](const QStringList &a) { return image(a); }},
        {"hexsearch", [](const QStringList &a) {
             const int rc = HexSearchCommand(a);
             return rc == 2 ? usage() : rc;
         }},
        {"iso", [](const QStringList &a) {
             std::vector<int> volumes;
             if (a.size() != 2)
                 return usage();
             return mountAndAnalyse(a[0], volumes) ? IsoCommand(volumes, a[1]) : 1;
         }},
        {"upload", [](const QStringList &a) {
             std::vector<int> volumes;
             if (a.size() != 2)
                 return usage();
             return mountAndAnalyse(a[0], volumes) ? UploadCommand(volumes, a[1]) : 1;
         }},
    };
    if (args.size() < 2)
        return usage();
    const auto it = commands.find(args[1].toStdString());
    if (it == commands.end())
        return usage();
    int rc = it->second(args.mid(2));
    if (std::fflush(stdout) != 0 && rc == 0)
        rc = 1;
    std::fflush(stderr);
    // The process ends here: the found-file list and the drives are not freed entry by
    // entry on the way out, which would only cost time.
    std::_Exit(rc);
}
