#pragma once
// A long run that writes files (a save) ends on SIGINT or SIGTERM as it ends on Cancel: the
// file being written is removed, the files handed to the writer threads are finished, and no
// temporary file (".plendor-*.part", where the target cannot make files without a name) is
// left behind. While a TStopSignals lives, the two signals only set a flag, which the run
// asks where it asks its cancel flag; when the run is over, the signal that came ends the
// process as it would have at once. A second signal ends the process at once.
#include <atomic>
#include <csignal>

namespace plendor {

class TStopSignals {
public:
    TStopSignals();
    TStopSignals(const TStopSignals &) = delete;
    TStopSignals &operator=(const TStopSignals &) = delete;
    // Puts back what the process did on the two signals, then ends it by the signal that came,
    // if one did.
    ~TStopSignals();

    // Whether SIGINT or SIGTERM came while a TStopSignals lives. Any thread.
    static bool Received();

private:
    bool m_installed = false;
    struct sigaction m_oldInt {}, m_oldTerm {};
};

}  // namespace plendor
