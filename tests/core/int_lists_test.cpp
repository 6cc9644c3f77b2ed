/*
 * Tests the two integer lists, one of 32-bit items that can also be read as floats and one of
 * 64-bit items that can also be read as doubles. Small helpers build a list, copy its items out
 * and catch its error text, so that a test can compare whole lists in one line. The set operations
 * are also run on random lists against a plain linear-search version, and sorting is tried on
 * orders and comparators that upset a quicksort. Stream tests fix the exact byte layout and
 * require a failed load to leave the list unchanged.
 */
#include "core/int_lists.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/string_table.h"

namespace core {
namespace {

std::vector<std::int32_t> itemsOf(const TInt32List& list) { return {list.items().begin(), list.items().end()}; }
// Gives doubles, which compare 0.0 and -0.0 as equal and NaN as unequal to itself. Tests that care
// about those values compare getAsInt64 or the sign bit instead.
std::vector<double> itemsOf(const TInt64List& list) { return {list.items().begin(), list.items().end()}; }

// Builds the list through Add, so its capacity follows the growth rule: three items leave a
// capacity of 4.
TInt32List int32List(std::initializer_list<std::int32_t> items) {
    TInt32List list;
    for (const std::int32_t item : items) list.Add(item);
    return list;
}

TInt64List int64List(std::initializer_list<double> items) {
    TInt64List list;
    for (const double item : items) list.Add(item);
    return list;
}

// Runs f and returns the message of the EListError it raises.
template <typename F> std::string listErrorOf(F f) {
    try {
        f();
    } catch (const platform::EListError& e) {
        return e.what();
    }
    // Returned when nothing was thrown, so a missing error shows up as a text mismatch.
    return "(no EListError)";
}

std::vector<std::byte> bytesOf(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (const int v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

TEST(Int32List, GrowsByTheStepsOfItsGrowthRule) {
    TInt32List list;
    std::vector<std::int32_t> capacities;
    for (int i = 0; i < 100; ++i) {
        list.Add(i);
        // Records a capacity only when it changes. The steps are +4 up to 12, then +16 up to 76,
        // then a quarter rounded down: 76 + 19 = 95 and 95 + 23 = 118.
        if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    EXPECT_EQ(list.Count(), 100);
    EXPECT_EQ(list.getAsLongint(99), 99);
}

TEST(Int32List, ErrorLoadsItsMessageFromTheStringTable) {
    // Error puts the number into the loaded text, and it can be called without a list.
    EXPECT_EQ(listErrorOf([] { TInt32List::Error(platform::strings::StageCaption, 7); }), "Стадия 7");
    EXPECT_EQ(listErrorOf([] { TInt64List::Error(platform::strings::StageCaption, -2); }), "Стадия -2");
}

TEST(Int32List, IndexCountAndCapacityErrorsNameTheValueAndChangeNothing) {
    TInt32List list = int32List({1, 2, 3});
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string message;
    };
    // The cases share one list of three items. Insert accepts index 3, which appends, so 4 is its
    // first bad index, while Delete already fails at 3. The count 536870912 is 2^29, which at 4
    // bytes an item makes 2^31 bytes, more than a signed 32-bit size can hold.
    const Case cases[] = {
        {"insert past the end", [&] { list.Insert(4, 9); }, "List index out of bounds (4)"},
        {"delete at count", [&] { list.Delete(3); }, "List index out of bounds (3)"},
        {"read at -1", [&] { list.getAsLongint(-1); }, "List index out of bounds (-1)"},
        {"exchange names the first bad index", [&] { list.Exchange(5, 7); }, "List index out of bounds (5)"},
        {"exchange second index", [&] { list.Exchange(0, 7); }, "List index out of bounds (7)"},
        {"move checks the new index first", [&] { list.Move(8, 9); }, "List index out of bounds (9)"},
        {"move then the current one", [&] { list.Move(8, 0); }, "List index out of bounds (8)"},
        {"negative count", [&] { list.SetCount(-1); }, "List count out of bounds (-1)"},
        {"count above the limit", [&] { list.SetCount(536870912); }, "List count out of bounds (536870912)"},
        {"capacity below count", [&] { list.SetCapacity(2); }, "List capacity out of bounds (2)"},
        {"capacity above the limit", [&] { list.SetCapacity(536870912); }, "List capacity out of bounds (536870912)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listErrorOf(c.call), c.message);
        // Checked after each case, so a call that changes the list before it throws is caught
        // under its own name.
        EXPECT_EQ(itemsOf(list), (std::vector<std::int32_t>{1, 2, 3}));
    }
    TInt32List empty;
    EXPECT_EQ(listErrorOf([&] { empty.FirstLongint(); }), "List index out of bounds (0)");
    // The last index is Count - 1, so an empty list reports -1 here and 0 for the first item.
    EXPECT_EQ(listErrorOf([&] { empty.LastLongint(); }), "List index out of bounds (-1)");
    TInt64List empty64;
    EXPECT_EQ(listErrorOf([&] { empty64.LastDouble(); }), "List index out of bounds (-1)");
    // 2^28 items of 8 bytes reach the same 2^31 bytes as 2^29 items of 4 bytes, hence the lower
    // limit.
    EXPECT_EQ(listErrorOf([&] { empty64.SetCount(268435456); }), "List count out of bounds (268435456)");
}

TEST(Int32List, EditsKeepTheOtherItemsInOrder) {
    TInt32List list = int32List({10, 20, 30});
    list.Insert(3, 40);  // at Count: appends
    list.Insert(0, 5);
    EXPECT_EQ(itemsOf(list), (std::vector<std::int32_t>{5, 10, 20, 30, 40}));
    // The new index is the item's final position: taking out 5 leaves 10, 20, 30, 40, and putting
    // it back at index 3 gives 10, 20, 30, 5, 40.
    list.Move(0, 3);
    EXPECT_EQ(itemsOf(list), (std::vector<std::int32_t>{10, 20, 30, 5, 40}));
    list.Move(4, 1);
    EXPECT_EQ(itemsOf(list), (std::vector<std::int32_t>{10, 40, 20, 30, 5}));
    list.Exchange(0, 4);
    EXPECT_EQ(itemsOf(list), (std::vector<std::int32_t>{5, 40, 20, 30, 10}));
    EXPECT_EQ(list.Remove(20), 2);
    EXPECT_EQ(list.Remove(99), -1);
    EXPECT_EQ(list.Extract(40), 40);
    // A missing item gives 0, which a caller cannot tell from an extracted zero; Remove and its -1
    // make the difference visible.
    EXPECT_EQ(list.Extract(77), 0);
    EXPECT_EQ(itemsOf(list), (std::vector<std::int32_t>{5, 30, 10}));
    // Three Adds and the first Insert fit in a capacity of 4, and the fifth item raised it to 8.
    EXPECT_EQ(list.Capacity(), 8);  // deleting never shrinks the storage
}

TEST(Int32List, CountGrowsWithZerosAndClearFreesTheStorage) {
    TInt32List list = int32List({7, 8, 9});
    list.SetCount(1);
    // Growing again must not bring back the old 8 and 9, so the slots past the first item have to
    // be zeroed.
    list.SetCount(5);
    EXPECT_EQ(itemsOf(list), (std::vector<std::int32_t>{7, 0, 0, 0, 0}));
    // A count beyond the capacity sets the capacity to exactly that count; the growth steps apply
    // to single additions.
    list.SetCount(20);
    EXPECT_EQ(list.Capacity(), 20);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(Int32List, PackDropsZeroItemsOnly) {
    TInt32List list = int32List({0, 7, 0, 9});
    list.Pack();
    EXPECT_EQ(itemsOf(list), (std::vector<std::int32_t>{7, 9}));
    // -0.0 has a sign bit, so its bytes are not all zero.
    TInt64List doubles = int64List({0.0, -0.0, 2.5, 0.0});
    doubles.Pack();
    ASSERT_EQ(doubles.Count(), 2);
    EXPECT_TRUE(std::signbit(doubles.getAsDouble(0)));
    EXPECT_EQ(doubles.getAsDouble(1), 2.5);
}

TEST(Int32List, SingleViewKeepsTheBits) {
    TInt32List list;
    list.AddSingle(1.5f);
    // The float argument selects the overload that stores the bit pattern, so the sign of -0.0
    // survives in the 32-bit item.
    list.Insert(0, -0.0f);
    EXPECT_EQ(list.getAsLongint(1), std::bit_cast<std::int32_t>(1.5f));
    EXPECT_EQ(list.LastSingle(), 1.5f);
    // Searched by bits: -0.0 is not 0.0 here, unlike in a TInt64List.
    EXPECT_EQ(list.IndexOf(0.0f), -1);
    EXPECT_EQ(list.IndexOf(-0.0f), 0);
    EXPECT_EQ(list.Extract(1.5f), 1.5f);
    EXPECT_EQ(list.Count(), 1);
}

TEST(Int64List, SearchesAsDoublesButKeepsInt64Bits) {
    TInt64List list = int64List({1.0, 0.0, 3.0});
    EXPECT_EQ(list.IndexOf(-0.0), 1);
    // NaN equals nothing, itself included, so a search by double value can never find it.
    EXPECT_EQ(list.IndexOf(std::nan("")), -1);
    const std::int64_t bits = std::bit_cast<std::int64_t>(-0.0);
    EXPECT_EQ(list.IndexOf(bits), 1);  // -0.0 spelled as an Int64 still finds 0.0
    // This is the bit pattern of a signalling NaN. A trip through floating-point arithmetic could
    // set its quiet bit, so the list has to keep the 64 bits untouched.
    list.Add(std::int64_t{0x7ff0'0000'0000'0001});
    EXPECT_EQ(list.LastInt64(), 0x7ff0'0000'0000'0001);
    EXPECT_EQ(list.Extract(std::bit_cast<std::int64_t>(3.0)), std::bit_cast<std::int64_t>(3.0));
    EXPECT_EQ(list.Count(), 3);
}

TEST(Int32List, SortsWithTheCallersComparison) {
    TInt32List list = int32List({5, -3, 9, 0, 9, -3, 2});
    // The comparison returns a negative number when its first argument belongs first, so swapping
    // the two tests, as the next sort does, reverses the order.
    list.Sort([](std::int32_t a, std::int32_t b) { return a < b ? -1 : a > b ? 1 : 0; });
    EXPECT_EQ(itemsOf(list), (std::vector<std::int32_t>{-3, -3, 0, 2, 5, 9, 9}));
    list.Sort([](std::int32_t a, std::int32_t b) { return b < a ? -1 : b > a ? 1 : 0; });
    EXPECT_EQ(itemsOf(list), (std::vector<std::int32_t>{9, 9, 5, 2, 0, -3, -3}));
    TInt32List empty;
    empty.Sort([](std::int32_t, std::int32_t) -> int {
        ADD_FAILURE() << "called on an empty list";
        return 0;
    });
}

// Runs f on a thread with a small stack (256 KiB): deep recursion fails there at once.
void runOnSmallStack(const std::function<void()>& f) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create takes,
    // so f travels through the void pointer. Passing its address is fine because the join below
    // keeps f alive until the thread has ended.
    const auto run = [](void* call) -> void* {
        (*static_cast<const std::function<void()>*>(call))();
        return nullptr;
    };
    // ASSERT_EQ returns from this function on failure, so the join never sees a thread that was
    // not started.
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&f)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Values that put the largest item of every range in its middle, so that each split leaves one
// item on the right: a quicksort that always recurses into the left side goes n levels deep.
std::vector<std::int32_t> maximumInTheMiddle(int n) {
    // Plays the sort backwards: slots[i] tells which original position holds the item that sits at
    // i after the swaps made so far. For n = 4 the result is 1, 3, 0, 2. Its maximum 3 is at index
    // 3 / 2 = 1, and once that is swapped to the end, the remaining 1, 2, 0 has its maximum in the
    // middle again.
    std::vector<int> slots(static_cast<std::size_t>(n));
    std::iota(slots.begin(), slots.end(), 0);
    std::vector<std::int32_t> values(static_cast<std::size_t>(n));
    for (int right = n - 1; right >= 0; --right) {
        const int middle = right / 2;
        values[static_cast<std::size_t>(slots[static_cast<std::size_t>(middle)])] = right;
        std::swap(slots[static_cast<std::size_t>(middle)], slots[static_cast<std::size_t>(right)]);
    }
    return values;
}

// With one level per item, 20,000 levels would have about 13 bytes of the 256 KiB each, far less
// than a stack frame needs. The sort therefore passes only if its depth stays well below the item
// count. A failure here is a crash of the test process, not a failed expectation.
TEST(Int32List, SortOfAnAdverseOrderStaysShallow) {
    const std::vector<std::int32_t> values = maximumInTheMiddle(20'000);
    TInt32List list;
    for (const std::int32_t v : values) list.Add(v);
    runOnSmallStack([&] { list.Sort([](std::int32_t a, std::int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }); });
    std::vector<std::int32_t> expected(values.size());
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(itemsOf(list), expected);
}

TEST(Int32List, SortsAMillionItemsOfCommonShapes) {
    constexpr int n = 1'000'000;
    std::mt19937 random(7);
    // Shape 0 is already ascending, shape 1 runs down from n to 1, and shape 2 has only 16
    // distinct values. These are the orders in which a poor pivot or a poor treatment of equal
    // items turns a million items into quadratic time.
    for (int shape = 0; shape < 3; ++shape) {
        SCOPED_TRACE(shape);
        TInt32List list;
        // Sets the count first because setAsLongint writes to an existing index and does not
        // append.
        list.SetCount(n);
        for (int i = 0; i < n; ++i)
            list.setAsLongint(i, shape == 0 ? i : shape == 1 ? n - i : static_cast<std::int32_t>(random() % 16));
        std::vector<std::int32_t> expected = itemsOf(list);
        std::sort(expected.begin(), expected.end());
        list.Sort([](std::int32_t a, std::int32_t b) { return a < b ? -1 : a > b ? 1 : 0; });
        EXPECT_EQ(itemsOf(list), expected);
    }
}

TEST(Int32List, SortSurvivesAnInconsistentComparator) {
    TInt32List list = int32List({4, 1, 3, 2, 5, 0});
    // These comparators call each item smaller, then larger, than any other, itself included. A
    // scan that relies on the comparator alone to stop would run off the ends of the storage, so
    // no particular order is expected, only that the items survive.
    list.Sort([](std::int32_t, std::int32_t) { return -1; });
    list.Sort([](std::int32_t, std::int32_t) { return 1; });
    std::vector<std::int32_t> items = itemsOf(list);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));  // a permutation, nothing lost
}

TEST(Int32List, SetOperationsGiveTheDocumentedLists) {
    const TInt32List b = int32List({5, 2, 4});
    struct Case {
        TListAssignOp op;
        std::vector<std::int32_t> expected;
    };
    // Starting from 1, 2, 3, laOr and laXor append the source's missing items in source order,
    // while laDestUnique gives them in reverse: 4, 5. A value outside the enumeration leaves the
    // list as it was.
    const Case cases[] = {
        {laCopy, {5, 2, 4}},
        {laAnd, {2}},
        {laOr, {1, 2, 3, 5, 4}},
        {laXor, {1, 3, 5, 4}},
        {laSrcUnique, {1, 3}},
        {laDestUnique, {4, 5}},
        {static_cast<TListAssignOp>(9), {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        TInt32List list = int32List({1, 2, 3});
        list.Assign(b, c.op);
        EXPECT_EQ(itemsOf(list), c.expected);
    }
    TInt32List list = int32List({9, 9});
    list.Assign(int32List({1, 2, 3}), laOr, &b);  // first a copy of A, then B's missing items
    EXPECT_EQ(itemsOf(list), (std::vector<std::int32_t>{1, 2, 3, 5, 4}));
}

TEST(Int32List, SetOperationsWithItselfReadASnapshot) {
    TInt32List list = int32List({3, 1, 3});
    list.Assign(list, laCopy);
    EXPECT_EQ(itemsOf(list), (std::vector<std::int32_t>{3, 1, 3}));
    // Source and target are the same object. Since each item is in both, xor leaves nothing.
    list.Assign(list, laXor);
    EXPECT_EQ(list.Count(), 0);
    list = int32List({3, 1});
    // The target is also the second operand. Copying 1, 4 into it first would overwrite the 3 and
    // 1 still to be read, and the 3 would be lost, so its old items must be kept aside.
    list.Assign(int32List({1, 4}), laOr, &list);
    EXPECT_EQ(itemsOf(list), (std::vector<std::int32_t>{1, 4, 3}));
}

// The set operations as the linear-search algorithm states them: the reference for the hashed ones.
template <typename List> void referenceAssign(List& list, const List& source, TListAssignOp op) {
    // Searches with the list's own IndexOf, so the reference inherits its equality: bits for
    // 32-bit items, double values for the 64-bit list.
    const auto contains = [](const List& l, auto item) { return l.IndexOf(item) >= 0; };
    switch (op) {
        case laAnd:
            // Goes from the end because a deletion shifts only the items behind it, which have
            // been visited already.
            for (int i = list.Count() - 1; i >= 0; --i)
                if (!contains(source, list.items()[i])) list.Delete(i);
            break;
        case laOr: {
            const int n = source.Count();
            // The list is searched again after each addition, so an item that occurs twice in the
            // source is added once.
            for (int i = 0; i < n; ++i)
                if (!contains(list, source.items()[i])) list.Add(source.items()[i]);
            break;
        }
        case laXor: {
            // The source's own items must be gathered before the deletion below. Afterwards the
            // common items would be gone from the list and would look as if only the source had
            // them. Duplicates in the source are kept, since the list does not change while they
            // are gathered.
            List collected;
            for (int i = 0; i < source.Count(); ++i)
                if (!contains(list, source.items()[i])) collected.Add(source.items()[i]);
            for (int i = list.Count() - 1; i >= 0; --i)
                if (contains(source, list.items()[i])) list.Delete(i);
            for (int i = 0; i < collected.Count(); ++i) list.Add(collected.items()[i]);
            break;
        }
        case laSrcUnique:
            for (int i = list.Count() - 1; i >= 0; --i)
                if (contains(source, list.items()[i])) list.Delete(i);
            break;
        case laDestUnique: {
            List collected;
            // Walking backwards produces the reversed order that the table of expected lists
            // shows: 5, 2, 4 against 1, 2, 3 gives 4, 5.
            for (int i = source.Count() - 1; i >= 0; --i)
                if (!contains(list, source.items()[i])) collected.Add(source.items()[i]);
            list = collected;
            break;
        }
        default: break;
    }
}

TEST(Int32List, SetOperationsMatchTheLinearSearchOnRandomLists) {
    // The fixed seed makes a failing round repeatable, and the trace below names the round and the
    // operation.
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        TInt32List a, b;
        const int range = 1 + static_cast<int>(random() % 40);  // small ranges give many duplicates
        // The length is drawn once, in the loop's initializer, and lies between 0 and 59, so empty
        // lists can take part too.
        for (int i = static_cast<int>(random() % 60); i > 0; --i) a.Add(static_cast<std::int32_t>(random() % range));
        for (int i = static_cast<int>(random() % 60); i > 0; --i) b.Add(static_cast<std::int32_t>(random() % range));
        for (const TListAssignOp op : {laAnd, laOr, laXor, laSrcUnique, laDestUnique}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " op " << static_cast<int>(op));
            TInt32List hashed = a, reference = a;
            hashed.Assign(b, op);
            referenceAssign(reference, b, op);
            EXPECT_EQ(itemsOf(hashed), itemsOf(reference));
        }
    }
}

// Double equality is hard on a hashed search: 0.0 and -0.0 have different bits but must match, and
// NaN must not match even its own bits. So laAnd drops each NaN of the list, and laOr appends each
// NaN of the source, repeated ones included.
TEST(Int64List, SetOperationsMatchTheLinearSearchWithSignedZerosAndNaNs) {
    std::mt19937 random(13);
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, std::nan(""), 1e300, -2.25};
    for (int round = 0; round < 200; ++round) {
        TInt64List a, b;
        for (int i = static_cast<int>(random() % 30); i > 0; --i) a.Add(values[random() % std::size(values)]);
        for (int i = static_cast<int>(random() % 30); i > 0; --i) b.Add(values[random() % std::size(values)]);
        for (const TListAssignOp op : {laAnd, laOr, laXor, laSrcUnique, laDestUnique}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " op " << static_cast<int>(op));
            TInt64List hashed = a, reference = a;
            hashed.Assign(b, op);
            referenceAssign(reference, b, op);
            // Compare bits: the lists must hold the same items, signs of zeros and NaNs included.
            ASSERT_EQ(hashed.Count(), reference.Count());
            for (int i = 0; i < hashed.Count(); ++i) EXPECT_EQ(hashed.getAsInt64(i), reference.getAsInt64(i)) << "item " << i;
        }
    }
}

TEST(Int64List, AndKeepsZeroWhenTheSourceHasMinusZero) {
    TInt64List list = int64List({0.0, 1.0});
    // The two zeros match, but the item that stays is the list's own 0.0 and not the source's
    // -0.0.
    list.Assign(int64List({-0.0}), laAnd);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_FALSE(std::signbit(list.getAsDouble(0)));
}

TEST(IntLists, AssignListTakesPointerSizedValues) {
    // The same 32 bits are read as signed for the 32-bit list, giving -1, and as unsigned for the
    // doubles, giving 4294967295.
    const std::uint32_t values[] = {1, 0xFFFFFFFFu};
    TInt32List ints;
    ints.AssignList(values);
    EXPECT_EQ(itemsOf(ints), (std::vector<std::int32_t>{1, -1}));
    TInt64List doubles;
    doubles.AssignList(values);
    EXPECT_EQ(itemsOf(doubles), (std::vector<double>{1.0, 4294967295.0}));
}

TEST(IntLists, StreamFormRoundTripsAndEmptyIsFourZeroBytes) {
    platform::MemoryStream empty;
    TInt32List().saveToStream(empty);
    EXPECT_EQ(std::vector<std::byte>(empty.data().begin(), empty.data().end()), bytesOf({0, 0, 0, 0}));

    const TInt32List ints = int32List({1, -2, 0x01020304});
    platform::MemoryStream stream;
    ints.saveToStream(stream);
    // The form is a 4-byte count followed by the raw items, low byte first: -2 becomes FE FF FF FF
    // and 0x01020304 becomes 04 03 02 01.
    EXPECT_EQ(std::vector<std::byte>(stream.data().begin(), stream.data().end()),
              bytesOf({3, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}));
    stream.seek(0);
    // Starts with an item of its own to show that loading replaces the contents and does not
    // append.
    TInt32List loaded = int32List({9});
    loaded.loadFromStream(stream);
    EXPECT_EQ(itemsOf(loaded), itemsOf(ints));

    const TInt64List doubles = int64List({1.0, -0.0});
    platform::MemoryStream stream64;
    doubles.saveToStream(stream64);
    // 1.0 is 0x3FF0000000000000, so its last two bytes are F0 3F; -0.0 has only its top bit set,
    // the closing 0x80.
    EXPECT_EQ(std::vector<std::byte>(stream64.data().begin(), stream64.data().end()),
              bytesOf({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x80}));
    stream64.seek(0);
    TInt64List loaded64;
    loaded64.loadFromStream(stream64);
    EXPECT_EQ(loaded64.getAsInt64(1), std::bit_cast<std::int64_t>(-0.0));
}

TEST(IntLists, BadStreamsRaiseAndLeaveTheListAsItWas) {
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
        bool countError;  // EListError (count out of bounds) rather than a format error
    };
    // A count outside the list's range is a list error, while an acceptable count with too few
    // bytes behind it is a format error. The third case announces 0x0FFFFFFF = 268435455 items and
    // supplies 4 bytes, enough for one.
    const Case cases[] = {
        {"count cut short", bytesOf({2, 0}), false},
        {"items cut short", bytesOf({2, 0, 0, 0, 1, 0, 0, 0, 2, 0}), false},
        {"count far beyond the data", bytesOf({0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3, 4}), false},
        {"negative count", bytesOf({0xFF, 0xFF, 0xFF, 0xFF}), true},
        {"count above the limit", bytesOf({0x00, 0x00, 0x00, 0x20}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TInt32List list = int32List({4, 5, 6});
        const std::int32_t capacity = list.Capacity();
        platform::MemoryStream stream(c.bytes);
        if (c.countError) EXPECT_THROW(list.loadFromStream(stream), platform::EListError);
        else EXPECT_THROW(list.loadFromStream(stream), platform::ParseError);
        EXPECT_EQ(itemsOf(list), (std::vector<std::int32_t>{4, 5, 6}));
        // An unchanged capacity shows that the storage was not resized for items that never came.
        EXPECT_EQ(list.Capacity(), capacity);
    }
    // Four items' worth of bytes hold only two 8-byte items.
    TInt64List doubles = int64List({1.0});
    platform::MemoryStream stream(bytesOf({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_THROW(doubles.loadFromStream(stream), platform::ParseError);
    EXPECT_EQ(itemsOf(doubles), (std::vector<double>{1.0}));
    // The limit of a TInt64List is lower: 2^28 items.
    platform::MemoryStream over(bytesOf({0x00, 0x00, 0x00, 0x10}));
    EXPECT_EQ(listErrorOf([&] { doubles.loadFromStream(over); }), "List count out of bounds (268435456)");
}

}  // namespace
}  // namespace core
