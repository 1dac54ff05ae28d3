// What the program accepts from a decoding helper: each result in exactly the shape of its
// type and within its cap, a forged length refused from its header alone, before its payload
// is gathered.
#include "preview/decode/protocol/DecodeMessages.h"
#include "preview/decode/uProcessTimes.h"
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

using namespace plendor;
using namespace plendor::decode;

namespace {

// Builds only a frame header: the message type in the first four bytes and the payload length in
// the next four, both little-endian. No payload follows, so a caller that wants a complete frame
// must pad or append one.
std::vector<std::uint8_t> Header(MsgType type, std::uint32_t length)
{
    // Zero-filled, so any header bytes past the two fields written below stay zero.
    std::vector<std::uint8_t> h(FrameHeaderSize);
    PutLE32(h.data(), std::uint32_t(type));
    PutLE32(h.data() + 4, length);
    return h;
}

// The frame cut apart again, as the program's side reads it; false when refused.
bool Accept(const std::vector<std::uint8_t> &bytes, HelperMessage *out = nullptr, std::string *why = nullptr)
{
    // The reader takes MaxHelperPayload as a function pointer and looks up the cap for each
    // frame's type from its header. The same function is called with a raw type further down to
    // decide whether a case is padded.
    FrameReader reader(&MaxHelperPayload);
    // Feed fails as soon as it refuses a header. The reason is then available from Error().
    if (!reader.Feed(bytes.data(), bytes.size())) {
        if (why)
            *why = reader.Error();
        return false;
    }
    Frame frame;
    // Exactly one whole frame is expected. An incomplete frame counts as refused, and so do bytes
    // left after it (Pending non-zero). So a length that claims fewer bytes than were sent also
    // fails here.
    if (!reader.Next(frame) || reader.Pending() != 0)
        return false;
    HelperMessage m;
    // The payload is checked against the shape of its type. On refusal, why receives the reason.
    if (!ParseHelperMessage(frame, m, why))
        return false;
    // out is written only on success.
    if (out)
        *out = std::move(m);
    return true;
}

// Rewrites only the length field and leaves the payload as it is. The frame then claims more or
// fewer bytes than it carries.
std::vector<std::uint8_t> WithLength(std::vector<std::uint8_t> frame, std::uint32_t length)
{
    PutLE32(frame.data() + 4, length);
    return frame;
}

TEST(DecodeMessages, ResultsOfEveryTypeComeThroughWhole)
{
    // 24 pixel bytes, that is 2 * 3 pixels at four bytes each, so the buffer matches the two
    // dimensions given.
    PixelsMsg pixels{9, 2, 3, std::vector<std::uint8_t>(2 * 3 * 4, 0x5A)};
    RowsMsg rows{9, {{true, "Picture", ""}, {false, "Width", "4000 \xC3\xA9"}}};
    HelperMessage m;
    ASSERT_TRUE(Accept(Encode(pixels), &m));
    EXPECT_EQ(std::get<PixelsMsg>(m).Rgba, pixels.Rgba);
    ASSERT_TRUE(Accept(Encode(TextMsg{9, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80"}), &m));
    EXPECT_EQ(std::get<TextMsg>(m).Utf8, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
    ASSERT_TRUE(Accept(Encode(rows), &m));
    ASSERT_EQ(std::get<RowsMsg>(m).Rows.size(), 2u);
    EXPECT_EQ(std::get<RowsMsg>(m).Rows[1].Value, "4000 \xC3\xA9");
    EXPECT_TRUE(std::get<RowsMsg>(m).Rows[0].IsGroup);
    ASSERT_TRUE(Accept(Encode(FailedMsg{9, EPERM, "refused"}), &m));
    EXPECT_EQ(std::get<FailedMsg>(m).Code, EPERM);
    // An offset of 5 << 32 lies above 32 bits, so it survives only if the field is carried as 64
    // bits. The length sits exactly at MaxReadLength, the largest accepted; one more is refused in
    // the malformed cases.
    ASSERT_TRUE(Accept(Encode(ReadMsg{3, std::uint64_t(5) << 32, MaxReadLength}), &m));
    EXPECT_EQ(std::get<ReadMsg>(m).Offset, std::uint64_t(5) << 32);
    // A sequence of 1 << 40 likewise checks a 64-bit field.
    ASSERT_TRUE(Accept(Encode(SlotMsg{9, 2, std::uint64_t(1) << 40}), &m));
    EXPECT_EQ(std::get<SlotMsg>(m).Slot, 2u);
    EXPECT_EQ(std::get<SlotMsg>(m).Sequence, std::uint64_t(1) << 40);
}

// A request's text (a document's password) reaches the helper whole; one longer than its
// cap is refused by the helper from the header alone.
TEST(DecodeMessages, ARequestCarriesItsTextWithinItsCap)
{
    // Mirrors Accept for the other direction: frames are capped by MaxProgramPayload and parsed as
    // ProgramMessage. Unlike Accept, it does not check for leftover bytes.
    auto parse = [](const std::vector<std::uint8_t> &bytes, RequestMsg *out) {
        FrameReader reader(&MaxProgramPayload);
        Frame frame;
        ProgramMessage m;
        if (!reader.Feed(bytes.data(), bytes.size()) || !reader.Next(frame) || !ParseProgramMessage(frame, m, nullptr))
            return false;
        *out = std::get<RequestMsg>(m);
        return true;
    };
    RequestMsg sent{7, 8, 3, 0, 0, 0, "p\xC3\xA4ss word"};
    RequestMsg got;
    ASSERT_TRUE(parse(Encode(sent), &got));
    EXPECT_EQ(got.Text, sent.Text);
    EXPECT_EQ(got.Op, 3u);
    // An empty text must still round-trip, as an empty string rather than a refusal.
    sent.Text.clear();
    ASSERT_TRUE(parse(Encode(sent), &got));
    EXPECT_TRUE(got.Text.empty());

    std::vector<std::uint8_t> forged = Encode(RequestMsg{7, 8, 3, 0, 0, 0, "x"});
    // Adds MaxRequestText to the true length, so the claim is over the request cap. Only the real
    // bytes are fed, so Feed can refuse it from the header alone.
    PutLE32(forged.data() + 4, GetLE32(forged.data() + 4) + MaxRequestText);
    FrameReader reader(&MaxProgramPayload);
    EXPECT_FALSE(reader.Feed(forged.data(), forged.size()));
}

TEST(DecodeMessages, MalformedMessagesAreRefused)
{
    // A 2 by 2 picture at four bytes a pixel needs exactly 16 bytes.
    const PixelsMsg pixels{1, 2, 2, std::vector<std::uint8_t>(16, 1)};
    std::vector<std::uint8_t> badRows = Encode(RowsMsg{1, {{false, "a", "b"}}});
    badRows[FrameHeaderSize + 12] = 2;  // a row that is neither a group nor a value
    // The 12 payload bytes are all zero except the row count set below. No row data follows them.
    std::vector<std::uint8_t> manyRows = Header(MsgType::Rows, 12);
    manyRows.resize(FrameHeaderSize + 12);
    PutLE32(manyRows.data() + FrameHeaderSize + 8, MaxRows);  // claims rows that are not there

    const struct {
        const char *What;
        std::vector<std::uint8_t> Bytes;
    } cases[] = {
        {"a type the helper may not send", Encode(OpenMsg{1, 1, 10, false})},
        {"an unknown type", Header(MsgType(77), 0)},
        {"a picture claiming nearly 4 GiB", Header(MsgType::Pixels, 0xFFFFFF00u)},
        {"a text over its cap", Header(MsgType::Text, 8 + MaxTextBytes + 1)},
        {"pixels that do not match the size", WithLength(Encode(pixels), 16 + 15)},
        {"a picture of no width", Encode(PixelsMsg{1, 0, 2, {}})},
        {"a picture wider than any allowed", Encode(PixelsMsg{1, MaxPixelSide + 1, 1, std::vector<std::uint8_t>((MaxPixelSide + 1) * 4)})},
        {"a text that is not UTF-8", Encode(TextMsg{1, "\xC0\xAF"})},
        {"a text holding a surrogate", Encode(TextMsg{1, "\xED\xA0\x80"})},
        {"a row of an unknown flag", badRows},
        {"a row count larger than the rows present", manyRows},
        {"a failure report cut short", WithLength(Encode(FailedMsg{1, 0, "abc"}), 8 + 4 + 4 + 2)},
        {"a read of nothing", Encode(ReadMsg{1, 0, 0})},
        {"a read over the largest", Encode(ReadMsg{1, 0, MaxReadLength + 1})},
        {"a ready message with stray bytes", WithLength(Encode(ReadyMsg{1}), 5)},
        {"a slot message with stray bytes", WithLength(Encode(SlotMsg{1, 0, 1}), 21)},
        {"a slot message cut short", WithLength(Encode(SlotMsg{1, 0, 1}), 12)},
        {"a frame ring offered by the helper", Encode(RingMsg{1, 3, 1024})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::uint8_t> bytes = c.Bytes;
        // A length that claims more than the bytes sent is padded so the frame completes.
        const std::uint32_t claimed = GetLE32(bytes.data() + 4);
        // Only claims within the type's cap are padded. Claims over the cap, such as the nearly 4
        // GiB picture or the text over its cap, stay short, because Feed must refuse them from the
        // header alone. A claim shorter than the bytes present is left alone; the surplus then
        // stays pending, which Accept also refuses.
        if (claimed <= MaxHelperPayload(GetLE32(bytes.data())) && bytes.size() < FrameHeaderSize + claimed)
            bytes.resize(FrameHeaderSize + claimed, 0);
        std::string why;
        EXPECT_FALSE(Accept(bytes, nullptr, &why));
    }
}

TEST(DecodeMessages, AForgedLengthIsRefusedBeforeItsPayloadIsGathered)
{
    // One Feed call delivers a good text frame, then a forged picture header, then 100000 filler
    // bytes.
    FrameReader reader(&MaxHelperPayload);
    const std::vector<std::uint8_t> good = Encode(TextMsg{1, "ok"});
    std::vector<std::uint8_t> stream = good;
    const std::vector<std::uint8_t> forged = Header(MsgType::Pixels, 0xFFFFFF00u);
    stream.insert(stream.end(), forged.begin(), forged.end());
    stream.resize(stream.size() + 100000, 0xAB);
    EXPECT_FALSE(reader.Feed(stream.data(), stream.size()));
    // Broken() stays set after the refusal.
    EXPECT_TRUE(reader.Broken());
    // Far fewer than the 100000 filler bytes are held, so the reader stopped at the forged header
    // instead of buffering its claimed payload.
    EXPECT_LT(reader.Pending(), std::size_t(200)) << "the forged frame's payload was gathered";
}

TEST(DecodeMessages, FramesArriveWholeWhateverTheirCutting)
{
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 20; ++i) {
        // Frame i carries i * 37 bytes of text, from 0 for the first to 703 for the last. Every
        // frame therefore differs in length.
        const auto f = Encode(TextMsg{std::uint64_t(i), std::string(std::size_t(i) * 37, 'x')});
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // A piece of 1 byte cuts every header apart, and 7 cuts headers across piece boundaries. 4096
    // is smaller than the whole stream, so a frame is also split across the second boundary.
    for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(8), std::size_t(4096)}) {
        SCOPED_TRACE(piece);
        FrameReader reader(&MaxHelperPayload);
        int frames = 0;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            ASSERT_TRUE(reader.Feed(stream.data() + at, std::min(piece, stream.size() - at)));
            Frame f;
            // Every complete frame is drained after each Feed. A frame spread over several pieces
            // appears only once its last byte has arrived.
            while (reader.Next(f)) {
                HelperMessage m;
                ASSERT_TRUE(ParseHelperMessage(f, m, nullptr));
                // Frames must come out in the order sent, so the request number equals the count
                // so far.
                EXPECT_EQ(std::get<TextMsg>(m).Request, std::uint64_t(frames));
                EXPECT_EQ(std::get<TextMsg>(m).Utf8.size(), std::size_t(frames) * 37);
                ++frames;
            }
        }
        EXPECT_EQ(frames, 20);
    }
}

TEST(ProcessTimes, UserAndSystemTicksAreCountedFromTheLastParenthesis)
{
    // The two tick fields are the 14th and 15th of the stat line, counted from the last closing
    // parenthesis. For the first line that is 250 + 17 = 267. For the second, the fields after the
    // final ") " are R and 1 77 77 0 -1 0 0 0 0 0, then 3 and 4, giving 7.
    const struct {
        const char *Line;
        bool Ok;
        std::uint64_t Ticks;
    } cases[] = {
        {"1234 (plendor-decode) S 1 1234 1234 0 -1 4194560 100 0 0 0 250 17 0 0 20 0 1 0", true, 267},
        {"77 (a) b (c) d) R 1 77 77 0 -1 0 0 0 0 0 3 4 0 0 20", true, 7},  // a name with ") " in it
        {"1 (x) S 1 2 3", false, 0},                                      // cut short
        {"no parenthesis at all 1 2 3 4 5 6 7 8 9 10 11 12 13", false, 0},
        {"1 (x) S 1 1 1 0 -1 0 0 0 0 0 1x 2 0", false, 0},                // not a number
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line);
        std::uint64_t ticks = 0;
        EXPECT_EQ(ParseProcStatTicks(c.Line, ticks), c.Ok);
        if (c.Ok)
            EXPECT_EQ(ticks, c.Ticks);
    }
    // A check against the running process itself, reading its real CPU time.
    EXPECT_GE(ProcessCpuSeconds(::getpid()), 0.0);
}

}  // namespace
