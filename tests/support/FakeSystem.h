#pragma once
// A machine of its own for the drive enumeration: a folder holding sys/ (the sysfs tree),
// dev/ (device nodes that are image files or links to them), run/udev/data (records of a
// udev daemon, when a case wants one), a mount table and a home folder with the user's
// folders. While a FakeSystem is in use the platform layer reads it instead of the live
// system, below everything the engine and the window do. No root, no loop devices.
//
// Header only: the suites that include it (engine, ui) link the platform layer and the engine.
#include "engine/e_uSectors.h"
#include "platform/BlockDevices.h"
#include "platform/DiskRegistry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace plendor::test {

class FakeSystem {
public:
    static constexpr qint64 DiskSectors = 64 * 2048;  // 64 MiB

    FakeSystem() : Root(QFileInfo(Dir.path()).canonicalFilePath()) { Write(QStringLiteral("mountinfo"), {}); }
    ~FakeSystem()
    {
        for (const auto &[name, value] : FSavedEnv)
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        if (!FInUse)
            return;
        plendor::CurrentSystemRoot() = FPrevious;
        plendor::ClearDiskRegistry();
        CloseDriveHandle();
    }
    FakeSystem(const FakeSystem &) = delete;
    FakeSystem &operator=(const FakeSystem &) = delete;

    QTemporaryDir Dir;
    const QString Root;  // resolved, as the kernel names paths in its mount table

    QString Path(const QString &relative) const { return Root + u'/' + relative; }
    QString Node(const QString &name) const { return Path(QStringLiteral("dev/") + name); }

    // A small file below the root; folders on the way are made.
    void Write(const QString &relative, const QByteArray &text) const
    {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(text);
    }

    // A whole disk with a device link, as SCSI, SATA, NVMe and virtio disks show in sysfs.
    // Its node is an empty image of `sectors` (sparse) unless `image` names a file, which the
    // node then links to (read only ever).
    void AddDisk(const QString &name, int major, int minor, const QString &serial, qint64 sectors = DiskSectors,
                 const QString &image = QString()) const
    {
        const QString sys = QStringLiteral("sys/block/") + name;
        Write(sys + QStringLiteral("/dev"), QStringLiteral("%1:%2\n").arg(major).arg(minor).toUtf8());
        Write(sys + QStringLiteral("/size"), QByteArray::number(sectors) + '\n');
        Write(sys + QStringLiteral("/removable"), "0\n");
        Write(sys + QStringLiteral("/queue/logical_block_size"), "512\n");
        Write(sys + QStringLiteral("/device/model"), "Fake Disk\n");
        if (!serial.isEmpty())
            Write(sys + QStringLiteral("/device/serial"), serial.toUtf8() + '\n');
        MakeNode(name, sectors, image);
    }

    // A loop device: no device link; a backed one names its file and has a size.
    void AddLoop(const QString &name, int minor, const QString &backingFile, qint64 sectors) const
    {
        const QString sys = QStringLiteral("sys/block/") + name;
        Write(sys + QStringLiteral("/dev"), QStringLiteral("7:%1\n").arg(minor).toUtf8());
        Write(sys + QStringLiteral("/size"), QByteArray::number(sectors) + '\n');
        Write(sys + QStringLiteral("/removable"), "0\n");
        Write(sys + QStringLiteral("/queue/logical_block_size"), "512\n");
        if (!backingFile.isEmpty()) {
            Write(sys + QStringLiteral("/loop/backing_file"), backingFile.toUtf8() + '\n');
            MakeNode(name, sectors, backingFile);
        }
    }

    // A block device that is no disk (RAM, zram, device-mapper, RAID): sysfs names it, with
    // neither device link nor loop record.
    void AddVirtualDevice(const QString &name, int major, int minor, qint64 sectors) const
    {
        const QString sys = QStringLiteral("sys/block/") + name;
        Write(sys + QStringLiteral("/dev"), QStringLiteral("%1:%2\n").arg(major).arg(minor).toUtf8());
        Write(sys + QStringLiteral("/size"), QByteArray::number(sectors) + '\n');
        MakeNode(name, 8, QString());
    }

    // A partition in sysfs. Its node holds `firstBytes` (the partition's first sectors as the
    // disk shows them at its start), or nothing.
    void AddPartition(const QString &disk, const QString &name, int number, int major, int minor, qint64 start,
                      qint64 size, const QByteArray &firstBytes = QByteArray()) const
    {
        const QString sys = QStringLiteral("sys/block/") + disk + u'/' + name;
        Write(sys + QStringLiteral("/dev"), QStringLiteral("%1:%2\n").arg(major).arg(minor).toUtf8());
        Write(sys + QStringLiteral("/partition"), QByteArray::number(number) + '\n');
        Write(sys + QStringLiteral("/start"), QByteArray::number(start) + '\n');
        Write(sys + QStringLiteral("/size"), QByteArray::number(size) + '\n');
        Write(QStringLiteral("dev/") + name, firstBytes);
    }

