/*
 * Moves frames and passed file descriptors over a Unix socket. SendFrame writes one whole frame
 * and attaches a descriptor to its first part. ReceiveSome reads whatever arrived into a
 * FrameReader and collects or closes the descriptors, and ReceiveFrame loops over it until the
 * reader yields a frame. When the socket would block, both wait in poll with no timeout.
 */
#include "preview/decode/protocol/DecodeChannel.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plendor::decode {

int SendFrame(int socket, const std::vector<std::uint8_t> &frame, int passFd)
{
    std::size_t sent = 0;
    // The descriptor rides only on the first sendmsg that sends any bytes, so the peer gets it
    // once even when a long frame takes several calls.
    bool fdPending = passFd >= 0;
    while (sent < frame.size()) {
        iovec iov{const_cast<std::uint8_t *>(frame.data() + sent), frame.size() - sent};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        if (fdPending) {
            std::memset(control, 0, sizeof control);
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            cmsghdr *c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &passFd, sizeof(int));
        }
        // MSG_NOSIGNAL turns a closed peer into EPIPE returned to the caller instead of a signal.
        const ssize_t n = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{socket, POLLOUT, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            // Returns the errno; 0 means the whole frame went out.
            return errno;
        }
        fdPending = false;
        sent += static_cast<std::size_t>(n);
    }
    return 0;
}

ReceiveStatus ReceiveSome(int socket, FrameReader &reader, std::deque<int> *fds, bool *fdsRefused)
{
    // Large enough that a read reply of the largest size takes a few calls.
    thread_local std::vector<std::uint8_t> buffer(256 * 1024);
    iovec iov{buffer.data(), buffer.size()};
    // Room for up to eight descriptors per message.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do {
        // MSG_CMSG_CLOEXEC marks received descriptors close-on-exec.
        n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? ReceiveStatus::Again : ReceiveStatus::Failed;

    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
            // Without a queue, every received descriptor is closed and, when asked, reported
            // through fdsRefused.
            if (fds) {
                fds->push_back(fd);
            } else {
                ::close(fd);
                if (fdsRefused)
                    *fdsRefused = true;
            }
        }
    }
    // MSG_CTRUNC means descriptors were dropped for lack of room; a caller that takes no
    // descriptors gets Failed, and one that does is only flagged.
    if (msg.msg_flags & MSG_CTRUNC) {
        if (fdsRefused)
            *fdsRefused = true;
        if (!fds)
            return ReceiveStatus::Failed;
    }
    // Descriptors are handled before an end of stream is reported, so any that arrive with it are
    // not leaked.
    if (n == 0)
        return ReceiveStatus::Closed;
    return reader.Feed(buffer.data(), static_cast<std::size_t>(n)) ? ReceiveStatus::Data : ReceiveStatus::Failed;
}

bool ReceiveFrame(int socket, FrameReader &reader, Frame &out, std::deque<int> *fds)
{
    for (;;) {
        // Frames already buffered are returned before reading again, so one read holding several
        // frames serves several calls.
        if (reader.Next(out))
            return true;
        if (reader.Broken())
            return false;
        switch (ReceiveSome(socket, reader, fds)) {
        case ReceiveStatus::Data:
            break;
        case ReceiveStatus::Again: {
            // Waits with no timeout until the socket is readable.
            pollfd p{socket, POLLIN, 0};
            ::poll(&p, 1, -1);
            break;
        }
        case ReceiveStatus::Closed:
        case ReceiveStatus::Failed:
            return false;
        }
    }
}

}  // namespace plendor::decode
