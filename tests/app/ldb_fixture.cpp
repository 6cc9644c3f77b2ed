/*
 * Empties a test's folder, then fills a base in it from a list of compounds, with one entry object
 * carried through the append calls. The base file is left for the test to open with a manager of
 * its own.
 */
#include "tests/app/ldb_fixture.h"

#include <gtest/gtest.h>

#include "app/local_database_manager.h"
#include "core/string_list.h"
#include "tests/support/molecule_builder.h"

namespace app::testing {

std::filesystem::path scratchFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(BUILD_FOLDER) / "ldb-scratch" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void compoundBase(const std::filesystem::path& file, const std::vector<Compound>& compounds) {
    core::TStringList fields;
    fields.Add("STRUCTURE", kFieldStructure);
    fields.Add("II", kFieldInteger);
    fields.Add("SN", kFieldText);
    fields.Add("SN-RUS", kFieldText);
    const auto manager = TLocalDatabaseManager::Create(nullptr, file, &fields);
    const std::unique_ptr<TAllEntry> record = manager->CreateAllEntry();
    for (const Compound& compound : compounds) {
        record->ZeroData();
        // Entries are taken by position, so 0 to 3 here must follow the order in which the fields
        // were added above.
        record->GetSingleEntry(0)->Molecule()->MoleculeCopy(core::testing::chain(compound.carbons).get());
        record->GetSingleEntry(1)->SetLongValue(compound.id);
        record->GetSingleEntry(2)->SetStringvalue(compound.name);
        record->GetSingleEntry(3)->SetStringvalue(compound.russian);
        // ASSERT leaves only this function, which is why it returns void; the calling test goes on
        // even after a failed append.
        ASSERT_EQ(manager->AppendSingleRecord(*record), 0);
    }
}

}  // namespace app::testing
