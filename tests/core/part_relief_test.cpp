// The rule layout's part relief: its own walk for the part beyond a bond, held to fragmentOf's.
#include "core/part_relief.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/bond_side_shapes.h"

namespace core {
namespace {

// The part beyond each bond, from either end, is fragmentOf's walk from that end without the other,
// in its order, where the walk does not come back to the other end and reaches only movable atoms;
// nothing otherwise. One walker serves every bond, as the relief's does.
void expectPartsAsWalked(const TSimpleMolecule& mol, const std::vector<std::uint8_t>& movable) {
    std::vector<std::uint32_t> mark;
    MovablePartBeyond partBeyond(mol, movable, mark);
    std::vector<std::int32_t> part;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        for (int end = 1; end <= 2; ++end) {
            const std::uint32_t start = mol.bonds().GetAtomNumber(b, end), pivot = mol.bonds().GetAtomNumber(b, 3 - end);
            const TSimpleMolecule::Fragment walked = mol.fragmentOf(start, pivot);
            bool allMovable = true;
            for (const std::uint16_t a : walked.atoms) allMovable = allMovable && movable[a] != 0;
            std::vector<std::int32_t> expected;
            if (!walked.reachesExcluded && allMovable) expected.assign(walked.atoms.begin(), walked.atoms.end());
            partBeyond(start, pivot, part);
            EXPECT_EQ(part, expected) << "bond " << b << " from atom " << start;
        }
}

TEST(PartRelief, ThePartBeyondABondIsTheWalkFromItsAtom) {
    for (const testing::NamedShape& shape : testing::bondSideShapes()) {
        SCOPED_TRACE(shape.name);
        const auto mol = testing::carbonGraph(shape.atoms, shape.bonds);
        expectPartsAsWalked(*mol, std::vector<std::uint8_t>(mol->nAtoms() + 1, 1));
        // An atom the call may not move empties every part that holds it.
        std::vector<std::uint8_t> movable(mol->nAtoms() + 1, 1);
        movable[2] = 0;
        expectPartsAsWalked(*mol, movable);
    }
}

TEST(PartRelief, ThePartBeyondABondIsTheWalkFromItsAtomInRandomMolecules) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 200; ++trial) {
        const auto mol = testing::randomCarbonGraph(random);
        if (!mol) continue;
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::vector<std::uint8_t> movable(mol->nAtoms() + 1, 1);
        for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) movable[a] = random() % 6 != 0;
        expectPartsAsWalked(*mol, movable);
    }
}

TEST(PartRelief, NoPartBeyondAnAtomThatIsNone) {
    const auto mol = testing::carbonGraph(3, {{1, 2}, {2, 3}});
    std::vector<std::uint32_t> mark;
    const std::vector<std::uint8_t> movable(4, 1);
    MovablePartBeyond partBeyond(*mol, movable, mark);
    std::vector<std::int32_t> part{1};
    for (const std::uint32_t start : {0U, 4U, 70000U}) {
        partBeyond(start, 2, part);
        EXPECT_TRUE(part.empty()) << "atom " << start;
    }
}

}  // namespace
}  // namespace core
