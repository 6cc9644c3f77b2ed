/*
 * Checks the hydrogen bookkeeping of a molecule: counting implicit hydrogens, turning them into
 * atoms, and taking such atoms away again without changing what the structure means. The recurring
 * measure is GetNH, which adds implicit hydrogens and hydrogen atoms, so it should stay the same
 * whichever form they are in. Tests that call safeRemoveHydrogens put a double in place of the
 * InChI library, whose key ignores the form of the hydrogens. Random numbers come from seeded
 * generators, so drawings repeat. A chain of 2500 atoms then runs through most of the routines,
 * and a last table ties the counts to the gross formula.
 */
#include "core/molecule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "core/chem_codes.h"
#include "core/inchi_requests.h"
#include "platform/errors.h"
#include "platform/random.h"
#include "tests/support/inchi_binding_scope.h"
#include "tests/support/molecule_builder.h"

namespace core {

using namespace chem;

namespace {

using testing::AtomSpec;
using testing::BondSpec;
using testing::InChIBindingScope;
using testing::molecule;

// The callback works on a copy that is written back whole, which allows several fields to change
// in one step. Nothing here rebuilds the connection table, so it suits fields such as charge or
// valency, not changes of bonds.
void setAtom(TSimpleMolecule& mol, std::uint32_t a, const std::function<void(TSingleAtom&)>& change) {
    TSingleAtom atom = mol.atoms().GetData(a);
    change(atom);
    mol.atoms().PutData(a, atom);
}

// Entry a - 1 belongs to atom a. Hydrogen atoms have entries of their own, so two results can be
// compared only when both molecules hold the same atoms in the same order.
std::vector<int> hydrogenCounts(const TSimpleMolecule& mol) {
    std::vector<int> out;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) out.push_back(mol.GetNH(static_cast<std::int32_t>(a)));
    return out;
}

int countAtoms(const TSimpleMolecule& mol, int code) {
    int n = 0;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) n += mol.atoms().GetPeriodicPosition(a) == code;
    return n;
}

// Stands in for the InChI library: the key depends on the heavy atoms with their charges and
// hydrogen counts and on the bonds between heavy atoms, which is what explicit hydrogens must not
// change. Keys can be given in advance to see a refusal.
class HydrogenBlindKeys : public InChIBinding {
public:
    // While entries remain they replace the computed key; after that the hash takes over.
    std::vector<std::string> scripted;  // handed out first, one per request
    int requests = 0;

    bool LoadInChILibrary() override { return true; }
    std::string InChIOfMolecule(const TSimpleMolecule&, std::int32_t, bool) override { return {}; }
    std::string InChIKeyOfMolecule(TSimpleMolecule& mol, std::int32_t, bool) override {
        // Counted before the scripted keys are looked at, so a test can tell that no key was asked
        // for at all.
        ++requests;
        if (!scripted.empty()) {
            std::string key = scripted.front();
            scripted.erase(scripted.begin());
            return key;
        }
        std::map<std::tuple<int, int, int>, int> heavy;
        std::map<std::tuple<int, int, int>, int> bonds;
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
            const TSingleAtom atom = mol.atoms().GetData(a);
            // A hydrogen atom with one neighbour is skipped because GetNH of its partner already
            // counts it. A bridging or lone hydrogen belongs to no single partner and stays in the
            // key as an atom.
            if (atom.NA == kHydrogen && atom.NB == 1) continue;
            // Counting equal atoms makes the key independent of their numbering. Methanol gives
            // one carbon with 3 hydrogens and one oxygen with 1, whether those hydrogens are atoms
            // or implicit.
            ++heavy[{atom.NA, atom.NC, mol.GetNH(static_cast<std::int32_t>(a))}];
        }
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
            const int c1 = mol.atoms().GetPeriodicPosition(mol.bonds().GetAtomNumber(b, 1));
            const int c2 = mol.atoms().GetPeriodicPosition(mol.bonds().GetAtomNumber(b, 2));
            // Bonds to hydrogen vanish with the atom and must not enter the key. For the others
            // the smaller code goes first, so the direction of a bond does not matter, but its
            // type does.
            if (c1 == 1 || c2 == 1) continue;
            ++bonds[{std::min(c1, c2), std::max(c1, c2), mol.bonds().GetBondType(b)}];
        }
        // The hash depends on the order of mixing. That is harmless here because std::map hands
        // out its entries sorted by key, and unsigned overflow simply wraps.
        std::uint64_t hash = 1469598103934665603ull;
        auto mix = [&](std::uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
        for (const auto& [k, n] : heavy) {
            // The charge is shifted by 100 so that small negative charges stay positive: -1 is
            // mixed in as 99.
            mix(std::get<0>(k)), mix(std::get<1>(k) + 100), mix(std::get<2>(k)), mix(n);
        }
        for (const auto& [k, n] : bonds) {
            mix(std::get<0>(k)), mix(std::get<1>(k)), mix(std::get<2>(k)), mix(n);
        }
        // 16 hex digits, a dash and 10 hex digits make 27 characters, the length of an InChIKey,
        // and the terminator needs the 28th place. The mask keeps 40 bits, which is what fits into
        // ten digits.
        char text[28];
        std::snprintf(text, sizeof text, "%016llX-%010llX", static_cast<unsigned long long>(hash),
                      static_cast<unsigned long long>(hash >> 24) & 0xFFFFFFFFFFull);
        return std::string(text, 27);
    }
};

// ---- implicit hydrogens ----

