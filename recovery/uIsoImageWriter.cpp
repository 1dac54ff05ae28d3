#include "recovery/uIsoImageWriter.h"

#include "engine/e_uGeneral.h"

// The burn_source declaration comes from libisofs: this file does not use libburn.
#define LIBISOFS_WITHOUT_LIBBURN
#include <libisofs/libisofs.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace {

void freeBurnSource(burn_source *src)
{
    if (src && --src->refcount < 1) {
        if (src->free_data)
            src->free_data(src);
        std::free(src);
    }
}

bool writeAll(int fd, const unsigned char *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

QString systemError(int e)
{
    // A file past the target's or the process's limit is said as the save says it.
    if (e == EFBIG)
        return TooLargeReason();
    return QString::fromLocal8Bit(std::strerror(e));
}

}  // namespace

TIsoImageWriter::~TIsoImageWriter()
{
    Cancel();
    Wait();
}

bool TIsoImageWriter::Start(TIsoImage &Image, const QString &Target)
{
    FImage = &Image;
    FTarget = QFileInfo(Target).absoluteFilePath();
    FFinished = false;
    FSucceeded = false;
    FCancel = false;
    FWritten = 0;
    FMessage.clear();
    if (!Image.Image()) {
        FMessage = QStringLiteral("No image was built.");
        return false;
    }
    FStopSignals = std::make_unique<plendor::TStopSignals>();
    // Beside the target, so the final rename stays on one file system.
    QByteArray tmpl = QFile::encodeName(QFileInfo(FTarget).dir().filePath(
        QStringLiteral(".%1.XXXXXX").arg(QFileInfo(FTarget).fileName())));
    FFd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (FFd < 0) {
        FMessage = QStringLiteral("%1 cannot be created: %2").arg(FTarget, systemError(errno));
        FStopSignals.reset();
        return false;
    }
    FTemporary = QFile::decodeName(tmpl);
    // mkostemp makes the file for its owner alone; an image is an ordinary file.
    ::fchmod(FFd, 0644);
    IsoWriteOpts *opts = Image.MakeWriteOptions(false);
    int rc = opts ? iso_image_create_burn_source(Image.Image(), opts, &FSource) : -1;
    if (opts)
        iso_write_opts_free(opts);
    if (rc < 0 || !FSource) {
        const char *m = rc < 0 ? iso_error_to_msg(rc) : nullptr;
        FMessage = QStringLiteral("The image cannot be written: %1")
                       .arg(m ? QString::fromUtf8(m) : QStringLiteral("the library failed"));
        ::close(FFd);
        FFd = -1;
        ::unlink(tmpl.constData());
        FSource = nullptr;
        FStopSignals.reset();
        return false;
    }
    FTotal = Int64(FSource->get_size(FSource));
    FThread = std::thread([this] { Run(); });
    return true;
}

void TIsoImageWriter::Run()
{
    std::vector<unsigned char> buffer(size_t(64) * 2048);
    QString failure;
    for (;;) {
        if (plendor::TStopSignals::Received())
            Cancel();
        if (FCancel) {
            failure = QStringLiteral("Cancelled by the user.");
            break;
        }
        // The library fills a file it could not read with zeros and goes on: the first
        // failed read ends the run instead.
        failure = FImage->State()->FirstFailure();
        if (!failure.isEmpty())
            break;
        // The library's ring buffer answers end of data for a request it can only partly
        // fill, dropping what it had: never ask past the image's size.
        const Int64 left = FTotal - FWritten;
        if (left <= 0)
            break;
        const int n = FSource->read_xt(FSource, buffer.data(), int(std::min<Int64>(left, Int64(buffer.size()))));
        if (n < 0) {
            const QString why = FImage->State()->FirstFailure();
            failure = why.isEmpty() ? (FCancel ? QStringLiteral("Cancelled by the user.")
                                               : QStringLiteral("The image library failed while writing."))
                                    : why;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(FFd, buffer.data(), size_t(n))) {
            failure = QStringLiteral("Writing %1 failed: %2").arg(FTarget, systemError(errno));
            break;
        }
        FWritten += n;
    }
    if (failure.isEmpty())
        failure = FImage->State()->FirstFailure();
    if (failure.isEmpty() && FWritten != FTotal) {
        // The library ends the stream early when a file's read failed.
        failure = FImage->State()->FirstFailure();
        if (failure.isEmpty())
            failure = QStringLiteral("The image ended after %1 of %2 bytes.").arg(FWritten.load()).arg(FTotal);
    }
    if (!failure.isEmpty())
        FSource->cancel(FSource);
    freeBurnSource(FSource);
    FSource = nullptr;
    if (failure.isEmpty() && ::fsync(FFd) != 0)
        failure = QStringLiteral("Writing %1 failed: %2").arg(FTarget, systemError(errno));
    if (::close(FFd) != 0 && failure.isEmpty())
        failure = QStringLiteral("Writing %1 failed: %2").arg(FTarget, systemError(errno));
    FFd = -1;
    const QByteArray tmp = QFile::encodeName(FTemporary);
    if (failure.isEmpty()) {
        if (::rename(tmp.constData(), QFile::encodeName(FTarget).constData()) != 0) {
            failure = QStringLiteral("%1 cannot be made: %2").arg(FTarget, systemError(errno));
        } else {
            // The rename itself reaches the disk with the folder.
            const int dir = ::open(QFile::encodeName(QFileInfo(FTarget).path()).constData(), O_RDONLY | O_DIRECTORY);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
        }
    }
    if (!failure.isEmpty())
        ::unlink(tmp.constData());
    FMessage = failure;
    FSucceeded = failure.isEmpty();
    FFinished = true;
}

void TIsoImageWriter::Cancel()
{
    FCancel = true;
    if (FImage)
        FImage->State()->Cancelled = true;
}

void TIsoImageWriter::Wait()
{
    if (FThread.joinable())
        FThread.join();
    FStopSignals.reset();
}

QString TIsoImageWriter::Message() const
{
    // A run that could not start has its reason at once; a running one only at its end.
    return FThread.joinable() && !FFinished ? QString() : FMessage;
}
