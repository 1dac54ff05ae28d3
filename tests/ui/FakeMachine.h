#pragma once
// A machine of the window tests' own, put below the drive list in place of the live system:
// a sysfs tree and a mount table in a temporary folder, and device nodes that are links to
// fixture images. Plugging a disk in or out changes the tree; the test then tells the window
// as the device monitor would.
#include "engine/e_uSectors.h"
#include "platform/BlockDevices.h"
#include "platform/DiskRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

class TFakeMachine {
public:
    TFakeMachine()
    {
        QDir().mkpath(Root() + QStringLiteral("/sys/block"));
        QDir().mkpath(Root() + QStringLiteral("/dev"));
        Put(QStringLiteral("mountinfo"), QByteArray());
        plendor::ClearDiskRegistry();
        plendor::CurrentSystemRoot().Prefix = Root().toStdString();
        plendor::CurrentSystemRoot().MountInfo = (Root() + QStringLiteral("/mountinfo")).toStdString();
        CloseDriveHandle();
    }
    ~TFakeMachine()
    {
        plendor::CurrentSystemRoot() = plendor::SystemRoot{};
        plendor::ClearDiskRegistry();
        CloseDriveHandle();
    }
    TFakeMachine(const TFakeMachine &) = delete;
    TFakeMachine &operator=(const TFakeMachine &) = delete;

    QString Root() const { return FDir.path(); }

    // A fixed disk whose contents are the image; without a model its caption comes from the
    // language ("Disk 1 (62 MB)").
    bool PlugDisk(const QString &name, const QString &image, const QString &serial)
    {
        const QString sys = QStringLiteral("sys/block/") + name;
        const qint64 size = QFileInfo(image).size();
        return size > 0 && Put(sys + QStringLiteral("/dev"), "8:240\n")
               && Put(sys + QStringLiteral("/size"), QByteArray::number(size / 512) + '\n')
               && Put(sys + QStringLiteral("/removable"), "0\n")
               && Put(sys + QStringLiteral("/queue/logical_block_size"), "512\n")
               && Put(sys + QStringLiteral("/device/serial"), serial.toUtf8() + '\n')
               && QFile::link(image, Root() + QStringLiteral("/dev/") + name);
    }

    // A partition of a plugged disk (number 1 and up, place in 512-byte sectors) as sysfs lists
    // it, with the file-system type udev's record reports for it; none when Type is empty.
    bool AddPartition(const QString &disk, int number, qint64 start, qint64 sectors, const QByteArray &Type)
    {
        const QString sys = QStringLiteral("sys/block/%1/%1%2").arg(disk).arg(number);
        const QByteArray dev = "8:" + QByteArray::number(240 + number);
        return Put(sys + QStringLiteral("/partition"), QByteArray::number(number) + '\n')
               && Put(sys + QStringLiteral("/start"), QByteArray::number(start) + '\n')
               && Put(sys + QStringLiteral("/size"), QByteArray::number(sectors) + '\n')
               && Put(sys + QStringLiteral("/dev"), dev + '\n')
               && (Type.isEmpty() || Put(QStringLiteral("run/udev/data/b") + QString::fromLatin1(dev),
                                         "E:ID_FS_TYPE=" + Type + '\n'));
    }

    void UnplugDisk(const QString &name)
    {
        QDir(Root() + QStringLiteral("/sys/block/") + name).removeRecursively();
        QFile::remove(Root() + QStringLiteral("/dev/") + name);
    }

private:
    bool Put(const QString &relative, const QByteArray &text)
    {
        const QString path = Root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }

    QTemporaryDir FDir;
};
