/*
 * Reads the term lists and the base information, and turns the user's check marks into term codes.
 * readTermList supplies the lines to show, and chooseTerms needs that same list in the same order,
 * because it pairs lines and marks by position.
 */
#include "reactions/query_terms.h"

#include "platform/errors.h"
#include "platform/text_codec.h"

namespace reactions {

std::vector<TermLine> readTermList(const SdrFolder& sdr, char group) {
    // The letter becomes part of a file name, so anything but the three known groups is refused
    // before a path is built.
    if (group != 'E' && group != 'Y' && group != 'Z') throw platform::EInOutError(std::string("No term list ") + group);
    const std::string file = std::string(1, group) + ".txt";
    std::vector<TermLine> terms;
    for (const std::string& line : readRawLines(sdr.require({"Texts", "TERMS", file}))) {
        // Cut before conversion, while four bytes are still four characters; a shorter line gives
        // a shorter code.
        const std::string_view code = trimRight(std::string_view(line).substr(0, 4));
        terms.push_back({platform::cp1251ToUtf8(line), platform::cp1251ToUtf8(code)});
    }
    return terms;
}

ChosenTermCodes chooseTerms(const std::vector<TermLine>& shown, const std::vector<bool>& checked) {
    ChosenTermCodes chosen;
    // Stops at the shorter of the two, so lines without a mark count as unchecked.
    for (std::size_t i = 0; i < shown.size() && i < checked.size(); ++i)
        if (checked[i]) chosen.codes.push_back(shown[i].code);
    return chosen;
}

std::vector<std::string> readBaseInfo(const SdrFolder& sdr) { return readTextLines(sdr.require("R_info.txt")); }

}  // namespace reactions
