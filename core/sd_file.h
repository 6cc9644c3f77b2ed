#pragma once
// Walking the records of an SD file: SDFLoad reads a record's molfile part, these read what lies
// between records.
#include "core/text_file.h"

namespace core {

// Reads past the rest of a record, its SD data items and its "$$$$" line included, or to the end
// of the text: after a record that was read, or after one that failed part way.
void skipToNextSDRecord(TextReader& in);
// Whether nothing but blanks and line ends is left (a file may end with empty lines).
bool onlyBlankTextLeft(TextReader& in);

}  // namespace core
