// Stereo judged from outside: the standard InChIKey of a structure read from SMILES, laid out anew
// and saved as a molfile. Each expected key is the standard key of the same SMILES from a reference
// toolkit.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "core/chem_codes.h"
#include "core/molecule.h"
#include "core/text_file.h"
#include "core/wedge_choice.h"
#include "exchange/smiles_reader.h"
#include "geometry/layout/fine_redraw.h"
#include "platform/random.h"
#include "tests/geometry/inchi_library_fixture.h"

namespace {

using core::TSimpleMolecule;

struct KeyCase {
    const char* smiles;
    const char* key;
};

class StereoKeys : public geometry::testing::InChILibraryTest {
protected:
    static std::string keyOf(TSimpleMolecule& mol) {
        mol.DefineConn();
        mol.DetermineFormula();
        return mol.calculateInChIKey();
    }

    static void readSmiles(const char* text, TSimpleMolecule& mol) {
        std::string problem;
        ASSERT_TRUE(exchange::ReadSmiles(text, mol, true, &problem)) << problem;
    }

    static std::string molfileOf(TSimpleMolecule& mol) {
        TSimpleMolecule saved;
        saved.MoleculeCopy(&mol);
        std::ostringstream out;
        core::TextWriter writer(out, core::TextEncoding::Utf8, "\n");
        EXPECT_TRUE(saved.SDFSave(writer, "case", "", nullptr, 999, true)) << saved.GetLastError();
        writer.writeLine("M  END");
        return out.str();
    }

    static void readMolfile(const std::string& text, TSimpleMolecule& mol) {
        std::istringstream in(text);
        core::TextReader reader(in);
        std::string name, comment;
        ASSERT_TRUE(mol.SDFLoad(reader, name, comment, nullptr, false, nullptr, false));
    }

    // The key of the structure, after a molfile round trip, after a new layout, and after a new
    // layout of the molfile read back (its wedges and drawn double bonds are all it has).
    static void expectKeyOnEveryRoad(TSimpleMolecule& mol, const std::string& key) {
        EXPECT_EQ(keyOf(mol), key) << "as read";
        TSimpleMolecule back;
        readMolfile(molfileOf(mol), back);
        EXPECT_EQ(keyOf(back), key) << "after a molfile round trip";
        platform::RandomGenerator random(7);
        geometry::layout::FineRedrawMolecule(mol, random);
        EXPECT_EQ(keyOf(mol), key) << "after a new layout";
        geometry::layout::FineRedrawMolecule(back, random);
        EXPECT_EQ(keyOf(back), key) << "after a new layout of the molfile";
    }

    // The key on every road, then the structure as read and laid out into mol: no two of its atoms
    // closer than half a bond.
    static void expectKeyOnEveryRoadUncrowded(const KeyCase& c, TSimpleMolecule& mol) {
        expectKeyOnEveryRoad(c);
        SCOPED_TRACE(c.smiles);
        readSmiles(c.smiles, mol);
        mol.DefineConn();
        const double mean = mol.AverageBondLength();
        for (std::uint32_t i = 1; i <= mol.nAtoms(); ++i)
            for (std::uint32_t j = i + 1; j <= mol.nAtoms(); ++j)
                EXPECT_GE(mol.interatomicDistance(i, j), mean / 2) << "atoms " << i << " and " << j;
    }

    static void expectKeyOnEveryRoad(const KeyCase& c) {
        SCOPED_TRACE(c.smiles);
        TSimpleMolecule mol;
        readSmiles(c.smiles, mol);
        expectKeyOnEveryRoad(mol, c.key);
    }

