/*
 * Compiles an SD file, whose data items carry names, references, terms and reactions, into one
 * binary index file with term dictionaries beside it. makeUrb drives the whole path: readUrbSdFile
 * parses the text into a UrbBuildInput, buildUrb turns that into bytes, and an atomic file group
 * puts the index and the dictionaries in place together. Inside buildUrb the order is fixed:
 * structures are stored and references numbered first, the data sections follow the reference
 * numbers, and the tables come after them because they hold the offsets the earlier steps
 * produced. Building changes the input's molecules and may fill in its reaction records.
 */
#include "tools/urb_builder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

#include "app/stream_texts.h"
#include "app/urb_file.h"
#include "core/formula.h"
#include "core/sd_file.h"
#include "core/text_file.h"
#include "geometry/inchi_binding.h"
#include "geometry/layout/fine_redraw.h"
#include "geometry/search_indices.h"
#include "platform/atomic_file.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/text_codec.h"
#include "tools/tool_main.h"

namespace tools {

// The user's side of the parsers below: a new item needs a branch in readUrbSdFile, a new reaction
// line one in parseReaction, and each a line here.
const char* const kUrbSdItemsHelp =
    "SD data items (each optional; record k of the SD file becomes structure k):\n"
    "  NAME        display name, one line: \"systematic|trivial\"\n"
    "  REFS        references, one a line: \"description|catalogueId\"; the first 13 characters of the\n"
    "              description are the reference's label; the same line in several records is one reference\n"
    "  TERMS       subject terms, one a line: \"KEY CODE\" or \"KEY CODE|comment\" (KEY: letters only),\n"
    "              tied to each reference of the record\n"
    "  GLOSSARY    present (any value): a glossary-only structure\n"
    "  DICTIONARY  term dictionary lines \"KEY CODE text\", written to \"comp.KEY\" beside the index\n"
    "  REACTION    (also any item whose name begins with \"REACTION\"): one reaction, first line the\n"
    "              equation by record numbers, \"1+*2/2=3/85\": reactants before \"=\", products after,\n"
    "              \"*\" registered, \"/n\" after a reactant its stage, after a product its yield in per cent;\n"
    "              then lines of:\n"
    "                REF n                  published in the n-th REFS line of this record (default 1)\n"
    "                SOLVENT s [#k] text    participant of stage s (also CATALYST, OTHER), optionally record k;\n"
    "                                       \"*#k\": registered compound k, a record or, from 99000 to 99999,\n"
    "                                       a compound that only the compound base holds (its key \"II\")\n"
    "                T s text               temperature of stage s (also P pressure, TIME time)\n"
    "                TERM KEY CODE[|comment]  subject term of the reaction\n"
    "                COMMENT text           comment to the reaction\n"
    "                NAMED text             name of the reaction\n";

namespace {

using platform::ParseError;

// Value lines are kept in file order without gaps, so line i of an item stands at file line
// firstLine + i; the parsers rely on this to name the line at fault.
struct DataItem {
    std::string name;
    std::vector<std::string> lines;
    std::uint64_t firstLine = 0;  // line number of its first value line
};

// Faults of the input go through here because readUrbSdFile collects ParseError alone; an
// exception of another type ends the reading even when failures are being gathered.
[[noreturn]] void failAt(const std::string& source, std::uint64_t line, const std::string& message) {
    throw ParseError(source, ParseError::Unit::Line, line, message);
}

// True only when the whole text is one decimal number: "12a", "+5", an empty text and a value
// beyond 32 bits are refused, "-5" is accepted. Range checks are the caller's. After a refusal
// value may already be changed ("12a" leaves 12), so it must not be used.
bool parseInt(std::string_view text, std::int32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Strips blanks and tabs at both ends; a text of nothing else becomes empty.
std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Splits off the first blank-separated word of text.
std::string firstWord(std::string& text) {
    // The argument is consumed: " T  1 80 C" returns "T" and leaves "1 80 C", so repeated calls
    // walk along the line. On an empty text both the word and the rest are empty.
    text = trimmed(text);
    const std::size_t blank = text.find_first_of(" \t");
    std::string word = text.substr(0, blank);
    text = blank == std::string::npos ? std::string() : trimmed(text.substr(blank));
    return word;
}

// The data items of one record, up to its "$$$$" line, which is left to the walk over the records.
std::vector<DataItem> readDataItems(core::TextReader& reader) {
    std::vector<DataItem> items;
    std::string line;
    // The look ahead comes before the read, so the "$$$$" line stays unread for the walk over the
    // records.
    while (!reader.nextStartsWith("$$$$") && reader.readLine(line)) {
        if (!line.starts_with(">")) continue;
        DataItem item;
        // The closing bracket is sought from the opening one on, since the header line itself
        // begins with ">". A header without a bracketed name gives an item with an empty name,
        // whose lines are still consumed and which readUrbSdFile passes over.
        const std::size_t open = line.find('<'), close = line.find('>', open == std::string::npos ? 0 : open);
        if (open != std::string::npos && close != std::string::npos) item.name = line.substr(open + 1, close - open - 1);
        // Taken before any value line is read. A blank line or the record's end closes the item,
        // so a value cannot contain blank lines.
        item.firstLine = reader.lineNumber() + 1;
        while (!reader.nextStartsWith("$$$$") && reader.readLine(line) && !trimmed(line).empty()) item.lines.push_back(line);
        items.push_back(std::move(item));
    }
    return items;
}

UrbTermUse parseTermUse(std::string text, const std::string& source, std::uint64_t line) {
    UrbTermUse term;
    const std::size_t bar = text.find('|');
    // The comment is cut off first, so it may hold blanks, digits and further bars: "AB 12|see
    // 3|4" gives key "AB", code 12 and comment "see 3|4".
    if (bar != std::string::npos) {
        term.comment = trimmed(text.substr(bar + 1));
        text.resize(bar);
    }
    term.key = firstWord(text);
    // The term list stores key and code as one text split at its first digit.
    if (term.key.empty() || term.key.find_first_of("0123456789-") != std::string::npos ||
        platform::utf8Length(term.key) > app::kTermKeyLength)
        failAt(source, line, "term key \"" + term.key + "\" is not one to four letters");
    // firstWord has already taken the key out of text, so what is left must be the code and
    // nothing more; zero is allowed.
    if (!parseInt(trimmed(text), term.code) || term.code < 0) failAt(source, line, "term code \"" + text + "\" is not a number");
    return term;
}

// "1+*2/2=3/85": reactants positive, products negative; the record's reactant and product items.
void parseEquation(const std::string& text, std::int32_t structures, UrbReactionInput& reaction, const std::string& source,
                   std::uint64_t line) {
    // The example yields participants 1, 2, -3, reactants {1, stage 1, not registered} and {2,
    // stage 2, registered}, and the product {3, yield 85, not registered}. The sign carries the
    // side of the equation on to indexReferences and writeDataSections.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) failAt(source, line, "reaction equation without \"=\"");
    for (int side = 0; side < 2; ++side) {
        const std::string part = trimmed(side == 0 ? text.substr(0, equals) : text.substr(equals + 1));
        // A side may be empty: "1=" is a reaction without a known product.
        if (part.empty()) continue;
        std::size_t start = 0;
        // Running up to and including the size turns a trailing "+" into an empty token, which
        // then fails as a number: "1+" is refused. With "<" it would pass as "1".
        while (start <= part.size()) {
            const std::size_t plus = std::min(part.find('+', start), part.size());
            std::string token = trimmed(part.substr(start, plus - start));
            start = plus + 1;
            const bool registered = token.starts_with("*");
            if (registered) token.erase(0, 1);
            // -1 stands for "no number given", which keeps a written "/0" apart from a missing
            // one; the defaults are stage 1 for a reactant and app::kNoYield for a product.
            std::int32_t number = 0, extra = -1;
            const std::size_t slash = token.find('/');
            if (!parseInt(token.substr(0, slash), number) || number < 1 || number > structures)
                failAt(source, line, "\"" + token + "\" names no record of the SD file");
            // Stage and yield are stored in one byte, hence the limit of 255; a yield above 100 is
            // let through.
            if (slash != std::string::npos && (!parseInt(token.substr(slash + 1), extra) || extra < 0 || extra > 255))
                failAt(source, line, "\"" + token + "\": the number after \"/\" is not 0 to 255");
            // The record's lists hold 16-bit numbers, so a larger one would be cut to another
            // compound's number by the casts below.
            if (number > 65535) failAt(source, line, "record " + std::to_string(number) + " has no 16-bit compound number");
            if (side == 0) {
                reaction.participants.push_back(number);
                reaction.record->FReagentList.push_back({static_cast<std::uint16_t>(number),
                                                         static_cast<std::uint8_t>(extra < 0 ? 1 : extra),
                                                         static_cast<std::uint8_t>(registered ? 1 : 0)});
            } else {
                reaction.participants.push_back(-number);
                reaction.record->FProductList.push_back({static_cast<std::uint16_t>(number),
                                                         static_cast<std::uint8_t>(extra < 0 ? app::kNoYield : extra),
                                                         static_cast<std::uint8_t>(registered ? 1 : 0)});
            }
        }
    }
}

// Reads one REACTION item. carrier is the structure whose record held the item and supplies the
// references that REF counts; structures is the number of records in the file, the upper limit for
// compound numbers. The reaction is appended only after all its lines have been read, so a fault
// leaves the list as it was.
void parseReaction(const DataItem& item, const UrbStructureInput& carrier, std::int32_t structures,
                   std::vector<UrbReactionInput>& reactions, const std::string& source) {
    if (item.lines.empty()) failAt(source, item.firstLine, "reaction without equation");
    UrbReactionInput reaction;
    reaction.record = std::make_unique<app::TReactionData>();
    parseEquation(item.lines[0], structures, reaction, source, item.firstLine);
    std::int32_t referenceNumber = 1;
    for (std::size_t i = 1; i < item.lines.size(); ++i) {
        const std::uint64_t line = item.firstLine + i;
        std::string rest = item.lines[i];
        const std::string word = firstWord(rest);
        // Takes the stage number off the front of text, so what remains is the entry's own text.
        const auto stageOf = [&](std::string& text) {
            std::int32_t stage = 0;
            if (!parseInt(firstWord(text), stage) || stage < 1) failAt(source, line, word + ": stage is not a number from 1");
            return stage;
        };
        if (word == "REF") {
            if (!parseInt(rest, referenceNumber) || referenceNumber < 1) failAt(source, line, "REF: not a number from 1");
        } else if (word == "SOLVENT" || word == "CATALYST" || word == "OTHER") {
            // Such a participant goes into the reaction record alone, not into
            // reaction.participants, so indexReferences adds no term row for it.
            app::TParticipantItem participant;
            participant.stage = stageOf(rest);
            const bool registered = rest.starts_with("*#");
            if (registered || rest.starts_with("#")) {
                const std::string mark = firstWord(rest);
                // Skips "*#" or "#", so "*#12" and "#12" both leave "12".
                const std::string number = mark.substr(registered ? 2 : 1);
                // With 10 records "#12" is refused. A number past the last record passes only with
                // the star, and only when onlyInCompoundBase accepts it.
                const bool known = parseInt(number, participant.compound) &&
                                   ((participant.compound >= 1 && participant.compound <= structures) ||
                                    (registered && app::onlyInCompoundBase(participant.compound)));
                if (!known) failAt(source, line, word + ": \"" + mark + "\" names no record");
                participant.registered = registered ? 1 : 0;
            }
            participant.text = rest;
            auto& list = word == "SOLVENT"    ? reaction.record->FSolvents
                         : word == "CATALYST" ? reaction.record->FCatalysts
                                              : reaction.record->FNonIndex;
            list.push_back(participant);
        } else if (word == "T" || word == "P" || word == "TIME") {
            const std::int32_t stage = stageOf(rest);
            auto& list = word == "T"   ? reaction.record->FTemperature
                         : word == "P" ? reaction.record->FPressure
                                       : reaction.record->FTime;
            list.Add(rest, stage);
        } else if (word == "TERM") {
            const UrbTermUse term = parseTermUse(rest, source, line);
            reaction.record->FCharact.push_back({term.key, term.code, term.comment});
        } else if (word == "COMMENT") {
            reaction.record->FComment = rest;
        } else if (word == "NAMED") {
            reaction.record->fNamedReaction = rest;
        } else if (!word.empty()) {
            failAt(source, line, "unknown reaction line \"" + word + "\"");
        }
    }
    // Checked after the loop because a REF line may stand anywhere. A record without references
    // fails here even when no REF is given, since the default 1 names nothing.
    if (static_cast<std::size_t>(referenceNumber) > carrier.references.size())
        failAt(source, item.firstLine,
               "the reaction names reference " + std::to_string(referenceNumber) + " of a record with " +
                   std::to_string(carrier.references.size()));
    // The reference travels as its text; indexReferences finds the number again by comparing that
    // text.
    reaction.reference = carrier.references[static_cast<std::size_t>(referenceNumber) - 1];
    reactions.push_back(std::move(reaction));
}

// Whether any atom lies off the plane: a record from a 3-D file, whose x and y are a projection.
bool hasDepth(const core::TSimpleMolecule& molecule) {
    // A depth up to this size counts as flat, so small rounding does not cause a new layout.
    constexpr double kFlat = 1e-4;  // molfiles write four decimals
    for (std::uint32_t a = 1; a <= molecule.nAtoms(); ++a)
        if (std::abs(molecule.atoms().GetZCoor(a)) > kFlat) return true;
    return false;
}

// The index shows a stored structure as it is: a projection of 3-D coordinates is no drawing (atoms
// on top of each other, every hydrogen an atom). The hydrogens a drawing does not need become their
// atoms' counts, as the editor's command removes them (a wedge on a hydrogen moves to another bond
// of its centre), and the whole molecule is laid out anew in the plane, keeping its wedged centres.
void drawInThePlane(core::TSimpleMolecule& molecule) {
    // Hydrogens must go before the layout, so that no place in the drawing is given to atoms that
    // are about to vanish.
    molecule.fastRemoveHydrogens(true, true);
    molecule.removeStereoHydrogens();
    // The same SD file must give the same index, byte for byte.
    platform::RandomGenerator random = platform::RandomGenerator::reproducible();
    geometry::layout::FineRedrawMolecule(molecule, random);
    // Clears the depths of the old coordinates, so that hasDepth is false for the result.
    for (std::uint32_t a = 1; a <= molecule.nAtoms(); ++a) molecule.atoms().SetZCoor(a, 0);
}

// The formula as the tree shows it: Hill order, no blanks.
core::TFormula hillFormula(core::TSimpleMolecule& molecule, std::string& text) {
    // Returns the formula for comparing and sets text to its written form, by which
    // storeStructures decides whether two structures share a formula.
    molecule.DefineConn();
    std::string parsed = molecule.DetermineFormula();
    core::TFormula formula;
    core::ParseFormulaText(parsed, formula);
    // ParseFormulaText works on parsed itself; text remaining there means it was not read to the
    // end, and the formula is then taken from the molecule.
    if (!parsed.empty()) formula = molecule.BFormula();  // a formula with atoms that have no symbol
    text = core::FormulaToText(formula);
    return formula;
}

// The one place where stored structures get their InChIKeys: the library's key, or the program's
// substitute key when the library gives none (the exact-structure search compares these).
std::string inChIKeyOf(core::TSimpleMolecule& molecule) {
    // A key counts as given only at its exact length; any other result leads to the substitute.
    // When that fails the length test too, an empty key is returned instead of a partial one.
    std::string key = geometry::InChIKeyOfMolecule(molecule, core::InChIAtomLimit, false);
    if (key.size() != core::kInChIKeyLength) key = geometry::SubstituteInChIKey(molecule);
    return key.size() == core::kInChIKeyLength ? key : std::string();
}

// One link between a structure and a reference, with a term or without. Structure and reference
// count from 1, termIndex from 0, and -1 means no term. The row's place in the sorted list is its
// identity: the comment section names rows by it.
struct TermRow {
    std::int32_t structure = 0;
    std::int32_t reference = 0;
    std::int32_t termIndex = -1;
    std::string comment;
};

// A count equal to the limit still passes. The check keeps the later casts to 32-bit integers
// within range.
void checkCount(std::size_t n, std::size_t limit, const char* what) {
    if (n > limit)
        throw platform::EInOutError(std::to_string(n) + " " + what + ": an index holds at most " + std::to_string(limit));
}

void append(platform::MemoryStream& to, const platform::MemoryStream& from) { to.write(from.data().data(), from.data().size()); }

// ---- the sections of an index, built in the order buildUrb writes them ----

// The structure section and what the tables say of each structure.
struct StoredStructures {
    // Two groups of parallel lists: formulaTexts and formulas have one entry for each different
    // formula, while formulaOfStructure, keys and endOffsets have one for each structure, in input
    // order.
    std::vector<std::string> formulaTexts;
    std::vector<core::TFormula> formulas;  // formula k + 1 at k, in order of first use
    std::vector<std::int32_t> formulaOfStructure;
    std::vector<std::string> keys;
    platform::MemoryStream section;
    std::vector<std::int32_t> endOffsets;  // where each structure's entry ends in the section
};

// Indices, keys and formulas of every structure, and its stored entry.
void storeStructures(UrbBuildInput& input, const UrbBuildOptions& options, StoredStructures& stored) {
    // Numbers run from 1 by first use of the text: structures of C6H6, C6H6 and C6H5Br get the
    // numbers 1, 1, 2, and two formulas are stored.
    std::map<std::string, std::int32_t> formulaNumbers;
    for (std::size_t n = 0; n < input.structures.size(); ++n) {
        UrbStructureInput& structure = input.structures[n];
        core::TSimpleMolecule& molecule = *structure.molecule;
        // The formula and the key first: the indices leave every aromatic bond the ring value of a
        // benzene ring, which would hide the five-membered rings and macrocycles the Kekule
        // assignment reads.
        std::string text;
        const core::TFormula formula = hillFormula(molecule, text);
        if (options.computeKeys) molecule.SetinChIKey(inChIKeyOf(molecule));
        if (options.computeIndices) geometry::CalculateAllIndeces(molecule);
        // Read from the molecule whether or not a key was computed, so with computeKeys off the
        // index takes the key the molecule came with.
        stored.keys.push_back(molecule.GetinChIKey());
        auto [at, added] = formulaNumbers.try_emplace(text, static_cast<std::int32_t>(stored.formulas.size() + 1));
        if (added) {
            stored.formulas.push_back(formula);
            stored.formulaTexts.push_back(text);
        }
        stored.formulaOfStructure.push_back(at->second);

        // Made after the key and the indices are set on the molecule.
        std::vector<std::byte> record;
        if (molecule.CreateMolecularRecordEx(record) < 0)
            throw platform::EInOutError("structure " + std::to_string(n + 1) + " cannot be stored (" +
                                        std::to_string(molecule.nAtoms()) + " atoms, " + std::to_string(molecule.nBonds()) +
                                        " bonds)");
        platform::ByteWriter out(stored.section);
        out.bytes(record);
        app::writeLongText(out, structure.name);
        // Tested before the cast, since the end offset must fit a signed 32-bit number.
        if (stored.section.size() > 0x7FFFFFFF) throw platform::EInOutError("structure section passes 2 GB");
        // Only ends are kept: a structure begins where the one before it ends, the first at 0.
        // Entries of 100 and 50 bytes give 100 and 150.
        stored.endOffsets.push_back(static_cast<std::int32_t>(stored.section.size()));
    }
}

// References and terms in order of first use, the term rows that tie structures to them, and the
// reactions of each reference.
struct ReferenceIndex {
    // Reference id r is references[r - 1], whereas a term's index is its plain place in terms. The
    // maps find a text's number again, and the lists keep the order in which the numbers were
    // given.
    std::vector<std::string> references;
    std::map<std::string, std::int32_t> referenceIds;
    std::vector<std::string> terms;
    std::map<std::string, std::int32_t> termIndexes;
    std::vector<TermRow> rows;
    std::vector<std::vector<UrbReactionInput*>> reactionsOf;  // by reference id - 1

    // Returns the number of the reference, giving the next free one on first sight. The whole text
    // is compared, so "A" and "A|12" are two references.
    std::int32_t referenceId(const std::string& reference) {
        auto [at, added] = referenceIds.try_emplace(reference, static_cast<std::int32_t>(references.size() + 1));
        if (added) references.push_back(reference);
        return at->second;
    }
};

// Numbers the references and terms and builds the sorted rows. The index keeps pointers into
// input.reactions, so that vector must not grow or move while the index is in use.
void indexReferences(UrbBuildInput& input, ReferenceIndex& index) {
    const std::size_t structureCount = input.structures.size();
    std::vector<TermRow>& rows = index.rows;
    for (std::size_t n = 0; n < structureCount; ++n) {
        const UrbStructureInput& structure = input.structures[n];
        const auto s = static_cast<std::int32_t>(n + 1);
        for (const std::string& reference : structure.references) {
            const std::int32_t r = index.referenceId(reference);
            // The row without a term keeps the structure tied to its reference. With terms each
            // pair gets its own row: 2 references and 3 terms make 6.
            if (structure.terms.empty()) rows.push_back({s, r, -1, {}});
            for (const UrbTermUse& term : structure.terms) {
                // Key and code joined, "AB" and 12 to "AB12". As keys from parseTermUse contain no
                // digit, two different pairs cannot join to the same text.
                const std::string termText = term.key + std::to_string(term.code);
                auto [at, added] = index.termIndexes.try_emplace(termText, static_cast<std::int32_t>(index.terms.size()));
                if (added) index.terms.push_back(termText);
                rows.push_back({s, r, at->second, term.comment});
            }
        }
    }
    // Reactions by reference; every participant is listed under the reference.
    for (UrbReactionInput& reaction : input.reactions) {
        // An input not made by readUrbSdFile may name a reference that no structure has; it is
        // numbered here, and reactionsOf has to grow with it before it is indexed.
        const std::int32_t r = index.referenceId(reaction.reference);
        if (index.reactionsOf.size() < index.references.size()) index.reactionsOf.resize(index.references.size());
        index.reactionsOf[static_cast<std::size_t>(r) - 1].push_back(&reaction);
        for (std::int32_t id : reaction.participants) {
            const std::int32_t s = id < 0 ? -id : id;
            if (s < 1 || static_cast<std::size_t>(s) > structureCount)
                throw platform::EInOutError("reaction participant " + std::to_string(id) + " names no structure");
            // A participant that already has a row for this reference, from its own record or an
            // earlier reaction, gets no second one. The search runs over all the rows for each
            // participant.
            const bool listed = std::any_of(rows.begin(), rows.end(),
                                            [&](const TermRow& row) { return row.structure == s && row.reference == r; });
            if (!listed) rows.push_back({s, r, -1, {}});
        }
    }
    // References without reactions need an empty list too, since writeDataSections looks one up
    // for every reference.
    index.reactionsOf.resize(index.references.size());
    // Stable, so that terms of the same structure and reference stay in the order of the input. It
    // has to run before writeDataSections, which records the rows' final places with their
    // comments.
    std::stable_sort(rows.begin(), rows.end(), [](const TermRow& a, const TermRow& b) {
        return a.structure != b.structure ? a.structure < b.structure : a.reference < b.reference;
    });
    checkCount(index.references.size(), 0x7FFFFFF, "references");
    checkCount(rows.size(), 0x7FFFFFF, "term rows");
}

// The bibliography, reaction and comment sections, with the addresses of every reference's
// entries but the first.
struct DataSections {
    // The addresses count from the start of their own section, not of the file.
    platform::MemoryStream bibliography, reactions, comments;
    std::vector<std::int32_t> bibliographyAddresses, reactionAddresses;
};

void writeDataSections(const ReferenceIndex& index, DataSections& sections) {
    for (std::size_t r = 0; r < index.references.size(); ++r) {
        // The first entry begins at 0 and is left out, so n references give n - 1 addresses:
        // entries of 10, 20 and 5 bytes give 10 and 30. buildUrb refuses an index past 2 GB, so a
        // cast that wrapped here does not reach a file.
        if (r > 0) {
            sections.bibliographyAddresses.push_back(static_cast<std::int32_t>(sections.bibliography.size()));
            sections.reactionAddresses.push_back(static_cast<std::int32_t>(sections.reactions.size()));
        }
        platform::ByteWriter bibliography(sections.bibliography);
        const std::string& reference = index.references[r];
        // A bar with nothing but blanks after it is dropped together with them: "Journal 12| " is
        // stored as "Journal 12".
        const bool withId =
            reference.find('|') != std::string::npos && !trimmed(reference.substr(reference.find('|') + 1)).empty();
        app::writeLongText(bibliography, withId ? reference : reference.substr(0, reference.find('|')));

        platform::ByteWriter reactions(sections.reactions);
        // The participants of all the reference's reactions in one run, signs kept; a compound
        // that takes part in two reactions appears twice.
        std::vector<std::int32_t> participants;
        for (const UrbReactionInput* reaction : index.reactionsOf[r])
            participants.insert(participants.end(), reaction->participants.begin(), reaction->participants.end());
        reactions.i32(static_cast<std::int32_t>(participants.size()));
        for (std::int32_t id : participants) reactions.i32(id);
        reactions.i32(static_cast<std::int32_t>(index.reactionsOf[r].size()));
        for (const UrbReactionInput* reaction : index.reactionsOf[r]) {
            app::TReactionData& record = *reaction->record;
            // A caller may give participants without filling the record's lists. They are then
            // derived from the signs: a positive number becomes a reactant of stage 1, a negative
            // one a product without yield, neither registered. Lists filled by parseEquation are
            // left alone.
            if (record.FReagentList.empty() && record.FProductList.empty())
                for (std::int32_t id : reaction->participants) {
                    if (id > 0) record.FReagentList.push_back({static_cast<std::uint16_t>(id), 1, 0});
                    else record.FProductList.push_back({static_cast<std::uint16_t>(-id), app::kNoYield, 0});
                }
            // Set before saving, so that the record is written under this version whatever it held
            // before.
            record.FRecordDataVersion = app::kHighestRecordDataVersion;
            record.SaveToStream(sections.reactions);
        }
    }
    for (std::size_t row = 0; row < index.rows.size(); ++row) {
        // Rows without a comment take no space, so each entry carries its row's place, counted
        // from 0. With no comments at all the section stays empty, which buildUrb marks in the
        // header.
        if (index.rows[row].comment.empty()) continue;
        platform::ByteWriter out(sections.comments);
        out.i32(static_cast<std::int32_t>(row));
        app::writeShortText(out, index.rows[row].comment);
    }
}

// The tables that open the index: reference labels, section addresses, structures, term rows,
// formulas in their search order, names and terms.
void writeTables(const UrbBuildInput& input, const StoredStructures& stored, const ReferenceIndex& index,
                 const DataSections& sections, platform::MemoryStream& tables) {
    const std::size_t structureCount = input.structures.size();
    const std::vector<core::TFormula>& formulas = stored.formulas;
    const std::vector<std::string>& formulaTexts = stored.formulaTexts;
    // Formula numbers, not positions, hence the "- 1" at each look-up. Sorting them leaves the
    // formulas' own numbering untouched, which the structure entries refer to.
    std::vector<std::int32_t> enumerator(formulas.size());
    for (std::size_t i = 0; i < enumerator.size(); ++i) enumerator[i] = static_cast<std::int32_t>(i + 1);
    std::stable_sort(enumerator.begin(), enumerator.end(), [&](std::int32_t a, std::int32_t b) {
        const int order =
            core::CompareFormulas(formulas[static_cast<std::size_t>(a) - 1], formulas[static_cast<std::size_t>(b) - 1]);
        // Formulas that compare equal are ordered by their text, so the result does not depend on
        // which structure came first.
        return order != 0 ? order < 0
                          : formulaTexts[static_cast<std::size_t>(a) - 1] < formulaTexts[static_cast<std::size_t>(b) - 1];
    });
    platform::ByteWriter out(tables);
    out.i32(static_cast<std::int32_t>(index.references.size()));
    for (const std::string& reference : index.references)
        app::writeFixedText(out, referenceLabelOf(reference), app::kReferenceLabelSize);
    // Bibliography addresses first, then reaction addresses, each list under its own count, which
    // is one less than the number of references.
    for (const auto* list : {&sections.bibliographyAddresses, &sections.reactionAddresses}) {
        out.i32(static_cast<std::int32_t>(list->size()));
        for (std::int32_t offset : *list) out.i32(offset);
    }
    out.i32(static_cast<std::int32_t>(structureCount));
    for (std::size_t n = 0; n < structureCount; ++n) {
        app::writeFixedText(out, stored.keys[n], core::kInChIKeyLength);
        const std::array<std::byte, app::kStructureSpareSize> spare{};
        out.bytes(spare);
        out.i32(stored.formulaOfStructure[n]);
        out.i32(0);
        out.i32(stored.endOffsets[n]);
        // 0 marks a structure that is in the glossary only, 1 all others.
        out.i32(input.structures[n].glossaryOnly ? 0 : 1);
    }
    out.i32(static_cast<std::int32_t>(index.rows.size()));
    for (const TermRow& row : index.rows) {
        out.i32(row.structure);
        out.i32(row.reference);
        out.i32(row.termIndex);
    }
    // The search order comes first, as numbers; the texts after it follow in the order of those
    // numbers, starting with formula 1.
    out.i32(static_cast<std::int32_t>(enumerator.size()));
    for (std::int32_t number : enumerator) out.i32(number);
    out.i32(static_cast<std::int32_t>(formulaTexts.size()));
    for (const std::string& text : formulaTexts) {
        app::writeShortText(out, text);
        out.i32(0);
    }
    out.i32(static_cast<std::int32_t>(structureCount));
    // The name is stored twice: here in one list by structure, and after the molecule in each
    // entry of the structure section.
    for (const UrbStructureInput& structure : input.structures) app::writeLongText(out, structure.name);
    // In the order of their indexes, so that a row's termIndex is a place in this list.
    out.i32(static_cast<std::int32_t>(index.terms.size()));
    for (const std::string& term : index.terms) app::writeShortText(out, term);
}

}  // namespace

// Only the part before the bar counts. Length is measured in characters, not bytes, so a Cyrillic
// label is not cut short: at the 13 characters the help text names, "Journal 12" gets three
// blanks. The prefix is no longer than the label size, so the padding cannot go below zero.
std::string referenceLabelOf(const std::string& reference) {
    std::string description = reference.substr(0, reference.find('|'));
    std::string label(platform::utf8Prefix(description, app::kReferenceLabelSize));
    label.append(app::kReferenceLabelSize - platform::utf8Length(label), ' ');
    return label;
}

// Reads in two passes: each record becomes a structure while its reactions are set aside, then the
// reactions are parsed. With failures null the first fault is thrown; otherwise each fault's
// message is added there and the reading goes on.
UrbBuildInput readUrbSdFile(std::istream& in, const std::string& source, std::vector<std::string>* failures) {
    core::TextReader reader(in);
    UrbBuildInput build;
    // The carrier is kept as an index because build.structures still grows, which would leave a
    // pointer dangling.
    struct PendingReaction {
        DataItem item;
        std::size_t carrier;
    };
    std::vector<PendingReaction> pending;
    // A record at fault raises, or with failures given is noted there and left out.
    auto attempt = [&](auto&& work) {
        if (failures == nullptr) return work();
        try {
            work();
        } catch (const ParseError& error) {
            failures->push_back(error.what());
        }
    };
    std::size_t records = 0;
    core::readSdRecords(reader, {}, [&](core::SdRecord& record) {
        // Counted ahead of anything that can fail, so that a record left out still has its number
        // and the equations go on matching the file.
        ++records;
        attempt([&] {
            // The data items belong to the record whether or not its structure reads.
            std::vector<DataItem> items = readDataItems(reader);
            // Raised only after the items have been read, so the reader stands at the end of the
            // record when the next one is due.
            if (!record.ok) failAt(source, record.firstLine, "record " + std::to_string(record.number) + ": " + record.error);
            UrbStructureInput structure;
            structure.molecule = std::move(record.molecule);
            if (hasDepth(*structure.molecule)) drawInThePlane(*structure.molecule);
            // The record's own name is the default; a NAME item with a value replaces it.
            structure.name = trimmed(record.name);
            // Dictionary lines and reactions are gathered apart and handed to build after the last
            // item has parsed, so a record that fails halfway leaves nothing behind.
            std::vector<UrbDictionaryEntry> dictionary;
            std::vector<PendingReaction> reactions;
            for (DataItem& item : items) {
                if (item.name == "NAME") {
                    if (!item.lines.empty()) structure.name = trimmed(item.lines[0]);
                } else if (item.name == "REFS") {
                    // Trimmed because references are told apart by their exact text: a trailing
                    // blank would make a second one.
                    for (const std::string& line : item.lines) structure.references.push_back(trimmed(line));
                } else if (item.name == "TERMS") {
                    for (std::size_t i = 0; i < item.lines.size(); ++i)
                        structure.terms.push_back(parseTermUse(item.lines[i], source, item.firstLine + i));
                } else if (item.name == "GLOSSARY") {
                    structure.glossaryOnly = true;
                } else if (item.name == "DICTIONARY") {
                    for (std::size_t i = 0; i < item.lines.size(); ++i) {
                        std::string rest = item.lines[i];
                        UrbDictionaryEntry entry;
                        entry.key = firstWord(rest);
                        // The upper limit is what five digits hold, the width dictionaryFiles pads
                        // the code to. The text is required as well.
                        if (!parseInt(firstWord(rest), entry.code) || entry.code < 0 || entry.code > 99999 || rest.empty())
                            failAt(source, item.firstLine + i,
                                   "dictionary line is not \"KEY CODE text\" with a code of 0 to 99999");
                        entry.text = rest;
                        dictionary.push_back(entry);
                    }
                } else if (item.name.starts_with("REACTION")) {
                    // The index this structure is about to get when it is appended at the end of
                    // this block.
                    reactions.push_back({std::move(item), build.structures.size()});
                }
            }
            build.dictionary.insert(build.dictionary.end(), dictionary.begin(), dictionary.end());
            for (PendingReaction& reaction : reactions) pending.push_back(std::move(reaction));
            build.structures.push_back(std::move(structure));
        });
        return true;
    });
    // Reactions are read last: they may name records further on. Their participants are numbered
    // as the records of the file.
    const auto structures = static_cast<std::int32_t>(std::min<std::size_t>(records, 0x7FFFFFFF));
    for (const PendingReaction& reaction : pending)
        attempt([&] { parseReaction(reaction.item, build.structures[reaction.carrier], structures, build.reactions, source); });
    // When failures were noted, build may hold fewer structures than the file has records, and
    // structure k need not be record k. Such a result must not go to buildUrb; makeUrb stops on
    // it.
    return build;
}

// Needs structures in record order, because participants name them by number. Raises EInOutError
// when a count, a structure or the total size does not fit the format.
std::vector<std::byte> buildUrb(UrbBuildInput& input, const UrbBuildOptions& options) {
    checkCount(input.structures.size(), 0x7FFFFFF, "structures");
    StoredStructures stored;
    storeStructures(input, options, stored);
    ReferenceIndex index;
    indexReferences(input, index);
    DataSections sections;
    writeDataSections(index, sections);
    platform::MemoryStream tables;
    writeTables(input, stored, index, sections, tables);

    // Six fields of four bytes: magic, version and four section offsets. Tables of 1000 bytes and
    // a structure section of 500 put the structures at 1024 and the bibliography at 1524.
    constexpr std::uint64_t kHeaderSize = 24;
    const std::uint64_t strOffset = kHeaderSize + tables.size();
    const std::uint64_t refOffset = strOffset + stored.section.size();
    const std::uint64_t reacOffset = refOffset + sections.bibliography.size();
    const std::uint64_t commentOffset = reacOffset + sections.reactions.size();
    // The comments come last, so this one test covers every offset, and it stands before the casts
    // to 32 bits.
    if (commentOffset + sections.comments.size() > 0x7FFFFFFF) throw platform::EInOutError("the index passes 2 GB");
    platform::MemoryStream file;
    platform::ByteWriter header(file);
    header.u32(app::kUrbMagic);
    header.i32(app::kUrbDataVersion);
    header.i32(static_cast<std::int32_t>(strOffset));
    header.i32(static_cast<std::int32_t>(refOffset));
    header.i32(static_cast<std::int32_t>(reacOffset));
    // An offset of 0 means that the index has no comments; a real one is at least the header's
    // size.
    header.i32(sections.comments.size() == 0 ? 0 : static_cast<std::int32_t>(commentOffset));
    // The same order as the offsets were added up in; changing one without the other would make
    // the header point into the wrong sections.
    for (const platform::MemoryStream* part :
         {&tables, &stored.section, &sections.bibliography, &sections.reactions, &sections.comments})
        append(file, *part);
    return {file.data().begin(), file.data().end()};
}

namespace {
// The dictionary files, by file name ("comp." + key), as their bytes.
std::map<std::string, std::string> dictionaryFiles(const std::vector<UrbDictionaryEntry>& dictionary) {
    // Grouped by key, with each key's entries in input order. The pointers lead into dictionary,
    // which outlives the map.
    std::map<std::string, std::vector<const UrbDictionaryEntry*>> byKey;
    for (const UrbDictionaryEntry& entry : dictionary) byKey[entry.key].push_back(&entry);
    std::map<std::string, std::string> files;
    for (const auto& [key, entries] : byKey) {
        std::ostringstream text;
        // The dictionary files are written in Windows-1251, unlike the UTF-8 the input carries.
        core::TextWriter writer(text, core::TextEncoding::Windows1251);
        for (const UrbDictionaryEntry* entry : entries) {
            std::string code = std::to_string(entry->code);
            // writeTermDictionaries takes entries that have not been through readUrbSdFile, so the
            // width is tested again; without it 5 - code.size() would wrap around. Code 42 becomes
            // "00042".
            if (code.size() > 5) throw platform::EInOutError("term code " + code + " has more than five digits");
            code.insert(0, 5 - code.size(), '0');
            writer.writeLine(code + " " + entry->text);
        }
        files["comp." + key] = text.str();
    }
    return files;
}

void addDictionaries(platform::AtomicFileGroup& group, const std::filesystem::path& folder,
                     const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files)
        group.add(folder / name, {reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()});
}
}  // namespace

// Writes the dictionaries without an index. The result is the number of files, which is the number
// of different keys, not of entries.
std::size_t writeTermDictionaries(const std::filesystem::path& folder, const std::vector<UrbDictionaryEntry>& dictionary) {
    const auto files = dictionaryFiles(dictionary);
    platform::AtomicFileGroup group;
    addDictionaries(group, folder, files);
    group.commit();
    return files.size();
}

UrbBuildSummary makeUrb(const std::filesystem::path& sdFile, const std::filesystem::path& urbFile,
                        const UrbBuildOptions& options) {
    // The input is refused as a target before it is even read.
    refuseToOverwrite(sdFile, urbFile);
    const std::vector<std::byte> bytes = platform::readWholeFile(sdFile);
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    UrbBuildSummary summary;
    // Passing the failures list lets one run report all the faulty records instead of stopping at
    // the first.
    UrbBuildInput input = readUrbSdFile(in, sdFile.string(), &summary.failures);
    summary.structures = input.structures.size();
    summary.reactions = input.reactions.size();
    // Structure k must be record k, and an index of nothing helps no one: nothing is written.
    if (!summary.failures.empty() || input.structures.empty()) return summary;
    // The index and the dictionary bytes are both complete before the file group is opened, so an
    // error in building them leaves the files on disk as they were.
    const std::vector<std::byte> index = buildUrb(input, options);
    const auto dictionaries = dictionaryFiles(input.dictionary);
    // A bare file name has no parent path; the dictionaries then go to the current folder, as the
    // index does.
    const std::filesystem::path folder = urbFile.parent_path().empty() ? "." : urbFile.parent_path();
    // The names come from keys in the data, so an SD file called "comp.AB" could be hit by its own
    // dictionary.
    for (const auto& [name, text] : dictionaries) refuseToOverwrite(sdFile, folder / name);
    // The index stands under its name only with all its dictionaries beside it.
    platform::AtomicFileGroup group;
    group.add(urbFile, index);
    addDictionaries(group, folder, dictionaries);
    group.commit();
    summary.written = true;
    summary.dictionaries = dictionaries.size();
    // The index just written is loaded from its bytes, so the counts are those a reader finds.
    // This happens after the commit: an exception here leaves the files in place.
    const app::UrbFile loaded(std::make_unique<platform::MemoryStream>(index), urbFile.string());
    summary.formulas = static_cast<std::size_t>(loaded.formulaCount());
    summary.references = static_cast<std::size_t>(loaded.referenceCount());
    return summary;
}

}  // namespace tools
