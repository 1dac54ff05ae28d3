#include "preview/decode/helper/Confinement.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace plendor::decode {

namespace {

bool Limit(int resource, rlim_t value, const char *name, std::string *error)
{
    const rlimit r{value, value};
    if (::setrlimit(resource, &r) == 0)
        return true;
    if (error)
        *error = std::string("cannot limit ") + name + ": " + std::strerror(errno);
    return false;
}

// AddressSanitizer reserves terabytes of shadow memory up front; an address-space limit
// would stop a sanitized helper before it starts. Its memory is bounded by the sanitizer.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif


// The calls the decoders make once loaded: reading the files they were given or open for
// reading (fonts, their own tables), memory, threads, time, the socket to the program and the
// frame rings it passed. Whatever else (signals to other processes, new processes or
// namespaces, sockets, file changes, attributes, times, other processes' descriptors) is
// refused. A call the architecture lacks has a negative number and is skipped.
int AllowWhatDecodersNeed(scmp_filter_ctx ctx)
{
    const int plain[] = {
        // Descriptors the helper holds.
        SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(preadv), SCMP_SYS(preadv2),
        SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(close_range),
        SCMP_SYS(dup), SCMP_SYS(dup2), SCMP_SYS(dup3), SCMP_SYS(fcntl), SCMP_SYS(fstat), SCMP_SYS(fstatfs),
        SCMP_SYS(fadvise64), SCMP_SYS(pipe2), SCMP_SYS(eventfd2),
        // The socket to the program (descriptors it sends back are refused by the program).
        SCMP_SYS(recvmsg), SCMP_SYS(sendmsg), SCMP_SYS(recvfrom), SCMP_SYS(sendto), SCMP_SYS(getsockopt),
        SCMP_SYS(getsockname), SCMP_SYS(getpeername), SCMP_SYS(shutdown),
        SCMP_SYS(poll), SCMP_SYS(ppoll), SCMP_SYS(select), SCMP_SYS(pselect6), SCMP_SYS(epoll_create1),
        SCMP_SYS(epoll_ctl), SCMP_SYS(epoll_wait), SCMP_SYS(epoll_pwait),
        // Names, for reading: fonts, configuration, the decoders' own tables.
        SCMP_SYS(stat), SCMP_SYS(lstat), SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(statfs),
        SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2), SCMP_SYS(readlink), SCMP_SYS(readlinkat),
        SCMP_SYS(getdents64), SCMP_SYS(getcwd),
        // Memory.
        SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect),
        SCMP_SYS(madvise), SCMP_SYS(mincore), SCMP_SYS(msync),
        // Threads and waiting.
        SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(get_robust_list), SCMP_SYS(rseq),
        SCMP_SYS(set_tid_address), SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity),
        SCMP_SYS(sched_getparam), SCMP_SYS(sched_getscheduler), SCMP_SYS(getpriority),
        SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep), SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres),
        SCMP_SYS(gettimeofday), SCMP_SYS(time), SCMP_SYS(restart_syscall),
        // Signals to itself and its own handlers.
        SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
        // Who and where it is.
        SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getppid), SCMP_SYS(getuid), SCMP_SYS(geteuid),
        SCMP_SYS(getgid), SCMP_SYS(getegid), SCMP_SYS(getresuid), SCMP_SYS(getresgid), SCMP_SYS(getgroups),
        SCMP_SYS(uname), SCMP_SYS(sysinfo), SCMP_SYS(getrlimit), SCMP_SYS(getrusage), SCMP_SYS(times),
        SCMP_SYS(getrandom),
        SCMP_SYS(exit), SCMP_SYS(exit_group),
    };
    int rc = 0;
    for (const int call : plain) {
        if (call < 0)
            continue;
        if ((rc = ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0)) != 0)
            return rc;
    }
    // Opens for reading only: nothing is written, created or truncated.
    const unsigned long writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;
    if (SCMP_SYS(open) >= 0 &&
        (rc = ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, writing, 0))) != 0)
        return rc;
    if ((rc = ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, writing, 0))) != 0)
        return rc;
    // Threads only, never a new process: clone with CLONE_THREAD. clone3 keeps its flags in
    // memory the filter cannot read; it is answered "not implemented", so the C library
    // falls back to clone.
    if ((rc = ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                                 SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD))) != 0)
        return rc;
    if ((rc = ::seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0)) != 0)
        return rc;
    // abort() signals its own thread; no other process is reached.
    if ((rc = ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                                 SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(::getpid())))) != 0)
        return rc;
    // Limits may be read, not raised.
    if ((rc = ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2, SCMP_A0(SCMP_CMP_EQ, 0),
                                 SCMP_A2(SCMP_CMP_EQ, 0))) != 0)
        return rc;
    // Thread names.
    for (const int option : {PR_SET_NAME, PR_GET_NAME}) {
        if ((rc = ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1,
                                     SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(option)))) != 0)
            return rc;
    }
    // Terminal and socket queries of the C library and Qt.
    for (const unsigned long request : {TCGETS, TIOCGWINSZ, FIONREAD, FIONBIO, FIOCLEX}) {
        if ((rc = ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1,
                                     SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(request)))) != 0)
            return rc;
    }
    return 0;
}

}  // namespace

bool Confine(std::string *error)
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        if (error)
            *error = std::string("cannot set no-new-privileges: ") + std::strerror(errno);
        return false;
    }
    if (kLimitAddressSpace && !Limit(RLIMIT_AS, HelperAddressSpace, "the address space", error))
        return false;
    if (!Limit(RLIMIT_FSIZE, 0, "the size of written files", error) || !Limit(RLIMIT_CORE, 0, "core dumps", error))
        return false;

    // Everything not allowed below fails with EPERM.
    scmp_filter_ctx ctx = ::seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!ctx) {
        if (error)
            *error = "cannot make a system-call filter";
        return false;
    }
    const int rc = AllowWhatDecodersNeed(ctx);
    const int loaded = rc == 0 ? ::seccomp_load(ctx) : rc;
    ::seccomp_release(ctx);
    if (loaded != 0) {
        if (error)
            *error = std::string("cannot install the system-call filter: ") + std::strerror(-loaded);
        return false;
    }
    return true;
}

}  // namespace plendor::decode
