/*
 * Reaches a record of the template file by loading all records before it, and tests the amino acid
 * record against a fixed table of atom numbers. The reader fills a scratch molecule and copies it
 * to the caller only on success. The availability test runs the reader first, so the table check
 * sees only a record that loaded and has atoms.
 */
#include "editor/predefined_templates.h"

#include <system_error>

#include "core/chem_codes.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace editor {

namespace {

// The last two numbers are atom positions in record 6, nitrogen first, so a record saved with its
// atoms in another order needs new numbers here. Glycine, for instance, is found by nitrogen 194
// and oxygen 192.
constexpr AminoAcid kAminoAcids[kAminoAcidCount] = {
    {1, "Gly", "Glycine", 194, 192},        {2, "Ala", "Alanine", 191, 186},     {3, "Val", "Valine", 185, 182},
    {4, "Leu", "Leucine", 181, 178},        {5, "Ile", "Isoleucine", 177, 172},  {6, "Ser", "Serine", 196, 113},
    {7, "Thr", "Threonine", 116, 120},      {8, "Asn", "Asparagine", 147, 145},  {9, "Asp", "Aspartic acid", 164, 162},
    {10, "Glu", "Glutamic acid", 158, 154}, {11, "Gln", "Glutamine", 138, 132},  {12, "Lys", "Lysine", 128, 126},
    {13, "His", "Histidine", 171, 174},     {14, "Arg", "Arginine", 123, 118},   {15, "Phe", "Phenylalanine", 170, 165},
    {16, "Tyr", "Tyrosine", 131, 134},      {17, "Trp", "Tryptophan", 183, 188}, {18, "Cys", "Cysteine", 137, 141},
    {19, "Met", "Methionine", 148, 151},    {20, "Pro", "Proline", 153, 156},
};

}  // namespace

TemplateRecordProblem readTemplateRecord(const std::filesystem::path& file, int recordNo, core::TSimpleMolecule& Molecule) {
    std::error_code error;
    if (recordNo < 1 || !std::filesystem::is_regular_file(file, error)) return TemplateRecordProblem::FileUnreadable;
    try {
        platform::FileStream in(file, platform::FileStream::Mode::Read);
        // Read aside: a record that fails half-way empties the molecule it is read into.
        std::unique_ptr<core::TSimpleMolecule> record = Molecule.Create();
        // Each load leaves the stream at the next record and replaces the last one read: for
        // recordNo 3, records 1 and 2 are read only to be passed over. A load result of 0 counts
        // as missing, like a negative one.
        for (int n = 1; n <= recordNo; ++n)
            if (in.remaining() == 0 || record->LoadFromShareFile(in, true, true) <= 0)
                return TemplateRecordProblem::RecordMissing;
        if (record->nAtoms() == 0) return TemplateRecordProblem::RecordMissing;
        Molecule.MoleculeCopy(record.get());
        return TemplateRecordProblem::None;
    } catch (const platform::EInOutError&) {
        return TemplateRecordProblem::FileUnreadable;  // it cannot be opened or read
    }
}

std::span<const AminoAcid> aminoAcids() { return kAminoAcids; }

bool aminoAcidRecordUsable(const core::TSimpleMolecule& Record) {
    const std::uint32_t atoms = Record.nAtoms();
    for (const AminoAcid& acid : kAminoAcids) {
        // The range is tested before the atoms are looked up by number. The highest number in the
        // table is 196, so a record of 195 atoms fails at serine at the latest.
        if (acid.nitrogen > atoms || acid.oxygen > atoms) return false;
        if (Record.atoms().GetPeriodicPosition(acid.nitrogen) != core::chem::kNitrogen) return false;
        if (Record.atoms().GetPeriodicPosition(acid.oxygen) != core::chem::kOxygen) return false;
        if (!Record.atomsConnected(acid.nitrogen, acid.oxygen)) return false;
    }
    return true;
}

}  // namespace editor

namespace editor {

bool aminoAcidsAvailable(const std::filesystem::path& file) {
    core::TSimpleMolecule record;
    return readTemplateRecord(file, kAminoAcidRecord, record) == TemplateRecordProblem::None && aminoAcidRecordUsable(record);
}

}  // namespace editor
