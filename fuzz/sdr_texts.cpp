// The text files of a reaction base folder on arbitrary bytes (participant names, glossary, query
// terms, base information, bibliography): every reader takes them or refuses them with an
// input/output error, and what the card asks of them stays within the lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz/scratch_folder.h"
#include "platform/errors.h"
#include "reactions/participant_names.h"
#include "reactions/query_terms.h"
#include "reactions/reaction_card.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace reactions;
    static const fuzz::ScratchFolder folder("fuzz_sdr_texts");
    const auto bytes = std::span(data, size);
    for (const char* file : {"R_info.txt", "Texts/F_999.txt", "Texts/Gloss_Names.txt", "Texts/Gloss_Names_.txt",
                             "Texts/TERMS/E.txt", "Texts/RX000001/Names.txt", "Texts/RX000001/Библио.txt"})
        folder.write(file, bytes);
    const SdrFolder sdr(folder.path());
    const auto attempt = [](auto&& read) {
        try {
            read();
        } catch (const platform::EInOutError&) {}
    };
    attempt([&] {
        NameLookup names(sdr, readNegativeNames(sdr));
        for (std::int32_t n = -3; n <= 3; ++n) {
            names.participantName("RX000001", n, n, false);
            const std::string glossary = names.participantName("RX000001", n, 0x20202031 + n, true);
            names.compoundName("RX000001", n, false);
            const std::string name = names.compoundName("RX000001", n, true);
            names.structureName("RX000001", name);
            names.structureName("RX000001", glossary);
        }
    });
    attempt([&] {
        const std::vector<TermLine> terms = readTermList(sdr, 'E');
        for (const TermLine& term : terms)
            if (term.code.size() > term.text.size()) std::abort();
        const ChosenTermCodes chosen = chooseTerms(terms, std::vector<bool>(terms.size(), true));
        if (chosen.codes.size() > terms.size()) std::abort();
    });
    attempt([&] { readBaseInfo(sdr); });
    attempt([&] {
        // The key of the first line, as a record would name it.
        const std::vector<std::string> lines = readRawLines(sdr.find({"Texts", "RX000001", "Библио.txt"}));
        const std::string id = lines.empty() ? std::string() : std::string(trimRight(lines[0].substr(0, 16)));
        if (const auto entry = findBibliography(sdr, "RX000001", id)) pagePicturePath(sdr, "RX000001", entry->documentId);
    });
    return 0;
}
