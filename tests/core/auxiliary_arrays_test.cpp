/*
 * Checks how tables numbered from 1 keep their bounds: a matrix of flags, bond connections per
 * atom, scalar lists, and the test for lists made of ones. An index or value outside the range is
 * ignored instead of landing on a neighbouring field, and a change of size that finds no storage
 * leaves the old dimensions. Several tests therefore look at the raw record or memory beside the
 * getters.
 */
#include "core/auxiliary_arrays.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/errors.h"

namespace {

using core::TBondConnection;
using core::TEqualMatrix;
using core::TListar;

TEST(EqualMatrix, ChangeIndexesKeepsTheLargerStorageAllFalse) {
    TEqualMatrix matrix(10, 10);
    matrix.PutData(10, 10, true);
    matrix.PutData(1, 1, true);
    // 3 x 4 needs 12 cells, so the 100 already there are kept, and those beyond the 12 in use are
    // cleared as well.
    matrix.ChangeIndexes(3, 4);
    EXPECT_EQ(matrix.MaxIndex(), 100u);
    EXPECT_EQ(matrix.Index1Max(), 3);
    EXPECT_EQ(matrix.Index2Max(), 4);
    for (std::uint32_t k = 1; k <= 100; ++k) EXPECT_EQ(matrix.Memory()[k - 1], std::byte{0}) << "cell " << k;

    matrix.PutData(2, 1, true);
    // (2 - 1) * 4 + 1 = 5, counted from 1, so the flag sits at memory index 4.
    EXPECT_EQ(matrix.Memory()[4], std::byte{1}) << "cell (2, 1) of a 3 x 4 matrix is item 5";
    EXPECT_TRUE(matrix.GetData(2, 1));
    EXPECT_FALSE(matrix.GetData(1, 2));

    matrix.ChangeIndexes(12, 12);
    EXPECT_EQ(matrix.MaxIndex(), 144u);
    EXPECT_FALSE(matrix.GetData(2, 1));
}

TEST(EqualMatrix, RefusesMoreCellsThanOneBlockHolds) {
    // 70,000 x 70,000 is 4,900,000,000 cells, more than a 32-bit number counts. The constructor
    // throws, while ChangeIndexes below returns and leaves the 2 x 2 matrix.
    EXPECT_THROW(TEqualMatrix(70000, 70000), platform::EInOutError);
    TEqualMatrix matrix(2, 2);
    matrix.ChangeIndexes(70000, 70000);
    EXPECT_EQ(matrix.Index1Max(), 2) << "dimensions without storage are not taken";
    EXPECT_EQ(matrix.MaxIndex(), 4u);
}

TEST(EqualMatrix, CloneAddressesCellsAlike) {
    TEqualMatrix matrix(2, 3);
    matrix.PutData(2, 3, true);
    const std::unique_ptr<core::TVirtArray> copy = matrix.Clone();
    // The copy comes back as its base type; the cast shows that the derived class, and with it the
    // column count used for addressing, was copied too.
    const auto* asMatrix = dynamic_cast<const TEqualMatrix*>(copy.get());
    ASSERT_NE(asMatrix, nullptr);
    EXPECT_EQ(asMatrix->Index2Max(), 3);
    EXPECT_TRUE(asMatrix->GetData(2, 3));
}

TEST(BondConnection, PutNBGrowsTheTableWithEmptyEntries) {
    TBondConnection table(10);
    table.PutNB(12, 1);
    EXPECT_EQ(table.MaxIndex(), 12u);
    EXPECT_EQ(table.GetNB(12), 1);
    EXPECT_EQ(table.GetNB(11), 0) << "the entry grown over is empty";
    EXPECT_EQ(table.GetBN(11, 1), 0);

    table.PutNB(1, 3);
    // 21 is beyond the accepted counts: it neither replaces the 3 nor makes the table grow to 30
    // entries.
    table.PutNB(1, 21);
    table.PutNB(30, 21);
    EXPECT_EQ(table.GetNB(1), 3);
    EXPECT_EQ(table.MaxIndex(), 12u);
}

TEST(BondConnection, BondEntriesAreNumberedFromOneAndNeverZero) {
    TBondConnection table(1);
    table.PutBN(1, 3, 7);
    table.PutBN(1, 3, 0);
    table.PutBN(1, 21, 5);
    table.PutBN(1, 0, 5);
    const core::TSingleBondConnection entry = table.GetData(1);
    EXPECT_EQ(entry.BN[2], 7);
    EXPECT_EQ(entry.NB, 0) << "entry 0 would land on the count";
    EXPECT_EQ(table.GetBN(1, 3), 7);
    EXPECT_EQ(table.GetBN(1, 21), 0);
}

TEST(Scalar, ListEntriesOutsideOneToFiftyAreIgnored) {
    core::TScalar scalars(1);
    // Entry 50 is the last and sits at index 49; the two calls after it miss the range by one at
    // either end.
    scalars.SetRef(1, 50, 4);
    scalars.SetRel(1, 51, 9);
    scalars.SetScalar(1, 0, 9);
    const core::TSingleScalar entry = scalars.GetData(1);
    EXPECT_EQ(entry.Ref[49], 4);
    EXPECT_EQ(entry.Scalar[0], 0) << "Rel entry 51 would land on the next list";
    EXPECT_EQ(entry.Rel[49], 0) << "Scalar entry 0 would land on the list before";
    EXPECT_EQ(scalars.GetRel(1, 51), 0);
}

TEST(ListarsAllOnes, TellsWhetherEveryCountedEntryIsOne) {
    TListar ones(3), mixed(3);
    for (std::uint32_t k = 1; k <= 3; ++k) {
        ones.PutData(k, 1);
        mixed.PutData(k, 1);
    }
    mixed.PutData(3, 2);
    struct Case {
        const char* name;
        const TListar& list1;
        const TListar& list2;
        std::uint16_t count1, count2;
        bool result;
    };
    // mixed holds 1, 1, 2: a second count of 2 stops before the 2 and passes, while a count of 3
    // reaches it and fails. A zero count fails for the first list but not for the second.
    const Case cases[] = {
        {"no first count", ones, ones, 0, 3, false},          {"all ones", ones, ones, 3, 3, true},
        {"second list not counted", ones, mixed, 3, 0, true}, {"second list only partly counted", ones, mixed, 3, 2, true},
        {"second list has a 2", ones, mixed, 3, 3, false},    {"first list has a 2", mixed, ones, 3, 3, false},
        {"count past the list", ones, ones, 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::ListarsAllOnes(c.list1, c.list2, c.count1, c.count2), c.result);
    }
}

}  // namespace
