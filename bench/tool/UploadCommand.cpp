/*
 * Sends the analysed volumes' found tree to an FTP server. The URL is parsed and checked first
 * (exit 2 when it is not an ftp or ftps address). The wizard's output tree is then built below
 * "/". Files missing from the tree, files the selection walk never reaches and volumes that could
 * not be read are reported on stderr. The upload then runs with the account from FTP_USER and
 * FTP_PASSWORD. The exit code is 0 only when the run succeeds, no error was logged, no file was
 * left out or unreached and every volume was read.
 */
#include "bench/tool/UploadCommand.h"

#include "_shared_units/units/uFileNames.h"
#include "_shared_units/units/uPlainText.h"
#include "bench/tool/OutputTree.h"
#include "bench/tool/Say.h"
#include "recovery/ftp/uFtpNames.h"
#include "recovery/ftp/uFtpUpload.h"

#include <QElapsedTimer>
#include <QUrl>
#include <cstdio>

int UploadCommand(const std::vector<int> &Volumes, const QString &Url)
{
    const QUrl url(Url);
    // An IPv6 host (one holding ':') is put back in brackets so ParseHostPort can tell the address
    // from a port appended after it; QUrl::port() is -1 when the URL names none, and then 21 is
    // used.
    const QString host = url.host().contains(u':') ? u'[' + url.host() + u']' : url.host();
    const THostPort server = ParseHostPort(url.port() > 0 ? host + u':' + QString::number(url.port()) : host, 21);
    if (!url.isValid() || (url.scheme() != QLatin1String("ftp") && url.scheme() != QLatin1String("ftps"))
        || !server.Ok) {
        std::fprintf(stderr, "not an ftp:// or ftps:// address: %s\n", Url.toLocal8Bit().constData());
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    TRecoveryFileTree tree(RecoveryMasterLink);
    FillOutputTree(tree, Volumes, QStringLiteral("/"));
    const std::vector<TFtpUploadItem> items = FtpUploadItems(tree);
    const int found = ChosenFiles();
    if (tree.FileCount() < found)
        std::fprintf(stderr, "%d of the %d files found are not in the upload\n", found - tree.FileCount(), found);
    const QStringList unreached = UnreachedFiles(Volumes, RecoveryMasterLink);
    for (const QString &path : unreached)
        std::fprintf(stderr, "%s: not uploaded: no folder of the walk from the volume's root holds it\n",
                     path.toLocal8Bit().constData());
    // A volume that could not be read is named, as save names it, and fails the command.
    for (const QString &line : tree.UnreadVolumes)
        sayOnce(line);

    TFtpConnection c;
    c.Host = server.Host;
    c.Port = server.Port;
    c.UserName = qEnvironmentVariable("FTP_USER");
    c.Password = qEnvironmentVariable("FTP_PASSWORD");
    c.Security = url.scheme() == QLatin1String("ftps") ? TFtpSecurity::Tls : TFtpSecurity::Plain;
    TFtpClient client;
    client.SetConnection(c);
    TFtpUploadEnvironment env;
    int errors = 0;
    // Errors and warnings (a file sent under another name than its own, a folder that cannot
    // be listed, ...) are said, the server's words with their control marks visible.
    env.Log = [&](const QString &Text, TFtpLogKind Kind) {
        // Only Error entries count towards failing the command; warnings are printed but leave the
        // exit code alone.
        if (Kind == TFtpLogKind::Error)
            ++errors;
        if (Kind != TFtpLogKind::Information)
            std::fprintf(stderr, "%s\n", VisibleMarks(Text).toLocal8Bit().constData());
    };
    // Names already on the server are replaced, as a repeated run should, and each file
    // written over is said.
    env.FileExists = [](const QString &, const QString &, const QString &, const QString &, bool, QString &) {
        return rrReplaceAll;
    };
    env.Replaced = [](const QString &Path, bool Known) {
        std::fprintf(stderr, Known ? "\"%s\" on the server was written over.\n"
                                   : "\"%s\" on the server was written over, if a file of that name stood there.\n",
                     EscapedName(Path).toLocal8Bit().constData());
    };
    TFtpUploadRun run(client, RecoveryMasterLink, env);
    // An address with no path uploads into the server's root folder.
    run.RemoteDir = url.path().isEmpty() ? QStringLiteral("/") : url.path();
    run.SizeToUpload = tree.TreeSize();
    // The tree-building time is taken before the run, so the MB/s figure divides the bytes by the
    // transfer time alone (s - built).
    const double built = timer.nsecsElapsed() / 1e9;
    const bool ok = run.Run(items);
    const double s = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "uploaded %zu rows, %lld bytes in %.3f s (tree %.3f s): %.1f MB/s%s\n", items.size(),
                 (long long)tree.TreeSize(), s, built, double(tree.TreeSize()) / 1e6 / (s - built),
                 ok ? "" : " (failed)");
    return ok && errors == 0 && tree.FileCount() >= found && unreached.isEmpty() && tree.UnreadVolumes.isEmpty() ? 0 : 1;
}
