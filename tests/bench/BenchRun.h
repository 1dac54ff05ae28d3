#pragma once
// plendor-bench as the bench tests run it: the tool built into bench/ of the same build tree
// (the test programs are built into tests/), started and waited for.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace plendor::test {

inline QString BenchTool()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bench/plendor-bench"));
}

struct TBenchRun {
    int ExitCode = -1;  // -1: did not start, crashed or hung
    QByteArray Out, Err;
    bool Ok() const { return ExitCode == 0; }
};

// Runs Program with Args, in WorkingDirectory when one is given, and waits for it.
inline TBenchRun RunProgram(const QString &Program, const QStringList &Args, const QString &WorkingDirectory = {})
{
    TBenchRun r;
    QProcess p;
    if (!WorkingDirectory.isEmpty())
        p.setWorkingDirectory(WorkingDirectory);
    p.start(Program, Args);
    // Generous: the machine may be busy; the bound only keeps a hung tool from hanging the suite.
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAllStandardOutput();
    r.Err = p.readAllStandardError();
    return r;
}

// Runs the tool with Args, in WorkingDirectory when one is given.
inline TBenchRun RunBench(const QStringList &Args, const QString &WorkingDirectory = {})
{
    return RunProgram(BenchTool(), Args, WorkingDirectory);
}

// The N-byte little-endian number at byte At of B (boot sectors and records of an image).
inline std::uint64_t le(const QByteArray &B, qsizetype At, int N)
{
    std::uint64_t v = 0;
    for (int i = N - 1; i >= 0; --i)
        v = (v << 8) | std::uint8_t(B[At + i]);
    return v;
}

}  // namespace plendor::test
