// urb-query: opens a formula index and runs one search, printing the 1-based ids of the structures
// found, one a line, in increasing order. With --within the search runs within a previous result,
// given as a file of ids (such as an earlier run printed, or --save wrote: the save holds the term
// rows of a term search too, which a search within a term search compares as the program's window
// does). A search that finds nothing prints no id and says so on the error stream. Exit codes as
// tools/tool_main.h says.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/formula_index.h"
#include "app/urb_file.h"
#include "core/formula.h"
#include "core/text_file.h"
#include "geometry/model_services.h"
#include "platform/atomic_file.h"
#include "tools/previous_result.h"
#include "tools/query_molfile.h"
#include "tools/tool_main.h"

namespace {

constexpr const char* kUsage =
    "Usage: urb-query FILE.urb SEARCH [--within FILE-OF-IDS] [--save FILE]\n"
    "SEARCH is one of:\n"
    "  --formula TEXT         element ranges, as \"C8-9H12Zn\"; \"N0-2\" admits no nitrogen too\n"
    "  --name TEXT            a fragment of a structure name, in any case\n"
    "  --inchikey KEY         the first block of the key; with --stereo the whole key\n"
    "  --exact MOLFILE        the molfile's structure: the first block of its key, the whole key\n"
    "                         when it has stereo bonds or --stereo is given\n"
    "  --fragment MOLFILE     structures that contain the molfile's structure\n"
    "  --term KEY:CODE        a subject term, as \"A:12\"\n"
    "Prints the ids of the structures found, one a line, increasing. --save writes the result, with\n"
    "the term rows of a term search (lines \"row N\"), for a later --within; it may not be the index\n"
    "or the molfile of the search. The error stream closes with the number of structures found.\n";

struct Arguments {
    std::string file;
    std::string kind;  // "formula", "name", "inchikey", "exact", "fragment", "term"
    std::string value;
    bool stereo = false;
    std::optional<std::string> within;
    std::optional<std::string> save;
};

using tools::UsageError;

app::TTermRecord parseTerm(const std::string& text) {
    const auto colon = text.find(':');
    app::TTermRecord term;
    if (colon == std::string::npos || colon == 0) throw UsageError("--term takes KEY:CODE");
    term.Key = text.substr(0, colon);
    const std::string_view code = std::string_view(text).substr(colon + 1);
    const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), term.Code);
    if (code.empty() || error != std::errc() || end != code.data() + code.size())
        throw UsageError("--term takes KEY:CODE with a decimal code");
    return term;
}

Arguments parseArguments(int argc, char** argv) {
    Arguments arguments;
    std::vector<std::string> words(argv + 1, argv + argc);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= words.size()) throw UsageError(word + " needs a value");
            return words[++i];
        };
        if (word == "--formula" || word == "--name" || word == "--inchikey" || word == "--exact" || word == "--fragment" ||
            word == "--term") {
            if (!arguments.kind.empty()) throw UsageError("one search at a time");
            arguments.kind = word.substr(2);
            arguments.value = value();
        } else if (word == "--stereo") {
            arguments.stereo = true;
        } else if (word == "--within") {
            arguments.within = value();
        } else if (word == "--save") {
            arguments.save = value();
        } else if (word.starts_with("--") || !arguments.file.empty()) {
            throw UsageError("unexpected argument " + word);
        } else {
            arguments.file = word;
        }
    }
    if (arguments.file.empty() || arguments.kind.empty()) throw UsageError("an index file and a search are needed");
    if (arguments.stereo && arguments.kind != "inchikey" && arguments.kind != "exact")
        throw UsageError("--stereo goes with --inchikey or --exact");
    if (arguments.kind == "term") parseTerm(arguments.value);  // a malformed term is a usage error, found first
    if (arguments.save) {
        tools::refuseToOverwrite(arguments.file, *arguments.save);
        if (arguments.kind == "exact" || arguments.kind == "fragment") tools::refuseToOverwrite(arguments.value, *arguments.save);
    }
    return arguments;
}

tools::PreviousResult readPrevious(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + fileName);
    return tools::readPreviousResult(in, fileName);
}

void saveResult(const app::TFormulaUkazatel& engine, const std::string& fileName) {
    std::string text;
    std::vector<std::int32_t> sorted;
    for (const std::int32_t id : app::resultStructureIds(engine, sorted)) text += std::to_string(id) + "\n";
    for (const std::int32_t row : engine.refIndexList()) text += "row " + std::to_string(row) + "\n";
    platform::writeFileAtomically(fileName, std::as_bytes(std::span(text.data(), text.size())));
}

