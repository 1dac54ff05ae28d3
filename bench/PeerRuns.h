#pragma once
// A peer tool timed beside the program's road inside one benchmark program: each iteration
// runs the tool as a whole process, so both sides are timed the same way, in the same process,
// one after the other.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace bench {

// Runs Argv (looked up in PATH) as a whole process with its output thrown away and waits for it;
// its exit status, or -1 when it could not start or was killed.
inline int RunTool(const std::vector<std::string> &Argv)
{
    std::vector<char *> argv;
    for (const std::string &a : Argv)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The peer tool's side of a pair timed in one benchmark program: each iteration runs Argv as a
// whole process, wall time from its start to its reaping (register with UseManualTime). Every
// "{out}" in Argv becomes a new empty folder, made for that run before the clock starts and
// removed with the others after the last run.
inline void PeerRuns(benchmark::State &state, const std::vector<std::string> &Argv)
{
    namespace fs = std::filesystem;
    const char *tmp = std::getenv("TMPDIR");
    std::string base = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/plendor-bench-peer.XXXXXX";
    if (!mkdtemp(base.data())) {
        state.SkipWithError("no temporary folder for the peer's output");
        return;
    }
    int run = 0;
    for (auto _ : state) {
        const std::string out = base + "/run" + std::to_string(run++);
        fs::create_directory(out);
        std::vector<std::string> argv = Argv;
        for (std::string &a : argv)
            for (size_t at; (at = a.find("{out}")) != std::string::npos;)
                a.replace(at, 5, out);
        const auto start = std::chrono::steady_clock::now();
        const int status = RunTool(argv);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (status != 0) {
            state.SkipWithError((Argv[0] + " failed (exit " + std::to_string(status) + ")").c_str());
            break;
        }
    }
    std::error_code ignored;
    fs::remove_all(base, ignored);
}

}  // namespace bench
