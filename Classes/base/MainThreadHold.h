// Holds on reference-counted objects (screens, dialogs, responses) for work handed to the main
// thread: the work may run much later or be dropped unrun (the director reset at exit), and
// either way the last copy of a hold gives its reference back, on the main thread.
#pragma once

#include <functional>
#include <memory>

namespace engine {
class Ref;
}

// Retains `object` now; the last copy of the hold releases it on the main thread.
std::shared_ptr<void> holdOnMainThread(engine::Ref* object);

// Runs `work` on the main thread with `owner` (and `keep`, when given, e.g. a response) held
// until it has run or been dropped.
void postToMainThreadHolding(std::function<void()> work, engine::Ref* owner, engine::Ref* keep = nullptr);
