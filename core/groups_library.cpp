/*
 * Answers queries about groups by forwarding them to an optional shared library, bound at run
 * time. Each query gets the shared record of export addresses from bound(), which searches for the
 * library on the first call, and gives an empty result if the address it needs is null. Text is
 * converted between UTF-8 and Windows-1251 on the way. GroupLibraryRelease resets the record, so a
 * later query searches again.
 */
#include "core/groups_library.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/program_folder.h"
#include "platform/text_codec.h"

namespace core {

namespace {

extern "C" {
using GetGroupMWFormulaFunction = void (*)(std::int32_t, std::uint8_t*, double*);
using GetGroupMoleculeFunction = void (*)(std::int32_t, std::int32_t*, std::int32_t*, TSingleBond*, TSingleAtom*);
using GetGroupNamesFunction = std::int32_t (*)(char*);
using GetGroupIndexFunction = std::int32_t (*)(const char*);
using GetSingleGroupNameFunction = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, char*);
}

struct Binding {
    std::unique_ptr<platform::DynamicLibrary> library;
    bool tried = false;  // a load that failed is not repeated on every call
    GetGroupMWFormulaFunction getMWFormula = nullptr;
    GetGroupMoleculeFunction getMolecule = nullptr;
    GetGroupNamesFunction getNames = nullptr;
    GetGroupIndexFunction getIndex = nullptr;
    GetSingleGroupNameFunction getSingleName = nullptr;
};

// Held while the record is filled or reset, not during the calls into the library.
std::mutex bindingLock;
Binding binding;

// The bound exports; every address is null when the library or that export is missing.
const Binding& bound() {
    std::lock_guard lock(bindingLock);
    if (binding.tried) return binding;
    // Set before the search, so a search that finds nothing counts as tried too.
    binding.tried = true;
    for (const std::string_view name : kGroupsLibraryFileNames) {
        const std::filesystem::path path = platform::programFolder() / name;
        std::error_code error;
        // With the error_code overload, a missing or unreadable path gives false instead of
        // throwing, and the next name gets its turn.
        if (!std::filesystem::is_regular_file(path, error)) continue;
        binding.library = platform::DynamicLibrary::open(path.string());
        if (binding.library) break;
    }
    if (const auto& library = binding.library) {
        binding.getMWFormula = library->function<GetGroupMWFormulaFunction>("GetGroupMWFormula");
        binding.getMolecule = library->function<GetGroupMoleculeFunction>("GetGroupMolecule");
        binding.getNames = library->function<GetGroupNamesFunction>("GetGroupNames");
        binding.getIndex = library->function<GetGroupIndexFunction>("GetGroupIndex");
        binding.getSingleName = library->function<GetSingleGroupNameFunction>("GetSingleGroupName");
    }
    return binding;
}

// The text a library call wrote, its announced length held to what the buffer has room for.
std::string writtenText(const std::vector<char>& buffer, std::int32_t length) {
    // The sign is tested before the cast, since -1 as a size_t would be huge and clamp to the
    // whole buffer. With 255 bytes of room, -1 gives 0 and 300 gives 255.
    const std::size_t size = std::clamp<std::size_t>(length < 0 ? 0 : static_cast<std::size_t>(length), 0, buffer.size());
    return platform::cp1251ToUtf8(std::string_view(buffer.data(), size));
}

}  // namespace

void GroupLibraryGetMWFormula(int groupNumber, TGroupFormula& counts) {
    counts.fill(0);
    const auto function = bound().getMWFormula;
    if (function == nullptr) return;
    double weight = 0;
    // The export requires somewhere to write the weight; the value is dropped here.
    function(groupNumber, counts.data(), &weight);
}

void GroupLibraryGetMolecule(int groupNumber, int& atomCount, int& bondCount, std::array<TSingleBond, kGroupMaxBonds>& bonds,
                             std::array<TSingleAtom, kGroupMaxAtoms>& atoms) {
    atomCount = 0;
    bondCount = 0;
    const auto function = bound().getMolecule;
    if (function == nullptr) return;
    std::int32_t atomsWritten = 0, bondsWritten = 0;
    function(groupNumber, &atomsWritten, &bondsWritten, bonds.data(), atoms.data());
    // Both counts must fit before either is passed on: 50 atoms with 80 bonds are accepted, while
    // 51 atoms leave both counts at 0, whatever the arrays now hold.
    if (atomsWritten < 0 || atomsWritten > kGroupMaxAtoms || bondsWritten < 0 || bondsWritten > kGroupMaxBonds) return;
    atomCount = atomsWritten;
    bondCount = bondsWritten;
}

std::string GroupLibraryGetNames() {
    const auto function = bound().getNames;
    if (function == nullptr) return {};
    std::vector<char> buffer(kGroupNamesCapacity);
    // The library fills the buffer while the arguments are evaluated, so writtenText reads it
    // afterwards.
    return writtenText(buffer, function(buffer.data()));
}

std::string GroupLibraryGetSingleName(int groupNumber, int form) {
    const auto function = bound().getSingleName;
    if (function == nullptr) return {};
    std::vector<char> buffer(kGroupNameCapacity);
    return writtenText(buffer, function(groupNumber, form, static_cast<std::int32_t>(buffer.size()), buffer.data()));
}

int GroupLibraryGetIndex(std::string_view name) {
    const auto function = bound().getIndex;
    if (function == nullptr) return 0;
    // A named string keeps the converted, null-terminated bytes alive during the call; a
    // string_view need not end in a null.
    const std::string bytes = platform::utf8ToCp1251(name);
    return function(bytes.c_str());
}

void GroupLibraryRelease() {
    std::lock_guard lock(bindingLock);
    // Also clears tried and every address, so none outlives the library it came from.
    binding = Binding{};
}

}  // namespace core
