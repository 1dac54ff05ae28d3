#pragma once
// The record a fixture script keeps of what it wrote: tests/fixtures/<image>.files.tsv,
// columns path, size, deleted, sha256, contiguous, intact, type (f, d, damage, note), note.
#include <QString>
#include <cstdint>
#include <vector>

namespace plendor::test {

struct FixtureEntry {
    QString path;
    std::int64_t size = 0;
    bool deleted = false;
    QString sha;
    bool folder = false;
    bool damage = false;
    QString note;
    bool intact = false;       // a deleted file's data still reads back from its old place
    bool recoverable = false;  // a file, live or deleted with contiguous and intact data
};

// The entries of tests/fixtures/<name>.files.tsv; empty when the record is missing.
std::vector<FixtureEntry> ReadFixtureRecord(const QString &name);

}  // namespace plendor::test
