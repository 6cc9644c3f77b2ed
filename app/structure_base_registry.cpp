/*
 * Reads a local database or an SD file into an entry in memory and copies its structures into a
 * companion file. RegisterStructureBase first looks for an entry of the same name; failing that,
 * one of the two readers fills a ReadBase and hands each molecule to CompanionFile, which notes
 * its end offset in the entry. The companion is committed once the whole base is read, then
 * fillEntry builds the entry's lists, and only then does the entry join the registry, so a failure
 * leaves the registry unchanged. Both readers must store values record after record, in field
 * order.
 */
#include "app/structure_base_registry.h"

#include <bit>
#include <fstream>
#include <map>
#include <optional>

#include "app/local_database_manager.h"
#include "core/common.h"
#include "core/formula.h"
#include "core/molecule.h"
#include "core/sd_file.h"
#include "core/text_fields.h"
#include "core/text_file.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/text_codec.h"

namespace app {

namespace {

constexpr std::size_t kNameCapacity = 255;

// What a registration reads, before it becomes an entry: field names with types, value texts.
struct ReadBase {
    std::vector<std::pair<std::string, std::int32_t>> fields;
    std::vector<std::string> values;
};

// The entries are held by pointer so that their addresses stay put when the vector grows:
// RegisterStructureBase hands out raw pointers to them.
std::vector<std::unique_ptr<StructureBaseEntry>>& registry() {
    static std::vector<std::unique_ptr<StructureBaseEntry>> entries;
    return entries;
}

std::filesystem::path companionFileOf(const std::filesystem::path& base) {
    std::filesystem::path companion = base;
    companion.replace_extension(".bin");
    return companion;
}

// The companion file while it is written, whole or not at all: its failures are told apart from
// those of the base, as CompanionFileError naming it.
class CompanionFile {
public:
    explicit CompanionFile(std::filesystem::path file) : file_(std::move(file)) {
        // The writer is built here and not in the initialiser list so that a failure to open it
        // passes through guarded and carries the file's name.
        guarded([&] { writer_.emplace(file_); });
    }
    // Appends the plain record of molecule, and where it ends to the entry.
    void append(core::TSimpleMolecule& molecule, StructureBaseEntry& entry) {
        guarded([&] {
            molecule.SaveToStream(writer_->stream());
            const std::uint64_t end = writer_->stream().position();
            // Offsets are kept as signed 32-bit numbers, so a larger end is refused before the
            // cast; thrown inside guarded, it reaches the caller as CompanionFileError.
            if (end > static_cast<std::uint64_t>(INT32_MAX)) throw platform::EInOutError("companion file over 2 GB");
            entry.structureEnds.push_back(static_cast<std::int32_t>(end));
        });
    }
    void commit() {
        guarded([&] { writer_->commit(); });
    }

private:
    template <typename Work> void guarded(Work&& work) {
        try {
            work();
        } catch (const platform::EInOutError& e) {
            throw CompanionFileError(file_, e.what());
        }
    }

