/*
 * Checks the bond table: the defaults of new bonds, the ranges its setters accept, and the lookups
 * by bond type and atom. Bonds and their two ends are numbered from 1. The type, special and
 * stereo setters replace a value out of range by a default, whereas SetAtomNumber ignores a wrong
 * end or atom 0 and keeps what was stored.
 */
#include "core/bond_array.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"

namespace {

using core::TBondArray;
using core::TSingleBond;

TEST(BondArray, NewBondsAreNumberedSingleBondsWithoutColour) {
    const TBondArray bonds(3);
    for (std::uint32_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const TSingleBond bond = bonds.GetData(k);
        EXPECT_EQ(bond.TB, 1);
        EXPECT_EQ(bond.AT[0], 0);
        EXPECT_EQ(bond.AT[1], 0);
        EXPECT_EQ(bond.BEnumerator, k);
        EXPECT_EQ(bond.BColor, 0xFFFFFFFFu);
    }
}

TEST(BondArray, SettersReplaceValuesOutOfRange) {
    struct Case {
        const char* name;
        // The setters take an int, so a value out of range reaches them without being narrowed
        // first.
        void (TBondArray::*set)(std::uint32_t, int);
        std::uint8_t (TBondArray::*get)(std::uint32_t) const;
        int value, stored;
    };
    const Case cases[] = {
        {"type 0", &TBondArray::SetBondType, &TBondArray::GetBondType, 0, 1},
        {"type 12", &TBondArray::SetBondType, &TBondArray::GetBondType, 12, 1},
        {"type 11", &TBondArray::SetBondType, &TBondArray::GetBondType, 11, 11},
        {"special 7", &TBondArray::SetSpecial, &TBondArray::GetSpecial, 7, 0},
        {"special 6", &TBondArray::SetSpecial, &TBondArray::GetSpecial, 6, 6},
        {"stereo 4", &TBondArray::SetStereo, &TBondArray::GetStereo, 4, 0},
        {"stereo 2", &TBondArray::SetStereo, &TBondArray::GetStereo, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBondArray bonds(1);
        // The starting values differ from the fallbacks, so a setter that merely ignored the value
        // would be caught: type 12 must turn the 2 into 1, not leave it.
        bonds.SetBondType(1, 2);
        bonds.SetSpecial(1, 3);
        bonds.SetStereo(1, 1);
        (bonds.*c.set)(1, c.value);
        EXPECT_EQ((bonds.*c.get)(1), c.stored);
    }
}

TEST(BondArray, AtomNumbersTakeEndsOneAndTwoOnly) {
    TBondArray bonds(1);
    bonds.SetAtomNumber(1, 1, 4);
    bonds.SetAtomNumber(1, 2, 9);
    bonds.SetAtomNumber(1, 3, 5);
    bonds.SetAtomNumber(1, 1, 0);
    bonds.SetAtomNumber(1, 0, 5);
    const TSingleBond bond = bonds.GetData(1);
    EXPECT_EQ(bond.AT[0], 4);
    EXPECT_EQ(bond.AT[1], 9);
    EXPECT_EQ(bond.DB, 0) << "end 3 would land on the cyclic value";
    EXPECT_EQ(bonds.GetAtomNumber(1, 0), 0);
    EXPECT_EQ(bonds.GetAtomNumber(1, 3), 0);
}

TEST(BondArray, OppositeAtomIsTheOtherEnd) {
    TBondArray bonds(1);
    bonds.SetAtomNumber(1, 1, 3);
    bonds.SetAtomNumber(1, 2, 7);
    EXPECT_EQ(bonds.getOppositeAtomNo(1, 3), 7);
    EXPECT_EQ(bonds.getOppositeAtomNo(1, 7), 3);
    // Caught by hand because the message is checked too; a call that returns is reported as a
    // failure.
    try {
        bonds.getOppositeAtomNo(1, 5);
        ADD_FAILURE() << "accepted";
    } catch (const platform::EInOutError& e) {
        EXPECT_STREQ(e.what(), "Atom 5 does not belong to the bond 1.");
    }
}

TEST(BondArray, ValenceFoldsExtendedTypeCodes) {
    // The last digit alone does not decide: 52 counts like 2 and 61 like 1, but 14 gives 3 where 4
    // gives 1. Codes such as 35 and -1 give 0.
    const std::pair<int, int> cases[] = {{0, 0},  {1, 1},  {2, 2},  {3, 3},  {4, 1},  {5, 1},  {6, 0},
                                         {7, 0},  {8, 0},  {9, 1},  {10, 1}, {11, 1}, {14, 3}, {59, 1},
                                         {56, 0}, {61, 1}, {52, 2}, {24, 2}, {35, 0}, {-1, 0}};
    for (const auto& [type, valence] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(TBondArray::GetValence(type), valence);
    }
}

TEST(BondArray, ClearColorResetsEveryBond) {
    TBondArray bonds(2);
    bonds.SetBColor(1, 0xFF);
    // 0 is a stored colour here and must be reset too; all ones stands for no colour.
    bonds.SetBColor(2, 0);
    bonds.ClearColor();
    EXPECT_EQ(bonds.GetBColor(1), 0xFFFFFFFFu);
    EXPECT_EQ(bonds.GetBColor(2), 0xFFFFFFFFu);
}

}  // namespace
