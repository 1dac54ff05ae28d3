// links: plendor_decode_formats
// Arbitrary bytes as a headerless fax page of each coding, through the synthetic TIFF header
// and libtiff: pages come out 1728 pixels wide and no taller than the cap, or fail with a
// message.
#include "preview/decode/images/ImageBytes.h"
#include "preview/decode/images/TiffDecoder.h"

#include <cstdlib>

using namespace plendor::images;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const FaxCoding coding = FaxCoding(data[0] % 3);
    std::string error;
    const QImage page = DecodeFax({data + 1, size - 1}, coding, &error);
    if (!page.isNull() && (page.width() != 1728 || page.height() > int(MaxSide)))
        std::abort();
    if (page.isNull() && error.empty())
        std::abort();
    // The same bytes as a TIFF of their own.
    const QImage tiff = DecodeTiff({data, size}, &error);
    if (!tiff.isNull() && !SizeAcceptable(std::uint64_t(tiff.width()), std::uint64_t(tiff.height())))
        std::abort();
    return 0;
}