TEST(ImplicitHydrogens, CountsFromValencyChargeAndRadical) {
    struct Case {
        const char* name;
        std::vector<AtomSpec> atoms;
        std::vector<BondSpec> bonds;
        std::function<void(TSingleAtom&)> change;  // applied to atom 1
        int expected;
    };
    auto none = [](TSingleAtom&) {};
    // Builds the change for a given charge. The value is captured by copy because the inner
    // function runs long after this call has returned.
    auto charge = [](int c) { return [c](TSingleAtom& a) { a.NC = static_cast<std::int8_t>(c); }; };
    const Case cases[] = {
        {"methane carbon", {{"C"}}, {}, none, 4},
        {"ammonium nitrogen alone", {{"N"}}, {}, charge(1), 4},
        {"nitrogen cation with four bonds", {{"N"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}, charge(1), 0},
        {"hydroxonium oxygen", {{"O"}}, {}, charge(1), 3},
        {"sulfonium sulfur", {{"S"}}, {}, charge(1), 3},
        {"phosphorus with four bonds", {{"P"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}, none, 1},
        {"hydroxyl oxygen", {{"O"}, {"C"}}, {{1, 2}}, none, 1},
        {"carbanion", {{"C"}, {"C"}}, {{1, 2}}, charge(-1), 2},
        {"carbon with radical code 2", {{"C"}}, {}, [](TSingleAtom& a) { a.RL = 2; }, 2},
        {"attachment point bit is no radical", {{"C"}}, {}, [](TSingleAtom& a) { a.RL = 4; }, 4},
        {"valency 15: none", {{"C"}}, {}, [](TSingleAtom& a) { a.NV = 15; }, 0},
        {"valency 15 beats the cation rule", {{"N"}}, {}, [](TSingleAtom& a) { a.NV = 15, a.NC = 1; }, 0},
        {"overfull carbon: never negative",
         {{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}},
         {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}},
         none,
         0},
    };
    // Some rows traced: a carbanion with one bond has 4 - 1 - 1 = 2 hydrogens, radical code 2
    // takes two from four, and phosphorus with four bonds is filled up to five. Five bonds on
    // carbon would give 4 - 5 = -1, which must come out as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = molecule(c.atoms, c.bonds);
        setAtom(*mol, 1, c.change);
        EXPECT_EQ(mol->GetImplicitNH(1), c.expected);
        // No case contains a hydrogen atom, so the total must equal the implicit count.
        EXPECT_EQ(mol->GetNH(1), c.expected);
    }
    auto methane = molecule({{"C"}}, {});
    // Atom numbers run from 1 to nAtoms. Both ends just outside, 0 and 2 here, must answer 0
    // instead of reading a foreign record.
    EXPECT_EQ(methane->GetImplicitNH(0), 0);
    EXPECT_EQ(methane->GetImplicitNH(2), 0);
    EXPECT_EQ(methane->GetNH(2), 0);
}

TEST(ImplicitHydrogens, GetNHCountsHydrogenAtomsButNotDeuterium) {
    // Three of the carbon's four valences are used, which leaves one implicit hydrogen. The H atom
    // raises the total to 2, while deuterium uses up a valence without being counted.
    auto mol = molecule({{"C"}, {"H"}, {"D"}, {"C"}}, {{1, 2}, {1, 3}, {1, 4}});
    EXPECT_EQ(mol->GetImplicitNH(1), 1);
    EXPECT_EQ(mol->GetNH(1), 2);
}

// ---- adding hydrogens ----

TEST(AddHydrogens, MethaneGetsFourSpreadHydrogens) {
    auto mol = molecule({{"C"}}, {});
    platform::RandomGenerator random(5);
    ASSERT_TRUE(mol->AddAllHydrogens(false, random));
    ASSERT_EQ(mol->nAtoms(), 5u);
    ASSERT_EQ(mol->nBonds(), 4u);
    EXPECT_EQ(mol->GetImplicitNH(1), 0);
    EXPECT_EQ(mol->GetNH(1), 4);
    // Hydrogens are appended behind the existing atoms and bonds, so bond b starts at the carbon
    // and ends at atom b + 1.
    for (std::uint32_t b = 1; b <= 4; ++b) {
        EXPECT_EQ(mol->bonds().GetBondType(b), 1);
        EXPECT_EQ(mol->bonds().GetAtomNumber(b, 1), 1);
        EXPECT_EQ(mol->bonds().GetAtomNumber(b, 2), b + 1);
    }
    // Without bonds the average bond length is 1: every hydrogen lands about 1 away, each in
    // another direction.
    for (std::uint32_t h = 2; h <= 5; ++h) {
        // The tolerance leaves room for the random jitter. Four even directions at distance 1
        // would lie about 1.41 apart, so the limit of 0.3 below merely rules out hydrogens on top
        // of each other.
        EXPECT_NEAR(std::hypot(mol->atoms().GetXCoor(h), mol->atoms().GetYCoor(h)), 1, 0.01);
        for (std::uint32_t g = 2; g < h; ++g)
            EXPECT_GT(std::hypot(mol->atoms().GetXCoor(h) - mol->atoms().GetXCoor(g),
                                 mol->atoms().GetYCoor(h) - mol->atoms().GetYCoor(g)),
                      0.3);
    }
    // The jitter comes from the generator given: the same seed, the same drawing.
    auto again = molecule({{"C"}}, {});
    platform::RandomGenerator same(5);
    // The coordinates are compared exactly, which holds only if both runs draw the same numbers in
    // the same order.
    again->AddAllHydrogens(false, same);
    for (std::uint32_t a = 1; a <= 5; ++a) EXPECT_EQ(again->atoms().GetXCoor(a), mol->atoms().GetXCoor(a));
}

TEST(AddHydrogens, CationsGetTheirWholeCount) {
    auto mol = molecule({{"N"}, {"O"}, {"C"}}, {{1, 3}});
    setAtom(*mol, 1, [](TSingleAtom& a) { a.NC = 1; });  // methylammonium
    setAtom(*mol, 2, [](TSingleAtom& a) { a.NC = 1; });  // hydroxonium
    platform::RandomGenerator random(1);
    ASSERT_TRUE(mol->AddAllHydrogens(false, random));
    // Three on the nitrogen (4 less its bond), three on the lone oxygen and three on the methyl
    // carbon.
    EXPECT_EQ(countAtoms(*mol, 1), 3 + 3 + 3);
    for (std::uint32_t a = 1; a <= 3; ++a) EXPECT_EQ(mol->GetImplicitNH(static_cast<std::int32_t>(a)), 0) << a;
    EXPECT_EQ(mol->GetNH(1), 3);
    EXPECT_EQ(mol->GetNH(2), 3);
}

