#include "geometry/inchi_binding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "core/inchi_requests.h"
#include "core/molecule.h"
#include "core/text_file.h"
#include "geometry/search_indices.h"
#include "geometry/test_hooks.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "tests/geometry/inchi_library_fixture.h"

namespace geometry {
namespace {

using core::TSimpleMolecule;

// ---- molfiles in a few lines: atoms at (x, y) with y up, as the file has it ----

struct Atom {
    std::string symbol;
    double x = 0, y = 0;
    int charge = 0;          // written on an "M  CHG" line
    int massDifference = 0;  // the atom line's field, from the element's rounded average mass
};
struct Bond {
    int a1, a2, type = 1, stereo = 0;
};

std::string molfile(const std::vector<Atom>& atoms, const std::vector<Bond>& bonds,
                    const std::vector<std::string>& properties = {}) {
    std::string text = "case\n  hand-written\n\n";
    char line[128];
    std::snprintf(line, sizeof line, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000\n", atoms.size(), bonds.size());
    text += line;
    std::string charges;
    int charged = 0;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const Atom& a = atoms[i];
        std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s%2d  0  0  0  0  0  0  0  0  0  0  0\n", a.x, a.y, 0.0,
                      a.symbol.c_str(), a.massDifference);
        text += line;
        if (a.charge != 0) {
            std::snprintf(line, sizeof line, " %3zu %3d", i + 1, a.charge);
            charges += line;
            ++charged;
        }
    }
    for (const Bond& b : bonds) {
        std::snprintf(line, sizeof line, "%3d%3d%3d%3d  0  0  0\n", b.a1, b.a2, b.type, b.stereo);
        text += line;
    }
    if (charged > 0) {
        std::snprintf(line, sizeof line, "M  CHG%3d", charged);
        text += line + charges + "\n";
    }
    for (const std::string& p : properties) text += p + "\n";
    return text + "M  END\n";
}

// Read as stored structures are: charges as drawn, hydrogens implicit.
std::unique_ptr<TSimpleMolecule> read(const std::string& text) {
    std::istringstream in(text);
    core::TextReader reader(in);
    auto mol = std::make_unique<TSimpleMolecule>();
    std::string name, comment;
    if (!mol->SDFLoad(reader, name, comment, nullptr, true, nullptr, false))
        throw std::runtime_error("unreadable fixture: " + mol->GetLastError());
    return mol;
}

// A chain of n atoms; with alternating triple bonds (a polyyne) it carries only two hydrogens.
std::unique_ptr<TSimpleMolecule> chain(int n, bool polyyne = false) {
    std::vector<Atom> atoms;
    std::vector<Bond> bonds;
    for (int i = 0; i < n; ++i) {
        atoms.push_back({"C", polyyne ? i * 1.5 : i * 1.3, polyyne || i % 2 == 0 ? 0.0 : 0.75});
        if (i > 0) bonds.push_back({i, i + 1, polyyne && i % 2 == 1 ? 3 : 1});
    }
    auto mol = std::make_unique<TSimpleMolecule>();
    // Built directly: molfiles stop at 999 atoms.
    for (const Atom& a : atoms) {
        core::TSingleAtom atom{};
        core::TAtomArray::AtomZero(atom);
        atom.RX = a.x;
        atom.RY = -a.y;
        mol->atoms().Append(&atom, 1);
    }
    for (const Bond& b : bonds) mol->appendBond(static_cast<std::uint32_t>(b.a1), static_cast<std::uint32_t>(b.a2), b.type);
    mol->DefineConn();
    mol->DetermineFormula();
    return mol;
}

const std::string kEthanol = molfile({{"C", 0, 0}, {"C", 1.3, 0.75}, {"O", 2.6, 0}}, {{1, 2}, {2, 3}});
const std::vector<Atom> kHexagon = {{"C", 0, 1.5},  {"C", 1.299, 0.75},   {"C", 1.299, -0.75},
                                    {"C", 0, -1.5}, {"C", -1.299, -0.75}, {"C", -1.299, 0.75}};
// Alanine with the methyl on a wedge towards the viewer (up) or away from it (down): with the
// amino group upper left and the carboxyl upper right, up is (R), D-alanine, and down (S), L-alanine.
std::string alanine(int wedge) {
    return molfile({{"N", -1.299, 0.75}, {"C", 0, 0}, {"C", 0, -1.5}, {"C", 1.299, 0.75}, {"O", 1.299, 2.25}, {"O", 2.598, 0}},
                   {{1, 2}, {2, 3, 1, wedge}, {2, 4}, {4, 5, 2}, {4, 6}});
}
std::string butene2(bool cis) {
    return molfile({{"C", -0.75, 1.3}, {"C", 0, 0}, {"C", 1.5, 0}, {"C", 2.25, cis ? 1.3 : -1.3}}, {{1, 2}, {2, 3, 2}, {3, 4}});
}

const std::regex kInChIKeyForm("[A-Z]{14}-[A-Z]{10}-[A-Z]");
const std::regex kSubstituteKeyForm("[0-9A-F]{8}-[0-9A-F]{8}-[0-9A-F]{8}0");

// What a caller can see of its molecule after a request.
// The two unique codes as the substitute key writes them.
std::string codesOf(const TSimpleMolecule& m) {
    char codes[18];
    std::snprintf(codes, sizeof codes, "%08X-%08X", static_cast<std::uint32_t>(m.UnC1()), static_cast<std::uint32_t>(m.UnC2()));
    return codes;
}

struct Snapshot {
    std::uint32_t atoms, bonds;
    std::int32_t unc1, unc2;
    float weight;
    std::vector<std::uint32_t> screens;
    std::size_t fragmentCodes;
    std::vector<int> codes;
    explicit Snapshot(const TSimpleMolecule& m)
        : atoms(m.nAtoms()),
          bonds(m.nBonds()),
          unc1(m.UnC1()),
          unc2(m.UnC2()),
          weight(m.MolWeight()),
          fragmentCodes(m.FragmentCodeList().MaxIndex()) {
        for (int w = 1; w <= 5; ++w) screens.push_back(m.GetScreens(w));
        for (std::uint32_t a = 1; a <= m.nAtoms(); ++a) codes.push_back(m.atoms().GetPeriodicPosition(a));
    }
    bool operator==(const Snapshot&) const = default;
};

using InChIBindingTest = testing::InChILibraryTest;

TEST_F(InChIBindingTest, StandardKeysOfSmallMolecules) {
    struct Case {
        const char* name;
        std::string molfile;
        std::string key;
    };
    std::vector<Atom> chloroformD = {{"C", 0, 0}, {"D", 0, 1.3}, {"Cl", 1.3, 0}, {"Cl", -1.3, 0}, {"Cl", 0, -1.3}};
    const Case cases[] = {
        {"ethanol", kEthanol, "LFQSCWFLJHTTHZ-UHFFFAOYSA-N"},
        {"benzene, aromatic bonds", molfile(kHexagon, {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}}),
         "UHOVQNZJYSORNB-UHFFFAOYSA-N"},
        {"benzene, Kekule", molfile(kHexagon, {{1, 2, 2}, {2, 3}, {3, 4, 2}, {4, 5}, {5, 6, 2}, {6, 1}}),
         "UHOVQNZJYSORNB-UHFFFAOYSA-N"},
        {"L-alanine", alanine(6), "QNAYBMKLOCPYGJ-REOHCLBHSA-N"},
        {"D-alanine", alanine(1), "QNAYBMKLOCPYGJ-UWTATZPHSA-N"},
        {"cis-2-butene", butene2(true), "IAQRGUVFOMOMEM-ARJAWSKDSA-N"},
        {"trans-2-butene", butene2(false), "IAQRGUVFOMOMEM-ONEGZZNKSA-N"},
        {"chloroform-d, a deuterium atom", molfile(chloroformD, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}), "HEDRZPFGACZZDS-MICDWDOJSA-N"},
        {"methane-13C, mass given in an isotope line", molfile({{"C"}}, {}, {"M  ISO  1   1  13"}),
         "VNWKTOKETHGBQD-OUBTZVSYSA-N"},
        {"ammonium chloride, hydrogens implicit", molfile({{"N", 0, 0, 1}, {"Cl", 2, 0, -1}}, {}), "NLXLAEXVIDQMFP-UHFFFAOYSA-N"},
        {"ammonium ion", molfile({{"N", 0, 0, 1}}, {}), "QGZKDVFQNNGYKY-UHFFFAOYSA-O"},
        {"hydronium ion", molfile({{"O", 0, 0, 1}}, {}), "XLYOFNOQVPJJNP-UHFFFAOYSA-O"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = read(c.molfile);
        const Snapshot before(*mol);
        EXPECT_EQ(mol->calculateInChIKey(), c.key) << MoleculeToInChI(*mol, false);
        EXPECT_EQ(mol->GetinChIKey(), c.key);
        EXPECT_EQ(Snapshot(*mol), before);
    }
}

