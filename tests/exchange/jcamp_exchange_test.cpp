// JCAMP-CS blocks, as the file dialogs and the molecule's own routines write and read them: 3-D
// records and open double bonds come back with their formula and standard InChIKey.
#include "exchange/jcamp_exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "core/formula.h"
#include "core/text_file.h"
#include "exchange/molfile_exchange.h"
#include "exchange/smiles_reader.h"
#include "tests/geometry/inchi_library_fixture.h"

namespace {

using core::TSimpleMolecule;
using namespace core::chem;

// A record of three_d.sdf: 3-D coordinates embedded by a reference toolkit (hydrogens added,
// embedded, force-field minimised, hydrogens removed), with the formula and the standard InChIKey a
// reference toolkit gives them. The last two leave the configuration of their double bond open.
struct Record {
    std::string name, molfile, formula, key;
};

// The value line after "> <FIELD>" (or ">  <FIELD>  (n)") in an SD record.
std::string fieldOf(const std::string& record, const std::string& field) {
    const std::size_t label = record.find("<" + field + ">");
    if (label == std::string::npos) return {};
    const std::size_t start = record.find('\n', label) + 1;
    return record.substr(start, record.find('\n', start) - start);
}

std::vector<Record> threeDimensionalRecords() {
    std::ifstream in(std::string(TEST_DATA) + "/three_d.sdf", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<Record> records;
    for (std::size_t start = 0, end; (end = text.find("$$$$\n", start)) != std::string::npos; start = end + 5) {
        const std::string record = text.substr(start, end - start);
        records.push_back({record.substr(0, record.find('\n')), record.substr(0, record.find("M  END") + 7),
                           fieldOf(record, "FORMULA"), fieldOf(record, "KEY")});
    }
    return records;
}

// A block from another program carries z but no wedge comments: the wedges go, z stays.
void dropWedges(TSimpleMolecule& mol) {
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (isWedge(mol.bonds().GetBondType(b))) mol.bonds().SetBondType(b, kSingleBond);
    mol.DefineConn();
}

bool throughExchange(TSimpleMolecule& mol, TSimpleMolecule& back) {
    std::string text;
    exchange::WriteJcampCS(mol, nullptr, false, text);
    return !text.empty() && exchange::ReadJcampCS(back, text, nullptr);
}

bool throughModel(TSimpleMolecule& mol, TSimpleMolecule& back) {
    std::ostringstream out;
    core::TextWriter writer(out);
    mol.DefineConn();
    mol.JCAMP_Save(writer, "", "", "", "", "(C) test", "", "", 0, "", 0, 0, nullptr, nullptr);
    std::istringstream in(out.str());
    core::TextReader reader(in);
    std::int32_t block = 0, cross = 0;
    return back.JCAMP_Load(reader, block, cross, nullptr, nullptr, nullptr) && back.nAtoms() > 0;
}

struct Road {
    const char* name;
    bool wedgesDropped;
    std::function<bool(TSimpleMolecule&, TSimpleMolecule&)> roundTrip;
};

const Road kRoads[] = {
    {"file dialogs, with wedge comments", false, throughExchange},
    {"file dialogs, z alone", true, throughExchange},
    {"molecule routines, with wedge comments", false, throughModel},
    {"molecule routines, z alone", true, throughModel},
};

class JcampThreeDimensions : public geometry::testing::InChILibraryTest {
protected:
    static std::string formulaOf(TSimpleMolecule& mol) {
        mol.DefineConn();
        mol.DetermineFormula();
        return core::FormulaToText(mol.BFormula());
    }
    static std::string keyOf(TSimpleMolecule& mol) {
        mol.DefineConn();
        mol.DetermineFormula();
        return mol.calculateInChIKey();
    }
};

TEST_F(JcampThreeDimensions, RecordsComeBackWithTheirFormulaAndKey) {
    const std::vector<Record> records = threeDimensionalRecords();
    ASSERT_EQ(records.size(), 8u);
    for (const Record& record : records) {
        for (const Road& road : kRoads) {
            SCOPED_TRACE(record.name + ", " + road.name);
            TSimpleMolecule mol;
            ASSERT_TRUE(exchange::ReadMolfile(mol, record.molfile, nullptr)) << mol.GetLastError();
            ASSERT_EQ(keyOf(mol), record.key);
            if (road.wedgesDropped) dropWedges(mol);
            TSimpleMolecule back;
            ASSERT_TRUE(road.roundTrip(mol, back)) << back.GetLastError();
            EXPECT_EQ(formulaOf(back), record.formula);
            EXPECT_EQ(keyOf(back), record.key);
        }
    }
}

TEST_F(JcampThreeDimensions, ABlockFromElsewhereWithZAloneKeepsItsConfiguration) {
    // The L-alanine record by hand: x, y and z in thousandths on the raster, no wedge comments.
    std::ifstream file(std::string(TEST_DATA) + "/l_alanine_3d.cs", std::ios::binary);
    const std::string block{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    TSimpleMolecule fromExchange;
    ASSERT_TRUE(exchange::ReadJcampCS(fromExchange, block, nullptr)) << fromExchange.GetLastError();
    EXPECT_EQ(keyOf(fromExchange), "QNAYBMKLOCPYGJ-REOHCLBHSA-N");
    std::istringstream in(block);
    core::TextReader reader(in);
    TSimpleMolecule fromModel;
    std::int32_t id = 0, cross = 0;
    ASSERT_TRUE(fromModel.JCAMP_Load(reader, id, cross, nullptr, nullptr, nullptr));
    EXPECT_EQ(keyOf(fromModel), "QNAYBMKLOCPYGJ-REOHCLBHSA-N");
}

// The bonds of aromatic rings become aromatic bonds (type 4), as many programs write them.
void aromatise(TSimpleMolecule& mol) {
    mol.DefineConn();
    mol.AllAboutCycles();
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (inAromaticRing(mol.bonds().GetCyclic(b))) mol.bonds().SetBondType(b, kAromaticBond);
}

// Rings given with aromatic bonds: each row names the hydrogens the model counted from a Kekule
// structure, and both readers give them back (an atom beside the ring with fewer hydrogens than its
// usual valency leaves, too).
TEST_F(JcampThreeDimensions, AromaticBondsKeepTheHydrogensOfTheirRows) {
    const char* const cases[] = {"OC(=O)c1ccccc1", "Cc1ccc[nH]1", "C[n+]1ccccc1", "c1ccc2[nH]ccc2c1"};
    for (const char* smiles : cases) {
        TSimpleMolecule given;
        ASSERT_TRUE(exchange::ReadSmiles(smiles, given, true)) << smiles;
        aromatise(given);
        const std::string formula = formulaOf(given), key = keyOf(given);
        for (const Road& road : kRoads) {
            if (road.wedgesDropped) continue;
            SCOPED_TRACE(std::string(smiles) + ", " + road.name);
            TSimpleMolecule mol, back;
            mol.MoleculeCopy(&given);
            ASSERT_TRUE(road.roundTrip(mol, back)) << back.GetLastError();
            EXPECT_EQ(formulaOf(back), formula);
            EXPECT_EQ(keyOf(back), key);
        }
    }
    // A carbene carbon on a benzene ring: two hydrogens, where its usual valency would give it three.
    TSimpleMolecule carbene;
    ASSERT_TRUE(exchange::ReadSmiles("Cc1ccccc1", carbene, true));
    aromatise(carbene);
    carbene.atoms().SetValency(1, 3);
    const std::string formula = formulaOf(carbene);
    ASSERT_EQ(formula, "C7H7");
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.name);
        TSimpleMolecule mol, back;
        mol.MoleculeCopy(&carbene);
        ASSERT_TRUE(road.roundTrip(mol, back)) << back.GetLastError();
        EXPECT_EQ(formulaOf(back), formula);
    }
}

TEST(JcampDepth, ADoubleBondOutOfThePlaneStaysDouble) {
    const std::string block =
        "##TITLE= ethene\r\n##ATOMLIST=\r\n    1      C      2\r\n    2      C      2\r\n##BONDLIST=\r\n     1     2   D\r\n"
        "##XY_RASTER=\r\n     1     0     0     0\r\n     2   100     0   100\r\n##END=\r\n";
    TSimpleMolecule fromExchange;
    ASSERT_TRUE(exchange::ReadJcampCS(fromExchange, block, nullptr)) << fromExchange.GetLastError();
    std::istringstream in(block);
    core::TextReader reader(in);
    TSimpleMolecule fromModel;
    std::int32_t id = 0, cross = 0;
    ASSERT_TRUE(fromModel.JCAMP_Load(reader, id, cross, nullptr, nullptr, nullptr));
    for (TSimpleMolecule* mol : {&fromExchange, &fromModel}) {
        ASSERT_EQ(mol->nBonds(), 1u);
        EXPECT_EQ(mol->bonds().GetBondType(1), kDoubleBond);
        mol->DefineConn();
        mol->DetermineFormula();
        EXPECT_EQ(core::FormulaToText(mol->BFormula()), "C2H4");
    }
}

// ---- refusals ----

// A block of atom rows, bond rows and further lines, one line each: title on line 1, "##ATOMLIST="
// on line 2, the atoms from line 3 on, then "##BONDLIST=" and the bonds, the rest and "##END=".
std::string jcampBlock(const std::vector<std::string>& atoms, const std::vector<std::string>& bonds,
                       const std::vector<std::string>& rest = {}) {
    std::string text = "##TITLE= case\n##ATOMLIST=\n";
    for (const std::string& atom : atoms) text += atom + "\n";
    text += "##BONDLIST=\n";
    for (const std::string& bond : bonds) text += bond + "\n";
    for (const std::string& line : rest) text += line + "\n";
    return text + "##END=\n";
}

TEST(JcampRefusals, EachFaultIsRefusedAtItsOwnLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string says;
    };
    const std::vector<std::string> co = {"1 C 3", "2 O 1"}, single = {"1 2 S"};
    const Case cases[] = {
        {"unknown bond letter", jcampBlock(co, {"1 2 Q"}), "line 6: the bond type \"Q\" is unknown"},
        {"bond without a type", jcampBlock(co, {"1 2"}), "line 6: the bond has no type letter"},
        {"bond from an atom to itself", jcampBlock(co, {"1 2 S", "2 2 S"}), "line 7: the bond joins atom 2 to itself"},
        {"bond to atom 0", jcampBlock(co, {"0 2 S"}), "line 6: the bond names atom 0, but the block has 2 atoms"},
        {"bond repeated, reported where it repeats", jcampBlock({"1 C", "2 C", "3 C"}, {"1 2 S", "2 1 D", "2 3 S"}),
         "line 8: atoms 2 and 1 are joined again (line 7)"},
        {"charge beyond the range", jcampBlock(co, single, {"##CHARGE=", "+9 1"}),
         "line 8: the charge 9 is beyond the range -7 to 8"},
        // Once read as no charge at all: a number past a billion counted as 0.
        {"charge past any number", jcampBlock(co, single, {"##CHARGE=", "1e10 1"}),
         "line 8: the charge 10000000000 is beyond the range -7 to 8"},
        {"charge for a missing atom", jcampBlock(co, single, {"##CHARGE=", "-1 5"}),
         "line 8: the charge line names atom 5, but the block has 2 atoms"},
        {"radical for a missing atom", jcampBlock(co, single, {"##RADICAL=", "1 3"}), "line 8: the radical line names atom 3"},
        {"stereocentre for a missing atom", jcampBlock(co, single, {"##STEREOCENTER=", "4 R"}),
         "line 8: the stereocentre line names atom 4"},
        {"raster line for a missing atom", jcampBlock(co, single, {"##XY_RASTER=", "1 0 0 0", "2 10 0 0", "3 20 0 0"}),
         "line 10: the raster line names atom 3, but the block has 2 atoms"},
        {"stereo pair of atoms no bond joins", jcampBlock({"1 C", "2 C", "3 C"}, {"1 2 D"}, {"##STEREOPAIR=", "2 3 E"}),
         "line 9: the stereo pair names atoms 2 and 3, which no bond joins"},
        {"raster factor that is not a number",
         jcampBlock(co, single, {"##XY_RASTER_FACTOR= abc", "##XY_RASTER=", "1 0 0 0", "2 10 0 0"}),
         "line 7: the raster factor \"abc\" is not a number"},
        {"raster value beyond any drawing", jcampBlock(co, single, {"##XY_RASTER=", "1 0 0 0", "2 1e303 0 0"}),
         "line 9: the raster's x 1e303 lies beyond any drawing"},
        {"raster value that is not a number", jcampBlock(co, single, {"##XY_RASTER=", "1 0 0 0", "2 10 y 0"}),
         "line 9: the raster's y \"y\" is not a number"},
        {"raster factor that puts an atom beyond any drawing",
         jcampBlock(co, single, {"##XY_RASTER_FACTOR= 1e300", "##XY_RASTER=", "1 0 0 0", "2 10 0 0"}),
         "line 7: the raster factor puts an atom beyond any drawing"},
        {"raster factor that makes a side longer than any drawing",
         jcampBlock(co, single, {"##XY_RASTER_FACTOR= 1", "##XY_RASTER=", "1 -6e8 0 0", "2 6e8 0 0"}),
         "line 7: the raster factor puts an atom beyond any drawing"},
        {"raw raster whose z lies far beyond its drawing", jcampBlock(co, single, {"##XY_RASTER=", "1 0 0 0", "2 1 1 5e8"}),
         "line 9: the raster puts an atom beyond any drawing"},
        {"atom line without an element", jcampBlock({"1 C", "2"}, {}), "line 4: the atom line names no element"},
        {"mass number the atom cannot hold", jcampBlock({"1 ^500C"}, {}),
         "line 3: the mass number 500 is too far from the mass of C"},
        {"text cut after the atom table", "##TITLE= case\n##ATOMLIST=\n1 C 3\n2 O 1\n",
         "line 5: the text ends before its \"##END=\" line"},
        {"text cut inside the bond table", "##TITLE= case\n##ATOMLIST=\n1 C 3\n2 O 1\n##BONDLIST=\n1 2 S\n",
         "line 7: the text ends before its \"##END=\" line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimpleMolecule mol;
        ASSERT_TRUE(exchange::ReadJcampCS(mol, "##ATOMLIST=\n1 N 3\n##END=\n", nullptr));
        EXPECT_FALSE(exchange::ReadJcampCS(mol, c.text, nullptr)) << c.text;
        EXPECT_EQ(mol.nAtoms(), 1u);  // untouched
        EXPECT_NE(mol.GetLastError().find("JCAMP-CS, " + c.says), std::string::npos) << mol.GetLastError();
    }
}

// Whatever drawing the reader takes, the writer's raster holds it: a side past 900 000 units was
// written one raster unit a unit and refused on reading, and so was a z far from a flat drawing.
TEST(JcampRaster, EveryDrawingReadIsWrittenSoThatItReadsBack) {
    struct Case {
        const char* name;
        std::vector<std::string> rest;
    };
    const std::vector<std::string> atoms = {"1 C", "2 C", "3 O"};
    const Case cases[] = {
        {"a side of 980 000 units", {"##XY_RASTER_FACTOR= 10000", "##XY_RASTER=", "1 0 0 0", "2 0 0 0", "3 98 0 0"}},
        {"a side of almost a billion", {"##XY_RASTER_FACTOR= 1", "##XY_RASTER=", "1 -4e8 0 0", "2 5e8 0 0", "3 0 1 0"}},
        {"z far from a small flat drawing", {"##XY_RASTER_FACTOR= 1", "##XY_RASTER=", "1 0 0 0", "2 1 0 0", "3 0 1 9e8"}},
        {"a drawing of one point off the plane", {"##XY_RASTER_FACTOR= 1", "##XY_RASTER=", "1 5 5 -3", "2 5 5 -3", "3 5 5 -3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimpleMolecule mol, back;
        ASSERT_TRUE(exchange::ReadJcampCS(mol, jcampBlock(atoms, {}, c.rest), nullptr)) << mol.GetLastError();
        std::string written;
        exchange::WriteJcampCS(mol, nullptr, false, written);
        ASSERT_TRUE(exchange::ReadJcampCS(back, written, nullptr)) << back.GetLastError() << "\n" << written;
        ASSERT_EQ(back.nAtoms(), mol.nAtoms());
        // The writer puts the drawing's corner at the raster's origin: the distances stay, to a
        // raster unit of the larger side.
        const auto span = [](const TSimpleMolecule& m, double (core::TAtomArray::*get)(std::uint32_t) const) {
            return (m.atoms().*get)(3) - (m.atoms().*get)(1);
        };
        using Get = double (core::TAtomArray::*)(std::uint32_t) const;
        const Get axes[] = {&core::TAtomArray::GetXCoor, &core::TAtomArray::GetYCoor, &core::TAtomArray::GetZCoor};
        double largest = 1;
        for (const Get get : axes) largest = std::max(largest, std::fabs(span(mol, get)));
        for (const Get get : axes) EXPECT_NEAR(span(back, get), span(mol, get), largest / 30000);
    }
}

}  // namespace