TEST(AddHydrogens, RefusesWhatCannotTakeAHydrogen) {
    std::vector<AtomSpec> atoms{{"C"}};
    std::vector<BondSpec> bonds;
    // Atoms 2 to 21 are fluorines on carbon 1, which gives it twenty neighbours. Even with the
    // valency set to 8 there is no place for another one.
    for (std::uint16_t k = 2; k <= 21; ++k) {
        atoms.push_back({"F", double(k), 0});
        bonds.push_back({1, k});
    }
    auto mol = molecule(atoms, bonds);
    setAtom(*mol, 1, [](TSingleAtom& a) { a.NV = 8; });
    platform::RandomGenerator random(3);
    EXPECT_FALSE(mol->AddDefaultHydrogen(1, false, random));
    // 0 and 22 are the first numbers outside the valid range of 1 to 21.
    EXPECT_FALSE(mol->AddDefaultHydrogen(0, false, random));
    EXPECT_FALSE(mol->AddDefaultHydrogen(22, false, random));
    // A refusal must not leave an atom without its bond or a bond without its atom.
    EXPECT_EQ(mol->nAtoms(), 21u);
    EXPECT_EQ(mol->nBonds(), 20u);
}

TEST(AddHydrogens, StereoHydrogenSitsOnTheNarrowEndOfTheWedge) {
    const double r = DefaultBondLength;
    // Places a carbon one default bond length from the origin. The three neighbours then stand 120
    // degrees apart around atom 1.
    auto point = [r](double degrees) {
        const double t = degrees * std::numbers::pi / 180;
        return AtomSpec{"C", r * std::cos(t), r * std::sin(t)};
    };
    auto mol = molecule({{"C"}, point(90), point(210), point(330)}, {{1, 2, kWedgeUp}, {1, 3}, {1, 4}});
    platform::RandomGenerator random(4);
    ASSERT_TRUE(mol->AddDefaultHydrogen(1, true, random));
    // With the wedge task the new atom 5 gets exactly the position of atom 2, the far end of the
    // wedged bond, so the comparison allows no jitter.
    EXPECT_EQ(mol->atoms().GetXCoor(5), mol->atoms().GetXCoor(2));
    EXPECT_EQ(mol->atoms().GetYCoor(5), mol->atoms().GetYCoor(2));
    // Without the wedge task it goes into the free space.
    ASSERT_TRUE(mol->AddDefaultHydrogen(2, false, random));
    // Atom 2 has its single neighbour at distance r. A hydrogen that points away from it ends up
    // farther than r from atom 1; one laid back over the bond would not.
    EXPECT_GT(
        std::hypot(mol->atoms().GetXCoor(6) - mol->atoms().GetXCoor(1), mol->atoms().GetYCoor(6) - mol->atoms().GetYCoor(1)), r);
}

TEST(AddHydrogens, AromaticRingsGetTheHydrogensOfTheirKekuleStructure) {
    struct Case {
        const char* name;
        std::vector<const char*> ring;
        std::vector<int> hydrogens;
    };
    const Case cases[] = {
        {"benzene", {"C", "C", "C", "C", "C", "C"}, {1, 1, 1, 1, 1, 1}},
        {"pyridine", {"N", "C", "C", "C", "C", "C"}, {0, 1, 1, 1, 1, 1}},
        {"pyrrole", {"N", "C", "C", "C", "C"}, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AtomSpec> atoms;
        std::vector<BondSpec> bonds;
        const auto n = static_cast<std::uint16_t>(c.ring.size());
        // Ring atoms sit on a circle of radius 30. The modulo closes the ring: with n = 6 the last
        // round, i = 5, joins atom 6 to atom 1.
        for (std::uint16_t i = 0; i < n; ++i) {
            const double t = 2 * std::numbers::pi * i / n;
            atoms.push_back({c.ring[i], 30 * std::cos(t), 30 * std::sin(t)});
            bonds.push_back({static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>((i + 1) % n + 1), 4});
        }
        auto mol = molecule(atoms, bonds);
        platform::RandomGenerator random(2);
        ASSERT_TRUE(mol->AddAllHydrogensAromatic(false, random));
        std::vector<int> explicitHydrogens;
        // The ring bonds are still aromatic, so an implicit count taken from them may not be 0.
        // Subtracting it from the total leaves the hydrogen atoms that were really added, which is
        // what the table lists.
        for (std::uint32_t a = 1; a <= n; ++a)
            explicitHydrogens.push_back(mol->GetNH(static_cast<std::int32_t>(a)) -
                                        mol->GetImplicitNH(static_cast<std::int32_t>(a)));
        EXPECT_EQ(explicitHydrogens, c.hydrogens);
        // The ring's bonds keep the numbers 1 to n; bonds to the new hydrogens come after them.
        for (std::uint32_t b = 1; b <= n; ++b) EXPECT_EQ(mol->bonds().GetBondType(b), 4);  // the molecule keeps its bonds
    }
}

// ---- the way back ----

// A molecule with what a removal must keep: a name, a chiral flag, a bracket, colours, a cation, a
// radical, an atom of valency 15 and an isotope.
std::unique_ptr<TSimpleMolecule> decoratedMolecule() {
    auto mol = molecule({{"C", 0, 0}, {"C", 30, 0}, {"O", 45, 26}, {"N", 45, -26}, {"C", 60, 0}, {"C", 90, 0}, {"C", 105, 26}},
                        {{1, 2}, {2, 3}, {2, 4}, {2, 5}, {5, 6}, {6, 7}});
    setAtom(*mol, 4, [](TSingleAtom& a) { a.NC = 1; });
    setAtom(*mol, 5, [](TSingleAtom& a) { a.NV = 15; });
    // Two independent bits: 1 makes the atom a radical and costs it one hydrogen, 4 marks an
    // attachment point and costs none. Both have to survive the round trip.
    setAtom(*mol, 6, [](TSingleAtom& a) { a.RL = 1 | 4; });
    setAtom(*mol, 7, [](TSingleAtom& a) { a.IZ = 1; });
    for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
        // A different colour for each atom, and below for each bond, shows up a record that was
        // moved to the wrong number during removal.
        mol->atoms().SetAFColor(a, 0x100 + a);
        mol->atoms().SetABColor(a, 0x200 + a);
    }
    for (std::uint32_t b = 1; b <= mol->nBonds(); ++b) mol->bonds().SetBColor(b, 0x300 + b);
    mol->SetMoleculeName("decorated");
    mol->SetChiral(1);
    // The zeroed start matters because expectSameMolecule compares brackets byte by byte, unused
    // fields included.
    TSingleBracket bracket{};
    bracket.BTYPE = 2;  // a component: no open valence at the atoms it names
    bracket.BOND1[0] = 1;
    bracket.BOND1[1] = 2;
    bracket.BOND2[0] = 6;
    bracket.BOND2[1] = 7;
    mol->brackets().Append(&bracket, 1);
    // Needed after the atoms were changed, so that the counts read later rest on a current
    // connection table.
    mol->DefineConn();
    return mol;
}

