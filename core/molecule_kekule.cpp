/*
 * Turns aromatic bonds into single and double bonds by several routes. AlternateBonds tries
 * AlternateAromaticBonds first and, when that refuses the drawing, falls back on
 * AlternateRandomOrder, which renumbers a copy at random and hands it to AlternateRingBonds.
 * AlternateStatedBonds uses the same assignment engine for input with stated hydrogens, while
 * AlternateNH raises chosen bonds until chosen atoms lose their surplus hydrogens. Connections and
 * valences follow from the bond types, which is why DefineConn is run around the steps that change
 * them.
 */
#include "core/molecule_kekule.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "core/kekule_engines.h"
#include "platform/errors.h"
#include "platform/string_table.h"

namespace core {

using namespace chem;

namespace {

// Each attempt is a fresh renumbering; after the tenth failure AlternateRandomOrder returns false.
constexpr int kRandomAttempts = 10;
constexpr int kRandomSwaps = 100;

// A random order of 1..count from 100 swaps of positions 1..count - 1 (the last stays in place).
std::vector<std::uint32_t> shuffledOrder(std::uint32_t count, platform::RandomGenerator& random) {
    // Slot 0 stays unused, so order[k] can be addressed with atom and bond numbers that start at
    // 1.
    std::vector<std::uint32_t> order(count + 1);
    for (std::uint32_t i = 0; i <= count; ++i) order[i] = i;
    // With fewer than two items there is no range to draw from, and count - 1 would wrap around at
    // 0. With count 2 both draws are 1, so the order stays 1, 2.
    if (count < 2) return order;
    for (int s = 0; s < kRandomSwaps; ++s) {
        const auto i = static_cast<std::uint32_t>(random.below(static_cast<int>(count - 1)) + 1);
        const auto j = static_cast<std::uint32_t>(random.below(static_cast<int>(count - 1)) + 1);
        if (i != j) std::swap(order[i], order[j]);
    }
    return order;
}

// An atom with more than 8 bonds, or one of the open bonds with more bonds than its valence allows:
// no Kekule structure is worked out for such a drawing.
bool overcrowded(const TSimpleMolecule& mol) {
    TBondConnection bonds;
    mol.DefineBondConnection(bonds);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const int count = bonds.GetNB(a);
        if (count > kekule::kMaxKekuleBonds) return true;
        bool open = false;
        // fixedOrder gives 0 for a bond whose order is still to be decided. One such bond is
        // enough to put the atom under the valence test below.
        for (int k = 1; k <= count; ++k) open = open || fixedOrder(mol.bonds().GetBondType(bonds.GetBN(a, k))) == 0;
        const TSingleAtom atom = mol.atoms().GetData(a);
        // The size of the charge widens the limit whatever its sign: with a maximum valence of 4
        // and charge -1, five bonds pass and six do not.
        if (open && count > TAtomArray::MaxValencyOfAtom(atom.NA) + std::abs(atom.NC)) return true;
    }
    return false;
}

}  // namespace

std::vector<std::uint32_t> AlternateStatedBonds(TSimpleMolecule& mol, std::span<const StatedHydrogens> stated) {
    mol.DefineConn();
    if (!mol.hasAromatic()) return {};
    mol.AllAboutCycles();
    std::vector<std::uint32_t> without = kekule::assignAromaticBonds(mol, stated, kekule::HydrogensOfAromaticInput::Stated);
    // Bond types may have changed, so what depends on them is derived again before the caller sees
    // the molecule.
    mol.DefineConn();
    return without;
}

// The atom enumerators are saved once the first two calls have run and put back at the end, so the
// caller finds them intact whatever the solving steps do with them. The random route runs only if
// the first one returns false.
bool TSimpleMolecule::AlternateBonds(platform::RandomGenerator& random) {
    DefineConn();
    AllAboutCycles();
    const std::uint32_t n = FAtom.NAtoms();
    std::vector<std::uint16_t> enumerators(n + 1);
    for (std::uint32_t a = 1; a <= n; ++a) enumerators[a] = FAtom.GetEnumerator(a);
    bool done = AlternateAromaticBonds(*this);
    if (!done) done = AlternateRandomOrder(random);
    DefineConn();
    // DefineConn can empty a molecule, so the restore loop must not run past the atoms that are
    // left.
    for (std::uint32_t a = 1; a <= std::min(n, FAtom.NAtoms()); ++a) FAtom.SetEnumerator(a, enumerators[a]);
    return done;
}

