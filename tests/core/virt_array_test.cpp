/*
 * Exercises a resizable array of fixed-size items, the typed lists built on it, their stream form,
 * the bit functions over 4-byte items, and the integral of a piecewise cubic held in five lists.
 * Indices start at 1, so MaxIndex() is also the number of items. Growth past the size limit
 * returns false when asked of an existing array but throws in the constructor; a mismatch of class
 * or item size and a damaged stream throw as well. After a refusal the tests read the items again,
 * since the array must keep what it had.
 */
#include "core/virt_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/atom_array.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace {

using core::TFloatListar;
using core::TListar;
using core::TLongListar;
using core::TVirtArray;

// Reads from 1 to MaxIndex() inclusive; an empty list has MaxIndex() 0 and gives an empty vector.
std::vector<std::uint16_t> itemsOf(const TListar& list) {
    std::vector<std::uint16_t> out;
    for (std::uint32_t k = 1; k <= list.MaxIndex(); ++k) out.push_back(list.GetData(k));
    return out;
}

// A list holding the given items; arrays are not copyable, so the caller names the list.
void fill(TListar& list, std::initializer_list<std::uint16_t> items) {
    const std::vector<std::uint16_t> words(items);
    // Append adds behind the items already there, so the list is emptied first.
    list.ReDim(0);
    list.Append(words.data(), static_cast<std::uint32_t>(words.size()));
}

