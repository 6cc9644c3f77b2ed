// Screens of a molecule: the direct key rules (elements, counts, ring and aromatic bonds) and the
// fragment keys, matched by a small subgraph search of its own on a hydrogen-free view of the
// molecule.
#include "geometry/screens.h"

#include <algorithm>
#include <bitset>
#include <cassert>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <new>

#include "core/chem_codes.h"
#include "geometry/edited_molecule.h"
#include "platform/errors.h"

namespace geometry {

using namespace core::chem;

namespace {

using core::TAtomArray;
using core::TBondArray;
using core::TSimpleMolecule;
using core::TSingleAtom;
using core::TSingleBond;
using core::ValenceCount;

// The ring value (DB) of a bond whose smallest ring, not aromatic, has this many bonds.
constexpr int nonAromaticRingValue(int bonds) { return bonds + 1; }
constexpr int kFiveRingValue = nonAromaticRingValue(5);
// The least ring value of the class "other ring": a three-membered ring's.
constexpr int kOtherRingValue = nonAromaticRingValue(3);
constexpr int kSixRingKey = 163;
constexpr int kSecondSixRingKey = 145;

using CodeSet = std::bitset<256>;

// ---- bond classes ----
//
// To the bond rule of the search a structure bond is its type (wedges and either bonds are single)
// and its ring value, which counts only as chain (0, 1), aromatic five-ring (2), aromatic six-ring
// (3) or other ring (4 and above). That makes 8 x 4 classes, one bit each.
enum RingClass { kChainClass, kAromaticFiveClass, kAromaticSixClass, kOtherRingClass, kRingClassCount };
// The ring value that stands for each class.
constexpr int kRingClasses[kRingClassCount] = {0, kAromaticFiveRing, kAromaticSixRing, kOtherRingValue};
constexpr int kBondClassCount = (kAnyBond - kSingleBond + 1) * kRingClassCount;
static_assert(kBondClassCount == 32, "one bit of a 32-bit mask each");

int plainType(int type) {
    if (isStereoBond(type)) return kSingleBond;
    return std::clamp<int>(type, kSingleBond, kAnyBond);
}
int ringClassIndex(int db) {
    return !inRing(db)               ? kChainClass
           : db == kAromaticFiveRing ? kAromaticFiveClass
           : db == kAromaticSixRing  ? kAromaticSixClass
                                     : kOtherRingClass;
}
int bondClass(const TSingleBond& bond) { return (plainType(bond.TB) - 1) * kRingClassCount + ringClassIndex(bond.DB); }

TSingleBond classBond(int cls) {
    TSingleBond bond{};
    TBondArray::BondZero(bond);
    bond.TB = static_cast<std::uint8_t>(cls / kRingClassCount + 1);
    bond.DB = static_cast<std::uint8_t>(kRingClasses[cls % kRingClassCount]);
    return bond;
}

// The classes of structure bonds that satisfy query bond q.
std::uint32_t classesMatching(const TBondArray& rules, const TSingleBond& q) {
    std::uint32_t mask = 0;
    for (int cls = 0; cls < kBondClassCount; ++cls)
        if (rules.BondEquivalent(classBond(cls), q, false)) mask |= 1u << cls;
    return mask;
}

std::uint32_t classesWhere(bool (*test)(int type, int ringClass)) {
    std::uint32_t mask = 0;
    for (int cls = 0; cls < kBondClassCount; ++cls)
        if (test(cls / kRingClassCount + 1, cls % kRingClassCount)) mask |= 1u << cls;
    return mask;
}
const std::uint32_t kAromaticClasses =
    classesWhere([](int t, int r) { return t == kAromaticBond || r == kAromaticFiveClass || r == kAromaticSixClass; });
const std::uint32_t kRingBondClasses = classesWhere([](int, int r) { return r != kChainClass; });
const std::uint32_t kDoubleClasses = classesWhere([](int t, int) { return t == kDoubleBond; });

bool subsetOf(std::uint32_t part, std::uint32_t whole) { return (part & ~whole) == 0; }

TSingleAtom codeAtom(int code) {
    TSingleAtom atom{};
    TAtomArray::AtomZero(atom);
    atom.NA = static_cast<std::uint8_t>(code);
    atom.NV = static_cast<std::uint8_t>(std::clamp(TAtomArray::ValencyOfAtom(code), 0, 8));
    return atom;
}

// ---- the prepared key set ----

struct AtomKind {
    std::uint8_t code;
    std::uint8_t hydrogens;
    TSingleAtom atom;  // the key atom as the atom rule sees it
    CodeSet accepts;   // structure atom codes it matches (hydrogens aside)
};

struct BondKind {
    TSingleBond bond;       // the key bond as the bond rule sees it
    std::uint32_t accepts;  // structure bond classes it matches
};

// A key's bonds in search order: each starts at an atom already placed and either places a new atom
// or closes a ring between two placed ones.
struct Step {
    std::uint16_t from;
    std::uint16_t to;
    std::uint8_t bondKind;
    bool closes;
};

struct Pattern {
    int number;
    bool structureOnly;
    std::uint16_t start;
    std::vector<std::uint8_t> atomKind;  // per key atom, from 1 (entry 0 unused)
    std::vector<Step> steps;
};

struct PreparedKeys {
    std::vector<AtomKind> atomKinds;
    std::vector<BondKind> bondKinds;
    std::vector<Pattern> patterns;
};

Pattern preparePattern(const ScreenKey& key, std::vector<AtomKind>& atomKinds, std::vector<BondKind>& bondKinds) {
    Pattern p{key.number, key.structureOnly, 1, {0}, {}};
    const TAtomArray atomRules;
    for (const ScreenKeyAtom& a : key.atoms) {
        auto found = std::find_if(atomKinds.begin(), atomKinds.end(),
                                  [&](const AtomKind& k) { return k.code == a.code && k.hydrogens == a.hydrogens; });
        if (found == atomKinds.end()) {
            AtomKind kind{a.code, a.hydrogens, codeAtom(a.code), {}};
            for (int c = 1; c < 256; ++c)
                if (atomRules.AtomEquivalent(codeAtom(c), kind.atom, 0, 0, false, false, false, false, false))
                    kind.accepts.set(c);
            atomKinds.push_back(kind);
            found = atomKinds.end() - 1;
        }
        p.atomKind.push_back(static_cast<std::uint8_t>(found - atomKinds.begin()));
    }
    const TBondArray bondRules;
    std::vector<std::uint8_t> bondKind;
    for (const ScreenKeyBond& b : key.bonds) {
        TSingleBond bond{};
        TBondArray::BondZero(bond);
        bond.TB = b.type;
        bond.Special = b.special;
        bond.DB = b.ringValue;
        auto found = std::find_if(bondKinds.begin(), bondKinds.end(), [&](const BondKind& k) {
            return k.bond.TB == bond.TB && k.bond.Special == bond.Special && k.bond.DB == bond.DB;
        });
        if (found == bondKinds.end()) {
            bondKinds.push_back({bond, classesMatching(bondRules, bond)});
            found = bondKinds.end() - 1;
        }
        bondKind.push_back(static_cast<std::uint8_t>(found - bondKinds.begin()));
    }

    // Start at the most telling atom: a definite element or class before an any atom, hydrogens
    // before none, more bonds before fewer.
    const std::size_t n = key.atoms.size();
    std::vector<int> degree(n + 1, 0);
    for (const ScreenKeyBond& b : key.bonds) ++degree[b.atom1], ++degree[b.atom2];
    auto score = [&](std::size_t a) {
        return (key.atoms[a - 1].code != kAnyAtom ? 100 : 0) + key.atoms[a - 1].hydrogens * 10 + degree[a];
    };
    for (std::size_t a = 2; a <= n; ++a)
        if (score(a) > score(p.start)) p.start = static_cast<std::uint16_t>(a);

    std::vector<bool> placed(n + 1, false), used(key.bonds.size(), false);
    placed[p.start] = true;
    while (p.steps.size() < key.bonds.size()) {
        // Close rings as soon as both ends stand: it prunes early.
        int chosen = -1;
        for (std::size_t b = 0; b < key.bonds.size() && chosen < 0; ++b)
            if (!used[b] && placed[key.bonds[b].atom1] && placed[key.bonds[b].atom2]) chosen = static_cast<int>(b);
        for (std::size_t b = 0; b < key.bonds.size() && chosen < 0; ++b)
            if (!used[b] && (placed[key.bonds[b].atom1] || placed[key.bonds[b].atom2])) chosen = static_cast<int>(b);
        assert(chosen >= 0 && "every screen key is connected");
        const ScreenKeyBond& b = key.bonds[static_cast<std::size_t>(chosen)];
        used[static_cast<std::size_t>(chosen)] = true;
        const bool closes = placed[b.atom1] && placed[b.atom2];
        const std::uint16_t from = placed[b.atom1] ? b.atom1 : b.atom2;
        const std::uint16_t to = from == b.atom1 ? b.atom2 : b.atom1;
        placed[to] = true;
        p.steps.push_back({from, to, bondKind[static_cast<std::size_t>(chosen)], closes});
    }
    return p;
}

const PreparedKeys& preparedKeys() {
    static const PreparedKeys prepared = [] {
        PreparedKeys result;
        for (const ScreenKey& key : ScreenKeys())
            result.patterns.push_back(preparePattern(key, result.atomKinds, result.bondKinds));
        assert(result.atomKinds.size() <= 32 && result.bondKinds.size() <= 64 &&
               "the screen keys use no more atom and bond kinds than the matcher holds");
        return result;
    }();
    return prepared;
}

// ---- the molecule as the keys see it ----

struct Neighbour {
    std::uint32_t bond;
    std::uint32_t atom;
};

// What the rules need to know of one atom or bond of the view. For a structure these are plain
// facts; for a query they hold only when they hold for everything the atom or bond can match.
struct AtomFacts {
    std::uint32_t kinds = 0;  // key atom kinds it matches
    int elementKey = 0;
    bool hetero = false, nitrogen = false, oxygen = false, sulfur = false, halogen = false;
};

struct BondFacts {
    std::uint64_t kinds = 0;  // key bond kinds it matches
    bool aromatic = false, ring = false, isDouble = false;
};

struct View {
    std::unique_ptr<TSimpleMolecule> mol;
    std::vector<std::vector<Neighbour>> neighbours;  // per atom, from 1
    std::vector<AtomFacts> atoms;                    // from 1
    std::vector<BondFacts> bonds;                    // from 1
};

// A copy with deuterium and tritium made hydrogen and every hydrogen atom removed, so that the
// hydrogens count only as the atoms' implicit hydrogens. Aromatic bonds count as drawn, as in the
// search indices the screens are stored with.
std::unique_ptr<TSimpleMolecule> hydrogenFreeCopy(const TSimpleMolecule& mol, bool semipolar) {
    auto view = std::make_unique<TSimpleMolecule>();
    view->MoleculeCopy(&mol);
    if (semipolar) semipolarBondsToDouble(*view);
    TAtomArray& atoms = view->atoms();
    for (std::uint32_t a = atoms.NAtoms(); a >= 1; --a) {
        const int code = atoms.GetPeriodicPosition(a);
        if (code == kHydrogen || code == kDeuterium || code == kTritium)
            view->deleteAtom(static_cast<std::int32_t>(a), false, ValenceCount::AsDrawn);
    }
    view->DefineConn(ValenceCount::AsDrawn);
    return view;
}

// Structure atom codes that query atom q can stand for, hydrogens, charges and isotopes aside.
CodeSet codesMatching(const TAtomArray& rules, TSingleAtom q) {
    q.Special &= kAtomListBits;  // exact coordination, aromaticity and saturation only narrow the match
    CodeSet codes;
    for (int c = 1; c < 256; ++c)
        if (rules.AtomEquivalent(codeAtom(c), q, 0, 0, false, false, false, false, false)) codes.set(c);
    codes.set(q.NA);  // an identical atom always matches
    return codes;
}

AtomFacts structureAtomFacts(const PreparedKeys& keys, const TAtomArray& atoms, std::uint32_t a) {
    const TSingleAtom atom = atoms.GetData(a);
    AtomFacts f;
    for (std::size_t k = 0; k < keys.atomKinds.size(); ++k)
        if (atoms.AtomEquivalent(atom, keys.atomKinds[k].atom, 0, keys.atomKinds[k].hydrogens, false, false, false, false, false))
            f.kinds |= 1u << k;
    f.elementKey = ElementScreenKey(atom.NA);
    f.hetero = TAtomArray::IsHetero(atom.NA);
    f.halogen = TAtomArray::IsHalogen(atom.NA);
    f.nitrogen = atom.NA == kNitrogen;
    f.oxygen = atom.NA == kOxygen;
    f.sulfur = atom.NA == kSulfur;
    return f;
}

// bonds: the atom's bonds in the query's hydrogen-free view.
AtomFacts queryAtomFacts(const PreparedKeys& keys, const TAtomArray& atoms, std::uint32_t a, std::size_t bonds) {
    const TSingleAtom atom = atoms.GetData(a);
    AtomFacts f;
    // Stripped before the search, so it stands for any substituent, or for none.
    if (isRAtom(atom.NA)) return f;
    CodeSet codes = codesMatching(atoms, atom);
    // A hydrogen has one neighbour: an atom bonded to two others (an A atom in a ring or a chain,
    // say) stands for some other atom, and counts for the key atoms that accept all of those.
    if (bonds >= 2) {
        codes.reset(kHydrogen);
        codes.reset(kDeuterium);
        codes.reset(kTritium);
    }
    // The structure's screens never see its hydrogen atoms: an atom that may stand for one proves nothing.
    if (codes.none() || codes.test(kHydrogen) || codes.test(kDeuterium) || codes.test(kTritium)) return f;
    for (std::size_t k = 0; k < keys.atomKinds.size(); ++k)
        if (keys.atomKinds[k].hydrogens == 0 && (codes & ~keys.atomKinds[k].accepts).none()) f.kinds |= 1u << k;
    auto all = [&](auto test) {
        for (int c = 1; c < 256; ++c)
            if (codes.test(c) && !test(c)) return false;
        return true;
    };
    f.hetero = all([](int c) { return TAtomArray::IsHetero(c); });
    f.halogen = all([](int c) { return TAtomArray::IsHalogen(c); });
    f.nitrogen = all([](int c) { return c == kNitrogen; });
    f.oxygen = all([](int c) { return c == kOxygen; });
    f.sulfur = all([](int c) { return c == kSulfur; });
    int key = 0;
    for (int c = 1; c < 256 && key >= 0; ++c) {
        if (!codes.test(c)) continue;
        const int k = ElementScreenKey(c);
        key = (k == 0 || (key != 0 && key != k)) ? -1 : k;
    }
    f.elementKey = std::max(key, 0);
    return f;
}

BondFacts factsFromClasses(const PreparedKeys& keys, std::uint32_t classes) {
    BondFacts f;
    for (std::size_t k = 0; k < keys.bondKinds.size(); ++k)
        if (subsetOf(classes, keys.bondKinds[k].accepts)) f.kinds |= std::uint64_t{1} << k;
    f.aromatic = subsetOf(classes, kAromaticClasses);
    f.ring = subsetOf(classes, kRingBondClasses);
    f.isDouble = subsetOf(classes, kDoubleClasses);
    return f;
}

BondFacts structureBondFacts(const PreparedKeys& keys, const TBondArray& bonds, const TSingleBond& bond) {
    BondFacts f;
    for (std::size_t k = 0; k < keys.bondKinds.size(); ++k)
        if (bonds.BondEquivalent(bond, keys.bondKinds[k].bond, false)) f.kinds |= std::uint64_t{1} << k;
    f.aromatic = bond.TB == kAromaticBond || inAromaticRing(bond.DB);
    f.ring = inRing(bond.DB) || bond.Special == 2 || bond.Special == 5;
    f.isDouble = bond.TB == kDoubleBond;
    return f;
}

// The bonds of the smallest ring through bond b, by a breadth-first walk; empty for a chain bond.
std::vector<std::uint32_t> smallestRing(const View& view, std::uint32_t b) {
    const TSingleBond bond = view.mol->bonds().GetData(b);
    const std::size_t n = view.neighbours.size();
    std::vector<std::uint32_t> viaBond(n, 0);
    std::vector<bool> seen(n, false);
    std::deque<std::uint32_t> queue{bond.AT[0]};
    seen[bond.AT[0]] = true;
    while (!queue.empty() && !seen[bond.AT[1]]) {
        const std::uint32_t a = queue.front();
        queue.pop_front();
        for (const Neighbour& nb : view.neighbours[a]) {
            if (nb.bond == b || seen[nb.atom]) continue;
            seen[nb.atom] = true;
            viaBond[nb.atom] = nb.bond;
            queue.push_back(nb.atom);
        }
    }
    std::vector<std::uint32_t> ring;
    if (!seen[bond.AT[1]]) return ring;
    ring.push_back(b);
    for (std::uint32_t a = bond.AT[1]; a != bond.AT[0];) {
        const std::uint32_t via = viaBond[a];
        ring.push_back(via);
        const TSingleBond step = view.mol->bonds().GetData(via);
        a = step.AT[0] == a ? step.AT[1] : step.AT[0];
    }
    return ring;
}

// Bonds of a query that the search will match as aromatic bonds besides what they are drawn as: the
// five-membered rings through an A atom that has no aromatic bond (the A stands for the heteroatom of
// a furan, pyrrole or thiophene drawn with double bonds).
std::vector<bool> fiveRingsWithAnyAtom(const View& view) {
    const TAtomArray& atoms = view.mol->atoms();
    const TBondArray& bonds = view.mol->bonds();
    std::vector<bool> marked(bonds.NBonds() + 1, false);
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) {
        if (atoms.GetPeriodicPosition(a) != kAnyAtom) continue;
        int fiveRingBonds = 0;
        bool aromatic = false;
        for (const Neighbour& nb : view.neighbours[a]) {
            const int db = bonds.GetCyclic(nb.bond);
            fiveRingBonds += db == kFiveRingValue;
            aromatic = aromatic || inAromaticRing(db);
        }
        if (fiveRingBonds < 2 || aromatic) continue;
        for (const Neighbour& nb : view.neighbours[a]) {
            if (bonds.GetCyclic(nb.bond) != kFiveRingValue) continue;
            const std::vector<std::uint32_t> ring = smallestRing(view, nb.bond);
            if (ring.size() == 5)
                for (std::uint32_t r : ring) marked[r] = true;
        }
    }
    return marked;
}

std::uint32_t queryBondClasses(const View& view, const ScreenOptions& options, std::uint32_t b, bool aromaticToo) {
    const TBondArray& bonds = view.mol->bonds();
    const TAtomArray& atoms = view.mol->atoms();
    TSingleBond bond = bonds.GetData(b);
    // The bond as drawn is one of the structure bonds it matches, unless its ring or chain flag says
    // otherwise (a bond allowed in rings only, drawn outside a ring).
    std::uint32_t classes = classesMatching(bonds, bond);
    if (bonds.BondEquivalent(bond, bond, false)) classes |= 1u << bondClass(bond);
    if (aromaticToo) {
        bond.BEnumerator = kAromaticQueryBond;
        classes |= classesMatching(bonds, bond);
    }
    if (!options.semipolarAsDouble) {
        // The structure's screens see its charge-separated bonds one order higher, which this search
        // does not: a matched structure bond may be either.
        const int c1 = atoms.GetCharge(bond.AT[0]), c2 = atoms.GetCharge(bond.AT[1]);
        const bool separated = (c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0);
        if (!options.chargeSensitive || separated) {
            const std::uint32_t singles = classes & 0x0Fu, doubles = classes & 0xF0u;
            classes |= (singles << 4) | (doubles << 4);
        }
    }
    return classes;
}

View makeView(const TSimpleMolecule& mol, const ScreenOptions& options) {
    const PreparedKeys& keys = preparedKeys();
    View view;
    view.mol = hydrogenFreeCopy(mol, !options.isQuery || options.semipolarAsDouble);
    const TAtomArray& atoms = view.mol->atoms();
    const TBondArray& bonds = view.mol->bonds();
    const std::uint32_t n = atoms.NAtoms(), m = bonds.NBonds();
    view.neighbours.assign(n + 1, {});
    for (std::uint32_t b = 1; b <= m; ++b) {
        const TSingleBond bond = bonds.GetData(b);
        view.neighbours[bond.AT[0]].push_back({b, bond.AT[1]});
        view.neighbours[bond.AT[1]].push_back({b, bond.AT[0]});
    }
    view.atoms.assign(n + 1, {});
    for (std::uint32_t a = 1; a <= n; ++a)
        view.atoms[a] =
            options.isQuery ? queryAtomFacts(keys, atoms, a, view.neighbours[a].size()) : structureAtomFacts(keys, atoms, a);
    view.bonds.assign(m + 1, {});
    const std::vector<bool> aromaticToo = options.isQuery ? fiveRingsWithAnyAtom(view) : std::vector<bool>{};
    for (std::uint32_t b = 1; b <= m; ++b)
        view.bonds[b] = options.isQuery ? factsFromClasses(keys, queryBondClasses(view, options, b, aromaticToo[b]))
                                        : structureBondFacts(keys, bonds, bonds.GetData(b));
    return view;
}

// ---- matching a key ----

class KeyMatcher {
public:
    explicit KeyMatcher(const View& view)
        : view_(view), atomUsed_(view.neighbours.size(), false), bondUsed_(view.bonds.size(), false) {}

