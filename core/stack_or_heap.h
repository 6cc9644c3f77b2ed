#pragma once
// Room that starts on the stack and goes on to the heap past a size fixed at compile time. The
// layout's steps run thousands of times a drawing, nearly all on molecules of a few dozen atoms:
// allocating their lists each time was much of what they cost.
#include <array>
#include <cstddef>
#include <memory_resource>
#include <span>
#include <vector>

namespace core {

// count values of T, on the stack when count is at most kOnStack, on the heap otherwise. Their values
// are not set: the caller writes each before reading it.
template <typename T, std::size_t kOnStack> class StackOrHeap {
public:
    explicit StackOrHeap(std::size_t count) {
        if (count > kOnStack) heap_.resize(count);
        values_ = count > kOnStack ? std::span<T>(heap_) : std::span<T>(stack_).first(count);
    }
    // The values point into the object itself.
    StackOrHeap(const StackOrHeap&) = delete;
    StackOrHeap& operator=(const StackOrHeap&) = delete;

    std::span<T> values() { return values_; }
    std::span<const T> values() const { return values_; }
    T& operator[](std::size_t i) { return values_[i]; }
    const T& operator[](std::size_t i) const { return values_[i]; }

private:
    std::array<T, kOnStack> stack_;
    std::vector<T> heap_;
    std::span<T> values_;
};

namespace detail {
// Laid out before the resource that hands them out, so they exist when it is made.
template <std::size_t kBytes> struct StackBytes { alignas(std::max_align_t) std::array<std::byte, kBytes> bytes; };
}  // namespace detail

// A memory resource for pmr lists that hands out kBytes of the stack first, then asks the heap; like
// any monotonic resource it gives nothing back before it ends.
template <std::size_t kBytes> class StackOrHeapMemory : private detail::StackBytes<kBytes>,
                                                        public std::pmr::monotonic_buffer_resource {
public:
    StackOrHeapMemory() : std::pmr::monotonic_buffer_resource(this->bytes.data(), kBytes) {}
};

}  // namespace core
