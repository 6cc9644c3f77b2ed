// Every writer of the file dialogs against its reader: what a format can carry comes back unchanged,
// stereo judged by the standard InChIKey; and every reader that refuses a text says which line and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "core/formula.h"
#include "exchange/jcamp_exchange.h"
#include "exchange/molfile_exchange.h"
#include "exchange/other_formats.h"
#include "exchange/smiles_reader.h"
#include "exchange/structure_files.h"
#include "tests/geometry/inchi_library_fixture.h"

namespace {

using core::TSimpleMolecule;
using namespace core::chem;
namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a format may carry besides elements, bonds and charges.
enum Carries : unsigned {
    kIsotopes = 1,
    kDoublets = 2,
    kBiradicals = 4,
    kOpenDoubleBonds = 8,   // a double bond whose configuration is left open
    kThreeDimensions = 16,  // configurations that only z gives
    kEverything = 31
};

struct Probe {
    const char* what;
    const char* smiles;  // or the file of a 3-D record
    unsigned needs;
    int radicalAtom = 0, radical = 0;  // set after reading the SMILES
};

const Probe kProbes[] = {
    {"R centre (L-alanine)", "C[C@H](N)C(=O)O", 0},
    {"E double bond and S centre", "F/C=C/[C@@H](Cl)Br", 0},
    {"charges of a salt", "CC(=O)[O-].C[N+](C)(C)C", 0},
    {"isotopes", "[13CH3][2H]", kIsotopes},
    {"doublet radical", "CC", kDoublets, 1, 1},
    {"biradical", "CC", kBiradicals, 1, 2},
    {"oxime of open geometry", "CC=NO", kOpenDoubleBonds},
    {"hydrazone of open geometry", "CC(C)=CC=NNc1ccccc1", kOpenDoubleBonds},
    {"double bond of open geometry between two carbonyls", "CC(=O)C=CC(=O)C", kOpenDoubleBonds},
    // A 3-D record without parities or wedges: the configurations of its E double bond and its S
    // centre are in the coordinates alone.
    {"3-D record", "aminopentenoic_acid_3d.mol", kThreeDimensions},
};

bool readProbe(const Probe& probe, TSimpleMolecule& mol) {
    if ((probe.needs & kThreeDimensions) != 0)
        return exchange::ReadMolfile(mol, readFile(fs::path(TEST_DATA) / ".." / ".." / "core" / "data" / probe.smiles), nullptr);
    return exchange::ReadSmiles(probe.smiles, mol, true);
}

struct Writer {
    const char* name;
    unsigned carries;
    // Writes the molecule and reads the text back into back; false when either refuses.
    std::function<bool(TSimpleMolecule& mol, TSimpleMolecule& back, const fs::path& folder)> roundTrip;
};

std::vector<Writer> writers() {
    return {
        {"molfile V2000", kEverything,
         [](TSimpleMolecule& mol, TSimpleMolecule& back, const fs::path&) {
             std::string text;
             exchange::WriteMolfileV2000(mol, nullptr, false, text);
             return !text.empty() && exchange::ReadMolfile(back, text, nullptr);
         }},
        {"molfile V3000", kEverything,
         [](TSimpleMolecule& mol, TSimpleMolecule& back, const fs::path&) {
             std::string text;
             exchange::WriteMolfileV3000(mol, nullptr, false, text);
             return !text.empty() && exchange::ReadMolfile(back, text, nullptr);
         }},
        {"SD record spliced in place", kEverything,
         [](TSimpleMolecule& mol, TSimpleMolecule& back, const fs::path& folder) {
             // The middle record of three is loaded, replaced by the molecule and loaded again.
             const fs::path file = folder / "three.sdf";
             std::string neighbour;
             TSimpleMolecule other;
             if (!exchange::ReadSmiles("N", other, true)) return false;
             exchange::WriteMolfileV2000(other, nullptr, false, neighbour);
             std::ofstream(file, std::ios::binary) << neighbour << "$$$$\r\n"
                                                   << neighbour << "> <ID>\r\n7\r\n\r\n$$$$\r\n"
                                                   << neighbour << "$$$$\r\n";
             core::TStringList header;
             TSimpleMolecule loaded;
             return exchange::LoadStructureNumber(file, exchange::kMolfileFormat, 2, loaded, &header) &&
                    exchange::SaveStructureToFile(mol, file, exchange::kMolfileFormat, &header, 2) &&
                    exchange::LoadStructureNumber(file, exchange::kMolfileFormat, 2, back, nullptr) &&
                    readFile(file).find("> <ID>\r\n7\r\n\r\n$$$$\r\n") != std::string::npos;
         }},
        // HIN has no mark for a double bond of open geometry.
        {"HIN", kThreeDimensions,
         [](TSimpleMolecule& mol, TSimpleMolecule& back, const fs::path&) {
             std::string text;
             exchange::WriteHin(mol, false, text);
             return !text.empty() && exchange::ReadHin(back, text);
         }},
        {"SMD", kIsotopes | kDoublets | kOpenDoubleBonds | kThreeDimensions,
         [](TSimpleMolecule& mol, TSimpleMolecule& back, const fs::path&) {
             std::string text;
             exchange::WriteSmd(mol, false, text);
             return !text.empty() && exchange::ReadSmd(back, text);
         }},
        {"JCAMP-CS", kEverything,
         [](TSimpleMolecule& mol, TSimpleMolecule& back, const fs::path&) {
             std::string text;
             exchange::WriteJcampCS(mol, nullptr, false, text);
             return !text.empty() && exchange::ReadJcampCS(back, text, nullptr);
         }},
        {"query structure", kEverything,
         [](TSimpleMolecule& mol, TSimpleMolecule& back, const fs::path&) {
             std::string text;
             exchange::WriteQueryStructure(mol, text);
             return !text.empty() && exchange::ReadQueryStructure(back, text);
         }},
    };
}

class StructureRoundTrips : public geometry::testing::InChILibraryTest {};

TEST_F(StructureRoundTrips, EveryWriterGivesBackFormulaChargesIsotopesRadicalsAndStereo) {
    const fs::path folder = fs::path(BUILD_FOLDER) / "round-trips";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const Writer& writer : writers()) {
        for (const Probe& probe : kProbes) {
            if ((probe.needs & writer.carries) != probe.needs) continue;
            SCOPED_TRACE(std::string(writer.name) + ": " + probe.what);
            TSimpleMolecule mol;
            ASSERT_TRUE(readProbe(probe, mol)) << mol.GetLastError();
            if (probe.radicalAtom != 0) {
                core::TSingleAtom atom = mol.atoms().GetData(probe.radicalAtom);
                atom.RL = static_cast<std::uint8_t>(probe.radical);
                mol.atoms().PutData(probe.radicalAtom, atom);
            }
            mol.DefineConn();
            mol.DetermineFormula();
            const std::string formula = core::FormulaToText(mol.BFormula());
            const std::string key = mol.calculateInChIKey();
            TSimpleMolecule back;
            ASSERT_TRUE(writer.roundTrip(mol, back, folder)) << back.GetLastError();
            back.DefineConn();
            back.DetermineFormula();
            EXPECT_EQ(core::FormulaToText(back.BFormula()), formula);
            EXPECT_EQ(back.calculateInChIKey(), key);
            ASSERT_EQ(back.nAtoms(), mol.nAtoms());
            for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
                SCOPED_TRACE(a);
                EXPECT_EQ(back.atoms().GetCharge(a), mol.atoms().GetCharge(a));
                EXPECT_EQ(back.atoms().GetData(a).RL & kRadicalBits, mol.atoms().GetData(a).RL & kRadicalBits);
                if ((writer.carries & kIsotopes) != 0) {
                    EXPECT_EQ(back.atoms().GetIzotopDifference(a), mol.atoms().GetIzotopDifference(a));
                }
            }
        }
    }
}