    // Whether the pattern occurs; matchedBonds() then holds the structure bond of each step.
    bool find(const Pattern& p) {
        pattern_ = &p;
        map_.assign(p.atomKind.size(), 0);
        matched_.assign(p.steps.size(), 0);
        const std::uint32_t startKind = 1u << p.atomKind[p.start];
        for (std::uint32_t s = 1; s < view_.neighbours.size(); ++s) {
            if ((view_.atoms[s].kinds & startKind) == 0) continue;
            map_[p.start] = s;
            atomUsed_[s] = true;
            const bool found = extend(0);
            atomUsed_[s] = false;
            if (found) {
                clearUse();
                return true;
            }
        }
        return false;
    }

    const std::vector<std::uint32_t>& matchedBonds() const { return matched_; }

private:
    bool extend(std::size_t k) {
        if (k == pattern_->steps.size()) return true;
        const Step& step = pattern_->steps[k];
        const std::uint64_t bondKind = std::uint64_t{1} << step.bondKind;
        const std::uint32_t toKind = 1u << pattern_->atomKind[step.to];
        for (const Neighbour& nb : view_.neighbours[map_[step.from]]) {
            if (bondUsed_[nb.bond] || (view_.bonds[nb.bond].kinds & bondKind) == 0) continue;
            if (step.closes) {
                if (nb.atom != map_[step.to]) continue;
            } else if (atomUsed_[nb.atom] || (view_.atoms[nb.atom].kinds & toKind) == 0) {
                continue;
            }
            bondUsed_[nb.bond] = true;
            matched_[k] = nb.bond;
            if (!step.closes) {
                map_[step.to] = nb.atom;
                atomUsed_[nb.atom] = true;
            }
            if (extend(k + 1)) return true;
            bondUsed_[nb.bond] = false;
            if (!step.closes) atomUsed_[nb.atom] = false;
        }
        return false;
    }

