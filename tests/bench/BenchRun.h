#pragma once
// plendor-bench as the bench tests run it: the tool built into bench/ of the same build tree
// (the test programs are built into tests/), started and waited for.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace plendor::test {

inline QString BenchTool()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bench/plendor-bench"));
}

struct TBenchRun {
    // As a shell gives it: 128 + the signal for a process a signal ended; -1: did not start
    // or hung.
    int ExitCode = -1;
    QByteArray Out, Err;
    bool Ok() const { return ExitCode == 0; }
};

// Signals sent to a run at a moment of its own: as soon as At says the moment has come (asked
// of the running process, by its id, until it does), the process is held (SIGSTOP), Signals
// are sent in order and it goes on (SIGCONT); Again, when not 0, is sent once more after that,
// as a user presses Ctrl+C again while the run ends.
struct TSignalsAt {
    std::function<bool(qint64 Pid)> At;
    std::vector<int> Signals;
    int Again = 0;
    bool Sent = false;  // out: the moment came while the process ran
};

// Whether the process Pid holds a file of at least Bytes open below Folder (/proc/PID/fd);
// files without a name (O_TMPFILE) count too.
inline bool HoldsFileBelow(qint64 Pid, const QString &Folder, qint64 Bytes)
{
    const QByteArray prefix = QFile::encodeName(QDir(Folder).canonicalPath()) + '/';
    const QByteArray fds = QByteArray("/proc/") + QByteArray::number(Pid) + "/fd/";
    for (const QString &fd : QDir(QString::fromLatin1(fds)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray link = fds + QFile::encodeName(fd);
        char target[4096];
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        struct stat st {};
        if (n > 0 && QByteArray(target, qsizetype(n)).startsWith(prefix) && ::stat(link.constData(), &st) == 0
            && S_ISREG(st.st_mode) && st.st_size >= Bytes)
            return true;
    }
    return false;
}

// Runs Program with Args, in WorkingDirectory when one is given, and waits for it; with
// Signals, sends them at their moment.
inline TBenchRun RunProgram(const QString &Program, const QStringList &Args, const QString &WorkingDirectory = {},
                            TSignalsAt *Signals = nullptr)
{
    TBenchRun r;
    QProcess p;
    if (!WorkingDirectory.isEmpty())
        p.setWorkingDirectory(WorkingDirectory);
    p.start(Program, Args);
    // Generous: the machine may be busy; the bound only keeps a hung tool from hanging the suite.
    const QDeadlineTimer bound(600000);
    if (Signals && p.waitForStarted(600000)) {
        const qint64 pid = p.processId();
        while (p.state() == QProcess::Running && !bound.hasExpired() && !Signals->At(pid))
            p.waitForFinished(1);
        if (p.state() == QProcess::Running && !bound.hasExpired()) {
            ::kill(pid_t(pid), SIGSTOP);
            for (const int s : Signals->Signals)
                ::kill(pid_t(pid), s);
            ::kill(pid_t(pid), SIGCONT);
            if (Signals->Again)
                ::kill(pid_t(pid), Signals->Again);
            Signals->Sent = true;
        }
    }
    if (!p.waitForFinished(int(std::max<qint64>(1, bound.remainingTime())))) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + p.exitCode();
    r.Out = p.readAllStandardOutput();
    r.Err = p.readAllStandardError();
    return r;
}

// Runs the tool with Args, in WorkingDirectory when one is given.
inline TBenchRun RunBench(const QStringList &Args, const QString &WorkingDirectory = {}, TSignalsAt *Signals = nullptr)
{
    return RunProgram(BenchTool(), Args, WorkingDirectory, Signals);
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
