#pragma once
// The bond-crossing counter as the molecule sees it. The counter belongs to the layout code of the
// drawing layer, which registers it (geometry::installCrossingCounter); the molecule's quality index
// asks through here.
#include <cstdint>

namespace core {

class TSimpleMolecule;

// Crossing bond pairs of mol, plus (closeness > 0) atom pairs closer than 2 x closeness; with
// stopAtFirst the count ends at its first hit.
using CrossingCounter = std::int32_t (*)(const TSimpleMolecule& mol, bool stopAtFirst, double closeness);

// The registered counter, or null.
CrossingCounter crossingCounter();
// Registers counter (null: none) and returns the one it replaces.
CrossingCounter setCrossingCounter(CrossingCounter counter);

}  // namespace core
