#include "bench/tool/IsoCommand.h"

#include "bench/tool/TopLevelEntries.h"
#include "engine/e_uFiles.h"
#include "recovery/uIsoImage.h"
#include "recovery/uIsoImageWriter.h"
#include "recovery/uRecoveryFileTree.h"
#include "recovery/uRecoveryMasterLink.h"

#include <QElapsedTimer>
#include <cstdio>
#include <thread>

int IsoCommand(const std::vector<int> &Volumes, const QString &Out)
{
    QElapsedTimer timer;
    timer.start();
    RecoveryMasterLink.ResetToDefaults();
    const TSelectedFiles chosen = TopLevelEntries(Volumes, [](const TFile &f) { return !f.FileInfo.blnDeleted; });
    RecoveryMasterLink.OnGetSelectedFiles = [&](TSelectedFiles &s, bool &e, bool &d) {
        s = chosen;
        e = true;
        d = false;
    };
    TRecoveryFileTree tree(RecoveryMasterLink);
    tree.Environment.FileExists = [](const QString &, const QString &, const QString &, QString &) { return rrRenameAll; };
    tree.ClearTree(QStringLiteral("RECOVERED"));
    tree.AddFilesToList();
    TIsoImage image;
    if (!image.Build(tree, RecoveryMasterLink, {QStringLiteral("RECOVERED"), ifsJoliet})) {
        std::fprintf(stderr, "%s\n", (image.Error + image.Failed.join(u'\n')).toLocal8Bit().constData());
        return 1;
    }
    // Files whose data is known to be wrong are not in the image: the run says which.
    for (const QString &line : image.Refused)
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    const double built = timer.nsecsElapsed() / 1e9;
    TIsoImageWriter writer;
    if (!writer.Start(image, Out)) {
        std::fprintf(stderr, "%s\n", writer.Message().toLocal8Bit().constData());
        return 1;
    }
    writer.Wait();
    if (!writer.Succeeded()) {
        std::fprintf(stderr, "%s\n", writer.Message().toLocal8Bit().constData());
        return 1;
    }
    const double s = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "image of %d files, %lld bytes (%lld of data) in %.3f s (tree and image %.3f s): %.1f MB/s\n",
                 image.Files(), (long long)writer.Total(), (long long)tree.TreeSize(), s, built,
                 double(writer.Total()) / 1e6 / s);
    return image.Refused.isEmpty() ? 0 : 1;
}
