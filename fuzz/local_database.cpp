// The compound base reader on arbitrary bytes: the file is refused with an input/output error or
// opened with whole blocks only, and every record is then read (and shown as text) or refused,
// never read outside its block.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/local_database_manager.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The manager reads files by name, as the program does.
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("fuzz-ldb-" + std::to_string(::getpid()) + ".ldb");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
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
