// The compound base reader on arbitrary bytes: the file is refused with an input/output error or
// opened with whole blocks only, and every record is then read (and shown as text) or refused,
// never read outside its block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/local_database_manager.h"
#include "fuzz/scratch_folder.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The manager reads files by name, as the program does.
    static const fuzz::ScratchFolder scratch("fuzz_local_database");
    const auto file = scratch.write("base.ldb", std::span(data, size));
    try {
        const auto manager = app::TLocalDatabaseManager::Create(nullptr, file);
        if (manager->PhysicalRecordNumber() < 0 || static_cast<std::size_t>(manager->PhysicalRecordNumber()) * 4 > size)
            std::abort();
        const auto record = manager->CreateAllEntry();
        for (std::int32_t p = 1; p <= manager->PhysicalRecordNumber(); ++p) {
            try {
                if (!manager->ReadRecord(-p, *record)) std::abort();
                for (std::int32_t i = 0; i < record->FieldCount(); ++i) record->GetSingleEntry(i)->AsString();
            } catch (const platform::EInOutError&) {}
        }
        std::string name, russian;
        try {
            manager->getData(1, nullptr, name, russian);
        } catch (const platform::EInOutError&) {}
    } catch (const platform::EInOutError&) {}
    return 0;
}
