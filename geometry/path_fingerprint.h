#pragma once
// Substructure search lives in geometry/: screens.h (prefilter), path_fingerprint.h (finer prefilter),
// search_indices.h (codes), fragment_search.h (match).
//
// A finer prefilter than the five screen words: 1024 bits, each the hash of a labelled feature.
// Labels are elements and bond kinds (single, double, triple, aromatic). The features:
// - paths of up to five bonds; a second family holds the paths whose every bond lies in a ring;
// - branches: an atom with three of its neighbours and their bonds (again with a ring family);
// - rings of up to six bonds, read the same way from wherever they are entered; each such ring
//   with one neighbour of one of its atoms outside it; and each two such rings sharing a bond.
//
// The fingerprint of a query takes only the features whose every atom and bond must be matched by
// an atom of that very element and a bond of that very kind (the rules of AtomEquivalent and
// BondEquivalent): a plain element, a single, double, triple or aromatic bond. List atoms, A, Q and
// R atoms, hydrogens and query bond types take no part. Every match maps such a feature onto one of
// the structure with the same labels (distinct atoms onto distinct atoms, a ring bond onto a ring
// bond), so a structure whose fingerprint lacks a bit of the query's cannot hold the query, and the
// prefilter never changes the hits.
//
// The structure's fingerprint is that of the molecule as the match sees it: normalised by the
// query's normalizeForSearch (groups expanded, semipolar bonds raised).
#include <array>
#include <cstdint>
#include <vector>

#include "core/molecule.h"

namespace geometry {

class TEditedMolecule;

inline constexpr int kFingerprintWords = 16;
inline constexpr int kMaxFingerprintPathBonds = 5;
using PathFingerprint = std::array<std::uint64_t, kFingerprintWords>;

// Whether a structure with fingerprint structure can hold a query with fingerprint query: every
// bit of the query's is set in the structure's.
inline bool FingerprintContains(const PathFingerprint& structure, const PathFingerprint& query) {
    std::uint64_t missing = 0;
    for (int k = 0; k < kFingerprintWords; ++k) missing |= query[k] & ~structure[k];
    return missing == 0;
}

// Computes fingerprints; keeps its work arrays between molecules, so a scan allocates once. One
// per thread.
class PathFingerprinter {
public:
    // The fingerprint of a structure already normalised for the search (connections built).
    PathFingerprint structure(const core::TSimpleMolecule& normalized);
    // The fingerprint of a prepared query: its main component and every further component.
    PathFingerprint query(const TEditedMolecule& prepared);

private:
    struct Neighbour {
        std::uint32_t atom;
        std::uint8_t bond;  // bond label
        bool ring;
    };
    // Labels: 0 ends a path.
    void addPaths(const core::TSimpleMolecule& mol, bool asQuery, bool compareHard, PathFingerprint& bits);
    void walk(std::uint32_t atom, int depth, PathFingerprint& bits);
    void setPathBit(int bonds, bool allRing, PathFingerprint& bits);
    void addBranches(std::uint32_t atom, PathFingerprint& bits);
    static constexpr int kMaxCycleBonds = kMaxFingerprintPathBonds + 1;
    struct Cycle {
        std::uint8_t size = 0;
        std::array<std::uint32_t, kMaxCycleBonds> atoms{};
        std::array<std::uint16_t, kMaxCycleBonds> steps{};  // atom label << 8 | label of the bond to the next atom
        std::uint64_t hash = 0;
    };
    void noteCycle(int depth, std::uint8_t closingBond);
    static std::array<std::uint16_t, kMaxCycleBonds> cycleFrom(const Cycle& cycle, int start, bool forwards);
    void addCycles(PathFingerprint& bits);
    static void setBit(std::uint64_t hash, PathFingerprint& bits);

    std::vector<std::uint8_t> atomLabel_;        // [atom]
    std::vector<std::uint32_t> firstNeighbour_;  // [atom], CSR offsets into neighbours_
    std::vector<Neighbour> neighbours_;
    std::vector<bool> onPath_;  // [atom]
    // The path being walked: atom labels and the bond labels between them, and its ring bonds.
    std::array<std::uint32_t, kMaxFingerprintPathBonds + 1> pathIndex_{};
    std::array<std::uint8_t, kMaxFingerprintPathBonds + 1> pathAtoms_{};
    std::array<std::uint8_t, kMaxFingerprintPathBonds> pathBonds_{};
    std::array<bool, kMaxFingerprintPathBonds> pathRing_{};
    std::vector<Cycle> cycles_;
};

}  // namespace geometry
