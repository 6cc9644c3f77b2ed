#pragma once
// The per-user settings of the programs, in place of the registry of the current user: one INI
// file per registry key under the user's configuration folder, "Software\Ostrelin\Quorvex" kept in
// "<configuration folder>/Ostrelin/Quorvex.ini". A key's sub-keys are the file's sections and
// its values the lines "name=value" of a section; names of sections and values compare without
// regard to case, as registry names do. Every value is stored as text (numbers in the C locale),
// and the readers give the type the caller asks for, or its default when the text is no such value.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "$XDG_CONFIG_HOME", else "$HOME/.config"; tests point it elsewhere (platform/test_hooks.h).
std::filesystem::path userConfigFolder();
// "$XDG_CACHE_HOME", else "$HOME/.cache": files a program can always build again.
std::filesystem::path userCacheFolder();

// "Software\Ostrelin\" followed by the running program's file name without folder and extension.
std::string programSettingsKey();

class SettingsStore {
public:
    // The file of a registry key path relative to the current user's root: its parts after
    // "Software" become folders and the last one the file name ("Software\Ostrelin\NARDO" ->
    // "Ostrelin/NARDO.ini"). A path without parts raises EInOutError.
    static std::filesystem::path fileOfKey(std::string_view keyPath);

    // The store of a key path (fileOfKey), read at once; a missing file is an empty store.
    explicit SettingsStore(std::string_view keyPath);
    // The store of a file of one's own.
    static SettingsStore ofFile(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }

    std::optional<std::string> readValue(std::string_view section, std::string_view name) const;
    std::string readString(std::string_view section, std::string_view name, std::string_view fallback) const;
    // Decimal text (blanks around it allowed); fallback for anything else or a value out of range.
    std::int64_t readInteger(std::string_view section, std::string_view name, std::int64_t fallback) const;
    // "1" and other non-zero integers are true, "0" false; "true" and "false" too.
    bool readBool(std::string_view section, std::string_view name, bool fallback) const;

    // Setting a value creates its section when missing; nothing is on disk before save().
    void writeString(std::string_view section, std::string_view name, std::string_view value);
    void writeInteger(std::string_view section, std::string_view name, std::int64_t value);
    void writeBool(std::string_view section, std::string_view name, bool value);
    void deleteValue(std::string_view section, std::string_view name);

    // Writes the whole file (folders created, whole or not at all); EInOutError on failure.
    void save() const;

private:
    struct Value {
        std::string name, text;
    };
    struct Section {
        std::string name;
        std::vector<Value> values;
    };
    SettingsStore() = default;
    void load();
    const Value* find(std::string_view section, std::string_view name) const;

    std::filesystem::path file_;
    std::vector<Section> sections_;
};

}  // namespace platform
