#include "preview/decode/helper/Confinement.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>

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

    scmp_filter_ctx ctx = ::seccomp_init(SCMP_ACT_ALLOW);
    if (!ctx) {
        if (error)
            *error = "cannot make a system-call filter";
        return false;
    }
    const std::uint32_t refuse = SCMP_ACT_ERRNO(EPERM);
    int rc = 0;
    // Calls that are refused whatever their arguments. A call the architecture lacks has a
    // negative number and is skipped.
    const int calls[] = {
        SCMP_SYS(socket),       SCMP_SYS(socketpair),      SCMP_SYS(execve),       SCMP_SYS(execveat),
        SCMP_SYS(ptrace),       SCMP_SYS(process_vm_writev), SCMP_SYS(process_vm_readv),
        SCMP_SYS(unlink),       SCMP_SYS(unlinkat),        SCMP_SYS(rmdir),        SCMP_SYS(rename),
        SCMP_SYS(renameat),     SCMP_SYS(renameat2),       SCMP_SYS(mkdir),        SCMP_SYS(mkdirat),
        SCMP_SYS(link),         SCMP_SYS(linkat),          SCMP_SYS(symlink),      SCMP_SYS(symlinkat),
        SCMP_SYS(chmod),        SCMP_SYS(fchmod),          SCMP_SYS(fchmodat),     SCMP_SYS(chown),
        SCMP_SYS(fchown),       SCMP_SYS(fchownat),        SCMP_SYS(lchown),       SCMP_SYS(truncate),
        SCMP_SYS(ftruncate),    SCMP_SYS(creat),           SCMP_SYS(mknod),        SCMP_SYS(mknodat),
        // Ways round the checks of open's flags below: a handle-based open, the extended
        // open whose flags sit in memory the filter cannot read, and the asynchronous ring.
        SCMP_SYS(open_by_handle_at), SCMP_SYS(openat2),    SCMP_SYS(io_uring_setup),
    };
    for (const int call : calls) {
        if (call < 0)
            continue;
        if ((rc = ::seccomp_rule_add(ctx, refuse, call, 0)) != 0)
            break;
    }
    // Opens for writing, creating or truncating.
    const unsigned long writeFlags[] = {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC};
    for (const unsigned long flag : writeFlags) {
        if (rc == 0 && SCMP_SYS(open) >= 0)
            rc = ::seccomp_rule_add(ctx, refuse, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, flag, flag));
        if (rc == 0)
            rc = ::seccomp_rule_add(ctx, refuse, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, flag, flag));
    }
    if (rc == 0)
        rc = ::seccomp_load(ctx);
    ::seccomp_release(ctx);
    if (rc != 0) {
        if (error)
            *error = std::string("cannot install the system-call filter: ") + std::strerror(-rc);
        return false;
    }
    return true;
}

}  // namespace plendor::decode
