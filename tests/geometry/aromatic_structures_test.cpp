// Structures drawn with aromatic bonds, as exporters and query files write them, must give what
// their Kekule structures give: formula, weight, hydrogen counts and InChIKey. The expected values
// were worked out by independent chemistry toolkits from the same molfiles.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/inchi_requests.h"
#include "core/molecule.h"
#include "core/text_file.h"
#include "geometry/inchi_binding.h"
#include "platform/program_folder.h"
#include "tests/geometry/inchi_library_fixture.h"

namespace geometry {
namespace {

using core::TSimpleMolecule;

struct Expected {
    const char* name;
    const char* formula;
    double weight;
    std::vector<int> hydrogens;  // of each atom, implicit and drawn
    const char* key;
};

const std::vector<Expected>& expected() {
    static const std::vector<Expected> table = {
        {"benzene", "C6 H6", 78.114, {1, 1, 1, 1, 1, 1}, "UHOVQNZJYSORNB-UHFFFAOYSA-N"},
        {"pyridine", "C5 H5 N", 79.102, {1, 1, 1, 0, 1, 1}, "JUJWROOIHBZHMG-UHFFFAOYSA-N"},
        {"pyrrole", "C4 H5 N", 67.091, {1, 1, 1, 1, 1}, "KAESVJOAVNADME-UHFFFAOYSA-N"},
        {"indole", "C8 H7 N", 117.151, {1, 1, 1, 0, 1, 1, 1, 0, 1}, "SIKJAQJRHWYJAI-UHFFFAOYSA-N"},
        {"imidazole", "C3 H4 N2", 68.079, {1, 1, 1, 1, 0}, "RAXXELZNTBOGNW-UHFFFAOYSA-N"},
        {"furan", "C4 H4 O", 68.075, {1, 1, 1, 0, 1}, "YLQBMQCUIZJEEH-UHFFFAOYSA-N"},
        {"thiophene", "C4 H4 S", 84.143, {1, 1, 1, 0, 1}, "YTPLMLYBLZKORZ-UHFFFAOYSA-N"},
        {"2-pyridone", "C5 H5 N O", 95.101, {0, 0, 1, 1, 1, 1, 1}, "UBQKCCHYAOITMY-UHFFFAOYSA-N"},
        {"uracil", "C4 H4 N2 O2", 112.088, {0, 0, 1, 1, 1, 0, 0, 1}, "ISAKRJDGNUQOIC-UHFFFAOYSA-N"},
        {"caffeine", "C8 H10 N4 O2", 194.194, {3, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 3, 0, 0}, "RYYVLZVUVIJVGH-UHFFFAOYSA-N"},
        {"1,4-naphthoquinone", "C10 H6 O2", 158.156, {0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0}, "FRASJONUBLZVQX-UHFFFAOYSA-N"},
        {"flavone", "C15 H10 O2", 222.243, {0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0}, "VHBFFQKBGNRLFZ-UHFFFAOYSA-N"},
        {"azulene", "C10 H8", 128.174, {1, 1, 1, 0, 1, 1, 1, 0, 1, 1}, "CUFNKYGDVFVPHO-UHFFFAOYSA-N"},
        {"pyridinium", "C5 H6 N", 80.110, {1, 1, 1, 1, 1, 1}, "JUJWROOIHBZHMG-UHFFFAOYSA-O"},
        {"pyrrolide", "C4 H4 N", 66.083, {1, 1, 1, 0, 1}, "KFFMWJLUQMFKOH-UHFFFAOYSA-N"},
        {"tropylium", "C7 H7", 91.133, {1, 1, 1, 1, 1, 1, 1}, "OJOSABWCUVCSTQ-UHFFFAOYSA-N"},
        {"cyclopentadienide", "C5 H5", 65.095, {1, 1, 1, 1, 1}, "SINKOGOPEQSHQD-UHFFFAOYSA-N"},
        {"p-benzoquinone", "C6 H4 O2", 108.096, {0, 0, 1, 1, 0, 0, 1, 1}, "AZQWKYJCGOJGHM-UHFFFAOYSA-N"},
        // The aromatic drawing also fits a macrocycle without NH, C20H12N4, another compound.
        {"porphine", "C20 H14 N4", 310.360, {1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1},
         "RKCAIXNGYQCCAL-CEVVSZFKSA-N"},
    };
    return table;
}

// Every record of an SD file, in file order.
std::vector<std::unique_ptr<TSimpleMolecule>> readAll(const std::string& file, std::vector<std::string>& names) {
    std::ifstream in(std::string(TEST_DATA) + "/" + file, std::ios::binary);
    core::TextReader reader(in);
    std::vector<std::unique_ptr<TSimpleMolecule>> out;
    std::string line;
    while (!reader.atEnd()) {
        auto mol = std::make_unique<TSimpleMolecule>();
        std::string name, comment;
        if (!mol->SDFLoad(reader, name, comment, nullptr, true, nullptr, false))
            throw std::runtime_error(file + ": unreadable record after " + std::to_string(out.size()));
        while (reader.readLine(line) && line != "$$$$") {}
        names.push_back(name);
        out.push_back(std::move(mol));
    }
    return out;
}

std::vector<int> hydrogenCounts(const TSimpleMolecule& mol) {
    std::vector<int> out;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) out.push_back(mol.GetNH(static_cast<std::int32_t>(a)));
    return out;
}

using AromaticStructures = testing::InChILibraryTest;

TEST_F(AromaticStructures, KekuleAndAromaticDrawingsAgree) {
    for (const char* file : {"aromatic_pairs_kekule.sdf", "aromatic_pairs_aromatic.sdf"}) {
        std::vector<std::string> names;
        auto molecules = readAll(file, names);
        ASSERT_EQ(molecules.size(), expected().size()) << file;
        for (std::size_t i = 0; i < molecules.size(); ++i) {
            const Expected& e = expected()[i];
            SCOPED_TRACE(std::string(file) + ": " + e.name);
            ASSERT_EQ(names[i], e.name);
            TSimpleMolecule& mol = *molecules[i];
            std::vector<int> typesBefore;
            for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) typesBefore.push_back(mol.bonds().GetBondType(b));
            EXPECT_EQ(mol.DetermineFormula(), e.formula);
            EXPECT_NEAR(mol.MolWeight(), e.weight, 0.02);
            EXPECT_EQ(hydrogenCounts(mol), e.hydrogens);
            EXPECT_EQ(mol.calculateInChIKey(), e.key) << MoleculeToInChI(mol, false);
            // The caller's drawing stays as it was.
            for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) EXPECT_EQ(mol.bonds().GetBondType(b), typesBefore[b - 1]);
        }
    }
}

}  // namespace
}  // namespace geometry
