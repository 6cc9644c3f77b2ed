/*
 * Keeps the list of web searches and turns a chosen line into an address. Loading converts the
 * file to UTF-8, splits and sorts its lines and stores them in one optional; goodURLs hands out a
 * pointer into it, which holds until the next load or free. A caller splits a line of the list and
 * passes its format with the key to formatSearchUrl.
 */
#include "exchange/good_urls.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/stream.h"
#include "platform/text_codec.h"

namespace exchange {

namespace {
std::optional<std::vector<std::string>> programList;
}  // namespace

WebSearch splitWebSearch(std::string_view line) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return {{}, std::string(line)};
    return {std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))};
}

std::vector<std::string> parseGoodUrls(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> keyed;  // (upper case, line)
    std::size_t start = 0;
    // Runs one step past the end, so a last line without a line end is taken too. "a\r\nb" gives
    // "a" at i = 1, skips the LF, and gives "b" at i = 4.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
        if (i > start) {
            const std::string_view line = text.substr(start, i - start);
            keyed.emplace_back(platform::upperCaseUtf8(line), std::string(line));
        }
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> lines;
    lines.reserve(keyed.size());
    for (auto& [upper, line] : keyed) lines.push_back(std::move(line));
    return lines;
}

std::optional<std::vector<std::string>> readGoodUrls(const std::filesystem::path& folder) {
    const std::filesystem::path file = platform::findIgnoringCase(folder, std::string(kGoodUrlsFileName));
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const std::vector<std::byte> bytes = platform::readWholeFile(file);
    return parseGoodUrls(platform::cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

std::string formatSearchUrl(std::string_view urlFormat, std::string_view key) {
    // The list once went through a format routine with the key as its two arguments; a third "%s",
    // or any other directive, had nothing to take and stays as written here.
    constexpr int kArguments = 2;
    const std::string encodedKey = platform::percentEncode(key);
    std::string url;
    int replaced = 0;
    std::size_t at = 0;
    while (at < urlFormat.size()) {
        // With key K, "a=%s&b=%s&c=%s" becomes "a=K&b=K&c=%s": after two replacements the rest is
        // copied whole.
        const std::size_t next = replaced < kArguments ? urlFormat.find("%s", at) : std::string_view::npos;
        if (next == std::string_view::npos) {
            url += urlFormat.substr(at);
            break;
        }
        url += urlFormat.substr(at, next - at);
        url += encodedKey;
        ++replaced;
        // Goes on behind the "%s" in the format, so the inserted key is never searched.
        at = next + 2;
    }
    return url;
}

void LoadGoodURLs() { programList = readGoodUrls(platform::programFolder()); }

void FreeGoodURLs() { programList.reset(); }

const std::vector<std::string>* goodURLs() { return programList ? &*programList : nullptr; }

}  // namespace exchange
