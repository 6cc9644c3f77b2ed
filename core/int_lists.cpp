/*
 * Implements the growable number lists once, as a template over the item type and its largest
 * count, and derives the 32-bit and 64-bit lists from it. The storage vector's size is the
 * capacity and its first count_ slots are the live items, so growing goes through SetCapacity and
 * shrinking may just lower count_. The second view of each list recasts the bits and calls the
 * template's methods. The set operations look items up in hash sets that follow the items' own ==.
 */
#include "core/int_lists.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/quick_sort.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/string_table.h"

namespace core {

namespace {

constexpr std::string_view kIndexError = "List index out of bounds (%d)";
constexpr std::string_view kCapacityError = "List capacity out of bounds (%d)";
constexpr std::string_view kCountError = "List count out of bounds (%d)";

// Tests the bits, not the value: -0.0 equals 0.0 but has its sign bit set, so Pack keeps it.
template <typename Item> bool allBytesZero(Item item) {
    if constexpr (sizeof(Item) == 4) return std::bit_cast<std::uint32_t>(item) == 0;
    else return std::bit_cast<std::uint64_t>(item) == 0;
}

template <typename Item> void encodeItem(Item item, std::byte* out) {
    using Bits = std::conditional_t<sizeof(Item) == 4, std::uint32_t, std::uint64_t>;
    const Bits bits = std::bit_cast<Bits>(item);
    // The shift puts the lowest byte first whatever the machine's byte order: 258 becomes 02 01 00
    // 00.
    for (std::size_t i = 0; i < sizeof(Item); ++i) out[i] = static_cast<std::byte>(bits >> (8 * i));
}

template <typename Item> Item decodeItem(const std::byte* in) {
    using Bits = std::conditional_t<sizeof(Item) == 4, std::uint32_t, std::uint64_t>;
    Bits bits = 0;
    for (std::size_t i = sizeof(Item); i-- > 0;) bits = static_cast<Bits>((bits << 8) | std::to_integer<Bits>(in[i]));
    return std::bit_cast<Item>(bits);
}

}  // namespace

namespace detail {

// Items that compare equal must hash alike: 0.0 and -0.0 are one key. A NaN hashes somewhere and
// is never found, as a linear search never finds it either.
struct ItemHash {
    std::size_t operator()(std::int32_t item) const noexcept { return std::hash<std::int32_t>{}(item); }
    std::size_t operator()(double item) const noexcept {
        // -0.0 passes this comparison and becomes 0.0; hashed with its sign bit it could miss the
        // 0.0 it equals.
        if (item == 0.0) item = 0.0;
        return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(item));
    }
};

template <typename Item> using ItemSet = std::unordered_set<Item, ItemHash>;

// Duplicates fold into one entry, except NaNs, which never equal each other; none is found again,
// so the set operations treat a NaN as absent from the other list.
template <typename Item> ItemSet<Item> setOf(std::span<const Item> items) {
    ItemSet<Item> set;
    set.reserve(items.size());
    set.insert(items.begin(), items.end());
    return set;
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::Error(std::string_view msg, std::int64_t data) {
    throw platform::EListError(platform::formatMessage(msg, {std::to_string(data)}));
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::Error(int messageId, std::int64_t data) {
    Error(platform::loadResString(messageId), data);
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::checkIndex(std::int32_t index) const {
    if (index < 0 || index >= count_) Error(kIndexError, index);
}

// Adds 4 slots up to a capacity of 8, 16 up to 64 and a quarter above that: 0, 4, 8, 12, 28, 44,
// 60, 76, 95.
template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::Grow() {
    const std::int32_t capacity = Capacity();
    const std::int32_t delta = capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4;
    SetCapacity(capacity + delta);
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::SetCapacity(std::int32_t value) {
    // Refusing a value below count_ keeps live items from being cut off; the count must be lowered
    // first.
    if (value < count_ || value > Limit) Error(kCapacityError, value);
    if (value == Capacity()) return;
    std::vector<Item> storage(static_cast<std::size_t>(value));
    std::copy_n(items_.begin(), count_, storage.begin());
    items_.swap(storage);
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::SetCount(std::int32_t value) {
    if (value < 0 || value > Limit) Error(kCountError, value);
    if (value > Capacity()) SetCapacity(value);
    // Slots past count_ may still hold items that were deleted, so they are cleared before they
    // become live again.
    if (value > count_) std::fill(items_.begin() + count_, items_.begin() + value, Item{});
    count_ = value;
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::expandStorage() {
    if (count_ == Capacity()) Grow();
}

template <typename Item, std::int32_t Limit> std::int32_t NumberList<Item, Limit>::Add(Item item) {
    expandStorage();
    items_[static_cast<std::size_t>(count_)] = item;
    return count_++;
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::Insert(std::int32_t index, Item item) {
    if (index < 0 || index > count_) Error(kIndexError, index);
    expandStorage();
    // Copies from the end so that no item is overwritten before it has moved. The iterators are
    // taken after expandStorage because growing replaces the storage.
    std::copy_backward(items_.begin() + index, items_.begin() + count_, items_.begin() + count_ + 1);
    items_[static_cast<std::size_t>(index)] = item;
    ++count_;
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::Delete(std::int32_t index) {
    checkIndex(index);
    std::copy(items_.begin() + index + 1, items_.begin() + count_, items_.begin() + index);
    --count_;
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::Exchange(std::int32_t index1, std::int32_t index2) {
    checkIndex(index1);
    checkIndex(index2);
    std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::Move(std::int32_t curIndex, std::int32_t newIndex) {
    // Equal indices return before the checks, so even one out of range raises nothing.
    if (curIndex == newIndex) return;
    checkIndex(newIndex);
    checkIndex(curIndex);
    const auto first = items_.begin();
    // The rotation shifts the items between the two places by one: with a b c d, Move(0, 2) gives
    // b c a d and Move(2, 0) gives c a b d.
    if (curIndex < newIndex) std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
    else std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
}

template <typename Item, std::int32_t Limit> std::int32_t NumberList<Item, Limit>::IndexOf(Item item) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (items_[static_cast<std::size_t>(i)] == item) return i;
    return -1;
}

template <typename Item, std::int32_t Limit> std::int32_t NumberList<Item, Limit>::Remove(Item item) {
    const std::int32_t index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

template <typename Item, std::int32_t Limit> Item NumberList<Item, Limit>::Extract(Item item) {
    const std::int32_t index = IndexOf(item);
    if (index < 0) return Item{};
    Delete(index);
    return item;
}

// Keeps the items for which keep is true, in their order: the same list as deleting the others
// one by one from the last to the first.
template <typename Item, std::int32_t Limit> template <typename Keep> void NumberList<Item, Limit>::keepOnly(const Keep& keep) {
    const auto end = std::stable_partition(items_.begin(), items_.begin() + count_, keep);
    count_ = static_cast<std::int32_t>(end - items_.begin());
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::Pack() {
    keepOnly([](Item item) { return !allBytesZero(item); });
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::Clear() {
    // The count must fall first, because SetCapacity refuses a value below it.
    SetCount(0);
    SetCapacity(0);
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::zeroInit() {
    std::fill_n(items_.begin(), count_, Item{});
}

template <typename Item, std::int32_t Limit> Item* NumberList<Item, Limit>::getItemPtr(std::int32_t index) {
    assert(index >= 0 && index < count_);
    return items_.data() + index;
}

// The lambdas keep a raw pointer into the storage, so compare must not change the list's capacity.
// The pivot is passed by value, as swaps may move the item it came from.
template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::Sort(const std::function<int(Item, Item)>& compare) {
    Item* const items = items_.data();
    hoareQuickSort(
        0, count_ - 1, [items](std::int64_t p) { return items[p]; },
        [items, &compare](std::int64_t p, Item pivot) { return compare(items[p], pivot); },
        [items](std::int64_t p, std::int64_t q) { std::swap(items[p], items[q]); });
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::saveToStream(platform::Stream& stream) const {
    // One buffer makes a single write: the 32-bit list 1, 2 takes 4 + 2 * 4 = 12 bytes.
    std::vector<std::byte> bytes(4 + sizeof(Item) * static_cast<std::size_t>(count_));
    encodeItem(count_, bytes.data());
    for (std::int32_t i = 0; i < count_; ++i)
        encodeItem(items_[static_cast<std::size_t>(i)], bytes.data() + 4 + sizeof(Item) * i);
    stream.writeExact(bytes.data(), bytes.size());
}

template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::loadFromStream(platform::Stream& stream) {
    platform::ByteReader in(stream, "list stream");
    const std::int32_t n = in.i32();
    if (n < 0 || n > Limit) Error(kCountError, n);
    in.count(n, sizeof(Item));
    const std::vector<std::byte> raw = in.bytes(sizeof(Item) * static_cast<std::size_t>(n));
    // Nothing changes until every item has been read.
    if (n > Capacity()) SetCapacity(n);
    for (std::int32_t i = 0; i < n; ++i) items_[static_cast<std::size_t>(i)] = decodeItem<Item>(raw.data() + sizeof(Item) * i);
    // Reading a shorter list into a longer one lowers only the count; the capacity stays.
    count_ = n;
}

// source must be another list, since Clear would empty it before its items are copied.
template <typename Item, std::int32_t Limit> void NumberList<Item, Limit>::copyFrom(const NumberList& source) {
    Clear();
    SetCapacity(source.Capacity());
    std::copy_n(source.items_.begin(), source.count_, items_.begin());
    count_ = source.count_;
}

// Each operation gives the list that a membership test by linear search would give, duplicates
// and order included; the tests use hash sets of the items instead.
template <typename Item, std::int32_t Limit>
void NumberList<Item, Limit>::assignFrom(const NumberList& listA, TListAssignOp op, const NumberList* listB) {
    // An argument that is this list itself is read from a snapshot, as the operations edit this list.
    NumberList snapshotA, snapshotB;
    const NumberList* a = &listA;
    if (a == this) a = &(snapshotA = *this);
    if (listB == this) listB = &(snapshotB = *this);

    const NumberList* source = a;
    // With two lists the first is copied in and the second is the source; with one, this list's
    // own items are the first operand and listA is the source.
    if (listB != nullptr) {
        copyFrom(*a);
        source = listB;
    }
    // The span stays valid while this list is edited, because source is never this list.
    const std::span<const Item> sourceItems = source->items();
    switch (op) {
        case laCopy: copyFrom(*source); break;
        case laAnd: {
            const ItemSet<Item> inSource = setOf(sourceItems);
            // Duplicates in this list stay: 1 2 2 3 with 2 3 gives 2 2 3.
            keepOnly([&](Item item) { return inSource.contains(item); });
            break;
        }
        case laOr: {
            ItemSet<Item> inList = setOf(items());
            for (const Item item : sourceItems)
                if (!inList.contains(item)) {
                    Add(item);
                    // Recording the item adds a value repeated in the source only once: 1 1 with 2
                    // 2 gives 1 1 2.
                    inList.insert(item);
                }
            break;
        }
        case laXor: {
            const ItemSet<Item> inList = setOf(items());
            // Collected without being recorded in the set, so repeats in the source stay: 1 2 with
            // 2 3 3 gives 1 3 3.
            std::vector<Item> collected;
            for (const Item item : sourceItems)
                if (!inList.contains(item)) collected.push_back(item);
            const ItemSet<Item> inSource = setOf(sourceItems);
            keepOnly([&](Item item) { return !inSource.contains(item); });
            const auto needed = static_cast<std::int32_t>(count_ + collected.size());
            if (needed > Capacity()) SetCapacity(needed);
            for (const Item item : collected) Add(item);
            break;
        }
        case laSrcUnique: {
            const ItemSet<Item> inSource = setOf(sourceItems);
            keepOnly([&](Item item) { return !inSource.contains(item); });
            break;
        }
        case laDestUnique: {
            const ItemSet<Item> inList = setOf(items());
            // The source is walked backwards, so what this list lacks comes out in reverse order:
            // 1 2 with 2 3 4 gives 4 3.
            NumberList collected;
            for (auto it = sourceItems.rbegin(); it != sourceItems.rend(); ++it)
                if (!inList.contains(*it)) collected.Add(*it);
            copyFrom(collected);
            break;
        }
        // An unknown operation does nothing more, but with two lists this list is already a copy
        // of listA.
        default: break;
    }
}

// Other files link against these instantiations, as the bodies are here. Both limits keep the
// items just under 2 GiB: 536,870,911 * 4 = 2,147,483,644 bytes and 268,435,455 * 8 =
// 2,147,483,640.
template class NumberList<std::int32_t, 536'870'911>;
template class NumberList<double, 268'435'455>;

}  // namespace detail

// TInt32List

std::int32_t TInt32List::AddSingle(float item) { return Add(std::bit_cast<std::int32_t>(item)); }
void TInt32List::Insert(std::int32_t index, float item) { Insert(index, std::bit_cast<std::int32_t>(item)); }
// Compares the bits as integers, unlike the list of doubles: 0.0 does not find a stored -0.0,
// while a NaN finds one with the same bits.
std::int32_t TInt32List::IndexOf(float item) const { return IndexOf(std::bit_cast<std::int32_t>(item)); }
std::int32_t TInt32List::Remove(float item) { return Remove(std::bit_cast<std::int32_t>(item)); }
float TInt32List::Extract(float item) { return std::bit_cast<float>(Extract(std::bit_cast<std::int32_t>(item))); }

TInt32List& TInt32List::Expand() {
    expandStorage();
    return *this;
}

void TInt32List::AssignList(std::span<const std::uint32_t> values) {
    // The cap keeps the cast from wrapping for a huge span; SetCount then refuses the value as
    // over the limit.
    SetCount(static_cast<std::int32_t>(std::min<std::size_t>(values.size(), INT32_MAX)));
    for (std::int32_t i = 0; i < count_; ++i)
        items_[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(values[static_cast<std::size_t>(i)]);
}

float TInt32List::getAsSingle(std::int32_t index) const { return std::bit_cast<float>(at(index)); }
void TInt32List::setAsSingle(std::int32_t index, float value) { at(index) = std::bit_cast<std::int32_t>(value); }

// TInt64List

std::int32_t TInt64List::Add(std::int64_t item) { return Add(std::bit_cast<double>(item)); }
void TInt64List::Insert(std::int32_t index, std::int64_t item) { Insert(index, std::bit_cast<double>(item)); }
// Compares as doubles, so bits alone do not decide: -1 spells a NaN and is never found, and the
// lowest 64-bit integer spells -0.0 and finds 0.
std::int32_t TInt64List::IndexOf(std::int64_t item) const { return IndexOf(std::bit_cast<double>(item)); }
std::int32_t TInt64List::Remove(std::int64_t item) { return Remove(std::bit_cast<double>(item)); }
std::int64_t TInt64List::Extract(std::int64_t item) { return std::bit_cast<std::int64_t>(Extract(std::bit_cast<double>(item))); }

TInt64List& TInt64List::Expand() {
    expandStorage();
    return *this;
}

void TInt64List::AssignList(std::span<const std::uint32_t> values) {
    SetCount(static_cast<std::int32_t>(std::min<std::size_t>(values.size(), INT32_MAX)));
    // Converts the value, not its bits: 7 is stored as 7.0, so getAsInt64 gives the bits of 7.0.
    for (std::int32_t i = 0; i < count_; ++i)
        items_[static_cast<std::size_t>(i)] = static_cast<double>(values[static_cast<std::size_t>(i)]);
}

std::int64_t TInt64List::getAsInt64(std::int32_t index) const { return std::bit_cast<std::int64_t>(at(index)); }
void TInt64List::setAsInt64(std::int32_t index, std::int64_t value) { at(index) = std::bit_cast<double>(value); }

}  // namespace core
