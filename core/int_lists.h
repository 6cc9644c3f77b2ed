#pragma once
// Growable 0-based lists of 4-byte and 8-byte numbers, the work lists of the molecule model.
// TInt32List holds 32-bit integers with a single-precision view of the same bits; TInt64List holds
// doubles with a 64-bit integer view of the same bits (every search still compares as doubles).
//
// Stream form, little-endian: a signed 32-bit count n, then n items of 4 or 8 bytes in index order.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/stream.h"

namespace core {

enum TListAssignOp : int { laCopy = 0, laAnd = 1, laOr = 2, laXor = 3, laSrcUnique = 4, laDestUnique = 5 };

// The callback gets the item first and the pivot second; negative, zero or positive as for "<", "=", ">".
using TList32SortCompare = std::function<int(std::int32_t item, std::int32_t pivot)>;
using TList64SortCompare = std::function<int(double item, double pivot)>;

namespace detail {

// What both lists share; Item is std::int32_t or double. Items compare with ==, so a list of
// doubles finds 0.0 when asked for -0.0 and never finds a NaN.
template <typename Item, std::int32_t Limit> class NumberList {
public:
    using value_type = Item;
    static constexpr std::int32_t kLimit = Limit;

    NumberList() = default;
    NumberList(const NumberList&) = default;
    NumberList(NumberList&&) noexcept = default;
    NumberList& operator=(const NumberList&) = default;
    NumberList& operator=(NumberList&&) noexcept = default;
    virtual ~NumberList() = default;

    std::int32_t Count() const { return count_; }
    std::int32_t Capacity() const { return static_cast<std::int32_t>(items_.size()); }
    // Growing zero-fills the new items; a value above Capacity sets Capacity to exactly that value.
    void SetCount(std::int32_t value);
    // Reallocates to exactly value items, keeping the live ones; 0 frees the storage.
    void SetCapacity(std::int32_t value);
    // The live items 0..Count - 1.
    std::span<const Item> items() const { return {items_.data(), static_cast<std::size_t>(count_)}; }

    std::int32_t Add(Item item);                 // returns the new item's index
    void Insert(std::int32_t index, Item item);  // index 0..Count
    void Delete(std::int32_t index);
    void Exchange(std::int32_t index1, std::int32_t index2);
    void Move(std::int32_t curIndex, std::int32_t newIndex);
    std::int32_t IndexOf(Item item) const;  // -1 when absent
    std::int32_t Remove(Item item);         // the removed item's index, -1 when absent
    Item Extract(Item item);                // item when found and removed, else 0
    void Pack();                            // drops the items whose bytes are all zero
    virtual void Clear();                   // Count and Capacity become 0
    void zeroInit();
    // Not validated: the caller keeps 0 <= index < Count.
    Item* getItemPtr(std::int32_t index);
    // Quicksort with the pivot in the middle of each range; not stable.
    void Sort(const std::function<int(Item, Item)>& compare);

    void saveToStream(platform::Stream& stream) const;
    // Raises EListError for a negative or too large count and ParseError when the stream holds fewer
    // items than it announces; in both cases the list is left as it was.
    void loadFromStream(platform::Stream& stream);

    // Raises EListError with msg ("List index out of bounds (%d)" and the like) filled with data.
    [[noreturn]] static void Error(std::string_view msg, std::int64_t data);
    // The same with the message of a string-table identifier (platform::strings).
    [[noreturn]] static void Error(int messageId, std::int64_t data);

protected:
    virtual void Grow();
    void checkIndex(std::int32_t index) const;
    void expandStorage();
    // The set operations; with listB the list first becomes a copy of listA and listB is the source.
    void assignFrom(const NumberList& listA, TListAssignOp op, const NumberList* listB);
    Item& at(std::int32_t index) {
        checkIndex(index);
        return items_[static_cast<std::size_t>(index)];
    }
    Item at(std::int32_t index) const {
        checkIndex(index);
        return items_[static_cast<std::size_t>(index)];
    }

    std::vector<Item> items_;  // Capacity slots, of which the first count_ are live
    std::int32_t count_ = 0;

private:
    void copyFrom(const NumberList& source);
    template <typename Keep> void keepOnly(const Keep& keep);
};

}  // namespace detail

class TInt32List : public detail::NumberList<std::int32_t, 536'870'911> {
public:
    using NumberList::Extract;
    using NumberList::IndexOf;
    using NumberList::Insert;
    using NumberList::Remove;

    // The single-precision view: the float's 4 bytes are stored, found and returned unchanged.
    std::int32_t AddSingle(float item);
    void Insert(std::int32_t index, float item);
    std::int32_t IndexOf(float item) const;
    std::int32_t Remove(float item);
    float Extract(float item);

    TInt32List& Expand();  // grows when full
    void Assign(const TInt32List& listA, TListAssignOp op = laCopy, const TInt32List* listB = nullptr) {
        assignFrom(listA, op, listB);
    }
    // Count := the number of values; item i := value i as a 32-bit integer.
    void AssignList(std::span<const std::uint32_t> values);

    std::int32_t getAsLongint(std::int32_t index) const { return at(index); }
    void setAsLongint(std::int32_t index, std::int32_t value) { at(index) = value; }
    float getAsSingle(std::int32_t index) const;
    void setAsSingle(std::int32_t index, float value);
    std::int32_t FirstLongint() const { return at(0); }
    std::int32_t LastLongint() const { return at(count_ - 1); }
    float FirstSingle() const { return getAsSingle(0); }
    float LastSingle() const { return getAsSingle(count_ - 1); }

    std::int32_t* List() { return items_.data(); }
    const std::int32_t* List() const { return items_.data(); }
};

class TInt64List : public detail::NumberList<double, 268'435'455> {
public:
    using NumberList::Add;
    using NumberList::Extract;
    using NumberList::IndexOf;
    using NumberList::Insert;
    using NumberList::Remove;

    // The 64-bit integer view: the value's 8 bytes are stored and returned unchanged, but searched for
    // as the double they spell.
    std::int32_t Add(std::int64_t item);
    void Insert(std::int32_t index, std::int64_t item);
    std::int32_t IndexOf(std::int64_t item) const;
    std::int32_t Remove(std::int64_t item);
    std::int64_t Extract(std::int64_t item);

    TInt64List& Expand();
    void Assign(const TInt64List& listA, TListAssignOp op = laCopy, const TInt64List* listB = nullptr) {
        assignFrom(listA, op, listB);
    }
    // Count := the number of values; item i := value i as a double.
    void AssignList(std::span<const std::uint32_t> values);

    double getAsDouble(std::int32_t index) const { return at(index); }
    void setAsDouble(std::int32_t index, double value) { at(index) = value; }
    std::int64_t getAsInt64(std::int32_t index) const;
    void setAsInt64(std::int32_t index, std::int64_t value);
    double FirstDouble() const { return at(0); }
    double LastDouble() const { return at(count_ - 1); }
    std::int64_t FirstInt64() const { return getAsInt64(0); }
    std::int64_t LastInt64() const { return getAsInt64(count_ - 1); }

    double* list() { return items_.data(); }
    const double* list() const { return items_.data(); }
};

}  // namespace core
