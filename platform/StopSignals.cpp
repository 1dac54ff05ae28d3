#include "platform/StopSignals.h"

namespace plendor {

namespace {

// The first signal that came; 0 when none. Set by the handler, the one thing it does.
std::atomic<int> gReceived{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");
// A TStopSignals lives: an inner one leaves the signals to the outer.
std::atomic<bool> gActive{false};

extern "C" void onStopSignal(int Signal)
{
    int none = 0;
    gReceived.compare_exchange_strong(none, Signal);
}

}  // namespace

TStopSignals::TStopSignals()
{
    if (gActive.exchange(true))
        return;
    m_installed = true;
    gReceived = 0;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Calls under way go on after the handler. The handler stays for further signals: each
    // only sets the flag again.
    action.sa_flags = SA_RESTART;
    // A signal the process ignores (SIGINT of a job started in the background, SIGHUP of one
    // started under nohup) stays ignored.
    for (std::size_t k = 0; k < StopSignalNumbers.size(); ++k)
        if (::sigaction(StopSignalNumbers[k], nullptr, &m_old[k]) == 0 && m_old[k].sa_handler != SIG_IGN)
            ::sigaction(StopSignalNumbers[k], &action, nullptr);
}

TStopSignals::~TStopSignals()
{
    if (!m_installed)
        return;
    for (std::size_t k = 0; k < StopSignalNumbers.size(); ++k)
        ::sigaction(StopSignalNumbers[k], &m_old[k], nullptr);
    gActive = false;
    const int received = gReceived.exchange(0);
    if (received == 0)
        return;
    // What the process would have done at once: handled by the program, or its end.
    ::raise(received);
}

bool TStopSignals::Received()
{
    return gActive.load(std::memory_order_relaxed) && gReceived.load(std::memory_order_relaxed) != 0;
}

void SetUpProcessSignals()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace plendor
