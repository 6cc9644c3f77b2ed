/*
 * Loads test molecules from an SD file and decides by exhaustive search whether one molecule
 * occurs in another. loadSdFile yields named molecules, and substructureMatch takes a query and a
 * structure with the rules to apply. The matcher works on private copies, reduces the query to the
 * atoms and bonds that must be placed, marks query bonds to be treated as aromatic, and then
 * assigns query atoms one by one with backtracking. Atom and bond comparison is left to the
 * molecule model's AtomEquivalent and BondEquivalent, so the matcher follows their rules.
 */
#pragma once
// Fixtures of the screen and index tests: the SD file of small structures, and a plain substructure
// matcher that plays the part of the fragment search (atom and bond rules of the molecule model,
// query hydrogens as counts, R atoms on single bonds stripped, disconnected queries matched with
// full backtracking). It is meant to accept at least what the real search accepts, so that a screen
// bit it shows to be unsound is a real fault.
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "core/molecule.h"
#include "core/sd_file.h"
#include "core/text_file.h"
#include "geometry/screens.h"

namespace geometry::testing {

struct NamedMolecule {
    std::string name;
    std::unique_ptr<core::TSimpleMolecule> mol;
};

// Throws when the file cannot be opened or a record fails to parse, so a damaged fixture stops the
// test instead of shortening the list. Records without atoms are skipped silently, so positions in
// the result can differ from record numbers in the file.
inline std::vector<NamedMolecule> loadSdFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path);
    core::TextReader reader(file);
    std::vector<NamedMolecule> result;
    core::readSdRecords(reader, {.noChargeRepair = true}, [&](core::SdRecord& r) {
        if (!r.ok) throw std::runtime_error(path + ": " + r.error);
        if (r.molecule->nAtoms() > 0) result.push_back({r.name, std::move(r.molecule)});
        return true;
    });
    return result;
}

// The charge and isotope switches go to the atom comparison as they are. semipolarAsDouble instead
// rewrites the bonds of both molecules before matching, so the two sides are always compared in
// the same notation.
struct SearchOptions {
    bool chargeSensitive = true;
    bool isotopeSensitive = true;
    bool semipolarAsDouble = true;
};

