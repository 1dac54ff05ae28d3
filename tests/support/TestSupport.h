#pragma once
// Small helpers shared by every test suite.
#include <QByteArray>
#include <QString>

namespace plendor::test {

// Absolute path of an unpacked fixture image (build tree), e.g. fixturePath("fat16.img").
QString fixturePath(const QString &name);

// True when the fixture exists; suites skip cleanly when a fixture is missing.
bool haveFixture(const QString &name);

// Path of a file in the source tree, e.g. sourcePath("tests/fixtures/fat16.fls").
QString sourcePath(const QString &relative);

QByteArray readWholeFile(const QString &path);

}  // namespace plendor::test
