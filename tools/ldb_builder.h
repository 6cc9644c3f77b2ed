#pragma once
// Compound bases ("comp.ldb") from SD files, through the SD import of the local database manager:
// for tests and for the sample data. Every record gets the key "II" that the stage pictures look
// compounds up by, and may get the name "SN" they show.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/local_database_manager.h"

namespace tools {

struct LdbBuildOptions {
    // The SD data item whose value becomes "II"; a record without it gets its position in the file
    // (1, 2, ...), which is how the formula index built from the same file numbers its compounds.
    std::string idItem = "II";
    // When not empty, the SD data item whose value also becomes "SN".
    std::string nameItem;
};

struct LdbBuildSummary {
    std::int32_t records = 0;                  // records in the base
    std::vector<app::ImportFailure> failures;  // SD records that did not become records
    bool written = false;                      // false when no record was imported
};

extern const char* const kLdbUsage;

// Writes the base whole or not at all (a temporary beside it, renamed into place), and not at
// all without a record. UsageError when the base or its temporaries would replace the SD file;
// EInOutError when the SD file cannot be read or the base cannot be written.
LdbBuildSummary makeLdb(const std::filesystem::path& sdFile, const std::filesystem::path& ldbFile,
                        const LdbBuildOptions& options = {});

}  // namespace tools
