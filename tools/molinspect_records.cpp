/*
 * Turns structure files into one JSON line per record, along with counts of how the records fared.
 * Three entry points cut their input into records and read each into a molecule: one for SD files
 * and molfiles, one for SMILES lines, one for the other types. They all hand the molecule to
 * writeRecord with either a failure text or a warning text. writeRecord applies the options, has
 * writeMolecule perceive and print the structure, and turns a model exception into an error
 * object. The caller's InspectedRecords is shared: writeRecord adds refusals to it, and count adds
 * the record's result.
 */
#include "tools/molinspect_records.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/chem_codes.h"
#include "core/molecule.h"
#include "core/sd_file.h"
#include "core/text_file.h"
#include "exchange/jcamp_exchange.h"
#include "exchange/other_formats.h"
#include "exchange/smiles_reader.h"
#include "exchange/structure_files.h"
#include "geometry/layout/fine_redraw.h"
#include "geometry/screens.h"
#include "geometry/search_indices.h"
#include "platform/errors.h"
#include "tools/json_writer.h"
#include "tools/molinspect_output.h"

namespace tools {

using namespace core::chem;

namespace {

using core::TSimpleMolecule;

// The mass number of an atom's isotope; 0 for the natural mixture.
int massNumber(const TSimpleMolecule& mol, std::uint32_t a) {
    const int difference = mol.atoms().GetIzotopDifference(a);
    // Both the natural mixture and the "no isotope" code give 0, so a reader of the JSON sees one
    // value for "not set".
    if (difference == 0 || difference == kNoIsotope) return 0;
    // The stored value is a difference from the rounded atomic mass: carbon, about 12.011, rounds
    // to 12, and a difference of 1 gives 13.
    return static_cast<int>(std::lround(core::TAtomArray::MassOfAtom(mol.atoms().GetPeriodicPosition(a)))) + difference;
}

// The bond's stereo mark as a molfile writes it: 1 up, 6 down, 4 either, 3 a double bond of open
// geometry, 0 none.
int molfileStereo(const core::TSingleBond& bond) {
    switch (bond.TB) {
        case kWedgeUp: return 1;
        case kWedgeDown: return 6;
        case kEitherBond: return 4;
        // The stereo value 3 counts only on a double bond; on another bond type it gives 0.
        default: return bond.TB == kDoubleBond && bond.BStereo == 3 ? 3 : 0;
    }
}

// Appends its keys to an object the caller has opened and will close. It changes the molecule,
// since stereo and screens are calculated in place, and an exception can leave the JSON half
// written, which writeRecord allows for.
void writeMolecule(JsonWriter& json, TSimpleMolecule& mol) {
    mol.CalculateStereo();  // connections, formula and rings on the way
    const std::string formula = mol.DetermineFormula();
    std::string inchiKey;
    try {
        // On failure the key stays an empty string, so "inchikey" is present in the object either
        // way.
        inchiKey = mol.calculateInChIKey();
    } catch (const platform::EInOutError&) {
        // Without the InChI library there is no key.
    }

    json.key("atoms");
    json.beginArray();
    // Atoms and bonds are numbered from 1, and the atom numbers printed for a bond count the same
    // way.
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const core::TSingleAtom atom = mol.atoms().GetData(a);
        json.beginObject();
        json.key("symbol");
        json.value(mol.atoms().GetAtomName(a));
        json.key("code");
        json.value(static_cast<int>(atom.NA));
        json.key("charge");
        json.value(static_cast<int>(atom.NC));
        json.key("isotope");
        json.value(massNumber(mol, a));
        json.key("radical");
        json.value(static_cast<int>(atom.RL & kRadicalBits));
        json.key("hydrogens");
        json.value(mol.GetImplicitNH(static_cast<std::int32_t>(a)));
        json.key("x");
        json.value(atom.RX);
        json.key("y");
        // Zero is handled apart because negating it would give -0.0; a stored 1.5 is printed as
        // -1.5.
        json.value(atom.RY == 0 ? 0.0 : -atom.RY);  // as in the file: y up
        json.key("rs");
        json.value(atom.AStereo == 1 ? "R" : atom.AStereo == 2 ? "S" : "");
        json.endObject();
    }
    json.endArray();

    json.key("bonds");
    json.beginArray();
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const core::TSingleBond bond = mol.bonds().GetData(b);
        json.beginObject();
        json.key("atoms");
        json.beginArray();
        json.value(static_cast<int>(bond.AT[0]));
        json.value(static_cast<int>(bond.AT[1]));
        json.endArray();
        json.key("type");
        json.value(static_cast<int>(bond.TB));
        json.key("stereo");
        json.value(molfileStereo(bond));
        json.key("ring");
        json.value(static_cast<int>(bond.DB));
        json.key("ez");
        json.value(bond.TB == kDoubleBond && bond.BStereo == 1 ? "E" : bond.TB == kDoubleBond && bond.BStereo == 2 ? "Z" : "");
        json.endObject();
    }
    json.endArray();

