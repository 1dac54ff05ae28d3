#pragma once
// The processor time a process has used, from /proc/PID/stat, for the decoding helper's
// time budget.
#include <cstdint>
#include <string_view>

#include <sys/types.h>

// User plus system time of the process in seconds; a negative value when it cannot be read
// (the process is gone).
double ProcessCpuSeconds(pid_t pid);

// The user and system clock ticks (fields 14 and 15) of a /proc/PID/stat line. The command
// name in field 2 may hold spaces and parentheses, so the fields are counted from the last
// ')'. False when the line does not have them.
bool ParseProcStatTicks(std::string_view line, std::uint64_t &ticks);

// Seconds the process's threads have waited for a processor while they could run (the run
// queue delays of /proc/PID/task/*/schedstat, summed); 0 when the kernel does not tell. On a
// busy machine a decoder waits there through no fault of its own. A decoder stuck asleep
// waits in no run queue, so a wall-time limit less this still ends it.
double ProcessRunQueueSeconds(pid_t pid);
