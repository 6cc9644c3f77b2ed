#pragma once
// "VEXIL.TPL", the editor's file of predefined templates: plain molecule records one after another,
// nothing between them. Records 1 to 5 hold the template sets of the commands Ring, StereoRing,
// CondencedRings, ChainIons and Groups, record 6 the twenty amino acids; a record is reached by
// reading the records before it.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/molecule.h"

namespace editor {

inline constexpr const char* kTemplateFileName = "VEXIL.TPL";
inline constexpr int kTemplateSetRecords = 5;
inline constexpr int kAminoAcidRecord = 6;

// Why a record could not be read: the caller's message names the file and, for a short or damaged
// file, the record.
enum class TemplateRecordProblem { None, FileUnreadable, RecordMissing };

// Reads records 1..recordNo of the file in sequence; Molecule := record recordNo with its connection
// table and formula. Anything short of that record read whole and holding atoms (no file, a file that
// ends or is damaged before it, an empty record) leaves Molecule as it was and says which.
TemplateRecordProblem readTemplateRecord(const std::filesystem::path& file, int recordNo, core::TSimpleMolecule& Molecule);

// One amino acid of record 6: its button's tag, caption and hint, and the numbers (in the record)
// of its amine nitrogen and its hydroxyl oxygen, the two atoms it can be attached by.
struct AminoAcid {
    int tag;
    const char* caption;
    const char* name;
    std::uint16_t nitrogen;
    std::uint16_t oxygen;
};
inline constexpr int kAminoAcidCount = 20;
std::span<const AminoAcid> aminoAcids();

// Whether Record (connection table current) holds every amino acid of the table: a nitrogen and
// an oxygen at the listed numbers, in one fragment. A record that does not would cut out a wrong or
// missing fragment, so the amino acid dialog is not offered with it.
bool aminoAcidRecordUsable(const core::TSimpleMolecule& Record);

}  // namespace editor

namespace editor {

// Whether record 6 of the file reads and holds every amino acid: the amino acid dialog is offered
// only then.
bool aminoAcidsAvailable(const std::filesystem::path& file);

}  // namespace editor
