#pragma once
// The device scan of the burner page, off the user-interface thread: a drive that does not
// answer must not freeze the window. The scan runs on a worker; its result comes back on
// the user-interface thread. Cancel and the time limit end the wait at once with a
// message; a worker still stuck in the library then keeps the writer until it returns, and
// no further scan starts meanwhile.
#include "recovery/burn/uDiscWriter.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TDeviceScan {
public:
    using TDone = std::function<void(const std::vector<TBurnDevice> &Devices, const QString &Error)>;
    // Done runs once, on the thread that owns the event loop of Context's thread (the
    // user-interface thread). False when an earlier scan of the writer has not returned.
    static std::shared_ptr<TDeviceScan> Start(std::shared_ptr<DiscWriter> Writer, int TimeoutMs, TDone Done,
                                              QString &Error);
    void Cancel();
    // The worker has returned from the library.
    bool Ended() const { return FEnded; }

    static constexpr int kDefaultTimeoutMs = 60000;

private:
    void Deliver(const std::vector<TBurnDevice> &Devices, const QString &Error);
    TDone FDone;
    std::atomic_bool FCancel{false};
    std::atomic_bool FEnded{false};
    bool FDelivered = false;
};
