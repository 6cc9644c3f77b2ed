#pragma once
// The standard InChI cuts every bond to a metal: a double bond that a drawing shows in a small ring
// only through a metal (a chelate's C=N) is a chain double bond to it, with a geometry to leave open.
#include <cstdint>

namespace core {

class TSimpleMolecule;
class TBondConnection;

// Whether the bond lies in a ring that passes through no metal atom. bk must be current.
bool inRingWithoutMetals(const TSimpleMolecule& mol, const TBondConnection& bk, std::uint32_t bond);

}  // namespace core