// The sizes are asserted before the loops because the loops read both molecules with the numbers
// of the wanted one. A failed assertion leaves this helper only; the calling test goes on.
void expectSameMolecule(const TSimpleMolecule& got, const TSimpleMolecule& want) {
    ASSERT_EQ(got.nAtoms(), want.nAtoms());
    ASSERT_EQ(got.nBonds(), want.nBonds());
    for (std::uint32_t a = 1; a <= want.nAtoms(); ++a) {
        SCOPED_TRACE("atom " + std::to_string(a));
        const TSingleAtom g = got.atoms().GetData(a), w = want.atoms().GetData(a);
        // The unary plus promotes small integer fields to int, so a failure prints a number and
        // not a character.
        EXPECT_EQ(+g.NA, +w.NA);
        EXPECT_EQ(+g.NV, +w.NV);
        EXPECT_EQ(+g.NC, +w.NC);
        EXPECT_EQ(+g.IZ, +w.IZ);
        EXPECT_EQ(+g.RL, +w.RL);
        // Coordinates are compared exactly: removal may drop atoms but must not move those that
        // stay.
        EXPECT_EQ(+g.RX, +w.RX);
        EXPECT_EQ(+g.RY, +w.RY);
        EXPECT_EQ(+g.AFColor, +w.AFColor);
        EXPECT_EQ(+g.ABColor, +w.ABColor);
        // The records above can agree while the hydrogen count differs, since the count also
        // depends on the bonds and the neighbours.
        EXPECT_EQ(got.GetNH(static_cast<std::int32_t>(a)), want.GetNH(static_cast<std::int32_t>(a)));
    }
    for (std::uint32_t b = 1; b <= want.nBonds(); ++b) {
        SCOPED_TRACE("bond " + std::to_string(b));
        const TSingleBond g = got.bonds().GetData(b), w = want.bonds().GetData(b);
        EXPECT_EQ(+g.TB, +w.TB);
        EXPECT_EQ(+g.AT[0], +w.AT[0]);
        EXPECT_EQ(+g.AT[1], +w.AT[1]);
        EXPECT_EQ(+g.BColor, +w.BColor);
    }
    ASSERT_EQ(got.brackets().MaxIndex(), want.brackets().MaxIndex());
    for (std::uint32_t k = 1; k <= want.brackets().MaxIndex(); ++k) {
        const TSingleBracket g = got.brackets().GetData(k), w = want.brackets().GetData(k);
        EXPECT_EQ(0, std::memcmp(&g, &w, sizeof g));
    }
    EXPECT_EQ(got.MoleculeName(), want.MoleculeName());
    EXPECT_EQ(got.Chiral(), want.Chiral());
}

TEST(RemoveHydrogens, AddThenRemoveGivesTheMoleculeBack) {
    // The double is declared before the scope, so it is destroyed after it and the binding never
    // points at a dead object. safeRemoveHydrogens needs the binding for its keys.
    HydrogenBlindKeys keys;
    InChIBindingScope scope(&keys);
    struct Way {
        const char* name;
        std::function<bool(TSimpleMolecule&)> remove;
    };
    const Way ways[] = {
        {"RemoveExplicitHydrogens",
         [](TSimpleMolecule& m) {
             m.RemoveExplicitHydrogens();
             return true;
         }},
        {"fastRemoveHydrogens with care", [](TSimpleMolecule& m) { return m.fastRemoveHydrogens(true, true); }},
        {"fastRemoveHydrogens without care", [](TSimpleMolecule& m) { return m.fastRemoveHydrogens(true, false); }},
        {"safeRemoveHydrogens", [](TSimpleMolecule& m) { return m.safeRemoveHydrogens(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way gets a fresh pair, since hydrogens are added and removed in place.
        auto original = decoratedMolecule();
        auto mol = decoratedMolecule();
        platform::RandomGenerator random(9);
        ASSERT_TRUE(mol->AddAllHydrogens(false, random));
        // CH3, OH, NH3+ (cation count), no H on the valency-15 carbon, CH2 less one on the radical, CH3.
        EXPECT_EQ(countAtoms(*mol, 1), 3 + 1 + 3 + 0 + 1 + 3);
        // After 11 hydrogens were added to 7 atoms, every way has to bring the molecule back to 7
        // atoms and 6 bonds with the decorations unchanged.
        EXPECT_TRUE(way.remove(*mol));
        expectSameMolecule(*mol, *original);
    }
}

TEST(RemoveHydrogens, CountsSurviveWhereTheValencyCannotCarryThem) {
    struct Case {
        const char* name;
        std::vector<AtomSpec> atoms;
        std::vector<BondSpec> bonds;
        std::function<void(TSingleAtom&)> change;  // applied to atom 1
        int remainingHydrogenAtoms;
    };
    const Case cases[] = {
        {"valency 15 carbon with two hydrogen atoms",
         {{"C"}, {"C"}, {"H"}, {"H"}},
         {{1, 2}, {1, 3}, {1, 4}},
         [](TSingleAtom& a) { a.NV = 15; },
         0},
        {"carbon with six hydrogen atoms",
         {{"C"}, {"H"}, {"H"}, {"H"}, {"H"}, {"H"}, {"H"}},
         {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}},
         [](TSingleAtom&) {},
         0},
        {"nitrogen cation with five bonds keeps its hydrogen: its count ignores the valency",
         {{"N"}, {"C"}, {"C"}, {"C"}, {"C"}, {"H"}},
         {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}},
         [](TSingleAtom& a) { a.NC = 1; },
         1},
    };
    // Taking the atoms away would change the count in the first two rows: valency 15 means no
    // implicit hydrogens, so 2 would fall to 0, and plain carbon would fall from 6 to 4. The
    // removal has to store a valency that gives the old count. For the nitrogen cation no valency
    // can do so, and its hydrogen remains an atom.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int way = 0; way < 2; ++way) {
            auto mol = molecule(c.atoms, c.bonds);
            setAtom(*mol, 1, c.change);
            const int before = mol->GetNH(1);
            if (way == 0) mol->RemoveExplicitHydrogens();
            else mol->fastRemoveHydrogens(true, false);
            EXPECT_EQ(countAtoms(*mol, 1), c.remainingHydrogenAtoms);
            EXPECT_EQ(mol->GetNH(1), before);
            // 15 stands for "no hydrogens" and could not carry the count of the first row, so it
            // must have been replaced.
            EXPECT_LT(mol->atoms().GetValency(1), 15);
        }
    }
}