TEST_F(InChIBindingTest, FixedHydrogenSwitchGivesTheNonStandardForms) {
    auto mol = read(kEthanol);
    EXPECT_EQ(MoleculeToInChI(*mol, false), "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3");
    EXPECT_EQ(MoleculeToInChI(*mol, true).rfind("InChI=1/C2H6O/c1-2-3/h3H,2H2,1H3", 0), 0u);
    const std::string standard = MoleculeToInChIKey(*mol, false), fixed = MoleculeToInChIKey(*mol, true);
    ASSERT_TRUE(std::regex_match(fixed, kInChIKeyForm)) << fixed;
    EXPECT_EQ(fixed.substr(0, 14), standard.substr(0, 14));
    EXPECT_EQ(standard[23], 'S');
    EXPECT_EQ(fixed[23], 'N');
    EXPECT_EQ(mol->calculateInChI(), "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3");
}

TEST_F(InChIBindingTest, IsotopesAreSentAsMassNumbers) {
    const std::string methane = "VNWKTOKETHGBQD-UHFFFAOYSA-N", methane13C = "VNWKTOKETHGBQD-OUBTZVSYSA-N";
    EXPECT_EQ(InChIKeyOfMolecule(*read(molfile({{"C", 0, 0, 0, 1}}, {})), 400, false), methane13C);
    EXPECT_EQ(InChIKeyOfMolecule(*read(molfile({{"C"}}, {}, {"M  ISO  1   1  13"})), 400, false), methane13C);
    // 37Cl: the rounded average mass of chlorine is 35.
    EXPECT_EQ(MoleculeToInChI(*read(molfile({{"Cl"}}, {}, {"M  ISO  1   1  37"})), false), "InChI=1S/ClH/h1H/i1+2");

    // kNoIsotope is the model's "no isotope given": the natural element, not its nominal isotope.
    auto plain = read(molfile({{"C"}}, {}));
    plain->atoms().SetIzotopDifference(1, core::chem::kNoIsotope);
    EXPECT_EQ(InChIKeyOfMolecule(*plain, 400, false), methane);

    // Deuterium and tritium atoms are hydrogens of mass 2 and 3.
    const std::string deuterated = MoleculeToInChI(*read(molfile({{"C", 0, 0}, {"D", 1.3, 0}}, {{1, 2}})), false);
    const std::string tritiated = MoleculeToInChI(*read(molfile({{"C", 0, 0}, {"T", 1.3, 0}}, {{1, 2}})), false);
    EXPECT_EQ(deuterated, "InChI=1S/CH4/h1H4/i1D");
    EXPECT_EQ(tritiated, "InChI=1S/CH4/h1H4/i1T");
}

