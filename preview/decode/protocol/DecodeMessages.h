#pragma once
// The messages between the program and its decoding helper (plendor-decode).
//
// A message is a frame: type (u32), payload length (u32), payload; every number
// little-endian, every field read with bounded helpers. The program is the only one that
// opens sessions and asks; the helper answers each request with exactly one result (pixels,
// text, rows or a failure) and, while it works, may ask for bytes of the session's file with
// READ, which the program answers with READ_REPLY. A session's bytes come either as a sealed
// memory file passed with OPEN, or through READ. A playing video's session may be given a
// frame ring (FrameRing.h) with RING; its frames then come as SLOT, naming the slot that
// holds the pixels.
//
// Everything the helper sends is untrusted: a frame's length is checked against the cap of
// its type before anything is allocated, and a payload must have exactly the shape of its
// type. Whatever does not is malformed, and the program ends the helper.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace plendor::decode {

// 2: a request carries a text argument. 3: video frames may travel through a frame ring.
constexpr std::uint32_t ProtocolVersion = 3;
constexpr std::size_t FrameHeaderSize = 8;

enum class MsgType : std::uint32_t {
    // program -> helper
    Open = 1,
    Request = 2,
    Close = 3,
    ReadReply = 4,
    Secret = 5,  // the password to try on a session's file
    Ring = 6,    // a frame ring (FrameRing.h) for a session's frames travels with this frame
    // helper -> program
    Ready = 101,
    Read = 102,
    Pixels = 103,
    Text = 104,
    Rows = 105,
    Failed = 106,
    Slot = 107,  // a picture result lies in a slot of the session's frame ring
};

// What a session decodes. Kinds from 1000 on exist only in the helper built for tests.
enum class DecodeKind : std::uint32_t {
    Picture = 1,     // bytes in a sealed memory file; a thumbnail's Arg is the file's PictureKey
    Raw = 2,         // a camera RAW photo read through READ
    Executable = 3,  // a Windows program's icon and version texts, read through READ
    Document = 4,    // a word-processor document in a sealed memory file; Arg of every request: DocumentKey
    Spreadsheet = 5, // a workbook in a sealed memory file; the session keeps it for its requests
    Pdf = 6,         // a PDF document read through READ, kept open for its pages
    Html = 7,        // the start of a web page in a sealed memory file, drawn for a thumbnail
    Mail = 8,        // a mail file or base in a sealed memory file (MailKind.cpp lists its requests)
    Media = 9,       // an audio or video file read through READ; Thumbnail's Arg 1 asks for audio
    Archive = 10,    // an archive read through READ; Details lists its entries (ArchiveRows.h)
    TestFirst = 1000,
};

enum class DecodeOp : std::uint32_t {
    Thumbnail = 1,  // pixels fitting Width x Height, never enlarged
    Details = 2,    // rows describing the file: a picture's "Width" and "Height", a program's version texts
    Text = 3,       // a document's text, lines ended by line feeds
    Sheets = 4,     // a workbook's sheets (see SpreadsheetRows.h); Arg: WorkbookKey
    Cells = 5,      // cells of rows Width .. Width + Height - 1 of sheet Arg
    Layout = 6,     // rows of a paged document: "Locked", "Pages" and each page's size, after the session's password
    Page = 7,       // pixels of page Arg (0-based) at Width pixels across, within Height
    MailList = 8,        // text: the mails' headers as JSON; Arg is the file's reader
    MailBody = 9,        // text: one mail with its body as JSON; Width is the mail's index
    MailAttachment = 10, // text: a piece of an attachment's bytes as JSON (Width mail, Arg number, Height piece)
    MailPicture = 11,    // pixels of an attachment that is a picture, fitting Width x Height (Arg: MailPictureArg)
    Frame = 12,     // a video's frame at Arg milliseconds, fitting Width x Height
    // The sound from Arg milliseconds (AudioGoesOn: where the last answer ended): stereo
    // 16-bit samples at 44.1 kHz, each sample pair one pixel of a picture one row high;
    // rows with "End" once nothing is left.
    Audio = 13,
};

// Arg bits of a program's requests (DecodeKind::Executable).
constexpr std::uint32_t ExecutableCard = 1;         // the file list's card: resource sections of 16 MiB or more are not read
constexpr std::uint32_t ExecutableOnlyProgram = 2;  // a file that is no program fails instead of answering empty texts

// A mail picture's request names its mail and attachment in Arg: the mail in the top 20 bits,
// the attachment (fewer than the helper's 4,096 parts a message) in the low 12.
constexpr std::uint32_t MailPictureMaxMail = (1u << 20) - 1;
constexpr std::uint32_t MailPictureMaxNumber = (1u << 12) - 1;
constexpr std::uint32_t MailPictureSide = 4096;
constexpr std::uint32_t MailPictureArg(std::uint32_t mail, std::uint32_t number)
{
    return (mail << 12) | (number & MailPictureMaxNumber);
}

constexpr std::uint32_t AudioGoesOn = 0xFFFFFFFFu;

// Caps of what the helper may send. A thumbnail or a page is pixels; 64 MiB holds a
// 4096 x 4096 picture, more than any pane shows.
constexpr std::uint32_t MaxReadLength = 1u << 20;
constexpr std::uint32_t MaxPixelSide = 16384;
constexpr std::uint32_t MaxPixelBytes = 64u << 20;
constexpr std::uint32_t MaxTextBytes = 8u << 20;  // the text preview's own limit
constexpr std::uint32_t MaxRows = 65536;
constexpr std::uint32_t MaxRowsBytes = 16u << 20;
constexpr std::uint32_t MaxRowField = 64u << 10;
constexpr std::uint32_t MaxFailedMessage = 4096;
constexpr std::uint32_t MaxSecretBytes = 1024;
constexpr std::uint32_t MaxRequestText = 4096;