TEST(RemoveHydrogens, HydrogensWithoutOneHomeStay) {
    // H3 bridges C1 and O2; H5 and H6 form a hydrogen molecule; H7 stands alone; H8 carries a charge.
    auto mol = molecule({{"C"}, {"O"}, {"H"}, {"C"}, {"H"}, {"H"}, {"H"}, {"H"}, {"H"}},
                        {{1, 3}, {3, 2}, {1, 4}, {5, 6}, {4, 8}, {4, 9}});
    setAtom(*mol, 8, [](TSingleAtom& a) { a.NC = 1; });
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        // Each round starts from the untouched original. The connection table is rebuilt after the
        // copy because removal depends on who is bonded to whom.
        auto copy = std::make_unique<TSimpleMolecule>();
        copy->MoleculeCopy(mol.get());
        copy->DefineConn();
        if (way == 0) copy->RemoveExplicitHydrogens();
        else copy->fastRemoveHydrogens(way == 2, false);
        // Only H9 on C4 went (way 0 keeps the charged H8, the careless ways take it too).
        const int expectedAtoms = way == 0 ? 8 : 7;
        ASSERT_EQ(copy->nAtoms(), static_cast<std::uint32_t>(expectedAtoms));
        // The bridge still joins carbon and oxygen; no bond was moved onto atom 1.
        EXPECT_EQ(copy->bonds().GetAtomNumber(1, 1), 1);
        EXPECT_EQ(copy->bonds().GetAtomNumber(1, 2), 3);
        EXPECT_EQ(copy->bonds().GetAtomNumber(2, 1), 3);
        EXPECT_EQ(copy->bonds().GetAtomNumber(2, 2), 2);
        // The hydrogen molecule keeps its bond number as well. Just the bonds to atoms 8 and 9 can
        // go, and they stand at the end of the list.
        EXPECT_EQ(copy->bonds().GetAtomNumber(4, 1), 5);
        EXPECT_EQ(copy->bonds().GetAtomNumber(4, 2), 6);
        // Atom 7 is still the lone hydrogen: the removed atoms had higher numbers, so nobody moved
        // up.
        EXPECT_EQ(copy->atoms().GetNB(7), 0);
    }
}

TEST(RemoveHydrogens, RemoveExplicitHydrogensWithoutHydrogensChangesNothing) {
    auto mol = testing::chain(3);
    // The enumerators are cleared first, so a value other than 0 afterwards would show that the
    // call wrote to a molecule without hydrogens.
    for (std::uint32_t a = 1; a <= 3; ++a) mol->atoms().SetEnumerator(a, 0);
    mol->RemoveExplicitHydrogens();
    for (std::uint32_t a = 1; a <= 3; ++a) EXPECT_EQ(mol->atoms().GetEnumerator(a), 0);

    auto withHydrogen = molecule({{"O"}, {"C"}, {"H"}}, {{1, 2}, {2, 3}});
    withHydrogen->RemoveExplicitHydrogens();
    // The carbon was atom 2 and still is, as the hydrogen stood behind it.
    EXPECT_EQ(withHydrogen->atoms().GetEnumerator(2), 2);  // survivors tell their old number
}

TEST(RemoveHydrogens, FastRemovalChoosesByPartner) {
    // Methanol with explicit hydrogens on both ends, a charged hydrogen on carbon, hydrogen chloride
    // and an amine hydrogen.
    auto mol = molecule({{"C"}, {"O"}, {"H"}, {"H"}, {"H"}, {"Cl"}, {"H"}, {"N"}, {"H"}},
                        {{1, 2}, {1, 3}, {2, 4}, {1, 5}, {6, 7}, {8, 9}});
    setAtom(*mol, 5, [](TSingleAtom& a) { a.NC = 1; });
    // The two settings need separate molecules, because removal works in place.
    auto carbonOnly = std::make_unique<TSimpleMolecule>();
    carbonOnly->MoleculeCopy(mol.get());
    carbonOnly->DefineConn();
    // With the first flag false the partner must be carbon: atoms 3 and 5 go, the charged one
    // included, since the second flag asks for no care.
    EXPECT_TRUE(carbonOnly->fastRemoveHydrogens(false, false));
    EXPECT_EQ(countAtoms(*carbonOnly, 1), 3);  // O-H, H-Cl and N-H stay
    EXPECT_TRUE(mol->fastRemoveHydrogens(true, false));
    EXPECT_EQ(countAtoms(*mol, 1), 0);
    // Five hydrogens in front of and behind the chlorine are gone, two of them, and the one on
    // oxygen, with lower numbers. So old atom 6 is now atom 3, after carbon and oxygen.
    EXPECT_EQ(mol->GetNH(3), 1);  // chlorine: hydrogen chloride again, implicitly
}

TEST(RemoveHydrogens, CarefulRemovalKeepsTheHydrogenOfAWedgedFusionCarbon) {
    auto decalin = testing::polyacene(2);  // fusion carbons 3 and 8
    testing::addAtom(*decalin, {"H"});
    testing::addAtom(*decalin, {"H"});
    testing::addBond(*decalin, {3, 11});
    testing::addBond(*decalin, {1, 12});
    // The bond is searched by its ends, so the test does not depend on the order in which the
    // builder lays the ring bonds. The wedge starts at fusion carbon 3.
    for (std::uint32_t b = 1; b <= decalin->nBonds(); ++b)
        if (decalin->bonds().GetAtomNumber(b, 1) == 3 && decalin->bonds().GetAtomNumber(b, 2) == 4)
            decalin->bonds().SetBondType(b, kWedgeUp);
    decalin->DefineConn();
    // The hydrogen on carbon 1 goes. The one on carbon 3 stays as an atom, because a wedge starts
    // there and the carbon belongs to two rings.
    EXPECT_TRUE(decalin->fastRemoveHydrogens(false, true));
    EXPECT_EQ(countAtoms(*decalin, 1), 1);
    EXPECT_EQ(decalin->GetNH(3), 1);
    // The same molecule goes through again without care, and now the hydrogen that was held back
    // is removed too.
    EXPECT_TRUE(decalin->fastRemoveHydrogens(false, false));
    EXPECT_EQ(countAtoms(*decalin, 1), 0);
}

