#pragma once
// What the three Kekule engines share: the valence engine on plain arrays (KekulizeBonds and its
// mending walks), which the heteroatom engine of AlternateAromaticBonds runs part by part, and the
// ring-rule engine of AlternateRingBonds. Not for use outside them.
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

// The rings of six vertices of the graph (vertices in ring order), each listed once.
void findSixRings(std::size_t vertices, std::span<const std::pair<std::uint32_t, std::uint32_t>> edges,
                  std::vector<std::array<std::uint32_t, 6>>& rings);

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

class GapCloser;
class MatchingGrower;
// The work arrays of closeGaps and growMaximumMatching, which a caller that runs them many times
// keeps and lends to each run.
class EngineWork {
public:
    EngineWork();
    ~EngineWork();
    EngineWork(const EngineWork&) = delete;
    EngineWork& operator=(const EngineWork&) = delete;

private:
    friend void closeGaps(EngineWork&, std::span<std::int32_t>, std::span<const std::int32_t>, std::span<const std::int32_t>,
                          std::span<const std::int32_t>, std::span<std::int32_t>, std::span<const std::uint8_t>,
                          std::vector<std::uint8_t>&);
    friend void growMaximumMatching(EngineWork&, std::span<const std::uint32_t>, std::span<const std::uint32_t>,
                                    std::vector<std::int32_t>&);
    std::unique_ptr<GapCloser> closer_;
    std::unique_ptr<MatchingGrower> grower_;
};

// Mends what the alternating walks leave short, along alternating paths; hydrogenRank per atom: 0
// may not keep a hydrogen, 1 may, 2 may and lies in a five-membered ring. keepsHydrogen marks the
// atoms whose target already counts a kept hydrogen.
void closeGaps(EngineWork& work, std::span<std::int32_t> target, std::span<const std::int32_t> first,
               std::span<const std::int32_t> second, std::span<const std::int32_t> fixed, std::span<std::int32_t> order,
               std::span<const std::uint8_t> hydrogenRank, std::vector<std::uint8_t>& keepsHydrogen);

// Grows a matching into a maximum one: mate holds each vertex's partner or -1, the edges of vertex
// v are to[from[v] .. from[v + 1]), each listed at both ends. A matched vertex stays matched.
void growMaximumMatching(EngineWork& work, std::span<const std::uint32_t> from, std::span<const std::uint32_t> to,
                         std::vector<std::int32_t>& mate);

// The heteroatom engine behind AlternateAromaticBonds (DefineConn and ring values current).
bool assignAromaticBonds(TSimpleMolecule& mol);
// The ring-rule engine behind TSimpleMolecule::AlternateRingBonds.
bool assignRingBonds(TSimpleMolecule& mol);

}  // namespace core::kekule
