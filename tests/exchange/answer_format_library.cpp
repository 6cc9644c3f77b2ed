// An exchange-format library for the tests, built once as an import and once as an export library.
// Import: the file it is asked about is a table of answers, one "QUERY<TAB>ANSWER" line each; a query
// the table lacks gets the empty answer, or none at all when the table has a line "SILENT". Export: it asks the program every
// query about the molecule (or the queries of "<file>.queries", one a line, each optionally followed by a tab and the size of the
// block to ask it in) and writes "QUERY<TAB>ANSWER" lines, the second text of an element or isotope answer after a "|"; an answer
// that wrote past its block is marked "OVERRUN". An export to a file that cannot be created fails with 0.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "exchange/format_library.h"

namespace {

constexpr std::size_t kDefaultBlockSize = 256;
// The export's guard after each block it lends; unused by the import library.
[[maybe_unused]] constexpr std::size_t kGuardBytes = 64;
[[maybe_unused]] constexpr char kGuard = 0x5A;

void putText(ExchangeBlock* block, const std::string& text) {
    if (block->size == 0) return;
    const std::size_t length = std::min(text.size(), block->size - 1);
    std::memcpy(block->text, text.data(), length);
    block->text[length] = '\0';
}

// The answer the table holds for the query; nothing when it lacks the query. silent: the table holds
// a line "SILENT".
[[maybe_unused]] std::optional<std::string> answerFromTable(const std::string& file, const std::string& query, bool& silent) {
    std::ifstream in(file);
    std::string line;
    std::optional<std::string> answer;
    silent = false;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (line == "SILENT") silent = true;
        if (!answer && tab != std::string::npos && line.compare(0, tab, query) == 0) answer = line.substr(tab + 1);
    }
    return answer;
}

struct Query {
    std::string text;
    std::size_t blockSize = kDefaultBlockSize;
};

[[maybe_unused]] std::vector<Query> everyQuery(StructureQueryCallback ask) {
    auto count = [&](const char* key) {
        std::vector<char> block(kDefaultBlockSize, '\0');
        ExchangeBlock b{block.data(), block.size()};
        putText(&b, key);
        ask(&b);
        return std::atoi(block.data());
    };
    std::vector<Query> queries = {{"NATOMS"}, {"NBONDS"}};
    const char* atomKeys[] = {"]ATYPE", "]ISOTOP", "]CHARGE", "]RADICAL", "]NHYDR",  "]VALENCY",
                              "]COORX", "]COORY",  "]COORZ",  "]STEREO",  "]COMMENT"};
    const char* bondKeys[] = {"]BTYPE", "]BATOM1", "]BATOM2", "]STEREO"};
    for (int a = 1, n = count("NATOMS"); a <= n; ++a)
        for (const char* key : atomKeys) queries.push_back({"ATOM[" + std::to_string(a) + key});
    for (int b = 1, n = count("NBONDS"); b <= n; ++b)
        for (const char* key : bondKeys) queries.push_back({"BOND[" + std::to_string(b) + key});
    for (const char* key : {"TEXT", "CHIRAL", "BFORMULA", "MOLWEIGHT"}) queries.push_back({key});
    return queries;
}

[[maybe_unused]] std::vector<Query> listedQueries(const std::string& file) {
    std::vector<Query> queries;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        queries.push_back({line.substr(0, tab), tab == std::string::npos ? kDefaultBlockSize : std::stoul(line.substr(tab + 1))});
    }
    return queries;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void GetChemFormatName(ExchangeBlock* block) {
#ifdef IMPORT_FORMAT
    static const char kDescription[] = "1\0Answer table\0*.tan;*.tab";
#else
    static const char kDescription[] = "10\0Answer list\0*.lst";
#endif
    std::memcpy(block->text, kDescription, std::min(sizeof kDescription, block->size));
}

#ifdef IMPORT_FORMAT
__attribute__((visibility("default"))) void GetStructureData(ExchangeBlock* query, ExchangeBlock* fileName) {
    bool silent = false;
    const std::optional<std::string> answer = answerFromTable(fileName->text, query->text, silent);
    // A silent table leaves the block as it came for the queries it lacks, as a library that writes
    // no answer does.
    if (answer || !silent) putText(query, answer.value_or(""));
}
#else
__attribute__((visibility("default"))) std::int16_t PutStructureData(const char* fileName, StructureQueryCallback ask) {
    std::ofstream out(fileName, std::ios::binary);
    if (!out) return 0;
    std::vector<Query> queries = listedQueries(std::string(fileName) + ".queries");
    if (queries.empty()) queries = everyQuery(ask);
    for (const Query& query : queries) {
        std::vector<char> bytes(query.blockSize + kGuardBytes, kGuard);
        ExchangeBlock block{bytes.data(), query.blockSize};
        putText(&block, query.text);
        ask(&block);
        const bool overrun =
            std::any_of(bytes.begin() + static_cast<long>(query.blockSize), bytes.end(), [](char c) { return c != kGuard; });
        const std::size_t first = strnlen(bytes.data(), query.blockSize);
        std::string answer(bytes.data(), first);
        const bool twoTexts = query.text.find("]ATYPE") != std::string::npos || query.text.find("]ISOTOP") != std::string::npos;
        if (twoTexts && first + 1 < query.blockSize)
            answer += "|" + std::string(bytes.data() + first + 1, strnlen(bytes.data() + first + 1, query.blockSize - first - 1));
        out << query.text << '\t' << answer << (overrun ? "\tOVERRUN" : "") << '\n';
    }
    return out ? 1 : 0;
}
#endif
}
