#pragma once
// The helper's end of the socket: frames from the program, results back, and the bytes of a
// session pulled with READ while a request runs (RemoteSource).
#include "preview/decode/protocol/DecodeChannel.h"
#include "preview/source/FoundFileSource.h"

#include <deque>
#include <string>

namespace plendor::decode {

class HelperChannel {
public:
    explicit HelperChannel(int socket) : m_socket(socket) {}
    ~HelperChannel();
    HelperChannel(const HelperChannel &) = delete;
    HelperChannel &operator=(const HelperChannel &) = delete;

    int Socket() const { return m_socket; }
    // False once the socket closed or the program sent something out of turn.
    bool Good() const { return m_good; }

    bool Send(const std::vector<std::uint8_t> &frame);
    // The next frame from the program; false when the channel ended.
    bool Receive(Frame &out);
    // The descriptor that came with the last OPEN frame (-1 when none); the caller owns it.
    int TakeFd();

    // Asks the program for length bytes (at most MaxReadLength) of the session's file at
    // offset and waits for them. Anything but the matching reply breaks the channel.
    SourceRead Pull(std::uint64_t session, std::uint64_t offset, void *buffer, std::size_t length);

private:
    int m_socket;
    bool m_good = true;
    FrameReader m_reader{&MaxProgramPayload};
    std::deque<int> m_fds;
    Frame m_reply;
};

// A session's file read through the program. Small reads are served from a window read
// ahead, so a decoder reading a few bytes at a time costs one round trip per window.
class RemoteSource final : public FoundFileSource {
public:
    RemoteSource(HelperChannel &channel, std::uint64_t session, std::int64_t size)
        : FoundFileSource(size), m_channel(channel), m_session(session)
    {
    }
    static constexpr std::size_t Window = 256 * 1024;

protected:
    SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override;

private:
    SourceRead PullAll(std::uint64_t offset, std::uint8_t *buffer, std::size_t length);
    HelperChannel &m_channel;
    std::uint64_t m_session;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_windowAt = 0;
};

}  // namespace plendor::decode
