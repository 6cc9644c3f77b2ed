#pragma once
// What every built-in ring-system template must satisfy, checked by the tool that authors the
// table and by the tests that read it back.
#include <cstdint>
#include <string>
#include <vector>

#include "core/molecule.h"
#include "geometry/layout/redraw_templates.h"

namespace tools {

// Bonds that cross (pairs of bonds without a common atom whose segments meet).
int countTemplateCrossings(const core::TSimpleMolecule& skeleton);

// The problems of a drawn skeleton, none when it is fit for the table: ringCount independent rings,
// no crossings, no two atoms that are not bonded closer than half the mean bond, and bonds within a
// tenth of the mean. Cages, which have no drawing without crossings whose bonds are all equal, keep
// their bonds within 0.55 to 1.8 of the mean, as do drawings in perspective, which may cross two
// bonds; the fullerene's within 0.5 to 4.5. The skeleton is
// rescaled to unit mean bond length.
std::vector<std::string> templateProblems(core::TSimpleMolecule& skeleton, geometry::layout::RedrawTemplateKind kind,
                                          int ringCount);
// The atoms of two bonds whose bonds lie within a few degrees of one line (a ring atom that the
// picture would label as if it were a chain's middle).
std::vector<std::uint32_t> straightAtoms(const core::TSimpleMolecule& skeleton);
// The same within the given angle of a line (the authoring tool bends atoms that come near it).
std::vector<std::uint32_t> straightAtoms(const core::TSimpleMolecule& skeleton, double degrees);
// The same for a table row, which must parse first, and none of its atoms of two bonds drawn
// straight.
std::vector<std::string> templateProblems(const geometry::layout::RedrawTemplateEntry& entry);

}  // namespace tools