    json.key("formula");
    json.value(formula);
    json.key("weight");
    json.value(static_cast<double>(mol.MolWeight()));
    json.key("inchikey");
    json.value(inchiKey);
    geometry::CalculateAllIndeces(mol);  // the structure's screens, as an index stores them
    json.key("screens");
    json.beginArray();
    for (int k = 1; k <= 5; ++k) json.value(static_cast<long long>(mol.GetScreens(k)));
    json.endArray();
}

// The messages of a molecule's last error, one a line.
std::vector<std::string> messagesOf(std::string_view text) {
    std::vector<std::string> messages;
    for (std::string_view rest = text; !rest.empty();) {
        // Without a line end the search gives npos, which min turns into the rest's length, so the
        // last line needs no terminator.
        const std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
        if (end > 0) messages.emplace_back(rest.substr(0, end));
        // Drops the line and one end character. For "a\r\nb" this takes "a\r", then the lone "\n"
        // as an empty line that is not added, then "b".
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return messages;
}

// A record's problem, told as one line on the warning stream when there is one.
void tell(const InspectOptions& options, int record, const std::string& problem) {
    // One write: the error stream writes each piece at once.
    if (options.warnings != nullptr) *options.warnings << options.source + ", record " + std::to_string(record) + problem + "\n";
}

void tellWarnings(const InspectOptions& options, int record, const std::vector<std::string>& warnings) {
    if (warnings.empty()) return;
    std::string line = ": ";
    // Joins the messages into one line: "x" and "y" give ": x; y" after the record number.
    for (std::size_t k = 0; k < warnings.size(); ++k) line += (k > 0 ? "; " : "") + warnings[k];
    tell(options, record, line);
}

// One line for a record: what the model perceives in the molecule read, with what its reader
// dropped or changed (warnings) and why the output's writer refused it (unwritten), or the reason it
// was not read (an empty reason: read) or cannot be perceived. The next record is read either way.
// Returns whether the record was read and perceived.
bool writeRecord(std::ostream& out, int record, const std::string& name, TSimpleMolecule* mol, const std::string& failure,
                 const std::string& warningText, const InspectOptions& options, InspectedRecords& counts) {
    // The object is gathered here and printed only at the end, so a failure halfway leaves no
    // broken JSON in the output.
    std::string line;
    bool read = true;
    try {
        // A reader's failure is thrown to share the error path below. It is tested before the
        // molecule is touched, so mol must be non-null only when failure is empty.
        if (!failure.empty()) throw platform::EInOutError(failure);
        // A reader may accept an input of no atoms (a SMILES of ".", an empty line or record): no
        // structure was read.
        if (mol->nAtoms() == 0) throw platform::EInOutError("no structure: the input holds no atom");
        // Comes before the output's add, so that the written file and the printed JSON both hold
        // the new coordinates.
        if (options.layout) geometry::layout::FineRedrawMolecule(*mol);
        std::string unwritten;
        // A refusal does not fail the record: it is counted at once and the object is still
        // printed with its reason. If perception fails afterwards, the record counts in both
        // notWritten and failed.
        if (std::string reason; options.output != nullptr && !options.output->add(*mol, name, reason)) {
            unwritten = std::move(reason);
            ++counts.notWritten;
        }
        const std::vector<std::string> warnings = messagesOf(warningText);
        JsonWriter json(line);
        json.beginObject();
        json.key("record");
        json.value(record);
        json.key("name");
        json.value(name);
        json.key("warnings");
        json.beginArray();
        for (const std::string& warning : warnings) json.value(warning);
        json.endArray();
        if (!unwritten.empty()) {
            json.key("unwritten");
            json.value(unwritten);
        }
        writeMolecule(json, *mol);
        json.endObject();
        // Told only after perception has succeeded; a record that ends in the error object gets no
        // line on the warning stream from here.
        tellWarnings(options, record, warnings);
        if (!unwritten.empty()) tell(options, record, " not written: " + unwritten);
    } catch (const platform::Exception& e) {
        // Removes what the first writer had already appended before a new object is started in the
        // same string.
        line.clear();
        JsonWriter json(line);
        json.beginObject();
        json.key("record");
        json.value(record);
        json.key("error");
        json.value(e.what());
        json.endObject();
        read = false;
    }
    out << line << '\n';
    return read;
}

void count(InspectedRecords& counts, bool read) { ++(read ? counts.read : counts.failed); }

}  // namespace

