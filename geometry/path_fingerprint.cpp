#include "geometry/path_fingerprint.h"

#include <algorithm>
#include <span>

#include "core/chem_codes.h"
#include "geometry/edited_molecule.h"

namespace geometry {

using namespace core::chem;

namespace {

constexpr std::uint8_t kAromaticLabel = 4;
constexpr int kRingTopology = 2;
constexpr int kCisTransMarks = 3;

bool inAromaticRing(const core::TSingleBond& bond) { return core::chem::inAromaticRing(bond.DB); }
int plainType(int type) { return isStereoBond(type) ? kSingleBond : type; }

// The element of a structure atom, or of a query atom that only that element matches.
std::uint8_t atomLabel(const core::TSingleAtom& atom, bool asQuery) {
    if (atom.NA < 2 || atom.NA > kLastElement) return 0;
    if (asQuery && (atom.Special & kAtomListBits) != 0) return 0;
    return atom.NA;
}

// The kind of a structure bond, as BondEquivalent tells the kinds apart.
std::uint8_t structureBondLabel(const core::TSingleBond& bond) {
    const int type = plainType(bond.TB);
    if (inAromaticRing(bond) || type == kAromaticBond) return kAromaticLabel;
    return type >= kSingleBond && type <= kTripleBond ? static_cast<std::uint8_t>(type) : 0;
}

// The one kind of structure bond that a query bond matches; 0 when it matches several. Compared
// hard, type and ring value must be equal, so the kind is the structure's own.
std::uint8_t queryBondLabel(const core::TSingleBond& bond, bool compareHard) {
    if (compareHard) return structureBondLabel(bond);
    const int type = plainType(bond.TB);
    if (type == kAnyBond) return 0;
    if (type == kAromaticBond || inAromaticRing(bond) || bond.BEnumerator == kAromaticQueryBond) return kAromaticLabel;
    return type >= kSingleBond && type <= kTripleBond ? static_cast<std::uint8_t>(type) : 0;
}

bool queryBondInRing(const core::TSingleBond& bond, bool compareHard) {
    if (compareHard) return inRing(bond.DB);
    const int topology = bond.Special >= kCisTransMarks ? bond.Special - kCisTransMarks : bond.Special;
    return topology == kRingTopology || inRing(bond.DB);
}

}  // namespace

PathFingerprint PathFingerprinter::structure(const core::TSimpleMolecule& normalized) {
    PathFingerprint bits{};
    addPaths(normalized, false, false, bits);
    return bits;
}

PathFingerprint PathFingerprinter::query(const TEditedMolecule& prepared) {
    PathFingerprint bits{};
    addPaths(prepared, true, prepared.CompareHard(), bits);
    for (std::size_t k = 0; k < prepared.SubQueryCount(); ++k)
        addPaths(prepared.SubQuery(k), true, prepared.SubQuery(k).CompareHard(), bits);
    return bits;
}

void PathFingerprinter::addPaths(const core::TSimpleMolecule& mol, bool asQuery, bool compareHard, PathFingerprint& bits) {
    const std::uint32_t n = mol.nAtoms(), m = mol.nBonds();
    atomLabel_.assign(n + 1, 0);
    for (std::uint32_t a = 1; a <= n; ++a) atomLabel_[a] = atomLabel(mol.atoms().GetData(a), asQuery);

    // Neighbour lists over the bonds whose ends and kind are labelled.
    firstNeighbour_.assign(n + 2, 0);
    const auto usable = [&](const core::TSingleBond& bond, std::uint8_t label) {
        return label != 0 && bond.AT[0] >= 1 && bond.AT[0] <= n && bond.AT[1] >= 1 && bond.AT[1] <= n &&
               bond.AT[0] != bond.AT[1] && atomLabel_[bond.AT[0]] != 0 && atomLabel_[bond.AT[1]] != 0;
    };
    const auto labelOf = [&](const core::TSingleBond& bond) {
        return asQuery ? queryBondLabel(bond, compareHard) : structureBondLabel(bond);
    };
    for (std::uint32_t b = 1; b <= m; ++b) {
        const core::TSingleBond bond = mol.bonds().GetData(b);
        if (!usable(bond, labelOf(bond))) continue;
        ++firstNeighbour_[bond.AT[0] + 1];
        ++firstNeighbour_[bond.AT[1] + 1];
    }
    for (std::uint32_t a = 1; a <= n; ++a) firstNeighbour_[a + 1] += firstNeighbour_[a];
    neighbours_.resize(firstNeighbour_[n + 1]);
    std::vector<std::uint32_t>& fill = firstNeighbour_;  // advanced while filling, restored after
    for (std::uint32_t b = 1; b <= m; ++b) {
        const core::TSingleBond bond = mol.bonds().GetData(b);
        const std::uint8_t label = labelOf(bond);
        if (!usable(bond, label)) continue;
        const bool ring = asQuery ? queryBondInRing(bond, compareHard) : inRing(bond.DB);
        neighbours_[fill[bond.AT[0]]++] = {bond.AT[1], label, ring};
        neighbours_[fill[bond.AT[1]]++] = {bond.AT[0], label, ring};
    }
    for (std::uint32_t a = n; a >= 1; --a) fill[a] = fill[a - 1];

    onPath_.assign(n + 1, false);
    cycles_.clear();
    for (std::uint32_t a = 1; a <= n; ++a) {
        if (atomLabel_[a] == 0) continue;
        pathIndex_[0] = a;
        pathAtoms_[0] = atomLabel_[a];
        onPath_[a] = true;
        walk(a, 0, bits);
        onPath_[a] = false;
        addBranches(a, bits);
    }
    addCycles(bits);
}

// Paths never tell a branch point from a chain through it: every path of naphthalene is one of
// benzene too. Each three neighbours of an atom (with their bonds) make a branch; a match maps the
// three onto three neighbours of the matched atom with the same labels, so the structure has it.
void PathFingerprinter::addBranches(std::uint32_t atom, PathFingerprint& bits) {
    const std::uint32_t first = firstNeighbour_[atom], end = firstNeighbour_[atom + 1];
    if (end - first < 3) return;
    const auto armOf = [&](std::uint32_t k) {
        return static_cast<std::uint16_t>(neighbours_[k].bond << 8 | atomLabel_[neighbours_[k].atom]);
    };
    for (std::uint32_t i = first; i < end; ++i)
        for (std::uint32_t j = i + 1; j < end; ++j)
            for (std::uint32_t k = j + 1; k < end; ++k) {
                std::array<std::uint16_t, 3> arms{armOf(i), armOf(j), armOf(k)};
                std::sort(arms.begin(), arms.end());
                const bool allRing = neighbours_[i].ring && neighbours_[j].ring && neighbours_[k].ring;
                for (const bool ring : {false, true}) {
                    if (ring && !allRing) break;
                    std::uint64_t hash = ring ? 0x2545F4914F6CDD1Dull : 0x94D049BB133111EBull;
                    const auto mix = [&](std::uint32_t value) { hash = (hash ^ value) * 0x100000001B3ull; };
                    mix(atomLabel_[atom]);
                    for (const std::uint16_t arm : arms) mix(arm);
                    setBit(hash, bits);
                }
            }
}

// Emits the path ending at atom (depth bonds long), then extends it; the depth is at most five.
void PathFingerprinter::walk(std::uint32_t atom, int depth, PathFingerprint& bits) {
    bool allRing = true;
    for (int k = 0; k < depth; ++k) allRing = allRing && pathRing_[k];
    setPathBit(depth, false, bits);
    if (depth > 0 && allRing) setPathBit(depth, true, bits);
    for (std::uint32_t k = firstNeighbour_[atom]; k < firstNeighbour_[atom + 1]; ++k) {
        const Neighbour& next = neighbours_[k];
        if (next.atom == pathIndex_[0] && depth >= 2) noteCycle(depth, next.bond);
        if (depth == kMaxFingerprintPathBonds || onPath_[next.atom]) continue;
        pathIndex_[depth + 1] = next.atom;
        pathAtoms_[depth + 1] = atomLabel_[next.atom];
        pathBonds_[depth] = next.bond;
        pathRing_[depth] = next.ring;
        onPath_[next.atom] = true;
        walk(next.atom, depth + 1, bits);
        onPath_[next.atom] = false;
    }
}

// The path closes a ring of depth + 1 bonds back to its start: kept once, from its lowest atom
// and in the direction whose second atom is the lower.
void PathFingerprinter::noteCycle(int depth, std::uint8_t closingBond) {
    for (int k = 1; k <= depth; ++k)
        if (pathIndex_[k] < pathIndex_[0]) return;
    if (pathIndex_[1] > pathIndex_[depth]) return;
    Cycle cycle;
    cycle.size = static_cast<std::uint8_t>(depth + 1);
    for (int k = 0; k <= depth; ++k) {
        cycle.atoms[k] = pathIndex_[k];
        cycle.steps[k] = static_cast<std::uint16_t>(atomLabel_[pathIndex_[k]] << 8 | (k < depth ? pathBonds_[k] : closingBond));
    }
    cycles_.push_back(cycle);
}

// The labels of a cycle read from position start, forwards or backwards: each atom with the bond
// that leaves it.
std::array<std::uint16_t, PathFingerprinter::kMaxCycleBonds> PathFingerprinter::cycleFrom(const Cycle& cycle, int start,
                                                                                          bool forwards) {
    std::array<std::uint16_t, kMaxCycleBonds> steps{};
    const int n = cycle.size;
    for (int k = 0; k < n; ++k) {
        const int at = forwards ? (start + k) % n : (start - k + n) % n;
        const int bondAt = forwards ? at : (at - 1 + n) % n;
        steps[k] = static_cast<std::uint16_t>((cycle.steps[at] & 0xFF00) | (cycle.steps[bondAt] & 0xFF));
    }
    return steps;
}

// Rings of up to six bonds: a match maps a ring of the query onto a ring of the structure with
// the same labels, so each ring (read the same way from wherever it is entered), each ring with one
// of its atoms' neighbours outside it, and each two rings that share a bond are features the
// structure has too. Paths alone pass quinolines and indoles for naphthalene, and any six carbons
// in a row on rings for a cyclohexane ring.
void PathFingerprinter::addCycles(PathFingerprint& bits) {
    const auto mixAll = [](std::uint64_t hash, std::span<const std::uint16_t> values) {
        for (const std::uint16_t value : values) hash = (hash ^ value) * 0x100000001B3ull;
        return hash;
    };
    for (Cycle& cycle : cycles_) {
        const std::size_t n = cycle.size;
        std::array<std::uint16_t, kMaxCycleBonds> least = cycleFrom(cycle, 0, true);
        for (int start = 0; start < cycle.size; ++start)
            for (const bool forwards : {true, false}) least = std::min(least, cycleFrom(cycle, start, forwards));
        cycle.hash = mixAll(0xD6E8FEB86659FD93ull + n, std::span(least).first(n));
        setBit(cycle.hash, bits);
        for (int at = 0; at < cycle.size; ++at) {
            const std::array<std::uint16_t, kMaxCycleBonds> entered =
                std::min(cycleFrom(cycle, at, true), cycleFrom(cycle, at, false));
            const std::uint64_t seed = mixAll(0xA0761D6478BD642Full + n, std::span(entered).first(n));
            const std::uint32_t atom = cycle.atoms[at];
            for (std::uint32_t k = firstNeighbour_[atom]; k < firstNeighbour_[atom + 1]; ++k) {
                const Neighbour& next = neighbours_[k];
                if (std::find(cycle.atoms.begin(), cycle.atoms.begin() + n, next.atom) != cycle.atoms.begin() + n) continue;
                const std::uint16_t arm = static_cast<std::uint16_t>(next.bond << 8 | atomLabel_[next.atom]);
                setBit(mixAll(seed, std::span(&arm, 1)), bits);
            }
        }
    }
    const auto sharesBond = [](const Cycle& a, const Cycle& b) {
        for (int i = 0; i < a.size; ++i) {
            const std::uint32_t u = a.atoms[i], v = a.atoms[(i + 1) % a.size];
            for (int j = 0; j < b.size; ++j) {
                const std::uint32_t x = b.atoms[j], y = b.atoms[(j + 1) % b.size];
                if ((u == x && v == y) || (u == y && v == x)) return true;
            }
        }
        return false;
    };
    for (std::size_t i = 0; i < cycles_.size(); ++i)
        for (std::size_t j = i + 1; j < cycles_.size(); ++j) {
            if (!sharesBond(cycles_[i], cycles_[j])) continue;
            const auto [low, high] = std::minmax(cycles_[i].hash, cycles_[j].hash);
            setBit(((0x8EBC6AF09C88C6E3ull ^ low) * 0x100000001B3ull ^ high) * 0x100000001B3ull, bits);
        }
}

// Each path is met from both ends; it is hashed in the direction whose labels come first.
void PathFingerprinter::setPathBit(int bonds, bool allRing, PathFingerprint& bits) {
    int order = 0;  // < 0 forward first, > 0 backward first
    for (int k = 0; k <= bonds && order == 0; ++k) {
        order = int{pathAtoms_[k]} - int{pathAtoms_[bonds - k]};
        if (order == 0 && k < bonds) order = int{pathBonds_[k]} - int{pathBonds_[bonds - 1 - k]};
    }
    std::uint64_t hash = allRing ? 0x9E3779B97F4A7C15ull : 0xCBF29CE484222325ull;
    const auto mix = [&](std::uint8_t value) { hash = (hash ^ value) * 0x100000001B3ull; };
    for (int k = 0; k <= bonds; ++k) {
        const int i = order <= 0 ? k : bonds - k;
        mix(pathAtoms_[i]);
        if (k < bonds) mix(pathBonds_[order <= 0 ? k : bonds - 1 - k]);
    }
    setBit(hash, bits);
}

void PathFingerprinter::setBit(std::uint64_t hash, PathFingerprint& bits) {
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 32;
    const std::uint32_t bit = static_cast<std::uint32_t>(hash) % (kFingerprintWords * 64);
    bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

}  // namespace geometry
