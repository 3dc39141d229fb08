// Reference-counted base object of the engine.
// A new object holds one reference (the count starts at 1). release() deletes the object when
// the count reaches 0; autorelease() hands one reference to the current autorelease pool, which
// the director drains once per frame.
#pragma once

#include <atomic>

namespace engine {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    void retain();
    void release();
    Ref* autorelease();
    unsigned getReferenceCount() const { return referenceCount_.load(std::memory_order_relaxed); }

private:
    std::atomic<unsigned> referenceCount_{1};
};

// Releases a Ref-derived pointer and nulls it; safe on null.
template <typename T>
inline void safeRelease(T*& ref) {
    if (ref) {
        ref->release();
        ref = nullptr;
    }
}

}  // namespace engine
