/*
 * Checks a molecule's clean-up steps: stored valencies, radical and metal-neighbour queries, salt
 * halides and nitro groups. The tests build a small molecule from atom and bond lists, set
 * charges, radicals or valencies on it, call one method and compare what is left. Atoms and bonds
 * count from 1 but the expected vectors from 0, so entry a - 1 belongs to atom a.
 */
#include "core/molecule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::AtomSpec;
using testing::BondSpec;
using testing::molecule;

std::vector<int> chargesOf(const TSimpleMolecule& mol) {
    std::vector<int> out;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) out.push_back(mol.atoms().GetCharge(a));
    return out;
}

std::vector<int> bondTypes(const TSimpleMolecule& mol) {
    std::vector<int> out;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) out.push_back(mol.bonds().GetBondType(b));
    return out;
}

TEST(CorrectValencies, RaisesAStoredValencyOnlyWhereTheHydrogensStay) {
    struct Case {
        const char* name;
        std::vector<AtomSpec> atoms;
        std::vector<BondSpec> bonds;
        int stored, expected;
    };
    // With four bonds neither 3 nor 4 leaves room for a hydrogen, so the stored 3 may rise to 4.
    // With two bonds a stored 2 means no hydrogen, while 4 would mean 4 - 2 = 2 of them, so it has
    // to stay.
    const Case cases[] = {
        {"four bonds: valency 3 becomes 4", {{"C"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}, 3, 4},
        {"two bonds: raising would add hydrogens", {{"C"}, {"C"}, {"C"}}, {{1, 2}, {1, 3}}, 2, 2},
        {"valency not set", {{"C"}, {"C"}}, {{1, 2}}, 0, 0},
        {"above the usual valency", {{"N"}, {"O"}}, {{1, 2, 2}}, 5, 5},
        {"no hydrogens at all", {{"C"}, {"C"}}, {{1, 2}}, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = molecule(c.atoms, c.bonds);
        mol->atoms().SetValency(1, c.stored);
        if (c.stored == 15) {  // the setter keeps 0..8; 15 is stored in the record
            // The record is a local copy, so the changed NV reaches the molecule only through
            // PutData.
            TSingleAtom atom = mol->atoms().GetData(1);
            atom.NV = 15;
            mol->atoms().PutData(1, atom);
        }
        mol->CorrectValencies();
        EXPECT_EQ(mol->atoms().GetValency(1), c.expected);
    }
}

// Atoms 1 and 2 count by their radical value, atom 3 by its RC mark, and atom 4 has both but still
// adds one. Atom 5 has neither, which gives 4; summing the radical values alone would give 1 + 2 +
// 2 = 5.
TEST(CleanUp, CountsRadicalAtomsOnce) {
    auto mol = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}}, {});
    mol->atoms().SetRadical(1, 1);
    mol->atoms().SetRadical(2, 2);  // a biradical is one atom
    mol->atoms().SetRC(3, true);
    mol->atoms().SetRadical(4, 2);
    mol->atoms().SetRC(4, true);
    EXPECT_EQ(mol->nRadicals(), 4);
}

// An atom's own element does not matter: carbon 1 gives true through sodium 2, while iron 5 gives
// false. Numbers outside 1..5 are answered with false.
TEST(CleanUp, MetalBondedLooksAtTheNeighbours) {
    auto mol = molecule({{"C"}, {"Na"}, {"O"}, {"C"}, {"Fe"}}, {{1, 2}, {3, 4}});
    EXPECT_TRUE(mol->metalBonded(1));
    EXPECT_FALSE(mol->metalBonded(2));  // sodium itself: its neighbour is carbon
    EXPECT_FALSE(mol->metalBonded(3));
    EXPECT_FALSE(mol->metalBonded(5));  // no neighbours
    EXPECT_FALSE(mol->metalBonded(0));
    EXPECT_FALSE(mol->metalBonded(99));
}