    // The key on every road, and after a new layout of the structure as read by the generator
    // seeded alike every time (the one the programs lay out with).
    static void expectKeyOnEveryRoadAndReproducibleLayout(const KeyCase& c) {
        expectKeyOnEveryRoad(c);
        SCOPED_TRACE(c.smiles);
        TSimpleMolecule mol;
        readSmiles(c.smiles, mol);
        geometry::layout::FineRedrawMolecule(mol);
        EXPECT_EQ(keyOf(mol), c.key) << "after a reproducible new layout";
    }
};

// A double bond the text gives no "/" "\" for has no E/Z layer in the key, whatever the drawing
// shows; marked ones keep theirs.
TEST_F(StereoKeys, DoubleBondsKeepWhatTheTextSays) {
    const KeyCase cases[] = {
        {"CC=NO", "FZENGILVLUJGJX-UHFFFAOYSA-N"},  // acetaldoxime
        {"C/C=N/O", "FZENGILVLUJGJX-NSCUHMNNSA-N"},
        {"C/C=N\\O", "FZENGILVLUJGJX-IHWYPQMZSA-N"},
        {"CC(=NNc1ccccc1)c1ccccc1", "CPSCIFXVLXCFIQ-UHFFFAOYSA-N"},  // acetophenone phenylhydrazone
        {"C/C(=N/Nc1ccccc1)c1ccccc1", "CPSCIFXVLXCFIQ-QINSGFPZSA-N"},
        {"C/C(=N\\Nc1ccccc1)c1ccccc1", "CPSCIFXVLXCFIQ-NTCAYCPXSA-N"},
        {"c1ccc(cc1)N=Nc1ccccc1", "DMLAVOWQYNRWNQ-UHFFFAOYSA-N"},  // azobenzene
        {"c1ccc(cc1)/N=N/c1ccccc1", "DMLAVOWQYNRWNQ-BUHFOSPRSA-N"},
        {"c1ccc(cc1)/N=N\\c1ccccc1", "DMLAVOWQYNRWNQ-YPKPFQOOSA-N"},
        {"O=C1CCCCC1=Cc1ccccc1", "VCDPHYIZVFJQCD-UHFFFAOYSA-N"},  // 2-benzylidenecyclohexanone
        {"O=C1CCCC/C1=C/c1ccccc1", "VCDPHYIZVFJQCD-BENRWUELSA-N"},
        {"O=C1CCCC/C1=C\\c1ccccc1", "VCDPHYIZVFJQCD-ZRDIBKRKSA-N"},
        {"C1CCCCC=CCCC1", "UCIYGNATMHQYCT-UHFFFAOYSA-N"},  // cyclodecene
        {"CC(C)=NO", "PXAJQJMDEXJWFB-UHFFFAOYSA-N"},       // no geometry to leave open
        {"C/C=C/C=NO", "UKWWWNDNBRTZFR-AKNWTJOFSA-N"},     // one bond marked, the other open
        // A porphyrin's meso bonds: the InChI moves the double bonds along the macrocycle, so none
        // takes a geometry from the drawing (nor, after a molfile, from the marks the writer left).
        {"c1cc2cc3ccc(cc4ccc(cc5ccc(cc1n2)[nH]5)n4)[nH]3", "RKCAIXNGYQCCAL-UHFFFAOYSA-N"},
        // The C=N of a chelate lies in rings only through the metal, whose bonds the InChI cuts.
        {"C1C[N+]2=CC3=CC=CC=C3O[Cu]24OC5=CC=CC=C5C=[N+]14", "GJGIBOGWHIWJAC-UHFFFAOYSA-L"},
    };
    for (const KeyCase& c : cases) expectKeyOnEveryRoad(c);
}

// A trans double bond in a ring of 8 or more that shares atoms with other rings (fused, bridged,
// spiro) is drawn trans, and a cis one cis; no two atoms are drawn crowded.
TEST_F(StereoKeys, DoubleBondsOfFusedBridgedAndSpiroRingsKeepTheirSides) {
    const KeyCase cases[] = {
        {"C1CCc2ccccc2C/C=C/1", "JGKVJKMLEZEKKH-HNQUOIGGSA-N"},  // (E)-benzocyclooctene
        {"C1CCc2ccccc2C/C=C\\1", "JGKVJKMLEZEKKH-IWQZZHSRSA-N"},
        {"C1CCC2CCC/C=C/CCCC2C1", "XIMKCPBPZCVUJK-OWOJBTEDSA-N"},  // (E)-cyclodecene on a cyclohexane
        {"C1CCC2CCC/C=C\\CCCC2C1", "XIMKCPBPZCVUJK-UPHRSURJSA-N"},
        {"C/C/1=C\\CCC(=C)[C@H]2CC([C@@H]2CC1)(C)C", "NPNUFJAVOOONJE-GFUGXAQUSA-N"},                    // caryophyllene
        {"C[C@H]1CCCC(=O)CCC/C=C/c2cc(O)cc(O)c2C(=O)O1", "MBMQEIFVQACCCH-QBODLPLBSA-N"},                // zearalenone
        {"C[C@H]1CCC/C=C/[C@@H]2C[C@H](O)C[C@H]2[C@H](O)/C=C/C(=O)O1", "KQNZDYYTLMIZCT-KQPMLPITSA-N"},  // brefeldin A
        // Radicicol: a Z and an E double bond in one ring, fused to a benzene and an epoxide.
        {"O=C1O[C@H](C)C[C@@H]2O[C@@H]2/C=C\\C=C\\C(=O)Cc2c1c(Cl)c(O)cc2O", "BRVGOUFBPMAWIB-HBUVGVEXSA-N"},
        // Bridged: a trans double bond in a six-atom bridge across a cyclohexane, no atoms crowded.
        {"C1CC2CCC1CC/C=C/CC2", "KBZFPYLVRBRKLY-OWOJBTEDSA-N"},
        {"C1CC2CCCCC/C=C/C1C2", "VTKQXNCLNIZFLG-GQCTYLIASA-N"},
        {"C1CCCCC/C=C/C12CCCC2", "XCDAZJJMLQVRHT-WEVVVXLNSA-N"},  // spiro
        {"C1CCCCCC/C=C/C12CCC2", "YSHMRSWFGDAYIP-RMKNXTFCSA-N"},
        // Rings too large for the double bond alone to be drawn across: the whole ring is drawn
        // anew, carrying a ring fused on one bond, or on two bonds the large ring takes the short
        // way through.
        {"C1=C/CCCCCCCCCCCCCC2CCCCC2CCCCCCCCCCCCCC/1", "LSUVXINFQLVCRV-OWOJBTEDSA-N"},
        {"C[C@@H]1CC[C@H]2C[C@@H](/C(=C/C=C/C=C/[C@H](C[C@H](C(=O)[C@@H]([C@@H](/C(=C/[C@H](C(=O)C[C@H](OC(=O)"
         "[C@@H]3CCCCN3C(=O)C(=O)[C@@]1(O2)O)[C@H](C)C[C@@H]4CC[C@H]([C@@H](C4)OC)O)C)/C)O)OC)C)C)/C)OC",
         "QFJCIRLUMZQUOT-HPLJOQBZSA-N"},  // rapamycin
        {"O=C(O)[C@@H]2[C@@H](O)C[C@@]3(O)C[C@@H](O)C[C@@H](O)[C@H](O)CC[C@@H](O)C[C@@H](O)CC(=O)O[C@@H](C)[C@H](C)"
         "[C@H](O)[C@@H](C)/C=C/C=C/C=C/C=C/C=C/C=C/C=C/[C@H](O[C@@H]1O[C@H](C)[C@@H](O)[C@H](N)[C@@H]1O)C[C@@H]2O3",
         "APKFDSVGJQXUKY-INPOYWNPSA-N"},  // amphotericin B
    };
    for (const KeyCase& c : cases) {
        TSimpleMolecule mol;
        expectKeyOnEveryRoadUncrowded(c, mol);
    }
}

// Large rings the whole ring must be drawn anew for, which it was not: a ring holding triple bonds,
// which must stay straight, rings with a part fused on a stretch of three bonds or more (an acetonide
// of a 1,4-diol, a para-phenylene), and a ring of many double bonds whose unit polygon bent a double
// bond's end straight as it closed. The ten-membered enediyne's double bond has a fused end: its
// ring neighbour there is the one in the ten-membered ring, not the cyclohexene's other atom, and
// drawn trans the end turns outward, or the fused ring's atom comes onto its ring neighbour's side
// (which one end turns inward hung on where the text began the ring).
TEST_F(StereoKeys, DoubleBondsOfRingsWithTripleBondsOrLongFusionsKeepTheirSides) {
    const KeyCase cases[] = {
        {"O=C1C#CC2=CCCC/C2=C/C#CCC1", "PBIAXMWVMSOWNJ-SDQBBNPISA-N"},
        {"O=C1C#CC2=CCCC/C2=C\\C#CCC1", "PBIAXMWVMSOWNJ-WUXMJOGZSA-N"},
        {"C1=C2/C(=CCCC2)C#CC(=O)CCC#C/1", "PBIAXMWVMSOWNJ-WUXMJOGZSA-N"},
        {"C1CCC/C2=C\\C#CCCC(=O)C#CC2=C1", "UFNGHJLFYMDTKE-MDWZMJQESA-N"},  // fused to a cycloheptene
        // 28-membered pentaene macrolides with three acetonides.
        {"CCCCC[C@H](O)[C@H]1C(=O)O[C@H](C)[C@@H](O)/C(C)=C/C=C/C=C/C=C/C=C/[C@H](O)[C@@H]2C[C@H](OC(C)(C)O2)CC["
         "C@H]3C[C@H](OC(C)(C)O3)C[C@H]4C[C@@H]1OC(C)(C)O4",
         "JVPSTWFLTRUTBD-DWHBXKNPSA-N"},
        {"CCCCC[C@H](O)[C@H]1C(=O)O[C@H](C)[C@@H](O)/C(C)=C/C=C/C=C/C=C/C=C/[C@H](O)[C@@H]2C[C@H](OC(C)(C)O2)CC["
         "C@H]3CC[C@H](OC(C)(C)O3)C[C@H]4C[C@@H]1OC(C)(C)O4",
         "IDQQMHWUDJOEPY-BGEXVRORSA-N"},
        {"CCCCC[C@H](O)[C@H]1C(=O)O[C@H](C)[C@@H](O)/C(C)=C/C=C/C=C/C=C/C=C/[C@H](O)c2ccc(cc2)C[C@H]3C[C@H](OC(C)("
         "C)O3)C[C@H]4C[C@@H]1OC(C)(C)O4",
         "CUSFRPNHNCTLNQ-NAFFEXTNSA-N"},
        // An E and two Z double bonds in a 32-membered ring: closing the polygon bent an end's turn
        // below a clear one, the way it bent hanging on the vertex the trace began at.
        {"C1CCCCCCCC/C=C/CCCCC/C=C\\C/C=C\\CCCCCCCCCCC1", "YESWEQOISIBQLX-FVERSTTFSA-N"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.smiles);
        TSimpleMolecule mol;
        expectKeyOnEveryRoadUncrowded(c, mol);
        const double mean = mol.AverageBondLength();
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
            if (mol.bonds().GetBondType(b) != core::chem::kTripleBond) continue;
            for (int end = 1; end <= 2; ++end) {
                const std::uint32_t a = mol.bonds().GetAtomNumber(b, end);
                ASSERT_EQ(mol.atoms().GetNB(a), 2);
                EXPECT_GT(mol.interatomicDistance(mol.atoms().GetAC(a, 1), mol.atoms().GetAC(a, 2)), 1.9 * mean)
                    << "atom " << a << " of a triple bond drawn bent";
            }
        }
    }
    // The first pentaene macrolide in another atom order, whose polygon closed with an end bent as
    // above. Its pentyl chain is drawn over the polyene (atoms closer than half a bond), as in other
    // orders the key was right in before.
    expectKeyOnEveryRoad(
        {"c1cc2ccc1[C@@H](O)/C=C/C=C/C=C/C=C/C=C(\\C)[C@H](O)[C@@H](C)OC(=O)[C@H]([C@@H](O)CCCCC)[C@H]1OC(C)(C)O[C@@H]("
         "C[C@@H]3C[C@H](C2)OC(C)(C)O3)C1",
         "CUSFRPNHNCTLNQ-NAFFEXTNSA-N"});
}