// Every attempt solves the same structure under new atom and bond numbers, and the first success
// ends the search. When all attempts fail, no bond type has been written back.
bool TSimpleMolecule::AlternateRandomOrder(platform::RandomGenerator& random) {
    if (!hasAromatic()) return true;
    AllAboutCycles();
    const std::uint32_t n = FAtom.NAtoms(), m = FBond.NBonds();
    // The numbering is only tried on a copy: the caller's atoms and bonds keep their numbers, and
    // the bonds that the copy solves give their types back through BEnumerator.
    TSimpleMolecule original;
    original.MoleculeCopy(this);
    for (std::uint32_t a = 1; a <= n; ++a) original.atoms().SetEnumerator(a, static_cast<std::uint16_t>(a));
    for (std::uint32_t b = 1; b <= m; ++b) original.bonds().SetEnumerator(b, static_cast<std::uint16_t>(b));
    TSimpleMolecule work;
    for (int attempt = 0; attempt < kRandomAttempts; ++attempt) {
        const std::vector<std::uint32_t> atomOrder = shuffledOrder(n, random);
        std::vector<std::uint32_t> newNumber(n + 1, 0);
        std::vector<TSingleAtom> atoms(n);
        for (std::uint32_t k = 1; k <= n; ++k) {
            atoms[k - 1] = original.atoms().GetData(atomOrder[k]);
            // newNumber is the inverse of atomOrder: if atomOrder[1] is 3, old atom 3 moves to
            // place 1 and newNumber[3] becomes 1. Bond ends and brackets are translated through
            // it, or they would point at the wrong atoms.
            newNumber[atomOrder[k]] = k;
        }
        const std::vector<std::uint32_t> bondOrder = shuffledOrder(m, random);
        std::vector<TSingleBond> bonds(m);
        for (std::uint32_t k = 1; k <= m; ++k) {
            TSingleBond bond = original.bonds().GetData(bondOrder[k]);
            // An end that names no atom is kept as it is, since newNumber has entries only up to
            // n.
            for (std::uint16_t& end : bond.AT) end = validAtom(end, n) ? static_cast<std::uint16_t>(newNumber[end]) : end;
            bonds[k - 1] = bond;
        }
        std::vector<TSingleBracket> brackets(original.brackets().MaxIndex());
        for (std::uint32_t k = 1; k <= brackets.size(); ++k) {
            TSingleBracket bracket = original.brackets().GetData(k);
            for (std::uint16_t* e : {&bracket.BOND1[0], &bracket.BOND1[1], &bracket.BOND2[0], &bracket.BOND2[1]})
                if (validAtom(*e, n)) *e = static_cast<std::uint16_t>(newNumber[*e]);
            brackets[k - 1] = bracket;
        }
        // work is reused between attempts and Append adds to what is there, so the previous
        // numbering has to be cleared first.
        work.MoleculeZero();
        if (n > 0) work.atoms().Append(atoms.data(), n);
        if (m > 0) work.bonds().Append(bonds.data(), m);
        if (!brackets.empty()) work.brackets().Append(brackets.data(), static_cast<std::uint32_t>(brackets.size()));
        work.DefineConn();
        work.DetermineFormula();
        work.AllAboutCycles();
        if (!work.AlternateRingBonds()) continue;
        // Bond k of the copy carries its original number as enumerator: if bond 5 was shuffled to
        // place 2, then k = 2 writes its type to bond 5. The steps run on work must therefore
        // leave bond enumerators alone.
        for (std::uint32_t k = 1; k <= m; ++k) FBond.SetBondType(work.bonds().GetEnumerator(k), work.bonds().GetBondType(k));
        return true;
    }
    return false;
}