    // After a success the marks of the embedding are still set.
    void clearUse() {
        for (std::uint32_t a : map_) atomUsed_[a] = false;
        for (std::uint32_t b : matched_) bondUsed_[b] = false;
    }

    const View& view_;
    const Pattern* pattern_ = nullptr;
    std::vector<bool> atomUsed_, bondUsed_;
    std::vector<std::uint32_t> map_, matched_;
};

class HitRecorder {
public:
    explicit HitRecorder(std::span<bool> hits) : hits_(hits) { std::fill(hits.begin(), hits.end(), false); }
    // A key numbered beyond the last entry index is dropped.
    void set(int key) {
        if (key >= 1 && static_cast<std::size_t>(key) < hits_.size()) hits_[static_cast<std::size_t>(key) - 1] = true;
    }

private:
    std::span<bool> hits_;
};

void directRules(View& view, const ScreenOptions& options, HitRecorder& hits) {
    const TSimpleMolecule& mol = *view.mol;
    const TAtomArray& atoms = mol.atoms();
    const TBondArray& bonds = mol.bonds();
    const bool structure = !options.isQuery;
    const std::uint32_t n = atoms.NAtoms(), m = bonds.NBonds();
    std::vector<int> hydrogens(n + 1, 0);
    if (structure)
        for (std::uint32_t a = 1; a <= n; ++a) hydrogens[a] = mol.GetNH(static_cast<std::int32_t>(a));

    int chargeSum = 0, nitrogens = 0, oxygens = 0, hydroxyls = 0, methyls = 0, methyleneHetero = 0, exocyclicOxygens = 0;
    for (std::uint32_t a = 1; a <= n; ++a) {
        const TSingleAtom atom = atoms.GetData(a);
        const AtomFacts& f = view.atoms[a];
        chargeSum += atom.NC;
        hits.set(f.elementKey);
        if (f.nitrogen) {
            ++nitrogens;
            if (structure && hydrogens[a] == 1) hits.set(151);
            if (structure && hydrogens[a] == 2) hits.set(84);
        }
        if (f.oxygen) {
            ++oxygens;
            if (structure && hydrogens[a] == 1) {
                hits.set(139);
                ++hydroxyls;
            }
        }
        if (f.hetero) {
            const int heavy = atom.NB;
            if (heavy >= 2) hits.set(16);
            if (heavy >= 3) hits.set(8);
            if (heavy >= 4) hits.set(83);
            if (heavy >= 5) hits.set(98);
        }
        if (f.halogen) hits.set(134);
        if (structure && atom.NA == kCarbon) {
            if (hydrogens[a] == 3) ++methyls;
            if (hydrogens[a] == 2)
                for (const Neighbour& nb : view.neighbours[a])
                    methyleneHetero += TAtomArray::IsHetero(atoms.GetPeriodicPosition(nb.atom));
        }
        if (atom.IZ != 0 && (structure || options.isotopeSensitive)) hits.set(1);
        if (structure) {
            bool ringBond = false, chainBondToOxygen = false;
            for (const Neighbour& nb : view.neighbours[a]) {
                const int db = bonds.GetCyclic(nb.bond);
                ringBond = ringBond || inRing(db);
                chainBondToOxygen = chainBondToOxygen || (!inRing(db) && atoms.GetPeriodicPosition(nb.atom) == kOxygen);
            }
            exocyclicOxygens += ringBond && chainBondToOxygen;
        }
    }
    if (structure) {
        if (chargeSum != 0) hits.set(49);
        if (methyls >= 1) hits.set(160);
        if (methyls >= 2) hits.set(149);
        if (methyls >= 3) hits.set(141);
        if (hydroxyls >= 2) hits.set(131);
        if (methyleneHetero >= 2) hits.set(138);
        if (exocyclicOxygens >= 2) hits.set(129);
    }
    if (oxygens >= 2) hits.set(159);
    if (oxygens >= 3) hits.set(146);
    if (oxygens >= 4) hits.set(140);
    if (nitrogens >= 2) hits.set(142);

    int aromatic = 0, ringHetero = 0, methyleneBonds = 0, heteroHetero = 0, oxygenDouble = 0;
    std::vector<bool> ringHeteroCounted(n + 1, false);
    for (std::uint32_t b = 1; b <= m; ++b) {
        const TSingleBond bond = bonds.GetData(b);
        const BondFacts& f = view.bonds[b];
        const std::uint32_t ends[2] = {bond.AT[0], bond.AT[1]};
        aromatic += f.aromatic;
        if (f.ring) {
            hits.set(165);
            for (std::uint32_t a : ends) {
                if (!view.atoms[a].hetero || ringHeteroCounted[a]) continue;
                ringHeteroCounted[a] = true;
                ++ringHetero;
                if (view.atoms[a].nitrogen) hits.set(121);
                if (view.atoms[a].oxygen) hits.set(57);
                if (view.atoms[a].sulfur) hits.set(36);
            }
        }
        auto methylene = [&](std::uint32_t a) { return atoms.GetPeriodicPosition(a) == kCarbon && hydrogens[a] == 2; };
        if (structure && bond.TB == kDoubleBond && !inRing(bond.DB))
            for (std::uint32_t a : ends)
                if (methylene(a)) hits.set(34);
        if (structure && methylene(ends[0]) && methylene(ends[1])) ++methyleneBonds;
        if (view.atoms[ends[0]].hetero && view.atoms[ends[1]].hetero) ++heteroHetero;
        if (f.isDouble && (view.atoms[ends[0]].oxygen || view.atoms[ends[1]].oxygen)) ++oxygenDouble;
    }
    if (aromatic >= 1) hits.set(162);
    if (aromatic >= 7) hits.set(125);
    if (ringHetero >= 1) hits.set(137);
    if (ringHetero >= 2) hits.set(120);
    if (methyleneBonds >= 2) hits.set(118);
    if (heteroHetero >= 2) hits.set(130);
    if (oxygenDouble >= 2) hits.set(136);
}

// Key 163 is any six-membered ring; key 145 a second one: one that survives when the ring the keys'
// fragment search finds first loses its lowest-numbered bond, or else its highest-numbered one. Which
// ring comes first decides the bit in bridged systems (two six-rings that share the first ring's
// lowest and highest bonds), so for structures the ring is the one that search finds, in its order;
// stored screens of other indexes were made that way. A query sets only key 163, by the key matcher.
// Preparing the query costs more than all the other keys of a structure, and a search keeps its
// matches in the query it runs: each search borrows a prepared query of its own from this pool and
// gives it back, so that neither two threads nor a nested search ever share one.
class SixRingQueries {
public:
    class Lease {
    public:
        Lease(SixRingQueries& pool, std::unique_ptr<TEditedMolecule> query) : pool_(pool), query_(std::move(query)) {}
        ~Lease() { pool_.giveBack(std::move(query_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        TEditedMolecule& query() const { return *query_; }

    private:
        SixRingQueries& pool_;
        std::unique_ptr<TEditedMolecule> query_;
    };

    Lease borrow() {
        {
            const std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                std::unique_ptr<TEditedMolecule> query = std::move(idle_.back());
                idle_.pop_back();
                return Lease(*this, std::move(query));
            }
        }
        return Lease(*this, prepared());
    }

private:
    void giveBack(std::unique_ptr<TEditedMolecule> query) noexcept {
        const std::lock_guard lock(mutex_);
        // Without room to keep it, the query is dropped and the next search prepares one anew.
        try {
            idle_.push_back(std::move(query));
        } catch (const std::bad_alloc&) {}
    }
    static std::unique_ptr<TEditedMolecule> prepared() {
        auto query = std::make_unique<TEditedMolecule>();
        query->FIOPT10 = false;
        query->FIOPT11 = false;
        query->FIOPT12 = core::ss_Ignore;
        const std::vector<ScreenKey>& keys = ScreenKeys();
        const auto sixRing =
            std::find_if(keys.begin(), keys.end(), [](const ScreenKey& key) { return key.number == kSixRingKey; });
        assert(sixRing != keys.end() && "the key table holds the six-ring key");
        const auto mol = ScreenKeyMolecule(*sixRing);
        [[maybe_unused]] const QueryPreparation outcome = query->PrepareQuery(mol.get(), false);
        assert(outcome == QueryPreparation::kPrepared && "the six-ring key prepares as a query");
        return query;
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<TEditedMolecule>> idle_;
};

SixRingQueries& sixRingQueries() {
    static SixRingQueries pool;
    return pool;
}

void sixRingRule(View& view, const Pattern& sixRing, const ScreenOptions& options, KeyMatcher& matcher, HitRecorder& hits) {
    if (options.isQuery) {
        if (matcher.find(sixRing)) hits.set(kSixRingKey);
        return;
    }
    const SixRingQueries::Lease lease = sixRingQueries().borrow();
    TEditedMolecule& query = lease.query();
    TSimpleMolecule& work = *view.mol;
    core::TVirtArray labels(100, 4);
    query.SetLastError({});
    if (!query.FragmentSearch(&work, &labels)) {
        if (!query.GetLastError().empty()) throw platform::EAlgorithmError(query.GetLastError());
        return;
    }
    hits.set(kSixRingKey);
    std::vector<std::uint32_t> ring;
    for (std::uint32_t b = 1; b <= work.nBonds(); ++b)
        if (core::GetBitInVirtArray(&labels, b)) ring.push_back(b);
    if (ring.empty()) return;
    TBondArray& bonds = work.bonds();
    for (std::uint32_t cut : {ring.front(), ring.back()}) {
        const std::uint8_t saved = bonds.GetCyclic(cut);
        bonds.SetCyclic(cut, 0);
        const bool found = query.FragmentSearch(&work, nullptr);
        bonds.SetCyclic(cut, saved);
        if (found) {
            hits.set(kSecondSixRingKey);
            return;
        }
    }
}

// The A atoms that the second pass reads as Q atoms: the ends of single bonds of five-membered
// non-aromatic rings (ring value 6).
std::vector<std::uint32_t> anyAtomsInFiveRings(const TSimpleMolecule& mol) {
    std::vector<std::uint32_t> found;
    const TBondArray& bonds = mol.bonds();
    const TAtomArray& atoms = mol.atoms();
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const TSingleBond bond = bonds.GetData(b);
        if (bond.TB != kSingleBond || bond.DB != kFiveRingValue) continue;
        for (std::uint32_t a : {std::uint32_t{bond.AT[0]}, std::uint32_t{bond.AT[1]}})
            if (a >= 1 && a <= atoms.NAtoms() && atoms.GetPeriodicPosition(a) == kAnyAtom) found.push_back(a);
    }
    return found;
}

}  // namespace

namespace {

// Whether the bond joins two atoms of opposite charge by an order that can be raised.
bool isSemipolar(const TAtomArray& atoms, const TSingleBond& bond) {
    if (bond.AT[0] < 1 || bond.AT[0] > atoms.NAtoms() || bond.AT[1] < 1 || bond.AT[1] > atoms.NAtoms()) return false;
    const int c1 = atoms.GetCharge(bond.AT[0]), c2 = atoms.GetCharge(bond.AT[1]);
    return ((c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0)) && (bond.TB < kTripleBond || bond.TB > kAnyBond);
}

}  // namespace

bool raisesSemipolarBond(const core::TSimpleMolecule& mol) {
    for (std::uint32_t b = 1; b <= mol.bonds().NBonds(); ++b)
        if (isSemipolar(mol.atoms(), mol.bonds().GetData(b))) return true;
    return false;
}

void semipolarBondsToDouble(core::TSimpleMolecule& mol) {
    TAtomArray& atoms = mol.atoms();
    TBondArray& bonds = mol.bonds();
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const TSingleBond bond = bonds.GetData(b);
        if (!isSemipolar(atoms, bond)) continue;
        const int c1 = atoms.GetCharge(bond.AT[0]), c2 = atoms.GetCharge(bond.AT[1]);
        atoms.SetCharge(bond.AT[0], c1 > 0 ? c1 - 1 : c1 + 1);
        atoms.SetCharge(bond.AT[1], c2 > 0 ? c2 - 1 : c2 + 1);
        bonds.SetBondType(b, bond.TB >= kWedgeUp ? int{kDoubleBond} : bond.TB + 1);
    }
}

ScreenOptions queryScreenOptions(const core::TSimpleMolecule& query) {
    return {true, query.FIOPT10, query.FIOPT11, query.FIOPT13 == core::sb_EqualDouble};
}

void MatchScreenKeys(const core::TSimpleMolecule& mol, std::span<bool> hits, const ScreenOptions& options) {
    const PreparedKeys& keys = preparedKeys();
    HitRecorder recorder(hits);
    if (mol.nAtoms() == 0) return;
    View view = makeView(mol, options);
    directRules(view, options, recorder);
    KeyMatcher matcher(view);
    for (const Pattern& p : keys.patterns) {
        if (p.number == kSixRingKey) {
            sixRingRule(view, p, options, matcher, recorder);
            continue;
        }
        if (options.isQuery && p.structureOnly) continue;
        if (matcher.find(p)) recorder.set(p.number);
    }
}

ScreenKeyHits MatchScreenKeys(const core::TSimpleMolecule& mol, const ScreenOptions& options) {
    ScreenKeyHits hits{};
    MatchScreenKeys(mol, hits, options);
    return hits;
}

void CalculateScreens(const core::TSimpleMolecule& mol, std::span<std::uint32_t> words, const ScreenOptions& options) {
    ScreenKeyHits hits = MatchScreenKeys(mol, options);
    // Second pass: with the A atoms of five-membered rings read as heteroatoms (Q), only the keys that
    // hold whether those atoms are carbon-like or not survive.
    if (const std::vector<std::uint32_t> anyAtoms = anyAtomsInFiveRings(mol); !anyAtoms.empty()) {
        TSimpleMolecule hetero;
        hetero.MoleculeCopy(&mol);
        for (std::uint32_t a : anyAtoms) hetero.atoms().SetPeriodicPosition(a, kAnyHetero);
        hetero.DefineConn(ValenceCount::AsDrawn);
        hetero.DetermineFormula();
        hetero.AllAboutCycles();
        const ScreenKeyHits second = MatchScreenKeys(hetero, options);
        for (std::size_t k = 0; k < hits.size(); ++k) hits[k] = hits[k] && second[k];
    }
    std::fill(words.begin(), words.end(), 0u);
    for (int k = 1; k <= kScreenKeyCount; ++k)
        if (hits[static_cast<std::size_t>(k) - 1]) SetScreenBit(ScreenBitOfKey(k), 1, words);
}

ScreenWords CalculateScreens(const core::TSimpleMolecule& mol, const ScreenOptions& options) {
    ScreenWords words{};
    CalculateScreens(mol, words, options);
    return words;
}

void SetScreenBit(int n, int value, std::span<std::uint32_t> words) {
    if (n <= 0 || static_cast<std::size_t>(n) > words.size() * 32) return;
    const std::size_t word = static_cast<std::size_t>(n - 1) / 32;
    const std::uint32_t mask = 1u << ((n - 1) % 32);
    if (value == 1) words[word] |= mask;
    else words[word] &= ~mask;
}

bool GetScreenBit(int n, std::span<const std::uint32_t> words) {
    if (n <= 0 || static_cast<std::size_t>(n) > words.size() * 32) return false;
    return (words[static_cast<std::size_t>(n - 1) / 32] >> ((n - 1) % 32) & 1u) != 0;
}

bool ScreensContain(const ScreenWords& structure, const ScreenWords& query) {
    for (int k = 0; k < kScreenWordCount; ++k)
        if ((query[k] & structure[k]) != query[k]) return false;
    return true;
}

ScreenWords moleculeScreens(const core::TSimpleMolecule& mol) {
    ScreenWords words{};
    for (int k = 1; k <= kScreenWordCount; ++k) words[static_cast<std::size_t>(k) - 1] = mol.GetScreens(k);
    return words;
}

void setMoleculeScreens(core::TSimpleMolecule& mol, const ScreenWords& words) {
    for (int k = 1; k <= kScreenWordCount; ++k) mol.SetScreens(k, words[static_cast<std::size_t>(k) - 1]);
}

}  // namespace geometry
