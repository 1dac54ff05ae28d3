// links: plendor_decode_formats
// Arbitrary bytes to our own sgi decoder: it never reads outside them, never allocates past
// the limits its header check allows, and what it returns has the size the header gave.
#include "preview/decode/images/SgiDecoder.h"
#include "preview/decode/images/ImageBytes.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string error;
    const QImage image = plendor::images::DecodeSgi({data, size}, &error);
    if (!image.isNull() && !plendor::images::SizeAcceptable(std::uint64_t(image.width()), std::uint64_t(image.height())))
        std::abort();
    if (image.isNull() && error.empty())
        std::abort();
    return 0;
}
