/*
 * Runs the helper's message loop: it sends a ReadyMsg with ProtocolVersion, then reads frames from
 * the socket, parses each as a program message and acts on it by type. An open builds a session
 * through the factory registered for its kind, over either a sealed memory file passed with the
 * message or a RemoteSource that reads through the channel. A request is answered by its session,
 * with thrown exceptions turned into failures. Secret and ring messages set up an opened session,
 * and a close drops it. Sessions live in a map keyed by session number, and a frame that fails to
 * parse or a message of any other type ends the loop with code 2.
 */
#include "preview/decode/helper/HelperLoop.h"

#include "preview/decode/helper/DecodeKinds.h"
#include "preview/source/SealedMemfd.h"

#include <exception>
#include <map>
#include <new>

#include <unistd.h>

namespace plendor::decode {

namespace {

// The registry is a function-local static built on first use, so Register*Kind calls made before
// ServeHelper need no separately initialised global.
std::map<std::uint32_t, KindFactory> &Kinds()
{
    static std::map<std::uint32_t, KindFactory> kinds;
    return kinds;
}

// An opened session, or why it could not be opened (told to each of its requests).
struct OpenSession {
    std::unique_ptr<DecodeSession> Decoder;
    std::string Error;
};

// A failed open still gives a session entry, holding only the error, so every later request to
// that number is answered with that reason. The descriptor is taken from the channel before the
// kind is looked up, so it is consumed even when the kind is unknown.
OpenSession Open(const OpenMsg &m, HelperChannel &channel)
{
    std::shared_ptr<FoundFileSource> source;
    if (m.HasFd) {
        source = MemfdSource::Adopt(channel.TakeFd());
        if (!source)
            return {nullptr, "the file's bytes did not arrive sealed"};
    } else {
        source = std::make_shared<RemoteSource>(channel, m.Session, static_cast<std::int64_t>(m.Size));
    }
    const KindFactory factory = FindKind(m.Kind);
    if (!factory)
        return {nullptr, "this helper does not decode kind " + std::to_string(m.Kind)};
    SessionContext context{source, channel, m.Session};
    try {
        // An exception from a factory becomes the session's error rather than ending the helper.
        return {factory(context), {}};
    } catch (const std::bad_alloc &) {
        return {nullptr, "out of memory"};
    } catch (const std::exception &e) {
        return {nullptr, e.what()};
    }
}

// Out of memory is reported with ENOMEM; any other exception carries code 0 and its what() text.
Outcome Run(OpenSession &session, const RequestMsg &request)
{
    if (!session.Decoder)
        return Failure(session.Error);
    try {
        return session.Decoder->Run(request);
    } catch (const std::bad_alloc &) {
        return Failure("out of memory", ENOMEM);
    } catch (const std::exception &e) {
        return Failure(e.what());
    }
}

// Every Outcome alternative has a Request field; the visitor stamps the request number into it
// before encoding, so the answer names the request it belongs to.
std::vector<std::uint8_t> EncodeOutcome(Outcome &outcome, std::uint64_t request)
{
    return std::visit(
        [request](auto &m) {
            m.Request = request;
            return Encode(m);
        },
        outcome);
}

}  // namespace

void RegisterKind(std::uint32_t kind, KindFactory factory)
{
    // Registering a kind a second time replaces the earlier factory.
    Kinds()[kind] = factory;
}

KindFactory FindKind(std::uint32_t kind)
{
    const auto it = Kinds().find(kind);
    return it == Kinds().end() ? nullptr : it->second;
}

int ServeHelper(int socket)
{
    HelperChannel channel(socket);
    if (!channel.Send(Encode(ReadyMsg{ProtocolVersion})))
        return 1;
    // Keyed by the program's session number; an open for a number already in use replaces the
    // earlier session and destroys it.
    std::map<std::uint64_t, OpenSession> sessions;
    Frame frame;
    while (channel.Receive(frame)) {
        ProgramMessage message;
        if (!ParseProgramMessage(frame, message, nullptr))
            return 2;
        if (const auto *open = std::get_if<OpenMsg>(&message)) {
            sessions[open->Session] = Open(*open, channel);
        } else if (const auto *request = std::get_if<RequestMsg>(&message)) {
            const auto it = sessions.find(request->Session);
            // A request for an unknown session still gets exactly one answer, a failure, so the
            // program is never left waiting.
            Outcome outcome = it == sessions.end() ? Failure("no such session") : Run(it->second, *request);
            // A failed send ends the helper with code 1, the same code as a failed ready message.
            if (!channel.Send(EncodeOutcome(outcome, request->Request)))
                return 1;
        } else if (const auto *secret = std::get_if<SecretMsg>(&message)) {
            const auto it = sessions.find(secret->Session);
            // A password for an unknown or failed session is dropped without an answer.
            if (it != sessions.end() && it->second.Decoder)
                it->second.Decoder->SetPassword(secret->Utf8);
        } else if (const auto *ring = std::get_if<RingMsg>(&message)) {
            // A ring that cannot be used leaves the session on the socket road.
            std::string error;
            // The descriptor is taken before the session is looked up, so it is consumed even when
            // the session is missing or the ring is refused.
            std::shared_ptr<FrameRing> mapped = FrameRing::Adopt(channel.TakeFd(), ring->Slots, ring->SlotBytes, &error);
            const auto it = sessions.find(ring->Session);
            if (mapped && it != sessions.end() && it->second.Decoder)
                it->second.Decoder->SetFrameRing(std::move(mapped));
        } else if (const auto *close = std::get_if<CloseMsg>(&message)) {
            // Closing an unknown session does nothing.
            sessions.erase(close->Session);
        } else {
            // A reply to a read nobody asked for: the two ends disagree; stop.
            return 2;
        }
    }
    // The program closed the socket: nothing more to do.
    return 0;
}

}  // namespace plendor::decode