std::vector<std::byte> bytesOf(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

// The bytes are copied out because the stream ends with this function.
std::vector<std::byte> saved(const TVirtArray& array) {
    platform::MemoryStream stream;
    array.SaveToStream(stream);
    return {stream.data().begin(), stream.data().end()};
}

const std::vector<std::uint16_t> kAbc{0xA, 0xB, 0xC};

TEST(VirtArray, StartsWithoutBlockAndAppendsInOrder) {
    TVirtArray array(0, 2);
    EXPECT_EQ(array.Memory(), nullptr);
    EXPECT_EQ(array.MaxIndex(), 0u);
    ASSERT_TRUE(array.Append(kAbc.data(), 3));
    EXPECT_EQ(array.MaxIndex(), 3u);
    // Three items of two bytes each.
    EXPECT_EQ(array.MemSize(), 6u);
    std::uint16_t second = 0;
    array.GetItem(2, &second);
    EXPECT_EQ(second, 0xB);
}

// The index names the item to insert before. In a list of three, 4 and 100 both lie past the end
// and append; 0 is no position and leaves the list as it was.
TEST(VirtArray, InsertShiftsAppendsOrRefuses) {
    const std::uint16_t x = 0xF;
    struct Case {
        const char* name;
        std::uint32_t before;
        bool result;
        std::vector<std::uint16_t> items;
    };
    const Case cases[] = {
        {"before the first item", 1, true, {0xF, 0xA, 0xB, 0xC}}, {"in the middle", 3, true, {0xA, 0xB, 0xF, 0xC}},
        {"past the end appends", 4, true, {0xA, 0xB, 0xC, 0xF}},  {"far past the end appends", 100, true, {0xA, 0xB, 0xC, 0xF}},
        {"before index 0 is refused", 0, false, {0xA, 0xB, 0xC}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TListar list;
        fill(list, {0xA, 0xB, 0xC});
        EXPECT_EQ(list.Insert(&x, c.before, 1), c.result);
        EXPECT_EQ(itemsOf(list), c.items);
    }
}

TEST(VirtArray, InsertOfSeveralMovesTheWholeTail) {
    TListar list;
    fill(list, {1, 2, 3, 4});
    const std::uint16_t pair[] = {8, 9};
    // Items 2 to 4 have to move by two places, not one, to make room for the pair.
    ASSERT_TRUE(list.Insert(pair, 2, 2));
    EXPECT_EQ(itemsOf(list), (std::vector<std::uint16_t>{1, 8, 9, 2, 3, 4}));
}

// Items taken from the array itself are read before it grows (the block may move) or shifts.
TEST(VirtArray, AppendAndInsertTakeTheArraysOwnItems) {
    TListar appended;
    fill(appended, {1, 2, 3, 4});
    ASSERT_TRUE(appended.Append(appended.GetItemPtr(1), 4));
    // The source is the array's own block, which doubles twice, from 4 to 8 to 16 items. If it
    // were read after a move to a new block, the pointer would be stale.
    ASSERT_TRUE(appended.Append(appended.GetItemPtr(1), 8));
    EXPECT_EQ(itemsOf(appended), (std::vector<std::uint16_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));

    TListar inserted;
    fill(inserted, {1, 2, 3, 4});
    // The source, items 2 and 3, lies in the part that shifts up by two. Read after the shift,
    // those places would hold other values than the 2 and 3 expected in front.
    ASSERT_TRUE(inserted.Insert(inserted.GetItemPtr(2), 1, 2));
    EXPECT_EQ(itemsOf(inserted), (std::vector<std::uint16_t>{2, 3, 1, 2, 3, 4}));
}

// A range starting at 2 with count 100 is cut to items 2 to 5 and leaves only the 1. Starts 0 and
// 6 lie outside the five items, and they change nothing.
TEST(VirtArray, DeleteClipsTheRangeAndIgnoresInvalidStarts) {
    struct Case {
        const char* name;
        std::uint32_t index, count;
        std::vector<std::uint16_t> items;
    };
    const Case cases[] = {
        {"range past the end is cut", 2, 100, {1}},    {"middle", 2, 2, {1, 4, 5}},        {"last item", 5, 1, {1, 2, 3, 4}},
        {"start past the end", 6, 1, {1, 2, 3, 4, 5}}, {"start 0", 0, 1, {1, 2, 3, 4, 5}}, {"count 0", 1, 0, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TListar list;
        fill(list, {1, 2, 3, 4, 5});
        list.Delete(c.index, c.count);
        EXPECT_EQ(itemsOf(list), c.items);
    }
    TListar list;
    fill(list, {1, 2});
    list.Delete(1, 2);
    EXPECT_EQ(list.Memory(), nullptr) << "an emptied array holds no block";
}

// The start index must name an existing item, even though the count may reach too far. From index
// 4 of five there is room for two, so just 10 and 11 of the ten source values arrive. A count of 0
// at a valid index succeeds and changes nothing.
TEST(VirtArray, CopyFromAndCopyToClipAndNeverGrow) {
    const std::uint16_t source[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    TListar list;
    fill(list, {1, 2, 3, 4, 5});
    EXPECT_TRUE(list.CopyFrom(source, 4, 10));
    EXPECT_EQ(itemsOf(list), (std::vector<std::uint16_t>{1, 2, 3, 10, 11}));
    EXPECT_FALSE(list.CopyFrom(source, 0, 1));
    EXPECT_FALSE(list.CopyFrom(source, 6, 1));
    EXPECT_TRUE(list.CopyFrom(source, 1, 0));
    EXPECT_EQ(list.MaxIndex(), 5u);

    std::uint16_t out[4] = {0, 0, 0, 0};
    // Copies items 3 to 5, which are 3, 10 and 11; the fourth place of the buffer keeps its 0.
    list.CopyTo(out, 3, 100);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[2], 11);
    EXPECT_EQ(out[3], 0) << "only the three items up to the end are copied";
}

TEST(VirtArray, ReDimGrowsWithZeroItemsAndRefusesTooManyItems) {
    TListar list;
    fill(list, {7, 7});
    // Cutting to one item and growing again checks that the second 7 does not reappear.
    list.ReDim(1);
    ASSERT_TRUE(list.ReDim(4));
    EXPECT_EQ(itemsOf(list), (std::vector<std::uint16_t>{7, 0, 0, 0})) << "grown items are zero, not left over";

    EXPECT_FALSE(list.ReDim(0x80000000u)) << "2^31 items of 2 bytes pass 4,294,967,295 bytes";
    EXPECT_EQ(itemsOf(list), (std::vector<std::uint16_t>{7, 0, 0, 0}));
    // The four items present plus this count would wrap to 3 in 32 bits, so the sum has to be
    // checked without overflow. The source has only three values, so the refusal must also come
    // before it is read.
    EXPECT_FALSE(list.Append(kAbc.data(), 0xFFFFFFFFu));
    // Here the count fits 32 bits, but 0x80000003 items of two bytes do not fit the byte limit.
    EXPECT_FALSE(list.Insert(kAbc.data(), 1, 0x7FFFFFFFu));
    EXPECT_EQ(list.MaxIndex(), 4u);

    ASSERT_TRUE(list.ReDim(0));
    EXPECT_EQ(list.Memory(), nullptr);
}

// New items that are not overwritten at once must be cleared, even where the block is already
// large enough. The sevens left behind by the shrinking make a missed clearing visible.
TEST(VirtArray, ItemsAddedAreZeroUnlessCopiedOverAtOnce) {
    // A shrunk array keeps its block, and the bytes past its items, for the next growth.
    auto shrunkOverSevens = [](TListar& list) {
        fill(list, {7, 7, 7, 7, 7, 7, 7, 7});
        list.ReDim(2);
    };
    TListar assigned;
    shrunkOverSevens(assigned);
    TListar three;
    fill(three, {1, 2, 3});
    three.AssignTo(assigned);
    EXPECT_EQ(itemsOf(assigned), (std::vector<std::uint16_t>{1, 2, 3}));
    // Places 4 and 5 held sevens before the shrink, and the copy of three items did not touch
    // them.
    ASSERT_TRUE(assigned.ReDim(5));
    EXPECT_EQ(itemsOf(assigned), (std::vector<std::uint16_t>{1, 2, 3, 0, 0})) << "growth after a copy zeroes again";

    TListar appended;
    shrunkOverSevens(appended);
    ASSERT_TRUE(appended.Append(kAbc.data(), 1));
    ASSERT_TRUE(appended.Append(nullptr, 2));
    EXPECT_EQ(itemsOf(appended), (std::vector<std::uint16_t>{7, 7, 0xA, 0, 0})) << "appending no source adds zero items";
    // Grows once more over places 6 and 7, which still lie within the first eight sevens.
    ASSERT_TRUE(appended.ReDim(7));
    EXPECT_EQ(itemsOf(appended), (std::vector<std::uint16_t>{7, 7, 0xA, 0, 0, 0, 0}));
}

// An array without items can be created with such an item size; the size is only refused when the
// first item is asked for. ReDim(0) needs no block and still succeeds.
TEST(VirtArray, ReDimRefusesIllegalItemSizes) {
    for (std::uint32_t size : {0u, 1'000'001u}) {
        SCOPED_TRACE(size);
        TVirtArray array(0, size);
        try {
            array.ReDim(1);
            // Reached only if ReDim did not throw; without it the test would pass with no
            // exception at all.
            ADD_FAILURE() << "accepted";
        } catch (const platform::EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), "Illegal item size: " + std::to_string(size));
        }
        EXPECT_TRUE(array.ReDim(0));
    }
}

// 0x80000000 items of two bytes are 2^32 bytes, which is 0 in 32 bits. A constructor has no result
// to return, so the refusal is an exception, where ReDim on an existing array returns false.
TEST(VirtArray, CreateNeverClaimsMoreItemsThanItsBlockHolds) {
    EXPECT_THROW(TVirtArray(0x80000000u, 2), platform::EInOutError);
    EXPECT_THROW(TVirtArray(3, 0x80000000u), platform::EInOutError);
    const TVirtArray atLimit(1, 1000);
    EXPECT_EQ(atLimit.MemSize(), 1000u);
}

// The header is the item size and then the count, four bytes each with the low byte first: 2 and 3
// here. The items follow in the same byte order, so 0x0203 is stored as 3, 2.
TEST(VirtArray, ItemStreamHasAHeaderAndTheRawItems) {
    TListar list;
    fill(list, {1, 0x0203, 0xFFFF});
    EXPECT_EQ(saved(list), bytesOf({2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 3, 2, 0xFF, 0xFF}));

    TListar copy;
    // The list starts with an item of its own, to show that loading replaces and does not append.
    fill(copy, {9});
    platform::MemoryStream stream(saved(list));
    copy.LoadFromStream(stream);
    EXPECT_EQ(itemsOf(copy), itemsOf(list));
    // The load takes the 8 header bytes and 6 item bytes and nothing beyond them.
    EXPECT_EQ(stream.remaining(), 0u);
}

TEST(VirtArray, LoadingAnEmptyStreamEmptiesTheArray) {
    const std::vector<std::byte> empty = saved(TListar());
    // An empty array still writes its header, with a count of 0.
    EXPECT_EQ(empty.size(), 8u);
    TListar list;
    fill(list, {1, 2, 3});
    platform::MemoryStream stream(empty);
    list.LoadFromStream(stream);
    EXPECT_EQ(list.MaxIndex(), 0u);
    EXPECT_EQ(list.Memory(), nullptr);
}

TEST(VirtArray, LoadingAnotherItemSizeRaisesTypeMismatchAfterTheHeader) {
    // These items are four bytes wide, so the stored size of 4 does not match the list's 2.
    TLongListar longs(2);
    longs.PutData(1, -5);
    platform::MemoryStream stream(saved(longs));
    TListar list;
    fill(list, {1, 2, 3});
    try {
        list.LoadFromStream(stream);
        ADD_FAILURE() << "accepted";
    } catch (const core::ETypeMismatch& e) {
        EXPECT_STREQ(e.what(), "TVirtArray.LoadFromStream: The stored items have different size than this arrays items.");
    }
    // Only the header has been consumed when the exception leaves, and the list keeps its items.
    EXPECT_EQ(stream.position(), 8u);
    EXPECT_EQ(itemsOf(list), (std::vector<std::uint16_t>{1, 2, 3}));
}

// The count in the header is compared with the bytes that follow and with the size limit before
// the list is resized. A count of 4,294,967,295 would pass a check whose byte product wraps in 32
// bits.
TEST(VirtArray, StoredCountsAreCheckedBeforeAnythingChanges) {
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
    };
    const Case cases[] = {
        {"header cut short", bytesOf({2, 0, 0, 0, 3})},
        {"one item missing", bytesOf({2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 2, 0})},
        {"half an item missing", bytesOf({2, 0, 0, 0, 1, 0, 0, 0, 1})},
        {"count of 4,294,967,295", bytesOf({2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0})},
        {"count past the array's limit", bytesOf({2, 0, 0, 0, 0, 0, 0, 0x80, 1, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TListar list;
        fill(list, {4, 5});
        platform::MemoryStream stream(c.bytes);
        EXPECT_THROW(list.LoadFromStream(stream), platform::ParseError);
        EXPECT_EQ(itemsOf(list), (std::vector<std::uint16_t>{4, 5}));
    }
}

TEST(VirtArray, AssignCopiesOnlyBetweenArraysOfOneClassAndItemSize) {
    TListar source;
    fill(source, {1, 2, 3});
    TListar dest;
    fill(dest, {9});
    // Assign is the same copy as AssignTo, called from the receiving side.
    dest.Assign(source);
    EXPECT_EQ(itemsOf(dest), (std::vector<std::uint16_t>{1, 2, 3}));

    TLongListar longs(1);
    try {
        source.AssignTo(longs);
        ADD_FAILURE() << "accepted";
    } catch (const core::ETypeMismatch& e) {
        EXPECT_STREQ(e.what(), "TVirtArray.AssignTo: Destination object does not match this array.");
    }
    // Long and float items are both four bytes, so comparing sizes alone would let the bits of one
    // be taken for the other.
    TFloatListar floats(1);
    EXPECT_THROW(longs.AssignTo(floats), core::ETypeMismatch) << "same item size, another class";
    TVirtArray plain(0, 4);
    EXPECT_THROW(source.AssignTo(plain), core::ETypeMismatch) << "another item size";
    EXPECT_EQ(longs.MaxIndex(), 1u);

    TListar none;
    TLongListar noLongs;
    // The class is compared even when there is nothing to copy.
    EXPECT_THROW(none.AssignTo(noLongs), core::ETypeMismatch) << "empty arrays of two classes";
    none.AssignTo(dest);
    EXPECT_EQ(dest.MaxIndex(), 0u) << "an empty source empties the destination";
}

// The copy is returned through the base class, and the casts show that the derived class survived.
// The atom array repeats this with a larger item.
TEST(VirtArray, CloneKeepsTheClassAndTheItems) {
    TListar list;
    fill(list, {5, 6});
    std::unique_ptr<TVirtArray> copy = list.Clone();
    auto* asListar = dynamic_cast<TListar*>(copy.get());
    ASSERT_NE(asListar, nullptr);
    EXPECT_EQ(itemsOf(*asListar), (std::vector<std::uint16_t>{5, 6}));

    core::TAtomArray atoms(2);
    atoms.SetXCoor(2, 1.5);
    std::unique_ptr<TVirtArray> atomCopy = atoms.Clone();
    auto* asAtoms = dynamic_cast<core::TAtomArray*>(atomCopy.get());
    ASSERT_NE(asAtoms, nullptr);
    EXPECT_EQ(asAtoms->GetXCoor(2), 1.5);
}

// The arguments are the source array, the start in it, the start in the receiver and the count.
// The count is cut to the smaller remainder: from source item 3 two are left, and from receiver
// item 2 there is room for two.
TEST(VirtArray, BlockCopyClipsAgainstBothArrays) {
    TListar source;
    fill(source, {1, 2, 3, 4});
    TListar dest;
    fill(dest, {0, 0, 0});
    dest.BlockCopy(source, 3, 2, 10);
    EXPECT_EQ(itemsOf(dest), (std::vector<std::uint16_t>{0, 3, 4}));
    // Four source items are available, but the receiver has only place 3 left, so only the 1
    // arrives.
    dest.BlockCopy(source, 1, 3, 4);
    EXPECT_EQ(itemsOf(dest), (std::vector<std::uint16_t>{0, 3, 1})) << "never grows the receiver";
    // These two calls start past the end of the source and of the receiver, and neither changes
    // anything.
    dest.BlockCopy(source, 5, 1, 1);
    dest.BlockCopy(source, 1, 4, 1);
    EXPECT_EQ(itemsOf(dest), (std::vector<std::uint16_t>{0, 3, 1}));

    TListar self;
    fill(self, {1, 2, 3, 4});
    // Items 1 to 3 go one place up onto themselves. Copied forward one at a time, the first item
    // would spread and give 1, 1, 1, 1.
    self.BlockCopy(self, 1, 2, 3);
    EXPECT_EQ(itemsOf(self), (std::vector<std::uint16_t>{1, 1, 2, 3})) << "overlapping copy onto itself";

    TLongListar longs(2);
    EXPECT_THROW(dest.BlockCopy(longs, 1, 1, 1), core::ETypeMismatch);
}

// Bit n lies in item (n - 1) / 32 + 1 at position (n - 1) % 32. Bit 33 is thus the lowest bit of
// item 2 and bit 32 the highest of item 1.
TEST(VirtArray, BitsAreNumberedFromTheLeastSignificantBitOfItemOne) {
    TLongListar words(2);
    core::SetBitInVirtArray(&words, 33, true);
    EXPECT_EQ(words.GetData(2), 1);
    EXPECT_TRUE(core::GetBitInVirtArray(&words, 33));
    core::SetBitInVirtArray(&words, 32, true);
    EXPECT_EQ(static_cast<std::uint32_t>(words.GetData(1)), 0x80000000u);
    core::SetBitInVirtArray(&words, 33, false);
    EXPECT_EQ(words.GetData(2), 0);

    // Two items hold bits 1 to 64. Writes to 65, to 0 or without an array are ignored, and reading
    // there gives false.
    core::SetBitInVirtArray(&words, 65, true);
    core::SetBitInVirtArray(&words, 0, true);
    core::SetBitInVirtArray(nullptr, 1, true);
    EXPECT_FALSE(core::GetBitInVirtArray(&words, 65));
    EXPECT_FALSE(core::GetBitInVirtArray(&words, 0));
    EXPECT_FALSE(core::GetBitInVirtArray(nullptr, 1));
    EXPECT_EQ(words.GetData(2), 0);

    TListar shorts;
    // The bits are all set, so the false below comes from the item size and not from a cleared
    // bit.
    fill(shorts, {0xFFFF});
    EXPECT_FALSE(core::GetBitInVirtArray(&shorts, 1)) << "items of 2 bytes are no bit set";
}

// Knots 0, 1, 2, 3 with pieces P_k(t) = k + t/2 + t^2/4 + t^3/8.
struct Spline {
    TFloatListar X{4}, Y{4}, B{4}, C{4}, D{4};
    Spline() {
        // Knot k stands at x = k - 1, and t is the distance from it. The coefficients are powers
        // of two, so a float holds them exactly.
        for (std::uint32_t k = 1; k <= 4; ++k) {
            X.PutData(k, static_cast<float>(k - 1));
            Y.PutData(k, static_cast<float>(k));
            B.PutData(k, 0.5f);
            C.PutData(k, 0.25f);
            D.PutData(k, 0.125f);
        }
    }
    float integral(float from, float to) const { return TFloatListar::Integral(from, to, X, Y, B, C, D); }
};

// The whole numbers 1 + 2 + 3 give 6, and three times 1/4 + 1/12 + 1/32 gives 1.09375, together
// 7.09375.
TEST(FloatListarIntegral, OverAllKnotsIsTheExactIntegralOfThePieces) {
    const Spline s;
    // Each whole piece gives k + 1/4 + 1/12 + 1/32.
    EXPECT_FLOAT_EQ(s.integral(0, 3), 7.09375f);
    EXPECT_FLOAT_EQ(s.integral(3, 0), 7.09375f) << "the bounds are taken in either order";
}

// Four knots bound three pieces, and no piece starts at the last knot, so the fourth entry of the
// coefficient lists is not needed.
TEST(FloatListarIntegral, CoefficientsOfOnePieceFewerThanKnotsAreEnough) {
    Spline s;
    for (TFloatListar* list : {&s.Y, &s.B, &s.C, &s.D}) list->ReDim(3);
    EXPECT_FLOAT_EQ(s.integral(0, 3), 7.09375f);
}

// The result is exactly 0 when the interval leaves the knots on either side, when there are only
// two knots, or when the knots do not ascend at the start. A part of the interval that does lie
// within the knots is not integrated on its own: -1 to 2 gives 0 too.
TEST(FloatListarIntegral, GivesZeroWhereNoPieceCanBeFound) {
    struct Case {
        const char* name;
        std::vector<float> knots;
        float from, to;
    };
    const Case cases[] = {
        {"interval before the knots", {0, 1, 2, 3}, -1, 2},
        {"interval after the knots", {0, 1, 2, 3}, 1, 3.5f},
        {"two knots", {0, 1}, 0, 1},
        {"descending knots", {3, 2, 1, 0}, 0, 3},
        {"first two knots equal", {0, 0, 2, 3}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spline s;
        // Only the knots change; the four coefficient lists keep four items, so a zero result is
        // not due to missing coefficients.
        s.X.ReDim(static_cast<std::uint32_t>(c.knots.size()));
        for (std::uint32_t k = 1; k <= c.knots.size(); ++k) s.X.PutData(k, c.knots[k - 1]);
        EXPECT_EQ(s.integral(c.from, c.to), 0.0f);
    }
}

}  // namespace