// A large ring's double bond whose end carries a small ring fused on the large one: the end's
// neighbour in the small ring cannot be turned out of the way, so the large ring turns at the end to
// keep it on the other side of the double bond than the end's ring neighbour, or the InChI library
// reads the two by their order round the end. An avermectin's diene ends on its hexahydrobenzofuran,
// fused on a stretch of the 16-membered ring; a tetrahydrofuran fused over two bonds of a
// 12-membered ring, E and Z, whose ring neighbours one atom order already gave the wanted sides; a
// trans double bond between two tetrahydrofurans, each fused on the bond beside it, where both ends
// cannot turn away from their rings and one ring is mirrored across its bond.
TEST_F(StereoKeys, DoubleBondsExocyclicToARingFusedOnAMacrocycleKeepTheirSides) {
    const KeyCase cases[] = {
        {"CC[C@H](C)[C@@H]1[C@H](CC[C@@]2(O1)C[C@@H]3C[C@H](O2)C/C=C(/[C@H]([C@H](/C=C/C=C/4\\CO[C@H]5[C@@]4([C@@H](C=C("
         "[C@H]5O)C)C(=O)O3)O)C)O[C@H]6C[C@@H]([C@H]([C@@H](O6)C)O[C@H]7C[C@@H]([C@H]([C@@H](O7)C)O)OC)OC)\\C)C",
         "AZSNMRSAGSSBNP-XPNPUAGNSA-N"},
        {"C1CCC/C=C2/CC(CO2)CCCC1", "UEUBFBMTJVOJSA-LCYFTJDESA-N"},
        {"C1CC2CO/C(=C/CCCCCC1)C2", "UEUBFBMTJVOJSA-UKTHLTGXSA-N"},
        {"C1CCCCCC2CCO/C2=C2/OCCC2CCCCC1", "LIWVLGWBDRTNEW-VHEBQXMUSA-N"},
    };
    for (const KeyCase& c : cases) {
        TSimpleMolecule mol;
        expectKeyOnEveryRoadUncrowded(c, mol);
    }
}

