#include "core/molfile_groups.h"

namespace core {

// Group expansion is not built yet: group atoms are written unexpanded.
bool expandGroupsForMolfile(TSimpleMolecule&, TStringList*) { return false; }

}  // namespace core
