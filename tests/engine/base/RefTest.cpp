/*
 * Checks reference counting through an object whose destructor raises a counter outside it.
 * Release deletes at a count of zero, and autorelease leaves one reference for the pool to give up
 * at its drain.
 */
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Ref.h"

#include <gtest/gtest.h>

namespace {

struct Counted : engine::Ref {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    // Points outside the object, so it can still be read after the object is gone.
    int* deaths;
};

}  // namespace

TEST(RefTest, CountStartsAtOneAndLastReleaseDeletes) {
    int deaths = 0;
    auto* object = new Counted(&deaths);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->retain();
    object->release();
    EXPECT_EQ(deaths, 0);
    object->release();
    EXPECT_EQ(deaths, 1);
}

TEST(RefTest, AutoreleasedObjectLivesUntilTheDrain) {
    int deaths = 0;
    auto* object = new Counted(&deaths);
    object->autorelease();
    object->retain();  // a holder keeps it past the frame
    engine::AutoreleasePool::current().drain();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    // Hands the holder's remaining reference to the pool, so the next drain takes the count from 1
    // to 0.
    object->autorelease();
    engine::AutoreleasePool::current().drain();
    EXPECT_EQ(deaths, 1);
}
