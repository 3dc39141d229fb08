/*
 * Wraps a manual retain in a shared_ptr whose deleter gives the reference back, so a queued
 * closure owns its objects whether it runs or is dropped.
 */
#include "base/MainThreadHold.h"

#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"

using engine::Director;

std::shared_ptr<void> holdOnMainThread(engine::Ref* object) {
    object->retain();
    return std::shared_ptr<void>(object, [](void* held) {
        auto* ref = static_cast<engine::Ref*>(held);
        // The last copy may die on another thread; the release is then queued, so a destructor it
        // sets off runs on the main thread.
        if (Director::shared().isMainThread())
            ref->release();
        else
            Director::shared().getScheduler()->performFunctionInMainThread([ref] { ref->release(); });
    });
}

// The owner is retained unchecked and must not be null.
void postToMainThreadHolding(std::function<void()> work, engine::Ref* owner, engine::Ref* keep) {
    std::shared_ptr<engine::Ref> kept;
    if (keep != nullptr) {
        keep->retain();
        kept.reset(keep, [](engine::Ref* ref) { ref->release(); });
    }
    Director::shared().getScheduler()->performFunctionInMainThread(
        [held = holdOnMainThread(owner), kept = std::move(kept), work = std::move(work)] { work(); });
}
