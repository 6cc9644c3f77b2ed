// The path fingerprint as the fragment search's prefilter: it never rejects a structure that holds
// the query, and its branch and ring features reject what paths alone let through.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "exchange/smiles_reader.h"
#include "geometry/edited_molecule.h"
#include "geometry/path_fingerprint.h"
#include "geometry/search_indices.h"
#include "tests/geometry/search_test_support.h"

namespace geometry {
namespace {

std::unique_ptr<core::TSimpleMolecule> fromSmiles(const std::string& smiles) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    std::string problem;
    EXPECT_TRUE(exchange::ReadSmiles(smiles, *mol, false, &problem)) << smiles << ": " << problem;
    mol->DefineConn();
    mol->AllAboutCycles();
    return mol;
}

std::unique_ptr<TEditedMolecule> preparedQuery(const core::TSimpleMolecule& drawn) {
    auto query = std::make_unique<TEditedMolecule>();
    query->SetIsQuery(true);
    core::TSimpleMolecule copy;
    copy.MoleculeCopy(&drawn);
    query->CalculateAllIndeces(copy);
    EXPECT_TRUE(canSearchWith(query->PrepareQuery(&copy, true)));
    return query;
}

// The structure's fingerprint as the formula index makes it: the molecule normalised by the query.
PathFingerprint structurePrint(const TEditedMolecule& query, const core::TSimpleMolecule& structure) {
    core::TSimpleMolecule normalized;
    normalized.MoleculeCopy(&structure);
    query.normalizeForSearch(normalized);
    return PathFingerprinter().structure(normalized);
}

// Every structure of the fixtures, and ring queries of every kind the features see (fused, bridged,
// spiro, aromatic and not, rings with substituents), matched against every structure: wherever the
// search finds the query, the structure's fingerprint holds the query's.
TEST(PathFingerprint, NeverRejectsAStructureThatHoldsTheQuery) {
    std::vector<std::unique_ptr<core::TSimpleMolecule>> structures;
    for (const char* file : {"/screens_fixture.sdf", "/fragment_search_fixture.sdf"})
        for (auto& s : testing::loadSdFile(std::string(TEST_DATA) + file)) {
            CalculateAllIndeces(*s.mol);
            structures.push_back(std::move(s.mol));
        }
    for (const char* smiles :
         {"c1ccc2ccccc2c1", "c1ccc2[nH]ccc2c1", "c1ccc2ncccc2c1", "OC1CCCCC1", "C1CCC2CCCCC2C1", "C1CC2CCC1C2",
          "C1CCC2(CC1)CCCC2", "CC(C)C", "O=C1CCCCC1", "c1ccoc1", "Cc1ccc(O)cc1", "C1CC2CC1C=C2", "c1ccc(cc1)-c1ccccc1",
          "OC1COC(O)C(O)C1O", "C1CC1C1CC1", "CC12CCC3C(CCC4=CC(=O)CCC34C)C1CCC2O",
          // the same rings numbered the other way round
          "o1cccc1", "n1cccc2ccccc12", "C1CCC(O)CC1", "Oc1ccc(C)cc1", "Cc1ccoc1", "o1ccc(C)c1", "O=C1CCCN1", "N1CCCC1=O",
          "Clc1cccnc1", "n1cccc(Cl)c1", "C1=CC(=O)NC=C1", "O=C1NC=CC=C1"})
        structures.push_back(fromSmiles(smiles));

    int hits = 0;
    for (std::size_t q = 0; q < structures.size(); ++q) {
        const auto query = preparedQuery(*structures[q]);
        const PathFingerprint queryPrint = PathFingerprinter().query(*query);
        for (std::size_t s = 0; s < structures.size(); ++s) {
            if (!query->FragmentSearch(structures[s].get(), nullptr)) continue;
            ++hits;
            EXPECT_TRUE(FingerprintContains(structurePrint(*query, *structures[s]), queryPrint))
                << "query " << q << " in structure " << s;
        }
    }
    EXPECT_GT(hits, static_cast<int>(structures.size()));  // more than each structure in itself
}

// Structures that hold every path of the query but not the query itself.
TEST(PathFingerprint, BranchesAndRingsRejectWhatPathsLetThrough) {
    struct Case {
        const char* query;
        const char* structure;
        bool passes;
    };
    const Case cases[] = {
        {"c1ccc2ccccc2c1", "Cc1ccc2ccccc2c1", true},
        {"c1ccc2ccccc2c1", "c1ccc(cc1)-c1ccccc1", false},         // no atom with three aromatic carbons
        {"c1ccc2ccccc2c1", "c1ccc2ncccc2c1", false},              // the second ring holds a nitrogen
        {"c1ccc2ccccc2c1", "c1ccc2[nH]ccc2c1", false},            // the second ring has five atoms
        {"c1ccc2ccccc2c1", "O=C1c2ccccc2C(=O)c2ccccc12", false},  // the rings meet no aromatic ring
        {"OC1CCCCC1", "CC1(C)CCCCC1CO", false},                   // the oxygen is off the ring
        {"OC1CCCCC1", "OC1C2COC(O2)C(O)C1O", false},              // six carbons in a row, on two rings
        {"OC1CCCCC1", "CC1CCC(O)CC1", true},
        {"CC(C)C", "CCCCCC", false},
        {"CC(C)C", "CCC(C)CC", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " in " + c.structure);
        const auto query = preparedQuery(*fromSmiles(c.query));
        const auto structure = fromSmiles(c.structure);
        EXPECT_EQ(FingerprintContains(structurePrint(*query, *structure), PathFingerprinter().query(*query)), c.passes);
        EXPECT_EQ(query->FragmentSearch(structure.get(), nullptr), c.passes);
    }
}

}  // namespace
}  // namespace geometry