// A chain double bond the layout drew with a neighbour on its line (a crowded polymethine between
// triarylmethylium ends): the InChI library reads it as open, so the neighbour is turned off the line.
TEST_F(StereoKeys, ADoubleBondDrawnWithANeighbourInLineKeepsItsConfiguration) {
    expectKeyOnEveryRoad(
        {"c1(N(C)C)ccc(cc1)C(=C1C=CC(C=C1)=[N+](C)C)/C=C(c1sccc1)/C(=C/C(c1ccc(N(C)C)cc1)=C1C=CC(=[N+](C)C)"
         "C=C1)c1sccc1",
         "GNRAIDPVSNZNKK-XOTMQJHLSA-N"});
}

// Every hydrogen written as "[H]": the layout puts them back round their atoms, and at a double
// bond's end with one other neighbour the hydrogen stood on that neighbour's side (a tetramic acid's
// dienyl chain, a kinase inhibitor's oxindole); a marked hydrogen that is its end's only other
// neighbour was left on the bond's line, and the configuration open. The crowded groups' turns and
// swaps, and the crossing search after the hydrogens are back, took a neighbour of a double bond
// across its line (cinnamic acid, a benzylidene norcamphor, a 1,1-diarylbutene), and the lone
// hydrogen's last resort took a cyclooctene's hydrogen from the bond's line to its ring
// neighbour's side.
TEST_F(StereoKeys, HydrogensWrittenAsAtomsKeepTheirDoubleBondsSides) {
    const KeyCase cases[] = {
        {R"([H]OC(=C1/C(=O)N([C@]2([H])O[C@@]([H])(C([H])([H])[H])[C@@]([H])(O[H])C([H])([H])C2([H])[H])[C@@]([H])([C@]([H])(C(=O)N([H])C([H])([H])[H])C([H])([H])[H])C1=O)/C([H])=C([H])/C(=C(\[H])[C@]([H])(C([H])([H])[H])[C@]1([H])O[C@]2(C([H])([H])[H])O[C@]([H])(C([H])=C([H])[C@@]23OC3([H])[H])[C@@]1([H])C([H])([H])[H])C([H])([H])[H])",
         "KVTPRMVXYZKLIG-DKYUWXDKSA-N"},
        {"[O-][N+](c1c([H])c([H])c2c(c1N1C([H])([H])C([H])([H])C([H])([H])[C@@](C(N([H])[H])=O)([H])C1([H])[H])/C(=C(/"
         "c1n([H])c([H])c([H])c1OC([H])([H])[H])[H])C(=O)N2[H])=O",
         "ATUZXWVYAJNCKD-AWPPVZKDSA-N"},
        {"C/C=N/[H]", "MPAYEWNVIPXRDP-NSCUHMNNSA-N"},
        {"[H]/N=C\\c1ccccc1", "AFDMODCXODAXLC-VURMDHGXSA-N"},
        {R"([H]c1c(c([H])c([H])c([H])c1[H])/C(=C(\[H])C(O[H])=O)[H])", "WBYWAXJHAXSJNI-VOTSOKGWSA-N"},
        {R"(C12([H])C([H])(C([H])(C(/C(C1=O)=C(\[H])c1c(c([H])c(c([H])c1[H])[H])[H])([H])C2([H])[H])[H])[H])",
         "CFSBOPMAWIBHLM-JYRVWZFOSA-N"},
        {R"(c1(/C(=C(\C([H])(C([H])([H])[H])[H])[H])c2c([H])c([H])c([H])c([H])c2[H])c(c([H])nc([H])c1[H])[H])",
         "QNESXXZUNJWWJB-UUASQNMZSA-N"},
        {R"(C1(\[H])=C(/[H])C([H])([H])C([H])([H])C([H])([H])C([H])([H])C([H])([H])C1([H])[H])", "URYYVOIYTNXXBN-OWOJBTEDSA-N"},
    };
    for (const KeyCase& c : cases) expectKeyOnEveryRoad(c);
}

