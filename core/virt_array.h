#pragma once
// Arrays of equally sized items numbered from 1, held in one block: the storage under the whole
// molecule model (atoms, bonds, brackets, per-atom work lists). Descendants fix the item size and
// may override the resize, insertion and copy operations; every operation of this class reaches
// them through the virtual slots, so an override takes part in insertion, deletion, assignment
// and loading alike.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/stream.h"

namespace core {

using platform::ETypeMismatch;

class TVirtArray {
public:
    // itemcount items of itemsize bytes, all zero. Raises EInOutError when the block would pass
    // 4,294,967,295 bytes: an array never claims more items than its block holds.
    // Most arrays start empty (the work lists of every molecule made, thousands in one layout): they
    // take no block, and are made and ended without a call.
    TVirtArray(std::uint32_t itemcount, std::uint32_t itemsize) : FItemSize(itemsize) {
        if (itemcount != 0) allocateItems(itemcount);
    }
    virtual ~TVirtArray() {
        if (block_ != nullptr) std::free(block_);
    }
    TVirtArray(const TVirtArray&) = delete;
    TVirtArray& operator=(const TVirtArray&) = delete;

    // The block; null when the array holds no bytes.
    std::byte* Memory() { return GetMemSize() == 0 ? nullptr : block_; }
    const std::byte* Memory() const { return GetMemSize() == 0 ? nullptr : block_; }
    std::uint64_t GetMemSize() const { return std::uint64_t{FMaxIndex} * FItemSize; }
    std::uint64_t MemSize() const { return GetMemSize(); }
    std::uint32_t ItemSize() const { return FItemSize; }
    std::uint32_t MaxIndex() const { return FMaxIndex; }
    // The largest count this array can take: 4,294,967,295 div ItemSize.
    std::uint32_t CountLimit() const;

    // The virtual constructor: a new array of the receiver's own class with itemcount zeroed
    // items. Every descendant overrides it, so that Clone yields the receiver's class.
    virtual std::unique_ptr<TVirtArray> cloneEmpty(std::uint32_t itemcount, std::uint32_t itemsize) const;
    // True when other is an instance of the receiver's class or of a class derived from it.
    // Every descendant overrides it; AssignTo and BlockCopy refuse arrays of another class.
    virtual bool classMatches(const TVirtArray& other) const;

    // Makes Dest an item-for-item copy of this array (through Dest's ReDim and BlockCopy).
    // ETypeMismatch when Dest is of another class or item size.
    virtual void AssignTo(TVirtArray& Dest) const;
    // Source.AssignTo(*this).
    void Assign(const TVirtArray& Source) { Source.AssignTo(*this); }
    virtual bool IsValidIndex(std::uint32_t index) const { return index >= 1 && index <= FMaxIndex; }

    // Item stream, little-endian: item size (u32), count (u32), the raw items in index order.
    virtual void SaveToStream(platform::Stream& Stream) const;
    // Reads an item stream written by SaveToStream. ETypeMismatch when the stored item size
    // differs; a count the stream cannot hold raises ParseError. On any failure the array
    // keeps its items.
    virtual void LoadFromStream(platform::Stream& Stream);

    // A new array of the receiver's class holding a copy of the items; the caller owns it.
    virtual std::unique_ptr<TVirtArray> Clone() const;
    // Resizes to newcount items, keeping the first ones; items added are zero. False (and nothing
    // changes) when newcount passes the count limit. EInOutError for an item size of 0 or above
    // 1,000,000 unless newcount is 0 or the current count.
    virtual bool ReDim(std::uint32_t newcount);
    // Inserts numItems items from Source before BeforeIndex; past the end it appends.
    virtual bool Insert(const void* Source, std::uint32_t BeforeIndex, std::uint32_t numItems);
    // Removes numItems items (clipped to the end) from Index on.
    virtual void Delete(std::uint32_t Index, std::uint32_t numItems);
    virtual bool Append(const void* Source, std::uint32_t numItems);
    // Overwrites items from toIndex on (clipped, never grows); false when toIndex is invalid.
    virtual bool CopyFrom(const void* Source, std::uint32_t toIndex, std::uint32_t numItems);
    virtual void CopyTo(void* Dest, std::uint32_t fromIndex, std::uint32_t numItems) const;
    // Copies items fromIndex.. of Source over items toIndex.. of this array, clipped against
    // both; never grows. ETypeMismatch when Source is of another class or item size.
    virtual void BlockCopy(const TVirtArray& Source, std::uint32_t fromIndex, std::uint32_t toIndex, std::uint32_t numitems);

