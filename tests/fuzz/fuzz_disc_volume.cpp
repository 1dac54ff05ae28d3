// links: plendor_recovery
// Arbitrary bytes as the head of a disc session: the descriptor reader stays inside its
// input and the volume id is never longer than its 32-byte field.
#include "recovery/burn/uDiscVolume.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Inputs land from block 16 on, so that small inputs reach the descriptors.
    std::vector<uint8_t> head(16 * 2048, 0);
    head.insert(head.end(), data, data + size);
    const TDiscVolumeInfo v = ParseVolumeDescriptors(head.data(), head.size());
    if (v.VolumeId.size() > 32)
        std::abort();
    return 0;
}
