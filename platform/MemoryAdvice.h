#pragma once
// Advice to the kernel about large blocks of our own memory.
#include <cstddef>

// Asks for the block [p, p + bytes) to be backed by huge pages where the kernel offers them
// (transparent huge pages): a list that grows into a large reserved block then faults in
// one huge page at a time instead of one small page each. Only the whole huge pages inside
// the block are advised; nothing happens where the kernel does not support it.
void AdviseHugePages(const void *p, std::size_t bytes);
