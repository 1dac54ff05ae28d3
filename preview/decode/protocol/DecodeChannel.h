#pragma once
// The socket between the program and its decoding helper: a Unix stream socket carrying
// frames (DecodeMessages.h) and, with an OPEN frame, the sealed memory file of the session.
#include "preview/decode/protocol/DecodeMessages.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace plendor::decode {

// Sends a whole frame, waiting while the socket is full; passFd (when >= 0) travels with its
// first byte. Returns 0 or an errno value.
int SendFrame(int socket, const std::vector<std::uint8_t> &frame, int passFd = -1);

enum class ReceiveStatus {
    Data,     // bytes were added to the reader (they may not complete a frame yet)
    Again,    // nothing to read now (non-blocking socket)
    Closed,   // the other end closed
    Failed,   // a system error or a header the reader refused
};

// Reads what the socket holds (one recvmsg) into reader. Descriptors that arrive with the
// bytes are appended to *fds when fds is given; otherwise they are closed and *fdsRefused
// is set, since the program never accepts one from the helper.
ReceiveStatus ReceiveSome(int socket, FrameReader &reader, std::deque<int> *fds, bool *fdsRefused = nullptr);

// Waits for the next whole frame (blocking socket). False when the socket closed or failed,
// or a header was refused.
bool ReceiveFrame(int socket, FrameReader &reader, Frame &out, std::deque<int> *fds);

}  // namespace plendor::decode