// Raises varied bonds until no varied atom has more hydrogens than desired, and returns whether
// that was reached. Forced steps, where an atom has one possible partner, are used up first; then
// a single free choice is made and the forced steps run again. An entry of 1 in AtomVaried or
// BondVaried marks what may change.
bool TSimpleMolecule::AlternateNH(const TListar& DesirableNH, const TListar& AtomVaried, const TListar& BondVaried) {
    const std::uint32_t n = FAtom.NAtoms(), m = FBond.NBonds();
    // An index past the end of a list reads as 0, so a short list means "not varied" or "no
    // hydrogens wanted" for the rest.
    auto entry = [](const TListar& list, std::uint32_t i) -> int { return i <= list.MaxIndex() ? list.GetData(i) : 0; };
    auto excess = [&](std::uint32_t a) { return GetNH(static_cast<std::int32_t>(a)) - entry(DesirableNH, a); };
    auto variedExcess = [&](std::uint32_t a) { return entry(AtomVaried, a) == 1 && excess(a) > 0; };
    TBondConnection bk;
    DefineBondConnection(bk);
    // The first varied bond joining a and x; 0 when none.
    auto variedBond = [&](std::uint32_t a, std::uint32_t x) -> std::uint32_t {
        for (int k = 1; k <= bk.GetNB(a); ++k) {
            const std::uint32_t b = bk.GetBN(a, k);
            if (entry(BondVaried, b) == 1 && FBond.getOppositeAtomNo(b, a) == x) return b;
        }
        return 0;
    };
    // Only a real change counts: a bond already of the type changes nothing and must not restart
    // the passes. Bonds are raised only to double or triple. The bond stays in the neighbour tables,
    // so the valences of its two atoms are all that DefineConn would change.
    auto raise = [&](std::uint32_t b, int hydrogensTooMany) {
        // One hydrogen too many asks for a double bond (type 2), two for a triple bond (type 3).
        const int before = FBond.GetBondType(b), after = hydrogensTooMany + 1;
        if (before == after) return false;
        FBond.SetBondType(b, after);
        const int change = TBondArray::GetValence(after) - TBondArray::GetValence(before);
        // Both ends take the change in valence at once, held within a byte, so no DefineConn is
        // needed between raises.
        for (int end = 1; end <= 2; ++end) {
            const std::uint32_t a = FBond.GetAtomNumber(b, end);
            FAtom.SetCurrValence(a, static_cast<std::uint8_t>(std::clamp(FAtom.GetCurrValence(a) + change, 0, 255)));
        }
        return true;
    };
    // Each change raises a bond; the bound only guards against two rules undoing each other.
    const std::uint64_t mostChanges = 4ull * m + 16;
    // With 6 bonds the bound is 4 * 6 + 16 = 40. It is tested between passes, so a pass already
    // under way may go beyond it.
    std::uint64_t changes = 0;
    for (bool restart = true; restart && changes <= mostChanges;) {
        restart = false;
        for (bool changed = true; changed && changes <= mostChanges;) {
            changed = false;
            for (std::uint32_t a = 1; a <= n; ++a) {
                if (!variedExcess(a)) continue;
                const int e = excess(a);
                std::uint32_t partner = 0;
                int partners = 0;
                for (int k = 1; k <= FAtom.GetNB(a); ++k) {
                    const std::uint32_t x = FAtom.GetAC(a, k);
                    if (validAtom(x, n) && variedExcess(x)) {
                        ++partners;
                        partner = x;
                    }
                }
                // In a chain of four atoms with one surplus hydrogen each, atom 1 can pair only
                // with atom 2. Once that bond is double, atom 3 has only atom 4 left, so the
                // pairing spreads from the ends. A surplus above 2 is left alone, as no bond type
                // here could absorb it.
                if (partners != 1 || (e != 1 && e != 2)) continue;
                for (int k = 1; k <= bk.GetNB(a); ++k) {
                    const std::uint32_t b = bk.GetBN(a, k);
                    if (entry(BondVaried, b) == 1 && FBond.getOppositeAtomNo(b, a) == partner && raise(b, e)) {
                        changed = true;
                        ++changes;
                    }
                }
            }
        }
        // Comes into play when several partners remain, as in a ring where each atom has two. Only
        // the first neighbour with an equal surplus is tried for an atom. One raised bond ends the
        // scan, so that the forced steps can follow from it before another free choice is made.
        for (std::uint32_t a = 1; a <= n && !restart; ++a) {
            if (!variedExcess(a)) continue;
            const int e = excess(a);
            if (e != 1 && e != 2) continue;
            for (int k = 1; k <= FAtom.GetNB(a); ++k) {
                const std::uint32_t x = FAtom.GetAC(a, k);
                if (!validAtom(x, n) || !variedExcess(x) || excess(x) != e) continue;
                const std::uint32_t b = variedBond(a, x);
                if (b != 0 && raise(b, e)) {
                    restart = true;
                    ++changes;
                }
                break;
            }
        }
    }
    // The result is judged on freshly derived values instead of the valences that raise adjusted
    // by hand.
    DefineConn();
    bool settled = true;
    for (std::uint32_t a = 1; a <= n; ++a)
        if (variedExcess(a)) settled = false;
    // Varied bonds that are still aromatic were never raised, so they become single. The result in
    // settled is already decided, and bonds not marked as varied keep their type.
    for (std::uint32_t b = 1; b <= m; ++b)
        if (FBond.GetBondType(b) == kAromaticBond && entry(BondVaried, b) == 1) FBond.SetBondType(b, kSingleBond);
    return settled;
}

bool AlternateAromaticBonds(TSimpleMolecule& mol, ValenceCount count) {
    mol.DefineConn(count);
    if (!mol.hasAromatic()) return true;
    // One bond with a ring value is taken as a sign that the rings have been worked out. A
    // molecule without rings shows none, so AllAboutCycles runs for it on each call.
    bool ringValues = false;
    for (std::uint32_t b = 1; b <= mol.nBonds() && !ringValues; ++b) ringValues = chem::inRing(mol.bonds().GetCyclic(b));
    if (!ringValues) mol.AllAboutCycles();
    // Bonds with an end that names no atom cannot take part; DefineConn has emptied such a molecule.
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (!chem::validAtom(mol.bonds().GetAtomNumber(b, 1), mol.nAtoms()) ||
            !chem::validAtom(mol.bonds().GetAtomNumber(b, 2), mol.nAtoms()))
            return false;
    // The refusals come before the assignment, so false means that no bond type was touched and
    // AlternateBonds can hand the same drawing to its random route.
    if (overcrowded(mol)) return false;
    // The empty list goes with Found: no hydrogens are stated here, unlike in
    // AlternateStatedBonds. The returned atoms are not passed on.
    kekule::assignAromaticBonds(mol, {}, kekule::HydrogensOfAromaticInput::Found);
    return true;
}

}  // namespace core
