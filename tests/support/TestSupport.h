#pragma once
// Small helpers shared by every test suite.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <map>

namespace plendor::test {

// Absolute path of an unpacked fixture image (build tree), e.g. fixturePath("fat16.img").
QString fixturePath(const QString &name);

// True when the fixture exists; suites skip cleanly when a fixture is missing.
bool haveFixture(const QString &name);

// Path of a file in the source tree, e.g. sourcePath("tests/fixtures/fat16.fls").
QString sourcePath(const QString &relative);

QByteArray readWholeFile(const QString &path);

// Every file below Root, hidden ones too, by its path relative to Root, with its bytes.
std::map<QString, QByteArray> filesBelow(const QString &Root);

// Every entry below Root that is no folder (hidden ones, links, sockets and pipes too), by its
// path relative to Root, with its full path; nothing is opened.
std::map<QString, QString> filePathsBelow(const QString &Root);

// The SHA-256 of the bytes, in lower-case hex.
QString sha256(const QByteArray &bytes);
// The same of a file's bytes; empty when the file cannot be read.
QString sha256Of(const QString &path);

// Where cluster Cluster of a FAT32 volume begins, in bytes from its start, as its boot sector
// Boot (its first 512 bytes) lays the volume out.
qint64 Fat32ClusterOffset(const QByteArray &Boot, qint64 Cluster);
// Where Cluster's entry lies in each FAT of a FAT32 volume whose boot sector is Boot (to free a
// cluster in both tables: a start a live file's chain holds is never a candidate).
QList<qint64> Fat32EntryOffsets(const QByteArray &Boot, qint64 Cluster);
// Frees Cluster in every FAT of the FAT32 volume Image, as a file that ends before it leaves
// it: its entries zeroed, and an entry that named it made the end of that chain, so that no
// live chain holds it (a start a live file's chain holds is never a candidate).
void Fat32FreeCluster(QByteArray &Image, qint64 Cluster);

// Pumps events until `done` holds or `ms` milliseconds passed; returns whether it holds.
// Tests wait for effects, never for a fixed time: the limit only ends a hang and leaves room
// for a machine loaded with other tests.
bool WaitUntil(const std::function<bool()> &done, int ms = 60000);

}  // namespace plendor::test
