/*
 * Scans the atoms of one side for their lowest and highest x, then widens a range without width.
 */
#include "app/reaction_side.h"

#include <algorithm>

namespace app {

SideRange reactionSideRange(const core::TSimpleMolecule& side, double& bondLength) {
    SideRange range;
    const core::TAtomArray& atoms = side.atoms();
    if (atoms.NAtoms() > 0) {
        range.low = range.high = atoms.GetXCoor(1);
        for (std::uint32_t a = 2; a <= atoms.NAtoms(); ++a) {
            range.low = std::min(range.low, atoms.GetXCoor(a));
            range.high = std::max(range.high, atoms.GetXCoor(a));
        }
    }
    // One atom at 3 with bondLength 2 gives 2 to 4.
    if (range.low == range.high) {
        if (bondLength == 0) bondLength = 1;
        range.low -= bondLength / 2;
        range.high += bondLength / 2;
    }
    return range;
}

}  // namespace app
