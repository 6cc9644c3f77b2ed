#include "exchange/smiles_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/chem_codes.h"
#include "platform/errors.h"

namespace {

using core::TSimpleMolecule;
using namespace core::chem;

// The bond types in bond order, as one string of digits ("11" for 11 is written as "e").
std::string bondTypes(const TSimpleMolecule& mol) {
    std::string types;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const int type = mol.bonds().GetBondType(b);
        types += type == kEitherBond ? 'e' : type == kWedgeUp ? 'u' : type == kWedgeDown ? 'd' : char('0' + type);
    }
    return types;
}

int countBonds(const TSimpleMolecule& mol, int type) {
    int count = 0;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) count += mol.bonds().GetBondType(b) == type;
    return count;
}

TSimpleMolecule& read(TSimpleMolecule& mol, const std::string& text, bool redraw = false) {
    std::string problem;
    EXPECT_TRUE(exchange::ReadSmiles(text, mol, redraw, &problem)) << text << ": " << problem;
    return mol;
}

// Formulas and hydrogen counts agree with a reference toolkit for each of these.
TEST(SmilesReader, ReadsFormulasAndKekuleStructures) {
    struct Case {
        const char* text;
        const char* formula;
        int doubleBonds;
    };
    const Case cases[] = {
        {"CCO ethanol and more words", "C2 H6 O", 0},
        {"c1ccccc1", "C6 H6", 3},
        {"C1CCCCC1", "C6 H12", 0},
        {"C=1CCCCC1", "C6 H10", 1},
        {"C0CCCCC0", "C6 H12", 0},       // ring label 0 is a label like the others
        {"C1CCC2CCCC=12", "C8 H12", 1},  // the "=" is ring 1's bond, not ring 2's too
        {"C(C)(C)C", "C4 H10", 0},
        {"C.C", "C2 H8", 0},
        {"c1cc[nH]c1", "C4 H5 N", 2},
        {"c1ncc[nH]1", "C3 H4 N2", 2},
        {"O=c1cc[nH]cc1", "C5 H5 N O", 3},
        {"c1ccc2[nH]ccc2c1", "C8 H7 N", 4},
        {"c1ccccc1c1ccccc1", "C12 H10", 6},  // the bond between the rings is single
        {"c1cc[n+]([O-])cc1", "C5 H5 N O", 3},
        {"[O-][N+](=O)c1ccccc1", "C6 H5 N O2", 4},
        {"c1ccc[se]1", "C4 H4 Se", 2},
        {"c1ccc2c(c1)oc1ccccc12", "C12 H8 O", 6},
        // Pyrylium's ring alternates through its charged oxygen or sulfur.
        {"c1cc[o+]cc1", "C5 H5 O", 3},
        {"c1cc[s+]cc1", "C5 H5 S", 3},
        {"c1ccc(cc1)-c1cc(-c2ccccc2)[o+]c(-c2ccccc2)c1", "C23 H17 O", 12},
        {"CN(C)c1ccc2nc3ccc(N(C)C)cc3[s+]c2c1", "C16 H18 N3 S", 7},
        // A carbon that already holds C=O or C=N takes no second double bond from its ring.
        {"N=c1[nH]ccs1", "C3 H4 N2 S", 2},
        {"Cc1csc(=O)[nH]1", "C4 H5 N O S", 2},
        {"Cc1ccccc1-c1csc(=N)[nH]1", "C10 H10 N2 S", 5},
        {"O=c1[nH]cccc1", "C5 H5 N O", 3},
        {"O=c1ssc(=Nc2ccccc2)n1-c1ccccc1", "C14 H10 N2 O S2", 8},
        {"CC(=O)Nc1c2sscc-2n(C)c1=O", "C8 H8 N2 O2 S2", 4},
        {"CC(=O)[O-].[Na+]", "C2 H3 Na O2", 1},
        {"C#N", "C H N", 0},
        {"[2H]C([2H])([2H])[2H]", "C H4", 0},
        {"%12", "", 0},  // no atom before the label: an empty structure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSimpleMolecule mol;
        read(mol, c.text);
        EXPECT_EQ(mol.DetermineFormula(), c.formula);
        EXPECT_EQ(countBonds(mol, kDoubleBond), c.doubleBonds);
        EXPECT_EQ(countBonds(mol, kAromaticBond), 0);
    }
}

