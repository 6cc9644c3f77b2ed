// Every writer of the file dialogs against its reader: what a format can carry comes back unchanged,
// stereo judged by the standard InChIKey; and every reader that refuses a text says which line and why.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "core/formula.h"
#include "core/implicit_hydrogens.h"
#include "exchange/jcamp_exchange.h"
#include "exchange/molfile_exchange.h"
#include "exchange/other_formats.h"
#include "exchange/smiles_reader.h"
#include "exchange/structure_files.h"
#include "platform/errors.h"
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
    // Every single bond beside the C=N bonds of the azine leads to another double bond.
    {"conjugated azine of open geometry", "CC=CC=NN=CC=CC", kOpenDoubleBonds},
    {"dienal of open geometry", "CC=CC=CC=O", kOpenDoubleBonds},
    // A 3-D record without parities or wedges: the configurations of its E double bond and its S
    // centre are in the coordinates alone.
    {"3-D record", "aminopentenoic_acid_3d.mol", kThreeDimensions},
    {"3-D record with a wedge against its geometry", "alanine_3d_wedge_against_geometry.mol", kThreeDimensions},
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
        {"SMD", kEverything,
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

class StructureRoundTrips : public geometry::testing::InChILibraryTest {
protected:
    void SetUp() override {
        InChILibraryTest::SetUp();
        // A folder of each test's own: the suite runs tests side by side.
        folder_ = fs::path(BUILD_FOLDER) / "round-trips" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    // The molecule through the writer and back: formula, standard key, charges and radicals, and
    // isotopes where the writer carries them, unchanged.
    void expectRoundTrip(const Writer& writer, TSimpleMolecule& mol) const {
        mol.DefineConn();
        mol.DetermineFormula();
        const std::string formula = core::FormulaToText(mol.BFormula());
        const std::string key = mol.calculateInChIKey();
        TSimpleMolecule back;
        ASSERT_TRUE(writer.roundTrip(mol, back, folder_)) << back.GetLastError();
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

    fs::path folder_;
};

TEST_F(StructureRoundTrips, EveryWriterGivesBackFormulaChargesIsotopesRadicalsAndStereo) {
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
            expectRoundTrip(writer, mol);
        }
    }
}

// A 3-D record reads by its geometry, as the InChI library and every other reader take it, whatever
// wedge marks its writer added; where a mark gives the other configuration, the record's warnings say so.
TEST_F(StructureRoundTrips, AThreeDimensionalRecordReadsByItsGeometryWhateverItsWedges) {
    struct Case {
        const char* file;
        const char* smiles;  // what its geometry holds
        bool warned;
    };
    const Case cases[] = {
        {"alanine_3d_wedged.mol", "C[C@H](N)C(=O)O", false},
        {"alanine_3d_wedge_against_geometry.mol", "C[C@H](N)C(=O)O", true},
        // A wedge to the middle of three neighbours that the projection leaves in a half-plane, which
        // readers read differently, gives no configuration.
        {"alanine_3d_wedge_in_a_half_plane.mol", "C[C@H](N)C(=O)O", false},
        // The ring's two other atoms drawn in one line with each centre: the wedges the geometry
        // gives go where the InChI library reads them.
        {"cyclopropane_3d_seen_edge_on.mol", "N[C@@H]1C[C@H]1C", false},
    };
    const fs::path data = fs::path(TEST_DATA) / ".." / ".." / "core" / "data";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TSimpleMolecule expected;
        ASSERT_TRUE(exchange::ReadSmiles(c.smiles, expected, true));
        TSimpleMolecule mol;
        ASSERT_TRUE(exchange::ReadMolfile(mol, readFile(data / c.file), nullptr)) << mol.GetLastError();
        EXPECT_EQ(mol.calculateInChIKey(), expected.calculateInChIKey());
        EXPECT_EQ(mol.GetLastError().find("the geometry is taken") != std::string::npos, c.warned) << mol.GetLastError();
    }
}

