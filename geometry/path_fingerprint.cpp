#include "geometry/path_fingerprint.h"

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
    for (std::uint32_t a = 1; a <= n; ++a) {
        if (atomLabel_[a] == 0) continue;
        pathAtoms_[0] = atomLabel_[a];
        onPath_[a] = true;
        walk(a, 0, bits);
        onPath_[a] = false;
    }
}

// Emits the path ending at atom (depth bonds long), then extends it; the depth is at most five.
void PathFingerprinter::walk(std::uint32_t atom, int depth, PathFingerprint& bits) {
    bool allRing = true;
    for (int k = 0; k < depth; ++k) allRing = allRing && pathRing_[k];
    setPathBit(depth, false, bits);
    if (depth > 0 && allRing) setPathBit(depth, true, bits);
    if (depth == kMaxFingerprintPathBonds) return;
    for (std::uint32_t k = firstNeighbour_[atom]; k < firstNeighbour_[atom + 1]; ++k) {
        const Neighbour& next = neighbours_[k];
        if (onPath_[next.atom]) continue;
        pathAtoms_[depth + 1] = atomLabel_[next.atom];
        pathBonds_[depth] = next.bond;
        pathRing_[depth] = next.ring;
        onPath_[next.atom] = true;
        walk(next.atom, depth + 1, bits);
        onPath_[next.atom] = false;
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
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 32;
    const std::uint32_t bit = static_cast<std::uint32_t>(hash) % (kFingerprintWords * 64);
    bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

}  // namespace geometry