TEST(SafeRemoveHydrogens, KeepsHydrogensWhoseRemovalCouldChangeTheStructure) {
    HydrogenBlindKeys keys;
    InChIBindingScope scope(&keys);
    // Ethene with explicit hydrogens, and a carbon where a wedge starts.
    auto ethene = molecule({{"C"}, {"C"}, {"H"}, {"H"}, {"H"}, {"H"}}, {{1, 2, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}});
    // Hydrogens on a double bond can matter for its geometry, so the call declines and leaves the
    // atoms in place.
    EXPECT_FALSE(ethene->safeRemoveHydrogens());
    EXPECT_EQ(ethene->nAtoms(), 6u);
    auto wedged = molecule({{"C"}, {"C"}, {"O"}, {"H"}}, {{1, 2, kWedgeUp}, {1, 3}, {1, 4}});
    EXPECT_FALSE(wedged->safeRemoveHydrogens());
    EXPECT_EQ(wedged->nAtoms(), 4u);
    // Both refusals were decided from the structure alone, before any key was requested.
    EXPECT_EQ(keys.requests, 0);
}

TEST(SafeRemoveHydrogens, ProvesItselfWithTheKey) {
    // The carbon carries one hydrogen atom and two implicit ones, so the expected 3 can be reached
    // only if the removed atom turns into an implicit hydrogen.
    auto methanol = [] { return molecule({{"C"}, {"O"}, {"H"}, {"H"}}, {{1, 2}, {1, 3}, {2, 4}}); };
    {
        HydrogenBlindKeys keys;
        InChIBindingScope scope(&keys);
        auto mol = methanol();
        // An arbitrary value other than 0, set so that the reset to 0 after a successful removal
        // can be seen.
        mol->SetUnC1(77);
        ASSERT_TRUE(mol->safeRemoveHydrogens());
        EXPECT_EQ(mol->nAtoms(), 2u);
        EXPECT_EQ(mol->GetNH(1), 3);
        EXPECT_EQ(mol->GetNH(2), 1);
        EXPECT_EQ(mol->GetinChIKey().size(), kInChIKeyLength);
        EXPECT_EQ(mol->UnC1(), 0);
    }
    {
        HydrogenBlindKeys keys;
        // The first key answers for the molecule before removal, the second for the one after it.
        // They differ, so the removal counts as a change of structure and must be given up.
        keys.scripted = {"AAAAAAAAAAAAAA-AAAAAAAAAA-N", "BBBBBBBBBBBBBB-BBBBBBBBBB-N"};
        InChIBindingScope scope(&keys);
        auto mol = methanol();
        EXPECT_FALSE(mol->safeRemoveHydrogens());
        EXPECT_EQ(mol->nAtoms(), 4u);
        // After the refusal the molecule has its four atoms again, and the key it keeps is the one
        // that belongs to them.
        EXPECT_EQ(mol->GetinChIKey(), "AAAAAAAAAAAAAA-AAAAAAAAAA-N");
    }
    {
        // Without a binding no key can be made. The exception must leave the molecule complete,
        // with the atoms and bonds it had before the call.
        InChIBindingScope none(nullptr);
        auto mol = methanol();
        EXPECT_THROW(mol->safeRemoveHydrogens(), platform::EInOutError);
        EXPECT_EQ(mol->nAtoms(), 4u);
        EXPECT_EQ(mol->nBonds(), 3u);
    }
}

TEST(RemoveStereoHydrogens, MovesTheWedgeOntoAnotherBond) {
    // Cyclohexane carbon 1 with a methyl (7) and an up wedge to its hydrogen (8).
    auto build = [](bool secondWedge) {
        // The methyl bond is written from 7 to 1 on purpose: a wedge has to start at the stereo
        // centre, so the code must turn this bond round to use it.
        std::vector<BondSpec> bonds{
            {1, 2, secondWedge ? kWedgeDown : kSingleBond}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {7, 1}, {1, 8, kWedgeUp}};
        return molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"H"}}, bonds);
    };
    auto mol = build(false);
    EXPECT_TRUE(mol->removeStereoHydrogens());
    ASSERT_EQ(mol->nAtoms(), 7u);
    // The hydrogen pointed up. Once it is gone, the same arrangement is expressed by the methyl
    // group pointing down, with the bond now running from 1 to 7.
    EXPECT_EQ(mol->bonds().GetBondType(7), kWedgeDown);
    EXPECT_EQ(mol->bonds().GetAtomNumber(7, 1), 1);
    EXPECT_EQ(mol->bonds().GetAtomNumber(7, 2), 7);
    // The removed atom is still counted, now as an implicit hydrogen.
    EXPECT_EQ(mol->GetNH(1), 1);

    auto twice = build(true);
    EXPECT_TRUE(twice->removeStereoHydrogens());
    // Bond 1 already carries a down wedge at carbon 1, so the configuration is still drawn and no
    // second wedge is made. The methyl bond stays single, though it is turned round here too.
    EXPECT_EQ(twice->bonds().GetBondType(7), 1);
    EXPECT_EQ(twice->bonds().GetAtomNumber(7, 1), 1);
    EXPECT_EQ(twice->bonds().GetBondType(1), kWedgeDown);

    // A hydrogen on a plain bond is no stereo hydrogen, so the call reports that it did nothing.
    auto plain = molecule({{"C"}, {"H"}}, {{1, 2}});
    EXPECT_FALSE(plain->removeStereoHydrogens());
}

TEST(MoveHBondsLast, PutsBondsToHydrogenAtTheEnd) {
    // Bonds 1 and 3 lead to hydrogen, with the hydrogen once as the first end and once as the
    // second. The two others have to move up to places 1 and 2.
    auto mol = molecule({{"H"}, {"C"}, {"C"}, {"H"}, {"O"}}, {{1, 2}, {2, 3}, {3, 4}, {3, 5}});
    mol->MoveHBondsLast();
    auto toHydrogen = [&](std::uint32_t b) {
        return mol->atoms().GetPeriodicPosition(mol->bonds().GetAtomNumber(b, 1)) == 1 ||
               mol->atoms().GetPeriodicPosition(mol->bonds().GetAtomNumber(b, 2)) == 1;
    };
    EXPECT_FALSE(toHydrogen(1));
    EXPECT_FALSE(toHydrogen(2));
    EXPECT_TRUE(toHydrogen(3));
    EXPECT_TRUE(toHydrogen(4));
}

