#pragma once
// The editor's files of named structures, little-endian:
//   "TEMPL1.BIN" (named templates): entries of { i32 name length n; n bytes of name (Windows-1251);
//                a plain molecule record }, read while more than 4 bytes remain;
//   "*.ctl" (structure lists): entries of { u16 name length n; n bytes of name; a versioned
//                molecule record }, read while at least 2 bytes remain;
//   "autosave.tpl": one plain molecule record, the structure last confirmed with OK.
// A damaged entry (a name longer than the bytes left, a record the reader refuses) ends the
// reading: the entries before it are kept and the damage is told, so that one bad file costs its
// own entries and never the editor. A record's length is only known once it was read whole, so
// nothing after a damaged record can be trusted.
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/molecule.h"

namespace editor {

inline constexpr const char* kNamedTemplatesFile = "TEMPL1.BIN";
inline constexpr const char* kStructureListExtension = ".ctl";
inline constexpr const char* kAutosaveFile = "autosave.tpl";

struct NamedStructure {
    std::string name;  // UTF-8
    std::unique_ptr<core::TSimpleMolecule> molecule;
};

struct NamedStructures {
    std::vector<NamedStructure> entries;
    // Empty when the whole file read; else what went wrong and where ("list.ctl, byte 40: ...").
    std::string damage;
};

NamedStructures readNamedTemplates(std::span<const std::byte> bytes, const std::string& source);
NamedStructures readStructureList(std::span<const std::byte> bytes, const std::string& source);
// The files' bytes; EInOutError when a molecule cannot be stored or a name is longer than its field.
std::vector<std::byte> writeNamedTemplates(const std::vector<NamedStructure>& entries);
std::vector<std::byte> writeStructureList(const std::vector<NamedStructure>& entries);

// The autosaved structure: written whole or not at all (a molecule without atoms writes nothing);
// read into a molecule of the caller's (EInOutError naming the file when it is missing or damaged).
void writeAutosave(const std::filesystem::path& file, core::TSimpleMolecule& molecule);
void readAutosave(const std::filesystem::path& file, core::TSimpleMolecule& molecule);

}  // namespace editor
