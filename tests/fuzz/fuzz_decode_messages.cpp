// links: plendor_decode_core
// Feeds arbitrary bytes, cut into pieces of a size the first byte chooses, to the program's
// reader of the decoding helper's messages, and parses every frame it gives. Whatever it
// accepts must have exactly the shape promised: pixels matching their size and within the
// caps, texts and rows in valid UTF-8; and the reader never holds more than one frame's cap.
#include "preview/decode/protocol/DecodeMessages.h"

#include <cstdint>
#include <cstdlib>
#include <variant>

using namespace plendor::decode;

namespace {

bool Utf8(const std::string &s)
{
    return IsValidUtf8({reinterpret_cast<const std::uint8_t *>(s.data()), s.size()});
}

void Check(const HelperMessage &m)
{
    if (const auto *p = std::get_if<PixelsMsg>(&m)) {
        if (p->Width == 0 || p->Height == 0 || p->Width > MaxPixelSide || p->Height > MaxPixelSide ||
            p->Rgba.size() != std::size_t(p->Width) * p->Height * 4 || p->Rgba.size() > MaxPixelBytes)
            std::abort();
    } else if (const auto *t = std::get_if<TextMsg>(&m)) {
        if (t->Utf8.size() > MaxTextBytes || !Utf8(t->Utf8))
            std::abort();
    } else if (const auto *r = std::get_if<RowsMsg>(&m)) {
        if (r->Rows.size() > MaxRows)
            std::abort();
        for (const Row &row : r->Rows)
            if (row.Caption.size() > MaxRowField || row.Value.size() > MaxRowField || !Utf8(row.Caption) || !Utf8(row.Value))
                std::abort();
    } else if (const auto *f = std::get_if<FailedMsg>(&m)) {
        if (f->Message.size() > MaxFailedMessage || !Utf8(f->Message))
            std::abort();
    } else if (const auto *read = std::get_if<ReadMsg>(&m)) {
        if (read->Length == 0 || read->Length > MaxReadLength)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t(data[0]) * 13 + 1;
    ++data;
    --size;
    FrameReader reader(&MaxHelperPayload);
    std::size_t largestCap = 0;
    for (std::uint32_t type = 100; type < 110; ++type)
        largestCap = std::max<std::size_t>(largestCap, MaxHelperPayload(type));
    for (std::size_t at = 0; at < size; at += piece) {
        if (!reader.Feed(data + at, std::min(piece, size - at)))
            break;
        if (reader.Pending() > FrameHeaderSize + largestCap + piece)
            std::abort();
        Frame frame;
        while (reader.Next(frame)) {
            if (frame.Payload.size() > MaxHelperPayload(frame.Type))
                std::abort();
            HelperMessage m;
            if (ParseHelperMessage(frame, m, nullptr))
                Check(m);
        }
    }
    return 0;
}
