/*
 * Carries the helper's framed messages over the socket and lets a decoder read a session's file by
 * asking the program for byte ranges. HelperChannel keeps a good flag that turns false at the
 * first failed send or receive; after that every call returns false without touching the socket.
 * Descriptors that come with frames wait in m_fds until TakeFd hands them on. RemoteSource turns
 * its reads into Pull calls and serves small ones from a window it reads ahead.
 */
#include "preview/decode/protocol/HelperChannel.h"

#include "platform/LittleEndian.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

namespace plendor::decode {

HelperChannel::~HelperChannel()
{
    for (int fd : m_fds)
        ::close(fd);
}

bool HelperChannel::Send(const std::vector<std::uint8_t> &frame)
{
    if (m_good && SendFrame(m_socket, frame) != 0)
        m_good = false;
    return m_good;
}

bool HelperChannel::Receive(Frame &out)
{
    if (m_good && !ReceiveFrame(m_socket, m_reader, out, &m_fds))
        m_good = false;
    return m_good;
}

// Descriptors are handed out first in, first out, in the order they arrived; the caller must close
// each one.
int HelperChannel::TakeFd()
{
    if (m_fds.empty())
        return -1;
    const int fd = m_fds.front();
    m_fds.pop_front();
    return fd;
}

SourceRead HelperChannel::Pull(std::uint64_t session, std::uint64_t offset, void *buffer, std::size_t length)
{
    length = std::min<std::size_t>(length, MaxReadLength);
    if (!Send(Encode(ReadMsg{session, offset, static_cast<std::uint32_t>(length)})))
        return {0, EPIPE};
    // The reply's bytes go straight from the frame to the caller; the frame keeps its room
    // for the next reply.
    if (!Receive(m_reply))
        return {0, EPIPE};
    const std::vector<std::uint8_t> &p = m_reply.Payload;
    // The reply payload holds the session (8 bytes), the offset (8), an error code (4) and then
    // the data, all little-endian.
    constexpr std::size_t head = 8 + 8 + 4;
    // A reply of another type, session or offset, or one holding more bytes than were asked for,
    // breaks the channel for good.
    if (m_reply.Type != static_cast<std::uint32_t>(MsgType::ReadReply) || p.size() < head ||
        GetLE64(p.data()) != session || GetLE64(p.data() + 8) != offset || p.size() - head > length) {
        m_good = false;
        return {0, EPROTO};
    }
    const std::size_t n = p.size() - head;
    std::memcpy(buffer, p.data() + head, n);
    return {n, static_cast<std::int32_t>(GetLE32(p.data() + 16))};
}

SourceRead RemoteSource::PullAll(std::uint64_t offset, std::uint8_t *buffer, std::size_t length)
{
    std::size_t got = 0;
    // The loop is needed because each Pull returns at most MaxReadLength bytes. A reply of zero
    // bytes with no error means end of file and stops it.
    while (got < length) {
        const SourceRead r = m_channel.Pull(m_session, offset + got, buffer + got, length - got);
        got += r.Bytes;
        if (!r.ok())
            return {got, r.Error};
        if (r.Bytes == 0)
            break;
    }
    return {got, 0};
}

SourceRead RemoteSource::ReadAt(std::uint64_t offset, void *buffer, std::size_t length)
{
    auto *out = static_cast<std::uint8_t *>(buffer);
    const bool inWindow = offset >= m_windowAt && offset + length <= m_windowAt + m_window.size();
    if (inWindow) {
        std::memcpy(out, m_window.data() + (offset - m_windowAt), length);
        return {length, 0};
    }
    // Reads of Window / 4 bytes (64 KiB) or more go straight to the program and leave the window
    // as it was.
    if (length >= Window / 4)
        return PullAll(offset, out, length);
    // A small read: fetch a window from here on and serve it from that.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(Window, static_cast<std::uint64_t>(Size()) - offset));
    m_window.resize(want);
    const SourceRead r = PullAll(offset, m_window.data(), want);
    // The window shrinks to what arrived, so after a short read near end of file it holds only
    // valid bytes.
    m_window.resize(r.Bytes);
    m_windowAt = offset;
    const std::size_t n = std::min(length, r.Bytes);
    std::memcpy(out, m_window.data(), n);
    if (n < length && !r.ok())
        return {n, r.Error};
    // An error after the bytes asked for is left for the read that reaches it.
    if (!r.ok())
        m_window.resize(n);
    return {n, 0};
}

}  // namespace plendor::decode
