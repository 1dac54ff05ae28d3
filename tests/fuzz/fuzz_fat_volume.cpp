// links: plendor_engine
// Arbitrary bytes as the start of a FAT volume image, mounted and analysed as a whole: boot
// sector, FAT chains, the folder walk with its loops and cross-links, long names and deleted
// entries. Whatever the bytes, the analysis ends with a clear result, finds no more entries
// than the volume has room for, and the files it finds write out no longer than their sizes.
#include "engine/fat/e_uFAT.h"
#include "tests/fuzz/driver/FuzzVolume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzvolume::Analyse(data, size, 4 << 20, InstallFATReader);
    return 0;
}
