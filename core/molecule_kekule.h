#pragma once
// The valence-driven Kekule assignment behind TSimpleMolecule::AlternateBonds, and its core on plain
// arrays.
#include <cstdint>
#include <span>
#include <vector>

#include "core/molecule.h"

namespace core {

// Converts the aromatic bonds of mol (and, beside them, bonds of types 5 to 8) into single and double
// bonds for a drawing whose hydrogens are not given: the atoms whose valence leaves room for a double
// bond are paired along those bonds by a maximum matching. The fewest atoms that some maximum
// matching leaves out go without one (a pyrrole-like nitrogen keeps its hydrogen), and where a pair
// of nitrogen-like atoms more going without gives more rings drawn aromatic 4n + 2 pi electrons (a
// porphyrin's two NH on opposite pyrroles, a cyclic hydrazide's), they go without too; the choice
// follows the atoms' places in the structure, not their numbers (see AlternateStatedBonds).
// True on success or without aromatic bonds. False, no bond type changed, for an atom with more than
// 8 bonds or an atom of those bonds with more bonds than its valence allows. Runs DefineConn (and
// AllAboutCycles when no bond has a ring value) with count.
bool AlternateAromaticBonds(TSimpleMolecule& mol, ValenceCount count = ValenceCount::Kekule);

// What aromatic input says of an atom's hydrogens. A SMILES bracket atom writes its count, which is
// final; an aromatic atom outside brackets has none beyond what its valence leaves once the structure
// is Kekule (count 0, not written).
struct StatedHydrogens {
    int count = 0;
    bool written = false;
};

// Converts the aromatic bonds of aromatic input whose hydrogens are stated (per atom from 1; atoms
// past the list state none): an atom needs a double bond where its valence leaves room for one beside
// its stated hydrogens, and the Kekule structure is a maximum matching of those atoms along aromatic
// bonds. Where no matching reaches every one of them, the fewest atoms take one hydrogen more: of
// those some maximum matching leaves out, a nitrogen-like atom before a carbon, an atom of a
// five-membered ring before others, an unwritten count before a written one, then by their places
// in the structure, so the choice is the same in every atom order. Returns those atoms (empty when
// the stated hydrogens allow a Kekule structure). Runs DefineConn and AllAboutCycles.
std::vector<std::uint32_t> AlternateStatedBonds(TSimpleMolecule& mol, std::span<const StatedHydrogens> stated);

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
