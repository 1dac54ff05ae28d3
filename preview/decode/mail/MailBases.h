#pragma once
// Readers of mail bases held in memory: The Bat! header indexes (.tbn, headers only), The
// Bat! message bases (.tbb, whole messages) and mbox mailboxes (no extension).
//
// .tbn: signature FF 01 42 20 34 03; at 280 the record count (signed 32-bit), at 284 the
// position D of a descriptor whose 32-bit value at D + 16 is the position B of the first
// 64-byte index record. A record's first 7 bytes are the position H of its header block: a
// 32-bit length T of the field area, 8 bytes unread, then fields of type (32-bit), length L
// (32-bit) and L bytes of text. Types 1 (attachment names, one a line), 6 (From), 13
// (Subject) and 15 (To) are taken. At most 65,536 records are read.
//
// .tbb: signature 20 06 79 19, at 4 the position of the first record. A record: signature
// 21 09 70 19 30 00 00 00, at +36 the message size S (64-bit), at +48 the message; the next
// record follows it. At most 65,537 records are walked; the first that fails ends the walk.
//
// mbox: a message starts with "From " at the file's start or at the start of a line that
// follows a blank line; a "From " inside a paragraph, or "From:" anywhere, starts nothing.
// The file is a mailbox when the first such line starts within its first 8 KiB.
//
// Every count, position and length is checked against the bytes actually present, in 64-bit
// arithmetic; nothing is allocated for a size the file does not hold.
#include "preview/decode/mail/MimeMessage.h"
#include "preview/decode/protocol/MailModel.h"

#include <QByteArrayView>
#include <functional>
#include <vector>

namespace plendor::mail {

constexpr int kTbnMaxRecords = 65536;
constexpr int kTbbMaxRecords = 65537;
constexpr qint64 kMboxRecognition = 8192;

// Called between records; returning false stops the reading with what was read so far.
using TKeepGoing = std::function<bool()>;

// Appends the mails of the base, in file order. Thumbnails read only the last one (lastOnly).
void ReadTbn(QByteArrayView file, TMails &mails, bool lastOnly = false, const TKeepGoing &go = {},
             const QByteArray &fallback = kDefaultFallback);
void ReadTbb(QByteArrayView file, TMails &mails, bool lastOnly = false, const TKeepGoing &go = {},
             const QByteArray &fallback = kDefaultFallback);
void ReadMbox(QByteArrayView file, TMails &mails, bool lastOnly = false, const TKeepGoing &go = {},
             const QByteArray &fallback = kDefaultFallback);

// Where the messages of an mbox lie: [start, end) of each, "From " line included. Empty when
// the file is no mailbox.
struct TSpan {
    qint64 Start = 0;
    qint64 End = 0;
};
std::vector<TSpan> MboxSpans(QByteArrayView file);
// A span's message without its "From " line.
QByteArrayView MboxMessage(QByteArrayView file, TSpan span);

// Reads a whole file by its kind: a single message, or the mails of a base.
void ReadMailFile(QByteArrayView file, TPreviewFileType type, TMails &mails, bool lastOnly = false,
                  const TKeepGoing &go = {}, const QByteArray &fallback = kDefaultFallback);
// The decoded bytes of attachment number of a mail read from the file (none for .tbn).
QByteArray GetAttach(QByteArrayView file, TPreviewFileType type, const TMail &mail, int number);

}  // namespace plendor::mail