InspectedRecords inspectRecords(std::istream& in, std::ostream& out, InspectOptions options) {
    core::TextReader reader(in);
    InspectedRecords counts;
    core::readSdRecords(reader, {}, [&](core::SdRecord& r) {
        // The record's error text has two meanings: with ok false it is the reason for the
        // failure, with ok true it holds the warnings of a record that was read.
        count(counts, writeRecord(out, static_cast<int>(r.number), r.name, r.molecule.get(), r.ok ? std::string() : r.error,
                                  r.ok ? r.error : std::string(), options, counts));
        return true;
    });
    return counts;
}

InspectedRecords inspectSmiles(std::istream& in, std::ostream& out, InspectOptions options) {
    InspectedRecords counts;
    int record = 0;
    std::string text;
    while (std::getline(in, text)) {
        // getline removes only "\n", so a file with CRLF line ends would otherwise leave "\r" at
        // the end of the SMILES or the name.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Empty lines are numbered too, so the record number equals the line number; such a line
        // ends as an error for want of atoms.
        ++record;
        // The name follows the SMILES after blanks.
        const std::size_t blank = text.find_first_of(" \t");
        // For "CCO  ethanol" the blank is at 3, the remainder is "  ethanol", and skipping its two
        // blanks leaves "ethanol".
        std::string name = blank == std::string::npos ? std::string() : text.substr(blank);
        const std::size_t start = name.find_first_not_of(" \t");
        name = start == std::string::npos ? std::string() : name.substr(start);
        TSimpleMolecule mol;
        std::string problem;
        try {
            // The reader gets the whole line, name included. Its own reason is kept when it gives
            // one, because an empty problem would tell writeRecord that the line was read.
            if (!exchange::ReadSmiles(text, mol, true, &problem) && problem.empty()) problem = "not SMILES";
        } catch (const platform::Exception& e) {
            problem = e.what();
        }
        count(counts, writeRecord(out, record, name, &mol, problem, problem.empty() ? mol.GetLastError() : std::string(), options,
                                  counts));
    }
    return counts;
}

// Works in two passes: the whole input is cut into one text per structure, then each text is read
// into a fresh molecule, so a failed structure does not affect the next.
InspectedRecords inspectStructures(std::istream& in, std::ostream& out, std::string_view formatName, InspectOptions options) {
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> texts;
    if (formatName == exchange::kHinFormat) {
        // A HIN file's molecules each end with an "endmol" line.
        std::string text;
        std::istringstream lines(bytes);
        std::string line;
        while (std::getline(lines, line)) {
            text += line + '\n';
            std::string head = line.substr(0, 6);
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values, which bytes above 127 can be.
            for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // exchange hands over the finished molecule and empties text for the next one.
            if (head == "endmol") texts.push_back(std::exchange(text, {}));
        }
        // A last molecule without its "endmol" line is still tried, while trailing blank lines do
        // not become a record.
        if (text.find_first_not_of(" \t\r\n") != std::string::npos) texts.push_back(text);
    } else if (formatName == exchange::kSmdFormat) {
        // Each structure of an SMD file starts with a ">STRT" line.
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t next = bytes.find("\n>STRT", start);
            // The newline stays with the structure before it. In "A\n>STRT" the match is at 1,
            // next becomes 2 and the first piece is "A\n"; the following search starts at ">" and
            // cannot find the same mark again.
            next = next == std::string::npos ? bytes.size() : next + 1;
            texts.push_back(bytes.substr(start, next - start));
            start = next;
        }
    } else {
        for (const exchange::StructureFileIndex::Range& r : exchange::FindStructureRanges(bytes, formatName))
            texts.push_back(bytes.substr(r.offset, r.length));
    }
    InspectedRecords counts;
    int record = 0;
    for (const std::string& text : texts) {
        ++record;
        TSimpleMolecule mol;
        std::string problem;
        // Stays false for a type without a branch below, so its records are reported as errors.
        bool read = false;
        if (formatName == exchange::kHinFormat) read = exchange::ReadHin(mol, text);
        else if (formatName == exchange::kSmdFormat) read = exchange::ReadSmd(mol, text);
        else if (formatName == exchange::kJcampFormat) read = exchange::ReadJcampCS(mol, text, nullptr);
        else if (formatName == exchange::kQueryStructureFormat) read = exchange::ReadQueryStructure(mol, text);
        if (!read)
            problem = "not a structure of the type " + std::string(formatName) +
                      (mol.GetLastError().empty() ? std::string() : ": " + mol.GetLastError());
        // The molecule's last error serves as warnings only after a successful read; after a
        // failed one it is already part of problem.
        count(counts, writeRecord(out, record, mol.JCAMPTitle(), &mol, problem, read ? mol.GetLastError() : std::string(),
                                  options, counts));
    }
    return counts;
}

}  // namespace tools
