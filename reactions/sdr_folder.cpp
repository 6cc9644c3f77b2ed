/*
 * Turns relative names stored in the reaction base into paths under one root folder, and reads
 * text files as lines. Both forms of find and require pass through resolve, which checks a part
 * before matching it on disk. An empty path signals a refused part: find hands it to the caller,
 * require turns it into an exception. Lines are split as raw bytes first, then converted to UTF-8.
 */
#include "reactions/sdr_folder.h"

#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/stream.h"
#include "platform/text_codec.h"

namespace reactions {

namespace {

// The loop runs one step past the last character so that the final part is pushed too. A doubled,
// leading or trailing separator gives an empty part, which resolve refuses. The parts are views
// into stored and must not outlive it.
std::vector<std::string_view> splitStoredPath(std::string_view stored) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= stored.size(); ++i) {
        if (i == stored.size() || stored[i] == '\\' || stored[i] == '/') {
            parts.push_back(stored.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

template <typename Parts> std::filesystem::path resolve(const std::filesystem::path& root, const Parts& parts) {
    std::filesystem::path path = root;
    for (const std::string_view part : parts) {
        if (!isSafePathPart(part)) return {};
        const std::string name(part);
        const std::filesystem::path found = platform::findIgnoringCase(path, name);
        // An unmatched part is kept as written, so a missing file still gives a non-empty path
        // that requireParts can name in its error.
        path = found.empty() ? path / name : found;
    }
    return path;
}

std::string describe(const std::vector<std::string_view>& parts) {
    std::string text;
    for (const std::string_view part : parts) {
        if (!text.empty()) text += '\\';
        text += part;
    }
    return text;
}

std::filesystem::path requireParts(const std::filesystem::path& root, const std::vector<std::string_view>& parts) {
    const std::filesystem::path path = resolve(root, parts);
    if (path.empty()) throw platform::EInOutError("\"" + describe(parts) + "\": not a plain file name");
    std::error_code error;
    // With an error code the check returns false on failure instead of throwing, so callers get
    // EInOutError here too.
    if (!std::filesystem::is_regular_file(path, error)) throw platform::EInOutError("File not found: " + path.string());
    return path;
}

}  // namespace

bool isSafePathPart(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string textFolderOf(std::string_view sourceFileName) { return std::string(platform::utf8Prefix(sourceFileName, 8)); }

std::string pictureFolderOf(std::string_view sourceFileName) {
    const std::size_t length = platform::utf8Length(sourceFileName);
    // Without this the unsigned subtraction below would wrap for names under four characters.
    if (length <= 4) return {};
    return std::string(platform::utf8Prefix(sourceFileName, length - 4));
}

SdrFolder::SdrFolder(std::filesystem::path root) : root_(std::move(root)) {}

SdrFolder SdrFolder::besideProgram() {
    const std::filesystem::path folder = platform::programFolder();
    const std::filesystem::path found = platform::findIgnoringCase(folder, "SDR");
    return SdrFolder(found.empty() ? folder / "SDR" : found);
}

std::filesystem::path SdrFolder::find(std::string_view storedPath) const { return resolve(root_, splitStoredPath(storedPath)); }

std::filesystem::path SdrFolder::find(std::initializer_list<std::string_view> parts) const { return resolve(root_, parts); }

std::filesystem::path SdrFolder::require(std::string_view storedPath) const {
    return requireParts(root_, splitStoredPath(storedPath));
}

std::filesystem::path SdrFolder::require(std::initializer_list<std::string_view> parts) const {
    return requireParts(root_, std::vector<std::string_view>(parts));
}

std::vector<std::string> readRawLines(const std::filesystem::path& file) {
    const std::vector<std::byte> bytes = platform::readWholeFile(file);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Adds a last line that has no line end: "a\nb" and "a\nb\n" both give two lines.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

// The cast matters where char is signed: Windows-1251 Cyrillic bytes would be negative and be cut
// off as blanks.
std::string_view trimLeft(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    return text;
}

std::string_view trimRight(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

std::vector<std::string> readTextLines(const std::filesystem::path& file) {
    std::vector<std::string> lines = readRawLines(file);
    for (std::string& line : lines) line = platform::cp1251ToUtf8(line);
    return lines;
}

}  // namespace reactions