    // Unchecked item access: callers keep 1 <= index <= MaxIndex.
    std::byte* GetItemPtr(std::uint32_t index) {
        assert(IsValidIndexRaw(index));
        return block_ + std::size_t{index - 1} * FItemSize;
    }
    const std::byte* GetItemPtr(std::uint32_t index) const {
        assert(IsValidIndexRaw(index));
        return block_ + std::size_t{index - 1} * FItemSize;
    }
    void GetItem(std::uint32_t index, void* data) const;
    void PutItem(std::uint32_t index, const void* data);

protected:
    // Copies a trivially copyable value out of or into item index at a byte offset; used by the
    // typed accessors, never through a pointer to a possibly misaligned field.
    template <typename T> T readAt(std::uint32_t index, std::size_t offset) const;
    template <typename T> void writeAt(std::uint32_t index, std::size_t offset, const T& value);

private:
    bool IsValidIndexRaw(std::uint32_t index) const { return index >= 1 && index <= FMaxIndex; }
    // Whether items may be copied between this array and other: one item size, and classMatches,
    // which is asked only of arrays of two classes (an array's own class always matches).
    bool itemsMatch(const TVirtArray& other) const;
    // Source itself, or where it points into this array's own items, a copy of them in apart:
    // growing may move the block, and an insertion shifts the items under it.
    const void* outsideTheBlock(const void* Source, std::uint32_t numItems, std::vector<std::byte>& apart) const;
    // ReDim(newcount) for a caller that overwrites every item it adds at once: those are not zeroed.
    bool resizeToOverwrite(std::uint32_t newcount);
    // The constructor's work for a count above 0: the block of itemcount zeroed items.
    void allocateItems(std::uint32_t itemcount);

    std::uint32_t FItemSize;
    std::uint32_t FMaxIndex = 0;
    // Whether resizeBlock zeroes the bytes it adds; off only within resizeToOverwrite.
    bool zeroAdded_ = true;
    // Sets the block to bytes bytes, keeping the first ones and zeroing the rest (see zeroAdded_).
    void resizeBlock(std::size_t bytes);

    // MaxIndex x ItemSize bytes in use out of capacity_. The capacity grows geometrically and the
    // block is reallocated in place where the allocator can, so that appending one item at a
    // time is amortised constant.
    std::byte* block_ = nullptr;
    std::size_t capacity_ = 0;
};

// Unsigned 16-bit work list.
class TListar : public TVirtArray {
public:
    explicit TListar(std::uint32_t ItemCount = 0, std::uint32_t = 0) : TVirtArray(ItemCount, sizeof(std::uint16_t)) {}
    std::unique_ptr<TVirtArray> cloneEmpty(std::uint32_t itemcount, std::uint32_t itemsize) const override;
    bool classMatches(const TVirtArray& other) const override;
    std::uint16_t GetData(std::uint32_t index) const { return readAt<std::uint16_t>(index, 0); }
    void PutData(std::uint32_t index, std::uint16_t value) { writeAt(index, 0, value); }
};

// Signed 32-bit work list.
class TLongListar : public TVirtArray {
public:
    explicit TLongListar(std::uint32_t ItemCount = 0, std::uint32_t = 0) : TVirtArray(ItemCount, sizeof(std::int32_t)) {}
    std::unique_ptr<TVirtArray> cloneEmpty(std::uint32_t itemcount, std::uint32_t itemsize) const override;
    bool classMatches(const TVirtArray& other) const override;
    std::int32_t GetData(std::uint32_t index) const { return readAt<std::int32_t>(index, 0); }
    void PutData(std::uint32_t index, std::int32_t value) { writeAt(index, 0, value); }
};

// Single-precision work list.
class TFloatListar : public TVirtArray {
public:
    explicit TFloatListar(std::uint32_t ItemCount = 0, std::uint32_t = 0) : TVirtArray(ItemCount, sizeof(float)) {}
    std::unique_ptr<TVirtArray> cloneEmpty(std::uint32_t itemcount, std::uint32_t itemsize) const override;
    bool classMatches(const TVirtArray& other) const override;
    float GetData(std::uint32_t index) const { return readAt<float>(index, 0); }
    void PutData(std::uint32_t index, float value) { writeAt(index, 0, value); }

    // Integral from XStart to XEnd of the piecewise cubic on knots X[1..n] whose piece k is
    // Y[k] + B[k]t + C[k]t^2 + D[k]t^3, t measured from X[k]. Equally spaced ascending knots
    // are assumed (the pieces are found from X[2] - X[1]); 0 when the interval leaves the knots,
    // when there are fewer than 3 knots, or when the knots do not ascend.
    static float Integral(float XStart, float XEnd, const TFloatListar& X, const TFloatListar& Y, const TFloatListar& B,
                          const TFloatListar& C, const TFloatListar& D);
};

// Bit n (from 1) of an array of 32-bit items: item (n - 1) div 32 + 1, bit (n - 1) mod 32 from the
// least significant. A null array, n = 0, n past the last bit or items of another size read false
// and ignore a set.
bool GetBitInVirtArray(const TVirtArray* array, std::uint32_t n);
void SetBitInVirtArray(TVirtArray* array, std::uint32_t n, bool value);

// ---- inline definitions ----

template <typename T> T TVirtArray::readAt(std::uint32_t index, std::size_t offset) const {
    T value;
    std::memcpy(&value, GetItemPtr(index) + offset, sizeof(T));
    return value;
}

template <typename T> void TVirtArray::writeAt(std::uint32_t index, std::size_t offset, const T& value) {
    std::memcpy(GetItemPtr(index) + offset, &value, sizeof(T));
}

}  // namespace core
