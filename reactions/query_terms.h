#pragma once
// The query's subject terms and the base information: the term lists "Texts\TERMS\E.txt",
// "Y.txt", "Z.txt" (one term a line, its code in the first four characters) and "R_info.txt".
#include <string>
#include <vector>

#include "reactions/sdr_folder.h"

namespace reactions {

// The chooser's lists held 60 lines each; ours take every line of the file.
inline constexpr int kTermListLines = 60;

struct TermLine {
    std::string text;  // the whole line
    std::string code;  // its first four characters without blanks at the right
};

// group is 'E', 'Y' or 'Z'. Raises EInOutError when the list is missing.
std::vector<TermLine> readTermList(const SdrFolder& sdr, char group);

// The codes of the terms the user checked, in list order. Only chosen codes are kept (no
// placeholder slots), so an unchecked position can never match a record's term.
struct ChosenTermCodes {
    std::vector<std::string> codes;
    bool empty() const { return codes.empty(); }
};
// The chooser's OK: the checked lines of the list shown (checked[i] for shown[i]).
ChosenTermCodes chooseTerms(const std::vector<TermLine>& shown, const std::vector<bool>& checked);

// The lines of "R_info.txt", converted. Raises EInOutError when missing.
std::vector<std::string> readBaseInfo(const SdrFolder& sdr);

}  // namespace reactions
