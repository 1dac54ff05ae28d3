#pragma once
// One MIME message read with GMime into a TMail, and one of its attachments extracted.
//
// Attachments are the parts that carry a file name (Content-Disposition or Content-Type
// name, RFC 2231 continuations and charsets included), numbered from 0 in pre-order: a part
// first, then its sub-parts. The body is what GMime takes as the message's body (the HTML
// alternative when there is one, else the plain text); text is converted from the part's
// charset to UTF-8. A message whose From, To and Subject are all empty is not a mail.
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

// Reads bytes as one message; false when they hold no mail.
bool ReadMail(QByteArrayView bytes, TMail &mail);
// The decoded bytes of attachment number (0-based); empty when there is no such one.
QByteArray GetAttachFromMail(QByteArrayView bytes, int number);

}  // namespace plendor::mail
