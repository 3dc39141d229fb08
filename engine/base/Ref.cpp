/*
 * Counts an object's references atomically, so that threads can share it, and deletes it through
 * its virtual destructor on the last release.
 */
#include "engine/base/Ref.h"

#include <cassert>

#include "engine/base/AutoreleasePool.h"

namespace engine {

void Ref::retain() {
    referenceCount_.fetch_add(1, std::memory_order_relaxed);
}

void Ref::release() {
    const unsigned before = referenceCount_.fetch_sub(1, std::memory_order_acq_rel);
    assert(before > 0 && "release() on an object whose count is already 0");
    // fetch_sub returns the count before the decrement, so 1 means this call gave up the last
    // reference.
    if (before == 1) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    AutoreleasePool::current().add(this);
    return this;
}

}  // namespace engine