// A hydrazone on a template's ring system: the piece cut off the core and laid out on its own keeps
// the E/Z of its double bond.
TEST_F(StereoKeys, DoubleBondsOfPiecesCutOffATemplateCoreKeepTheirSides) {
    expectKeyOnEveryRoad({"CC1(C)[C@@H]2CC[C@@H](/C=N\\NC(N)=S)[C@@H]1C2", "ALBXFLPGBPHGHE-LAZNNKDLSA-N"});
    expectKeyOnEveryRoad({"CC1(C)[C@@H]2CC[C@@H](/C=N/NC(N)=S)[C@@H]1C2", "ALBXFLPGBPHGHE-FBGMLWQPSA-N"});
}

// Chain double bonds on crowded ring systems, where the whole-molecule layout relieves the crowding:
// the relaxation of the whole drawing straightened an oleate's double bond and folded a tiglate onto
// its ester (both neighbours of one end on one side, which the InChI library reads by their order
// round the end), and the turn of a crowded terminal atom put an angelate's methyl on its double
// bond's line.
TEST_F(StereoKeys, ChainDoubleBondsOnCrowdedRingSystemsKeepTheirSides) {
    const KeyCase cases[] = {
        {"CCCCCCCC/C=C\\CCCCCCCC(=O)O[C@H]1CC[C@@]2(C)[C@@H]3CC[C@H]4[C@]5(O)C[C@H](O)[C@@]6(O)[C@@H](CN7C[C@@H](C)CC["
         "C@H]7C6(C)O)[C@]5(O)C[C@@]42O[C@]13O",
         "SNTXNPGDQLMUQP-OAKCOHIBSA-N"},
        {"C1[C@@H](C)CC[C@@H]2C(C)(O)[C@@]3(OC(=O)C)[C@@H]([C@]4([C@@]([C@@H]5[C@@]6(O[C@@]7(O)[C@H]([C@@]6(CC[C@H]7OC("
         "=O)/C(C)=C\\C)C)CC5)C4)(C[C@@H]3O)OC(=O)C)OC(=O)C)CN12",
         "NMUHTUYFFFUBAQ-FWNGHFCGSA-N"},
        {"CC(=O)O[C@]12[C@]([C@@H]3CN4C[C@@H](C)CC[C@H]4C([C@]3([C@H](C1)O)OC(C)=O)(O)C)(C[C@]13[C@H]2CC[C@H]2[C@]3(C)"
         "CC[C@@H]([C@]2(O1)O)OC(=O)/C(C)=C\\C)OC(=O)C",
         "NMUHTUYFFFUBAQ-MKDNTWGQSA-N"},
        {"[C@]12(C)C3CC=C4C5CC(C)([C@H](OC(=O)/C(=C\\C)C)[C@H](OC(=O)/C(=C\\C)C)[C@]5([C@H]([C@H]([C@]4([C@@]3(C)CCC2C(C)"
         "([C@@H](CC1)O[C@H]1C(O[C@H]2OC([C@@H](O)[C@@H](C2O)O)CO)[C@H](O[C@H]2O[C@H](CO)C(O)[C@H]2O)[C@H](C(O1)C(=O)O)"
         "O)C)C)O)O)CO)C",
         "IKGKAFZGBWHFKI-BYCGCPMMSA-N"},
    };
    for (const KeyCase& c : cases) expectKeyOnEveryRoadAndReproducibleLayout(c);
}

