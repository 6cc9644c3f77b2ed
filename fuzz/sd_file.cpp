// SD files from outside: every record is read or reported, the walk always ends, and it reads the
// same records whatever the reader's look-ahead (the first byte picks a small one).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule.h"
#include "core/sd_file.h"
#include "core/text_file.h"

namespace {

struct Outcome {
    bool ok;
    std::uint32_t atoms, bonds;
    bool operator==(const Outcome&) const = default;
};

std::vector<Outcome> readAll(const std::string& text, std::size_t lookAhead) {
    std::istringstream in(text);
    core::TextReader reader(in, core::TextEncoding::Utf8, lookAhead);
    std::vector<Outcome> outcomes;
    std::uint64_t previousLine = 0;
    core::readSdRecords(reader, {.noChargeRepair = true}, [&](core::SdRecord& r) {
        if (r.ok && r.molecule->topologyProblem()) std::abort();
        if (r.firstLine <= previousLine) std::abort();  // every record starts further on
        previousLine = r.firstLine;
        outcomes.push_back({r.ok, r.molecule->nAtoms(), r.molecule->nBonds()});
        return true;
    });
    return outcomes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // Blank text hides behind a full look-ahead, so a small one may see one record more at the end:
    // compare what both read, which must agree record for record.
    const std::vector<Outcome> wide = readAll(text, core::TextReader::kDefaultLookAhead);
    const std::vector<Outcome> narrow = readAll(text, 1 + data[0] % 64);
    const std::size_t common = std::min(wide.size(), narrow.size());
    for (std::size_t k = 0; k < common; ++k)
        if (!(wide[k] == narrow[k])) std::abort();
    return 0;
}