TEST(UnifySaltPart, MovesTheAmmoniumHydrogenOntoTheHalide) {
    // 1 C, 2 N+ with hydrogen 3, 4 N+ with hydrogen 5, 6 Cl-.
    auto mol = molecule({{"C"}, {"N"}, {"H"}, {"N"}, {"H"}, {"Cl"}}, {{1, 2}, {2, 3}, {1, 4}, {4, 5}});
    mol->atoms().SetCharge(2, 1);
    mol->atoms().SetCharge(4, 1);
    mol->atoms().SetCharge(6, -1);
    // Bond 2 is rewritten in place from 2-3 to 6-3, so atoms and bonds keep their numbers.
    // Nitrogen 2 drops from +1 to 0 as chloride 6 rises from -1 to 0, and the total charge stays
    // +1, now on nitrogen 4.
    mol->unifySaltPart();
    // Only the first nitrogen gives up its hydrogen: one chloride.
    EXPECT_EQ(chargesOf(*mol), (std::vector<int>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(mol->bonds().GetAtomNumber(2, 1), 6);
    EXPECT_EQ(mol->bonds().GetAtomNumber(2, 2), 3);
    EXPECT_EQ(mol->bonds().GetAtomNumber(4, 1), 4);
    EXPECT_EQ(mol->bonds().GetAtomNumber(4, 2), 5);
}

TEST(UnifySaltPart, ChangesNothingWithoutAnAmmoniumHydrogenOrAFreeHalide) {
    struct Case {
        const char* name;
        std::vector<AtomSpec> atoms;
        std::vector<BondSpec> bonds;
        std::vector<int> charges;
    };
    // Each case lacks one condition of the move, in this order: an explicit hydrogen on the
    // nitrogen, its positive charge, a halide without bonds, the halide's negative charge.
    const Case cases[] = {
        {"N+ with implicit hydrogens only", {{"C"}, {"N"}, {"Cl"}}, {{1, 2}}, {0, 1, -1}},
        {"uncharged amine", {{"N"}, {"H"}, {"Br"}}, {{1, 2}}, {0, 0, -1}},
        {"bonded halide", {{"N"}, {"H"}, {"Cl"}, {"C"}}, {{1, 2}, {3, 4}}, {1, 0, -1, 0}},
        {"neutral halide", {{"N"}, {"H"}, {"Cl"}}, {{1, 2}}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = molecule(c.atoms, c.bonds);
        for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) mol->atoms().SetCharge(a, c.charges[a - 1]);
        std::vector<std::vector<int>> before;
        for (std::uint32_t b = 1; b <= mol->nBonds(); ++b)
            before.push_back({mol->bonds().GetAtomNumber(b, 1), mol->bonds().GetAtomNumber(b, 2)});
        mol->unifySaltPart();
        EXPECT_EQ(chargesOf(*mol), c.charges);
        for (std::uint32_t b = 1; b <= mol->nBonds(); ++b)
            EXPECT_EQ((std::vector<int>{mol->bonds().GetAtomNumber(b, 1), mol->bonds().GetAtomNumber(b, 2)}), before[b - 1]);
    }
}

TEST(CorrectNitro, WritesNitroGroupsChargeSeparated) {
    struct Case {
        const char* name;
        std::vector<AtomSpec> atoms;
        std::vector<BondSpec> bonds;
        std::vector<int> chargesBefore, chargesAfter, typesAfter;
    };
    // With two double bonds the first of them, bond 2, becomes single and its oxygen 3 takes the
    // -1. With one double and one single bond the types already fit, so only charges are written:
    // +1 on nitrogen 2, -1 on oxygen 4. A carbon on that oxygen or a fourth neighbour on the
    // nitrogen rules the group out.
    const Case cases[] = {
        {"R-N(=O)=O", {{"C"}, {"N"}, {"O"}, {"O"}}, {{1, 2}, {2, 3, 2}, {2, 4, 2}}, {0, 0, 0, 0}, {0, 1, -1, 0}, {1, 1, 2}},
        {"R-N(=O)-O with a terminal oxygen",
         {{"C"}, {"N"}, {"O"}, {"O"}},
         {{1, 2}, {2, 3, 2}, {2, 4}},
         {0, 0, 0, 0},
         {0, 1, 0, -1},
         {1, 2, 1}},
        {"already charged", {{"C"}, {"N"}, {"O"}, {"O"}}, {{1, 2}, {2, 3, 2}, {2, 4}}, {0, 1, 0, -1}, {0, 1, 0, -1}, {1, 2, 1}},
        {"oxygen of the single bond not terminal",
         {{"C"}, {"N"}, {"O"}, {"O"}, {"C"}},
         {{1, 2}, {2, 3, 2}, {2, 4}, {4, 5}},
         {0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0},
         {1, 2, 1, 1}},
        {"four neighbours",
         {{"C"}, {"N"}, {"O"}, {"O"}, {"C"}},
         {{1, 2}, {2, 3, 2}, {2, 4}, {2, 5}},
         {0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0},
         {1, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = molecule(c.atoms, c.bonds);
        for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) mol->atoms().SetCharge(a, c.chargesBefore[a - 1]);
        mol->correctNitro();
        EXPECT_EQ(chargesOf(*mol), c.chargesAfter);
        EXPECT_EQ(bondTypes(*mol), c.typesAfter);
    }
}

}  // namespace
}  // namespace core
