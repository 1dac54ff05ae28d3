// A bounded stand-in for libFuzzer's main: feeds the seed corpus, then random inputs and
// byte mutations of the seeds to LLVMFuzzerTestOneInput. Understands -runs=N, -seed=N and
// seed files or folders, so the same command line works with a real libFuzzer build.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> loadSeeds(const std::vector<std::string> &paths)
{
    std::vector<std::vector<uint8_t>> seeds;
    auto addFile = [&](const std::filesystem::path &p) {
        std::ifstream in(p, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

}  // namespace

int main(int argc, char **argv)
{
    long runs = 10000;
    unsigned seed = 1;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0)
            runs = std::strtol(argv[i] + 6, nullptr, 10);
        else if (std::strncmp(argv[i], "-seed=", 6) == 0)
            seed = static_cast<unsigned>(std::strtoul(argv[i] + 6, nullptr, 10));
        else if (argv[i][0] != '-')
            paths.emplace_back(argv[i]);
    }
    auto seeds = loadSeeds(paths);
    for (const auto &s : seeds)
        LLVMFuzzerTestOneInput(s.data(), s.size());

    std::mt19937 rng(seed);
    std::vector<uint8_t> buf;
    for (long r = 0; r < runs; ++r) {
        if (!seeds.empty() && (r % 4) != 0) {
            buf = seeds[rng() % seeds.size()];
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
            buf.resize(rng() % 4096);
            for (auto &b : buf)
                b = static_cast<uint8_t>(rng());
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("fuzz: %zu seeds, %ld runs done\n", seeds.size(), runs);
    return 0;
}
