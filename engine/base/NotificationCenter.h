// Post and observe notifications by name, from any thread.
// Observers run on the posting thread, without a lock held, so an observer may post, add or
// remove observers (itself included). An observer removed during a post is not called after its
// removal; removal outside an observer waits for calls of it running on other threads.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class CallbackGate;

class NotificationCenter {
public:
    static NotificationCenter& shared();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // With a sender, the observer only receives posts whose object is that sender. A target
    // observes a name at most once; a second add for the same pair is ignored.
    void addObserver(void* target, std::function<void(Ref* object)> callback, const std::string& name,
                     Ref* sender = nullptr);
    void removeObserver(void* target, const std::string& name);
    // Returns how many observations were removed.
    int removeAllObservers(void* target);
    void postNotification(const std::string& name, Ref* object = nullptr);

private:
    struct Observer {
        void* target;
        std::string name;
        Ref* sender;
        std::function<void(Ref*)> callback;
        std::shared_ptr<CallbackGate> gate;
    };

    void retire(std::vector<std::shared_ptr<Observer>>& removed);

    std::mutex mutex_;
    std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace engine