// ---- refusals ----

std::string molfile(const std::string& bondLine) {
    // Header lines 1-3, counts on line 4, atoms on 5 and 6: the bond is line 7.
    return "name\n  program\ncomment\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
           "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
           "    1.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n" +
           bondLine + "\nM  END\n";
}

TEST(StructureRefusals, EveryReaderNamesTheLineAndWhatWasWrong) {
    struct Case {
        std::string_view format;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {exchange::kMolfileFormat, molfile("  1  0  1  0"), "line 7: Illegal atom's number in bond definition 0"},
        {exchange::kMolfileFormat, molfile("  1  3  1  0"),
         "line 7: Illegal atom's number in bond definition 3 (the record has 2 atoms)"},
        {exchange::kMolfileFormat, molfile("  1  2  0  0"), "line 7: Illegal bond's type 0"},
        {exchange::kMolfileFormat, molfile("  1  2 12  0"), "line 7: Illegal bond's type 12"},
        {exchange::kMolfileFormat, molfile("  1 x2  1  0"), "line 7: Illegal atom's number in bond definition x2"},
        {exchange::kMolfileFormat, molfile("  1  2  1 up"), "line 7: Illegal stereo bond description up"},
        {exchange::kMolfileFormat, "name\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n", "line 5: Unexpected end of file"},
        {exchange::kHinFormat, "mol 1\natom 1 - C ** - 0 0 0 0 1 2 s\natom 2 - Xq ** - 0 1 0 0 1 1 s\nendmol 1\n",
         "HIN, line 3: \"Xq\" is no element symbol"},
        {exchange::kHinFormat, "mol 1\natom 1 - C ** - 0 0 0 0 1 2 q\nendmol 1\n", "HIN, line 2: the bond letter \"q\""},
        {exchange::kHinFormat, "mol 1\natom 1 - C ** - 0 0 0 0 1 5 s\nendmol 1\n",
         "HIN, line 2: a bond of atom 1 names atom 5, which no atom record defines"},
        {exchange::kHinFormat, "mol 1\natom 1 - C ** - 0 0 0 0 0\n", "HIN, line 3: the text ends before its \"endmol\" line"},
        {exchange::kSmdFormat, ">STRT\n>CT\n1 0 (A2,5I4) (6I4)\nC    x   0   0   0   0\n",
         "SMD, line 4: the hydrogen count \"x\" is not a number"},
        {exchange::kSmdFormat,
         ">STRT\n>CT\n2 1 (A2,5I4) (6I4)\nC    3   0   0   0   0\nO    1   0   0   0   0\n   1   3   1   0\n",
         "SMD, line 6: the bond atom 3 is not a whole number from 1 to 2"},
        {exchange::kSmdFormat, ">STRT\n>CT\n1 0 (A2,5I4) (6I4)\nC    4   0   0   0   0\n>CO\n5 (3I12)\n",
         "SMD, line 7: the text ends before coordinate line 1 of 1"},
        {exchange::kJcampFormat, "##TITLE= none\n##BONDLIST=\n 1 2 S\n##END=\n", "JCAMP-CS, line 4: no atom could be read"},
        {exchange::kJcampFormat, "##ATOMLIST=\n 1 C\n 2 O\n##BONDLIST=\n 1 2 S\n 2 5 S\n##END=\n",
         "JCAMP-CS, line 6: the bond names atom 5, but the block has 2 atoms"},
        {exchange::kQueryStructureFormat, "no stream", "query structure:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSimpleMolecule mol;
        ASSERT_TRUE(exchange::ReadSmiles("CCO", mol, false));
        EXPECT_FALSE(exchange::ReadStructureText(c.format, c.text, mol, nullptr));
        EXPECT_EQ(mol.nAtoms(), 3u);  // untouched
        EXPECT_NE(mol.GetLastError().find(c.message), std::string::npos) << mol.GetLastError();
    }
}

TEST(StructureRefusals, AJcampBlockOfMoreAtomsThanTheReaderHoldsIsRefused) {
    std::string text = "##ATOMLIST=\n";
    for (int a = 1; a <= 1000; ++a) text += std::to_string(a) + " C\n";
    TSimpleMolecule mol;
    EXPECT_FALSE(exchange::ReadJcampCS(mol, text, nullptr));
    EXPECT_NE(mol.GetLastError().find("JCAMP-CS, line 1001: more than 999 atoms"), std::string::npos) << mol.GetLastError();
}

}  // namespace
