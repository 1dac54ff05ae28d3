// plendor-bench hexsearch IMAGE PATTERN [text] [nocase] [backward]: mounts the image and
// searches its first drive (the whole image) for PATTERN as the hex viewer window does, from
// the first byte forward or from the last byte backward: the same reader, blocks and matcher.
// PATTERN is hex digits ("4D 5A 90 00"), or with "text" a text in the ANSI code page, case
// kept unless "nocase" is given. Prints the offset of the match, or "not found"; the time and
// the speed go to stderr.
#include "bench/tool/HexSearchCommand.h"

#include "_shared_units/units/uMessages.h"
#include "disktools/uHexSearch.h"
#include "disktools/uHexViewerSource.h"
#include "engine/e_uDrives.h"
#include "engine/e_uGeneral.h"

#include <QElapsedTimer>
#include <cstdio>

int HexSearchCommand(const QStringList &args)
{
    if (args.size() < 2)
        return 2;
    THexViewerFindOptions options;
    options.Text = args[1];
    options.HexData = true;
    options.CaseSensitive = true;
    for (const QString &a : args.mid(2)) {
        if (a == QLatin1String("text"))
            options.HexData = false;
        else if (a == QLatin1String("nocase"))
            options.CaseSensitive = false;
        else if (a == QLatin1String("backward"))
            options.Backward = true;
        else
            return 2;
    }
    THexPattern pattern;
    if (pattern.Build(options, vEncANSI) != THexPattern::TBuild::Ok) {
        std::fprintf(stderr, "%s: not a pattern that can be searched for\n", args[1].toLocal8Bit().constData());
        return 2;
    }
    SetMessageHandler([](const TMsgRequest &r) {
        std::fprintf(stderr, "%s\n", r.Text.toLocal8Bit().constData());
        return r.Default;
    });
    InstallEngine();
    const int drive = Drives.Count();
    if (!Drives.Mount(args[0]) || Drives.Count() <= drive) {
        std::fprintf(stderr, "%s: the image could not be mounted\n", args[0].toLocal8Bit().constData());
        return 1;
    }
    // As the window opens a drive: its facts read first, then its size and sectors.
    Drives.GetInfo(drive, true, false, true);
    // The bytes the window shows: the drive's sectors and the partial one that may end the image.
    const THexViewerSources sources = DriveHexSources(drive);
    THexSearchSource source;
    source.Read = sources.Read;
    source.SecondRead = sources.SecondRead;
    source.Size = sources.Size;
    source.BytesPerSector = Drives.List[drive].BytesPerSector > 0 ? Drives.List[drive].BytesPerSector : 512;
    source.SectorsCount = Drives.List[drive].SectorsCount + (sources.TailBytes > 0 ? 1 : 0);
    QElapsedTimer timer;
    timer.start();
    THexSearchProgress progress;
    const THexSearchResult r =
        HexSearch(source, pattern, options.Backward ? source.Size - 1 : 0, options.Backward, progress);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (r.Status == THexSearchResult::TStatus::Found)
        std::printf("%lld\n", static_cast<long long>(r.Position));
    else
        std::printf("not found\n");
    const double searched = double(options.Backward ? source.Size - (r.Status == THexSearchResult::TStatus::Found ? r.Position : 0)
                                                    : (r.Status == THexSearchResult::TStatus::Found ? r.Position : source.Size));
    std::fprintf(stderr, "searched %.0f bytes in %.3f s (%.0f MB/s)%s\n", searched, seconds,
                 seconds > 0 ? searched / seconds / 1e6 : 0.0,
                 r.FailedSectors ? QStringLiteral(", %1 sectors unreadable").arg(r.FailedSectors).toLocal8Bit().constData() : "");
    return 0;
}
