/*
 * Keeps a resizable block of raw items of one size, indexed from 1, and builds on it copying,
 * streaming, a spline integral and bit sets. A change of count goes through allocateItems or ReDim
 * to resizeBlock, which decides the capacity and zeroes added bytes unless resizeToOverwrite has
 * switched that off. Whole arrays exchange items after itemsMatch has compared item size and
 * class. A resize may move the block, so item pointers must be taken after it, and a source inside
 * the block is copied apart before it.
 */
#include "core/virt_array.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/byte_reader.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"

namespace core {

namespace {

// The largest 32-bit value. For items of 4 bytes CountLimit() derives 1073741823 items from it.
constexpr std::uint64_t kMaxBlockBytes = 4'294'967'295u;
constexpr std::uint32_t kMaxItemSize = 1'000'000;
constexpr const char* kAssignMismatch = "TVirtArray.AssignTo: Destination object does not match this array.";
constexpr const char* kLoadMismatch = "TVirtArray.LoadFromStream: The stored items have different size than this arrays items.";

// Count of the range start..start+count-1 cut at last; start is already known to be valid.
std::uint32_t clipCount(std::uint32_t start, std::uint32_t count, std::uint32_t last) {
    // Start 8, count 5 and last 10 give 3. The sum is made in 64 bits so that adding 1 cannot
    // wrap.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::uint64_t{last} - start + 1));
}

}  // namespace

void TVirtArray::allocateItems(std::uint32_t itemcount) {
    // The product is widened before the multiplication; in 32 bits it could wrap and pass the test
    // below.
    const std::uint64_t bytes = std::uint64_t{itemcount} * FItemSize;
    if (bytes > kMaxBlockBytes)
        throw platform::EInOutError(platform::formatMessage("Array of %u items of %u bytes is too large",
                                                            {std::to_string(itemcount), std::to_string(FItemSize)}));
    // No bytes means no block, but the count is still recorded.
    if (bytes > 0) resizeBlock(static_cast<std::size_t>(bytes));
    FMaxIndex = itemcount;
}

void TVirtArray::resizeBlock(std::size_t bytes) {
    // The bytes in use before the change. Callers must set FMaxIndex after this call, not before,
    // or the added bytes would not be known as new.
    const std::size_t used = static_cast<std::size_t>(GetMemSize());
    if (bytes == 0) {
        std::free(block_);
        block_ = nullptr;
        capacity_ = 0;
        return;
    }
    // Grow to at least half again the capacity; give memory back when most of it lies unused.
    std::size_t capacity = capacity_;
    // From a capacity of 100, a request for 101 bytes gives 150 and one for 400 gives 400. A
    // request for 24 shrinks it to 24, while one for 25 leaves it alone. Growing by halves keeps
    // repeated appends from reallocating each time.
    if (bytes > capacity_) capacity = std::max(bytes, capacity_ + capacity_ / 2);
    else if (bytes < capacity_ / 4) capacity = bytes;
    if (capacity != capacity_) {
        // The result goes into a variable of its own: when realloc fails the old block is still
        // valid, and block_ must go on owning it.
        void* moved = std::realloc(block_, capacity);
        if (moved == nullptr) throw std::bad_alloc();
        block_ = static_cast<std::byte*>(moved);
        capacity_ = capacity;
    }
    // Zeroing starts at the bytes in use, not at the old capacity, because a shrink that kept its
    // capacity leaves old items behind there.
    if (bytes > used && zeroAdded_) std::memset(block_ + used, 0, bytes - used);
}

std::uint32_t TVirtArray::CountLimit() const {
    return FItemSize == 0 ? std::uint32_t{0xFFFFFFFFu} : static_cast<std::uint32_t>(kMaxBlockBytes / FItemSize);
}

std::unique_ptr<TVirtArray> TVirtArray::cloneEmpty(std::uint32_t itemcount, std::uint32_t itemsize) const {
    // Clone() makes its copy through this method, and the list classes below override it so that
    // the copy has their class.
    return std::make_unique<TVirtArray>(itemcount, itemsize);
}

bool TVirtArray::classMatches(const TVirtArray&) const { return true; }

bool TVirtArray::itemsMatch(const TVirtArray& other) const {
    // The test is not symmetric: a plain TVirtArray accepts any class with its item size, whereas
    // the list classes below ask for their own class or one derived from it.
    return other.FItemSize == FItemSize && (typeid(other) == typeid(*this) || classMatches(other));
}

bool TVirtArray::resizeToOverwrite(std::uint32_t newcount) {
    zeroAdded_ = false;
    // Runs on leaving the scope, also when ReDim throws, so that later growth zeroes its items
    // again.
    const platform::ScopeExit zeroAgain([this] { zeroAdded_ = true; });
    return ReDim(newcount);
}

void TVirtArray::AssignTo(TVirtArray& Dest) const {
    if (!itemsMatch(Dest)) throw ETypeMismatch(kAssignMismatch);
    // Most of a molecule's lists are empty in both (brackets, codes): nothing to resize or copy.
    if (FMaxIndex == 0 && Dest.FMaxIndex == 0) return;
    // Every item of Dest is overwritten by the copy: growing need not zero them first.
    Dest.resizeToOverwrite(FMaxIndex);
    // Dest must have its new count by now, since CopyFrom cuts the copy at the count of the array
    // it writes to. An empty source has just emptied Dest and copies nothing.
    Dest.BlockCopy(*this, 1, 1, FMaxIndex);
}

void TVirtArray::SaveToStream(platform::Stream& Stream) const {
    platform::ByteWriter out(Stream);
    // The order is item size, count, then the raw items; LoadFromStream reads them back in the
    // same order.
    out.u32(FItemSize);
    out.u32(FMaxIndex);
    if (GetMemSize() > 0) out.bytes(block_, static_cast<std::size_t>(GetMemSize()));
}

void TVirtArray::LoadFromStream(platform::Stream& Stream) {
    platform::ByteReader in(Stream, "item stream");
    const std::uint32_t storedSize = in.u32();
    const std::uint32_t count = in.u32();
    // Items of another size could not be told apart in this block, so the load stops before it
    // reads them.
    if (storedSize != FItemSize) throw ETypeMismatch(kLoadMismatch);
    if (FItemSize != 0 && count > CountLimit())
        in.fail(std::to_string(count) + " items of " + std::to_string(FItemSize) + " bytes exceed the array's limit");
    in.count(count, FItemSize);
    // The items are read whole before the array changes, so a short stream leaves it as it was.
    std::vector<std::byte> items = in.bytes(static_cast<std::size_t>(std::uint64_t{count} * FItemSize));
    if (!ReDim(count)) in.fail(std::to_string(count) + " items do not fit this array");
    // An empty load may leave block_ null, and memcpy must not be given a null pointer.
    if (!items.empty()) std::memcpy(block_, items.data(), items.size());
}

std::unique_ptr<TVirtArray> TVirtArray::Clone() const {
    std::unique_ptr<TVirtArray> copy = cloneEmpty(FMaxIndex, FItemSize);
    // The copy already has the right count, so the resize inside AssignTo returns at once and the
    // items are copied over.
    AssignTo(*copy);
    return copy;
}

// Existing items are kept up to the smaller count. A count above CountLimit() returns false and
// changes nothing, while an unusable item size throws, so callers have both outcomes to handle. A
// count of 0 frees the block.
bool TVirtArray::ReDim(std::uint32_t newcount) {
    if (newcount == FMaxIndex) return true;
    if (FItemSize != 0 && newcount > CountLimit()) return false;
    if (newcount == 0) {
        resizeBlock(0);
        FMaxIndex = 0;
        return true;
    }
    if (FItemSize == 0 || FItemSize > kMaxItemSize)
        throw platform::EInOutError(platform::formatMessage("Illegal item size: %d", {std::to_string(FItemSize)}));
    resizeBlock(std::size_t{newcount} * FItemSize);
    // Set last: if resizeBlock throws, the count still describes the old block.
    FMaxIndex = newcount;
    return true;
}

// Returns Source as it is when it lies outside the items, otherwise a copy held in apart. Insert
// and Append call it before they resize, since the resize could free the memory Source points to.
// apart must live until the items have been copied.
const void* TVirtArray::outsideTheBlock(const void* Source, std::uint32_t numItems, std::vector<std::byte>& apart) const {
    // std::less orders pointers into unrelated blocks consistently, which the built-in < does not
    // promise.
    const std::less<const std::byte*> before;
    const auto* from = static_cast<const std::byte*>(Source);
    const std::byte* end = block_ + std::size_t{FMaxIndex} * FItemSize;
    if (from == nullptr || block_ == nullptr || before(from, block_) || !before(from, end)) return Source;
    // Reading stops at the end of the items and the rest is filled with zeros. With 10 items of 4
    // bytes, 5 items asked for from item 9 give 8 bytes copied and 12 zero.
    const std::size_t bytes = std::min(std::size_t{numItems} * FItemSize, static_cast<std::size_t>(end - from));
    apart.assign(from, from + bytes);
    apart.resize(std::size_t{numItems} * FItemSize);
    return apart.data();
}

bool TVirtArray::Insert(const void* Source, std::uint32_t BeforeIndex, std::uint32_t numItems) {
    if (numItems == 0) return true;
    // An index past the last item appends, so index 1 works on an empty array; index 0 is refused.
    if (BeforeIndex > FMaxIndex) return Append(Source, numItems);
    if (BeforeIndex == 0) return false;
    std::vector<std::byte> apart;
    Source = outsideTheBlock(Source, numItems, apart);
    const std::uint32_t oldCount = FMaxIndex;
    // The sum is tested in 64 bits first, because the 32-bit sum given to ReDim could wrap to a
    // small count and cut the array.
    if (std::uint64_t{oldCount} + numItems > 0xFFFFFFFFu || !ReDim(oldCount + numItems)) return false;
    std::byte* at = GetItemPtr(BeforeIndex);
    const std::size_t gap = std::size_t{numItems} * FItemSize;
    // The ranges may overlap, hence memmove. Inserting 2 items before item 4 of 5 moves items 4
    // and 5 to places 6 and 7.
    std::memmove(at + gap, at, std::size_t{oldCount - BeforeIndex + 1} * FItemSize);
    // The gap still holds the old bytes of the moved items. Clearing it makes the new items zero
    // when Source is null, as CopyFrom then copies nothing.
    std::memset(at, 0, gap);
    return CopyFrom(Source, BeforeIndex, numItems);
}

void TVirtArray::Delete(std::uint32_t Index, std::uint32_t numItems) {
    if (numItems == 0 || !IsValidIndex(Index)) return;
    numItems = clipCount(Index, numItems, FMaxIndex);
    // The number of items behind the deleted ones: taking 4 from item 5 on out of 10 leaves 2, and
    // items 9 and 10 move to places 5 and 6.
    const std::uint32_t after = FMaxIndex - (Index + numItems - 1);
    if (after > 0) std::memmove(GetItemPtr(Index), GetItemPtr(Index + numItems), std::size_t{after} * FItemSize);
    // Comes after the move, because shrinking may give back the memory at the tail.
    ReDim(FMaxIndex - numItems);
}

bool TVirtArray::Append(const void* Source, std::uint32_t numItems) {
    if (numItems == 0) return true;
    const std::uint32_t oldCount = FMaxIndex;
    if (std::uint64_t{oldCount} + numItems > 0xFFFFFFFFu) return false;
    std::vector<std::byte> apart;
    Source = outsideTheBlock(Source, numItems, apart);
    // Items from a source overwrite those added at once; without a source they stay zero.
    const bool grown = Source != nullptr ? resizeToOverwrite(oldCount + numItems) : ReDim(oldCount + numItems);
    if (!grown) return false;
    return CopyFrom(Source, oldCount + 1, numItems);
}

// Overwrites existing items and does not grow the array. A range that runs past the last item is
// cut there and still returns true; false means that toIndex is not a valid index. A null Source
// is accepted and leaves the items as they are.
bool TVirtArray::CopyFrom(const void* Source, std::uint32_t toIndex, std::uint32_t numItems) {
    if (!IsValidIndex(toIndex)) return false;
    numItems = clipCount(toIndex, numItems, FMaxIndex);
    // memmove: BlockCopy of an array onto itself may overlap.
    if (numItems > 0 && Source != nullptr && FItemSize != 0)
        std::memmove(GetItemPtr(toIndex), Source, std::size_t{numItems} * FItemSize);
    return true;
}

// Nothing tells the caller that a range was cut at the last item, so Dest may be filled in part or
// left untouched.
void TVirtArray::CopyTo(void* Dest, std::uint32_t fromIndex, std::uint32_t numItems) const {
    if (numItems == 0 || !IsValidIndex(fromIndex) || Dest == nullptr || FItemSize == 0) return;
    numItems = clipCount(fromIndex, numItems, FMaxIndex);
    std::memmove(Dest, GetItemPtr(fromIndex), std::size_t{numItems} * FItemSize);
}

void TVirtArray::BlockCopy(const TVirtArray& Source, std::uint32_t fromIndex, std::uint32_t toIndex, std::uint32_t numitems) {
    if (numitems == 0) return;
    if (!itemsMatch(Source)) throw ETypeMismatch(kAssignMismatch);
    if (!Source.IsValidIndex(fromIndex)) return;
    // Cut here at the end of the source and again in CopyFrom at the end of this array. From item
    // 8 of 10, a request for 5 copies at most 3.
    numitems = clipCount(fromIndex, numitems, Source.MaxIndex());
    CopyFrom(Source.GetItemPtr(fromIndex), toIndex, numitems);
}

// The caller's buffer must hold FItemSize bytes, here and in PutItem.
void TVirtArray::GetItem(std::uint32_t index, void* data) const { std::memcpy(data, GetItemPtr(index), FItemSize); }

void TVirtArray::PutItem(std::uint32_t index, const void* data) { std::memcpy(GetItemPtr(index), data, FItemSize); }

// ---- listars ----

std::unique_ptr<TVirtArray> TListar::cloneEmpty(std::uint32_t itemcount, std::uint32_t) const {
    // The list's constructor takes a count alone, so the item size passed in goes unused.
    return std::make_unique<TListar>(itemcount);
}

bool TListar::classMatches(const TVirtArray& other) const { return dynamic_cast<const TListar*>(&other) != nullptr; }

std::unique_ptr<TVirtArray> TLongListar::cloneEmpty(std::uint32_t itemcount, std::uint32_t) const {
    return std::make_unique<TLongListar>(itemcount);
}

bool TLongListar::classMatches(const TVirtArray& other) const { return dynamic_cast<const TLongListar*>(&other) != nullptr; }

std::unique_ptr<TVirtArray> TFloatListar::cloneEmpty(std::uint32_t itemcount, std::uint32_t) const {
    return std::make_unique<TFloatListar>(itemcount);
}

bool TFloatListar::classMatches(const TVirtArray& other) const { return dynamic_cast<const TFloatListar*>(&other) != nullptr; }

float TFloatListar::Integral(float XStart, float XEnd, const TFloatListar& X, const TFloatListar& Y, const TFloatListar& B,
                             const TFloatListar& C, const TFloatListar& D) {
    const std::uint32_t n = X.MaxIndex();
    // With at least three knots, the reads of knots 1 and 2 below stay within the list.
    if (n <= 2) return 0;
    const double x1 = X.GetData(1), xn = X.GetData(n);
    // The limits are put in order, so swapping XStart and XEnd does not change the sign of the
    // result.
    const double lo = std::min(XStart, XEnd), hi = std::max(XStart, XEnd);
    // Descending knots and intervals that leave the knots both give 0.
    if (!(xn > x1) || x1 > lo || xn < hi) return 0;
    // The pieces are found from the first spacing; without a positive one there is no piece to find.
    const double h = double{X.GetData(2)} - x1;
    // Written as a negation so that a NaN spacing is turned away along with zero and negative
    // ones.
    if (!(h > 0)) return 0;

    // Coefficient arrays of a spline often hold one piece fewer than there are knots; the last
    // piece is only ever evaluated over a length of 0, so a missing coefficient reads as 0.
    auto coefficient = [](const TFloatListar& list, std::int64_t k) -> double {
        return list.IsValidIndex(static_cast<std::uint32_t>(k)) ? list.GetData(static_cast<std::uint32_t>(k)) : 0.0;
    };
    // The integral of piece k from its left knot over length, with Y, B, C and D as the
    // coefficients of 1, t, t squared and t cubed. For Y = 2, B = 3, the others 0 and a length of
    // 2 it gives 4 + 6 = 10.
    auto piece = [&](std::int64_t k, double length) {
        const double t = static_cast<float>(length);
        return coefficient(Y, k) * t + coefficient(B, k) * t * t / 2 + coefficient(C, k) * t * t * t / 3 +
               coefficient(D, k) * t * t * t * t / 4;
    };
    auto knot = [&](std::int64_t k) -> double { return X.GetData(static_cast<std::uint32_t>(k)); };

    const std::int64_t last = n;
    // The clamps hold i to 2..n and j to 1..n, so that i - 1, i and j are indexes of existing
    // knots.
    const std::int64_t i = std::min(std::max(platform::roundClamped<std::int64_t>((lo - x1) / h), std::int64_t{2}), last);
    const std::int64_t j = std::min(std::max(platform::roundClamped<std::int64_t>((hi - x1) / h), std::int64_t{1}), last);

    // The sum is rounded to float after each piece; keeping it in double could change the last
    // digits of the result.
    float s = static_cast<float>(piece(i - 1, knot(i) - lo));
    s = static_cast<float>(s + piece(j, hi - knot(j)));
    for (std::int64_t k = i; k < j; ++k) s = static_cast<float>(s + piece(k, knot(k + 1) - knot(k)));
    return s;
}

// ---- bit sets ----

bool GetBitInVirtArray(const TVirtArray* array, std::uint32_t n) {
    // Bits count from 1, 32 to an item, lowest bit first: bit 33 is the lowest bit of item 2. Zero
    // is ruled out before n - 1 could wrap, and the number of bits is computed in 64 bits. A bit
    // outside the array reads as false.
    if (array == nullptr || n == 0 || array->ItemSize() != 4 || n - 1 >= std::uint64_t{array->MaxIndex()} * 32) return false;
    std::uint32_t word;
    array->GetItem((n - 1) / 32 + 1, &word);
    return (word >> ((n - 1) % 32)) & 1u;
}

void SetBitInVirtArray(TVirtArray* array, std::uint32_t n, bool value) {
    // A bit outside the array is ignored and the array does not grow, so it must be sized
    // beforehand.
    if (array == nullptr || n == 0 || array->ItemSize() != 4 || n - 1 >= std::uint64_t{array->MaxIndex()} * 32) return;
    const std::uint32_t index = (n - 1) / 32 + 1;
    std::uint32_t word;
    array->GetItem(index, &word);
    const std::uint32_t bit = 1u << ((n - 1) % 32);
    // The item is read, changed in one bit and written back, which keeps its other 31 bits.
    word = value ? (word | bit) : (word & ~bit);
    array->PutItem(index, &word);
}

}  // namespace core
