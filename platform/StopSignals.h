#pragma once
// A long run that writes files (a save, an image, an upload) ends on a stop signal as it ends
// on Cancel: the file being written is removed, and no temporary file (".plendor-*.part" where
// the target cannot make files without a name, the image's ".NAME.XXXXXX", the upload's
// temporary on the server) is left behind. The stop signals are SIGINT (Ctrl+C), SIGTERM
// (kill, a shutdown), SIGHUP (the terminal closed, an ssh session dropped) and SIGQUIT
// (Ctrl+\). While a TStopSignals lives, they only set a flag, which the run asks in each of its
// long loops; when the run is over, the signal that came ends the process as it would have at
// once. A signal that comes again while the run ends is taken as the first one was: the run is
// ending already, and killing it then would leave its temporary behind.
#include <array>
#include <atomic>
#include <csignal>

namespace plendor {

// The signals that stop a run, in the order TStopSignals takes them.
inline constexpr std::array<int, 4> StopSignalNumbers{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

class TStopSignals {
public:
    TStopSignals();
    TStopSignals(const TStopSignals &) = delete;
    TStopSignals &operator=(const TStopSignals &) = delete;
    // Puts back what the process did on the stop signals, then ends it by the signal that came,
    // if one did.
    ~TStopSignals();

    // Whether a stop signal came while a TStopSignals lives. Any thread; a lock-free load,
    // cheap enough to ask per block.
    static bool Received();

private:
    bool m_installed = false;
    // What the process did on each of StopSignalNumbers before.
    std::array<struct sigaction, StopSignalNumbers.size()> m_old {};
};

// What the program and the bench tool do on signals from their start: a write past the
// process's file-size limit (RLIMIT_FSIZE) fails with EFBIG, which the write reports with the
// file it was writing, instead of killing the process with SIGXFSZ and leaving the file half
// written.
void SetUpProcessSignals();

}  // namespace plendor
