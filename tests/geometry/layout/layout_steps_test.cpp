#include "geometry/layout/layout_steps.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "tests/support/molecule_builder.h"

namespace geometry::layout {
namespace {

using core::TSimpleMolecule;
using Bond = std::array<int, 3>;  // first atom, second atom, type

std::vector<Bond> bondsOf(const TSimpleMolecule& mol) {
    std::vector<Bond> out;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        out.push_back({mol.bonds().GetAtomNumber(b, 1), mol.bonds().GetAtomNumber(b, 2), mol.bonds().GetBondType(b)});
    return out;
}

// A piece holds the listed atoms in the listed order and the bonds among them in the molecule's order,
// their ends renumbered; bonds that leave the list stay behind, and nothing the piece held before is
// left. A molecule of hundreds of atoms is cut alike.
TEST(LayoutSteps, SubMoleculeKeepsTheListedAtomsAndTheBondsAmongThem) {
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> from;
        std::vector<std::uint32_t> atoms;
        std::vector<Bond> bonds;
    };
    Case cases[] = {
        {"a ring of five elements, three atoms out of order",
         core::testing::molecule({{"C", 1}, {"N", 2}, {"O", 3}, {"S", 4}, {"P", 5}},
                                 {{1, 2}, {2, 3, 2}, {3, 4}, {4, 5, 3}, {5, 1}}),
         {4, 2, 3},
         {{2, 3, 2}, {3, 1, 1}}},
        {"both ends of a chain of 300", core::testing::chain(300), {300, 299, 1, 2}, {{3, 4, 1}, {2, 1, 1}}},
        {"an atom without its bonds", core::testing::chain(3), {2}, {}},
        {"no atoms", core::testing::chain(3), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto piece = core::testing::ring(12);
        subMolecule(*c.from, c.atoms, *piece);
        ASSERT_EQ(piece->nAtoms(), c.atoms.size());
        for (std::uint32_t k = 1; k <= piece->nAtoms(); ++k) {
            EXPECT_EQ(piece->atoms().GetPeriodicPosition(k), c.from->atoms().GetPeriodicPosition(c.atoms[k - 1])) << k;
            EXPECT_EQ(piece->atoms().GetXCoor(k), c.from->atoms().GetXCoor(c.atoms[k - 1])) << k;
        }
        EXPECT_EQ(bondsOf(*piece), c.bonds);
    }
}

}  // namespace
}  // namespace geometry::layout
