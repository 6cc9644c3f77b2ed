/*
 * Checks when an atom or bond of a structure satisfies an atom or bond of a query. Small builders
 * fill bare records through chained setters, a pair puts a structure record beside a query record
 * with the switches of the comparison, and one table of named pairs runs through
 * TAtomArray::AtomEquivalent or TBondArray::BondEquivalent. The structure stands first and the
 * query second, and the order matters: Cl satisfies the class X, but X in a structure does not
 * satisfy Cl.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <variant>

#include "core/atom_array.h"
#include "core/bond_array.h"
#include "core/chem_codes.h"

namespace core {

using namespace chem;

namespace {

// Query atom codes.
constexpr int kR5 = kFirstRAtom + 4;

// An atom record as the search hands it over: code, valency, bonds used and neighbours.
struct Atom {
    TSingleAtom rec{};
    explicit Atom(std::string_view symbol) : Atom(TAtomArray::PositionOfAtom(symbol)) {}
    explicit Atom(int code) {
        TAtomArray::AtomZero(rec);
        rec.NA = static_cast<std::uint8_t>(code);
        rec.NV = static_cast<std::uint8_t>(TAtomArray::ValencyOfAtom(code));
    }
    // Overrides the default valency. The setters return the atom itself, so they chain on a
    // temporary, which the pair copies before the temporary ends.
    Atom& valency(int v) {
        rec.NV = static_cast<std::uint8_t>(v);
        return *this;
    }
    // nb neighbours (explicit hydrogens included) using valence bonds of the valency.
    Atom& bonded(int nb, int valence) {
        rec.NB = static_cast<std::uint8_t>(nb);
        rec.CurrValence = static_cast<std::uint8_t>(valence);
        return *this;
    }
    Atom& charge(int c) {
        rec.NC = static_cast<std::int8_t>(c);
        return *this;
    }
    Atom& radical(int r) {
        rec.RL = static_cast<std::uint8_t>(r);
        return *this;
    }
    Atom& isotope(int d) {
        rec.IZ = static_cast<std::int8_t>(d);
        return *this;
    }
    Atom& flags(int special) {
        rec.Special = static_cast<std::uint8_t>(special);
        return *this;
    }
    // Adds the bit to the flags already present, whereas flags() replaces them, so flags() called
    // after list() would drop the list mark. The codes fill AList from index 0: {7, 8} puts 7 in
    // AList[0] and 8 in AList[1].
    Atom& list(std::initializer_list<int> codes, int bit) {
        int k = 0;
        for (int c : codes) rec.AList[k++] = static_cast<std::uint8_t>(c);
        rec.Special = static_cast<std::uint8_t>(rec.Special | bit);
        return *this;
    }
};

// The case names give the codes used in the table: type 1 is single, 2 double, 3 triple, 4
// aromatic, 5 single or double, 6 coordination, 7 double or aromatic, 8 any and 9 an up wedge. The
// cyclic value is 0 outside rings, 3 in an aromatic ring and 6 or 7 in the other rings.
struct Bond {
    TSingleBond rec{};
    // For special, 1 asks for a chain bond, 2 for a ring bond, and 4 is the cis/trans mark, which
    // in the table refuses a ring bond as 1 does.
    Bond(int type, int cyclic = 0, int special = 0) {
        TBondArray::BondZero(rec);
        rec.TB = static_cast<std::uint8_t>(type);
        rec.DB = static_cast<std::uint8_t>(cyclic);
        rec.Special = static_cast<std::uint8_t>(special);
    }
    // 65535, the largest value the 16-bit field holds, marks a query bond as known to be aromatic
    // in the case that uses it.
    Bond& enumerator(int e) {
        rec.BEnumerator = static_cast<std::uint16_t>(e);
        return *this;
    }
};

// The table gives the members after the two atoms by position, so a new member belongs at the end:
// put in the middle, it would shift the switches of existing cases, and the compiler need not
// object, since true and false fit an int as well.
struct AtomPair {
    Atom structure, query;
    int sHydrogens = 0, qHydrogens = 0;
    // The defaults give the strict comparison of charge and isotope, with the other switches off.
    bool chargeSensitive = true, isotopeSensitive = true, hard = false, rejectAny = false, unsaturated = false;
};
struct BondPair {
    Bond structure, query;
    bool hard = false;
};

TEST(Equivalence, AtomAndBondRules) {
    struct Case {
        const char* name;
        std::variant<AtomPair, BondPair> pair;
        bool matches;
    };
    const Atom carbon("C");
    // Works on its own copy of the pair, which spares a case from spelling out both hydrogen
    // counts to reach the switch.
    auto chargeOff = [](AtomPair p) {
        p.chargeSensitive = false;
        return p;
    };
    auto isotopeOff = [](AtomPair p) {
        p.isotopeSensitive = false;
        return p;
    };
    // Some rows hang on a count. Carbon has valency 4, so two used bonds leave 2 hydrogens and
    // meet a demand for 2; three used bonds leave 1 and fail, unless one explicit hydrogen makes
    // it 1 + 1 = 2. For exact coordination, a nitrogen with 3 neighbours, one of them an explicit
    // hydrogen, has 3 - 1 = 2 heavy ones and fits the query's 2. Without that hydrogen it has 3
    // and is refused.
    const Case cases[] = {
        // Charges, radicals and isotopes.
        {"C+ for C, charge sensitive", AtomPair{Atom("C").charge(1), carbon}, false},
        {"C+ for C, charge ignored", chargeOff(AtomPair{Atom("C").charge(1), carbon}), true},
        {"C for radical C, charge sensitive", AtomPair{carbon, Atom("C").radical(1)}, false},
        {"13C for 12C, isotope sensitive", AtomPair{Atom("C").isotope(1), carbon}, false},
        {"13C for 12C, isotope ignored", isotopeOff(AtomPair{Atom("C").isotope(1), carbon}), true},
        // Exact coordination counts heavy neighbours only.
        {"N with 2 heavy + 1 explicit H for exactly coordinated N(2)",
         AtomPair{Atom("N").bonded(3, 3), Atom("N").bonded(2, 2).flags(kExactlyCoordinatedBit), 1}, true},
        {"N with 3 heavy for exactly coordinated N(2)",
         AtomPair{Atom("N").bonded(3, 3), Atom("N").bonded(2, 2).flags(kExactlyCoordinatedBit)}, false},
        {"CH for exactly coordinated C drawn trivalent",
         AtomPair{Atom("C").bonded(3, 3), Atom("C").valency(3).bonded(3, 3).flags(kExactlyCoordinatedBit)}, false},
        // Hydrogens the query demands.
        {"CH2 (two heavy bonds) for 2 H", AtomPair{Atom("C").bonded(2, 2), carbon, 0, 2}, true},
        {"CH (three heavy bonds) for 2 H", AtomPair{Atom("C").bonded(3, 3), carbon, 0, 2}, false},
        {"CH + explicit H for 2 H", AtomPair{Atom("C").bonded(3, 3), carbon, 1, 2}, true},
        // Element classes.
        {"Na for M", AtomPair{Atom("Na"), Atom(kAnyMetal)}, true},
        {"Po for M", AtomPair{Atom("Po"), Atom(kAnyMetal)}, false},
        {"Si for Q", AtomPair{Atom("Si"), Atom(kAnyHetero)}, false},
        {"Po for Q", AtomPair{Atom("Po"), Atom(kAnyHetero)}, true},
        {"At for X", AtomPair{Atom("At"), Atom(kAnyHalogen)}, true},
        {"Cl for X", AtomPair{Atom("Cl"), Atom(kAnyHalogen)}, true},
        {"C for X", AtomPair{carbon, Atom(kAnyHalogen)}, false},
        {"Br for A", AtomPair{Atom("Br"), Atom(kAnyAtom)}, true},
        {"A for A", AtomPair{Atom(kAnyAtom), Atom(kAnyAtom)}, true},
        {"A for A, A refused in structures", AtomPair{Atom(kAnyAtom), Atom(kAnyAtom), 0, 0, true, true, false, true}, false},
        {"X in the structure for Cl", AtomPair{Atom(kAnyHalogen), Atom("Cl")}, false},
        {"Pp for A", AtomPair{Atom(kPpAtom), Atom(kAnyAtom)}, false},
        {"no atom (255) for A", AtomPair{Atom(255), Atom(kAnyAtom)}, false},
        // R groups match each other only.
        {"R5 for R1", AtomPair{Atom(kR5), Atom(kFirstRAtom)}, true},
        {"C for R1", AtomPair{carbon, Atom(kFirstRAtom)}, false},
        {"R1 for C", AtomPair{Atom(kFirstRAtom), carbon}, false},
        // Atom lists.
        {"O for list [N, O]", AtomPair{Atom("O"), Atom(kAnyAtom).list({7, 8}, kAtomListBit)}, true},
        {"S for list [N, O]", AtomPair{Atom("S"), Atom(kAnyAtom).list({7, 8}, kAtomListBit)}, false},
        {"O for NOT list [N, O]", AtomPair{Atom("O"), Atom(kAnyAtom).list({7, 8}, kNotListBit)}, false},
        {"S for NOT list [N, O]", AtomPair{Atom("S"), Atom(kAnyAtom).list({7, 8}, kNotListBit)}, true},
        // Saturation.
        {"saturated C for unsaturated C", AtomPair{carbon, Atom("C").flags(kUnsaturatedBit)}, false},
        {"unsaturated C for saturated C", AtomPair{carbon, Atom("C").flags(kSaturatedBit), 0, 0, true, true, false, false, true},
         false},
        {"unsaturated C for unsaturated C",
         AtomPair{carbon, Atom("C").flags(kUnsaturatedBit), 0, 0, true, true, false, false, true}, true},
        // Identity.
        {"C for C with other flags, compared hard",
         AtomPair{carbon, Atom("C").flags(kExactlyCoordinatedBit), 0, 0, true, true, true}, false},
        {"C for C, compared hard", AtomPair{carbon, carbon, 0, 0, true, true, true}, true},

        // Bonds: aromatic structure bonds match aromatic queries only.
        {"benzene single for single", BondPair{Bond(1, 3), Bond(1)}, false},
        {"acyclic single for single", BondPair{Bond(1), Bond(1)}, true},
        {"up wedge for single", BondPair{Bond(9), Bond(1)}, true},
        {"benzene single for a query bond known aromatic", BondPair{Bond(1, 3), Bond(1).enumerator(65535)}, true},
        {"benzene double for double", BondPair{Bond(2, 3), Bond(2)}, false},
        {"double in a cyclohexene for aromatic", BondPair{Bond(2, 7), Bond(4)}, false},
        {"double in a cyclohexene for acyclic double-or-aromatic", BondPair{Bond(2, 7), Bond(7)}, true},
        {"double in a cyclohexene for double-or-aromatic in an aromatic ring", BondPair{Bond(2, 7), Bond(7, 3)}, false},
        {"triple for single-or-double", BondPair{Bond(3), Bond(5)}, false},
        {"double for single-or-double", BondPair{Bond(2), Bond(5)}, true},
        // Ring and chain topology.
        {"ring single for chain single", BondPair{Bond(1, 7), Bond(1, 0, 1)}, false},
        {"ring single for chain single with a cis/trans mark", BondPair{Bond(1, 7), Bond(1, 0, 4)}, false},
        {"acyclic single for ring single", BondPair{Bond(1), Bond(1, 0, 2)}, false},
        {"acyclic single for a single of a query ring", BondPair{Bond(1), Bond(1, 7)}, false},
        {"ring single for a single of a query ring", BondPair{Bond(1, 6), Bond(1, 7)}, true},
        // Any and coordination bonds.
        {"coordination for any", BondPair{Bond(6), Bond(8)}, false},
        {"coordination for coordination", BondPair{Bond(6), Bond(6)}, true},
        {"triple for any", BondPair{Bond(3), Bond(8)}, true},
        // Identity.
        {"same bond, compared hard", BondPair{Bond(1, 7), Bond(1, 7), true}, true},
        {"other ring value, compared hard", BondPair{Bond(1, 7), Bond(1, 6), true}, false},
    };
    // Both arrays are left as constructed: the records to compare come from the case as arguments.
    const TAtomArray atoms;
    const TBondArray bonds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // get_if returns null when the case holds a bond pair, and with two alternatives the else
        // branch can then take the bond pair without std::get throwing.
        if (const auto* a = std::get_if<AtomPair>(&c.pair))
            EXPECT_EQ(atoms.AtomEquivalent(a->structure.rec, a->query.rec, static_cast<std::uint16_t>(a->sHydrogens),
                                           static_cast<std::uint16_t>(a->qHydrogens), a->chargeSensitive, a->isotopeSensitive,
                                           a->hard, a->rejectAny, a->unsaturated),
                      c.matches);
        else {
            const auto& b = std::get<BondPair>(c.pair);
            EXPECT_EQ(bonds.BondEquivalent(b.structure.rec, b.query.rec, b.hard), c.matches);
        }
    }
}

}  // namespace
}  // namespace core
