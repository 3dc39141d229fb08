#include "base/MainThreadHold.h"

#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"

using engine::Director;

std::shared_ptr<void> holdOnMainThread(engine::Ref* object) {
    object->retain();
    return std::shared_ptr<void>(object, [](void* held) {
        auto* ref = static_cast<engine::Ref*>(held);
        if (Director::shared().isMainThread()) {
            ref->release();
            return;
        }
        // The reference itself goes to the main thread, not a call that would release it: a
        // queue dropped unrun (a director reset) lets go of it there just as running it would.
        std::shared_ptr<engine::Ref> last(ref, [](engine::Ref* r) { r->release(); });
        Director::shared().getScheduler()->performFunctionInMainThread([last = std::move(last)] {});
    });
}

void postToMainThreadHolding(std::function<void()> work, engine::Ref* owner, engine::Ref* keep) {
    std::shared_ptr<void> kept = keep != nullptr ? holdOnMainThread(keep) : nullptr;
    Director::shared().getScheduler()->performFunctionInMainThread(
        [held = holdOnMainThread(owner), kept = std::move(kept), work = std::move(work)] { work(); });
}
