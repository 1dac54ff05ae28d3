// links: plendor_decode_formats
// Arbitrary bytes as the EncryptionInfo stream of a protected Office file, and, when they
// parse, a decryption attempt over the same bytes as the package: the parser must check every
// size and count before a key is made, and a decryption never gives more than the package.
#include "preview/decode/crypto/OoxmlEncryption.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace plendor::decode::crypto;
    EncryptionInfo info;
    if (ParseEncryptionInfo({data, size}, info, nullptr) != CryptoStatus::Ok)
        return 0;
    // A fuzzed spin count would make one input take minutes; the parser's bound is checked
    // above, the hashing itself needs no fuzzing.
    if (info.Agile && info.SpinCount > 1000)
        info.SpinCount = 1000;
    std::vector<std::uint8_t> out;
    if (DecryptPackage(info, {data, size}, QStringLiteral("password"), out, nullptr) == CryptoStatus::Ok &&
        out.size() > size)
        std::abort();
    return 0;
}
