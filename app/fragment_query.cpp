#include "app/fragment_query.h"

namespace app {

std::optional<geometry::ScreenWords> prepareFragmentQuery(geometry::TEditedMolecule& query,
                                                          const core::TSimpleMolecule& drawing) {
    core::TSimpleMolecule drawn;
    drawn.MoleculeCopy(&drawing);
    query.SetIsQuery(true);
    query.CalculateAllIndeces(drawn);
    const int prepared = query.PrepareQuery(&drawn, true);
    if (prepared != 0 && prepared != -4) return std::nullopt;
    return geometry::moleculeScreens(drawn);
}

}  // namespace app
