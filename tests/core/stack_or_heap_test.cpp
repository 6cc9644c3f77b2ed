// Room that starts on the stack: the values fit in the object up to its size and go to the heap
// past it, and every value written is read back on either side.
#include "core/stack_or_heap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <vector>

namespace core {
namespace {

// Tells whether an address lies within the object's own bytes; the byte just past the end counts
// as outside.
template <typename Object> bool inside(const Object& object, const void* p) {
    const auto* const begin = reinterpret_cast<const std::byte*>(&object);
    const auto* const at = static_cast<const std::byte*>(p);
    return at >= begin && at < begin + sizeof object;
}

// The room is eight values, so 8 is the last count held in the object and 9 the first on the heap.
TEST(StackOrHeap, HoldsCountValuesInItselfUpToItsRoomAndOnTheHeapPast) {
    struct Case {
        std::size_t count;
        bool inObject;
    };
    const Case cases[] = {{1, true}, {7, true}, {8, true}, {9, false}, {1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        StackOrHeap<std::uint32_t, 8> first(c.count), second(c.count);
        ASSERT_EQ(first.values().size(), c.count);
        EXPECT_EQ(inside(first, first.values().data()), c.inObject);
        // Both objects are filled in turn with values that differ at each index, so shared storage
        // would show when they are read back.
        for (std::size_t i = 0; i < c.count; ++i)
            first[i] = static_cast<std::uint32_t>(i), second[i] = static_cast<std::uint32_t>(~i);
        for (std::size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(first[i], i);
            EXPECT_EQ(second[i], static_cast<std::uint32_t>(~i));
        }
    }
    EXPECT_TRUE((StackOrHeap<std::uint32_t, 8>(0).values().empty()));
}

TEST(StackOrHeapMemory, HandsOutItsOwnBytesFirstAndKeepsListsThatOutgrowThem) {
    // Declared before the lists that draw from it, so it is destroyed after them.
    StackOrHeapMemory<256> memory;
    std::pmr::vector<std::uint64_t> small(&memory), large(&memory);
    // Four values take 32 of the 256 bytes.
    small.reserve(4);
    EXPECT_TRUE(inside(memory, small.data()));
    // Each list ends with 8000 bytes. Growing them alternately would reveal a new block that
    // overlaps the other list's values.
    for (std::uint64_t i = 0; i < 1000; ++i) large.push_back(i * i), small.push_back(i);
    EXPECT_FALSE(inside(memory, large.data()));
    for (std::uint64_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(large[i], i * i);
        ASSERT_EQ(small[i], i);
    }
}

}  // namespace
}  // namespace core
