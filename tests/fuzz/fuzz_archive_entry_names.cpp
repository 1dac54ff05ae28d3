// links: plendor_decode_formats
// Arbitrary bytes as an archive entry's name: the cleaned name is valid UTF-8 within its
// bounds, holds no control character or bidirectional override, no empty, "." or
// separator-ended part, and cleaning it again changes nothing.
#include "preview/decode/archive/EntryName.h"
#include "preview/decode/cfb/MsiStreamName.h"
#include "preview/decode/protocol/DecodeMessages.h"

#include <cstdlib>
#include <span>
#include <string>

namespace {

void Check(const std::string &clean)
{
    using namespace plendor::decode;
    if (clean.size() > MaxEntryNameBytes)
        std::abort();
    if (!IsValidUtf8(std::span(reinterpret_cast<const std::uint8_t *>(clean.data()), clean.size())))
        std::abort();
    for (unsigned char c : clean)
        if (c < 0x20 || c == 0x7F || c == '\\')
            std::abort();
    if (clean.find("\xE2\x80\xAE") != std::string::npos || clean.find("\xE2\x81\xA6") != std::string::npos)
        std::abort();
    if (!clean.empty() && (clean.front() == '/' || clean.back() == '/'))
        std::abort();
    if (clean.find("//") != std::string::npos || clean == "." || clean.rfind("./", 0) == 0 ||
        clean.find("/./") != std::string::npos)
        std::abort();
    if (CleanEntryName(clean) != clean)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string raw(reinterpret_cast<const char *>(data), size);
    Check(plendor::decode::CleanEntryName(raw));
    Check(plendor::decode::CleanEntryName(plendor::decode::UnpackMsiStreamName(raw)));
    return 0;
}
