// Stereo judged from outside: the standard InChIKey of a structure read from SMILES, laid out anew
// and saved as a molfile. Each expected key is the standard key of the same SMILES from a reference
// toolkit.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "core/molecule.h"
#include "core/text_file.h"
#include "exchange/smiles_reader.h"
#include "geometry/fine_redraw.h"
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

    // The key of the structure, after a molfile round trip, and after a new layout.
    static void expectKeyOnEveryRoad(TSimpleMolecule& mol, const std::string& key) {
        EXPECT_EQ(keyOf(mol), key) << "as read";
        TSimpleMolecule back;
        readMolfile(molfileOf(mol), back);
        EXPECT_EQ(keyOf(back), key) << "after a molfile round trip";
        platform::RandomGenerator random(7);
        geometry::FineRedrawMolecule(mol, random);
        EXPECT_EQ(keyOf(mol), key) << "after a new layout";
    }

    static void expectKeyOnEveryRoad(const KeyCase& c) {
        SCOPED_TRACE(c.smiles);
        TSimpleMolecule mol;
        readSmiles(c.smiles, mol);
        expectKeyOnEveryRoad(mol, c.key);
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
    };
    for (const KeyCase& c : cases) expectKeyOnEveryRoad(c);
}

// Dibutyl butenedioate with its double bond marked "either" (stereo 3): each single bond next to it
// leads to a carbonyl, so the mark stays on the double bond and is written back as it was read.
TEST_F(StereoKeys, AnEitherDoubleBondBetweenTwoCarbonylsKeepsItsMark) {
    const std::string atoms[] = {"C -8.4395 0.4610", "C -7.1482 -0.3022", "C -5.8415 0.4345", "C -4.5502 -0.3287",
                                 "O -3.2436 0.4081", "C -1.9523 -0.3551", "O -1.9676 -1.8551", "C -0.6457 0.3816",
                                 "C 0.6457 -0.3816", "C 1.9523 0.3551",   "O 1.9676 1.8551",   "O 3.2436 -0.4081",
                                 "C 4.5502 0.3287",  "C 5.8415 -0.4345",  "C 7.1482 0.3022",   "C 8.4395 -0.4610"};
    const int bonds[][4] = {{1, 2, 1, 0},  {2, 3, 1, 0},   {3, 4, 1, 0},   {4, 5, 1, 0},   {5, 6, 1, 0},
                            {6, 7, 2, 0},  {6, 8, 1, 0},   {8, 9, 2, 3},   {9, 10, 1, 0},  {10, 11, 2, 0},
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

}  // namespace
