// The formula-index loader on arbitrary bytes: a file is refused with an input/output error or
// loaded with tables whose ids all hold, and every entry it names is then read or refused, never
// read outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/urb_file.h"
#include "core/molecule.h"
#include "platform/errors.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace app;
    std::unique_ptr<UrbFile> file;
    try {
        file = std::make_unique<UrbFile>(
            std::make_unique<platform::MemoryStream>(std::as_bytes(std::span(data, size))), "fuzz.urb");
    } catch (const platform::EInOutError&) {
        return 0;
    }
    const UrbTables& t = file->tables();
    for (const UrbTermRow& row : t.ftermRefStr)
        if (row.structureId < 1 || row.structureId > file->structureCount() || row.referenceId < 1 ||
            row.referenceId > file->referenceCount() || row.termIndex >= file->termCount())
            std::abort();
    for (std::int32_t number : t.fformulaEnumerator)
        if (number < 1 || number > file->formulaCount()) std::abort();
    if (t.fstrNamesList.size() != t.fstructures.size()) std::abort();

    // A damaged entry is refused with the index's input/output error; anything else (a list error
    // from an id the loader let through, a conversion error) is a fault the fuzzer must see.
    const auto attempt = [](auto&& read) {
        try {
            read();
        } catch (const platform::EInOutError&) {
        }
    };
    for (std::int32_t s = 1; s <= file->structureCount(); ++s) {
        if (file->formula(file->structure(s).formulaNumber).text.size() > 255) std::abort();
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
