/*
 * Indexes and prepares one local copy of a drawing, then takes the screens from that same copy.
 */
#include "app/fragment_query.h"

namespace app {

std::optional<geometry::ScreenWords> prepareFragmentQuery(geometry::TEditedMolecule& query,
                                                          const core::TSimpleMolecule& drawing) {
    core::TSimpleMolecule drawn;
    drawn.MoleculeCopy(&drawing);
    // Set before the indices, which are computed as a query's.
    query.SetIsQuery(true);
    query.CalculateAllIndeces(drawn);
    // On nullopt, query has already been through the calls above.
    if (!geometry::canSearchWith(query.PrepareQuery(&drawn, true))) return std::nullopt;
    return geometry::moleculeScreens(drawn);
}

}  // namespace app
