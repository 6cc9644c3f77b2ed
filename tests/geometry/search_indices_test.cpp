#include "geometry/search_indices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "geometry/edited_molecule.h"
#include "platform/random.h"
#include "tests/geometry/search_test_support.h"
#include "tests/support/molecule_builder.h"

namespace geometry {
namespace {

using core::testing::molecule;

struct Codes {
    std::int32_t unc1 = 0, unc2 = 0;
    std::vector<FragmentCode> fragments;
    bool operator==(const Codes&) const = default;
};

Codes codesOf(core::TSimpleMolecule& mol) {
    EXPECT_TRUE(CalculateAllIndeces(mol));
    Codes c{mol.UnC1(), mol.UnC2(), fragmentCodes(mol)};
    std::sort(c.fragments.begin(), c.fragments.end());
    return c;
}

void setCharge(core::TSimpleMolecule& mol, std::uint32_t atom, int charge) { mol.atoms().SetCharge(atom, charge); }

// A copy of mol with its atoms in the order perm gives (new atom i is old atom perm[i - 1]) and its
// bonds in reverse order.
std::unique_ptr<core::TSimpleMolecule> renumbered(const core::TSimpleMolecule& mol, const std::vector<std::uint32_t>& perm) {
    auto result = std::make_unique<core::TSimpleMolecule>();
    std::vector<std::uint16_t> newNumber(mol.nAtoms() + 1);
    for (std::size_t i = 0; i < perm.size(); ++i) {
        const core::TSingleAtom atom = mol.atoms().GetData(perm[i]);
        result->atoms().Append(&atom, 1);
        newNumber[perm[i]] = static_cast<std::uint16_t>(i + 1);
    }
    for (std::uint32_t b = mol.nBonds(); b >= 1; --b) {
        core::TSingleBond bond = mol.bonds().GetData(b);
        bond.AT[0] = newNumber[bond.AT[0]];
        bond.AT[1] = newNumber[bond.AT[1]];
        result->bonds().Append(&bond, 1);
    }
    result->DefineConn();
    return result;
}

TEST(SearchIndices, CodesOfMethanolWorkedByHand) {
    // Methanol C1-O2. First code: v(C) = 6, v(O) = 8; root C: A = 6<<14 + (8<<14)/2 = 163840,
    // B = 1*8 + (1*6)/2 = 11; root O: A = 8<<14 + (6<<14)/2 = 180224, B = 6 + 8/2 = 10; S = 2 x 1802240
    // = 3604480 = 0x370000, whose double has 32 low mantissa bits of 0.
    // Second code: AllAtAtom C = 0, O = 5 (element class 5); the C-O chain bond converts to 21.
    // Root C: sphere 1 is O with code 5*64 + 21 = 341, plus A(O) = 346. Root O: sphere 1 is C with
    // 0*64 + 21 = 21 xor (A(O) = 5) << 9 = 2581, plus A(C) = 0. Pairs (346, 0) and (2581, 0); of the run
    // of equal second codes only (2581, 0) counts: 2581 << 16 = 169148416.
    auto methanol = molecule({{"C"}, {"O"}}, {{1, 2}});
    const Codes c = codesOf(*methanol);
    EXPECT_EQ(c.unc1, 0);
    EXPECT_EQ(c.unc2, 169148416);
    EXPECT_EQ(c.fragments, (std::vector<FragmentCode>{{346, 0}, {2581, 0}}));
    const std::vector<StringCode> strings = stringCodes(*methanol);
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].first, 0);
    EXPECT_EQ(strings[0].second, 169148416);
}

// Codes of larger molecules, pinned so that any change of the arithmetic shows.
TEST(SearchIndices, PinnedCodes) {
    struct Case {
        std::string name;
        std::int32_t unc1, unc2;
    };
    const Case cases[] = {
        {"phenol", 1308622848, 214577501},
        {"indole", 1417674752, 304680985},
        {"glycine zwitterion", 268435456, 273463030},
        {"azulene", 939524096, 1145888259},
    };
    std::vector<testing::NamedMolecule> fixture = testing::loadSdFile(TEST_DATA "/screens_fixture.sdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = std::find_if(fixture.begin(), fixture.end(), [&](const auto& f) { return f.name == c.name; });
        ASSERT_NE(m, fixture.end());
        ASSERT_TRUE(CalculateAllIndeces(*m->mol));
        EXPECT_EQ(m->mol->UnC1(), c.unc1);
        EXPECT_EQ(m->mol->UnC2(), c.unc2);
    }
}

