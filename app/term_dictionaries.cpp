/*
 * Loads the "comp.*" text files of the program folder into one table and finds terms there by
 * dictionary key and code. LoadTermDictionaries must run before a look-up can find anything: it
 * fills the table through readTermDictionaries, which picks the files and has ReadTermDictionary
 * parse each. GetTermDictionary and LookupTerm search the table through findDictionary, while
 * termDictionaryFileExists asks the disk instead. Loading again or freeing discards the old terms,
 * so references to single dictionaries or terms must not be kept across either call.
 */
#include "app/term_dictionaries.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>

#include "core/common.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/text_codec.h"

namespace app {

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return platform::upperCaseUtf8(a) == platform::upperCaseUtf8(b);
}

// A code as the dictionaries write it: decimal digits, perhaps signed, nothing else.
std::optional<std::int32_t> readCode(std::string_view text) {
    // from_chars accepts a minus sign but no plus, so a plus is removed first. Comparing end with
    // the end of the text rejects codes such as "12a".
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string keyOfName(std::string_view name) {
    // "comp.a" and "a" both give "a"; a name that ends in its only dot gives an empty key.
    const std::string extension = core::ExtractFileExtNoDot(name);
    return extension.empty() && name.find('.') == std::string_view::npos ? std::string(name) : extension;
}

const TermDictionary* findDictionary(std::string_view name) {
    const std::string key = keyOfName(name);
    for (const TermDictionary& dictionary : termDictionaries())
        if (equalIgnoringCase(dictionary.key, key)) return &dictionary;
    return nullptr;
}

std::vector<TermDictionary>& table() {
    static std::vector<TermDictionary> dictionaries;
    return dictionaries;
}

}  // namespace

void ReadTermDictionary(const std::filesystem::path& fileName, std::vector<TermEntry>& terms) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Windows-1251 has one byte per character, so the code is the first five bytes.
        std::string code = line.substr(0, 5);
        // The length test is needed because substr throws when its start lies past the end. "
        // 12Acid" gives code 12 and text "Acid".
        std::string text = platform::cp1251ToUtf8(line.size() > 5 ? std::string_view(line).substr(5) : "");
        core::TrimBlanks(code);
        core::TrimBlanks(text);
        const auto number = readCode(code);
        if (number && !text.empty()) terms.push_back({std::move(text), *number});
    }
}

std::vector<TermDictionary> readTermDictionaries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error_code forms a missing or unreadable folder does not throw: the loop ends and
    // the files found so far are used.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const std::string name = it->path().filename().string();
        const std::string upper = platform::upperCaseUtf8(name);
        if (!upper.starts_with("COMP.") || upper == "COMP.LDB" || upper == "COMP.BIN") continue;
        files.push_back(it->path());
    }
    // Sorting comes before the cut, so which files survive the limit depends on their names and
    // not on the order in which the folder lists them.
    std::sort(files.begin(), files.end());
    if (files.size() > static_cast<std::size_t>(kMaxTermDictionaries)) files.resize(kMaxTermDictionaries);

    std::vector<TermDictionary> dictionaries;
    for (const auto& file : files) {
        TermDictionary dictionary;
        const std::string name = file.filename().string();
        // The filter above let through only names whose first five characters are "comp." in some
        // case; the rest becomes the key, in the file's own case.
        dictionary.key = std::string(platform::utf8Prefix(std::string_view(name).substr(5), kTermKeyLength));
        ReadTermDictionary(file, dictionary.terms);
        dictionaries.push_back(std::move(dictionary));
    }
    return dictionaries;
}

void LoadTermDictionaries() { table() = readTermDictionaries(platform::programFolder()); }

void FreeTermDictionaries() { table().clear(); }

const std::vector<TermDictionary>& termDictionaries() { return table(); }

std::vector<TermEntry> GetTermDictionary(std::string_view name) {
    const TermDictionary* dictionary = findDictionary(name);
    return dictionary == nullptr ? std::vector<TermEntry>() : dictionary->terms;
}

std::string LookupTerm(std::string_view nameOrKey, std::int32_t code, bool fullText) {
    const TermDictionary* dictionary = findDictionary(nameOrKey);
    if (dictionary == nullptr) return {};
    for (const TermEntry& entry : dictionary->terms) {
        if (entry.code != code) continue;
        if (fullText) return entry.text;
        // Without fullText, "Acid strong" gives "Acid"; a text with no blank is returned whole.
        const auto blank = entry.text.find(' ');
        return blank == std::string::npos || blank == 0 ? entry.text : entry.text.substr(0, blank);
    }
    return {};
}

bool termDictionaryFileExists(std::string_view key) {
    const auto path = platform::findIgnoringCase(platform::programFolder(), "comp." + std::string(key));
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

}  // namespace app