TEST(SmilesReader, BracketAtomsKeepCountsChargesAndIsotopes) {
    struct Case {
        const char* text;
        int code, charge, isotopeDifference, hydrogens, radical;
    };
    const Case cases[] = {
        {"[13CH4]", kCarbon, 0, 1, 4, 0}, {"[NH4+]", kNitrogen, 1, 0, 4, 0}, {"[Fe+++]", 26, 3, 0, 0, 0},
        {"[Fe+3]", 26, 3, 0, 0, 0},       {"[OH-]", kOxygen, -1, 0, 1, 0},   {"[CH3]", kCarbon, 0, 0, 3, 1},
        {"[CH2]", kCarbon, 0, 0, 2, 0},   {"[C]", kCarbon, 0, 0, 0, 0},  // no "H": no hydrogens
        {"[O]", kOxygen, 0, 0, 0, 0},     {"[2H]", kHydrogen, 0, 1, 0, 1},   {"[Cl-:7]", 17, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSimpleMolecule mol;
        read(mol, c.text);
        ASSERT_EQ(mol.nAtoms(), 1u);
        EXPECT_EQ(mol.atoms().GetPeriodicPosition(1), c.code);
        EXPECT_EQ(mol.atoms().GetCharge(1), c.charge);
        EXPECT_EQ(mol.atoms().GetIzotopDifference(1), c.isotopeDifference);
        EXPECT_EQ(mol.GetImplicitNH(1), c.hydrogens);
        EXPECT_EQ(mol.atoms().GetRadical(1), c.radical);
    }
}

// A bracket's count above what the usual valency leaves: a cation whose charge takes a bond of its
// own, a neutral atom at a higher valency. Counts as RDKit reads the same text.
TEST(SmilesReader, BracketHydrogensBeyondTheUsualValencyAreKept) {
    struct Case {
        const char* text;
        std::uint32_t atom;
        int hydrogens;
        const char* formula;
    };
    const Case cases[] = {
        {"C[PH+](C)C", 2, 1, "C3 H10 P"}, {"[PH+](C)(C)C", 1, 1, "C3 H10 P"}, {"C[AsH+](C)C", 2, 1, "C3 H10 As"},
        {"C[SH](C)C", 2, 1, "C3 H10 S"},  {"C[SeH](C)C", 2, 1, "C3 H10 Se"},  {"C[NH+](C)C", 2, 1, "C3 H10 N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSimpleMolecule mol;
        read(mol, c.text);
        EXPECT_EQ(mol.GetImplicitNH(static_cast<std::int32_t>(c.atom)), c.hydrogens);
        EXPECT_EQ(mol.DetermineFormula(), c.formula);
    }
}

TEST(SmilesReader, TextThatIsNotSmilesLeavesTheMoleculeAlone) {
    struct Case {
        const char* name;
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"stray parenthesis", "C)C", "closes no branch"},
        {"unclosed branch", "CC(C", "not closed"},
        {"fault inside a branch", "C(C?C)C", "unexpected character"},
        {"unknown character", "CC&C", "unexpected character"},
        {"quadruple bond", "C$C", "quadruple"},
        {"open ring label", "C1CCC", "ring label 1"},
        {"percent without two digits", "C%1CC%1", "two digits"},
        {"percent at the end", "CC%", "two digits"},
        {"ring bond onto a bonded atom", "C12CCC12", "bonded twice"},
        {"ring bond onto the chain neighbour", "C1C1", "bonded twice"},
        {"ring bond onto its own atom", "C11", "own atom"},
        {"sixteenth bond", "C(C)(C)(C)(C)(C)(C)(C)(C)(C)(C)(C)(C)(C)(C)(C)C", "more than 15 bonds"},
        {"ninth open label", "C123456789", "open ring labels"},
        {"ring label after a leading branch", "(O)1CC1", "follows no atom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimpleMolecule mol;
        read(mol, "CCO");
        std::string problem;
        EXPECT_FALSE(exchange::ReadSmiles(c.text, mol, false, &problem));
        EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        EXPECT_EQ(mol.DetermineFormula(), "C2 H6 O");
    }
}

TEST(SmilesReader, AtomTokensThatCannotBeReadRaise) {
    for (const char* text : {"Q", "CH4", "[Xx]", "[C", "[C+9]", "[C-8]", "[999C]", "[CH9]", "[C@TH1]", "[C+-]", "[C:]"}) {
        SCOPED_TRACE(text);
        TSimpleMolecule mol;
        read(mol, "CCO");
        EXPECT_THROW(static_cast<void>(exchange::ReadSmiles(text, mol, false)), platform::EConvertError);
        EXPECT_EQ(mol.DetermineFormula(), "C2 H6 O");
    }
}

TEST(SmilesReader, OpenDoubleBondGeometryGetsAnEitherBondAndMarkedGeometryIsDrawn) {
    struct Case {
        const char* text;
        int eitherBonds;
        int ez;  // AnalizeZE of the first double bond: 1 Z, 2 E, 0 none
    };
    const Case cases[] = {
        {"CC=CC", 1, 0},     {"C=CC", 0, 0},  // a terminal =CH2 has no geometry
        {"CC(C)=C", 0, 0},   {"F/C=C/F", 0, 2},       {"F/C=C\\F", 0, 1},
        {"C(/F)=C/F", 0, 1}, {"CC/C=C/C=C\\C", 0, 2}, {"C1CC=CCC1", 0, 0},  // a ring double bond
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSimpleMolecule mol;
        read(mol, c.text);
        EXPECT_EQ(countBonds(mol, kEitherBond), c.eitherBonds) << bondTypes(mol);
        if (c.ez == 0) continue;
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
            if (mol.bonds().GetBondType(b) != kDoubleBond) continue;
            std::uint16_t ez = 0;
            mol.AnalizeZE(static_cast<std::uint16_t>(b), ez);
            EXPECT_EQ(ez, c.ez);
            break;
        }
    }
}

// Descriptors from a reference toolkit; the ring cases put a ring closure at the centre, whose
// place in the neighbour order is that of its digit.
TEST(SmilesReader, ChiralityMarksGiveTheirDescriptors) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::uint32_t, int>> descriptors;  // atom, 1 R or 2 S
    };
    const Case cases[] = {
        {"C[C@H](N)O", {{2, 1}}},
        {"C[C@@H](N)O", {{2, 2}}},
        {"N[C@@H](C)C(=O)O", {{2, 2}}},
        {"N[C@H](C)C(=O)O", {{2, 1}}},
        {"[C@@H](N)(C)C(=O)O", {{1, 1}}},
        {"C[C@](F)(Cl)Br", {{2, 2}}},
        {"C[C@H]1CCCCO1", {{2, 2}}},
        {"C[C@@H]1CCCCO1", {{2, 1}}},
        {"F[C@H](Cl)[C@@H](Cl)F", {{2, 1}, {4, 1}}},
        {"N1CC[C@@H]2CCC[C@H]12", {{4, 2}, {8, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSimpleMolecule mol;
        read(mol, c.text);
        mol.CalculateStereo();
        for (const auto& [atom, descriptor] : c.descriptors) EXPECT_EQ(mol.atoms().GetStereo(atom), descriptor) << atom;
    }
}

// Pyrazole's [nH] need not fit the first Kekule structure found (its other nitrogen may take the
// hydrogen): the one that fits it is taken, the hydrogen stays implicit, and the stereocentre keeps
// its descriptor.
TEST(SmilesReader, AWrittenRingHydrogenChoosesTheKekuleStructure) {
    for (const auto& [text, descriptor] : {std::pair{"C[C@H](O)c1cn[nH]c1", 2}, std::pair{"C[C@@H](O)c1cn[nH]c1", 1},
                                           std::pair{"C[C@H](O)c1c[nH]nc1", 2}, std::pair{"C[C@@H](O)c1c[nH]nc1", 1}}) {
        SCOPED_TRACE(text);
        TSimpleMolecule mol;
        read(mol, text);
        EXPECT_EQ(mol.DetermineFormula(), "C5 H8 N2 O");
        ASSERT_EQ(mol.nAtoms(), 8u);
        const std::uint32_t nh = std::string_view(text).find("n[nH]") != std::string_view::npos ? 8 : 6;
        EXPECT_EQ(mol.GetNH(static_cast<std::int32_t>(nh)), 1);
        mol.CalculateStereo();
        EXPECT_EQ(mol.atoms().GetStereo(2), descriptor);
    }
}

// A [nH] on a nitrogen with three ring bonds leaves its rings no Kekule structure: the reading goes
// on with a carbon taking a hydrogen more and a warning, and the stereocentre keeps its descriptor.
TEST(SmilesReader, AWrittenHydrogenThatLeavesNoKekuleStructureKeepsTheCentre) {
    for (const auto& [text, descriptor] : {std::pair{"C[C@H](O)c1cc2ccc[nH]2c1", 2}, std::pair{"C[C@@H](O)c1cc2ccc[nH]2c1", 1}}) {
        SCOPED_TRACE(text);
        TSimpleMolecule mol;
        read(mol, text);
        EXPECT_NE(mol.GetLastError().find("takes one hydrogen more"), std::string::npos);
        EXPECT_EQ(mol.GetNH(10), 1);  // the written hydrogen stays
        mol.CalculateStereo();
        EXPECT_EQ(mol.atoms().GetStereo(2), descriptor);
    }
}

// A SMILES's hydrogens are final: a bracket atom has what it writes, and an aromatic atom outside
// brackets none beyond what its valence leaves once the structure is Kekule, so a bare n with two
// ring bonds takes a double bond wherever the rings can give it one. Formulas: a reference toolkit's.
TEST(SmilesReader, WrittenHydrogensAreFinal) {
    const std::pair<const char*, const char*> cases[] = {
        {"Cn1nc2ncsc2n1", "C4 H4 N4 S"},  // 2-methyltriazolothiazole: no hydrogen on a bare n
        {"c1nc2nn[nH]c2s1", "C3 H2 N4 S"},
        {"c1nc2[nH]nnc2o1", "C3 H2 N4 O"},
        {"c1nsc2[nH]nnc12", "C3 H2 N4 S"},
        {"c1noc2[nH]nnc12", "C3 H2 N4 O"},
        {"c1nc2ccc3[nH]nnc3c2s1", "C7 H4 N4 S"},
        {"Nc1nc2nn[nH]c2s1", "C3 H3 N5 S"},
        {"c1ccc(-n2nc3ncsc3n2)cc1", "C9 H6 N4 S"},
        {"C1=Cc2cc3ccc(cc4ccc(cc5nc(cc1n2)C=C5)[nH]4)nc3", "C21 H14 N4"},  // a six-membered ring in a porphyrin's circuit
    };
    for (const auto& [text, formula] : cases) {
        SCOPED_TRACE(text);
        TSimpleMolecule mol;
        read(mol, text);
        EXPECT_EQ(mol.DetermineFormula(), formula);
        EXPECT_EQ(mol.GetLastError(), "");
        EXPECT_EQ(countBonds(mol, kAromaticBond), 0);
    }
}

// Where the text allows no Kekule structure, the fewest atoms take a hydrogen more, a nitrogen
// before a carbon and an unwritten count before a written one, and the warnings name them.
TEST(SmilesReader, AromaticRingsWithoutAKekuleStructureTakeTheFewestHydrogensAndSaySo) {
    struct Case {
        const char* text;
        const char* formula;
        const char* warning;
    };
    const Case cases[] = {
        {"n1cccc1", "C4 H5 N", "line 1: atom 1 takes one hydrogen more"},          // pyrrole
        {"c1ccc2c(c1)ccn2", "C8 H7 N", "line 1: atom 9 takes one hydrogen more"},  // indole
        {"c1cccc1", "C5 H6", "line 1: atom "},                                     // cyclopentadiene
        {"[n]1cccc1", "C4 H5 N", "line 1: atom "},                                 // a written count stays: 2H-pyrrole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSimpleMolecule mol;
        read(mol, c.text);
        EXPECT_EQ(mol.DetermineFormula(), c.formula);
        EXPECT_EQ(mol.GetLastError().rfind(c.warning, 0), 0u) << mol.GetLastError();
        EXPECT_EQ(countBonds(mol, kAromaticBond), 0);
    }
    TSimpleMolecule written;
    read(written, "[n]1cccc1");
    EXPECT_EQ(written.GetNH(1), 0);
}

}  // namespace
