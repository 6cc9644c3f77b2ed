#pragma once
// The query a fragment search of the formula index matches with, prepared from a drawing.
#include <optional>

#include "core/molecule.h"
#include "geometry/edited_molecule.h"
#include "geometry/screens.h"

namespace app {

// Prepares query from drawing, which is not changed: the search indices are computed on a copy of it
// as a query's, and a one-atom query (which has no bonds) is accepted. Gives the drawing's screens,
// which a structure must cover to hold the query; none when the drawing cannot be a query.
[[nodiscard]] std::optional<geometry::ScreenWords> prepareFragmentQuery(geometry::TEditedMolecule& query,
                                                                        const core::TSimpleMolecule& drawing);

}  // namespace app
