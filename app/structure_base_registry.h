#pragma once
// The process-wide list of registered structure bases (a local database or an SD file): each entry
// holds the base's field names and types, all its field values, and where each structure ends in
// the companion file, named as the base with the extension ".bin", that registration writes with
// every structure of the base as a plain molecule record.
//
// Quorvex registers one base at start: "comp.ldb" of its folder. Nothing reads "comp.bin" or the
// entries afterwards, so failing to write it (a read-only folder is normal here) is reported to the
// caller and the program goes on.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/string_list.h"
#include "platform/errors.h"

namespace app {

struct StructureBaseEntry {
    std::string name;              // the file name as registered, at most 255 characters; the registry's key
    core::TStringList fieldNames;  // name, with the field's data type as the item's number
    // Value of field i of record r at r * F + i (F = fieldNames.Count()); for types 3 and 5 the
    // item's number holds the value (the float's bits, or the integer), the missing value when empty.
    core::TStringList values;
    std::vector<std::int32_t> structureEnds;  // offset in the companion file where structure k + 1 ends
    std::int32_t useCount = 0;
};

// The companion file could not be written; what() is the system's reason.
struct CompanionFileError : platform::EInOutError {
    CompanionFileError(std::filesystem::path companion, const std::string& reason);
    std::filesystem::path file;
};

// Registers the base (upperCase applies to SD values only) and returns its entry. An empty name or a
// file that does not exist registers nothing and returns null. A base registered before, by a name
// equal without regard to case, is not read again: its use count grows. Errors of reading the base
// or writing the companion file (CompanionFileError) propagate, and nothing is registered.
const StructureBaseEntry* RegisterStructureBase(const std::filesystem::path& fileName, bool upperCase);

// The outcome of the start-up registration.
struct CompoundBaseRegistration {
    bool registered = false;              // "comp.ldb" was there and was read
    std::string error;                    // why it failed (the base was unreadable or "comp.bin" could not be written)
    std::filesystem::path unwrittenFile;  // "comp.bin", when that was the file that failed
};
// Registers "comp.ldb" of the program folder (platform::programFolder()). Never raises: a missing
// base registers nothing and leaves "comp.bin" alone; any failure comes back as the reason, and the
// program goes on.
CompoundBaseRegistration RegisterCompoundBaseAtStart();

// Empties the registry (tests, and registering a changed base again).
void ClearStructureBaseRegistry();

}  // namespace app
