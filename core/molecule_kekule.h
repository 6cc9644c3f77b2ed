#pragma once
// The valence-driven Kekule assignment behind TSimpleMolecule::AlternateBonds, and its core on plain
// arrays.
#include <cstdint>
#include <span>

#include "core/molecule.h"

namespace core {

// Converts the aromatic bonds of mol (and, beside them, bonds of types 5 to 8) into single and double
// bonds from the atoms' valences: oxygen and sulfur of five-membered rings and nitrogen with three
// bonds first, then KekulizeBonds, whose shortfalls are mended along alternating paths; nitrogen-like
// atoms with two open bonds keep a hydrogen where that is needed (those of five-membered rings
// first, several in one ring system as far apart as they can be: a porphyrin's on opposite
// pyrroles). The first assignment in which every atom reaches its valence is taken; only when there
// is none, the first that leaves some atom short.
// True on success or without aromatic bonds; on failure no bond type changes. Runs DefineConn (and
// AllAboutCycles when no bond has a ring value) with count. EAlgorithmError passes from KekulizeBonds.
bool AlternateAromaticBonds(TSimpleMolecule& mol, ValenceCount count = ValenceCount::Kekule);

inline constexpr int kKekuleAssigned = 0;      // every open bond has an order
inline constexpr int kKekuleBadArrays = 1;     // a bond names an atom outside the arrays, or an atom has 9 bonds
inline constexpr int kKekuleOverValence = -1;  // an atom's orders would pass its valence

// Gives every open bond (order 0) an order of 1 or 2: first where an atom's valence leaves one choice,
// then by alternating walks. Atoms and bonds are numbered from 0; bond i joins firstAtom[i] and
// secondAtom[i]; the atom count is that of targetValence (maxValence must be as long). Atoms may be
// left below their target valence. EAlgorithmError "Number of bonds %d, attached to atom %d is
// greater, than specified valency: %d" when an atom has more bonds than its target valence.
int KekulizeBonds(std::span<const std::int32_t> targetValence, std::span<const std::int32_t> maxValence,
                  std::span<const std::int32_t> firstAtom, std::span<const std::int32_t> secondAtom,
                  std::span<std::int32_t> order);

}  // namespace core
