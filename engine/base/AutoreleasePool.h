// The pool that takes autoreleased references until the end of the frame.
// Objects may be autoreleased from any thread; the director drains the pool on the main
// thread as the last step of every frame.
#pragma once

#include <mutex>
#include <vector>

namespace engine {

class Ref;

class AutoreleasePool {
public:
    static AutoreleasePool& current();

    void add(Ref* object);
    // Releases every object added so far; objects autoreleased while draining wait for the next drain.
    void drain();
    size_t size() const;

private:
    mutable std::mutex mutex_;
    std::vector<Ref*> objects_;
};

}  // namespace engine
