/*
 * Draws small molecules in code and checks the formula text, molecular weight and formula record
 * that DetermineFormula derives from them. A Drawing collects atoms and bonds; its formula() first
 * runs DefineConn, then DetermineFormula, which returns the text and leaves the weight and the
 * record in the molecule. Most cases are table rows run through expectFormulas, which makes a
 * fresh Drawing for each row. The group tests use the same path but depend on a groups library
 * supplied by their fixture.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>

#include "core/chem_codes.h"
#include "core/formula.h"
#include "core/groups_library.h"
#include "core/molecule.h"
#include "platform/program_folder.h"
#include "tests/core/with_groups_double.h"

namespace core {
namespace {

// Masses as published, written out here so that the expected weights do not come from the code
// under test.
constexpr double kC = 12.011, kH = 1.00794, kO = 15.9994, kN = 14.00674, kCl = 35.4527;
// Kept apart from kHydrogen2 because the weights are compared bit by bit. Four of these on a
// carbon give 20.0670, while four nuclide masses would give 20.0674, many single-precision steps
// away.
constexpr double kDeuteriumAtom = 2.0140;  // the atom code of its own
constexpr double kCarbon13 = 13.0033548;   // nuclide mass
constexpr double kHydrogen2 = 2.01410179;

constexpr int kListAtom = -1;  // marks an atom list in place of a code

// A molecule drawn in code: atoms with their usual valency, bonds by atom numbers.
class Drawing {
public:
    // Adds one atom and returns its number, counted from 1, for use in bond(). The adjust callback
    // runs after the defaults are set, so a case can override any of them, such as the stored
    // valency NV.
    std::uint32_t atom(int code, const std::function<void(TSingleAtom&)>& adjust = {}) {
        TSingleAtom record{};
        TAtomArray::AtomZero(record);
        if (code == kListAtom) {
            record.NA = 7;
            record.AList[0] = 7;
            record.AList[1] = 8;
            record.Special = 1 << 3;
        } else {
            record.NA = static_cast<std::uint8_t>(code);
            record.NV = static_cast<std::uint8_t>(TAtomArray::ValencyOfAtom(code));
        }
        if (adjust) adjust(record);
        const std::uint32_t number = molecule.nAtoms() + 1;
        // The array has to grow before PutData can fill the new last place.
        molecule.atoms().ReDim(number);
        molecule.atoms().PutData(number, record);
        return number;
    }
    void bond(std::uint32_t a, std::uint32_t b, int type = 1) { molecule.appendBond(a, b, type); }
    std::string formula() {
        molecule.DefineConn();
        return molecule.DetermineFormula();
    }

    TSimpleMolecule molecule;
};

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

struct Case {
    const char* name;
    std::function<void(Drawing&)> draw;
    const char* text;
    double weight;
};

// The expected weight is summed in double and rounded to single once, so a result that lost its
// last bit on the way fails. IQ must be 1 exactly when the text ends in \"+?\", the sign that some
// atom has no place in the formula.
void expectFormulas(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        Drawing drawing;
        c->draw(drawing);
        EXPECT_EQ(drawing.formula(), c->text);
        // The weight enters stored keys: its single-precision bits must be exact.
        EXPECT_EQ(bits(drawing.molecule.MolWeight()), bits(static_cast<float>(c->weight)))
            << drawing.molecule.MolWeight() << " vs " << static_cast<float>(c->weight);
        const std::string text = c->text;
        EXPECT_EQ(drawing.molecule.BFormula().IQ, text.ends_with("+?") ? 1 : 0);
    }
}

TEST(DetermineFormula, GivesHillFormulaAndExactWeight) {
    const Case cases[] = {
        {"ethanol",
         [](Drawing& d) {
             const auto c1 = d.atom(6), c2 = d.atom(6), o = d.atom(8);
             d.bond(c1, c2), d.bond(c2, o);
         },
         "C2 H6 O", 2 * kC + 6 * kH + kO},
        {"benzene drawn without hydrogens",
         [](Drawing& d) {
             for (int k = 0; k < 6; ++k) d.atom(6);
             // k % 6 + 1 leads from atom 6 back to 1, and odd k gives double bonds 1-2, 3-4 and
             // 5-6. Each carbon then uses three of its four valences and takes one hydrogen.
             for (std::uint32_t k = 1; k <= 6; ++k) d.bond(k, k % 6 + 1, k % 2 ? 2 : 1);
         },
         "C6 H6", 6 * kC + 6 * kH},
        {"acetate anion",
         [](Drawing& d) {
             const auto methyl = d.atom(6), carboxyl = d.atom(6);
             d.bond(methyl, carboxyl);
             d.bond(carboxyl, d.atom(8), 2);
             // The charge of -1 uses up the valence left on this oxygen, so it takes no hydrogen.
             // The three hydrogens all belong to the methyl, and the charge itself does not show
             // in the text.
             d.bond(carboxyl, d.atom(8, [](TSingleAtom& a) { a.NC = -1; }));
         },
         "C2 H3 O2", 2 * kC + 3 * kH + 2 * kO},
        {"methyl radical", [](Drawing& d) { d.atom(6, [](TSingleAtom& a) { a.RL = 1; }); }, "C H3", kC + 3 * kH},
        {"single oxygen", [](Drawing& d) { d.atom(8); }, "H2 O", kO + 2 * kH},
        {"chloramine: no carbon, all by symbol",
         [](Drawing& d) {
             const auto n = d.atom(7), cl = d.atom(17);
             d.bond(n, cl);
         },
         "Cl H2 N", kN + 2 * kH + kCl},
        {"bromochloromethane",
         [](Drawing& d) {
             // Chlorine is drawn before bromine, yet the text lists Br first: after C and H the
             // symbols go in alphabetical order, not in drawing order.
             const auto c = d.atom(6), cl = d.atom(17), br = d.atom(35);
             d.bond(c, cl), d.bond(c, br);
         },
         "C H2 Br Cl", kC + 2 * kH + 79.904 + kCl},
        {"deuterium atoms count as hydrogen",
         [](Drawing& d) {
             const auto carbon = d.atom(6);
             // The four drawn atoms fill the carbon's valence, so no hydrogen is added, and they
             // appear as H4 while weighing as deuterium.
             for (int k = 0; k < 4; ++k) d.bond(carbon, d.atom(135));
         },
         "C H4", kC + 4 * kDeuteriumAtom},
        {"carbon-13 methane", [](Drawing& d) { d.atom(6, [](TSingleAtom& a) { a.IZ = 1; }); }, "C H4", kCarbon13 + 4 * kH},
        {"hydrogen-2 as an isotope of hydrogen",
         [](Drawing& d) {
             // IZ is an offset from the usual mass number, so 1 on hydrogen means mass 2. The
             // oxygen has one bond and still adds one ordinary hydrogen.
             const auto o = d.atom(8), h = d.atom(1, [](TSingleAtom&a) { a.IZ = 1; });
             d.bond(o, h);
         },
         "H2 O", kO + kH + kHydrogen2},
        {"isotope not given weighs the average",
         [](Drawing& d) { d.atom(6, [](TSingleAtom& a) { a.IZ = core::chem::kNoIsotope; }); }, "C H4", kC + 4 * kH},
        {"methyl on a list atom",
         [](Drawing& d) {
             // The list atom adds no element and no mass, but its bond still uses one valence of
             // the carbon, which leaves CH3 and not CH4.
             const auto c = d.atom(6), list = d.atom(kListAtom);
             d.bond(c, list);
         },
         "C H3 +?", kC + 3 * kH},
        {"R group",
         [](Drawing& d) {
             const auto c = d.atom(6), r = d.atom(141);
             d.bond(c, r);
         },
         "C H3 +?", kC + 3 * kH},
        {"atom code without a symbol",
         [](Drawing& d) {
             const auto c = d.atom(6), other = d.atom(120);
             d.bond(c, other);
         },
         "C H3 +?", kC + 3 * kH},
        {"codes 0 and 255 are skipped", [](Drawing& d) { d.atom(0), d.atom(8), d.atom(255); }, "H2 O", kO + 2 * kH},
        {"hydrogens follow the stored valency", [](Drawing& d) { d.atom(6, [](TSingleAtom& a) { a.NV = 2; }); }, "C H2",
         kC + 2 * kH},
        {"over-bonded atom takes no negative hydrogens",
         [](Drawing& d) {
             // Three bonds on an oxygen of valency 2 would give -1 hydrogens, which counts as 0.
             // The carbon has 4 - 3 = 1 left, hence one H in total.
             const auto o = d.atom(8), c = d.atom(6);
             d.bond(o, c, 3);
         },
         "C H O", kC + kH + kO},
    };
    expectFormulas(std::begin(cases), std::end(cases));
}

TEST(DetermineFormula, AnEmptyMoleculeHasNoFormula) {
    Drawing drawing;
    // A weight of 5 is set beforehand so that the 0 below proves the call resets it.
    drawing.molecule.SetMolWeight(5);
    EXPECT_EQ(drawing.molecule.DetermineFormula(), "");
    EXPECT_EQ(drawing.molecule.MolWeight(), 0);
    EXPECT_EQ(drawing.molecule.BFormula(), TFormula{});
}

TEST(DetermineFormula, FillsTheFormulaRecordInHillOrder) {
    Drawing drawing;
    const auto cl = drawing.atom(17), c = drawing.atom(6), o = drawing.atom(8);
    drawing.bond(cl, c), drawing.bond(c, o);
    drawing.formula();
    const TFormula& formula = drawing.molecule.BFormula();
    // Four different elements: C, H, Cl and O. The carbon adds two hydrogens and the oxygen one,
    // which gives H3.
    ASSERT_EQ(formula.ND, 4);
    EXPECT_EQ(FormulaToText(formula), "CH3ClO");
}

class GroupFormula : public testing::WithGroupsDouble {};

TEST_F(GroupFormula, GroupAtomsAddTheirFormulaWithoutImplicitHydrogens) {
    const auto group = [](int number) {
        return [number](Drawing& d) {
            const auto methyl = d.atom(6);
            // The group atom brings the formula of its library entry and no hydrogens by valency.
            // With group 2 the total is CH3 plus C6H5, or C7 H8; unknown group 99 adds nothing and
            // does not set the \"+?\" mark.
            d.bond(methyl, d.atom(139, [number](TSingleAtom& a) { a.GroupID = static_cast<std::uint16_t>(number); }));
        };
    };
    const Case cases[] = {
        {"toluene as methyl and a phenyl group", group(2), "C7 H8", 7 * kC + 8 * kH},
        {"a group the library does not know", group(99), "C H3", kC + 3 * kH},
        // Group 56 holds two atoms of a code without symbol and one "any metal" (no mass, no place).
        {"a group with atoms that have no place in a formula", group(56), "C2 H3 +?", 2 * kC + 3 * kH},
    };
    expectFormulas(std::begin(cases), std::end(cases));
}

TEST_F(GroupFormula, WithoutTheLibraryAGroupAddsNothing) {
    // Both calls are needed: the folder now points away from the library, and the release drops
    // the copy in use. Otherwise group 2 could still add its phenyl and give C7 H8.
    platform::setProgramFolder(::testing::TempDir());
    GroupLibraryRelease();
    Drawing drawing;
    const auto methyl = drawing.atom(6);
    drawing.bond(methyl, drawing.atom(139, [](TSingleAtom& a) { a.GroupID = 2; }));
    EXPECT_EQ(drawing.formula(), "C H3");
}

}  // namespace
}  // namespace core