// Structures as many programs write them: the bonds of aromatic rings as aromatic bonds (type 4),
// whose hydrogens the model counts from a Kekule structure.
TEST_F(StructureRoundTrips, EveryWriterGivesBackStructuresGivenWithAromaticBonds) {
    struct Aromatic {
        const char* what;
        const char* smiles;
        const char* formula;  // with the hydrogens the Kekule structure has
        unsigned needs = 0;
    };
    const Aromatic cases[] = {
        {"benzoic acid", "OC(=O)c1ccccc1", "C7H6O2"},
        {"pyrrole and its NH", "Cc1ccc[nH]1", "C5H7N"},
        {"indole", "c1ccc2[nH]ccc2c1", "C8H7N"},
        {"imidazole", "Cc1nc[nH]c1", "C4H6N2"},
        {"pyridinium", "C[n+]1ccccc1", "C6H8N"},
        {"thiophene and furan", "c1ccsc1-c1ccoc1", "C8H6OS"},
        {"naphthol with an E side chain", "Oc1ccc2ccccc2c1/C=C/C", "C13H12O"},
        {"R centre beside a pyridine", "C[C@H](N)c1ccccn1", "C7H10N2"},
        // Both single bonds beside the double bond lead to ring atoms of three unlike neighbours,
        // which are flat all the same.
        {"dipyridylethene of open geometry", "n1ccccc1C=Cc1ccccn1", "C12H10N2", kOpenDoubleBonds},
    };
    for (const Aromatic& c : cases) {
        TSimpleMolecule given;
        ASSERT_TRUE(exchange::ReadSmiles(c.smiles, given, true)) << c.smiles;
        given.DefineConn();
        given.AllAboutCycles();
        for (std::uint32_t b = 1; b <= given.nBonds(); ++b)
            if (inAromaticRing(given.bonds().GetCyclic(b))) given.bonds().SetBondType(b, kAromaticBond);
        // The open geometry as such programs write it too: a mark on the double bond (a crossed bond)
        // in place of the either bond beside it.
        for (std::uint32_t b = 1; b <= given.nBonds(); ++b) {
            if (given.bonds().GetBondType(b) != kEitherBond) continue;
            given.bonds().SetBondType(b, kSingleBond);
            for (std::uint32_t d = 1; d <= given.nBonds(); ++d)
                for (int end = 1; end <= 2; ++end)
                    if (given.bonds().GetBondType(d) == kDoubleBond &&
                        (given.bonds().GetAtomNumber(d, end) == given.bonds().GetAtomNumber(b, 1) ||
                         given.bonds().GetAtomNumber(d, end) == given.bonds().GetAtomNumber(b, 2)))
                        given.bonds().SetStereo(d, kOpenGeometry);
        }
        given.DefineConn();
        given.DetermineFormula();
        ASSERT_EQ(core::FormulaToText(given.BFormula()), c.formula) << c.what;
        for (const Writer& writer : writers()) {
            if ((c.needs & writer.carries) != c.needs) continue;
            SCOPED_TRACE(std::string(writer.name) + ": " + c.what);
            TSimpleMolecule mol;
            mol.MoleculeCopy(&given);
            expectRoundTrip(writer, mol);
        }
    }
}

// Charged atoms with hydrogens through the writers that name each atom's hydrogens.
TEST_F(StructureRoundTrips, SmdAndJcampKeepTheHydrogensOfChargedAtoms) {
    const char* const cases[] = {"C[NH3+]", "CC(O)=[NH2+]", "C[SH2+]", "C[PH3+]", "c1cc[nH+]cc1"};
    for (const Writer& writer : writers()) {
        if (std::string_view(writer.name) != "SMD" && std::string_view(writer.name) != "JCAMP-CS") continue;
        for (const char* smiles : cases) {
            SCOPED_TRACE(std::string(writer.name) + ": " + smiles);
            TSimpleMolecule mol;
            ASSERT_TRUE(exchange::ReadSmiles(smiles, mol, true));
            expectRoundTrip(writer, mol);
        }
    }
}

// Charged atoms with hydrogens as other programs write them: the valence field counts the bonds
// and the hydrogens, the charge is in "M  CHG" alone.
struct ChargedProbe {
    const char* what;
    const char* formula;  // with the hydrogens the file gives
    unsigned needs;
    const char* tables;  // the counts line to "M  END"
};

