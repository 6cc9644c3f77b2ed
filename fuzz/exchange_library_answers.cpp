// What an exchange-format library hands the program: its name block, the queries it asks about a
// molecule being exported, and its answers when a structure is imported. The input's first line is
// the name block (a "|" stands for a NUL) and the query asked of a small molecule; every further line
// answers the next query of an import. Whatever they hold, the format is read within its block, the
// answer fits the library's block, and an imported molecule is refused or has bonds that name its own
// atoms, within the limits of an edited molecule.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_formats.h"
#include "exchange/format_library.h"
#include "exchange/structure_queries.h"
#include "geometry/edited_molecule.h"
#include "platform/errors.h"

namespace {

// Laying out hundreds of atoms would make each run slow; the atom limit itself is tested elsewhere.
constexpr int kLargestFuzzedAtomCount = 40;

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

void checkNameBlock(std::string block) {
    std::replace(block.begin(), block.end(), '|', '\0');
    const auto format = exchange::ExchangeFormatOfNameBlock(block, "fuzz.so");
    if (format && (format->FormatName.size() > 4 * exchange::kLongestFormatName ||
                   format->Extensions.size() > 4 * exchange::kLongestFormatName))
        std::abort();
    exchange::SplitExtensions(block);
}

void checkQuery(const std::string& query) {
    core::TSimpleMolecule mol;
    core::TSingleAtom atom;
    core::TAtomArray::AtomZero(atom);
    mol.atoms().Append(&atom, 1);
    mol.atoms().Append(&atom, 1);
    mol.appendBond(1, 2);
    mol.DefineConn();
    if (exchange::StructureQueryAnswer(&mol, query).size() >= exchange::kLongestQueryAnswer) std::abort();
}

void checkImport(const std::vector<std::string>& answers) {
    std::size_t next = 1;
    const exchange::AskStructure ask = [&](const std::string& query) {
        std::string answer = next < answers.size() ? answers[next] : std::string();
        ++next;
        if (query == "NATOMS") {
            if (std::strtod(answer.c_str(), nullptr) > kLargestFuzzedAtomCount) answer = std::to_string(kLargestFuzzedAtomCount);
        }
        return answer;
    };
    try {
        const auto mol = exchange::ReadStructureAnswers(ask);
        if (mol &&
            (mol->topologyProblem() || mol->nAtoms() > geometry::kEditedAtomLimit || mol->nBonds() > geometry::kEditedBondLimit))
            std::abort();
    } catch (const platform::Exception&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = linesOf(std::string_view(reinterpret_cast<const char*>(data), size));
    if (lines.empty()) return 0;
    checkNameBlock(lines.front());
    checkQuery(lines.front());
    checkImport(lines);
    return 0;
}
