#pragma once
// What tests set and reset in the geometry library's run-wide state: the programs never call these.
#include <string>
#include <vector>

namespace geometry {
// The InChI library's file names to try instead of the usual ones (an empty list restores them);
// any loaded library is released first (inchi_binding).
void setInChILibraryNames(std::vector<std::string> names);
}  // namespace geometry
