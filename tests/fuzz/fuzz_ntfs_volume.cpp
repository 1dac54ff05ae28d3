// links: plendor_engine
// Arbitrary bytes as the start of an NTFS volume image (boot sector and the first MFT
// records), mounted and analysed as a whole: the $MFT run list, the record walk with its
// fix-ups, attribute lists, names and parents. Whatever the bytes, the analysis ends with a
// clear result, finds no more entries than the volume has room for, and the files it finds
// write out no longer than their sizes, sparse runs as holes, never more data than the volume
// holds (a seed declares a 1 TiB sparse file and a compression unit of 2^16 clusters).
#include "engine/ntfs/e_uNTFS.h"
#include "tests/fuzz/driver/FuzzVolume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzvolume::Analyse(data, size, 32 << 20, InstallNTFSReader);
    return 0;
}