// A rifamycin whose ansa ring's rule layout drew the methyl of its amide's double bond inside the
// ring's angle, on the side of the ring neighbour: the ring neighbours read E, as meant, but the
// InChI library reads the methyl against the ring neighbour by their order round the atom, Z. The
// methyl is turned out of the angle.
TEST_F(StereoKeys, ASubstituentOfAMacrocyclesDoubleBondIsDrawnOutsideTheRingsAngle) {
    const KeyCase rifamycin{
        "C1(=O)c2c3c4c(n5c(n4)cc(cc5)C)c4NC(/C(C)=C\\C=C\\[C@@H]([C@@H]([C@H]([C@@H](O)[C@H]([C@H]("
        "OC(C)=O)[C@@H]([C@@H](OC)/C=C/O[C@@]1(C)Oc2c(C)c(c3c4O)O)C)C)C)O)C)=O",
        "NZCRJKRKKOLAOJ-XRCRFVBUSA-N"};
    expectKeyOnEveryRoadAndReproducibleLayout(rifamycin);
}

// Dibutyl butenedioate with its double bond marked "either" (stereo 3): each single bond next to it
// leads to a carbonyl, so the mark stays on the double bond and is written back as it was read.
TEST_F(StereoKeys, AnEitherDoubleBondBetweenTwoCarbonylsKeepsItsMark) {
    const std::string atoms[] = {"C -8.4395 0.4610", "C -7.1482 -0.3022", "C -5.8415 0.4345",  "C -4.5502 -0.3287",
                                 "O -3.2436 0.4081", "C -1.9523 -0.3551", "O -1.9676 -1.8551", "C -0.6457 0.3816",
                                 "C 0.6457 -0.3816", "C 1.9523 0.3551",   "O 1.9676 1.8551",   "O 3.2436 -0.4081",
                                 "C 4.5502 0.3287",  "C 5.8415 -0.4345",  "C 7.1482 0.3022",   "C 8.4395 -0.4610"};
    const int bonds[][4] = {{1, 2, 1, 0},   {2, 3, 1, 0},   {3, 4, 1, 0},   {4, 5, 1, 0},   {5, 6, 1, 0},
                            {6, 7, 2, 0},   {6, 8, 1, 0},   {8, 9, 2, 3},   {9, 10, 1, 0},  {10, 11, 2, 0},
                            {10, 12, 1, 0}, {12, 13, 1, 0}, {13, 14, 1, 0}, {14, 15, 1, 0}, {15, 16, 1, 0}};
    std::string text = "dibutyl butenedioate\n  hand-written\n\n 16 15  0  0  0  0  0  0  0  0999 V2000\n";
    char line[96];
    for (const std::string& atom : atoms) {
        char symbol[4];
        double x, y;
        std::sscanf(atom.c_str(), "%3s %lf %lf", symbol, &x, &y);
        std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n", x, y, 0.0, symbol);
        text += line;
    }
    for (const auto& b : bonds) {
        std::snprintf(line, sizeof line, "%3d%3d%3d%3d\n", b[0], b[1], b[2], b[3]);
        text += line;
    }
    text += "M  END\n";
    TSimpleMolecule mol;
    readMolfile(text, mol);
    EXPECT_NE(molfileOf(mol).find("\n  8  9  2  3"), std::string::npos) << molfileOf(mol);
    expectKeyOnEveryRoad(mol, "JBSLOWBPDRZSMB-UHFFFAOYSA-N");
}

// Wedges that every reader reads the same way: the centres of fused, bridged and spiro ring systems,
// where a wedge between two neighbours drawn within a half-plane reads both ways.
TEST_F(StereoKeys, WedgesAtRingCentresReadOneWay) {
    const KeyCase cases[] = {
        {"CC12[C@H]3CC[C@@H](C1[C@H]4CC[C@@H]2NN4)NN3", "BWELRZOGJBXSCE-ZATVTJCYSA-N"},
        {"CC1(C)[C@H]2CC[C@]1(C)C(=O)C2=O", "VNQXSTWCDUXYEZ-QUBYGPBYSA-N"},  // camphorquinone
        {"O=C1OC(=O)[C@@H]2[C@@H]1[C@@H]1C=C[C@H]2CC1", "YIHKILSPWGDWPR-YWIQKCBGSA-N"},
        {"COC(=O)[C@H]1[C@H]2C[C@H]([C@@H]1C(=O)OC)[C@@H](Br)C2", "OKEVRJRKFBEYKG-LJASKYJCSA-N"},
        {"C[C@@H]1CCC[C@]12CCC(=O)C2", "VIVCLVIANNVRPN-PSASIEDQSA-N"},  // a spiro centre
        {"O[C@@H]1[C@H](O)[C@H]2OC[C@H](O2)[C@H]1O", "TWNIBLMWSKIRAT-GNFDWLABSA-N"},
        // A new layout drew a neighbour of a centre on the ray of another: the drawing is kept.
        {"C[C@@H]1[C@@H]2C[C@@H]3C[C@H]1[C@@H](C)[C@@H](C2)[C@H]3O", "ZRWSLKXMPXMXEQ-DNOVGRLMSA-N"},
    };
    for (const KeyCase& c : cases) expectKeyOnEveryRoad(c);
}

