#pragma once
// Writes formula indexes (*.urb) and their term dictionaries ("comp.*") from structures a chemist
// provides: for tests, benchmarks and the sample data. Structure k of the input becomes structure k
// of the index; structures of one formula share a formula entry, and the formulas are listed in
// formula order.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "app/reaction_data.h"
#include "core/molecule.h"

namespace tools {

// A subject term of a structure in each of its references: dictionary key, code, optional comment.
struct UrbTermUse {
    std::string key;
    std::int32_t code = 0;
    std::string comment;
};

struct UrbStructureInput {
    std::unique_ptr<core::TSimpleMolecule> molecule;
    std::string name;                     // "systematic|trivial"
    std::vector<std::string> references;  // "description|catalogueId"
    std::vector<UrbTermUse> terms;        // tied to every reference of the structure
    bool glossaryOnly = false;
};

// A reaction published in a reference: participants by structure id (1-based), reactants positive
// and products negative, and its record (whose reactant and product items the builder fills from
// the participants when they are empty).
struct UrbReactionInput {
    std::string reference;  // "description|catalogueId", as in UrbStructureInput::references
    std::vector<std::int32_t> participants;
    std::unique_ptr<app::TReactionData> record;
};

// A line of a term dictionary: the file "comp." + key holds the code and text.
struct UrbDictionaryEntry {
    std::string key;
    std::int32_t code = 0;
    std::string text;
};

struct UrbBuildInput {
    std::vector<UrbStructureInput> structures;
    std::vector<UrbReactionInput> reactions;
    std::vector<UrbDictionaryEntry> dictionary;
};

struct UrbBuildOptions {
    // Screens, unique codes and fragment codes of every structure. Off leaves the molecules' screens
    // as they are (zero for molecules read from files): a fixture that shows a search needs them.
    bool computeIndices = true;
    // InChIKeys of the structures (the library's key, or the program's substitute key).
    bool computeKeys = true;
};

// The data items make-urb reads, as its usage text shows them.
extern const char* const kUrbSdItemsHelp;

// Reads an SD file with the data items of kUrbSdItemsHelp. ParseError naming the record and line of a
// structure or data item that cannot be read; with failures given, such a record is noted there
// (its error text) and left out, and the next one is read. A record with 3-D coordinates becomes a
// drawing: the hydrogens it does not need folded into counts, laid out anew in the plane.
UrbBuildInput readUrbSdFile(std::istream& in, const std::string& source, std::vector<std::string>* failures = nullptr);

// The label under which a reference is listed: the first 13 characters of its description, padded.
std::string referenceLabelOf(const std::string& reference);

// The whole index file. The molecules get their indices and keys as the options say. EInOutError for
// input that an index cannot hold (a molecule the record cannot store, a participant that names no
// structure, a reaction in a reference that no structure lists, too many items).
std::vector<std::byte> buildUrb(UrbBuildInput& input, const UrbBuildOptions& options = {});

// Writes "comp." + key into folder for every key of the dictionary, all of them or none.
// Returns the number of files written.
std::size_t writeTermDictionaries(const std::filesystem::path& folder, const std::vector<UrbDictionaryEntry>& dictionary);

struct UrbBuildSummary {
    std::vector<std::string> failures;  // the records that could not be read
    bool written = false;
    std::size_t structures = 0;
    std::size_t formulas = 0;
    std::size_t references = 0;
    std::size_t reactions = 0;
    std::size_t dictionaries = 0;
};
// What make-urb does: reads the SD file and writes the index and the dictionaries beside it, all
// renamed into place only when every one is complete. Nothing is written when a record fails
// (the summary lists them) or no structure is read. UsageError when the index or a dictionary
// would replace the SD file; EInOutError when a file cannot be read or written.
UrbBuildSummary makeUrb(const std::filesystem::path& sdFile, const std::filesystem::path& urbFile,
                        const UrbBuildOptions& options = {});

}  // namespace tools