TEST(SearchIndices, EdgeCasesOfTheCodes) {
    // One neutral atom, of any element, codes 0.
    for (const char* symbol : {"C", "Fe", "Cl"}) {
        auto atom = molecule({{symbol}}, {});
        const Codes c = codesOf(*atom);
        EXPECT_EQ(c.unc1, 0) << symbol;
        EXPECT_EQ(c.unc2, 0) << symbol;
    }
    // A chloride ion is neutralised with net charge -1: codes 1 and -1.
    auto chloride = molecule({{"Cl"}}, {});
    setCharge(*chloride, 1, -1);
    const Codes cl = codesOf(*chloride);
    EXPECT_EQ(cl.unc1, 1);
    EXPECT_EQ(cl.unc2, -1);

    // Sodium chloride drawn with a bond is the pair of ions.
    auto bonded = molecule({{"Na"}, {"Cl"}}, {{1, 2}});
    auto ions = molecule({{"Na"}, {"Cl"}}, {});
    setCharge(*ions, 1, 1);
    setCharge(*ions, 2, -1);
    EXPECT_EQ(codesOf(*bonded), codesOf(*ions));

    // Two Kekule forms of toluene.
    auto kekule1 = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}},
                            {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 6, 1}, {6, 1, 2}, {1, 7}});
    auto kekule2 = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}},
                            {{1, 2, 2}, {2, 3, 1}, {3, 4, 2}, {4, 5, 1}, {5, 6, 2}, {6, 1, 1}, {1, 7}});
    auto aromatic = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}},
                             {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}, {1, 7}});
    const Codes toluene = codesOf(*kekule1);
    EXPECT_EQ(codesOf(*kekule2), toluene);
    EXPECT_NE(toluene.unc1, 0);

    // A structure drawn twice has the codes of one copy; two different components give the XOR.
    auto ethanol = molecule({{"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}});
    auto twice = molecule({{"C"}, {"C"}, {"O"}, {"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}, {4, 5}, {5, 6}});
    const Codes one = codesOf(*ethanol);
    EXPECT_EQ(codesOf(*twice).unc1, one.unc1);
    EXPECT_EQ(codesOf(*twice).unc2, one.unc2);
    EXPECT_EQ(stringCodes(*twice).size(), 1u);
    const Codes tol = codesOf(*kekule1);
    auto salt = molecule({{"C"}, {"C"}, {"O"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}},
                         {{1, 2}, {2, 3}, {4, 5, 1}, {5, 6, 2}, {6, 7, 1}, {7, 8, 2}, {8, 9, 1}, {9, 4, 2}, {4, 10}});
    const Codes both = codesOf(*salt);
    EXPECT_EQ(both.unc1, one.unc1 ^ tol.unc1);
    EXPECT_EQ(both.unc2, one.unc2 ^ tol.unc2);
}

TEST(SearchIndices, NormalisationGivesEqualCodesToEqualStructures) {
    // Nitrobenzene as N+(=O)O-, as pentavalent N(=O)=O.
    auto nitroCharged = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"N"}, {"O"}, {"O"}},
                                 {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 6, 1}, {6, 1, 2}, {1, 7}, {7, 8, 2}, {7, 9}});
    setCharge(*nitroCharged, 7, 1);
    setCharge(*nitroCharged, 9, -1);
    auto nitroFive = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"N"}, {"O"}, {"O"}},
                              {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 6, 1}, {6, 1, 2}, {1, 7}, {7, 8, 2}, {7, 9, 2}});
    nitroFive->atoms().SetValency(7, 5);
    EXPECT_EQ(codesOf(*nitroCharged), codesOf(*nitroFive));

    // Glycine as zwitterion (its ammonium hydrogens drawn: one of them moves) and as amino acid.
    auto zwitterion = molecule({{"N"}, {"C"}, {"C"}, {"O"}, {"O"}, {"H"}, {"H"}, {"H"}},
                               {{1, 2}, {2, 3}, {3, 4, 2}, {3, 5}, {1, 6}, {1, 7}, {1, 8}});
    setCharge(*zwitterion, 1, 1);
    setCharge(*zwitterion, 5, -1);
    auto neutral = molecule({{"N"}, {"C"}, {"C"}, {"O"}, {"O"}}, {{1, 2}, {2, 3}, {3, 4, 2}, {3, 5}});
    EXPECT_EQ(codesOf(*zwitterion), codesOf(*neutral));

    // Tautomers: 2-hydroxypyridine and 2-pyridone.
    auto hydroxy = molecule({{"N"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"O"}},
                            {{1, 2, 2}, {2, 3, 1}, {3, 4, 2}, {4, 5, 1}, {5, 6, 2}, {6, 1, 1}, {2, 7}});
    auto pyridone = molecule({{"N"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"O"}},
                             {{1, 2, 1}, {2, 3, 1}, {3, 4, 2}, {4, 5, 1}, {5, 6, 2}, {6, 1, 1}, {2, 7, 2}});
    EXPECT_EQ(codesOf(*hydroxy), codesOf(*pyridone));

    // Explicit hydrogens drawn or not.
    auto drawnH = molecule({{"C"}, {"O"}, {"H"}, {"H"}, {"H"}, {"H"}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}});
    auto methanol = molecule({{"C"}, {"O"}}, {{1, 2}});
    EXPECT_EQ(codesOf(*drawnH), codesOf(*methanol));

    // And different structures differ.
    auto ethanol = molecule({{"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}});
    auto dimethylEther = molecule({{"C"}, {"O"}, {"C"}}, {{1, 2}, {2, 3}});
    EXPECT_NE(codesOf(*ethanol), codesOf(*dimethylEther));
}

// Homologues: chains of CH2 units bridged over (isChain), ring CH2 units (isRing), or both.
TEST(SearchIndices, HomologuesShareTheCodesOfTheirSkeleton) {
    const auto phenyl = std::vector<core::testing::BondSpec>{{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 6, 1}, {6, 1, 2}};
    const auto alkylbenzene = [&](int chain) {  // benzene with a chain of `chain` carbons on atom 1
        std::vector<core::testing::AtomSpec> atoms(6 + static_cast<std::size_t>(chain), {"C"});
        std::vector<core::testing::BondSpec> bonds = phenyl;
        for (int k = 0; k < chain; ++k)
            bonds.push_back({static_cast<std::uint16_t>(k == 0 ? 1 : 6 + k), static_cast<std::uint16_t>(7 + k)});
        return molecule(atoms, bonds);
    };
    const auto cycloalkane = [](int size) {
        std::vector<core::testing::AtomSpec> atoms(static_cast<std::size_t>(size), {"C"});
        std::vector<core::testing::BondSpec> bonds;
        for (int k = 1; k <= size; ++k)
            bonds.push_back({static_cast<std::uint16_t>(k), static_cast<std::uint16_t>(k % size + 1)});
        bonds.push_back({1, static_cast<std::uint16_t>(size + 1)});
        atoms.push_back({"O"});  // cycloalkanol: the ring CH2 go, the CH-OH stays
        return molecule(atoms, bonds);
    };
    struct Result {
        std::int32_t unc1 = 0, unc2 = 0;
        float weight = 0;
        bool operator==(const Result&) const = default;
    };
    const auto homolog = [](core::TSimpleMolecule& mol, bool isChain, bool isRing) {
        TEditedMolecule work;
        Result r;
        work.calculateHomologIndeces(mol, isChain, isRing, r.unc1, r.unc2, r.weight, false);
        return r;
    };
    // Toluene is its own skeleton: its methyl carbon has one bond.
    auto toluene = alkylbenzene(1);
    const Result tolueneCodes = homolog(*toluene, true, true);
    auto plainToluene = alkylbenzene(1);
    EXPECT_TRUE(CalculateAllIndeces(*plainToluene));
    EXPECT_EQ(tolueneCodes, (Result{plainToluene->UnC1(), plainToluene->UnC2(), plainToluene->MolWeight()}));
    for (int chain : {2, 3, 5}) {
        SCOPED_TRACE(chain);
        auto longer = alkylbenzene(chain);
        EXPECT_EQ(homolog(*longer, true, false), tolueneCodes);
        EXPECT_NE(homolog(*longer, false, true), tolueneCodes);  // a chain is no ring
    }
    auto cyclopentanol = cycloalkane(5), cycloheptanol = cycloalkane(7);
    EXPECT_EQ(homolog(*cyclopentanol, false, true), homolog(*cycloheptanol, false, true));
    EXPECT_NE(homolog(*cyclopentanol, true, false), homolog(*cycloheptanol, true, false));

    // With returnGomolog the molecule becomes its skeleton: propylbenzene becomes toluene.
    auto propyl = alkylbenzene(3);
    TEditedMolecule work;
    Result r;
    work.calculateHomologIndeces(*propyl, true, false, r.unc1, r.unc2, r.weight, true);
    EXPECT_EQ(propyl->nAtoms(), 7u);
    EXPECT_EQ(propyl->DetermineFormula(), "C7 H8");
    // The carbon of a cyclohexane stays, all that is left of its ring.
    auto cyclohexane = molecule(std::vector<core::testing::AtomSpec>(6, {"C"}), {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}});
    work.calculateHomologIndeces(*cyclohexane, false, true, r.unc1, r.unc2, r.weight, true);
    EXPECT_EQ(cyclohexane->DetermineFormula(), "C H4");
}

TEST(SearchIndices, CodesDoNotDependOnAtomNumbering) {
    std::vector<testing::NamedMolecule> fixture = testing::loadSdFile(TEST_DATA "/screens_fixture.sdf");
    platform::RandomGenerator random(20240607);
    for (auto& m : fixture) {
        SCOPED_TRACE(m.name);
        auto original = std::make_unique<core::TSimpleMolecule>();
        original->MoleculeCopy(m.mol.get());
        const Codes expected = codesOf(*original);
        std::vector<std::uint32_t> perm(m.mol->nAtoms());
        std::iota(perm.begin(), perm.end(), 1u);
        for (int round = 0; round < 4; ++round) {
            for (std::size_t i = perm.size(); i > 1; --i)
                std::swap(perm[i - 1], perm[static_cast<std::size_t>(random.below(static_cast<int>(i)))]);
            auto shuffled = renumbered(*m.mol, perm);
            EXPECT_EQ(codesOf(*shuffled), expected);
        }
    }
}

TEST(SearchIndices, EmptySourceClearsItsIndices) {
    core::TSimpleMolecule empty;
    empty.SetUnC1(5);
    empty.SetUnC2(6);
    empty.SetScreens(2, 7);
    core::TSimpleMolecule work;
    EXPECT_FALSE(CalculateAllIndeces(empty, work));
    EXPECT_EQ(empty.UnC1(), 0);
    EXPECT_EQ(empty.UnC2(), 0);
    EXPECT_EQ(moleculeScreens(empty), ScreenWords{});
    EXPECT_EQ(empty.FragmentCodeList().MaxIndex(), 0u);
}

TEST(SearchIndices, WorkMoleculeHoldsTheNormalisedCopy) {
    auto phenol = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"O"}, {"H"}},
                           {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 6, 1}, {6, 1, 2}, {1, 7}, {7, 8}});
    core::TSimpleMolecule work;
    ASSERT_TRUE(CalculateAllIndeces(*phenol, work));
    EXPECT_EQ(work.nAtoms(), 7u);  // the hydrogen atom went
    for (std::uint32_t b = 1; b <= 6; ++b) EXPECT_EQ(work.bonds().GetBondType(b), 4) << b;
    EXPECT_EQ(work.UnC1(), phenol->UnC1());
    EXPECT_EQ(work.UnC2(), phenol->UnC2());
    EXPECT_TRUE(work.FIOPT11);
    EXPECT_EQ(work.FIOPT12, core::ss_Ignore);
    // The source keeps its atoms and bonds; its aromatic ring bonds got their ring value.
    EXPECT_EQ(phenol->nAtoms(), 8u);
    EXPECT_EQ(phenol->bonds().GetBondType(2), 2);
}

TEST(SearchIndices, LargeMoleculesPassTheOldArrayLimits) {
    // Work arrays are sized from the molecule: a chain of 2 100 atoms is coded like any other.
    auto chain = core::testing::chain(2100);
    ASSERT_TRUE(CalculateAllIndeces(*chain));
    EXPECT_NE(chain->UnC1(), 0);
    EXPECT_EQ(fragmentCodes(*chain).size(), 3u);  // end, next to end, inner carbons
}

}  // namespace
}  // namespace geometry