// Centres a new layout draws with the neighbours beside the wedged one in line: the InChI library
// reads such a wedge as no configuration, so the wedge moves to a bond that reads the one it had.
// The last has a ring closure written "C=12", whose "=" is ring 1's bond alone.
TEST_F(StereoKeys, CentresANewLayoutDrawsInLineKeepTheirConfigurations) {
    const KeyCase cases[] = {
        {"CCCCCCCC[C@@H]1C=C2[C@@H]([C@@H]([C@H]1CCO[Si](C3=CC=CC=C3)(C4=CC=CC=C4)C5=CC=CC=C5)C6=C(CC27COC(OC7)(C)C)C(=O)"
         "OC6=O)OCC8=CC=C(C=C8)OC",
         "VYKQSFFTUOWHEL-JXPCCBHOSA-N"},
        {"[C@]12(C[C@H](C[C@@H](O)[C@@]1([C@@H]1[C@H]([C@]3(CC[C@H]([C@@H]4CC(=O)OC4)[C@]3(C[C@H]1O)C)O)CC2)CO)O[C@@H]1O["
         "C@@H](C)[C@@H]([C@@H](O)[C@H]1O)O)O",
         "ZTFGOPUOTATSAL-ZWGUVXOWSA-N"},
        {"C1(C#N)[C@H]2[C@]3(C(C#N)=C(C=1C#N)C#N)C([C@H]1C[C@H]3CC1)=CC1[C@@H]3CCC(C=12)C3", "MGGLDSQEIOLNFE-AXJINJHHSA-N"},
    };
    for (const KeyCase& c : cases) expectKeyOnEveryRoad(c);
}

// A wedge on the middle one of three neighbours, the other two drawn in line: our own reading gives
// the centre a configuration, the InChI library none. wedgeReadAs puts the wedge where the library
// reads the configuration meant.
TEST_F(StereoKeys, AWedgeBetweenNeighboursInLineMovesWhereItReadsAsMeant) {
    const std::string record = R"(CHFClBr
  hand-written

  4  3  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -1.5000    0.0000    0.0000 F   0  0  0  0  0  0  0  0  0  0  0  0
    1.5000    0.0000    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0
    0.0000    1.5000    0.0000 Br  0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
  1  3  1  0
  1  4  1  1
M  END
)";
    TSimpleMolecule mol;
    readMolfile(record, mol);
    mol.DefineConn();
    ASSERT_TRUE(core::wedgeLeavesCentreOpen(mol, 1));
    ASSERT_EQ(core::readParity(mol, 1), 0);
    ASSERT_EQ(keyOf(mol), "YNKZSBSRKWVMEZ-UHFFFAOYSA-N");
    const std::int32_t meant = mol.SingleAtomicDescriptor(1, 3, false);
    ASSERT_NE(meant, 0);
    ASSERT_TRUE(core::wedgeReadAs(mol, 1, meant, 3));
    EXPECT_EQ(mol.bonds().GetBondType(3), core::chem::kSingleBond);
    EXPECT_EQ(core::readParity(mol, 1), meant);
    EXPECT_EQ(keyOf(mol), "YNKZSBSRKWVMEZ-SFOWXEAESA-N");  // (R), as the wedge up to bromine means
    // The other configuration, and a parity no bond can give.
    EXPECT_TRUE(core::wedgeReadAs(mol, 1, 3 - meant, 3));
    EXPECT_EQ(keyOf(mol), "YNKZSBSRKWVMEZ-PVQJCKRUSA-N");
    EXPECT_FALSE(core::wedgeReadAs(mol, 1, 0, 3));
}

// A centre whose three neighbours are drawn within a half-plane, its wedge on the middle one and
// both outer bonds wedges of the neighbouring centres: no bond of it reads clearly, so the drawing
// is spread around it (a neighbour turned to the empty side) and the wedge kept with the
// configuration the InChI library (and Open Babel) reads from the record, the one a new layout gives
// too.
TEST_F(StereoKeys, ACentreWithoutAClearBondIsSpread) {
    const std::string record = R"(half-plane
  hand-written

  8  7  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.7500    1.2990    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0
   -0.7500    1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    2.2500   -1.2990    0.0000 F   0  0  0  0  0  0  0  0  0  0  0  0
    3.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -2.2500    1.2990    0.0000 Br  0  0  0  0  0  0  0  0  0  0  0  0
   -0.7500    2.7990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
  2  1  1  1
  1  3  1  1
  4  1  1  6
  2  5  1  0
  2  6  1  0
  4  7  1  0
  4  8  1  0
M  END
)";
    const std::string key = "LYYSUKKYGRXJTC-WDCZJNDASA-N";
    TSimpleMolecule mol;
    readMolfile(record, mol);
    mol.DefineConn();
    ASSERT_EQ(keyOf(mol), key);
    ASSERT_FALSE(core::wedgeReadsClearly(mol, 1, 2));
    const std::int32_t parity = core::drawnParity(mol, 1);
    ASSERT_NE(parity, 0);
    EXPECT_TRUE(core::moveUnclearWedges(mol));
    ASSERT_TRUE(core::chem::isWedge(mol.bonds().GetBondType(2)));
    for (std::uint32_t b = 1; b <= 3; ++b) EXPECT_TRUE(core::wedgeReadsClearly(mol, 1, b)) << "bond " << b;
    EXPECT_EQ(mol.SingleAtomicDescriptor(1, 2, false), parity);
    expectKeyOnEveryRoad(mol, key);
}

