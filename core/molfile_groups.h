#pragma once
// The molfile writer's one call into abbreviation groups. A file carries a group expanded into its
// atoms, with "G", "M  STY", "M  SLB", "M  SAL" and "M  SMT" lines that name the abbreviation;
// expansion belongs to the abbreviation-group code, which fills this function in.
#include <memory>

#include "core/molecule.h"

namespace core {

class TStringList;

// Expands the group atoms of mol (code 139) in place, placed for drawing, and adds the group lines
// of the record to sgroupLines when it is given (V2000), R atoms included. False, with mol and the
// list untouched, while expansion is not available: the writer then keeps each group atom as an
// "A" atom and names it, and every R atom, in a "G" line of its own.
bool expandGroupsForMolfile(TSimpleMolecule& mol, TStringList* sgroupLines);

// Undoes the expansion of groups when a write is over, however it ends: keep() copies the
// molecule before it is expanded, and the copy is put back on leaving the scope.
class RestoreOnExit {
public:
    explicit RestoreOnExit(TSimpleMolecule& mol) : mol_(mol) {}
    ~RestoreOnExit() {
        if (copy_) mol_.MoleculeCopy(copy_.get());
    }
    RestoreOnExit(const RestoreOnExit&) = delete;
    RestoreOnExit& operator=(const RestoreOnExit&) = delete;
    void keep() {
        copy_ = mol_.Create();
        copy_->MoleculeCopy(&mol_);
    }

private:
    TSimpleMolecule& mol_;
    std::unique_ptr<TSimpleMolecule> copy_;
};

}  // namespace core
