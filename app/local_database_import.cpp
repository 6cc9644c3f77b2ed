// A local database made from an SD file: the pre-scan that guesses a type for every data item, and
// the import that turns each molecule and its items into a record.
#include <charconv>
#include <fstream>

#include "app/local_database_manager.h"
#include "core/common.h"
#include "core/sd_file.h"
#include "core/text_fields.h"
#include "core/text_file.h"
#include "platform/errors.h"
#include "platform/text_codec.h"

namespace app {

namespace {

constexpr int kWeightDecimals = 10;

// The text between the first "<" and the next ">"; nothing when either is missing.
std::optional<std::string> itemName(std::string_view line) {
    // The search for ">" starts behind the "<", so the mark that opens the line does not count: ">
    // <MOL_ID> (12)" gives "MOL_ID", "> 25" gives nothing, and "<>" gives an empty name.
    const std::size_t open = line.find('<');
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = line.find('>', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(line.substr(open + 1, close - open - 1));
}

std::ifstream openText(const std::filesystem::path& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw platform::EInOutError(cannotOpenFileMessage(fileName.string()));
    return in;
}

// A type only moves along 14 -> 5 -> 3 -> 6 (or to 8, elsewhere).
std::int32_t narrowedType(std::int32_t type, std::string_view value) {
    // Each test falls through to the next, so one value can move the type several steps. A field
    // at 5 that meets "7", "12.5" and "8" goes 5, 3, 3: a later whole number does not bring it
    // back.
    if (type == kFieldDateTime && !parseDateTime(value)) type = kFieldInteger;
    if (type == kFieldInteger && !core::parseInteger(value)) type = kFieldNumber;
    if (type == kFieldNumber && !core::parseDecimal(value)) type = kFieldText;
    return type;
}

}  // namespace

// Returns the number of "$$$$" lines, which the import uses as its progress total, and fills
// Fields with upper-case names and their types. A last molecule without "$$$$" is not counted.
std::int32_t ScanSDFFields(const std::filesystem::path& fileName, core::TStringList& Fields) {
    Fields.Clear();
    std::ifstream in = openText(fileName);
    core::TextReader reader(in);
    std::vector<std::int32_t> types;
    std::int32_t molecules = 0;
    std::string line;
    while (reader.readLine(line)) {
        if (line == "$$$$") {
            ++molecules;
            continue;
        }
        if (!line.starts_with(">")) continue;
        const std::optional<std::string> name = itemName(platform::upperCaseUtf8(line));
        if (!name) continue;
        int field = 0;
        while (field < Fields.Count() && Fields.Strings(field) != *name) ++field;
        if (field == Fields.Count()) {
            Fields.Add(*name, kFieldDateTime);
            types.push_back(kFieldDateTime);
        }
        std::string value, after;
        reader.readLine(value);
        reader.readLine(after);
        std::int32_t& type = types[static_cast<std::size_t>(field)];
        // The line behind the value decides: if it is not empty, the value has several lines and
        // the field stays type 8 from then on.
        if (!after.empty()) {
            type = kFieldLines;
        } else if (type != kFieldText && type != kFieldLines) {
            type = narrowedType(type, value);
        }
    }
    // Types are settled once the whole file is read, so the list is built again with the final
    // ones.
    core::TStringList typed;
    for (int i = 0; i < Fields.Count(); ++i) typed.Add(Fields.Strings(i), types[static_cast<std::size_t>(i)]);
    Fields.swap(typed);
    return molecules;
}

void TLocalDatabaseManager::importSdFile(const std::filesystem::path& sdFile, const TProgressEvent& progress) {
    core::TStringList fields;
    const std::int32_t total = ScanSDFFields(sdFile, fields);
    fields.Add("STRUCTURE", kFieldStructure);
    fields.Add("MOLFORMULA", kFieldFormula);
    fields.Add("MOLWEIGHT", kFieldNumber);
    FHeaderMan.CreateFieldList(fields);
    writeNewFile();
    // AppendSingleRecord writes at the last address, so the addresses must be there before the
    // first record.
    LoadRecordAddresses();

    std::ifstream in(sdFile, std::ios::binary);
    if (!in) return;
    // The constructor sets this after the import; until it is set, AppendSingleRecord answers 2.
    FCanModify = true;
    core::TextReader reader(in);
    TAllEntry record(&FHeaderMan.Content());
    core::TSimpleMolecule molecule;
    std::int32_t position = 0, imported = 0;
    std::string line;
    while (!core::onlyBlankTextLeft(reader)) {
        // Counts molecules that fail as well, so a reported failure gives the place in the SD
        // file.
        ++position;
        const auto fail = [&](std::string reason) { FImportFailures.push_back({position, std::move(reason)}); };
        std::string name, comment;
        if (!molecule.SDFLoad(reader, name, comment, nullptr, false, nullptr, false)) {
            fail(molecule.GetLastError());
            core::skipToNextSDRecord(reader);
            continue;
        }
        molecule.DefineConn();
        molecule.DetermineFormula();
        core::TStringList data;
        const std::string structure = MoleculeToMolfile(molecule);
        data.Add("STRUCTURE=" + structure);
        data.Add("MOLFORMULA=" + core::FormulaToText(molecule.BFormula()));
        data.Add("MOLWEIGHT=" + core::fixedDecimals(molecule.MolWeight(), kWeightDecimals, core::ZeroSign::Kept).value_or(""));
        std::optional<std::string> item;
        std::string value;
        const auto endItem = [&] {
            if (item) data.Add(*item + "=" + value);
            item.reset();
            value.clear();
        };
        while (reader.readLine(line) && line != "$$$$") {
            // While an item is open, a line that starts with ">" is still value text; a blank line
            // ends the item. Lines "a" and "b" become one value with CR LF between them.
            if (item && !line.empty()) {
                value += (value.empty() ? "" : "\r\n") + line;
                continue;
            }
            endItem();
            // An item line without "<...>" names no field: its value goes nowhere.
            if (line.starts_with(">")) item = itemName(line).value_or(std::string());
        }
        // The last item may run up to "$$$$" without a blank line.
        endItem();

        record.SetData(data);
        // CreateFieldList puts the structure field first, so entry 0 is the structure as read back
        // from its text. A molecule that had atoms and lost them there is refused; one that had
        // none is stored.
        if (molecule.nAtoms() > 0 && (structure.empty() || record.GetSingleEntry(0)->Molecule()->nAtoms() == 0)) {
            fail("the structure cannot be stored in the base");
        } else if (const std::int32_t result = AppendSingleRecord(record); result != 0) {
            fail("the record could not be appended (" + std::to_string(result) + ")");
        } else {
            ++imported;
        }
        if (progress) {
            bool cancelled = false;
            // Failed molecules do not raise the count, so it can end below total. Cancelling keeps
            // the records already appended.
            progress(*this, imported, total, cancelled);
            if (cancelled) break;
        }
    }
}

}  // namespace app
