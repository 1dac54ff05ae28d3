/*
 * Turns protocol messages into frames and back again. Writer builds a frame from an 8-byte header,
 * then appends little-endian fields and writes the payload length into the header at the end.
 * Cursor reads fields back, checking each one against the bytes that remain. The two Parse
 * functions switch on the frame type and accept only a payload of exactly that type's shape.
 * FrameReader gathers bytes from the stream and checks each header against a cap function as soon
 * as its 8 bytes are in; Next then hands out frames whose payload has fully arrived.
 */
#include "preview/decode/protocol/DecodeMessages.h"

#include "platform/LittleEndian.h"

#include <cstring>

namespace plendor::decode {

namespace {

// Payload sizes of the fixed-size messages.
constexpr std::uint32_t kOpenSize = 8 + 4 + 8 + 4;
// A request ends with its text argument (length-prefixed, at most MaxRequestText bytes).
constexpr std::uint32_t kRequestSize = 8 + 8 + 4 + 4 + 4 + 4 + 4;
// The fixed sizes below add up their fields in the order the Encode and Parse functions use, with
// 8 for a u64 and 4 for a u32 or a string's length prefix.
constexpr std::uint32_t kCloseSize = 8;
// Session, offset and error; the read bytes follow, with no length prefix.
constexpr std::uint32_t kReadReplyHead = 8 + 8 + 4;
constexpr std::uint32_t kReadySize = 4;
constexpr std::uint32_t kReadSize = 8 + 8 + 4;
// Request, width and height; the RGBA bytes fill the rest of the payload.
constexpr std::uint32_t kPixelsHead = 8 + 4 + 4;
constexpr std::uint32_t kTextHead = 8;
constexpr std::uint32_t kRowsHead = 8 + 4;
// Request, code and the message's length prefix.
constexpr std::uint32_t kFailedHead = 8 + 4 + 4;
constexpr std::uint32_t kRingSize = 8 + 4 + 4;
// Request, slot and sequence, 20 bytes in all; ParseHelperMessage requires exactly this.
constexpr std::uint32_t kSlotSize = 8 + 4 + 8;

// Builds one whole frame: the type, the payload length, then the payload.
class Writer {
public:
    // payload only sizes the reserve; a wrong estimate costs a reallocation but does not change
    // the bytes written.
    explicit Writer(MsgType type, std::size_t payload)
    {
        m_out.reserve(FrameHeaderSize + payload);
        U32(static_cast<std::uint32_t>(type));
        // The length is not known until every field is written; Done overwrites these four bytes.
        U32(0);
    }
    void U8(std::uint8_t v) { m_out.push_back(v); }
    void U32(std::uint32_t v)
    {
        const std::size_t at = m_out.size();
        m_out.resize(at + 4);
        PutLE32(m_out.data() + at, v);
    }
    void U64(std::uint64_t v)
    {
        const std::size_t at = m_out.size();
        m_out.resize(at + 8);
        PutLE64(m_out.data() + at, v);
    }
    void Bytes(const void *p, std::size_t n)
    {
        const auto *b = static_cast<const std::uint8_t *>(p);
        m_out.insert(m_out.end(), b, b + n);
    }
    void String(const std::string &s)
    {
        U32(static_cast<std::uint32_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    // Patches the header's length field with the size minus the 8-byte header; a Close frame of 16
    // bytes gets 8. The buffer is moved out, so Done is called once and the Writer is spent
    // afterwards.
    std::vector<std::uint8_t> Done()
    {
        PutLE32(m_out.data() + 4, static_cast<std::uint32_t>(m_out.size() - FrameHeaderSize));
        return std::move(m_out);
    }

private:
    std::vector<std::uint8_t> m_out;
};

// Reads fields of one payload; every read is checked against what is left.
class Cursor {
public:
    // Points into p's storage, so p must outlive the Cursor and stay unchanged while it reads.
    explicit Cursor(const std::vector<std::uint8_t> &p) : m_p(p.data()), m_left(p.size()) {}
    bool U8(std::uint8_t &v) { return Take(1, [&](const std::uint8_t *b) { v = b[0]; }); }
    bool U32(std::uint32_t &v) { return Take(4, [&](const std::uint8_t *b) { v = GetLE32(b); }); }
    bool I32(std::int32_t &v)
    {
        std::uint32_t u = 0;
        if (!U32(u))
            return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool U64(std::uint64_t &v) { return Take(8, [&](const std::uint8_t *b) { v = GetLE64(b); }); }
    // A length-prefixed string of at most cap bytes.
    bool String(std::string &s, std::uint32_t cap)
    {
        std::uint32_t n = 0;
        if (!U32(n) || n > cap || n > m_left)
            return false;
        s.assign(reinterpret_cast<const char *>(m_p), n);
        m_p += n;
        m_left -= n;
        return true;
    }
    std::size_t Left() const { return m_left; }
    const std::uint8_t *Here() const { return m_p; }
    void Skip(std::size_t n) { m_p += n, m_left -= n; }

private:
    // f runs only when n bytes remain, so a failed read leaves the position where it was.
    template <class F> bool Take(std::size_t n, F f)
    {
        if (m_left < n)
            return false;
        f(m_p);
        m_p += n;
        m_left -= n;
        return true;
    }
    const std::uint8_t *m_p;
    std::size_t m_left;
};

// Always returns false, so a caller can write return Fail(...). error may be null.
bool Fail(std::string *error, const char *what, const Frame &frame)
{
    if (error)
        *error = std::string(what) + " (message type " + std::to_string(frame.Type) + ", " +
                 std::to_string(frame.Payload.size()) + " bytes)";
    return false;
}

}  // namespace

// A result of 0 makes FrameReader::CheckHeader refuse the type outright. A Pixels frame may carry
// up to 16 header bytes plus 64 MiB.
std::uint32_t MaxHelperPayload(std::uint32_t type)
{
    switch (static_cast<MsgType>(type)) {
    case MsgType::Ready: return kReadySize;
    case MsgType::Read: return kReadSize;
    case MsgType::Pixels: return kPixelsHead + MaxPixelBytes;
    case MsgType::Text: return kTextHead + MaxTextBytes;
    case MsgType::Rows: return kRowsHead + MaxRowsBytes;
    case MsgType::Failed: return kFailedHead + MaxFailedMessage;
    case MsgType::Slot: return kSlotSize;
    default: return 0;
    }
}

// The helper side's caps; a Secret frame, for example, may carry up to 8 + 4 + 1024 = 1036 bytes.
std::uint32_t MaxProgramPayload(std::uint32_t type)
{
    switch (static_cast<MsgType>(type)) {
    case MsgType::Open: return kOpenSize;
    case MsgType::Request: return kRequestSize + MaxRequestText;
    case MsgType::Close: return kCloseSize;
    case MsgType::ReadReply: return kReadReplyHead + MaxReadLength;
    case MsgType::Secret: return 8 + 4 + MaxSecretBytes;
    case MsgType::Ring: return kRingSize;
    default: return 0;
    }
}

// Each lead byte sets the sequence length. Every continuation byte must have the form 10xxxxxx and
// adds 6 bits to cp. The decoded value must not be overlong, must not be a surrogate and must not
// exceed U+10FFFF.
bool IsValidUtf8(std::span<const std::uint8_t> s)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const std::uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        // The lead bytes 110xxxxx, 1110xxxx and 11110xxx start sequences of 2, 3 and 4 bytes. A
        // lone continuation byte, or any byte from 0xF8 up, reaches the else branch.
        if ((c & 0xE0) == 0xC0)
            len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            len = 4, cp = c & 0x07;
        else
            return false;
        // A sequence cut off by the end of the span is refused.
        if (n - i < len)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // kMin is indexed by the length. For example, C0 80 decodes to 0, below 0x80, and is
        // refused as overlong. F4 90 80 80 decodes to 0x110000 and is refused as too high.
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Fields are read in the order Encode writes them. out is assigned only on success, so on failure
// it keeps its old value.
bool ParseHelperMessage(const Frame &frame, HelperMessage &out, std::string *error)
{
    Cursor c(frame.Payload);
    switch (static_cast<MsgType>(frame.Type)) {
    case MsgType::Ready: {
        ReadyMsg m;
        if (!c.U32(m.Version) || c.Left() != 0)
            return Fail(error, "a ready message of the wrong size", frame);
        out = m;
        return true;
    }
    case MsgType::Read: {
        ReadMsg m;
        if (!c.U64(m.Session) || !c.U64(m.Offset) || !c.U32(m.Length) || c.Left() != 0)
            return Fail(error, "a read request of the wrong size", frame);
        // A read of zero bytes is refused as well as one above the cap.
        if (m.Length == 0 || m.Length > MaxReadLength)
            return Fail(error, "a read request of a length out of bounds", frame);
        out = m;
        return true;
    }
    case MsgType::Pixels: {
        PixelsMsg m;
        if (!c.U64(m.Request) || !c.U32(m.Width) || !c.U32(m.Height))
            return Fail(error, "a picture without its header", frame);
        // With both sides at most 16384, the product fits easily in 64 bits. The byte cap still
        // matters, because 16384 x 16384 x 4 is 1 GiB. A 100 x 50 picture must bring exactly 20000
        // bytes.
        if (m.Width == 0 || m.Height == 0 || m.Width > MaxPixelSide || m.Height > MaxPixelSide)
            return Fail(error, "a picture of a size out of bounds", frame);
        const std::uint64_t bytes = std::uint64_t(m.Width) * m.Height * 4;
        if (bytes > MaxPixelBytes || bytes != c.Left())
            return Fail(error, "a picture whose pixels do not match its size", frame);
        m.Rgba.assign(c.Here(), c.Here() + c.Left());
        out = std::move(m);
        return true;
    }
    // The text is the rest of the payload, with no length prefix, and may be empty.
    case MsgType::Text: {
        TextMsg m;
        if (!c.U64(m.Request))
            return Fail(error, "a text without its header", frame);
        if (c.Left() > MaxTextBytes || !IsValidUtf8({c.Here(), c.Left()}))
            return Fail(error, "a text that is not valid UTF-8 within its limit", frame);
        m.Utf8.assign(reinterpret_cast<const char *>(c.Here()), c.Left());
        out = std::move(m);
        return true;
    }
    case MsgType::Rows: {
        RowsMsg m;
        std::uint32_t count = 0;
        if (!c.U64(m.Request) || !c.U32(count))
            return Fail(error, "rows without their header", frame);
        // Each row takes at least 9 bytes, so the count is checked against what is there
        // before room is made for it.
        if (count > MaxRows || std::uint64_t(count) * 9 > c.Left())
            return Fail(error, "a row count out of bounds", frame);
        // Safe to reserve here, since the count has already been bounded by MaxRows and by the
        // bytes present.
        m.Rows.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            Row r;
            std::uint8_t group = 0;
            // The group byte must be 0 or 1. Each string is capped at MaxRowField and by the bytes
            // left.
            if (!c.U8(group) || group > 1 || !c.String(r.Caption, MaxRowField) || !c.String(r.Value, MaxRowField))
                return Fail(error, "a damaged row", frame);
            if (!IsValidUtf8({reinterpret_cast<const std::uint8_t *>(r.Caption.data()), r.Caption.size()}) ||
                !IsValidUtf8({reinterpret_cast<const std::uint8_t *>(r.Value.data()), r.Value.size()}))
                return Fail(error, "a row that is not valid UTF-8", frame);
            r.IsGroup = group == 1;
            m.Rows.push_back(std::move(r));
        }
        // After count rows, the payload must be used up exactly.
        if (c.Left() != 0)
            return Fail(error, "rows followed by stray bytes", frame);
        out = std::move(m);
        return true;
    }
    case MsgType::Failed: {
        FailedMsg m;
        // The code is read as a signed value, so a negative number sent by Encode comes back
        // unchanged.
        if (!c.U64(m.Request) || !c.I32(m.Code) || !c.String(m.Message, MaxFailedMessage) || c.Left() != 0)
            return Fail(error, "a damaged failure report", frame);
        if (!IsValidUtf8({reinterpret_cast<const std::uint8_t *>(m.Message.data()), m.Message.size()}))
            return Fail(error, "a failure report that is not valid UTF-8", frame);
        out = std::move(m);
        return true;
    }
    case MsgType::Slot: {
        SlotMsg m;
        if (!c.U64(m.Request) || !c.U32(m.Slot) || !c.U64(m.Sequence) || c.Left() != 0)
            return Fail(error, "a slot message of the wrong size", frame);
        out = m;
        return true;
    }
    default:
        return Fail(error, "a message of a type the helper may not send", frame);
    }
}

// The helper's counterpart of ParseHelperMessage, for frames the program sends.
bool ParseProgramMessage(const Frame &frame, ProgramMessage &out, std::string *error)
{
    Cursor c(frame.Payload);
    switch (static_cast<MsgType>(frame.Type)) {
    case MsgType::Open: {
        OpenMsg m;
        std::uint32_t hasFd = 0;
        // hasFd travels as a u32 but must be 0 or 1.
        if (!c.U64(m.Session) || !c.U32(m.Kind) || !c.U64(m.Size) || !c.U32(hasFd) || c.Left() != 0 || hasFd > 1)
            return Fail(error, "a damaged open message", frame);
        m.HasFd = hasFd == 1;
        out = m;
        return true;
    }
    case MsgType::Request: {
        RequestMsg m;
        if (!c.U64(m.Session) || !c.U64(m.Request) || !c.U32(m.Op) || !c.U32(m.Width) || !c.U32(m.Height) ||
            !c.U32(m.Arg) || !c.String(m.Text, MaxRequestText) || c.Left() != 0)
            return Fail(error, "a damaged request", frame);
        out = m;
        return true;
    }
    case MsgType::Close: {
        CloseMsg m;
        if (!c.U64(m.Session) || c.Left() != 0)
            return Fail(error, "a damaged close message", frame);
        out = m;
        return true;
    }
    case MsgType::Secret: {
        SecretMsg m;
        if (!c.U64(m.Session) || !c.String(m.Utf8, MaxSecretBytes) || c.Left() != 0 ||
            !IsValidUtf8({reinterpret_cast<const std::uint8_t *>(m.Utf8.data()), m.Utf8.size()}))
            return Fail(error, "a damaged password message", frame);
        out = std::move(m);
        return true;
    }
    case MsgType::ReadReply: {
        ReadReplyMsg m;
        // The reply has no exact size: any byte count from 0 up to MaxReadLength follows the
        // error, including none.
        if (!c.U64(m.Session) || !c.U64(m.Offset) || !c.I32(m.Error) || c.Left() > MaxReadLength)
            return Fail(error, "a damaged read reply", frame);
        m.Bytes.assign(c.Here(), c.Here() + c.Left());
        out = std::move(m);
        return true;
    }
    case MsgType::Ring: {
        RingMsg m;
        if (!c.U64(m.Session) || !c.U32(m.Slots) || !c.U32(m.SlotBytes) || c.Left() != 0)
            return Fail(error, "a damaged ring message", frame);
        out = m;
        return true;
    }
    default:
        return Fail(error, "a message of a type the program does not send", frame);
    }
}

std::vector<std::uint8_t> Encode(const OpenMsg &m)
{
    Writer w(MsgType::Open, kOpenSize);
    w.U64(m.Session);
    w.U32(m.Kind);
    w.U64(m.Size);
    w.U32(m.HasFd ? 1 : 0);
    return w.Done();
}

std::vector<std::uint8_t> Encode(const RequestMsg &m)
{
    // A text longer than MaxRequestText goes out as an empty string. A longer one would make the
    // helper refuse the whole request frame.
    Writer w(MsgType::Request, kRequestSize + m.Text.size());
    w.U64(m.Session);
    w.U64(m.Request);
    w.U32(m.Op);
    w.U32(m.Width);
    w.U32(m.Height);
    w.U32(m.Arg);
    w.String(m.Text.size() > MaxRequestText ? std::string() : m.Text);
    return w.Done();
}

std::vector<std::uint8_t> Encode(const CloseMsg &m)
{
    Writer w(MsgType::Close, kCloseSize);
    w.U64(m.Session);
    return w.Done();
}

std::vector<std::uint8_t> Encode(const SecretMsg &m)
{
    // The text is not trimmed to MaxSecretBytes here; ParseProgramMessage refuses a longer one.
    Writer w(MsgType::Secret, 8 + 4 + m.Utf8.size());
    w.U64(m.Session);
    w.String(m.Utf8);
    return w.Done();
}

std::vector<std::uint8_t> EncodeReadReply(std::uint64_t session, std::uint64_t offset, std::int32_t error,
                                          std::span<const std::uint8_t> bytes)
{
    Writer w(MsgType::ReadReply, kReadReplyHead + bytes.size());
    w.U64(session);
    w.U64(offset);
    // The error's bits are stored unsigned and read back with I32, so a negative value survives
    // the trip.
    w.U32(static_cast<std::uint32_t>(error));
    w.Bytes(bytes.data(), bytes.size());
    return w.Done();
}

std::vector<std::uint8_t> Encode(const ReadyMsg &m)
{
    Writer w(MsgType::Ready, kReadySize);
    w.U32(m.Version);
    return w.Done();
}

std::vector<std::uint8_t> Encode(const ReadMsg &m)
{
    Writer w(MsgType::Read, kReadSize);
    w.U64(m.Session);
    w.U64(m.Offset);
    w.U32(m.Length);
    return w.Done();
}

std::vector<std::uint8_t> Encode(const PixelsMsg &m)
{
    Writer w(MsgType::Pixels, kPixelsHead + m.Rgba.size());
    w.U64(m.Request);
    w.U32(m.Width);
    w.U32(m.Height);
    w.Bytes(m.Rgba.data(), m.Rgba.size());
    return w.Done();
}

std::vector<std::uint8_t> Encode(const TextMsg &m)
{
    Writer w(MsgType::Text, kTextHead + m.Utf8.size());
    w.U64(m.Request);
    w.Bytes(m.Utf8.data(), m.Utf8.size());
    return w.Done();
}

// Each row costs 9 bytes plus its strings, the same minimum ParseHelperMessage uses to bound the
// count.
std::vector<std::uint8_t> Encode(const RowsMsg &m)
{
    std::size_t size = kRowsHead;
    for (const Row &r : m.Rows)
        size += 9 + r.Caption.size() + r.Value.size();
    Writer w(MsgType::Rows, size);
    w.U64(m.Request);
    w.U32(static_cast<std::uint32_t>(m.Rows.size()));
    for (const Row &r : m.Rows) {
        w.U8(r.IsGroup ? 1 : 0);
        w.String(r.Caption);
        w.String(r.Value);
    }
    return w.Done();
}

std::vector<std::uint8_t> Encode(const FailedMsg &m)
{
    Writer w(MsgType::Failed, kFailedHead + m.Message.size());
    w.U64(m.Request);
    w.U32(static_cast<std::uint32_t>(m.Code));
    w.String(m.Message);
    return w.Done();
}

// m_start marks the first frame Next has not taken, and m_open marks the frame still being
// assembled. Bytes are appended only up to the end of the current frame before its header is
// rechecked.
bool FrameReader::Feed(const std::uint8_t *data, std::size_t size)
{
    if (Broken())
        return false;
    // Drop what earlier frames used before the buffer grows.
    if (m_start > 0 && (m_start == m_buffer.size() || m_start >= (1u << 16))) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_open -= m_start;
        m_start = 0;
    }
    // Take the bytes a frame at a time: first a header, which is checked as soon as it is
    // whole, then no more than the payload it announced. A forged length is refused before
    // any of its payload is gathered.
    while (size > 0) {
        // held is the number of bytes of the frame being assembled. Once the header is whole, its
        // length has already passed CheckHeader.
        const std::size_t held = m_buffer.size() - m_open;
        std::size_t want;
        if (held < FrameHeaderSize)
            want = FrameHeaderSize - held;
        else
            want = FrameHeaderSize + GetLE32(m_buffer.data() + m_open + 4) - held;
        want = std::min(want, size);
        m_buffer.insert(m_buffer.end(), data, data + want);
        data += want;
        size -= want;
        const std::size_t now = m_buffer.size() - m_open;
        // The check runs exactly when the 8th header byte arrives. A failure sets m_error and
        // stops Feed for good.
        if (now == FrameHeaderSize && !CheckHeader())
            return false;
        // A frame with an empty payload is complete as soon as its header passes, so m_open moves
        // on in the same pass.
        if (now >= FrameHeaderSize && now == FrameHeaderSize + GetLE32(m_buffer.data() + m_open + 4))
            m_open = m_buffer.size();  // the frame is whole; the next one starts here
    }
    return true;
}

// A refusal writes m_error, which makes Broken true. Nothing here ever clears it.
bool FrameReader::CheckHeader()
{
    const std::uint32_t type = GetLE32(m_buffer.data() + m_open);
    const std::uint32_t length = GetLE32(m_buffer.data() + m_open + 4);
    const std::uint32_t cap = m_cap(type);
    if (cap == 0) {
        m_error = "a message of unknown type " + std::to_string(type);
        return false;
    }
    if (length > cap) {
        m_error = "a message of type " + std::to_string(type) + " claiming " + std::to_string(length) +
                  " bytes, more than the " + std::to_string(cap) + " it may have";
        return false;
    }
    return true;
}

// Looks only at the buffer's size, not at m_open. The consumed bytes stay in the buffer until the
// next Feed compacts it.
bool FrameReader::Next(Frame &out)
{
    if (Broken() || m_buffer.size() - m_start < FrameHeaderSize)
        return false;
    const std::uint32_t type = GetLE32(m_buffer.data() + m_start);
    const std::uint32_t length = GetLE32(m_buffer.data() + m_start + 4);
    // A frame whose payload is still partial stays put, and Next returns false.
    if (m_buffer.size() - m_start - FrameHeaderSize < length)
        return false;
    const auto first = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start + FrameHeaderSize);
    out.Type = type;
    out.Payload.assign(first, first + length);
    m_start += FrameHeaderSize + length;
    return true;
}


// The frame carries only the ring's shape. The ring itself travels as the descriptor given to
// SendFrame.
std::vector<std::uint8_t> Encode(const RingMsg &m)
{
    Writer w(MsgType::Ring, kRingSize);
    w.U64(m.Session);
    w.U32(m.Slots);
    w.U32(m.SlotBytes);
    return w.Done();
}

// The picture itself is not in this frame; it stays in the ring slot named here.
std::vector<std::uint8_t> Encode(const SlotMsg &m)
{
    Writer w(MsgType::Slot, kSlotSize);
    w.U64(m.Request);
    w.U32(m.Slot);
    w.U64(m.Sequence);
    return w.Done();
}

}  // namespace plendor::decode
