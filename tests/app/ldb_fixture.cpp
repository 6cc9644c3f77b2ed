#include "tests/app/ldb_fixture.h"

#include <gtest/gtest.h>

#include "app/local_database_manager.h"
#include "core/string_list.h"

namespace app::testing {

std::filesystem::path scratchFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(BUILD_FOLDER) / "ldb-scratch" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::unique_ptr<core::TSimpleMolecule> carbonChain(int carbonCount) {
    auto molecule = std::make_unique<core::TSimpleMolecule>();
    molecule->atoms().ReDim(static_cast<std::uint32_t>(carbonCount));
    for (int a = 1; a <= carbonCount; ++a) {
        core::TSingleAtom atom = molecule->atoms().GetData(static_cast<std::uint32_t>(a));
        core::TAtomArray::AtomZero(atom);
        atom.RX = 1.5 * a;
        atom.RY = a % 2 == 0 ? 0.75 : 0;
        molecule->atoms().PutData(static_cast<std::uint32_t>(a), atom);
    }
    molecule->bonds().ReDim(static_cast<std::uint32_t>(carbonCount - 1));
    for (int b = 1; b < carbonCount; ++b) {
        core::TSingleBond bond = molecule->bonds().GetData(static_cast<std::uint32_t>(b));
        core::TBondArray::BondZero(bond);
        bond.TB = 1;
        bond.AT[0] = static_cast<std::uint16_t>(b);
        bond.AT[1] = static_cast<std::uint16_t>(b + 1);
        molecule->bonds().PutData(static_cast<std::uint32_t>(b), bond);
    }
    molecule->DefineConn();
    molecule->DetermineFormula();
    return molecule;
}

void compoundBase(const std::filesystem::path& file, const std::vector<Compound>& compounds) {
    core::TStringList fields;
    fields.Add("STRUCTURE", kFieldStructure);
    fields.Add("II", kFieldInteger);
    fields.Add("SN", kFieldText);
    fields.Add("SN-RUS", kFieldText);
    TLocalDatabaseManager manager(file, &fields);
    const std::unique_ptr<TAllEntry> record = manager.CreateAllEntry();
    for (const Compound& compound : compounds) {
        record->ZeroData();
        record->GetSingleEntry(0)->Molecule()->MoleculeCopy(carbonChain(compound.carbons).get());
        record->GetSingleEntry(1)->SetLongValue(compound.id);
        record->GetSingleEntry(2)->SetStringvalue(compound.name);
        record->GetSingleEntry(3)->SetStringvalue(compound.russian);
        ASSERT_EQ(manager.AppendSingleRecord(*record), 0);
    }
}

}  // namespace app::testing