// ---- one large molecule through every routine ----

// 250 indole units (pentagon fused on the right of a hexagon), each tied by a CH2 on its hexagon to
// C2 of the unit before: 2500 atoms, aromatic bonds in the rings.
std::unique_ptr<TSimpleMolecule> indoleChain(int units) {
    auto mol = std::make_unique<TSimpleMolecule>();
    // Circumradius and apothem of a regular pentagon with side 30, about 25.5 and 20.6. With these
    // its edge matches the hexagon edge it is fused to.
    const double r = 30, pentagonRadius = 30 / (2 * std::sin(std::numbers::pi / 5));
    const double apothem = 30 / (2 * std::tan(std::numbers::pi / 5));
    auto rad = [](double degrees) { return degrees * std::numbers::pi / 180; };
    for (int k = 0; k < units; ++k) {
        const double x0 = 150.0 * k;
        // Ten atoms per unit, so atom i of unit k has the number 10 * k + i. These numbers are
        // held in 16 bits, which is ample for 2500 atoms.
        const auto base = static_cast<std::uint16_t>(10 * k);
        // Atoms 1 to 6 stand at 30, 90, ... 330 degrees. Atoms 1 and 6 therefore form the upright
        // edge on the right, where the pentagon is fused.
        for (int i = 0; i < 6; ++i)
            testing::addAtom(*mol, {"C", x0 + r * std::cos(rad(30 + 60 * i)), r * std::sin(rad(30 + 60 * i))});
        // The pentagon's centre lies one apothem to the right of the shared edge. Its corners at
        // 144 and 216 degrees then coincide with atoms 1 and 6, and just atoms 7, 8 and 9 are new.
        const double cx = x0 + r * std::cos(rad(30)) + apothem;
        for (double t : {72.0, 0.0})
            testing::addAtom(*mol, {"C", cx + pentagonRadius * std::cos(rad(t)), pentagonRadius * std::sin(rad(t))});
        testing::addAtom(*mol, {"N", cx + pentagonRadius * std::cos(rad(-72)), pentagonRadius * std::sin(rad(-72))});
        // The linking carbon lies on the ray through atom 3 at twice the radius, one bond length
        // outside the ring.
        testing::addAtom(*mol, {"C", x0 + 2 * r * std::cos(rad(150)), 2 * r * std::sin(rad(150))});
        auto at = [base](int i) { return static_cast<std::uint16_t>(base + i); };
        for (int i = 1; i <= 6; ++i) testing::addBond(*mol, {at(i), at(i % 6 + 1), 4});
        testing::addBond(*mol, {at(1), at(7), 4});
        testing::addBond(*mol, {at(7), at(8), 4});
        testing::addBond(*mol, {at(8), at(9), 4});
        testing::addBond(*mol, {at(9), at(6), 4});
        testing::addBond(*mol, {at(3), at(10)});
        // base - 10 + 8 is atom 8 of the unit before: for k = 1 atom 20 is tied to atom 8. The
        // first unit has none before it, so its atom 10 ends the chain.
        if (k > 0) testing::addBond(*mol, {at(10), static_cast<std::uint16_t>(base - 10 + 8)});
    }
    mol->DefineConn();
    return mol;
}

