/*
 * Builds a compound base from an SD file in stages that run in a fixed order. The SD text is
 * rewritten in memory so that its records carry the key and name items, then saved beside the
 * target and imported into a temporary base. If at least one record came in, that base is renamed
 * to the final name, the only step that touches the target.
 */
#include "tools/ldb_builder.h"

#include <fstream>
#include <sstream>

#include "core/string_list.h"
#include "core/text_file.h"
#include "platform/errors.h"
#include "platform/text_codec.h"
#include "tools/tool_main.h"

namespace tools {

const char* const kLdbUsage =
    "Usage: make-ldb [--id ITEM] [--name ITEM] IN.sdf OUT/comp.ldb\n"
    "Writes the compound base OUT/comp.ldb from the structures and data items of IN.sdf, through the\n"
    "program's SD import: every data item becomes a field.\n"
    "  --id ITEM    the key \"II\" of a record is the value of its data item ITEM (default: II); a record\n"
    "               without that item gets its position in IN.sdf (1, 2, ...), the number the formula\n"
    "               index built from the same file gives it.\n"
    "  --name ITEM  the value of data item ITEM is also stored as the name \"SN\".\n"
    "SD records that cannot be imported are listed; the exit code is then 1. Without any record\n"
    "imported the base is not written.\n";

namespace {

// Takes the text between the first < and the next >, upper-cased so that names match in any case:
// > <Name> (3) gives NAME. Without both brackets the result is empty.
std::string itemNameOf(std::string_view line) {
    const std::size_t open = line.find('<');
    const std::size_t close = open == std::string_view::npos ? open : line.find('>', open + 1);
    if (close == std::string_view::npos) return {};
    return platform::upperCaseUtf8(line.substr(open + 1, close - open - 1));
}

// The SD text with the items "II" and "SN" added to every record that needs them.
std::string withKeys(std::istream& in, const LdbBuildOptions& options) {
    const std::string idItem = platform::upperCaseUtf8(options.idItem);
    const std::string nameItem = platform::upperCaseUtf8(options.nameItem);
    core::TextReader reader(in);
    std::string out, line;
    std::vector<std::string> record;
    std::int32_t position = 0;
    const auto flush = [&](bool separator) {
        if (record.empty() && !separator) return;
        // Empty records count too, so the number is the record's place in the input.
        ++position;
        std::string id, name;
        bool hasId = false, hasII = false, hasSN = false;
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (!record[i].starts_with(">")) continue;
            const std::string item = itemNameOf(record[i]);
            // Only the line right below the header is taken; when the key or name item occurs
            // twice, the last one wins.
            const std::string value = i + 1 < record.size() ? record[i + 1] : std::string();
            hasII = hasII || item == "II";
            hasSN = hasSN || item == "SN";
            if (item == idItem) id = value, hasId = true;
            if (!nameItem.empty() && item == nameItem) name = value;
        }
        for (const std::string& kept : record) out += kept + "\n";
        // Nothing is added only when the key item is II and the record has it. With the key item
        // CODE, a third record lacking CODE gets II 3, and one that already has an II stops the
        // run, since it would end up with two.
        if (idItem != "II" || !hasId) {
            if (hasII)
                throw platform::EInOutError("SD record " + std::to_string(position) +
                                            " has an item II that is not the key asked for");
            out += "> <II>\n" + (hasId ? id : std::to_string(position)) + "\n\n";
        }
        // An SN already in the record is kept; a record lacking the name item still gets an SN,
        // with an empty value.
        if (!nameItem.empty() && nameItem != "SN" && !hasSN) out += "> <SN>\n" + name + "\n\n";
        if (separator) out += "$$$$\n";
        record.clear();
    };
    while (reader.readLine(line)) {
        if (line == "$$$$") flush(true);
        else record.push_back(line);
    }
    // A last record without $$$$ is still handled and gets its separator, while blank lines after
    // the final one make no record.
    bool onlyBlank = true;
    for (const std::string& kept : record) onlyBlank = onlyBlank && kept.find_first_not_of(" \t") == std::string::npos;
    if (!onlyBlank) flush(true);
    return out;
}

}  // namespace

LdbBuildSummary makeLdb(const std::filesystem::path& sdFile, const std::filesystem::path& ldbFile,
                        const LdbBuildOptions& options) {
    const std::filesystem::path folder = ldbFile.parent_path().empty() ? "." : ldbFile.parent_path();
    const std::filesystem::path keyedSd = folder / (ldbFile.filename().string() + ".keys.sdf");
    const std::filesystem::path temporary = folder / (ldbFile.filename().string() + ".tmp");
    // Comes before the cleanup and the writes, because all three paths are deleted or replaced
    // further down.
    for (const auto& written : {ldbFile, keyedSd, temporary}) refuseToOverwrite(sdFile, written);
    std::ifstream in(sdFile, std::ios::binary);
    if (!in) throw platform::EInOutError(app::cannotOpenFileMessage(sdFile.string()));
    // An II conflict is thrown here, before any file is touched.
    const std::string keyed = withKeys(in, options);

    // The import opens its base as it finds it: a temporary that a killed run left would be
    // imported into, so it goes before the run, as both go after it.
    struct Cleanup {
        std::filesystem::path a, b;
        void remove() const {
            // A missing file is normal here: after the rename, for one, the temporary is gone.
            std::error_code ignored;
            std::filesystem::remove(a, ignored);
            std::filesystem::remove(b, ignored);
        }
        ~Cleanup() { remove(); }
    } cleanup{keyedSd, temporary};
    cleanup.remove();
    {
        std::ofstream out(keyedSd, std::ios::binary);
        out << keyed;
        if (!out.flush()) throw platform::EInOutError("cannot write " + keyedSd.string());
    }
    core::TStringList importList;
    importList.Add(keyedSd.string(), 0);
    LdbBuildSummary summary;
    {
        // The inner block ends the manager's life before its base is renamed.
        const auto manager = app::TLocalDatabaseManager::Create(nullptr, temporary, &importList);
        summary.records = manager->PhysicalRecordNumber();
        summary.failures = manager->ImportFailures();
    }
    if (summary.records == 0) return summary;  // a base of nothing is not written
    // Replaces an existing base of that name; both paths share a folder, which keeps this a plain
    // rename.
    std::filesystem::rename(temporary, ldbFile);
    summary.written = true;
    return summary;
}

}  // namespace tools
