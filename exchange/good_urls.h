#pragma once
// The web searches offered for a shown structure: "GoodURLs.txt" in the program folder, one search
// a line, a caption, a tab and an address format that receives the structure's InChIKey where it
// says "%s". The file is optional; without it there is no list at all (not an empty one), and the
// callers then use their built-in search.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

inline constexpr std::string_view kGoodUrlsFileName = "GoodURLs.txt";

// One line of the list taken apart: the text before the first tab, and the rest. A line without a
// tab has an empty caption and is all address format.
struct WebSearch {
    std::string caption;
    std::string urlFormat;
};
WebSearch splitWebSearch(std::string_view line);

// The lines of the file's text (UTF-8, line ends LF, CRLF or CR; empty lines left out), sorted
// ignoring case as the list has always been shown; lines that compare equal keep their order.
std::vector<std::string> parseGoodUrls(std::string_view text);
// The list of "GoodURLs.txt" in folder (Windows-1251 on disk); nothing when the file does not exist.
// EInOutError when it exists and cannot be read.
std::optional<std::vector<std::string>> readGoodUrls(const std::filesystem::path& folder);

// The address of a search: each of the first two "%s" of urlFormat replaced by the percent-encoded
// key, everything else taken literally (a format is data, never a format string).
std::string formatSearchUrl(std::string_view urlFormat, std::string_view key);

// The program's list, read from the program folder (platform::programFolder) at start and kept for
// the run; null when the file is absent.
void LoadGoodURLs();
void FreeGoodURLs();
const std::vector<std::string>* goodURLs();

}  // namespace exchange
