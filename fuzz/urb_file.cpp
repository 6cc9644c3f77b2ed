// The formula-index loader on arbitrary bytes: a file is refused with an input/output error on
// opening, or every search kind runs over it, alone and within the previous result, finding only
// structures of the index or refusing a damaged table it meets; then a file whose tables() are all
// accepted has ids that all hold, and every entry it names is read or refused, never read outside
// the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include <sstream>

#include "app/formula_index.h"
#include "app/urb_file.h"
#include "core/formula.h"
#include "core/molecule.h"
#include "core/text_file.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace {

// Ethane: a fragment that most stored structures hold, so that their records are built and matched.
std::unique_ptr<core::TSimpleMolecule> fragmentQuery() {
    std::istringstream text(
        "\n  query\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "  1  2  1  0  0  0  0\nM  END\n");
    core::TextReader reader(text);
    auto query = std::make_unique<core::TSimpleMolecule>();
    std::string name, comment;
    if (!query->SDFLoad(reader, name, comment, nullptr, false, nullptr, false)) std::abort();
    query->DefineConn();
    query->AllAboutCycles();
    return query;
}

void searchAll(std::span<const std::uint8_t> bytes, const app::UrbFile& loaded) {
    app::TFormulaUkazatel engine(
        std::make_unique<app::UrbFile>(std::make_unique<platform::MemoryStream>(std::as_bytes(bytes)), "fuzz.urb"));
    const auto checkResult = [&] {
        for (std::int32_t id : engine.structureIndexList())
            if (id < 1 || id > loaded.structureCount()) std::abort();
        for (std::int32_t row : engine.refIndexList())
            if (row < 1 || row > loaded.termRowCount()) std::abort();
    };
    // A damaged record met by a search is the index's input/output error, and the result stays.
    const auto search = [&](auto&& run) {
        for (const bool within : {false, true}) {
            try {
                run(within);
            } catch (const platform::EInOutError&) {}
            checkResult();
        }
    };
    core::TElementCounts minimum{}, maximum{};
    bool nonOrganic = false;
    if (!core::ParseFormulaRangeQuery("C0-40H0-80", minimum, maximum, true, nonOrganic)) std::abort();
    search([&](bool within) { engine.formulaSearch(minimum, maximum, within); });
    search([&](bool within) { engine.nameSearch("a", within); });
    std::string key = "XLYOFNOQVPJJNP";
    try {
        if (loaded.structureCount() > 0) key = engine.getInChIey(1);
    } catch (const platform::EInOutError&) {}
    search([&](bool within) { engine.structureSearch(key, within, within); });
    const auto query = fragmentQuery();
    search([&](bool within) { engine.subStructureSearch(*query, within); });
    std::vector<app::TTermRecord> terms{{"A", 1, {}}};
    try {
        for (const app::UrbTerm& term : loaded.terms()) terms.push_back({term.code, term.number, {}});
    } catch (const platform::EInOutError&) {}
    if (terms.size() > 4) terms.resize(4);
    search([&](bool within) { engine.termSearch(terms, within); });
    engine.clearSearchResuts();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace app;
    std::unique_ptr<UrbFile> file;
    try {
        file =
            std::make_unique<UrbFile>(std::make_unique<platform::MemoryStream>(std::as_bytes(std::span(data, size))), "fuzz.urb");
    } catch (const platform::EInOutError&) {
        return 0;
    }
    // The searches meet the tables that opening leaves unchecked, each checked where first used.
    searchAll(std::span(data, size), *file);
    try {
        file->tables();
    } catch (const platform::EInOutError&) {
        return 0;
    }
    const UrbTables& t = file->tables();
    for (std::size_t k = 0; k < t.ftermRefStr.size(); ++k)
        if (const UrbTermRow row = t.ftermRefStr[k]; row.structureId < 1 || row.structureId > file->structureCount() ||
                                                     row.referenceId < 1 || row.referenceId > file->referenceCount() ||
                                                     row.termIndex >= file->termCount())
            std::abort();
    for (std::int32_t number : t.fformulaEnumerator)
        if (number < 1 || number > file->formulaCount()) std::abort();
    if (t.fstrNamesList.size() != t.fstructures.size() || t.fstructureKeys.size() != t.fstructures.size()) std::abort();

    // A damaged entry is refused with the index's input/output error; anything else (a list error
    // from an id the loader let through, a conversion error) is a fault the fuzzer must see.
    const auto attempt = [](auto&& read) {
        try {
            read();
        } catch (const platform::EInOutError&) {}
    };
    for (std::int32_t s = 1; s <= file->structureCount(); ++s) {
        if (file->formula(file->structure(s).formulaNumber).text.size() > 255) std::abort();
        if (file->storedInChIKey(s).size() != core::kInChIKeyLength) std::abort();
        attempt([&] {
            core::TSimpleMolecule molecule;
            file->readStructure(s, molecule);
        });
        attempt([&] { file->readDisplayName(s); });
        attempt([&] { file->readIdentifiers(s); });
    }
    UrbReactionCache cache;
    for (std::int32_t r = 1; r <= file->referenceCount(); ++r) {
        attempt([&] { file->readBibliography(r); });
        attempt([&] {
            const UrbReactionEntry entry = file->readReactions(r);
            for (std::int32_t id : entry.participants)
                if (id == 0 || id > file->structureCount() || -std::int64_t{id} > file->structureCount()) std::abort();
        });
        attempt([&] {
            TReactionData shown;
            cache.copyReactionRecord(*file, r, 1, 0, shown);
        });
    }
    for (std::int32_t row = 1; row <= file->termRowCount(); ++row) attempt([&] { file->getTermComment(row); });
    return 0;
}
