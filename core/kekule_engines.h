#pragma once
// What the three Kekule engines share: the valence engine on plain arrays (KekulizeBonds and its
// alternating walks), the matching engine of aromatic input (AlternateAromaticBonds and
// AlternateStatedBonds) and the ring-rule engine of AlternateRingBonds. Not for use outside them.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/chem_codes.h"
#include "core/molecule_kekule.h"

namespace core::kekule {

inline constexpr int kMaxKekuleBonds = 8;

inline int radicalOf(const TSingleAtom& atom) { return atom.RL & chem::kRadicalBits; }

// The bonds of each atom of the arrays, in bond order: an atom holds at most 8.
struct AtomBonds {
    int count = 0;
    std::array<int, kMaxKekuleBonds> bond{};
};

// A rank per atom that follows from the structure alone: the element, charge and drawn bonds of the
// atom, refined by its neighbours' ranks until the number of ranks stops growing, or for the given
// rounds. Atoms that the structure maps onto each other share a rank. The bonds of atom a (from 1):
// bondList[bondFrom[a] .. bondFrom[a + 1]); rank per atom from 0.
void rankByStructure(const TSimpleMolecule& mol, std::span<const std::uint32_t> bondFrom, std::span<const std::uint32_t> bondList,
                     std::uint32_t rounds, std::vector<std::uint32_t>& rank);

// The bonds of each atom; false when a bond names an atom outside the arrays or an atom has more
// than kMaxKekuleBonds.
bool listBonds(std::size_t n, std::span<const std::int32_t> firstAtom, std::span<const std::int32_t> secondAtom, std::size_t m,
               std::vector<AtomBonds>& atomBonds);
// EAlgorithmError when an atom has more bonds than its target valence.
void checkBondCount(int bondCount, std::size_t atom, std::int32_t targetValence);

// What KekulizeBonds found, with what a caller that splits the arrays into independent parts needs
// to combine the parts as one run over the whole arrays would have ended.
struct KekuleOutcome {
    int code = kKekuleAssigned;
    bool forcedCut = false;  // the forced orders stopped at an atom with more than 3 left for one bond
    bool overMaxValence = false;
    bool walked = false;      // an alternating walk ran
    bool overTarget = false;  // some atom ends above its target valence
};

// The work lists of kekulizeListed, which a caller that runs it many times keeps and lends to each run.
struct WalkLists {
    std::vector<std::size_t> pass, next;
    std::vector<std::pair<std::size_t, int>> walk, ahead;
};

// KekulizeBonds over bonds already listed per atom.
KekuleOutcome kekulizeListed(std::span<const std::int32_t> targetValence, std::span<const std::int32_t> maxValence,
                             std::span<const std::int32_t> firstAtom, std::span<const std::int32_t> secondAtom,
                             std::span<std::int32_t> order, const std::vector<AtomBonds>& atomBonds, WalkLists& lists);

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
