// Bond straightening and ring centres: two services on the present 2-D coordinates.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/molecule.h"

namespace core {

namespace {
// Mark of an atom whose coordinate on the current axis must not change any more. Other marks are
// counts: 0 for an atom with no nearly aligned bond, otherwise how many it has.
constexpr int kFixed = -1;
// Longer rings give no centre. The limit also lets a ring's size fit the 8-bit value handed to
// Centers.
constexpr std::uint16_t kLargestCentredRing = 24;

using BondEnds = std::pair<std::uint32_t, std::uint32_t>;

// One coordinate (x or y) of the nearly aligned bonds: exactly aligned bonds (marked fixed)
// anchor their neighbours first; where nothing is fixed, an atom with several nearly aligned
// bonds moves before atoms with one. Each iteration removes at most one bond.
void alignPass(std::vector<BondEnds> bonds, std::vector<int>& mark, TAtomArray& atoms, bool alongX) {
    const std::size_t iterations = bonds.size();
    for (std::size_t i = 0; i < iterations && !bonds.empty(); ++i) {
        // Atom numbers start at 1, so 0 can stand for "no target yet".
        std::uint32_t target = 0;
        bool bothFixed = false;
        for (const auto& [a1, a2] : bonds) {
            const bool fixed1 = mark[a1] == kFixed, fixed2 = mark[a2] == kFixed;
            if (!fixed1 && !fixed2) continue;
            if (fixed1 && fixed2) bothFixed = true;
            else target = fixed1 ? a2 : a1;
            break;
        }
        // Both ends are settled, so the bond leaves the list without a move; shifting either end
        // would upset a bond already aligned through it.
        if (bothFixed) {
            for (auto it = bonds.begin(); it != bonds.end(); ++it) {
                if (mark[it->first] == kFixed && mark[it->second] == kFixed) {
                    bonds.erase(it);
                    break;
                }
            }
            continue;
        }
        // No remaining bond touches a fixed atom, so a separate group of bonds needs a starting
        // atom.
        if (target == 0) {
            for (std::uint32_t a = 1; a < mark.size() && target == 0; ++a)
                if (mark[a] > 1) target = a;
            for (std::uint32_t a = 1; a < mark.size() && target == 0; ++a)
                if (mark[a] != 0 && mark[a] != kFixed) target = a;
            if (target == 0) return;
        }
        auto it = bonds.begin();
        while (it != bonds.end() && it->first != target && it->second != target) ++it;
        if (it == bonds.end()) return;
        const std::uint32_t partner = it->first == target ? it->second : it->first;
        // With the partner at x = 1.00, a target at 1.02 goes to 1.00. Both atoms are then fixed,
        // and the next iterations spread that coordinate to their neighbours.
        if (alongX) atoms.SetXCoor(target, atoms.GetXCoor(partner));
        else atoms.SetYCoor(target, atoms.GetYCoor(partner));
        mark[target] = kFixed;
        mark[partner] = kFixed;
        bonds.erase(it);
    }
}
}  // namespace

void TSimpleMolecule::RedrawBonds() { CleanAtoms(FIOPT16); }

// With Ratio 10 the threshold is 0.1: a bond of length 1 with dx = 0.05 counts as nearly vertical,
// and its x coordinates are made equal. Both axes are classified before an atom moves, so the x
// pass cannot change which bonds the y pass receives.
void TSimpleMolecule::CleanAtoms(std::int32_t Ratio) {
    const std::uint32_t n = nAtoms();
    // No ratio gives no threshold: nothing counts as nearly aligned.
    if (Ratio <= 0 || n < 2) return;
    const double threshold = 1.0 / Ratio;
    std::vector<int> xMark(n + 1, 0), yMark(n + 1, 0);
    std::vector<BondEnds> xBonds, yBonds;
    auto classify = [](double offset, double length, double threshold, std::uint32_t a1, std::uint32_t a2, std::vector<int>& mark,
                       std::vector<BondEnds>& list) {
        const double ratio = std::abs(offset) / length;
        // An exactly aligned bond overrides the counts of its atoms and stays out of the list: it
        // needs no move and only anchors others.
        if (ratio < 1e-6) {
            mark[a1] = kFixed;
            mark[a2] = kFixed;
        } else if (ratio < threshold) {
            if (mark[a1] != kFixed) ++mark[a1];
            if (mark[a2] != kFixed) ++mark[a2];
            list.emplace_back(a1, a2);
        }
    };
    for (std::uint32_t b = 1; b <= nBonds(); ++b) {
        const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
        if (a1 == 0 || a2 == 0 || a1 > n || a2 > n || a1 == a2) continue;
        const double dx = FAtom.GetXCoor(a1) - FAtom.GetXCoor(a2), dy = FAtom.GetYCoor(a1) - FAtom.GetYCoor(a2);
        const double length = std::hypot(dx, dy);
        // Coincident atoms would make classify divide by zero, and non-finite coordinates give no
        // usable ratio.
        if (!(length > 0) || !std::isfinite(length)) continue;
        classify(dx, length, threshold, a1, a2, xMark, xBonds);
        classify(dy, length, threshold, a1, a2, yMark, yBonds);
    }
    if (!xBonds.empty()) alignPass(std::move(xBonds), xMark, FAtom, true);
    if (!yBonds.empty()) alignPass(std::move(yBonds), yMark, FAtom, false);
}

// Works in two passes: one ring search per bond, then a choice of the smallest found ring for each
// bond. The same ring may be stored once for each of its bonds, which does not affect the result.
void TSimpleMolecule::CalculateRingCenters(TCenter& Centers) const {
    const std::uint32_t m = nBonds();
    if (m == 0) return;
    // Every bond has its entry, however many bonds there are.
    if (Centers.MaxIndex() < m && !Centers.ReDim(m)) return;

    TBondConnection connections;
    DefineBondConnection(connections);
    TListar ring, front, frontBonds, reachedBy, nextBonds, nextAtoms;
    struct StoredRing {
        std::vector<std::uint16_t> bonds;
        float centreX = 0, centreY = 0;
    };
    std::vector<StoredRing> rings;
    // Bond numbers past 16 bits cannot be searched.
    const std::uint32_t searched = std::min<std::uint32_t>(m, 65535);
    for (std::uint32_t b = 1; b <= searched; ++b) {
        std::uint16_t size = 0;
        VaweBond(static_cast<std::uint16_t>(b), connections, size, ring, &front, &frontBonds, &reachedBy, &nextBonds, &nextAtoms);
        if (size < 1 || size > kLargestCentredRing) continue;
        StoredRing stored;
        double sumX = 0, sumY = 0;
        for (std::uint32_t k = 1; k <= size; ++k) {
            const std::uint16_t bond = ring.GetData(k);
            stored.bonds.push_back(bond);
            const std::uint32_t a1 = FBond.GetAtomNumber(bond, 1), a2 = FBond.GetAtomNumber(bond, 2);
            // Each ring atom ends two ring bonds and so is added twice. A six-membered ring sums
            // 12 coordinates, and dividing by 2 * 6 gives the plain mean of its atoms.
            sumX += FAtom.GetXCoor(a1) + FAtom.GetXCoor(a2);
            sumY += FAtom.GetYCoor(a1) + FAtom.GetYCoor(a2);
        }
        stored.centreX = static_cast<float>(sumX / (2.0 * size));
        stored.centreY = static_cast<float>(sumY / (2.0 * size));
        rings.push_back(std::move(stored));
    }

    // Size 0 means "no ring". Only sizes are reset, so a bond's centre has meaning only while its
    // size is not 0.
    for (std::uint32_t k = 1; k <= Centers.MaxIndex(); ++k) Centers.putCSize(k, 0);
    for (const StoredRing& r : rings) {
        const auto size = static_cast<std::uint8_t>(r.bonds.size());
        for (const std::uint16_t bond : r.bonds) {
            const std::uint8_t held = Centers.getCSize(bond);
            // A smaller ring replaces a larger one, and on a tie the first stays: a bond shared by
            // a six- and a five-membered ring ends with the centre of the five.
            if (held != 0 && size >= held) continue;
            Centers.putCSize(bond, size);
            Centers.PutCX(bond, r.centreX);
            Centers.PutCY(bond, r.centreY);
        }
    }
}

}  // namespace core
