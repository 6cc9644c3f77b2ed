/*
 * Settings live in memory as a list of sections, each holding names and texts, filled from an INI
 * file and written back as a whole. A key path is first turned into a file path, the file is
 * parsed once on construction, and readers and writers then touch memory alone until save() is
 * called. Parsing stores its values through writeString, so the file and a caller follow one rule
 * for repeated names. escaped and unescaped are a pair and must change together, or saved values
 * would read back altered.
 */
#include "platform/settings_store.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/test_hooks.h"

namespace platform {

namespace {

// An empty path means that no folder was set and the environment decides. The static local is
// built at the first call, whether that comes from the setter or from a reader.
std::filesystem::path& configFolderOverride() {
    static std::filesystem::path folder;
    return folder;
}

// A to Z are folded by hand, so the locale plays no part; the bytes of any other letter must match
// exactly.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[k]) != lower(b[k])) return false;
    }
    return true;
}

// Returns a view into the argument, whose characters must outlive it. The carriage return is
// dropped at the end only, where a file with CR LF line ends leaves one after getline.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// A value is one line of the file: backslashes and line breaks are escaped as they are by
// QSettings, which wrote these files before. Reading trims blanks and takes off one pair of
// enclosing quotes, so a value with blanks at an end, or quotes at both, is written quoted.
std::string escaped(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const bool quoted = !text.empty() && (blank(text.front()) || blank(text.back()) ||
                                          (text.size() >= 2 && text.front() == '"' && text.back() == '"'));
    std::string out;
    if (quoted) out += '"';
    for (char c : text) {
        // Quotes inside need no escape because reading takes off the outermost pair alone: a value
        // "a" with its quotes is written ""a"" and comes back as "a".
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    if (quoted) out += '"';
    return out;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trimmed(text);
    // from_chars takes a minus sign but no plus, so a leading plus is taken off first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t number = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must fill the whole text: "12" passes, while "12px" stops early, an empty text
    // has no digits and a value beyond 64 bits is out of range; these give nullopt.
    if (error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
    return number;
}

std::string unescaped(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // A backslash at the very end has nothing to pair with and is kept as it is.
        if (text[k] != '\\' || k + 1 == text.size()) {
            out += text[k];
            continue;
        }
        // Characters are consumed in pairs from the left, so C:\new, written as C:\\new, yields
        // one backslash and then a plain n, not a line break.
        const char next = text[++k];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

}  // namespace

// A folder set by setUserConfigFolder goes first. A variable that is set but empty counts as
// unset, and without both variables the temporary folder serves.
std::filesystem::path userConfigFolder() {
    if (!configFolderOverride().empty()) return configFolderOverride();
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config";
    return std::filesystem::temp_directory_path();
}

void setUserConfigFolder(const std::filesystem::path& folder) { configFolderOverride() = folder; }

std::filesystem::path userCacheFolder() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".cache";
    return std::filesystem::temp_directory_path();
}

std::string programSettingsKey() {
    std::string name = programFileName().stem().string();
    // With no name the key would end in a backslash; fileOfKey drops empty parts, so the settings
    // would land in "Ostrelin.ini", one folder too high.
    if (name.empty()) name = "quorvex";
    return "Software\\Ostrelin\\" + name;
}

std::filesystem::path SettingsStore::fileOfKey(std::string_view keyPath) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= keyPath.size()) {
        std::size_t stop = keyPath.find('\\', start);
        if (stop == std::string_view::npos) stop = keyPath.size();
        // Empty parts are skipped, so leading, trailing and doubled backslashes make no
        // difference.
        if (stop > start) parts.emplace_back(keyPath.substr(start, stop - start));
        start = stop + 1;
    }
    if (!parts.empty() && sameName(parts.front(), "Software")) parts.erase(parts.begin());
    if (parts.empty()) throw EInOutError("no settings key in \"" + std::string(keyPath) + "\"");
    std::filesystem::path file = userConfigFolder();
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) file /= parts[k];
    // The extension is appended rather than replaced, so a last part "Tool.2" becomes "Tool.2.ini"
    // and keeps its dot.
    return file / (parts.back() + ".ini");
}

SettingsStore::SettingsStore(std::string_view keyPath) : file_(fileOfKey(keyPath)) { load(); }

SettingsStore SettingsStore::ofFile(std::filesystem::path file) {
    SettingsStore store;
    store.file_ = std::move(file);
    store.load();
    return store;
}