    std::filesystem::path file_;
    std::optional<platform::AtomicFileWriter> writer_;
};

void readLocalDatabase(const std::filesystem::path& fileName, ReadBase& base, StructureBaseEntry& entry,
                       CompanionFile& companion) {
    const auto manager = TLocalDatabaseManager::Create(nullptr, fileName);
    core::TStringList fields;
    manager->GetFieldNames(fields);
    std::vector<std::string> kept;
    for (int i = 0; i < fields.Count(); ++i) {
        std::int32_t type = fields.number(i);
        if (type < kFieldNumber4 || type > kFieldLines) continue;
        if (type == kFieldNumber4) type = kFieldNumber;
        // Case matters here, unlike every other look-up of a field.
        if (type == kFieldText && fields.Strings(i) == "BF") type = kFieldFormula;
        base.fields.emplace_back(fields.Strings(i), type);
        kept.push_back(fields.Strings(i));
    }
    manager->SetIndexFields(kept);
    const std::int32_t count = manager->PhysicalRecordNumber();
    // Records are numbered from 1, and each adds one value per kept field, in the order of
    // base.fields.
    for (std::int32_t p = 1; p <= count; ++p)
        for (const std::string& name : kept) base.values.push_back(manager->GetIndexOrderedValue(p, name));
    core::TSimpleMolecule molecule;
    for (std::int32_t p = 1; p <= count; ++p) {
        manager->GetStructure(p, molecule);
        companion.append(molecule, entry);
    }
}

// The name between the "<" and the next ">" of a data item line, upper-cased; empty when there is none.
std::string dataItemName(std::string_view line) {
    const std::size_t open = line.find('<');
    if (open == std::string_view::npos) return {};
    const std::size_t close = line.find('>', open + 1);
    if (close == std::string_view::npos) return {};
    return platform::upperCaseUtf8(line.substr(open + 1, close - open - 1));
}

// Narrows a field's type by one value: 5 stays for an integer, else 3; 3 stays for a number, else 2;
// 2 stays for a formula, else 6.
std::int32_t narrowedType(std::int32_t type, const std::string& value) {
    // The tests run in sequence, so a single value can carry the type through more than one step.
    // ParseFormulaText removes what it understands from rest, and leftover text means the value is
    // no formula.
    if (type == kFieldInteger && !core::parseInteger(value)) type = kFieldNumber;
    if (type == kFieldNumber && !core::parseDecimal(value)) type = kFieldFormula;
    if (type == kFieldFormula) {
        std::string rest = value;
        core::TFormula formula;
        core::ParseFormulaText(rest, formula);
        if (!rest.empty()) type = kFieldText;
    }
    return type;
}

void readSdFile(const std::filesystem::path& fileName, bool upperCase, ReadBase& base, StructureBaseEntry& entry,
                CompanionFile& companion) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw platform::EInOutError(cannotOpenFileMessage(fileName.string()));
    core::TextReader reader(in);
    std::vector<std::map<std::string, std::string>> records;  // one per "$$$$", the items by name
    std::map<std::string, int> fieldIndex;
    core::TSimpleMolecule molecule;
    std::string line;
    while (!core::onlyBlankTextLeft(reader)) {
        std::string name, comment;
        // A record whose structure cannot be read still gets an empty molecule, so the k-th end
        // offset stays with the k-th record; its data items are read as usual.
        if (!molecule.SDFLoad(reader, name, comment, nullptr, false, nullptr, false)) molecule.MoleculeZero();
        companion.append(molecule, entry);
        std::map<std::string, std::string> items;
        bool ended = false;
        while (reader.readLine(line)) {
            if (line == "$$$$") {
                ended = true;
                break;
            }
            if (!line.starts_with(">")) continue;
            const std::string item = dataItemName(line);
            if (item.empty()) continue;
            if (!fieldIndex.contains(item)) {
                fieldIndex.emplace(item, static_cast<int>(base.fields.size()));
                // A new field starts as an integer, the first type narrowedType tests, and keeps
                // its place in the order in which the file first names the fields.
                base.fields.emplace_back(item, kFieldInteger);
            }
            std::string value;
            // A value runs to the next empty line. The look-ahead leaves "$$$$" unread, so the
            // enclosing loop still sees it and closes the record when that empty line is absent.
            // Lines "a" and "b" are joined by CR LF.
            while (!reader.nextStartsWith("$$$$") && reader.readLine(line) && !line.empty())
                value += (value.empty() ? "" : "\r\n") + line;
            items[item] = value;
        }
        if (ended) records.push_back(std::move(items));
    }
    if (base.fields.empty()) return;
    // A second pass is needed because a field may first appear in a late record. Only now is the
    // full set known, and a record without an item adds an empty text, which keeps the number of
    // values per record constant.
    for (const auto& items : records) {
        for (auto& [field, type] : base.fields) {
            const auto found = items.find(field);
            std::string value = found == items.end() ? std::string() : found->second;
            core::TrimBlanks(value);
            if (upperCase) value = platform::upperCaseUtf8(value);
            // type refers into base.fields, so a change carries over to later records: after "12"
            // and "1.5" the field has gone from integer to number, and a later "7" does not bring
            // it back. Empty values leave the type alone.
            if (!value.empty()) type = narrowedType(type, value);
            base.values.push_back(std::move(value));
        }
    }
}

// The entry's lists; the numeric fields carry their values as numbers too.
void fillEntry(const ReadBase& base, StructureBaseEntry& entry) {
    for (const auto& [field, type] : base.fields) entry.fieldNames.Add(field, type);
    const std::size_t fieldCount = base.fields.size();
    for (std::size_t item = 0; item < base.values.size(); ++item) {
        std::string text = base.values[item];
        core::TrimBlanks(text);
        std::int32_t number = 0;
        // With 3 fields, item 7 gives 7 % 3 = 1: the second field of the third record.
        const std::int32_t type = fieldCount == 0 ? 0 : base.fields[item % fieldCount].second;
        if (type == kFieldNumber) {
            const std::optional<double> value = text.empty() ? std::nullopt : core::parseDecimal(text);
            // The number slot is an integer, so the float is stored by its bits and not rounded:
            // 1.0 is kept as 1065353216, and a reader must cast it back.
            number = std::bit_cast<std::int32_t>(value ? static_cast<float>(*value) : core::MissingSingle);
        } else if (type == kFieldInteger) {
            const std::optional<long> value = text.empty() ? std::nullopt : core::parseInteger(text);
            number =
                value && *value >= INT32_MIN && *value <= INT32_MAX ? static_cast<std::int32_t>(*value) : core::MissingInteger;
        }
        entry.values.Add(base.values[item], number);
    }
}

}  // namespace

