// links: plendor_decode_formats
// Palm documents: the decompression on its own (its output bounded by the cap however the
// back references repeat) and whole databases with their record lists.
#include "preview/decode/documents/DocumentText.h"
#include "preview/decode/documents/PalmDocText.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::uint8_t> out;
    plendor::decode::docs::PalmDocDecompress({data, size}, out, 4096);
    if (out.size() > 4096)
        std::abort();
    // The same bytes as a database of type TEXt and creator REAd.
    std::vector<std::uint8_t> db(data, data + size);
    if (db.size() < 78)
        db.resize(78);
    std::memcpy(db.data() + 60, "TEXtREAd", 8);
    (void)plendor::decode::docs::ReadDocument(db, QStringLiteral("pdb"));
    return 0;
}
