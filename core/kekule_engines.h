#pragma once
// What the three Kekule engines share: the valence engine on plain arrays (KekulizeBonds and its
// alternating walks), the matching engine of aromatic input (AlternateAromaticBonds and
// AlternateStatedBonds) and the ring-rule engine of AlternateRingBonds. Not for use outside them.
#include <cstdint>
#include <span>
#include <vector>

#include "core/chem_codes.h"
#include "core/molecule_kekule.h"

namespace core::kekule {

// The most bonds an atom may have for a Kekule structure to be worked out.
inline constexpr int kMaxKekuleBonds = 8;

inline int radicalOf(const TSingleAtom& atom) { return atom.RL & chem::kRadicalBits; }

// A rank per atom that follows from the structure alone: the element, charge and drawn bonds of the
// atom, refined by its neighbours' ranks until the number of ranks stops growing, or for the given
// rounds. Atoms that the structure maps onto each other share a rank. The bonds of atom a (from 1):
// bondList[bondFrom[a] .. bondFrom[a + 1]); rank per atom from 0.
void rankByStructure(const TSimpleMolecule& mol, std::span<const std::uint32_t> bondFrom, std::span<const std::uint32_t> bondList,
                     std::uint32_t rounds, std::vector<std::uint32_t>& rank);

// Whether the hydrogens of aromatic input are stated (a SMILES: final, so only where the matching
// cannot reach every atom does one go without) or found (a drawing with aromatic bonds: its rings
// keep 4n + 2 electrons where a pair of lone pairs more allows it).
enum class HydrogensOfAromaticInput { Stated, Found };

// The matching engine behind AlternateAromaticBonds and AlternateStatedBonds (DefineConn and ring
// values current): stated per atom from 1, none past its end. Gives each open bond its order and
// returns the atoms that need a double bond and go without one.
std::vector<std::uint32_t> assignAromaticBonds(TSimpleMolecule& mol, std::span<const StatedHydrogens> stated,
                                               HydrogensOfAromaticInput given);
// The ring-rule engine behind TSimpleMolecule::AlternateRingBonds.
bool assignRingBonds(TSimpleMolecule& mol);

}  // namespace core::kekule
