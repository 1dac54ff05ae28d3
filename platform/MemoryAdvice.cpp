/*
 * Advises the kernel to back only the whole 2 MiB huge pages inside a block with huge pages, and
 * does nothing where MADV_HUGEPAGE is undefined.
 */
#include "platform/MemoryAdvice.h"

#include <cstdint>
#include <sys/mman.h>

void AdviseHugePages(const void *p, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    // The start is rounded up and the end down. For example, p at 1 MiB with 4 MiB of bytes
    // advises the span from 2 MiB to 4 MiB.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHugePage - 1);
    // A block that holds no whole huge page gives end <= begin and is not advised.
    if (p && end > begin)
        (void)madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);  // advice only
#else
    (void)p;
    (void)bytes;
#endif
}
