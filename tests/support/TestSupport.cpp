/*
 * Test helpers that find fixtures and source files, read files and hash them, list the files below
 * a folder, read and edit the layout of a raw FAT32 image, and pump events until a condition
 * holds. The three FAT32 helpers read little-endian boot-sector fields: bytes per sector at 11,
 * sectors per cluster at 13, reserved sectors at 14, the FAT count at 16 and sectors per FAT at
 * 36. WaitUntil and WaitFor both pass their limit through WaitBoundMs, so a failure message
 * reports the bound that was actually waited.
 */
#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <QFileInfo>

namespace plendor::test {

QString fixturePath(const QString &name)
{
    const QByteArray env = qgetenv("PLENDOR_FIXTURES");
    // A non-empty PLENDOR_FIXTURES takes the place of the fixture folder fixed at build time.
    const QString dir = env.isEmpty() ? QStringLiteral(PLENDOR_FIXTURES_DIR) : QString::fromLocal8Bit(env);
    return dir + QLatin1Char('/') + name;
}

bool haveFixture(const QString &name)
{
    return QFileInfo::exists(fixturePath(name));
}

QString sourcePath(const QString &relative)
{
    return QStringLiteral(PLENDOR_SOURCE_DIR) + QLatin1Char('/') + relative;
}

qint64 Fat32ClusterOffset(const QByteArray &Boot, qint64 Cluster)
{
    const auto le = [&Boot](int At, int N) {
        quint64 v = 0;
        for (int i = N - 1; i >= 0; --i)
            v = (v << 8) | quint8(Boot[At + i]);
        return qint64(v);
    };
    if (Boot.size() < 512)
        return -1;
    // Reserved sectors, then the FATs, then the data area from cluster 2.
    const qint64 dataStart = le(14, 2) + le(16, 1) * le(36, 4);
    // Example: 32 reserved sectors, 2 FATs of 1000 sectors, 8 sectors per cluster and 512 bytes
    // per sector put the data area at sector 2032 and cluster 3 at (2032 + 8) * 512 = 1044480.
    return (dataStart + (Cluster - 2) * le(13, 1)) * le(11, 2);
}

void Fat32FreeCluster(QByteArray &Image, qint64 Cluster)
{
    const auto le = [&Image](qint64 At, int N) {
        quint64 v = 0;
        for (int i = N - 1; i >= 0; --i)
            v = (v << 8) | quint8(Image[qsizetype(At + i)]);
        return qint64(v);
    };
    if (Image.size() < 512)
        return;
    const qint64 bps = le(11, 2), reserved = le(14, 2), copies = le(16, 1), size = le(36, 4);
    const auto put = [&Image](qint64 At, quint32 V) {
        for (int i = 0; i < 4; ++i)
            Image[qsizetype(At + i)] = char((V >> (8 * i)) & 0xFF);
    };
    for (qint64 copy = 0; copy < copies; ++copy) {
        const qint64 base = (reserved + copy * size) * bps;
        // The end is clamped to the image size, so a FAT copy that runs past a short image is
        // scanned only as far as the image holds bytes.
        const qint64 end = std::min<qint64>(base + size * bps, Image.size());
        // The scan starts at byte 8, past entries 0 and 1, and compares only the low 28 bits. Any
        // entry that links to Cluster becomes an end-of-chain mark, so the chain now ends before
        // it.
        for (qint64 at = base + 8; at + 4 <= end; at += 4)
            if ((le(at, 4) & 0x0FFFFFFF) == Cluster)
                put(at, 0x0FFFFFFF);
        // Cluster's own entry is zeroed only when it lies inside this FAT copy and inside the
        // image.
        if (base + Cluster * 4 + 4 <= end)
            put(base + Cluster * 4, 0);
    }
}

QList<qint64> Fat32EntryOffsets(const QByteArray &Boot, qint64 Cluster)
{
    const auto le = [&Boot](int At, int N) {
        quint64 v = 0;
        for (int i = N - 1; i >= 0; --i)
            v = (v << 8) | quint8(Boot[At + i]);
        return qint64(v);
    };
    QList<qint64> at;
    if (Boot.size() < 512)
        return at;
    for (qint64 copy = 0; copy < le(16, 1); ++copy)
        at << (le(14, 2) + copy * le(36, 4)) * le(11, 2) + Cluster * 4;
    return at;
}

QByteArray readWholeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

std::map<QString, QString> filePathsBelow(const QString &Root)
{
    std::map<QString, QString> out;
    const QDir root(Root);
    QDirIterator it(Root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out[root.relativeFilePath(p)] = p;
    }
    return out;
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString sha256Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}

std::map<QString, QByteArray> filesBelow(const QString &Root)
{
    std::map<QString, QByteArray> out;
    for (const auto &[relative, path] : filePathsBelow(Root))
        if (QFileInfo(path).isFile())  // never a pipe or a socket, which a read would wait on
            out[relative] = readWholeFile(path);
    return out;
}

int WaitBoundMs(int ms)
{
    bool ok = false;
    const double scale = qEnvironmentVariable("PLENDOR_TEST_WAIT_SCALE").toDouble(&ok);
    // A scale that does not parse, or is zero or negative, leaves ms as it is. For example, 60000
    // with a scale of 3 gives 180000.
    return ok && scale > 0 ? int(ms * scale) : ms;
}

bool WaitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(WaitBoundMs(ms));
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Up to 20 ms of event processing lets queued signals and timers run. The 2 ms sleep keeps
        // the loop from spinning when nothing is queued.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

::testing::AssertionResult WaitFor(const std::string &what, const std::function<bool()> &done, int ms)
{
    if (WaitUntil(done, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << WaitBoundMs(ms) / 1000.0 << " s for " << what
                                         << ", in vain";
}

}  // namespace plendor::test
