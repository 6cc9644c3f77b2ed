/*
 * Checks two text formulas of a molecule: one sets isotopes apart as mass and symbol, the other
 * writes deuterium and tritium as D and T. Molecules are built from atom and bond lists with atom
 * numbers starting at 1, and hydrogens that are not listed are still counted. A test sets the
 * isotope differences on the finished molecule first and then asks for the formula, since the text
 * depends on them.
 */
#include "core/molecule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::AtomSpec;
using testing::BondSpec;
using testing::molecule;

// Six carbons in a ring with alternating double bonds, and whatever is bonded to carbon 1.
std::unique_ptr<TSimpleMolecule> benzeneWith(std::string_view substituent) {
    std::vector<AtomSpec> atoms(6, AtomSpec{"C"});
    std::vector<BondSpec> bonds;
    // Bond k joins atom k to the next, and k % 6 + 1 brings atom 6 back to atom 1. Odd k gives a
    // double bond: 1-2, 3-4 and 5-6.
    for (std::uint16_t k = 1; k <= 6; ++k)
        bonds.push_back({k, static_cast<std::uint16_t>(k % 6 + 1), static_cast<std::uint8_t>(k % 2 == 1 ? 2 : 1)});
    if (!substituent.empty()) {
        atoms.push_back({substituent});
        // The six carbons come first, so the added atom is number 7.
        bonds.push_back({1, 7});
    }
    return molecule(atoms, bonds);
}

TEST(IsotopeFormula, ListsLabelledAtomsApart) {
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> mol;
        std::vector<std::pair<std::uint32_t, int>> isotopes;  // atom, IZ
        std::string text;
    };
    // The difference counts from the common isotope: +1 on carbon gives 13, -1 gives 11, and +1 on
    // nitrogen gives 15. With +11 the carbon vanishes from the text, but its three hydrogens still
    // count with the one on oxygen, giving H4.
    Case cases[] = {
        {"one carbon-13 in cyclohexane", testing::ring(6), {{1, 1}}, "(13^C) C5 H12"},
        {"other elements by symbol", molecule({{"C"}, {"N"}, {"Cl"}, {"Br"}}, {{1, 2}, {1, 3}, {1, 4}}), {}, "C H3 Br Cl N"},
        {"two labelled nitrogens", molecule({{"N"}, {"N"}}, {{1, 2}}), {{1, 1}, {2, 1}}, "H4 (15^N)2"},
        {"a labelled hydrogen atom", molecule({{"C"}, {"H"}}, {{1, 2}}), {{2, 1}}, "C (2^H) H3"},
        {"deuterium atom", molecule({{"C"}, {"D"}}, {{1, 2}}), {}, "C (2^H) H3"},
        {"tritium atom", molecule({{"C"}, {"T"}}, {{1, 2}}), {}, "C (3^H) H3"},
        {"no isotope given counts as none", molecule({{"C"}}, {}), {{1, core::chem::kNoIsotope}}, "C H4"},
        {"a difference past the table is left out", molecule({{"C"}, {"O"}}, {{1, 2}}), {{1, 11}}, "H4 O"},
        {"a lighter isotope", molecule({{"C"}}, {}), {{1, -1}}, "(11^C) H4"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [atom, difference] : c.isotopes)
            c.mol->atoms().SetIzotopDifference(atom, static_cast<std::int8_t>(difference));
        EXPECT_EQ(c.mol->isotopeFormulaString(), c.text);
    }
}

TEST(DeuterioTritiumFormula, WritesDeuteriumAndTritiumAsDAndT) {
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> mol;
        std::vector<std::pair<std::uint32_t, int>> isotopes;
        std::string text;
    };
    // With carbon present, C and H lead and D and T are sorted among the remaining symbols, hence
    // Cl, D, N. A hydrogen atom with difference 2 counts as T. When no plain hydrogen is left, H
    // is omitted, as in CD4.
    Case cases[] = {
        {"benzene with one deuterium", benzeneWith("D"), {}, "C6H5D"},
        {"tritium as T and as hydrogen-3", molecule({{"C"}, {"T"}, {"H"}}, {{1, 2}, {1, 3}}), {{3, 2}}, "CH2T2"},
        {"every hydrogen deuterium", molecule({{"C"}, {"D"}, {"D"}, {"D"}, {"D"}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}), {}, "CD4"},
        {"one hydrogen left", molecule({{"C"}, {"D"}, {"D"}, {"D"}}, {{1, 2}, {1, 3}, {1, 4}}), {}, "CHD3"},
        {"other parts in case-insensitive order",
         molecule({{"C"}, {"C"}, {"D"}, {"Cl"}, {"N"}}, {{1, 2}, {1, 3}, {2, 4}, {2, 5}}),
         {},
         "C2H5ClDN"},
        {"no carbon", molecule({{"O"}, {"D"}}, {{1, 2}}), {}, "HDO"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [atom, difference] : c.isotopes)
            c.mol->atoms().SetIzotopDifference(atom, static_cast<std::int8_t>(difference));
        EXPECT_EQ(c.mol->deuterioTritiumFormulaString(false), c.text);
    }
}

TEST(DeuterioTritiumFormula, IdenticalFragmentsGiveTheFormulaOfOne) {
    auto twoSame = molecule({{"C"}, {"D"}, {"C"}, {"D"}}, {{1, 2}, {3, 4}});
    // With true, two equal fragments are written as one; with false, the whole molecule is summed
    // to C2H6D2.
    EXPECT_EQ(twoSame->deuterioTritiumFormulaString(true), "CH3D");
    EXPECT_EQ(twoSame->deuterioTritiumFormulaString(false), "C2H6D2");

    auto twoDifferent = molecule({{"C"}, {"D"}, {"O"}, {"D"}}, {{1, 2}, {3, 4}});
    // The fragments CH3D and HDO differ, so even with true the sum is given: 3 + 1 hydrogens and
    // two D.
    EXPECT_EQ(twoDifferent->deuterioTritiumFormulaString(true), "CH4D2O");

    auto one = benzeneWith("D");
    EXPECT_EQ(one->deuterioTritiumFormulaString(true), "C6H5D");
}

}  // namespace
}  // namespace core
