#pragma once
// Advice to the kernel about large blocks of our own memory.
#include <cstddef>

#include <malloc.h>

// Asks for the block [p, p + bytes) to be backed by huge pages where the kernel offers them
// (transparent huge pages): a list that grows into a large reserved block then faults in
// one huge page at a time instead of one small page each. Only the whole huge pages inside
// the block are advised; nothing happens where the kernel does not support it.
void AdviseHugePages(const void *p, std::size_t bytes);

// Keeps blocks of up to 32 MiB that the process frees for its next allocations, instead of
// handing each back to the kernel and asking again: a freshly mapped block costs a page fault
// per 4 KiB page before its first byte is written, which on a virtual machine is more than the
// work done in it (a 1.2 MB page picture took 12 ms to fault in, 0.03 ms to copy). Pictures,
// pages and frames of the same few sizes come and go all the time; up to 64 MiB stay mapped.
// Call it first thing in main, before any thread starts.
inline void KeepFreedBlocksForReuse()
{
    (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
    (void)mallopt(M_TRIM_THRESHOLD, 64 << 20);
}
