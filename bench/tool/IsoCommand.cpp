#include "bench/tool/IsoCommand.h"

#include "bench/tool/OutputTree.h"
#include "bench/tool/Say.h"
#include "_shared_units/units/uFileNames.h"
#include "recovery/uIsoImage.h"
#include "recovery/uIsoImageWriter.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

}  // namespace

int IsoCommand(const std::vector<int> &Volumes, const QString &Out)
{
    QElapsedTimer timer;
    timer.start();
    TRecoveryFileTree tree(RecoveryMasterLink);
    FillOutputTree(tree, Volumes, QStringLiteral("RECOVERED"));
    TIsoImage image;
    if (!image.Build(tree, RecoveryMasterLink, {QStringLiteral("RECOVERED"), ifsJoliet})) {
        say(image.Error + image.Failed.join(u'\n'));
        return 1;
    }
    // What the write page logs before it writes: each repaired or shortened name, then the
    // files whose data is known to be wrong and which the image leaves out.
    for (const QString &line : image.Notes)
        say(line);
    for (const QString &line : image.Refused)
        say(line);
    // Written into the image, but they may not hold their own bytes: said as save says them.
    sayDoubts(image.Doubts, [](const QString &n) { return EscapedName(n); });
    // A volume that could not be read is named, as save names it, and fails the command.
    for (const QString &line : tree.UnreadVolumes)
        sayOnce(line);
    const int found = ChosenFiles();
    if (image.Files() + image.Refused.size() < found)
        say(QStringLiteral("%1 of the %2 files found are not in the image").arg(found - image.Files()).arg(found));
    const QStringList unreached = UnreachedFiles(Volumes, RecoveryMasterLink);
    for (const QString &path : unreached)
        say(path + QStringLiteral(": not in the image: no folder of the walk from the volume's root holds it"));
    const double built = timer.nsecsElapsed() / 1e9;
    TIsoImageWriter writer;
    if (!writer.Start(image, Out)) {
        say(writer.Message());
        return 1;
    }
    writer.Wait();
    if (!writer.Succeeded()) {
        say(writer.Message());
        return 1;
    }
    const double s = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "image of %d files, %lld bytes (%lld of data) in %.3f s (tree and image %.3f s): %.1f MB/s\n",
                 image.Files(), (long long)writer.Total(), (long long)tree.TreeSize(), s, built,
                 double(writer.Total()) / 1e6 / s);
    return image.Refused.isEmpty() && image.Files() >= found && unreached.isEmpty() && tree.UnreadVolumes.isEmpty() ? 0 : 1;
}
