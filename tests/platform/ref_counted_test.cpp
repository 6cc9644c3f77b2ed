// Counted objects and their holders: who keeps an object alive, and when it goes.
#include "platform/ref_counted.h"

#include <gtest/gtest.h>

#include <utility>

namespace platform {
namespace {

// Tells when it is freed.
class Probe : public RefCounted {
public:
    static Probe* make(bool& freed) { return new Probe(freed); }

private:
    explicit Probe(bool& freed) : freed_(freed) {}
    ~Probe() override { freed_ = true; }
    bool& freed_;
};

TEST(RefCounted, TheLastReleaseFreesTheObjectAndSaysSo) {
    bool freed = false;
    Probe* probe = Probe::make(freed);
    EXPECT_EQ(probe->AddRef(), 1);
    EXPECT_EQ(probe->AddRef(), 2);
    EXPECT_FALSE(probe->release());
    EXPECT_FALSE(freed);
    EXPECT_TRUE(probe->release());
    EXPECT_TRUE(freed);

    // Released without ever being taken: the count goes below 1 and the object goes too.
    freed = false;
    EXPECT_TRUE(Probe::make(freed)->release());
    EXPECT_TRUE(freed);
}

TEST(RefCounted, AnObjectLivesWhileAnyHolderHoldsIt) {
    bool freed = false;
    Ref<Probe> first(Probe::make(freed));
    {
        Ref<Probe> copy = first;
        first.reset();
        EXPECT_FALSE(first);
        EXPECT_FALSE(freed) << "the copy still holds it";
        const Ref<Probe> moved = std::move(copy);
        EXPECT_FALSE(freed) << "a move hands the reference on";
        EXPECT_EQ(moved->AddRef(), 2) << "one holder and this reference";
        moved->release();
    }
    EXPECT_TRUE(freed);

    // Holding another object lets go of the one held before.
    bool firstFreed = false, secondFreed = false;
    Ref<Probe> holder(Probe::make(firstFreed));
    holder = Ref<Probe>(Probe::make(secondFreed));
    EXPECT_TRUE(firstFreed);
    EXPECT_FALSE(secondFreed);
    holder.reset();
    EXPECT_TRUE(secondFreed);
}

}  // namespace
}  // namespace platform