// A 3-D record without parities or wedges: (1R,2S)-ephedrine, its configurations only in z.
TEST_F(StereoKeys, AThreeDimensionalRecordKeepsItsConfigurations) {
    const std::string record = R"(ephedrine
     RDKit          3D

 27 27  0  0  0  0  0  0  0  0999 V2000
   -1.5494   -0.4715    1.2051 C   0  0  0  0  0  0  0  0  0  0  0  0
   -1.2515    0.1555   -0.1594 C   0  0  0  0  0  0  0  0  0  0  0  0
   -2.4470    0.1311   -1.0459 N   0  0  0  0  0  0  0  0  0  0  0  0
   -3.4096    1.1735   -0.7092 C   0  0  0  0  0  0  0  0  0  0  0  0
   -0.0971   -0.5975   -0.8959 C   0  0  0  0  0  0  0  0  0  0  0  0
   -0.0170   -0.1005   -2.2409 O   0  0  0  0  0  0  0  0  0  0  0  0
    1.2553   -0.4335   -0.2381 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.8243   -1.4935    0.4846 C   0  0  0  0  0  0  0  0  0  0  0  0
    3.0599   -1.3411    1.1172 C   0  0  0  0  0  0  0  0  0  0  0  0
    3.7423   -0.1291    1.0344 C   0  0  0  0  0  0  0  0  0  0  0  0
    3.1924    0.9305    0.3164 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.9571    0.7794   -0.3156 C   0  0  0  0  0  0  0  0  0  0  0  0
   -1.8386   -1.5236    1.1057 H   0  0  0  0  0  0  0  0  0  0  0  0
   -2.3594    0.0533    1.7210 H   0  0  0  0  0  0  0  0  0  0  0  0
   -0.6739   -0.4235    1.8604 H   0  0  0  0  0  0  0  0  0  0  0  0
   -0.9464    1.2012   -0.0217 H   0  0  0  0  0  0  0  0  0  0  0  0
   -2.9030   -0.7802   -0.9727 H   0  0  0  0  0  0  0  0  0  0  0  0
   -3.8284    1.0412    0.2923 H   0  0  0  0  0  0  0  0  0  0  0  0
   -4.2397    1.1393   -1.4219 H   0  0  0  0  0  0  0  0  0  0  0  0
   -2.9584    2.1682   -0.7826 H   0  0  0  0  0  0  0  0  0  0  0  0
   -0.3443   -1.6633   -0.9813 H   0  0  0  0  0  0  0  0  0  0  0  0
   -0.9460    0.1215   -2.4595 H   0  0  0  0  0  0  0  0  0  0  0  0
    1.3089   -2.4483    0.5581 H   0  0  0  0  0  0  0  0  0  0  0  0
    3.4920   -2.1701    1.6715 H   0  0  0  0  0  0  0  0  0  0  0  0
    4.7060   -0.0125    1.5228 H   0  0  0  0  0  0  0  0  0  0  0  0
    3.7273    1.8734    0.2412 H   0  0  0  0  0  0  0  0  0  0  0  0
    1.5442    1.6094   -0.8859 H   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
  2  3  1  0
  3  4  1  0
  2  5  1  0
  5  6  1  0
  5  7  1  0
  7  8  2  0
  8  9  1  0
  9 10  2  0
 10 11  1  0
 11 12  2  0
 12  7  1  0
  1 13  1  0
  1 14  1  0
  1 15  1  0
  2 16  1  0
  3 17  1  0
  4 18  1  0
  4 19  1  0
  4 20  1  0
  5 21  1  0
  6 22  1  0
  8 23  1  0
  9 24  1  0
 10 25  1  0
 11 26  1  0
 12 27  1  0
M  END
)";
    TSimpleMolecule mol;
    readMolfile(record, mol);
    // The projection is kept (y as the reader keeps it for a flat file, growing downward).
    EXPECT_DOUBLE_EQ(mol.atoms().GetXCoor(1), -1.5494);
    EXPECT_DOUBLE_EQ(mol.atoms().GetYCoor(1), 0.4715);
    expectKeyOnEveryRoad(mol, "KWGRBVOPPLSCSI-WCBMZHEXSA-N");
}

}  // namespace
