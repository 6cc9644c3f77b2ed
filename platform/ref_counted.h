#pragma once
// Objects that live as long as someone holds them, and the holder that counts itself.
#include <cstdint>
#include <utility>

namespace platform {

// Each holder takes a reference (AddRef) and lets it go (release); the release that brings the
// count to 0 or below frees the object. Such an object is made on the heap and freed by nothing
// else: a class built on this keeps its destructor out of reach, so that none lives on the stack or
// under another owner. Not for sharing between threads: the count is a plain number.
class RefCounted {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    // The count with this holder.
    std::int32_t AddRef() noexcept { return ++FRefCount; }
    // True when this holder was the last and the object is gone.
    bool release() noexcept {
        if (--FRefCount > 0) return false;
        delete this;
        return true;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    std::int32_t FRefCount = 0;
};

// A holder of a counted object: it takes a reference when it starts to hold the object and lets it
// go when it stops (reset, another object, its end); a copy is one more holder.
template <class T> class Ref {
public:
    Ref() = default;
    explicit Ref(T* object) noexcept : object_(object) {
        if (object_) object_->AddRef();
    }
    Ref(const Ref& other) noexcept : Ref(other.object_) {}
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() { reset(); }

    void reset() noexcept {
        if (T* held = std::exchange(object_, nullptr)) held->release();
    }
    T* get() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

}  // namespace platform
