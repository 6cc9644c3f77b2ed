// Formula texts and formula range queries typed by the user or read from data files: whatever the
// bytes, both parsers end quickly, stay inside their tables and keep their promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/formula.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string rest = text;
    core::TFormula formula;
    core::ParseFormulaText(rest, formula);
    if (rest.empty()) {
        // A parsed formula holds each code once, every count at least 1, and reads back from its text
        // unless a count has four digits or the atom "0" follows a count and reads as its digit.
        bool readsBack = true;
        for (std::size_t i = 0; i < formula.ND; ++i) {
            if (formula.ENumber[i] == 0) std::abort();
            for (std::size_t j = i + 1; j < formula.ND; ++j)
                if (formula.EList[i] == formula.EList[j]) std::abort();
            if (formula.ENumber[i] > 999 || formula.EList[i] == 177) readsBack = false;
        }
        std::string again = core::FormulaToText(formula);
        core::TFormula reread;
        core::ParseFormulaText(again, reread);
        if (readsBack && (!again.empty() || core::CompareFormulas(reread, formula) != 0)) std::abort();

        platform::MemoryStream stream;
        core::WriteFormulaToStream(stream, formula);
        stream.seek(0);
        core::TFormula streamed;
        core::ReadFormulaFromStream(stream, streamed);
        if (!(streamed == formula)) std::abort();
    }

    core::TElementCounts min, max;
    bool nonOrganic = false;
    const bool unbounded = size > 0 && (data[0] & 1) != 0;
    if (core::ParseFormulaRangeQuery(text, min, max, unbounded, nonOrganic)) {
        // Codes past the elements are never named.
        for (std::size_t slot = 116; slot < min.size(); ++slot)
            if (min[slot] != 0 || max[slot] != (unbounded ? core::kRangeQueryUnbounded : 0)) std::abort();
    }
    return 0;
}
