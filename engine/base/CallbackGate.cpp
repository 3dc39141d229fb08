#include "engine/base/CallbackGate.h"

#include <condition_variable>
#include <mutex>

namespace engine {
namespace {

// One wait point for all gates: retiring is rare, so sharing it costs nothing.
std::mutex& gateMutex() {
    static std::mutex mutex;
    return mutex;
}
std::condition_variable& gateDone() {
    static std::condition_variable done;
    return done;
}
thread_local int depth = 0;

void finishCall(std::atomic<int>& activeCalls, const std::atomic<bool>& retired) {
    // Only a retired gate can have a waiter. The count drops before the flag is read and
    // retire() sets the flag before it reads the count (all sequentially consistent), so either
    // the waiter sees the drop or this call sees the flag and wakes it under the mutex.
    if (activeCalls.fetch_sub(1) == 1 && retired.load()) {
        std::lock_guard<std::mutex> lock(gateMutex());
        gateDone().notify_all();
    }
}

}  // namespace

int CallbackGate::callbackDepth() {
    return depth;
}

bool CallbackGate::enter() {
    // Counting before looking at the flag pairs with retire(), which sets the flag before it
    // looks at the count: one of the two always sees the other.
    activeCalls_.fetch_add(1);
    if (retired_.load()) {
        finishCall(activeCalls_, retired_);
        return false;
    }
    ++depth;
    return true;
}

void CallbackGate::leave() {
    --depth;
    finishCall(activeCalls_, retired_);
}

void CallbackGate::retire() {
    retired_.store(true);
    if (depth > 0) {
        return;
    }
    std::unique_lock<std::mutex> lock(gateMutex());
    gateDone().wait(lock, [this] { return activeCalls_.load() == 0; });
}

}  // namespace engine