const ChargedProbe kChargedProbes[] = {
    {"iminium C=[NH+]C", "C2H6N", 0,
     "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
     "   -1.2990   -0.2500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    0.0000    0.5000    0.0000 N   0  0  0  0  0  4  0  0  0  0  0  0\n"
     "    1.2990   -0.2500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "  1  2  2  0\n"
     "  2  3  1  0\n"
     "M  CHG  1   2   1\n"
     "M  END\n"},
    {"sulfonium C[SH+]C", "C2H7S", 0,
     "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
     "   -1.2990   -0.2500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    0.0000    0.5000    0.0000 S   0  0  0  0  0  3  0  0  0  0  0  0\n"
     "    1.2990   -0.2500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "  1  2  1  0\n"
     "  2  3  1  0\n"
     "M  CHG  1   2   1\n"
     "M  END\n"},
    {"phosphonium C[PH+](C)C", "C3H10P", 0,
     "  4  3  0  0  0  0  0  0  0  0999 V2000\n"
     "   -1.2990   -0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    0.0000    0.0000    0.0000 P   0  0  0  0  0  4  0  0  0  0  0  0\n"
     "    1.2990   -0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    0.0000    1.5000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "  1  2  1  0\n"
     "  2  3  1  0\n"
     "  2  4  1  0\n"
     "M  CHG  1   2   1\n"
     "M  END\n"},
    // An empty valence field: B- takes the valence of carbon, as every common reader takes it.
    {"methylborohydride C[BH3-] with an empty field", "CH6B", 0,
     "  2  1  0  0  0  0  0  0  0  0999 V2000\n"
     "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    1.5000    0.0000    0.0000 B   0  5  0  0  0  0  0  0  0  0  0  0\n"
     "  1  2  1  0  0  0  0\n"
     "M  CHG  1   2  -1\n"
     "M  END\n"},
    {"ammonium C[NH3+]", "CH6N", 0,
     "  2  1  0  0  0  0  0  0  0  0999 V2000\n"
     "   -0.7500    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    0.7500   -0.0000    0.0000 N   0  0  0  0  0  4  0  0  0  0  0  0\n"
     "  1  2  1  0\n"
     "M  CHG  1   2   1\n"
     "M  END\n"},
    {"sulfonium ligands of platinum", "C2H8Cl2PtS2", 0,
     "  7  6  0  0  0  0  0  0  0  0999 V2000\n"
     "    2.2500    0.9279    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    1.5000   -0.3712    0.0000 S   0  0  0  0  0  3  0  0  0  0  0  0\n"
     "    0.0000   -0.3712    0.0000 Pt  0  0  0  0  0  4  0  0  0  0  0  0\n"
     "    0.0000   -1.8712    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    0.0000    1.1288    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0\n"
     "   -1.5000   -0.3712    0.0000 S   0  0  0  0  0  3  0  0  0  0  0  0\n"
     "   -2.2500    0.9279    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "  1  2  1  0\n"
     "  2  3  1  0\n"
     "  3  4  1  0\n"
     "  3  5  1  0\n"
     "  3  6  1  0\n"
     "  6  7  1  0\n"
     "M  CHG  2   2   1   6   1\n"
     "M  END\n"},
    {"phosphonium ligands of palladium", "C4H14Cl2P2Pd", 0,
     "  9  8  0  0  0  0  0  0  0  0999 V2000\n"
     "   -2.2500    1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "   -1.5000    0.0000    0.0000 P   0  0  0  0  0  4  0  0  0  0  0  0\n"
     "   -2.2500   -1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    0.0000    0.0000    0.0000 Pd  0  0  0  0  0  4  0  0  0  0  0  0\n"
     "   -0.0000   -1.5000    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    0.0000    1.5000    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    1.5000   -0.0000    0.0000 P   0  0  0  0  0  4  0  0  0  0  0  0\n"
     "    2.2500    1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    2.2500   -1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "  1  2  1  0\n"
     "  2  3  1  0\n"
     "  2  4  1  0\n"
     "  4  5  1  0\n"
     "  4  6  1  0\n"
     "  4  7  1  0\n"
     "  7  8  1  0\n"
     "  7  9  1  0\n"
     "M  CHG  2   2   1   7   1\n"
     "M  END\n"},
    // Hydrogens that no valency of the model counts (a cation of S counts by its charge, and a
    // radical boron anion's count lands on boron's usual valency): they are kept as atoms.
    {"radical sulfonium C[SH2+]C", "C2H8S", kDoublets,
     "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
     "   -1.2990   -0.2500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    0.0000    0.5000    0.0000 S   0  0  0  0  0  4  0  0  0  0  0  0\n"
     "    1.2990   -0.2500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "  1  2  1  0\n"
     "  2  3  1  0\n"
     "M  CHG  1   2   1\n"
     "M  RAD  1   2   2\n"
     "M  END\n"},
    {"hypervalent sulfonium C[SH3+]C", "C2H9S", 0,
     "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
     "   -1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    0.0000    0.0000    0.0000 S   0  0  0  0  0  5  0  0  0  0  0  0\n"
     "    1.5000   -0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "  1  2  1  0\n"
     "  2  3  1  0\n"
     "M  CHG  1   2   1\n"
     "M  END\n"},
    {"radical boron anion C[BH-]", "CH4B", kDoublets,
     "  2  1  0  0  0  0  0  0  0  0999 V2000\n"
     "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
     "    1.5000    0.0000    0.0000 B   0  0  0  0  0  2  0  0  0  0  0  0\n"
     "  1  2  1  0\n"
     "M  CHG  1   2  -1\n"
     "M  RAD  1   2   2\n"
     "M  END\n"},
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The hydrogens of each atom as other readers take them from its valence field, V2000 or V3000 (the
// field less the valence of the atom's bonds; none for 15 or VAL=-1), or -1 where it has none.
std::vector<int> hydrogensOtherReadersSee(const std::string& text) {
    const std::vector<std::string> lines = linesOf(text);
    std::map<int, int> field, valence;
    const auto addBond = [&](int a1, int a2, int type) {
        valence[a1] += type >= 1 && type <= 3 ? type : 1;
        valence[a2] += type >= 1 && type <= 3 ? type : 1;
    };
    if (lines.at(3).find("V3000") == std::string::npos) {
        const int atoms = std::stoi(lines.at(3).substr(0, 3)), bonds = std::stoi(lines.at(3).substr(3, 3));
        for (int a = 1; a <= atoms; ++a) field[a] = std::stoi(lines.at(static_cast<std::size_t>(3 + a)).substr(48, 3));
        for (int b = 0; b < bonds; ++b) {
            const std::string& line = lines.at(static_cast<std::size_t>(4 + atoms + b));
            addBond(std::stoi(line.substr(0, 3)), std::stoi(line.substr(3, 3)), std::stoi(line.substr(6, 3)));
        }
    } else {
        bool inBonds = false;
        for (const std::string& line : lines) {
            inBonds = line == "M  V30 BEGIN BOND" || (inBonds && line != "M  V30 END BOND");
            std::istringstream words(line.substr(std::min<std::size_t>(7, line.size())));
            std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
            if (line.rfind("M  V30 ", 0) != 0 || w.size() < 4 || !std::isdigit(static_cast<unsigned char>(w[0][0]))) continue;
            if (inBonds) {
                addBond(std::stoi(w[2]), std::stoi(w[3]), std::stoi(w[1]));
                continue;
            }
            field[std::stoi(w[0])] = 0;
            for (const std::string& option : w)
                if (option.rfind("VAL=", 0) == 0)
                    field[std::stoi(w[0])] = std::stoi(option.substr(4)) == -1 ? 15 : std::stoi(option.substr(4));
        }
    }
    std::vector<int> seen;
    for (const auto& [atom, value] : field)
        seen.push_back(value == 0 ? -1 : value == 15 ? 0 : std::max(value - valence[atom], 0));
    return seen;
}

TEST_F(StructureRoundTrips, ChargedAtomsKeepTheirHydrogensThroughEveryWriterAndForOtherReaders) {
    const fs::path folder = fs::path(BUILD_FOLDER) / "charged-round-trips";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const ChargedProbe& probe : kChargedProbes) {
        SCOPED_TRACE(probe.what);
        TSimpleMolecule given;
        ASSERT_TRUE(exchange::ReadMolfile(given, std::string("\n  peer 2D\n\n") + probe.tables, nullptr)) << given.GetLastError();
        given.DefineConn();
        given.DetermineFormula();
        ASSERT_EQ(core::FormulaToText(given.BFormula()), probe.formula);
        const std::string key = given.calculateInChIKey();
        // What other readers take from the molfiles we write: the hydrogens the model has.
        std::string v2000, v3000;
        exchange::WriteMolfileV2000(given, nullptr, false, v2000);
        exchange::WriteMolfileV3000(given, nullptr, false, v3000);
        for (const std::string& text : {v2000, v3000}) {
            const std::vector<int> seen = hydrogensOtherReadersSee(text);
            ASSERT_EQ(seen.size(), given.nAtoms()) << text;
            for (std::uint32_t a = 1; a <= given.nAtoms(); ++a) {
                if (seen[a - 1] >= 0) {
                    EXPECT_EQ(seen[a - 1], given.GetImplicitNH(static_cast<std::int32_t>(a))) << "atom " << a << "\n" << text;
                }
            }
        }
        for (const Writer& writer : writers()) {
            if ((probe.needs & writer.carries) != probe.needs) continue;
            SCOPED_TRACE(writer.name);
            TSimpleMolecule mol;
            mol.MoleculeCopy(&given);
            TSimpleMolecule back;
            ASSERT_TRUE(writer.roundTrip(mol, back, folder)) << back.GetLastError();
            back.DefineConn();
            back.DetermineFormula();
            EXPECT_EQ(core::FormulaToText(back.BFormula()), probe.formula);
            EXPECT_EQ(back.calculateInChIKey(), key);
        }
    }
}

// Other readers find their own Kekule structure for a ring of aromatic bonds and give a charged atom
// there the hydrogens of its charge's default: its valence field says them.
TEST_F(StructureRoundTrips, AChargedAtomOfAnAromaticRingHasItsValenceSaid) {
    TSimpleMolecule mol;
    ASSERT_TRUE(exchange::ReadSmiles("CCC1=C[N+](=O)[C-](C)C=C1", mol, true));
    mol.DefineConn();
    mol.AllAboutCycles();
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (inRing(mol.bonds().GetCyclic(b))) mol.bonds().SetBondType(b, kAromaticBond);
    mol.DefineConn();
    std::string text;
    exchange::WriteMolfileV2000(mol, nullptr, false, text);
    const std::vector<int> seen = hydrogensOtherReadersSee(text);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        if (mol.atoms().GetCharge(a) == 0) continue;
        SCOPED_TRACE(a);
        EXPECT_EQ(seen.at(a - 1), mol.GetImplicitNH(static_cast<std::int32_t>(a))) << text;
    }
}

