#pragma once
// What molinspect prints: one JSON object per record of a molfile or SD file, with what the model
// perceives in it.
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace tools {

// Reads every record of the text and writes one line per record: {"record": n, "name": ...,
// "warnings": [...], "atoms": [...], "bonds": [...], "formula", "weight", "inchikey", "screens"}, or
// {"record": n, "error": "..."} for a record that cannot be read, after which the next record is
// read. The warnings are what the reader dropped or changed and went on (an empty list: nothing);
// "unwritten", after them and only with an output, is why the output's writer refused the record.
struct InspectedRecords {
    int read = 0;        // records written out with what the model perceives
    int failed = 0;      // records written out as an error
    int notWritten = 0;  // records read that the output's writer refused
};
class StructureOutput;
struct InspectOptions {
    bool layout = false;  // every molecule is laid out anew (RedrawMolecule) before it is printed
    // Where a record's warnings are also told, one line for the record ("SOURCE, record N: ..."),
    // and a refusal of the output's writer ("SOURCE, record N not written: reason"), so that they
    // are seen when the JSON is not read; none: only in the JSON.
    std::ostream* warnings = nullptr;
    std::string source{};
    // When given, every molecule read (laid out, with layout) is written into it before it is
    // printed; a refusal is in the record's "unwritten" and told on the warning stream.
    StructureOutput* output = nullptr;
};
InspectedRecords inspectRecords(std::istream& in, std::ostream& out, InspectOptions options = {});
// The same for a SMILES file: one SMILES a line, optionally followed by blanks and a name.
InspectedRecords inspectSmiles(std::istream& in, std::ostream& out, InspectOptions options = {});
// The same for the other structure files of the file dialogs, by their type's name: every block of a
// JCAMP-CS file, every molecule of a HIN file, every structure of an SMD file (each from its ">STRT"
// line), the structure of a query-structure file.
InspectedRecords inspectStructures(std::istream& in, std::ostream& out, std::string_view formatName, InspectOptions options = {});

}  // namespace tools
