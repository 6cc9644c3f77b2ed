// The layout through the template redraw database: the molecule is cut into polycyclic parts and
// substituent parts, each polycyclic part takes the stored drawing of its skeleton (after peeling off
// singly fused rings when only the smaller skeleton is stored), the substituent parts are laid out by
// the rules, and the parts are joined again at their cut atoms, the arrangement with the most room
// kept.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/chem_codes.h"
#include "geometry/layout/clean_database.h"
#include "geometry/layout/crossings_and_flips.h"
#include "geometry/layout_helpers.h"
#include "platform/errors.h"

namespace geometry::layout {

using core::TSimpleMolecule;
using namespace core::chem;

namespace {

constexpr std::string_view kNoPolycycle = "No polycycle was found-cannot make molecule.";
constexpr std::string_view kBadJoin = "Make molecule-bad algorithm";
constexpr std::string_view kJoinWithoutPseudoAtom = "Error Make Molecule";
constexpr std::string_view kBadAtomIndexing = "Redraw polycycle error-atom indexing are bad.";

constexpr std::size_t kLargestPeeledRing = 8;
constexpr int kCutsPerAtom = 4;
// Closeness at which the crossings of a joined arrangement are counted.
constexpr double kJoinCloseness = 0.025;
// A scale from the substituent direction that differs from 1 by more than this is applied.
constexpr double kScaleTolerance = 0.001;
// Atom pairs nearer than this in X or in Y count for an arrangement's closest approach.
constexpr double kSameLineTolerance = 0.15;
// The closest approach and bond offset of an arrangement with nothing near.
constexpr double kNothingNear = 100;
constexpr double kOffsetWeight = 0.5;

void perceive(TSimpleMolecule& mol) {
    mol.DefineConn();
    mol.DetermineFormula();
    mol.AllAboutCycles();
}

bool isPseudoAtom(const TSimpleMolecule& mol, std::uint32_t a) { return mol.atoms().GetPeriodicPosition(a) == kStarAtom; }

// ---- cut marks: one cut number per byte of AFColor, lowest byte first ----

struct CutMarks {
    std::array<std::uint32_t, kCutsPerAtom> numbers{};
    int count = 0;
};

CutMarks cutMarks(std::uint32_t colour) {
    CutMarks marks;
    for (int i = 0; i < kCutsPerAtom; ++i) marks.numbers[static_cast<std::size_t>(i)] = (colour >> (8 * i)) & 0xFFu;
    marks.count = 1;
    for (std::uint32_t v = colour; v >= 256 && marks.count < kCutsPerAtom; v >>= 8) ++marks.count;
    return marks;
}

bool holdsCut(std::uint32_t colour, std::uint32_t number) {
    for (int i = 0; i < kCutsPerAtom; ++i)
        if (((colour >> (8 * i)) & 0xFFu) == number) return true;
    return false;
}

// The colour without one cut number, the others moved down so that they stay packed from the lowest byte.
std::uint32_t withoutCut(std::uint32_t colour, std::uint32_t number) {
    std::uint32_t kept = 0;
    int shift = 0;
    bool removed = false;
    for (int i = 0; i < kCutsPerAtom; ++i) {
        const std::uint32_t byte = (colour >> (8 * i)) & 0xFFu;
        if (byte == 0 || (byte == number && !removed)) {
            removed = removed || byte == number;
            continue;
        }
        kept |= byte << shift;
        shift += 8;
    }
    return kept;
}

// ---- skeleton keys of a part ----

bool hasTerminalNeighbour(const TSimpleMolecule& whole, std::uint32_t partAtom, const TSimpleMolecule& part) {
    const std::uint32_t w = part.atoms().GetEnumerator(partAtom);
    if (w < 1 || w > whole.nAtoms()) return false;
    for (int k = 1; k <= whole.atoms().GetNB(w); ++k)
        if (whole.atoms().GetNB(whole.atoms().GetAC(w, k)) == 1) return true;
    return false;
}

bool PartHasTerminalNeighbour(const TSimpleMolecule& part, const TSimpleMolecule& whole) {
    for (std::uint32_t a = 1; a <= part.nAtoms(); ++a)
        if (hasTerminalNeighbour(whole, a, part)) return true;
    return false;
}

// Makes S the carbon skeleton of its part and returns its key; then the cut atoms become oxygen, so
// that only template atoms with room for a substituent match them. With terminalTest a cut atom
// whose counterpart carries a terminal neighbour stays carbon.
SkeletonKey PartSkeletonKey(TSimpleMolecule& S, const TSimpleMolecule& whole, bool terminalTest) {
    for (std::uint32_t b = 1; b <= S.nBonds(); ++b) S.bonds().SetBondType(b, kSingleBond);
    MakeSkeletonAtoms(S, kCarbon);
    perceive(S);
    const SkeletonKey key = SkeletonKeyOf(S);
    for (std::uint32_t a = 1; a <= S.nAtoms(); ++a) {
        if (S.atoms().GetAFColor(a) == 0 || (terminalTest && hasTerminalNeighbour(whole, a, S))) continue;
        S.atoms().SetPeriodicPosition(a, kOxygen);
    }
    S.DefineConn();
    S.AllAboutCycles();
    return key;
}

// ---- taking a template's drawing ----

// Searches the record's query in target; on success every atom of receiver (numbered as target) takes
// the coordinates of its template atom. strict: an atom the match leaves out is an error; otherwise it
// keeps its place. A record without a query matches nothing.
bool takeGeometry(TCleanInfoList& record, const TSimpleMolecule& target, TSimpleMolecule& receiver, bool strict) {
    TEditedMolecule* query = record.query();
    if (query == nullptr || !query->FragmentSearch(&target, nullptr)) return false;
    const TEditedMolecule& Q = *query;
    std::vector<std::uint32_t> templateAtom(target.nAtoms() + 1, 0);
    const core::TListar& match = Q.QueryMatch();
    for (std::uint32_t q = 1; q <= Q.nAtoms() && q <= match.MaxIndex(); ++q) {
        const std::uint32_t s = match.GetData(q);
        if (s >= 1 && s <= target.nAtoms()) templateAtom[s] = q;
    }
    const std::uint32_t n = std::min(receiver.nAtoms(), Q.nAtoms());
    for (std::uint32_t i = 1; i <= n; ++i) {
        const std::uint32_t j = templateAtom[i];
        if (j == 0) {
            if (strict) throw PartsDidNotJoin(std::string(kBadAtomIndexing));
            continue;
        }
        receiver.atoms().SetXCoor(i, Q.atoms().GetXCoor(j));
        receiver.atoms().SetYCoor(i, Q.atoms().GetYCoor(j));
        receiver.atoms().SetZCoor(i, Q.atoms().GetZCoor(j));
    }
    return true;
}

// ---- peeling singly fused rings ----

using SphereCodes = std::vector<std::int32_t>;

struct PeeledRing {
    std::size_t bondCount = 0;
    SphereCodes first, second;  // the sphere codes of the fusion bond's first and second atom
};

std::vector<SphereCodes> sphereCodes(const TSimpleMolecule& mol) {
    core::TLongListar classes;
    std::vector<SphereCodes> spheres;
    CalculateEquivalenceClasses(mol, classes, true, &spheres);
    return spheres;
}

std::vector<std::vector<std::int32_t>> smallestRings(TSimpleMolecule& M) {
    M.DefineConn();
    M.AllAboutCycles();
    std::int32_t total = 0, five = 0, six = 0, systems = -1;
    std::vector<std::unique_ptr<core::TInt32List>> ringList;
    M.CyclesCalculate(total, five, six, systems, &ringList);
    std::vector<std::vector<std::int32_t>> rings;
    for (const auto& ring : ringList) rings.emplace_back(ring->items().begin(), ring->items().end());
    std::stable_sort(rings.begin(), rings.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    return rings;
}

std::vector<PeeledRing> PeelTerminalRings(TEditedMolecule& M) {
    std::vector<PeeledRing> peeled;
    for (;;) {
        const auto rings = smallestRings(M);
        if (rings.size() < 2) break;
        std::vector<int> occurrence(M.nBonds() + 1, 0);
        for (const auto& ring : rings)
            for (std::int32_t b : ring) ++occurrence[static_cast<std::size_t>(b)];
        const std::vector<std::int32_t>* chosen = nullptr;
        std::int32_t fusion = 0;
        for (const auto& ring : rings) {
            if (ring.size() > kLargestPeeledRing) continue;
            int shared = 0;
            bool inner = false;
            for (std::int32_t b : ring) {
                if (occurrence[static_cast<std::size_t>(b)] == 2) ++shared, fusion = b;
                inner = inner || occurrence[static_cast<std::size_t>(b)] > 2;
            }
            if (shared == 1 && !inner) {
                chosen = &ring;
                break;
            }
        }
        if (chosen == nullptr) break;
        const std::uint32_t a1 = M.bonds().GetAtomNumber(static_cast<std::uint32_t>(fusion), 1);
        const std::uint32_t a2 = M.bonds().GetAtomNumber(static_cast<std::uint32_t>(fusion), 2);
        core::TInt32List ringBonds, ringAtoms, doomed;
        for (std::int32_t b : *chosen) ringBonds.Add(b);
        M.bondListToAtomList(ringBonds, ringAtoms);
        for (std::int32_t a : ringAtoms.items())
            if (static_cast<std::uint32_t>(a) != a1 && static_cast<std::uint32_t>(a) != a2) doomed.Add(a);
        const auto renumbered = [&](std::uint32_t a) {
            return a -
                   static_cast<std::uint32_t>(std::count_if(doomed.items().begin(), doomed.items().end(),
                                                            [&](std::int32_t d) { return static_cast<std::uint32_t>(d) < a; }));
        };
        const std::uint32_t n1 = renumbered(a1), n2 = renumbered(a2);
        M.deleteAtomList(doomed);
        perceive(M);
        const auto spheres = sphereCodes(M);
        peeled.push_back({chosen->size(), spheres[n1 - 1], spheres[n2 - 1]});
    }
    return peeled;
}

// The bond whose atoms carry the codes A and B, preferring one whose neighbouring bonds lie towards
// the centre of the drawing; 0 when none.
std::uint32_t FindEquivalentBond(const TSimpleMolecule& M, const SphereCodes& A, const SphereCodes& B) {
    TSimpleMolecule skeleton;
    skeleton.MoleculeCopy(&M);
    MakeSkeletonAtoms(skeleton, kCarbon);
    for (std::uint32_t b = 1; b <= skeleton.nBonds(); ++b) skeleton.bonds().SetBondType(b, kSingleBond);
    perceive(skeleton);
    const auto spheres = sphereCodes(skeleton);
    double cx = 0, cy = 0;
    for (std::uint32_t a = 1; a <= skeleton.nAtoms(); ++a) cx += skeleton.atoms().GetXCoor(a), cy += skeleton.atoms().GetYCoor(a);
    if (skeleton.nAtoms() > 0) cx /= skeleton.nAtoms(), cy /= skeleton.nAtoms();
    std::uint32_t outward = 0, other = 0;
    for (std::uint32_t b = 1; b <= skeleton.nBonds(); ++b) {
        const SphereCodes& s1 = spheres[skeleton.bonds().GetAtomNumber(b, 1) - 1];
        const SphereCodes& s2 = spheres[skeleton.bonds().GetAtomNumber(b, 2) - 1];
        if (!((s1 == A && s2 == B) || (s1 == B && s2 == A))) continue;
        const std::int32_t side = skeleton.getRingBondDirection(static_cast<std::int32_t>(b), cx, cy);
        if (side == 3) return b;
        if (side == 2) outward = b;
        else other = b;
    }
    return outward != 0 ? outward : other;
}

bool RestorePeeledRings(TEditedMolecule& M, const std::vector<PeeledRing>& peeled) {
    for (auto ring = peeled.rbegin(); ring != peeled.rend(); ++ring) {
        const std::uint32_t bond = FindEquivalentBond(M, ring->second, ring->first);
        if (bond == 0) return false;
        M.drawCycle(bond, static_cast<int>(ring->bondCount));
        perceive(M);
    }
    return true;
}

// ---- joining parts ----

struct JoinedPart {
    std::unique_ptr<TSimpleMolecule> molecule;
    std::uint32_t attachment = 0;
    bool large = false;  // three or more atoms: may be mirrored
    std::int32_t crossings = 0;
};

// Direction by part number and pass: angles in degrees from the free direction.
double targetAngle(std::size_t parts, int pass, std::size_t part) {
    static constexpr std::array<std::array<std::array<double, 4>, 2>, 4> kAngles{{
        {{{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {{{-60, 60, 0, 0}, {-30, 30, 0, 0}}},
        {{{-60, 60, 0, 0}, {-30, 30, 0, 0}}},
        {{{-90, -45, 45, 90}, {-90, -30, 30, 90}}},
    }};
    return kAngles[parts - 1][static_cast<std::size_t>(pass)][part];
}

// The odometer step: the first slot turns fastest; false after the last state.
bool NextCombination(std::vector<int>& p, int limit) {
    for (int& slot : p) {
        if (slot + 1 <= limit) {
            ++slot;
            return true;
        }
        slot = 0;
    }
    return false;
}

// Every part once, mirror images (odd values) only of parts of three or more atoms.
bool isValidArrangement(const std::vector<int>& p, const std::vector<JoinedPart>& parts) {
    std::vector<bool> used(parts.size(), false);
    for (int e : p) {
        const auto k = static_cast<std::size_t>(e / 2);
        if (used[k] || (e % 2 == 1 && !parts[k].large)) return false;
        used[k] = true;
    }
    return true;
}

void turnAbout(TSimpleMolecule& mol, double cx, double cy, double fromX, double fromY, double toX, double toY) {
    mol.RotateFragment1(0, cx, cy, cx + fromX, cy + fromY, cx + toX, cy + toY, nullptr);
}

// How much room the appended atoms (those after coreAtoms) have; larger is better.
double arrangementScore(const TSimpleMolecule& work, std::uint32_t coreAtoms, std::uint32_t joinAtom) {
    const auto& atoms = work.atoms();
    double closest = kNothingNear, offset = kNothingNear, distanceSum = 0;
    std::uint32_t markedPairs = 0;
    for (std::uint32_t x = coreAtoms + 1; x <= work.nAtoms(); ++x) {
        const double xx = atoms.GetXCoor(x), xy = atoms.GetYCoor(x);
        for (std::uint32_t y = 1; y <= work.nAtoms(); ++y) {
            if (y == x) continue;
            const double dx = atoms.GetXCoor(y) - xx, dy = atoms.GetYCoor(y) - xy;
            if (std::fabs(dx) < kSameLineTolerance || std::fabs(dy) < kSameLineTolerance)
                closest = std::min(closest, std::hypot(dx, dy));
        }
        for (std::uint32_t b = 1; b <= work.nBonds(); ++b) {
            const std::uint32_t b1 = work.bonds().GetAtomNumber(b, 1), b2 = work.bonds().GetAtomNumber(b, 2);
            if (b1 == x || b2 == x) continue;
            offset = std::min(offset, std::fabs(BondPointOffset(atoms.GetXCoor(b1), atoms.GetYCoor(b1), atoms.GetXCoor(b2),
                                                                atoms.GetYCoor(b2), xx, xy)));
        }
        for (std::uint32_t c = 1; c <= coreAtoms; ++c) {
            if (c == joinAtom || atoms.GetAFColor(c) == 0) continue;
            distanceSum += std::hypot(atoms.GetXCoor(c) - xx, atoms.GetYCoor(c) - xy);
            ++markedPairs;
        }
    }
    const double spread = markedPairs > 0 ? distanceSum / markedPairs : 0;
    return closest + kOffsetWeight * offset + spread;
}

// Appends part to work with its pseudo-atom on atom a, then lets the bond to the pseudo-atom end at a.
void appendAtAtom(TEditedMolecule& work, std::uint32_t a, const TSimpleMolecule& piece, std::uint32_t attachment,
                  std::int32_t allowedCrossings) {
    const std::uint32_t atomsBefore = work.nAtoms(), bondsBefore = work.nBonds();
    if (!work.AddMoleculeNoScale(piece)) throw PartsDidNotJoin(std::string(kBadJoin));
    std::uint32_t pseudo = atomsBefore + attachment;
    if (pseudo > work.nAtoms() || !isPseudoAtom(work, pseudo)) {
        pseudo = 0;
        for (std::uint32_t x = atomsBefore + 1; x <= work.nAtoms() && pseudo == 0; ++x)
            if (isPseudoAtom(work, x)) pseudo = x;
    }
    std::uint32_t link = 0;
    for (std::uint32_t b = bondsBefore + 1; b <= work.nBonds() && link == 0; ++b)
        for (int end = 1; end <= 2 && link == 0; ++end)
            if (pseudo != 0 && work.bonds().GetAtomNumber(b, end) == pseudo) {
                work.bonds().SetAtomNumber(b, end, static_cast<std::uint16_t>(a));
                link = b;
            }
    if (link == 0) throw PartsDidNotJoin(std::string(kJoinWithoutPseudoAtom));
    work.DeleteAtom(pseudo);
    work.DefineConn();
    // The link keeps its number: the pseudo-atom had no other bond.
    const std::int32_t before = CountCrossings(work, false, kJoinCloseness);
    if (before > allowedCrossings) {
        work.increaseBondLength(static_cast<std::int32_t>(link), 1);
        if (CountCrossings(work, false, kJoinCloseness) >= before) work.increaseBondLength(static_cast<std::int32_t>(link), -1);
    }
}

// Joins the parts cut at atom a of C (the cut numbers in marks) onto it.
void joinPartsAtAtom(std::uint32_t a, const CutMarks& marks, std::vector<std::unique_ptr<TSimpleMolecule>>& parts,
                     TSimpleMolecule& C) {
    if (marks.count == 0 || parts.empty() || isPseudoAtom(C, a)) return;
    const auto listed = [&](std::uint32_t number) {
        for (int i = 0; i < marks.count; ++i)
            if (number != 0 && marks.numbers[static_cast<std::size_t>(i)] == number) return true;
        return false;
    };
    std::vector<JoinedPart> collected;
    for (std::size_t i = parts.size(); i-- > 0;) {
        TSimpleMolecule& part = *parts[i];
        if (part.Chiral() != 0) continue;
        const bool polycyclic = part.UserData() != 0;
        std::uint32_t attachment = 0, number = 0;
        for (std::uint32_t x = 1; x <= part.nAtoms(); ++x) {
            const std::uint32_t colour = part.atoms().GetAFColor(x);
            if (colour == 0) continue;
            if (isPseudoAtom(part, x) && listed(colour)) {
                attachment = x, number = colour;
                continue;
            }
            if (!polycyclic) continue;
            for (int k = 0; k < marks.count; ++k)
                if (listed(marks.numbers[static_cast<std::size_t>(k)]) &&
                    holdsCut(colour, marks.numbers[static_cast<std::size_t>(k)]))
                    attachment = x, number = marks.numbers[static_cast<std::size_t>(k)];
        }
        if (attachment == 0) continue;
        JoinedPart joined{std::move(parts[i]), attachment, false, 0};
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
        TSimpleMolecule& m = *joined.molecule;
        m.DefineConn();
        if (!isPseudoAtom(m, attachment)) {
            // A ring atom bonded to another part: a pseudo-atom one bond out along its free
            // direction stands for the atom it joins, and the number is used up at the ring atom.
            double ux = 1, uy = 0;
            m.UnitVector(attachment, ux, uy);
            const double length = m.AverageBondLength();
            core::TSingleAtom pseudo{};
            core::TAtomArray::AtomZero(pseudo);
            pseudo.NA = kStarAtom;
            pseudo.NV = kNoImplicitHydrogens;
            pseudo.AFColor = number;
            pseudo.RX = m.atoms().GetXCoor(attachment) + ux * length;
            pseudo.RY = m.atoms().GetYCoor(attachment) + uy * length;
            m.atoms().Append(&pseudo, 1);
            m.appendBond(attachment, m.nAtoms());
            m.atoms().SetAFColor(attachment, withoutCut(m.atoms().GetAFColor(attachment), number));
            joined.attachment = m.nAtoms();
            m.DefineConn();
        }
        collected.push_back(std::move(joined));
    }
    if (collected.size() < static_cast<std::size_t>(marks.count) || collected.size() > static_cast<std::size_t>(kCutsPerAtom))
        throw PartsDidNotJoin(std::string(kBadJoin));

    C.DefineConn();
    const double ax = C.atoms().GetXCoor(a), ay = C.atoms().GetYCoor(a);
    std::vector<const TSimpleMolecule*> substituents;
    for (const JoinedPart& part : collected) substituents.push_back(part.molecule.get());
    double dx = 1, dy = 0, shift = 0, scale = 1;
    C.suggestUV(a, static_cast<std::int32_t>(collected.size()), substituents, dx, dy, shift, scale);
    turnAbout(C, ax, ay, dx, dy, 1, 0);

    for (JoinedPart& part : collected) {
        TSimpleMolecule& m = *part.molecule;
        if (std::fabs(scale - 1) > kScaleTolerance)
            for (std::uint32_t x = 1; x <= m.nAtoms(); ++x) {
                m.atoms().SetXCoor(x, m.atoms().GetXCoor(x) * scale);
                m.atoms().SetYCoor(x, m.atoms().GetYCoor(x) * scale);
            }
        m.DefineConn();
        const std::uint32_t at = part.attachment;
        const double px = m.atoms().GetXCoor(at), py = m.atoms().GetYCoor(at);
        if (m.atoms().GetNB(at) > 0) {
            const std::uint32_t next = m.atoms().GetAC(at, 1);
            turnAbout(m, px, py, m.atoms().GetXCoor(next) - px, m.atoms().GetYCoor(next) - py, 1, 0);
        }
        for (std::uint32_t x = 1; x <= m.nAtoms(); ++x) {
            m.atoms().SetXCoor(x, m.atoms().GetXCoor(x) - px + ax + shift);
            m.atoms().SetYCoor(x, m.atoms().GetYCoor(x) - py + ay);
        }
        part.crossings = CountCrossings(m, false, kJoinCloseness);
        part.large = m.nAtoms() >= 3;
    }
    const std::int32_t coreCrossings = CountCrossings(C, false, kJoinCloseness);

    const std::size_t count = collected.size();
    TEditedMolecule best;
    bool haveBest = false;
    double bestScore = 0;
    const int passes = count >= 2 ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        std::vector<int> p(count, 0);
        do {
            if (!isValidArrangement(p, collected)) continue;
            TEditedMolecule work;
            work.MoleculeCopy(&C);
            work.DefineConn();
            for (int e : p) {
                const auto k = static_cast<std::size_t>(e / 2);
                const JoinedPart& part = collected[k];
                TSimpleMolecule piece;
                piece.MoleculeCopy(part.molecule.get());
                if (e % 2 == 1)
                    for (std::uint32_t x = 1; x <= piece.nAtoms(); ++x)
                        piece.atoms().SetYCoor(x, 2 * ay - piece.atoms().GetYCoor(x));
                if (!isPseudoAtom(piece, part.attachment)) throw PartsDidNotJoin(std::string(kJoinWithoutPseudoAtom));
                const double radians = targetAngle(count, pass, k) * std::numbers::pi / 180;
                const double px = piece.atoms().GetXCoor(part.attachment), py = piece.atoms().GetYCoor(part.attachment);
                turnAbout(piece, px, py, 1, 0, std::cos(radians), std::sin(radians));
                for (std::uint32_t x = 1; x <= piece.nAtoms(); ++x) {
                    piece.atoms().SetXCoor(x, piece.atoms().GetXCoor(x) - px + ax);
                    piece.atoms().SetYCoor(x, piece.atoms().GetYCoor(x) - py + ay);
                }
                appendAtAtom(work, a, piece, part.attachment, part.crossings + coreCrossings + 1);
            }
            const double score = arrangementScore(work, C.nAtoms(), a);
            if (!haveBest || score > bestScore) {
                best.MoleculeCopy(&work);
                bestScore = score;
                haveBest = true;
            }
        } while (NextCombination(p, static_cast<int>(2 * count - 1)));
    }
    C.MoleculeCopy(&best);
    C.DefineConn();
    turnAbout(C, C.atoms().GetXCoor(a), C.atoms().GetYCoor(a), 1, 0, dx, dy);
}

}  // namespace

void TCleanDatabase::redrawPolycycle(TSimpleMolecule& P, const TSimpleMolecule& W) {
    TSimpleMolecule S;
    S.MoleculeCopy(&P);
    const SkeletonKey key0 = PartSkeletonKey(S, W, false);
    std::unique_ptr<TSimpleMolecule> S2;
    if (PartHasTerminalNeighbour(P, W)) {
        S2 = std::make_unique<TSimpleMolecule>();
        S2->MoleculeCopy(&P);
        PartSkeletonKey(*S2, W, true);
    }

    std::vector<TCleanInfoList*> candidates;
    std::unique_ptr<TCleanInfoList> peeledRecord;
    std::int32_t from = -1, to = -1;
    findQuickCarbon(key0, from, to);
    if (from >= 0) {
        for (std::int32_t position = from; position <= to; ++position)
            candidates.push_back(&record(fCarbonInChIEnumerator[static_cast<std::size_t>(position)]));
    } else {
        // The skeleton itself is not stored: look for it with its singly fused rings peeled off, take
        // that drawing and draw the rings back on.
        TEditedMolecule Sk;
        Sk.MoleculeCopy(&S);
        const std::vector<PeeledRing> peeled = PeelTerminalRings(Sk);
        const SkeletonKey key1 = PartSkeletonKey(Sk, W, false);
        findQuickCarbon(key1, from, to);
        for (std::int32_t position = from; position >= 0 && position <= to; ++position) {
            TCleanInfoList& R = record(fCarbonInChIEnumerator[static_cast<std::size_t>(position)]);
            if (!takeGeometry(R, Sk, Sk, true)) continue;
            if (RestorePeeledRings(Sk, peeled)) {
                peeledRecord = std::make_unique<TCleanInfoList>();
                peeledRecord->setMolecule(Sk, false);
                candidates.push_back(peeledRecord.get());
            }
            break;
        }
    }
    if (candidates.empty()) {
        P.RedrawMolecule();
        return;
    }
    const auto matchAny = [&](const TSimpleMolecule& target) {
        for (TCleanInfoList* candidate : candidates)
            if (takeGeometry(*candidate, target, P, true)) return true;
        return false;
    };
    if (matchAny(S) || (S2 && matchAny(*S2))) return;
    // Cut atoms where the template has no room: the first candidate's drawing for what matches.
    TSimpleMolecule carbons;
    carbons.MoleculeCopy(&S);
    for (std::uint32_t a = 1; a <= carbons.nAtoms(); ++a) carbons.atoms().SetPeriodicPosition(a, kCarbon);
    carbons.DefineConn();
    carbons.AllAboutCycles();
    takeGeometry(*candidates.front(), carbons, P, false);
}

void TCleanDatabase::assembleParts(TSimpleMolecule& sm, std::vector<std::unique_ptr<TSimpleMolecule>>& parts) {
    const auto principal = std::find_if(parts.begin(), parts.end(), [](const auto& part) { return part->Chiral() != 0; });
    if (principal == parts.end()) throw PartsDidNotJoin(std::string(kNoPolycycle));
    std::unique_ptr<TSimpleMolecule> C = std::move(*principal);
    parts.erase(principal);
    for (;;) {
        std::uint32_t a = 0;
        for (std::uint32_t x = 1; x <= C->nAtoms() && a == 0; ++x)
            if (C->atoms().GetAFColor(x) != 0) a = x;
        if (a == 0) break;
        const CutMarks marks = cutMarks(C->atoms().GetAFColor(a));
        C->atoms().SetAFColor(a, 0);
        joinPartsAtAtom(a, marks, parts, *C);
        C->DefineConn();
        if (parts.size() == 1 && parts.front()->UserData() != 0) {
            // The last polycyclic part becomes the core, and what was joined so far is joined to it.
            std::swap(C, parts.front());
            parts.front()->SetChiral(0);
            parts.front()->SetUserData(1);
            C->SetChiral(1);
        }
    }
    sm.MoleculeCopy(C.get());
}

void TCleanDatabase::redrawMolecule(TSimpleMolecule& sm) {
    sm.DefineConn();
    sm.AllAboutCycles();
    TSimpleMolecule W;
    W.MoleculeCopy(&sm);
    W.DefineConn();
    const std::uint32_t n = W.nAtoms();

    TSimpleMolecule cut;
    cut.MoleculeCopy(&sm);
    perceive(cut);
    std::vector<std::unique_ptr<TSimpleMolecule>> parts;
    if (!cut.decomposeForRedraw(parts, nullptr)) {
        core::TInt32List polycycle;
        cut.findPolycycles(polycycle, kPolycycleRingSize);
        // More cuts than the marks can hold (over 255, or a fifth at one atom): the parts could not
        // be told apart when joining.
        if (polycycle.Count() > 0) throw PartsDidNotJoin(std::string(kBadJoin));
        sm.RedrawMolecule();
        return;
    }
    for (auto& part : parts) {
        part->DefineConn();
        if (part->UserData() != 0) redrawPolycycle(*part, W);
        else part->RedrawMolecule();
    }
    assembleParts(cut, parts);

    // Every atom of the molecule comes back exactly once, and every bond, or nothing is written.
    std::vector<std::uint32_t> joinedAtom(n + 1, 0);
    if (cut.nAtoms() != n || cut.nBonds() != W.nBonds()) throw PartsDidNotJoin(std::string(kBadJoin));
    for (std::uint32_t x = 1; x <= n; ++x) {
        const std::uint32_t e = cut.atoms().GetEnumerator(x);
        if (e < 1 || e > n || joinedAtom[e] != 0) throw PartsDidNotJoin(std::string(kBadJoin));
        joinedAtom[e] = x;
    }
    // The coordinates go back into the molecule as it was, so that its atom order and its atom and
    // bond records (the bond between two ring systems included) stay.
    for (std::uint32_t a = 1; a <= n; ++a) {
        sm.atoms().SetXCoor(a, cut.atoms().GetXCoor(joinedAtom[a]));
        sm.atoms().SetYCoor(a, cut.atoms().GetYCoor(joinedAtom[a]));
        sm.atoms().SetZCoor(a, cut.atoms().GetZCoor(joinedAtom[a]));
    }
    sm.DefineConn();
    MinimizeCrossings(sm);
}

}  // namespace geometry::layout
