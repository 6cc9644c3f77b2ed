#include "app/name_grams.h"

#include <algorithm>

namespace app {

namespace {

std::uint32_t gramAt(std::string_view text, std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[k])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[k + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[k + 2]));
}

}  // namespace

NameGrams::NameGrams(const std::vector<std::string>& names) {
    // (trigram, id) pairs in one word each, sorted: the lists come out grouped by trigram with ids
    // ascending, and a trigram a name holds twice is listed once.
    std::vector<std::uint64_t> pairs;
    std::size_t total = 0;
    for (const std::string& name : names) total += name.size() >= 3 ? name.size() - 2 : 0;
    pairs.reserve(total);
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string_view name = names[k];
        for (std::size_t at = 0; at + 3 <= name.size(); ++at)
            pairs.push_back(static_cast<std::uint64_t>(gramAt(name, at)) << 32 | static_cast<std::uint32_t>(k + 1));
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    ids_.reserve(pairs.size());
    for (const std::uint64_t pair : pairs) {
        const auto gram = static_cast<std::uint32_t>(pair >> 32);
        if (grams_.empty() || grams_.back() != gram) {
            grams_.push_back(gram);
            offsets_.push_back(static_cast<std::uint32_t>(ids_.size()));
        }
        ids_.push_back(static_cast<std::int32_t>(pair & 0xFFFFFFFFu));
    }
    offsets_.push_back(static_cast<std::uint32_t>(ids_.size()));
}

std::optional<std::vector<std::int32_t>> NameGrams::candidates(std::string_view fragment) const {
    if (fragment.size() < 3) return std::nullopt;
    struct List {
        const std::int32_t* begin;
        const std::int32_t* end;
    };
    std::vector<List> lists;
    for (std::size_t at = 0; at + 3 <= fragment.size(); ++at) {
        const std::uint32_t gram = gramAt(fragment, at);
        const auto found = std::lower_bound(grams_.begin(), grams_.end(), gram);
        if (found == grams_.end() || *found != gram) return std::vector<std::int32_t>{};
        const auto g = static_cast<std::size_t>(found - grams_.begin());
        lists.push_back({ids_.data() + offsets_[g], ids_.data() + offsets_[g + 1]});
    }
    // The shortest list first, the next ones only probed: the work follows the rarest trigrams. A
    // probe costs about what the caller's substring test of a candidate costs, and the lists after
    // the shortest three seldom cut the candidates much, so they are left to that test.
    constexpr std::size_t kProbedLists = 3;
    std::sort(lists.begin(), lists.end(), [](const List& a, const List& b) { return a.end - a.begin < b.end - b.begin; });
    std::vector<std::int32_t> result(lists.front().begin, lists.front().end);
    for (std::size_t l = 1; l < std::min(lists.size(), kProbedLists) && !result.empty(); ++l)
        std::erase_if(result, [&](std::int32_t id) { return !std::binary_search(lists[l].begin, lists[l].end, id); });
    return result;
}

}  // namespace app