// Whether query occurs in structure. Both need ring values (AllAboutCycles).
inline bool substructureMatch(const core::TSimpleMolecule& queryIn, const core::TSimpleMolecule& structureIn,
                              const SearchOptions& options) {
    // Works on a copy because the bond rewriting changes the molecule and the callers' inputs are
    // const. DefineConn comes after the rewriting, and the neighbour queries further down run on
    // its result.
    auto prepare = [&](const core::TSimpleMolecule& in) {
        auto m = std::make_unique<core::TSimpleMolecule>();
        m->MoleculeCopy(&in);
        if (options.semipolarAsDouble) semipolarBondsToDouble(*m);
        m->DefineConn();
        return m;
    };
    auto q = prepare(queryIn);
    auto s = prepare(structureIn);

    // Query: hydrogens become counts on their atoms, R atoms on single bonds go.
    std::vector<int> queryHydrogens(q->nAtoms() + 1, 0);
    // Each bond is looked at from both ends: a hydrogen at one end adds one to the atom at the
    // other. A drawn CH3 with three explicit hydrogens therefore gives its carbon a count of 3.
    for (std::uint32_t b = 1; b <= q->nBonds(); ++b) {
        const core::TSingleBond bond = q->bonds().GetData(b);
        for (int e = 0; e < 2; ++e)
            if (q->atoms().GetPeriodicPosition(bond.AT[e]) == 1) ++queryHydrogens[bond.AT[1 - e]];
    }
    std::vector<bool> dropped(q->nAtoms() + 1, false);
    for (std::uint32_t a = 1; a <= q->nAtoms(); ++a) {
        const int code = q->atoms().GetPeriodicPosition(a);
        if (code == 1) dropped[a] = true;
        // Such an atom goes only if it has exactly one neighbour and that bond is single. With two
        // neighbours, or on a double bond, it stays in the query and has to be matched.
        if (code >= 141 && code <= 149 && q->atoms().GetNB(a) == 1) {
            const std::int32_t b = q->bondNumber(static_cast<std::int32_t>(a), q->atoms().GetAC(a, 1));
            if (b > 0 && q->bonds().GetBondType(static_cast<std::uint32_t>(b)) == 1) dropped[a] = true;
        }
    }
    std::vector<std::uint32_t> queryAtoms;
    for (std::uint32_t a = 1; a <= q->nAtoms(); ++a)
        if (!dropped[a]) queryAtoms.push_back(a);
    std::vector<std::uint32_t> queryBonds;
    for (std::uint32_t b = 1; b <= q->nBonds(); ++b) {
        const core::TSingleBond bond = q->bonds().GetData(b);
        // A bond stays only if both its ends stay, so the search never waits for an atom that will
        // not be placed.
        if (!dropped[bond.AT[0]] && !dropped[bond.AT[1]]) queryBonds.push_back(b);
    }
    // Counts the remaining query bonds at an atom. Bonds to dropped hydrogens and R atoms do not
    // count, so they do not demand a neighbour in the structure.
    auto heavyNeighbours = [&](std::uint32_t a) {
        int count = 0;
        for (std::uint32_t b : queryBonds) {
            const core::TSingleBond bond = q->bonds().GetData(b);
            count += bond.AT[0] == a || bond.AT[1] == a;
        }
        return count;
    };
    // The search treats the bonds of a five-membered ring through an A atom drawn with double bonds
    // as aromatic bonds.
    std::vector<std::uint16_t> aromaticQueryBond(q->nBonds() + 1, 0);
    {
        core::TBondConnection bk;
        q->DefineBondConnection(bk);
        for (std::uint32_t a = 1; a <= q->nAtoms(); ++a) {
            if (q->atoms().GetPeriodicPosition(a) != 213) continue;
            int five = 0;
            bool aromatic = false;
            for (int k = 1; k <= bk.GetNB(a); ++k) {
                const int db = q->bonds().GetCyclic(bk.GetBN(a, k));
                five += db == 6;
                aromatic = aromatic || db == 2 || db == 3;
            }
            // Goes on only with two or more bonds of ring value 6 and none of value 2 or 3. Values
            // 6, 6 and 1 pass; 6, 6 and 2 do not.
            if (five < 2 || aromatic) continue;
            core::TListar ring;
            std::uint16_t size = 0;
            q->VaweBond(bk.GetBN(a, 1), bk, size, ring);
            if (size != 5) continue;
            bool doubles = true;
            for (std::uint16_t k = 1; k <= size; ++k) {
                const std::uint16_t first = q->bonds().GetAtomNumber(ring.GetData(k), 1);
                if (first == a) continue;
                bool hasDouble = false;
                for (int j = 1; j <= bk.GetNB(first); ++j)
                    hasDouble = hasDouble || q->bonds().GetBondType(bk.GetBN(first, j)) == core::chem::kDoubleBond;
                doubles = doubles && hasDouble;
            }
            // Marks all five ring bonds, by bond number. The marks are kept apart from the query
            // and reach the comparison through BEnumerator in place.
            if (doubles)
                for (std::uint16_t k = 1; k <= size; ++k) aromaticQueryBond[ring.GetData(k)] = core::chem::kAromaticQueryBond;
        }
    }

    const std::uint32_t n = s->nAtoms();
    std::vector<int> structureHydrogens(n + 1, 0);
    std::vector<bool> unsaturated(n + 1, false);
    for (std::uint32_t b = 1; b <= s->nBonds(); ++b) {
        const core::TSingleBond bond = s->bonds().GetData(b);
        for (int e = 0; e < 2; ++e) {
            if (s->atoms().GetPeriodicPosition(bond.AT[e]) == 1) ++structureHydrogens[bond.AT[1 - e]];
            if (bond.TB == core::chem::kDoubleBond || bond.TB == core::chem::kTripleBond) unsaturated[bond.AT[e]] = true;
        }
    }
    // The neighbour count is a lower bound, since the structure may carry more substituents than
    // the query asks for. It is tested first, which spares the full atom comparison for atoms with
    // too few neighbours.
    auto atomOk = [&](std::uint32_t sa, std::uint32_t qa) {
        return s->atoms().GetNB(sa) >= heavyNeighbours(qa) &&
               s->atoms().AtomEquivalent(s->atoms().GetData(sa), q->atoms().GetData(qa),
                                         static_cast<std::uint16_t>(structureHydrogens[sa]),
                                         static_cast<std::uint16_t>(queryHydrogens[qa]), options.chargeSensitive,
                                         options.isotopeSensitive, false, false, unsaturated[sa]);
    };
    auto bondBetween = [&](std::uint32_t a1, std::uint32_t a2) -> std::int32_t { return s->bondNumber(a1, a2); };

    // Atom numbers start at 1, so 0 in map means that the query atom has no partner yet. used
    // keeps two query atoms from sharing one structure atom.
    std::vector<std::uint32_t> map(q->nAtoms() + 1, 0);
    std::vector<bool> used(n + 1, false);
    // Places the query atom at position i and calls itself for the next one. It tries every
    // structure atom, not just neighbours of those already placed, which is what lets disconnected
    // query parts match. On failure map and used are left as they were found.
    std::function<bool(std::size_t)> place = [&](std::size_t i) -> bool {
        if (i == queryAtoms.size()) return true;
        const std::uint32_t qa = queryAtoms[i];
        for (std::uint32_t sa = 1; sa <= n; ++sa) {
            if (used[sa] || !atomOk(sa, qa)) continue;
            bool fits = true;
            for (std::uint32_t qb : queryBonds) {
                core::TSingleBond bond = q->bonds().GetData(qb);
                const std::uint32_t other = bond.AT[0] == qa ? bond.AT[1] : bond.AT[1] == qa ? bond.AT[0] : 0;
                // A bond to an unplaced atom is put off until that atom's turn. For a chain 1-2-3,
                // placing 2 checks bond 1-2 and placing 3 checks bond 2-3, so every remaining bond
                // has been checked once all atoms are placed.
                if (other == 0 || map[other] == 0) continue;
                const std::int32_t sb = bondBetween(sa, map[other]);
                // bond is a local copy, so setting the mark leaves the query unchanged for later
                // attempts.
                bond.BEnumerator = aromaticQueryBond[qb];
                if (sb <= 0 || !s->bonds().BondEquivalent(s->bonds().GetData(static_cast<std::uint32_t>(sb)), bond, false)) {
                    fits = false;
                    break;
                }
            }
            if (!fits) continue;
            map[qa] = sa;
            used[sa] = true;
            if (place(i + 1)) return true;
            map[qa] = 0;
            used[sa] = false;
        }
        return false;
    };
    // Without the first test, a query left with no atoms, such as a lone hydrogen, would match
    // everything, because place(0) succeeds at once on an empty list.
    return !queryAtoms.empty() && place(0);
}

}  // namespace geometry::testing
