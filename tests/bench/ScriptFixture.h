#pragma once
// A fixture script of tests/fixtures run once for a whole suite: it makes its images in a
// temporary folder and prints its record, one tab-separated line per entry, which the suite
// reads with its own reader. The suite's tests then skip where plendor-bench is not built or
// the script's tools are not installed, and fail where the script failed.
#include "tests/bench/BenchRun.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace plendor::test {

struct TScriptFixture {
    std::unique_ptr<QTemporaryDir> Dir;  // the images
    std::string Skip;                    // why the script could not run
    std::string Failed;                  // what went wrong running it or reading its record

    // Runs tests/fixtures/<Script> into Dir when Tools are installed (else Skip is Missing) and
    // hands each line of its record, split at its tabs, to Read, which says whether it knows it.
    void Make(const QString &Script, const QStringList &Tools, const char *Missing,
              const std::function<bool(const QStringList &Fields)> &Read)
    {
        Dir = std::make_unique<QTemporaryDir>();
        if (!HaveTools(Tools)) {
            Skip = Missing;
            return;
        }
        const TToolRun r =
            RunTool(QStringLiteral("python3"), {sourcePath(QStringLiteral("tests/fixtures/") + Script), Dir->path()});
        if (!r.Ok) {
            Failed = QString::fromLocal8Bit(r.Err).toStdString();
            return;
        }
        for (const QString &line : QString::fromUtf8(r.Out).split(u'\n', Qt::SkipEmptyParts))
            if (!Read(line.split(u'\t')))
                Failed = "a line of the record is not as written: " + line.toStdString();
    }

    void Reset()
    {
        Dir.reset();
        Skip.clear();
        Failed.clear();
    }

    // Why a test of the suite cannot run (empty: it can); a test's SetUp skips with it.
    std::string WhyNotRun() const
    {
        if (!QFileInfo(BenchTool()).isExecutable())
            return "plendor-bench is not built";
        return Skip;
    }

    QString Image(const QString &Name) const { return Dir->filePath(Name); }
};

}  // namespace plendor::test