// Lines that are neither a section, a value nor a comment are left out: a damaged line costs
// that one value, never the others.
void SettingsStore::load() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    std::string line;
    // Points into sections_, which may move its elements when it grows; each header therefore sets
    // it anew, and the value lines between headers add no section.
    Section* section = nullptr;
    while (std::getline(in, line)) {
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == ';' || text.front() == '#') continue;
        if (text.front() == '[') {
            // After a broken header the current section is dropped, so the values below it are
            // skipped up to the next good header instead of joining the section above.
            if (text.back() != ']') {
                section = nullptr;
                continue;
            }
            const std::string name(trimmed(text.substr(1, text.size() - 2)));
            section = nullptr;
            for (Section& s : sections_)
                if (sameName(s.name, name)) section = &s;
            if (!section) section = &sections_.emplace_back(Section{name, {}});
            continue;
        }
        // The first equals sign divides the line: "a=b=c" gives the name "a" and the value "b=c".
        const std::size_t equals = text.find('=');
        if (!section || equals == std::string_view::npos) continue;
        const std::string_view name = trimmed(text.substr(0, equals));
        if (name.empty()) continue;
        // A name repeated within a section keeps its first place and takes the last text.
        writeString(section->name, name, unescaped(trimmed(text.substr(equals + 1))));
    }
}

const SettingsStore::Value* SettingsStore::find(std::string_view section, std::string_view name) const {
    for (const Section& s : sections_) {
        if (!sameName(s.name, section)) continue;
        for (const Value& v : s.values)
            if (sameName(v.name, name)) return &v;
    }
    return nullptr;
}

// Tells a missing value (nullopt) from one that is present but empty, which readString cannot do
// when its fallback is empty.
std::optional<std::string> SettingsStore::readValue(std::string_view section, std::string_view name) const {
    if (const Value* value = find(section, name)) return value->text;
    return std::nullopt;
}

std::string SettingsStore::readString(std::string_view section, std::string_view name, std::string_view fallback) const {
    const Value* value = find(section, name);
    return value ? value->text : std::string(fallback);
}

std::int64_t SettingsStore::readInteger(std::string_view section, std::string_view name, std::int64_t fallback) const {
    const Value* value = find(section, name);
    if (!value) return fallback;
    return parseInteger(value->text).value_or(fallback);
}

bool SettingsStore::readBool(std::string_view section, std::string_view name, bool fallback) const {
    const Value* value = find(section, name);
    if (!value) return fallback;
    const std::string_view text = trimmed(value->text);
    if (sameName(text, "true")) return true;
    if (sameName(text, "false")) return false;
    const auto number = parseInteger(text);
    // Reached by texts other than the two words: "1", as writeBool stores it, is true, "-3" is
    // true as well, and "yes" gives the fallback.
    return number ? *number != 0 : fallback;
}

void SettingsStore::writeString(std::string_view section, std::string_view name, std::string_view value) {
    Section* target = nullptr;
    for (Section& s : sections_)
        if (sameName(s.name, section)) target = &s;
    if (!target) target = &sections_.emplace_back(Section{std::string(section), {}});
    for (Value& v : target->values)
        if (sameName(v.name, name)) {
            v.text = value;
            return;
        }
    target->values.push_back(Value{std::string(name), std::string(value)});
}

void SettingsStore::writeInteger(std::string_view section, std::string_view name, std::int64_t value) {
    writeString(section, name, std::to_string(value));
}

void SettingsStore::writeBool(std::string_view section, std::string_view name, bool value) {
    writeString(section, name, value ? "1" : "0");
}

// The section stays even when its last value goes, and save() still writes its header.
void SettingsStore::deleteValue(std::string_view section, std::string_view name) {
    for (Section& s : sections_) {
        if (!sameName(s.name, section)) continue;
        std::erase_if(s.values, [&](const Value& v) { return sameName(v.name, name); });
    }
}

// Writes what load() kept, in the same order; comment lines and damaged lines of the old file are
// not in memory and so are not carried over.
void SettingsStore::save() const {
    std::ostringstream out;
    for (const Section& s : sections_) {
        out << '[' << s.name << "]\n";
        for (const Value& v : s.values) out << v.name << '=' << escaped(v.text) << '\n';
        out << '\n';
    }
    const std::string text = out.str();
    // A failure to create the folders is not reported here; it is left to the write below to fail
    // when the folder is missing.
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    writeFileAtomically(file_, std::as_bytes(std::span(text.data(), text.size())));
}

}  // namespace platform