// Largest payload the program accepts from the helper for a type; 0 when the helper may
// never send that type.
std::uint32_t MaxHelperPayload(std::uint32_t type);
// Largest payload the helper accepts from the program.
std::uint32_t MaxProgramPayload(std::uint32_t type);

// program -> helper
struct OpenMsg {
    std::uint64_t Session = 0;
    std::uint32_t Kind = 0;
    std::uint64_t Size = 0;
    bool HasFd = false;  // the sealed memory file travels with this frame
};
struct RequestMsg {
    std::uint64_t Session = 0;
    std::uint64_t Request = 0;
    std::uint32_t Op = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Arg = 0;
    std::string Text;  // a text argument (a document's password), UTF-8
};
struct CloseMsg {
    std::uint64_t Session = 0;
};
// A password for the session's file, kept by the session for its later requests; never logged
// and never sent back.
struct SecretMsg {
    std::uint64_t Session = 0;
    std::string Utf8;
};
// The session's frames may be written into the ring that travels with this message: Slots
// slots of SlotBytes pixel bytes each.
struct RingMsg {
    std::uint64_t Session = 0;
    std::uint32_t Slots = 0;
    std::uint32_t SlotBytes = 0;
};
struct ReadReplyMsg {
    std::uint64_t Session = 0;
    std::uint64_t Offset = 0;
    std::int32_t Error = 0;
    std::vector<std::uint8_t> Bytes;
};

// helper -> program
struct ReadyMsg {
    std::uint32_t Version = 0;
};
struct ReadMsg {
    std::uint64_t Session = 0;
    std::uint64_t Offset = 0;
    std::uint32_t Length = 0;
};
// Pixels are RGBA, 8 bits each, straight alpha, rows packed top to bottom.
struct PixelsMsg {
    std::uint64_t Request = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::vector<std::uint8_t> Rgba;
};
struct TextMsg {
    std::uint64_t Request = 0;
    std::string Utf8;
};
struct Row {
    bool IsGroup = false;
    std::string Caption;
    std::string Value;
};
struct RowsMsg {
    std::uint64_t Request = 0;
    std::vector<Row> Rows;
};
struct FailedMsg {
    std::uint64_t Request = 0;
    std::int32_t Code = 0;  // an errno value when a system call was refused, else 0
    std::string Message;
};

// The request's picture lies in slot Slot of the session's ring, written with Sequence; its
// size and time are in the slot's own header.
struct SlotMsg {
    std::uint64_t Request = 0;
    std::uint32_t Slot = 0;
    std::uint64_t Sequence = 0;
};

using HelperMessage = std::variant<ReadyMsg, ReadMsg, PixelsMsg, TextMsg, RowsMsg, FailedMsg, SlotMsg>;
using ProgramMessage = std::variant<OpenMsg, RequestMsg, CloseMsg, ReadReplyMsg, SecretMsg, RingMsg>;

struct Frame {
    std::uint32_t Type = 0;
    std::vector<std::uint8_t> Payload;
};

// A frame's payload read into its message. False with *error saying what was wrong when the
// payload does not have the shape of its type.
bool ParseHelperMessage(const Frame &frame, HelperMessage &out, std::string *error);
bool ParseProgramMessage(const Frame &frame, ProgramMessage &out, std::string *error);

// Whole frames, header included.
std::vector<std::uint8_t> Encode(const OpenMsg &m);
std::vector<std::uint8_t> Encode(const RequestMsg &m);
std::vector<std::uint8_t> Encode(const CloseMsg &m);
std::vector<std::uint8_t> Encode(const SecretMsg &m);
std::vector<std::uint8_t> Encode(const RingMsg &m);
// A reply to a read of bytes [Offset, Offset + bytes.size()) with the read's error.
std::vector<std::uint8_t> EncodeReadReply(std::uint64_t session, std::uint64_t offset, std::int32_t error,
                                          std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> Encode(const ReadyMsg &m);
std::vector<std::uint8_t> Encode(const ReadMsg &m);
std::vector<std::uint8_t> Encode(const PixelsMsg &m);
std::vector<std::uint8_t> Encode(const TextMsg &m);
std::vector<std::uint8_t> Encode(const RowsMsg &m);
std::vector<std::uint8_t> Encode(const FailedMsg &m);
std::vector<std::uint8_t> Encode(const SlotMsg &m);

// Cuts a byte stream into frames. The header of each frame is checked against the cap of
// its type before its payload is gathered, so a forged length costs nothing.
class FrameReader {
public:
    using CapOf = std::uint32_t (*)(std::uint32_t type);
    explicit FrameReader(CapOf cap) : m_cap(cap) {}

    // Adds received bytes. False (and the reader is broken for good) when a header is not
    // acceptable.
    bool Feed(const std::uint8_t *data, std::size_t size);
    // The next complete frame, if one is complete.
    bool Next(Frame &out);
    bool Broken() const { return !m_error.empty(); }
    const std::string &Error() const { return m_error; }
    // Bytes held that belong to no complete frame yet.
    std::size_t Pending() const { return m_buffer.size() - m_start; }

private:
    bool CheckHeader();
    CapOf m_cap;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_start = 0;  // the first frame not yet taken by Next
    std::size_t m_open = 0;   // the first frame not yet whole
    std::string m_error;
};

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool IsValidUtf8(std::span<const std::uint8_t> bytes);

}  // namespace plendor::decode