// Every element of groups 13 to 17, charged -1, 0 and +1, with 0 to 4 hydrogens, alone in a salt, in
// a chain, in a ring and beside an aromatic ring: each writer gives back its charge and its hydrogens, and where a
// molfile gives a valence field other readers take the model's hydrogens from it.
TEST_F(StructureRoundTrips, EveryMainGroupAtomKeepsItsChargeAndHydrogensThroughEveryWriter) {
    const char* const elements[] = {"B",  "C",  "N",  "O",  "F",  "Al", "Si", "P",  "S",  "Cl",
                                    "Ga", "Ge", "As", "Se", "Br", "In", "Sn", "Sb", "Te", "I"};
    const char* const charges[] = {"-", "", "+"};
    // {} stands for the bracket atom; its atom number in the molecule read follows.
    const struct {
        const char* smiles;
        std::uint32_t atom;
    } places[] = {{"[Na+].{}", 2}, {"C{}C", 2}, {"C1CC{}CC1", 4}, {"c1ccccc1{}", 7}};
    int probes = 0;
    for (const char* element : elements)
        for (const char* charge : charges)
            for (int hydrogens = 0; hydrogens <= 4; ++hydrogens)
                for (const auto& place : places) {
                    std::string bracket = std::string("[") + element + (hydrogens > 0 ? "H" : "");
                    if (hydrogens > 1) bracket += std::to_string(hydrogens);
                    bracket += std::string(charge) + "]";
                    std::string smiles = place.smiles;
                    smiles.replace(smiles.find("{}"), 2, bracket);
                    TSimpleMolecule given;
                    try {
                        if (!exchange::ReadSmiles(smiles, given, true)) continue;
                    } catch (const platform::EConvertError&) {
                        continue;  // a count the SMILES reader gives no valency for
                    }
                    given.DefineConn();
                    if (given.GetNH(static_cast<std::int32_t>(place.atom)) != hydrogens) {
                        ADD_FAILURE() << smiles << " is read with other hydrogens";
                        continue;
                    }
                    ++probes;
                    SCOPED_TRACE(smiles);
                    given.DetermineFormula();
                    const std::string formula = core::FormulaToText(given.BFormula());
                    const std::string key = given.calculateInChIKey();
                    std::string v2000, v3000;
                    exchange::WriteMolfileV2000(given, nullptr, false, v2000);
                    exchange::WriteMolfileV3000(given, nullptr, false, v3000);
                    for (const std::string& text : {v2000, v3000}) {
                        const int seen = hydrogensOtherReadersSee(text).at(place.atom - 1);
                        if (seen >= 0) EXPECT_EQ(seen, hydrogens) << text;
                    }
                    // HIN has no hydrogen count and no radicals: its reader gives an atom at least the
                    // hydrogens of its usual valency (of its charge's default), and the writer adds
                    // only atoms; a phosphorus of valence 4 reads as one of 5 whatever its atoms.
                    core::TSingleAtom usual = given.atoms().GetData(place.atom);
                    usual.NV = static_cast<std::uint8_t>(core::TAtomArray::ValencyOfAtom(usual.NA));
                    usual.RL = 0;
                    const bool belowUsual = core::implicitHydrogens(usual, usual.CurrValence) > hydrogens ||
                                            (usual.NA == kPhosphorus && usual.NC == 0 && usual.CurrValence + hydrogens == 4);
                    for (const Writer& writer : writers()) {
                        if (belowUsual && std::string_view(writer.name) == "HIN") continue;
                        SCOPED_TRACE(writer.name);
                        TSimpleMolecule mol, back;
                        mol.MoleculeCopy(&given);
                        ASSERT_TRUE(writer.roundTrip(mol, back, folder_)) << back.GetLastError();
                        back.DefineConn();
                        back.DetermineFormula();
                        EXPECT_EQ(core::FormulaToText(back.BFormula()), formula);
                        EXPECT_EQ(back.calculateInChIKey(), key);
                        EXPECT_EQ(back.atoms().GetCharge(place.atom), given.atoms().GetCharge(place.atom));
                    }
                }
    EXPECT_GT(probes, 700);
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
        // A coordinate no drawing reaches would put every atom of the written molfile on one point.
        {exchange::kHinFormat, "mol 1\natom 1 - C ** - 0 1e308 0 0 0\nendmol 1\n",
         "HIN, line 2: the x coordinate \"1e308\" is beyond any drawing"},
        {exchange::kSmdFormat, ">STRT\n>CT\n1 0 (A2,5I4) (6I4)\nC    4   0   0   0   0\n>CO\n5 (3I12)\n1e308 0 0\n",
         "SMD, line 7: the x coordinate \"1e308\" is beyond any drawing"},
        // What the JCAMP-CS reader could not write back: read as something else, it would be changed unsaid.
        {exchange::kJcampFormat, "##ATOMLIST=\n 1 C 3\n 2 C x\n##END=\n",
         "JCAMP-CS, line 3: the hydrogen count \"x\" is no count"},
        {exchange::kJcampFormat, "##ATOMLIST=\n 1 Qq\n##END=\n", "JCAMP-CS, line 2: \"Qq\" is no element symbol"},
        {exchange::kJcampFormat, "##ATOMLIST=\n 1 ^20.5C\n##END=\n",
         "JCAMP-CS, line 2: the mass number after \"^\" is no whole number"},
        {exchange::kJcampFormat, "##ATOMLIST=\n 1 C\n##RADICAL=\n 7 1\n##END=\n", "JCAMP-CS, line 4: the radical value 7"},
        {exchange::kJcampFormat, "##ATOMLIST=\n 1 C\n##XY_RASTER_FACTOR= -2\n##XY_RASTER=\n 1 10 10\n##END=\n",
         "JCAMP-CS, line 3: the raster factor \"-2\" is below 0"},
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
