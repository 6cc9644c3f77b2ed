// Subject-term dictionaries ("comp.*") on arbitrary bytes: every line that reads gives a term with
// a text, whatever the file holds, and the folder's table takes it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/term_dictionaries.h"
#include "fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder folder("fuzz_term_dictionary");
    const auto file = folder.write("comp.A", std::span(data, size));
    std::vector<app::TermEntry> terms;
    app::ReadTermDictionary(file, terms);
    for (const app::TermEntry& term : terms)
        if (term.text.empty() || term.text.front() == ' ' || term.text.back() == ' ') std::abort();
    const auto dictionaries = app::readTermDictionaries(folder.path());
    if (dictionaries.size() != 1 || dictionaries[0].terms.size() != terms.size()) std::abort();
    return 0;
}
