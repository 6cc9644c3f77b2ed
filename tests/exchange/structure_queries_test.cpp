/*
 * Tests both directions of the query exchange: a molecule that answers text queries such as
 * ATOM[1]CHARGE, and a molecule built by putting such queries to a library. The first tests check
 * how a query is parsed and what a known molecule answers. The later ones feed
 * ReadStructureAnswers from an AnswerTable, which plays the library, and check which answers are
 * taken, replaced by a default or dropped. Too many atoms or bonds, a repeated bond or a bond from
 * an atom to itself ends the read with EInOutError, while an atom count that comes to nothing
 * gives a null molecule.
 */
#include "exchange/structure_queries.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "core/chem_codes.h"
#include "platform/errors.h"
#include "tests/support/molecule_builder.h"

namespace {

using namespace exchange;
using core::testing::molecule;

TEST(StructureQuery, KeysAreFoundAnywhereAndIndexesMustBeWholeNumbers) {
    struct Case {
        const char* query;
        int kind, attribute, index;
    };
    // A refused query comes back with all three fields at zero, so BOND[1]ATYPE has index 0
    // although its 1 is a valid number. Text around a key is ignored, which is why ATOM[3]CHARGEX
    // still asks for the charge of atom 3.
    const Case cases[] = {
        {"NATOMS", kAtomCountQuery, 0, 0},
        {"xxNBONDSxx", kBondCountQuery, 0, 0},
        {"ATOM[3]CHARGE", kAtomQuery, kAtomCharge, 3},
        {"ATOM[3]CHARGEX", kAtomQuery, kAtomCharge, 3},
        {"ATOM[2]STEREO", kAtomQuery, kAtomStereo, 2},
        {"BOND[2]STEREO", kBondQuery, kBondStereo, 2},
        {"BOND[1]BATOM2", kBondQuery, kBondAtom2, 1},
        {"BOND[1]ATYPE", kNoQuery, 0, 0},  // an atom's attribute asked of a bond
        {"ATOM[]CHARGE", kNoQuery, 0, 0},
        {"ATOM[x]CHARGE", kNoQuery, 0, 0},
        {"ATOM[1]", kNoQuery, 0, 0},
        {"ATOM]1[CHARGE", kNoQuery, 0, 0},
        {"MOLWEIGHT", kWeightQuery, 0, 0},
        {"TEXT", kNameQuery, 0, 0},
        {"", kNoQuery, 0, 0},
        {"HELLO", kNoQuery, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const StructureQuery q = ParseStructureQuery(c.query);
        EXPECT_EQ(q.Kind, c.kind);
        EXPECT_EQ(q.Attribute, c.attribute);
        EXPECT_EQ(q.Index, c.index);
    }
}

TEST(StructureQuery, AnswersDescribeTheMolecule) {
    auto mol = molecule({{"C", 1.5, -2.25}, {"O", 2.5, 0}}, {{1, 2, core::chem::kDoubleBond}});
    mol->atoms().SetCharge(2, -1);
    mol->atoms().SetIzotopDifference(1, 1);
    mol->SetMoleculeName("formaldehyde");
    mol->SetChiral(1);
    mol->atoms().SetXCoor(2, std::numeric_limits<double>::quiet_NaN());
    mol->DefineConn();
    struct Case {
        const char* query;
        std::string answer;
    };
    // The atom type and isotope answers hold two parts with a NUL between them: C, NUL, 6 is 3
    // characters and 1, NUL, 13 is 4. The length must be passed because a string built from the
    // bare literal would end at the NUL, and the literals are split because digits right after \0
    // would join its octal escape. The double bond leaves the carbon 4 - 2 = 2 hydrogens. Indexes
    // count from 1, so atoms 0 and 3 are both outside this molecule.
    const Case cases[] = {
        {"NATOMS", "2"},
        {"NBONDS", "1"},
        {"ATOM[1]ATYPE", std::string("C\0"
                                     "6",
                                     3)},
        {"ATOM[1]ISOTOP", std::string("1\0"
                                      "13",
                                      4)},
        {"ATOM[2]CHARGE", "-1"},
        {"ATOM[1]NHYDR", "2"},
        {"ATOM[1]COORX", "1.50000000"},
        {"ATOM[1]COORY", "-2.25000000"},
        {"ATOM[2]COORX", ""},  // no number: read back as a missing coordinate, not as "nan"
        {"ATOM[2]COORY", "0.00000000"},
        {"BOND[1]BTYPE", "DOUBLE"},
        {"BOND[1]BATOM2", "2"},
        {"TEXT", "formaldehyde"},
        {"CHIRAL", "CHIRAL"},
        {"ATOM[3]CHARGE", ""},
        {"ATOM[0]CHARGE", ""},
        {"BOND[2]BTYPE", ""},
        {"ATOM[]CHARGE", ""},
        {"NOTHING", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(StructureQueryAnswer(mol.get(), c.query), c.answer);
    }
    const std::string weight = StructureQueryAnswer(mol.get(), "MOLWEIGHT");
    EXPECT_EQ(weight.size() - weight.find('.'), 3u) << weight << " has two decimals";
    EXPECT_EQ(StructureQueryAnswer(nullptr, "NATOMS"), "");
}

TEST(StructureQuery, AnAnswerAndItsNulFitTheLibrarysBlock) {
    auto mol = molecule({{"C"}}, {});
    mol->SetMoleculeName(std::string(400, 'n'));
    // The name is cut, not refused: 254 characters and the closing NUL take 255 bytes.
    EXPECT_EQ(StructureQueryAnswer(mol.get(), "TEXT"), std::string(254, 'n'));
    // The molecule has a single atom, so the bond joins it to itself; only the bond's type is
    // asked for.
    mol->appendBond(1, 1, 40);  // a bond type no name stands for
    EXPECT_EQ(StructureQueryAnswer(mol.get(), "BOND[1]BTYPE"), "");
}

// A library that answers from a table; every query it was asked is kept.
struct AnswerTable {
    std::map<std::string, std::string> answers;
    std::vector<std::string> asked{};
    // The returned function holds a pointer to this table, so the table must outlive it. A query
    // without an entry is still recorded in asked and gets an empty string, which is how a test
    // leaves an answer out.
    AskStructure ask() {
        return [this](const std::string& query) {
            asked.push_back(query);
            const auto found = answers.find(query);
            return found == answers.end() ? std::string() : found->second;
        };
    }
};

TEST(StructureAnswers, EachAnswerIsReadByItsRule) {
    // Good and bad answers are mixed, and a bad one costs only its own value. The atom count 2.6
    // is trimmed and rounded to 3; type 300 falls back to carbon, while Cl and 8 are read as
    // symbol and atomic number. Isotope 13 on carbon is a mass and gives the difference 13 - 12 =
    // 1, whereas d2 states the difference 2 itself. Charge 7, isotope -5 and radical 2 become 0,
    // valency 8 is read as 7, and 9 leaves chlorine its usual valency. The unknown bond type
    // wiggly becomes a single bond.
    AnswerTable library{{
        {"NATOMS", " 2.6 "},
        {"NBONDS", "3"},
        {"ATOM[1]ATYPE", "300"},
        {"ATOM[1]ISOTOP", "13"},
        {"ATOM[1]VALENCY", "8"},
        {"ATOM[2]ATYPE", "Cl"},
        {"ATOM[2]ISOTOP", "-5"},
        {"ATOM[2]CHARGE", "7"},
        {"ATOM[2]VALENCY", "9"},
        {"ATOM[3]ATYPE", "8"},
        {"ATOM[3]ISOTOP", "d2"},
        {"ATOM[3]CHARGE", "-1"},
        {"ATOM[3]RADICAL", "2"},
        {"ATOM[3]STEREO", "sr"},
        {"ATOM[3]COMMENT", "a label longer than ten"},
        {"ATOM[1]RADICAL", "1"},
        {"BOND[1]BTYPE", "double"},
        {"BOND[1]BATOM1", "1"},
        {"BOND[1]BATOM2", "3"},
        {"BOND[1]STEREO", "ze"},
        {"BOND[2]BTYPE", "wiggly"},
        {"BOND[2]BATOM1", "1"},
        {"BOND[2]BATOM2", "2"},
        {"BOND[3]BATOM1", "2"},
        {"BOND[3]BATOM2", "4"},  // past the atoms: the bond goes
        {"TEXT", "  a name  "},
        {"CHIRAL", "Chiral"},
    }};
    // Every atom gets both coordinates, so the values checked below are the ones given and not
    // those of a computed layout.
    for (int a = 1; a <= 3; ++a) {
        library.answers["ATOM[" + std::to_string(a) + "]COORX"] = std::to_string(a);
        library.answers["ATOM[" + std::to_string(a) + "]COORY"] = "0.5";
    }
    const auto mol = ReadStructureAnswers(library.ask());
    ASSERT_NE(mol, nullptr);
    ASSERT_EQ(mol->nAtoms(), 3u);
    const core::TAtomArray& atoms = mol->atoms();
    EXPECT_EQ(atoms.GetPeriodicPosition(1), core::chem::kCarbon);
    EXPECT_EQ(atoms.GetIzotopDifference(1), 1);
    EXPECT_EQ(atoms.GetRadical(1), 1);
    EXPECT_EQ(atoms.GetValency(1), 7);
    EXPECT_EQ(atoms.GetPeriodicPosition(2), 17);
    EXPECT_EQ(atoms.GetIzotopDifference(2), 0);
    EXPECT_EQ(atoms.GetCharge(2), 0);
    EXPECT_EQ(atoms.GetValency(2), core::TAtomArray::ValencyOfAtom(17));
    EXPECT_EQ(atoms.GetPeriodicPosition(3), core::chem::kOxygen);
    EXPECT_EQ(atoms.GetIzotopDifference(3), 2);
    EXPECT_EQ(atoms.GetCharge(3), -1);
    EXPECT_EQ(atoms.GetRadical(3), 0);
    EXPECT_EQ(atoms.GetStereo(3), 3);
    EXPECT_EQ(atoms.GetANum(3), "a label lo");
    EXPECT_DOUBLE_EQ(atoms.GetXCoor(3), 3);
    EXPECT_DOUBLE_EQ(atoms.GetYCoor(3), 0.5);
    ASSERT_EQ(mol->nBonds(), 2u);
    EXPECT_EQ(mol->bonds().GetData(1).TB, core::chem::kDoubleBond);
    EXPECT_EQ(mol->bonds().GetData(1).BStereo, 3);
    EXPECT_EQ(mol->bonds().GetData(2).TB, core::chem::kSingleBond);
    EXPECT_EQ(mol->MoleculeName(), "a name");
    EXPECT_EQ(mol->Chiral(), 1);
    // 2 + 11 per atom + 4 per bond asked + name and chiral flag.
    EXPECT_EQ(library.asked.size(), 2u + 11 * 3 + 4 * 3 + 2);
}

TEST(StructureAnswers, TheValencyIsSetSoThatTheGivenHydrogensStand) {
    // The hydrogen count outranks the valency answer: atom 1 has 1 + 2 = 3 against the 4 it was
    // given. The bond has no type answer and counts as one.
    AnswerTable library{{
        {"NATOMS", "2"},
        {"NBONDS", "1"},
        {"ATOM[1]NHYDR", "2"},
        {"ATOM[1]VALENCY", "4"},  // one bond and two hydrogens: valency 3
        {"ATOM[2]NHYDR", "3"},    // the usual valency gives three
        {"BOND[1]BATOM1", "1"},
        {"BOND[1]BATOM2", "2"},
        {"ATOM[1]COORX", "0"},
        {"ATOM[1]COORY", "0"},
        {"ATOM[2]COORX", "1"},
        {"ATOM[2]COORY", "0"},
    }};
    const auto mol = ReadStructureAnswers(library.ask());
    ASSERT_NE(mol, nullptr);
    EXPECT_EQ(mol->atoms().GetValency(1), 3);
    EXPECT_EQ(mol->atoms().GetValency(2), 4);
}

TEST(StructureAnswers, MissingCoordinatesAreLaidOutAndAromaticBondsAlternated) {
    AnswerTable library{{{"NATOMS", "6"}, {"NBONDS", "6"}}};
    for (int b = 1; b <= 6; ++b) {
        const std::string bond = "BOND[" + std::to_string(b);
        library.answers[bond + "]BTYPE"] = "AROMATIC";
        library.answers[bond + "]BATOM1"] = std::to_string(b);
        // The remainder closes the ring: bond 5 joins atoms 5 and 6, bond 6 joins atoms 6 and 1.
        library.answers[bond + "]BATOM2"] = std::to_string(b % 6 + 1);
    }
    const auto mol = ReadStructureAnswers(library.ask());
    ASSERT_NE(mol, nullptr);
    // No coordinate was answered, so a length above zero shows that the atoms were laid out and
    // not left on one point.
    EXPECT_GT(mol->BondLength(1), 0);
    int doubles = 0;
    for (std::uint32_t b = 1; b <= mol->nBonds(); ++b) doubles += mol->bonds().GetData(b).TB == core::chem::kDoubleBond;
    EXPECT_EQ(doubles, 3);
}

TEST(StructureAnswers, CountsDecideWhetherThereIsAStructure) {
    struct Case {
        const char* atoms;
        const char* bonds;
        bool read;
        bool refused;
    };
    // There are three outcomes: a molecule, a null pointer when no atom count can be made out, and
    // an exception when a count is over the limit. 999 atoms are still read and 1000 are refused;
    // a negative bond count is taken as zero.
    const Case cases[] = {
        {"0.4", "0", false, false},  // rounds to no atom
        {"", "0", false, false},    {"many", "0", false, false}, {"nan", "0", false, false},
        {"999", "0", true, false},  {"1000", "0", false, true},  // more atoms than a structure holds
        {"3", "2001", false, true},                              // more bonds
        {"3", "-4", true, false},                                // no bonds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.atoms) + " atoms, " + c.bonds + " bonds");
        AnswerTable library{{{"NATOMS", c.atoms}, {"NBONDS", c.bonds}}};
        // Coordinates are supplied for 999 atoms whatever the case asks for, so none is missing
        // even in the largest structure read.
        for (int a = 1; a <= 999; ++a) {
            library.answers["ATOM[" + std::to_string(a) + "]COORX"] = std::to_string(a);
            library.answers["ATOM[" + std::to_string(a) + "]COORY"] = "0";
        }
        if (c.refused) {
            EXPECT_THROW(ReadStructureAnswers(library.ask()), platform::EInOutError);
            // The two queries allowed are the counts themselves, so the limits have to be checked
            // before the first atom is asked about.
            EXPECT_LE(library.asked.size(), 2u) << "nothing is asked of atoms that cannot be held";
            continue;
        }
        const auto mol = ReadStructureAnswers(library.ask());
        EXPECT_EQ(mol != nullptr, c.read);
    }
}

TEST(StructureAnswers, BondsThatCannotFormAConnectionTableAreRefused) {
    // The second bond joins the same two atoms as the first, in reverse order. Unlike a bond that
    // names an atom past the count, which is dropped, this fails the whole read.
    AnswerTable library{{{"NATOMS", "2"},
                         {"NBONDS", "2"},
                         {"BOND[1]BATOM1", "1"},
                         {"BOND[1]BATOM2", "2"},
                         {"BOND[2]BATOM1", "2"},
                         {"BOND[2]BATOM2", "1"}}};
    EXPECT_THROW(ReadStructureAnswers(library.ask()), platform::EInOutError);
    // Now the second bond runs from atom 1 to itself, while the first stays valid, so the second
    // alone causes the refusal.
    library.answers["BOND[2]BATOM1"] = "1";
    library.answers["BOND[2]BATOM2"] = "1";
    EXPECT_THROW(ReadStructureAnswers(library.ask()), platform::EInOutError);
}

}  // namespace