TEST_F(InChIBindingTest, OnlyElementsAndPlainBondsAreSentToTheLibrary) {
    struct Case {
        const char* name;
        std::function<void(TSimpleMolecule&)> change;
        bool sent;
    };
    const Case cases[] = {
        {"ethanol as it is", [](TSimpleMolecule&) {}, true},
        {"a code without an element (120)", [](TSimpleMolecule& m) { m.atoms().SetPeriodicPosition(3, 120); }, false},
        {"a pseudo-atom (*)", [](TSimpleMolecule& m) { m.atoms().SetPeriodicPosition(3, 138); }, false},
        {"an R1 atom", [](TSimpleMolecule& m) { m.atoms().SetPeriodicPosition(3, 141); }, false},
        {"an atom list",
         [](TSimpleMolecule& m) { m.atoms().SetSpecial(3, static_cast<std::uint8_t>(m.atoms().GetSpecial(3) | 0x08)); }, false},
        {"a single-or-double bond", [](TSimpleMolecule& m) { m.bonds().SetBondType(2, 5); }, false},
        {"an any bond", [](TSimpleMolecule& m) { m.bonds().SetBondType(2, 8); }, false},
        {"an up wedge", [](TSimpleMolecule& m) { m.bonds().SetBondType(2, 9); }, true},
        {"an either bond", [](TSimpleMolecule& m) { m.bonds().SetBondType(2, 11); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = read(kEthanol);
        c.change(*mol);
        const std::string inchi = InChIOfMolecule(*mol, 400, false);
        const std::string key = InChIKeyOfMolecule(*mol, 400, false);
        if (c.sent) {
            EXPECT_EQ(inchi, "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3");
            EXPECT_EQ(key, "LFQSCWFLJHTTHZ-UHFFFAOYSA-N");
        } else {
            EXPECT_EQ(inchi, "");
            EXPECT_TRUE(std::regex_match(key, kSubstituteKeyForm)) << key;
        }
    }
}

TEST_F(InChIBindingTest, CoordinationBondsAndEitherBondsAsTheLibraryReadsThem) {
    // Ammonia-borane trifluoride drawn with a coordination bond: the InChI of the two molecules.
    auto adduct =
        read(molfile({{"N", 0, 0}, {"B", 1.5, 0}, {"F", 2.25, 1.3}, {"F", 3, 0}, {"F", 2.25, -1.3}}, {{2, 3}, {2, 4}, {2, 5}}));
    const std::string apart = MoleculeToInChI(*adduct, false);
    EXPECT_EQ(apart, "InChI=1S/BF3.H3N/c2-1(3)4;/h;1H3");
    adduct->appendBond(1, 2, core::chem::kCoordinationBond);
    adduct->DefineConn();
    EXPECT_EQ(MoleculeToInChI(*adduct, false), apart);

    // An either bond at an end of a double bond leaves its geometry open.
    const std::string trans = MoleculeToInChI(*read(butene2(false)), false);
    EXPECT_NE(trans.find("/b4-3+"), std::string::npos) << trans;
    const std::string open = MoleculeToInChI(
        *read(molfile({{"C", -0.75, 1.3}, {"C", 0, 0}, {"C", 1.5, 0}, {"C", 2.25, -1.3}}, {{1, 2, 1, 4}, {2, 3, 2}, {3, 4}})),
        false);
    EXPECT_EQ(open, "InChI=1S/C4H8/c1-3-4-2/h3-4H,1-2H3");
}

// Standard keys, as another toolkit computes them from the same molfiles: a double bond gets an E
// or Z layer only where the drawing fixes its geometry. An "either" double bond leaves it open, and
// so does the NH of an imine that the drawing does not hold; a drawn NH, an oxime's OH side and a
// drawn pair of 2-butenes fix it.
TEST_F(InChIBindingTest, DoubleBondGeometryOnlyWhereTheDrawingGivesIt) {
    const std::vector<Atom> butene = {{"C", 0, 0}, {"C", 0.866, 0.5}, {"C", 1.732, 0}, {"C", 2.598, 0.5}};
    const std::vector<Atom> imine = {{"C", 0, 0}, {"C", 0.866, 0.5}, {"N", 1.732, 0}};
    const struct {
        const char* name;
        std::string molfile;
        const char* key;
    } cases[] = {
        {"2-butene drawn either", molfile(butene, {{1, 2}, {2, 3, 2, 3}, {3, 4}}), "IAQRGUVFOMOMEM-UHFFFAOYSA-N"},
        {"ethanimine", molfile(imine, {{1, 2}, {2, 3, 2}}), "MPAYEWNVIPXRDP-UHFFFAOYSA-N"},
        {"ethanimine with its NH drawn",
         molfile({{"C", 0, 0}, {"C", 0.866, 0.5}, {"N", 1.732, 0}, {"H", 2.598, 0.5}}, {{1, 2}, {2, 3, 2}, {3, 4}}),
         "MPAYEWNVIPXRDP-NSCUHMNNSA-N"},
        {"acetaldoxime",
         molfile({{"C", 0, 0}, {"C", 0.866, 0.5}, {"N", 1.732, 0}, {"O", 2.598, 0.5}}, {{1, 2}, {2, 3, 2}, {3, 4}}),
         "FZENGILVLUJGJX-NSCUHMNNSA-N"},
        {"(E)-2-butene",
         molfile({{"C", 0, 0}, {"C", 0.866, 0.5}, {"C", 1.866, 0.5}, {"C", 2.732, 1}}, {{1, 2}, {2, 3, 2}, {3, 4}}),
         "IAQRGUVFOMOMEM-ONEGZZNKSA-N"},
        {"(Z)-2-butene",
         molfile({{"C", 0, 0}, {"C", 0.866, 0.5}, {"C", 1.866, 0.5}, {"C", 2.732, 0}}, {{1, 2}, {2, 3, 2}, {3, 4}}),
         "IAQRGUVFOMOMEM-ARJAWSKDSA-N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = read(c.molfile);
        EXPECT_EQ(MoleculeToInChIKey(*mol, false), c.key) << MoleculeToInChI(*mol, false);
    }

    // A double bond of the model marked either, whatever its drawing, is sent as either.
    auto drawnE = read(cases[4].molfile);
    core::TSingleBond middle = drawnE->bonds().GetData(2);
    middle.BStereo = 3;
    drawnE->bonds().PutData(2, middle);
    EXPECT_EQ(MoleculeToInChIKey(*drawnE, false), "IAQRGUVFOMOMEM-UHFFFAOYSA-N");
}

TEST_F(InChIBindingTest, LibraryKeysWithinTheLimitAndSubstituteKeysAbove) {
    // Polyynes carry two hydrogens, so 400 carbon atoms stay within what the library takes.
    auto within = chain(400, true);
    EXPECT_TRUE(std::regex_match(InChIKeyOfMolecule(*within, 400, false), kInChIKeyForm));
    EXPECT_EQ(InChIOfMolecule(*within, 400, false).rfind("InChI=1S/C400H2/", 0), 0u);

    // Above the limit the molecule's own search indices are computed, in place, and give the key.
    auto above = chain(401, true);
    ASSERT_EQ(above->UnC1(), 0);
    const std::string key = InChIKeyOfMolecule(*above, 400, false);
    EXPECT_TRUE(std::regex_match(key, kSubstituteKeyForm)) << key;
    EXPECT_EQ(key.substr(0, 17), codesOf(*above));
    EXPECT_NE(above->UnC1(), 0);
    EXPECT_EQ(above->nAtoms(), 401u);
    EXPECT_EQ(InChIOfMolecule(*above, 400, false), "");
    EXPECT_TRUE(std::regex_match(InChIKeyOfMolecule(*above, 2000, false), kInChIKeyForm));

    // Through the molecule's own request the stored key is the substitute one, and the indices are
    // the molecule's own.
    auto stored = chain(401, true);
    EXPECT_EQ(stored->calculateInChIKey(), key);
    EXPECT_EQ(stored->GetinChIKey(), key);
    EXPECT_EQ(codesOf(*stored), key.substr(0, 17));
}

TEST_F(InChIBindingTest, ImplicitHydrogensDoNotTakeAMoleculePastTheLibrary) {
    // C341H684 would be 1025 atoms with its hydrogens placed; they go as counts, so 341 atoms are sent.
    auto alkane = chain(341);
    EXPECT_EQ(MoleculeToInChI(*alkane, false).rfind("InChI=1S/C341H684/", 0), 0u);
    EXPECT_TRUE(std::regex_match(InChIKeyOfMolecule(*alkane, 2000, false), kInChIKeyForm));
    auto large = chain(1030);
    EXPECT_EQ(MoleculeToInChI(*large, false), "");
    EXPECT_TRUE(std::regex_match(InChIKeyOfMolecule(*large, 2000, false), kSubstituteKeyForm));
}

TEST_F(InChIBindingTest, SubstituteKeyHoldsTheCodesAndWeightOfTheMolecule) {
    auto mol = chain(401, true);
    TSimpleMolecule indexed;
    indexed.MoleculeCopy(mol.get());
    ASSERT_TRUE(CalculateAllIndeces(indexed));
    const Snapshot expected(indexed);
    const std::string key = SubstituteInChIKey(*mol);
    ASSERT_TRUE(std::regex_match(key, kSubstituteKeyForm)) << key;
    EXPECT_EQ(Snapshot(*mol), expected);  // the indices computed in place, atoms and bonds kept
    EXPECT_EQ(SubstituteInChIKey(*mol), key);
    EXPECT_NE(SubstituteInChIKey(*chain(402, true)), key);
    EXPECT_EQ(key.substr(0, 17), codesOf(indexed));
    const std::uint32_t bits = static_cast<std::uint32_t>(std::stoul(key.substr(18, 8), nullptr, 16));
    float weight;
    std::memcpy(&weight, &bits, sizeof weight);
    EXPECT_NEAR(weight, 401 * 12.011 + 4 * 1.008, 0.01);  // HC#C-...-C#C-CH3: C401H4

    TSimpleMolecule empty;
    EXPECT_EQ(SubstituteInChIKey(empty), "");
    EXPECT_EQ(InChIKeyOfMolecule(empty, 400, false), "");
}

TEST_F(InChIBindingTest, WithoutTheLibrary) {
    const std::string missing = "libinchi-absent.so.1";
    setInChILibraryNames({missing, "libinchi-absent.so"});
    EXPECT_FALSE(LoadInChILibrary());
    EXPECT_EQ(loadedInChILibrary(), "");
    EXPECT_FALSE(CheckInChI("InChI=1S/CH4/h1H4", false).has_value());

    auto mol = read(kEthanol);
    mol->SetinChIKey("LFQSCWFLJHTTHZ-UHFFFAOYSA-N");
    const std::string message = std::to_string(sizeof(void*) * 8) + "-bit library " + missing + " was not found!";
    for (auto request :
         {+[](TSimpleMolecule& m) { (void)m.calculateInChIKey(); }, +[](TSimpleMolecule& m) { (void)m.calculateInChI(); }}) {
        try {
            request(*mol);
            ADD_FAILURE() << "no error";
        } catch (const platform::EInOutError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    EXPECT_EQ(mol->GetinChIKey(), "LFQSCWFLJHTTHZ-UHFFFAOYSA-N");

    try {
        (void)MoleculeToInChI(*mol, false);
        ADD_FAILURE() << "no error";
    } catch (const platform::EInChIException& e) {
        EXPECT_STREQ(e.what(), "InChI library was not loaded");
    }
    EXPECT_THROW((void)MoleculeToInChIKey(*mol, false), platform::EInChIException);
    EXPECT_EQ(MoleculeToInChISafe(*mol, false), "");
    EXPECT_EQ(InChIOfMolecule(*mol, 400, false), "");
    // Without the library a molecule within the limit gets the substitute key as one above it does.
    const std::string key = InChIKeyOfMolecule(*mol, 400, false);
    EXPECT_TRUE(std::regex_match(key, kSubstituteKeyForm)) << key;
    EXPECT_EQ(key.substr(0, 17), codesOf(*mol));
    EXPECT_TRUE(std::regex_match(InChIKeyOfMolecule(*chain(401, true), 400, false), kSubstituteKeyForm));

    // Every request looks again: the library is found once it is there.
    setInChILibraryNames({});
    EXPECT_EQ(mol->calculateInChIKey(), "LFQSCWFLJHTTHZ-UHFFFAOYSA-N");
}

// The library file the system's search finds, for a copy in a program folder of the test's own.
std::filesystem::path systemLibraryFile() {
    for (const char* folder :
         {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib", "/usr/local/lib"}) {
        const std::filesystem::path file = std::filesystem::path(folder) / "libinchi.so.1";
        if (std::filesystem::exists(file)) return file;
    }
    return {};
}

TEST_F(InChIBindingTest, CopyInTheProgramFolderComesFirst) {
    const std::filesystem::path system = systemLibraryFile();
    if (system.empty()) GTEST_SKIP() << "no libinchi.so.1 in the usual folders";
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "inchi_program_folder";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    platform::setProgramFolder(folder);

    std::filesystem::copy_file(system, folder / "libinchi.so.1");
    setInChILibraryNames({});
    ASSERT_TRUE(LoadInChILibrary());
    EXPECT_EQ(loadedInChILibrary(), (folder / "libinchi.so.1").string());
    EXPECT_EQ(read(kEthanol)->calculateInChIKey(), "LFQSCWFLJHTTHZ-UHFFFAOYSA-N");

    // A file of that name that does not load is passed over.
    setInChILibraryNames({});
    std::filesystem::remove(folder / "libinchi.so.1");
    std::ofstream(folder / "libinchi.so.1") << "not a library";
    ASSERT_TRUE(LoadInChILibrary());
    EXPECT_EQ(loadedInChILibrary(), "libinchi.so.1");
    std::filesystem::remove_all(folder);
}

TEST_F(InChIBindingTest, CheckTellsInChIFromOtherText) {
    EXPECT_EQ(CheckInChI("InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3", false), 0);
    EXPECT_EQ(CheckInChI("InChI=1/C2H6O/c1-2-3/h3H,2H2,1H3", false), -1);
    const std::optional<int> prose = CheckInChI("ethanol", false);
    ASSERT_TRUE(prose.has_value());
    EXPECT_GT(*prose, 0);
}

}  // namespace
}  // namespace geometry
