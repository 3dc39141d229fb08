// Lets a callback be retired safely while other threads may be calling it.
// The event dispatcher and the notification centre call listeners without holding a lock. When
// a listener is removed, retire() makes sure no new call starts, and waits until the calls
// already running on other threads have returned, so the caller may destroy what the callback
// uses. A thread that is itself inside a gated callback does not wait (two threads removing each
// other's listeners from inside callbacks would otherwise wait for each other for ever).
#pragma once

#include <atomic>

namespace engine {

class CallbackGate {
public:
    // True when the call may start; every successful enter() needs a matching leave().
    bool enter();
    void leave();
    // After this returns no call starts, and (outside callbacks) none is running on another thread.
    void retire();
    bool isRetired() const { return retired_.load(); }

    // Number of gated callbacks the current thread is inside.
    static int callbackDepth();

private:
    std::atomic<int> activeCalls_{0};
    std::atomic<bool> retired_{false};
};

}  // namespace engine
