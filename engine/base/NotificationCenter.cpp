/*
 * Posts named notifications to observers kept in one list, in the order they were added. Posting
 * copies the matching observers under the mutex and calls them after releasing it, so a callback
 * may add, remove or post. Removal unlinks under the mutex and then retires the gates, which stops
 * calls from copies already taken.
 */
#include "engine/base/NotificationCenter.h"

#include "engine/base/CallbackGate.h"

namespace engine {

NotificationCenter& NotificationCenter::shared() {
    static NotificationCenter* instance = new NotificationCenter();  // lives for the whole run
    return *instance;
}

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::addObserver(void* target, std::function<void(Ref*)> callback, const std::string& name,
                                     Ref* sender) {
    if (!callback) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The sender is not compared: a second registration with the same target and name is dropped,
    // and the first keeps its callback and sender filter.
    for (const auto& observer : observers_) {
        if (observer->target == target && observer->name == name) {
            return;
        }
    }
    observers_.push_back(std::make_shared<Observer>(
        Observer{target, name, sender, std::move(callback), std::make_shared<CallbackGate>()}));
}

// Call without mutex_ held, since retiring may wait for a callback that needs it.
void NotificationCenter::retire(std::vector<std::shared_ptr<Observer>>& removed) {
    for (const auto& observer : removed) {
        observer->gate->retire();
    }
}

void NotificationCenter::removeObserver(void* target, const std::string& name) {
    std::vector<std::shared_ptr<Observer>> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(observers_, [&](const std::shared_ptr<Observer>& observer) {
            if (observer->target == target && observer->name == name) {
                // The extra shared pointer keeps the observer and its gate alive after erasure,
                // until retire() has finished with them.
                removed.push_back(observer);
                return true;
            }
            return false;
        });
    }
    retire(removed);
}

int NotificationCenter::removeAllObservers(void* target) {
    std::vector<std::shared_ptr<Observer>> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(observers_, [&](const std::shared_ptr<Observer>& observer) {
            if (observer->target == target) {
                removed.push_back(observer);
                return true;
            }
            return false;
        });
    }
    retire(removed);
    return static_cast<int>(removed.size());
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    std::vector<std::shared_ptr<Observer>> receivers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& observer : observers_) {
            // A null sender accepts any object; otherwise the posted pointer must be the same one.
            if (observer->name == name && (!observer->sender || observer->sender == object)) {
                receivers.push_back(observer);
            }
        }
    }
    for (const auto& observer : receivers) {
        // Fails for an observer removed after the copy was made, even by an earlier callback in
        // this loop.
        if (observer->gate->enter()) {
            observer->callback(object);
            observer->gate->leave();
        }
    }
}

}  // namespace engine
