#pragma once
// Substructure search lives in geometry/: screens.h (prefilter), search_indices.h (codes), fragment_search.h (match).
//
// The fragment search over many structures, as the formula index runs it: the screen test first,
// then the atom-by-atom match of TEditedMolecule::FragmentSearch, with a stop between structures and
// inside each match.
#include <cstddef>
#include <functional>
#include <vector>

#include "core/molecule.h"
#include "geometry/edited_molecule.h"

namespace geometry {

struct StructureSearchResult {
    std::vector<std::size_t> hits;  // indices of the structures that hold the query, ascending
    std::size_t screenedOut = 0;    // structures the screen test rejected without a match
    std::size_t searched = 0;       // structures looked at before the end or the stop
    bool cancelled = false;
};

// Searches structures 0..count - 1 with a prepared query; structureAt(k) gives structure k with its
// ring values and its screens (as stored records carry them), or null to pass over it. The query's
// stop token (setStopToken) is asked before each structure and during each match.
StructureSearchResult SearchStructures(TEditedMolecule& query, std::size_t count,
                                       const std::function<const core::TSimpleMolecule*(std::size_t)>& structureAt);

}  // namespace geometry