    // Bytes of a disk's node from a sector on.
    QByteArray NodeBytes(const QString &name, qint64 sector, qint64 count) const
    {
        QFile f(Node(name));
        if (!f.open(QIODevice::ReadOnly) || !f.seek(sector * 512))
            return {};
        return f.read(count * 512);
    }

    // One line of the mount table (mountinfo); `what` is the mounted folder of the file
    // system ("/" for all of it). The mount point is made.
    void Mount(const QString &majMin, const QString &mountPoint, const QString &fsType, const QString &source,
               const QString &what = QStringLiteral("/"))
    {
        QDir().mkpath(mountPoint);
        FMountInfo += QStringLiteral("%1 1 %2 %3 %4 rw,relatime - %5 %6 rw\n")
                          .arg(++FMountId)
                          .arg(majMin, what, mountPoint, fsType, source)
                          .toUtf8();
        Write(QStringLiteral("mountinfo"), FMountInfo);
    }

    // The mounts at a folder leave the table.
    void Unmount(const QString &mountPoint)
    {
        QByteArray kept;
        for (const QByteArray &line : FMountInfo.split('\n'))
            if (!line.isEmpty() && line.split(' ').value(4) != mountPoint.toUtf8())
                kept += line + '\n';
        FMountInfo = kept;
        Write(QStringLiteral("mountinfo"), FMountInfo);
    }

    // A record of the udev daemon for a device (E: lines).
    void Udev(const QString &majMin, const QMap<QString, QString> &properties) const
    {
        QByteArray text;
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            text += "E:" + it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
        Write(QStringLiteral("run/udev/data/b") + majMin, text);
    }

    // The user's home and folders (XDG user dirs, absolute or "$HOME/..."), in force for
    // this process until the FakeSystem goes.
    void UserDirs(const QString &home, const QMap<QString, QString> &dirs)
    {
        QDir().mkpath(home);
        QByteArray text;
        for (auto it = dirs.cbegin(); it != dirs.cend(); ++it)
            text += "XDG_" + it.key().toUtf8() + "_DIR=\"" + it.value().toUtf8() + "\"\n";
        Write(QStringLiteral("config/user-dirs.dirs"), text);
        SetEnv("HOME", home.toUtf8());
        SetEnv("XDG_CONFIG_HOME", Path(QStringLiteral("config")).toUtf8());
    }

    // From now on the platform layer reads this system, with no disk numbered yet.
    void Use()
    {
        if (!FInUse)
            FPrevious = plendor::CurrentSystemRoot();
        FInUse = true;
        plendor::ClearDiskRegistry();
        plendor::CurrentSystemRoot().Prefix = Root.toStdString();
        plendor::CurrentSystemRoot().MountInfo = Path(QStringLiteral("mountinfo")).toStdString();
        CloseDriveHandle();
    }

private:
    plendor::SystemRoot FPrevious;  // the root in use before Use(), given back at the end
    void MakeNode(const QString &name, qint64 sectors, const QString &image) const
    {
        QDir().mkpath(Path(QStringLiteral("dev")));
        QFile::remove(Node(name));
        if (!image.isEmpty()) {
            ASSERT_TRUE(QFile::link(image, Node(name))) << image.toStdString();
            return;
        }
        QFile img(Node(name));
        ASSERT_TRUE(img.open(QIODevice::WriteOnly));
        ASSERT_TRUE(img.resize(sectors * 512));
    }

    void SetEnv(const char *name, const QByteArray &value)
    {
        if (!FSavedEnv.count(name))
            FSavedEnv[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
        qputenv(name, value);
    }

    bool FInUse = false;
    int FMountId = 20;
    QByteArray FMountInfo;
    std::map<std::string, std::optional<QByteArray>> FSavedEnv;  // nullopt: was not set
};

// Writes a partition table with sfdisk into an image; false when sfdisk is missing or fails.
inline bool Sfdisk(const QString &image, const QByteArray &script)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sfdisk")).isEmpty())
        return false;
    QProcess p;
    p.start(QStringLiteral("sfdisk"), {QStringLiteral("-q"), QStringLiteral("--no-reread"),
                                       QStringLiteral("--no-tell-kernel"), image});
    p.write(script);
    p.closeWriteChannel();
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

}  // namespace plendor::test