// The index's refusal says what is wrong in the program's language and names no file (a window
// names it in its box): the tool's line names the file, and the place of the damage after it.
template <typename Work> auto namingTheIndex(Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const app::UrbFileError& e) {
        throw std::runtime_error(e.file() + ": " + e.what() + " (" + e.place() + ")");
    }
}

// The closing line the usage promises, on the error stream.
int reportFound(std::size_t found) {
    std::cerr << "urb-query: " + std::to_string(found) + " structures found\n";  // one write, as the stream writes each piece
    return 0;
}

bool runSearch(app::TFormulaUkazatel& engine, const Arguments& arguments, bool within) {
    if (arguments.kind == "formula") {
        core::TElementCounts minimum{}, maximum{};
        bool nonOrganic = false;
        if (!core::ParseFormulaRangeQuery(arguments.value, minimum, maximum, true, nonOrganic))
            throw std::runtime_error("cannot read the formula query \"" + arguments.value + "\"");
        return engine.formulaSearch(minimum, maximum, within);
    }
    if (arguments.kind == "name") return engine.nameSearch(arguments.value, within);
    if (arguments.kind == "inchikey") return engine.structureSearch(arguments.value, arguments.stereo, within);
    if (arguments.kind == "exact") {
        const auto drawn = tools::readQueryMolfile(arguments.value);
        const app::ExactStructureQuery query = app::exactStructureQuery(*drawn);
        return engine.structureSearch(query.inChIKey, query.hasStereo || arguments.stereo, within);
    }
    if (arguments.kind == "fragment") {
        const auto query = tools::readQueryMolfile(arguments.value);
        return engine.subStructureSearch(*query, within);
    }
    const app::TTermRecord term = parseTerm(arguments.value);
    return engine.termSearch(std::span(&term, 1), within);
}

}  // namespace

int main(int argc, char** argv) {
    const std::initializer_list<std::string_view> options = {"--formula", "--name",   "--inchikey", "--exact", "--fragment",
                                                             "--term",    "--stereo", "--within",   "--save"};
    // The index and the result end with the process rather than being taken apart first (below).
    std::unique_ptr<app::TFormulaUkazatel> engine;
    const auto search = [&] {
        const Arguments arguments = parseArguments(argc, argv);
        geometry::installModelServices();
        engine = app::TFormulaUkazatel::createFromFile(arguments.file);
        if (arguments.within) {
            const tools::PreviousResult previous = readPrevious(*arguments.within);
            if (previous.ids.empty()) {
                if (arguments.save) platform::writeFileAtomically(*arguments.save, {});
                std::cerr << "По запросу ничего не найдено.\n";
                return reportFound(0);
            }
            engine->setFoundStructures(previous.ids, previous.rows);
        }
        if (!runSearch(*engine, arguments, arguments.within.has_value())) {
            // An empty save, so that a search within it finds nothing rather than an older result.
            if (arguments.save) platform::writeFileAtomically(*arguments.save, {});
            std::cerr << "По запросу ничего не найдено.\n";
            return reportFound(0);
        }
        if (arguments.save) saveResult(*engine, *arguments.save);
        std::vector<std::int32_t> sorted;
        const std::span<const std::int32_t> found = app::resultStructureIds(*engine, sorted);
        // Written a block at a time: tens of thousands of ids a line each cost more through the
        // stream one by one, and a text of them all would be fresh memory, a page fault every 4 KiB.
        std::array<char, 16 * 1024> block;
        std::size_t filled = 0;
        for (const std::int32_t id : found) {
            if (block.size() - filled < 12) {
                std::cout.write(block.data(), static_cast<std::streamsize>(filled));
                filled = 0;
            }
            const auto written = std::to_chars(block.data() + filled, block.data() + block.size(), id);
            *written.ptr = '\n';
            filled = static_cast<std::size_t>(written.ptr - block.data()) + 1;
        }
        std::cout.write(block.data(), static_cast<std::streamsize>(filled));
        std::cout.flush();
        if (!std::cout) return tools::kExitFailure;
        return reportFound(found.size());
    };
    const int code = tools::runTool("urb-query", kUsage, argc, argv, options, [&] { return namingTheIndex(search); });
    // All is written (a saved result was written whole before): the process ends without handing
    // its memory and the mapped index back piece by piece, which the system does at once.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}
