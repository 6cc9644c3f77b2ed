/*
 * Checks the bracket table: the defaults of a new bracket, the fixed table of bracket types, and
 * the setters for the two bond places of a bracket. Brackets and their entries count from 1, while
 * the arrays in the record count from 0.
 */
#include "core/bracket_array.h"

#include <gtest/gtest.h>

namespace {

using core::TBracketArray;

TEST(BracketArray, NewBracketsAreSruLabelledN) {
    const TBracketArray brackets(2);
    const core::TSingleBracket bracket = brackets.GetData(2);
    EXPECT_EQ(bracket.BTYPE, 16);
    EXPECT_EQ(bracket.UTYPE, 1);
    // 110 is the character code of n, the abbreviation that the type table gives for type 16.
    EXPECT_EQ(bracket.GroupNo, 110);
    EXPECT_EQ(bracket.BOND1[0], 0);
    EXPECT_EQ(bracket.BOND2[1], 0);
}

TEST(BracketArray, TypeTableGivesNothingOutsideItsTypes) {
    struct Case {
        int type;
        const char* description;
        const char* abbreviation;
        bool polymer;
    };
    // Types 0 and 17 lie just outside the table and give empty texts and no polymer.
    const Case cases[] = {
        {0, "", "", false},        {1, "anypolymer", "any", true},     {4, "copolymer,alternating", "alt", true},
        {8, "generic", "", false}, {15, "multiply group", "#", false}, {16, "SRU", "n", true},
        {17, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(TBracketArray::GetBracketDescription(c.type), c.description);
        EXPECT_EQ(TBracketArray::GetBracketAbbreviation(c.type), c.abbreviation);
        EXPECT_EQ(TBracketArray::GetBracketIsPolymer(c.type), c.polymer);
    }
}

TEST(BracketArray, PlacesTakeEntriesOneAndTwoAndNoAtomZero) {
    TBracketArray brackets(1);
    brackets.SetBond1(1, 1, 3);
    brackets.SetBond1(1, 2, 4);
    brackets.SetBond2(1, 1, 8);
    brackets.SetBond2(1, 3, 9);
    // A zero is ignored, so the 8 set above stays.
    brackets.SetBond2(1, 1, 0);
    const core::TSingleBracket bracket = brackets.GetData(1);
    EXPECT_EQ(bracket.BOND1[0], 3);
    EXPECT_EQ(bracket.BOND1[1], 4);
    EXPECT_EQ(bracket.BOND2[0], 8);
    EXPECT_EQ(bracket.BOND2[1], 0);
    EXPECT_EQ(bracket.YMin, 0) << "entry 3 would land on the drawn geometry";
    EXPECT_EQ(brackets.GetBond2(1, 3), 0);
}

}  // namespace
