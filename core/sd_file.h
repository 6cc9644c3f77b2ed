#pragma once
// Walking the records of an SD file: SDFLoad reads a record's molfile part, these read what lies
// between records, and readSdRecords walks a whole file with them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/molecule.h"
#include "core/text_file.h"

namespace core {

// Reads past the rest of a record, its SD data items and its "$$$$" line included, or to the end
// of the text: after a record that was read, or after one that failed part way.
void skipToNextSDRecord(TextReader& in);
// Whether nothing but blanks and line ends is left (a file may end with empty lines).
bool onlyBlankTextLeft(TextReader& in);

// One record of an SD file as SDFLoad left it.
struct SdRecord {
    std::size_t number = 0;       // counted from 1
    std::uint64_t firstLine = 0;  // the line the record starts on, counted from 1
    bool ok = false;              // false: the molecule is empty and error says why
    std::unique_ptr<TSimpleMolecule> molecule;
    std::string name, comment;  // header lines 1 and 3
    std::string error;          // GetLastError after the read (a successful read may leave a message)
};

struct SdReadOptions {
    bool noChargeRepair = false;  // as SDFLoad's NoChargeRepair
};

// Reads the records of in one after the other and hands each to `each`, which may take the
// molecule, may read the record's SD data items from in (up to, not including, its "$$$$" line)
// and returns false to end the walk. The walk reads the rest of each record itself, so that a
// record that failed part way never costs the next one; blank lines at the end are no record.
// Returns the number of records read.
std::size_t readSdRecords(TextReader& in, const SdReadOptions& options, const std::function<bool(SdRecord&)>& each);

}  // namespace core
