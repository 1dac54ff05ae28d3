#pragma once
// One MIME message read with GMime into a TMail, and one of its attachments extracted.
//
// Attachments are the parts that carry a file name (Content-Disposition or Content-Type
// name, RFC 2231 continuations and charsets included) and the pictures with a Content-Id but
// no name (named after their Content-Id), numbered from 0 in pre-order: a part first, then its
// sub-parts. The body is what GMime takes as the message's body (the HTML alternative when
// there is one, also inside a multipart/related alternative, else the plain text); text is
// converted from the part's charset to UTF-8. Encoded words (RFC 2047) of From and To are
// decoded, also one that holds a whole "name <address>". A message whose From, To and
// Subject are all empty is not a mail.
//
// Hostile messages are bounded: the part walk stops at a depth of kMaxDepth and after
// kMaxParts parts. Nothing is ever read but the given bytes: a part that names a file of
// the computer ("X-Content-File") still has only its own content.
#include "preview/decode/protocol/MailModel.h"

#include <QByteArray>
#include <QByteArrayView>

namespace plendor::mail {

constexpr int kMaxDepth = 64;
constexpr int kMaxParts = 4096;

// Starts GMime once (before the helper confines itself, and in tests).
void InitMime();

// Text that names no charset and is not UTF-8 is read in the fallback charset: the ANSI code
// page of the interface language (a Russian interface reads windows-1251), as the text
// preview reads such text.
inline constexpr const char *kDefaultFallback = "windows-1252";
// The ICU name of a Windows code page number; the default for one out of range.
QByteArray FallbackCharsetOf(quint32 codePage);

// Reads bytes as one message; false when they hold no mail.
bool ReadMail(QByteArrayView bytes, TMail &mail, const QByteArray &fallback = kDefaultFallback);
// The decoded bytes of attachment number (0-based); empty when there is no such one.
QByteArray GetAttachFromMail(QByteArrayView bytes, int number);

}  // namespace plendor::mail