TEST(LargeMolecule, TwoAndAHalfThousandAtomsThroughEveryRoutine) {
    HydrogenBlindKeys keys;
    InChIBindingScope scope(&keys);
    platform::RandomGenerator random(2500);
    auto mol = indoleChain(250);
    ASSERT_EQ(mol->nAtoms(), 2500u);
    mol->AllAboutCycles();

    for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
        double x = 0, y = 0;
        mol->UnitVector(a, x, y);
        // A direction must come out with length 1 at every atom, including fused ones. The
        // assertion stops at the first failure and prints its number.
        ASSERT_NEAR(std::hypot(x, y), 1, 1e-6) << a;
    }
    double ux, uy, shift, scale;
    auto small = testing::chain(6);
    mol->suggestUV(1, 2, {small.get()}, ux, uy, shift, scale);
    EXPECT_GE(shift, 1);

    // Kekule structure: every NH kept, every atom at its valence.
    auto kekule = std::make_unique<TSimpleMolecule>();
    kekule->MoleculeCopy(mol.get());
    kekule->DefineConn();
    ASSERT_TRUE(kekule->AlternateBonds(random));
    // The bond types have changed, so the table is rebuilt before the counts are read.
    kekule->DefineConn();
    for (int k = 0; k < 250; ++k) {
        const auto at = [k](int i) { return static_cast<std::int32_t>(10 * k + i); };
        // In each unit atom 9 is the NH, and atoms 2, 4, 5 and 7 are CH. Atoms 1 and 6 are shared
        // by the rings and atom 3 carries the link, so they have no hydrogen. Atom 8 is tied to
        // the next unit, except in the last one, k = 249, where it keeps a hydrogen.
        ASSERT_EQ(kekule->GetImplicitNH(at(9)), 1) << "N of unit " << k;
        for (int i : {2, 4, 5, 7}) ASSERT_EQ(kekule->GetImplicitNH(at(i)), 1) << "unit " << k << " atom " << i;
        for (int i : {1, 3, 6}) ASSERT_EQ(kekule->GetImplicitNH(at(i)), 0) << "unit " << k << " atom " << i;
        ASSERT_EQ(kekule->GetImplicitNH(at(8)), k == 249 ? 1 : 0);
    }
    auto ringRules = std::make_unique<TSimpleMolecule>();
    ringRules->MoleculeCopy(mol.get());
    ringRules->DefineConn();
    ringRules->AlternateRandomOrder(random);  // the ring rules may or may not settle the pyrroles
    // The hydrogen pass rebuilds double bonds of a saturated copy from the counts it should reach,
    // and writes no type but single, double or triple.
    auto saturated = std::make_unique<TSimpleMolecule>();
    saturated->MoleculeCopy(kekule.get());
    // With single bonds throughout, nothing of the Kekule pattern is left but the target counts
    // collected below.
    for (std::uint32_t b = 1; b <= saturated->nBonds(); ++b) saturated->bonds().SetBondType(b, 1);
    saturated->DefineConn();
    TListar desirable(saturated->nAtoms()), varied(saturated->nAtoms()), bondVaried(saturated->nBonds());
    for (std::uint32_t a = 1; a <= saturated->nAtoms(); ++a) {
        // The target is taken from the Kekule copy, which has the same atom numbers. The marks of
        // 1 put the whole molecule, atoms and bonds, at the routine's disposal.
        desirable.PutData(a, static_cast<std::uint16_t>(kekule->GetNH(static_cast<std::int32_t>(a))));
        varied.PutData(a, 1);
    }
    for (std::uint32_t b = 1; b <= saturated->nBonds(); ++b) bondVaried.PutData(b, 1);
    saturated->AlternateNH(desirable, varied, bondVaried);
    for (std::uint32_t b = 1; b <= saturated->nBonds(); ++b) ASSERT_LE(saturated->bonds().GetBondType(b), 3);

    // Hydrogens: add (far past 999 atoms), move, remove four ways; the molecule comes back.
    auto withHydrogens = std::make_unique<TSimpleMolecule>();
    withHydrogens->MoleculeCopy(kekule.get());
    withHydrogens->DefineConn();
    // Taken while the hydrogens are still implicit. It serves as the reference for each of the
    // four ways below.
    const std::vector<int> before = hydrogenCounts(*withHydrogens);
    ASSERT_TRUE(withHydrogens->AddAllHydrogens(true, random));
    // A unit inside the chain gains 7 hydrogens: one on N, four on CH and two on CH2. With one
    // more at each end of the chain that makes 1752, so about 4250 atoms in total.
    EXPECT_GT(withHydrogens->nAtoms(), 3500u);
    // Moving the bonds changes their numbers, which is why the connection table is rebuilt right
    // after it.
    withHydrogens->MoveHBondsLast();
    withHydrogens->DefineConn();
    for (int way = 0; way < 4; ++way) {
        SCOPED_TRACE(way);
        TSimpleMolecule copy;
        copy.MoleculeCopy(withHydrogens.get());
        copy.DefineConn();
        if (way == 0) copy.RemoveExplicitHydrogens();
        if (way == 1) {
            EXPECT_TRUE(copy.fastRemoveHydrogens(true, true));
        }
        if (way == 2) {
            EXPECT_TRUE(copy.safeRemoveHydrogens());
        }
        if (way == 3) {
            EXPECT_FALSE(copy.removeStereoHydrogens());  // no wedge anywhere
            // The previous call found nothing to do, so the ordinary removal follows. It also
            // shows that the failed attempt left the molecule usable.
            copy.RemoveExplicitHydrogens();
        }
        ASSERT_EQ(copy.nAtoms(), 2500u);
        // The vectors can be compared place by place because the hydrogens were appended, and the
        // heavy atoms have their old numbers 1 to 2500.
        EXPECT_EQ(hydrogenCounts(copy), before);
    }
    auto aromaticHydrogens = std::make_unique<TSimpleMolecule>();
    aromaticHydrogens->MoleculeCopy(mol.get());
    ASSERT_TRUE(aromaticHydrogens->AddAllHydrogensAromatic(false, random));
    // Starting from aromatic bonds must lead to as many hydrogens as starting from the Kekule
    // structure.
    EXPECT_EQ(aromaticHydrogens->nAtoms(), withHydrogens->nAtoms());
}

}  // namespace
}  // namespace core

namespace core {
namespace {

// Charged atoms and four-valent phosphorus: the implicit count, the hydrogens that AddAllHydrogens
// places and the gross formula follow one rule.
TEST(HydrogenRule, ChargedAtomsAndPhosphorusAgreeThroughEveryCount) {
    struct Case {
        const char* name;
        std::vector<testing::AtomSpec> atoms;
        std::vector<testing::BondSpec> bonds;
        std::int8_t chargeAtom1;
        int hydrogensAtom1;
        const char* formula;
    };
    const Case cases[] = {
        {"ammonium", {{"N"}}, {}, 1, 4, "H4 N"},
        {"methylammonium", {{"N"}, {"C", 1}}, {{1, 2}}, 1, 3, "C H6 N"},
        {"hydronium", {{"O"}}, {}, 1, 3, "H3 O"},
        {"trimethylsulfonium", {{"S"}, {"C", 1}, {"C", -1}, {"C", 0, 1}}, {{1, 2}, {1, 3}, {1, 4}}, 1, 0, "C3 H9 S"},
        {"methylsulfonium", {{"S"}, {"C", 1}}, {{1, 2}}, 1, 2, "C H5 S"},
        {"phenylphosphinic acid",
         {{"P"}, {"O", 0, 1}, {"O", 1}, {"C", -1}, {"C", -2, 1}, {"C", -3, 1}, {"C", -4}, {"C", -3, -1}, {"C", -2, -1}},
         {{1, 2, 2}, {1, 3}, {1, 4}, {4, 5, 2}, {5, 6}, {6, 7, 2}, {7, 8}, {8, 9, 2}, {9, 4}},
         0,
         1,
         "C6 H7 O2 P"},
    };
    // The formula puts carbon first, then hydrogen, then the rest. In the phosphinic acid,
    // phosphorus has bond orders 2 + 1 + 1 = 4 out of 5, so one hydrogen; with one on the oxygen
    // and five on the ring that makes H7.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = testing::molecule(c.atoms, c.bonds);
        mol->atoms().SetCharge(1, c.chargeAtom1);
        mol->DefineConn();
        EXPECT_EQ(mol->GetImplicitNH(1), c.hydrogensAtom1);
        EXPECT_EQ(mol->GetNH(1), c.hydrogensAtom1);
        EXPECT_EQ(mol->DetermineFormula(), c.formula);
        platform::RandomGenerator random(7);
        ASSERT_TRUE(mol->AddAllHydrogens(false, random));
        mol->DefineConn();
        // After the hydrogens became atoms no implicit one may be left, while the total and the
        // formula stay the same. A hydrogen counted in both forms, or in neither, would show up
        // here.
        EXPECT_EQ(mol->GetImplicitNH(1), 0);
        EXPECT_EQ(mol->GetNH(1), c.hydrogensAtom1);
        EXPECT_EQ(mol->DetermineFormula(), c.formula);
    }
}

}  // namespace
}  // namespace core
