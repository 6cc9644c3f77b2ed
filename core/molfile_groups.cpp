#include "core/molfile_groups.h"

#include "core/molecule.h"

namespace core {

// The "G" lines name a group by its one neighbour, which RemoveGroups reads from the neighbour
// lists: they are built first, from bonds the writer has already checked.
bool expandGroupsForMolfile(TSimpleMolecule& mol, TStringList* sgroupLines) {
    mol.DefineConn();
    mol.RemoveGroups(true, false, sgroupLines);
    return true;
}

}  // namespace core
