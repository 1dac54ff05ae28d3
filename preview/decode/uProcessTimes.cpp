/*
 * Reads a process's processor use from Linux /proc files. ProcessCpuSeconds reads /proc/PID/stat
 * once and passes the line to ParseProcStatTicks, which sums the user and system ticks; the sum is
 * then divided by the clock tick rate. ProcessRunQueueSeconds walks /proc/PID/task and adds up
 * each thread's schedstat run queue delay. Every call opens, reads and closes its files anew, and
 * the tick rate is the only value kept between calls.
 */
#include "preview/decode/uProcessTimes.h"

#include <charconv>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

bool ParseProcStatTicks(std::string_view line, std::uint64_t &ticks)
{
    const std::size_t close = line.rfind(')');
    if (close == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(close + 1);
    // Fields after the name: 3 state, 4 ppid, ... 14 utime, 15 stime.
    std::uint64_t sum = 0;
    // Field 2 is the name, which ends at the last ')', so the first token after it is field 3. For
    // "7 (a b) S 1 ..." the token "S" is field 3, and the twelfth token after ')' is field 14.
    int field = 2;
    while (!rest.empty() && field < 15) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            return false;
        rest = rest.substr(start);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        const std::string_view token = rest.substr(0, end);
        ++field;
        if (field == 14 || field == 15) {
            std::uint64_t v = 0;
            const auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
            // A token holding anything but digits, such as a minus sign, fails the whole line
            // rather than being skipped.
            if (ec != std::errc() || p != token.data() + token.size())
                return false;
            sum += v;
        }
        rest = rest.substr(end);
    }
    // Fewer than 13 tokens after the name leave field short of 15.
    if (field != 15)
        return false;
    ticks = sum;
    return true;
}

namespace {

// The run queue delay of one /proc/.../schedstat file in seconds: its second field,
// "<time on a processor> <time waiting on a run queue> <time slices>" in nanoseconds.
double RunQueueSecondsOf(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[128];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    // One read of at most 128 bytes holds the three numbers. A failed read gives an empty line,
    // and so 0.
    const std::string_view line(buffer, n > 0 ? std::size_t(n) : 0);
    const std::size_t first = line.find(' ');
    if (first == std::string_view::npos)
        return 0;
    const std::string_view rest = line.substr(first + 1);
    std::uint64_t waited = 0;
    const auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), waited);
    // Only a leading number is needed, because the space before the third field stops from_chars.
    // For "100 4500000000 9" the result is 4.5 seconds.
    if (ec != std::errc() || p == rest.data())
        return 0;
    return double(waited) / 1e9;
}

}  // namespace

double ProcessRunQueueSeconds(pid_t pid)
{
    // Summed over the threads: a decoder that works on several (video) waits for all of them.
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = ::opendir(tasks.c_str());
    if (!dir)
        return 0;
    double sum = 0;
    while (const dirent *e = ::readdir(dir)) {
        // This skips "." and "..", while thread directories are named by number.
        if (e->d_name[0] == '.')
            continue;
        // A thread that ends between readdir and open adds 0 rather than failing the sum.
        sum += RunQueueSecondsOf(tasks + "/" + e->d_name + "/schedstat");
    }
    ::closedir(dir);
    return sum;
}

double ProcessCpuSeconds(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    std::uint64_t ticks = 0;
    if (n <= 0 || !ParseProcStatTicks(std::string_view(buffer, std::size_t(n)), ticks))
        return -1;
    // The rate is read once per process. If sysconf fails, 100 ticks per second is assumed, so 250
    // ticks give 2.5 seconds.
    static const long perSecond = ::sysconf(_SC_CLK_TCK);
    return double(ticks) / double(perSecond > 0 ? perSecond : 100);
}