CompanionFileError::CompanionFileError(std::filesystem::path companion, const std::string& reason)
    : platform::EInOutError(reason), file(std::move(companion)) {}

const StructureBaseEntry* RegisterStructureBase(const std::filesystem::path& fileName, bool upperCase) {
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName)) return nullptr;
    const std::string name(platform::utf8Prefix(fileName.string(), kNameCapacity));
    const std::string key = platform::upperCaseUtf8(name);
    // Names are compared as given, without resolving paths, so a relative and an absolute path to
    // one file make two entries. For a name already known, upperCase has no effect and the
    // companion file is not rewritten.
    for (const auto& entry : registry()) {
        if (platform::upperCaseUtf8(entry->name) == key) {
            ++entry->useCount;
            return entry.get();
        }
    }
    auto entry = std::make_unique<StructureBaseEntry>();
    entry->name = name;
    entry->useCount = 1;
    // Nothing reads the companion file back, but a reader would rely on it being whole.
    CompanionFile companion(companionFileOf(fileName));
    ReadBase base;
    if (platform::upperCaseUtf8(fileName.extension().string()) == ".SDF")
        readSdFile(fileName, upperCase, base, *entry, companion);
    else readLocalDatabase(fileName, base, *entry, companion);
    companion.commit();
    fillEntry(base, *entry);
    registry().push_back(std::move(entry));
    return registry().back().get();
}

CompoundBaseRegistration RegisterCompoundBaseAtStart() {
    CompoundBaseRegistration result;
    // The program starts without the base whatever went wrong; the error is shown, not raised.
    platform::absorbAnyFailure(
        [&] {
            const std::filesystem::path base = platform::findIgnoringCase(platform::programFolder(), "comp.ldb");
            result.registered = !base.empty() && RegisterStructureBase(base, false) != nullptr;
        },
        [&](const std::exception& e) {
            result.error = e.what();
            // The cast tells a failed companion write from a failed read of the base; for the
            // latter unwrittenFile stays empty.
            if (const auto* companion = dynamic_cast<const CompanionFileError*>(&e)) result.unwrittenFile = companion->file;
        });
    return result;
}

// Destroys the entries, so pointers returned earlier by RegisterStructureBase must not be used
// afterwards. Companion files stay on disk, and the next registration reads its base anew.
void ClearStructureBaseRegistry() { registry().clear(); }

}  // namespace app
