// links: plendor_decode_formats
// Arbitrary bytes as a program: the header and resource walk ends (loops, deep trees and
// huge counts included) within the limits, and whatever version block it returns is parsed
// by the version reader, which also gets the raw bytes themselves.
#include "preview/decode/pe/PeResources.h"
#include "preview/decode/pe/VersionInfo.h"

#include <cstdlib>
#include <cstring>

namespace {

class Span final : public plendor::FoundFileSource {
public:
    Span(const std::uint8_t *data, std::size_t size) : FoundFileSource(std::int64_t(size)), m_data(data) {}

protected:
    plendor::SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        std::memcpy(buffer, m_data + offset, length);
        return {length, 0};
    }

private:
    const std::uint8_t *m_data;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Span source(data, size);
    const plendor::pe::PeLimits limits;
    const plendor::pe::PeResources r = plendor::pe::ReadPeResources(source, limits);
    if (r.Version.size() > limits.MaxVersionBytes || r.Icon.size() > limits.MaxIconBytes)
        std::abort();
    (void)plendor::pe::ReadVersionInfo(r.Version);
    (void)plendor::pe::ReadVersionInfo({data, size});
    if (!r.Icon.empty())
        (void)plendor::pe::MakeIconFile(r.IconEntry, r.Icon);
    return 0;
}
