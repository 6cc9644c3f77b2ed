#pragma once
// An index of the byte trigrams of the structures' upper-cased names, so that the name search looks
// only at names that hold every trigram of the fragment instead of scanning them all. Trigrams of the
// UTF-8 bytes, not of characters: a byte substring holds the trigrams of its bytes whatever the
// script, and the search then confirms each candidate with the same substring test as before.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class NameGrams {
public:
    // names[k] is the upper-cased name of structure k + 1.
    explicit NameGrams(const std::vector<std::string>& names);

    // Structure ids (ascending) whose names hold the fragment's rarest trigrams: a superset of those
    // that hold fragment. Nothing for a fragment shorter than three bytes, which no trigram covers.
    std::optional<std::vector<std::int32_t>> candidates(std::string_view fragment) const;

private:
    std::vector<std::uint32_t> grams_;    // distinct trigrams, ascending
    std::vector<std::uint32_t> offsets_;  // ids of grams_[g]: ids_[offsets_[g] .. offsets_[g + 1])
    std::vector<std::int32_t> ids_;
};

}  // namespace app
