#pragma once
// Subject terms: a dictionary key of one character and an integer code, whose text lives in the
// dictionary file "comp." + key in the program folder (one term a line: five characters of code,
// then the text; Windows-1251). The table of dictionaries is loaded once at start and looked up by
// the engine (bibliography pane, term search), the reaction record and the term picker.
//
// Term records (the terms a user chose or an index stores) and their stream form: term_record.h.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/term_record.h"

namespace app {

// The table holds at most this many dictionaries; further "comp.*" files are not read.
inline constexpr int kMaxTermDictionaries = 50;

// ---- the dictionaries ----

struct TermEntry {
    std::string text;  // UTF-8, trimmed of blanks, never empty
    std::int32_t code = 0;
};

struct TermDictionary {
    std::string key;               // the file's extension, at most 4 characters
    std::vector<TermEntry> terms;  // in file order; duplicates kept
};

// Appends the terms of one dictionary file to terms. Lines whose first five characters do not read
// as an integer, or that have no text after them, are skipped; a file that cannot be read adds
// nothing. Nothing is reported.
void ReadTermDictionary(const std::filesystem::path& fileName, std::vector<TermEntry>& terms);

// The dictionaries of one folder: every ordinary file named "comp." + key whatever the case of its
// name, in name order, at most kMaxTermDictionaries of them. The compound base "comp.ldb" and its
// structure file "comp.bin" share the pattern but are binary files, not dictionaries: they are
// skipped.
std::vector<TermDictionary> readTermDictionaries(const std::filesystem::path& folder);

// The program's table, filled from the program folder (platform::programFolder) at start and kept
// for the run.
void LoadTermDictionaries();
void FreeTermDictionaries();
const std::vector<TermDictionary>& termDictionaries();

// The terms of the dictionary whose key equals, ignoring case, the extension of name (or name
// itself when it has none); empty when no key matches.
std::vector<TermEntry> GetTermDictionary(std::string_view name);
// The text of code in the dictionary of that key (first entry with the key, first line with the
// code); empty when unknown. Without fullText only the first word of the text.
std::string LookupTerm(std::string_view nameOrKey, std::int32_t code, bool fullText);

// Whether the dictionary file "comp." + key exists in the program folder (the picker offers only
// those).
bool termDictionaryFileExists(std::string_view key);

}  // namespace app
