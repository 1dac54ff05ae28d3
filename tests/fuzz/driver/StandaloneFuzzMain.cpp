// A bounded stand-in for libFuzzer's main: feeds the seed corpus, then random inputs and
// byte mutations of the seeds to LLVMFuzzerTestOneInput. Understands -runs=N, -seed=N,
// -timeout=SECONDS and seed files or folders, so the same command line works with a real
// libFuzzer build.
//
// An input that runs longer than the time limit fails the run as a crash does: a watchdog
// names the input, writes it to timeout-<target>-<run> in the current folder (to be fed
// back as a seed file) and ends the process with libFuzzer's timeout status 70.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> loadSeeds(const std::vector<std::string> &paths, std::vector<std::string> &names)
{
    std::vector<std::vector<uint8_t>> seeds;
    auto addFile = [&](const std::filesystem::path &p) {
        std::ifstream in(p, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        names.push_back("seed " + p.string());
    };
    for (const auto &p : paths) {
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            for (const auto &e : std::filesystem::directory_iterator(p, ec))
                if (e.is_regular_file())
                    addFile(e.path());
        } else if (std::filesystem::is_regular_file(p, ec)) {
            addFile(p);
        }
    }
    return seeds;
}

// What the watchdog needs to know about the input being run. The main thread sets it
// before each call and clears Started after it; the input's bytes stay untouched meanwhile.
struct Current {
    std::atomic<std::int64_t> Started{0};  // steady-clock nanoseconds, 0 between inputs
    std::atomic<const uint8_t *> Data{nullptr};
    std::atomic<size_t> Size{0};
    std::atomic<long> Run{-1};  // -1 for a seed
    std::atomic<const std::string *> Name{nullptr};
};
Current current;

std::int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void runOne(const uint8_t *data, size_t size, long run, const std::string *name)
{
    current.Data = data;
    current.Size = size;
    current.Run = run;
    current.Name = name;
    current.Started = now();
    LLVMFuzzerTestOneInput(data, size);
    current.Started = 0;
}

[[noreturn]] void timedOut(const std::string &target, int limit)
{
    const std::string name = current.Name.load() ? *current.Name.load() : std::string("a generated input");
    const std::string artifact = "timeout-" + target + "-" + std::to_string(current.Run.load());
    std::ofstream out(artifact, std::ios::binary);
    out.write(reinterpret_cast<const char *>(current.Data.load()), std::streamsize(current.Size.load()));
    out.close();
    std::fprintf(stderr, "fuzz: %s: run %ld, %s, ran longer than %d s; the input is saved as %s\n", target.c_str(),
                 current.Run.load(), name.c_str(), limit, artifact.c_str());
    std::fflush(stderr);
    ::_exit(70);
}

}  // namespace

int main(int argc, char **argv)
{
    long runs = 10000;
    unsigned seed = 1;
    int timeout = 1200;  // seconds per input, libFuzzer's default
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0)
            runs = std::strtol(argv[i] + 6, nullptr, 10);
        else if (std::strncmp(argv[i], "-seed=", 6) == 0)
            seed = static_cast<unsigned>(std::strtoul(argv[i] + 6, nullptr, 10));
        else if (std::strncmp(argv[i], "-timeout=", 9) == 0)
            timeout = std::max(1, static_cast<int>(std::strtol(argv[i] + 9, nullptr, 10)));
        else if (argv[i][0] != '-')
            paths.emplace_back(argv[i]);
    }
    const std::string target = std::filesystem::path(argv[0]).filename().string();
    std::thread([target, timeout] {
        const std::int64_t limit = std::int64_t(timeout) * 1000000000;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::int64_t started = current.Started;
            if (started != 0 && now() - started > limit)
                timedOut(target, timeout);
        }
    }).detach();

    std::vector<std::string> seedNames;
    auto seeds = loadSeeds(paths, seedNames);
    for (size_t i = 0; i < seeds.size(); ++i)
        runOne(seeds[i].data(), seeds[i].size(), -1, &seedNames[i]);

    std::mt19937 rng(seed);
    std::vector<uint8_t> buf;
    std::string name;
    for (long r = 0; r < runs; ++r) {
        if (!seeds.empty() && (r % 4) != 0) {
            const size_t from = rng() % seeds.size();
            buf = seeds[from];
            name = "a mutation of " + seedNames[from];
            const int flips = 1 + static_cast<int>(rng() % 16);
            for (int k = 0; k < flips && !buf.empty(); ++k) {
                const size_t at = rng() % buf.size();
                switch (rng() % 4) {
                case 0: buf[at] = static_cast<uint8_t>(rng()); break;
                case 1: buf[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
                case 2: buf[at] = (rng() & 1) ? 0xFF : 0x00; break;
                default: buf.resize(at); break;
                }
            }
        } else {
            name = "random bytes";
            buf.resize(rng() % 4096);
            for (auto &b : buf)
                b = static_cast<uint8_t>(rng());
        }
        runOne(buf.data(), buf.size(), r, &name);
    }
    std::printf("fuzz: %zu seeds, %ld runs done\n", seeds.size(), runs);
    return 0;
}
