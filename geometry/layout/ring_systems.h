#pragma once
// Ring systems and their cycle counts: what a template that is one ring system needs of the ring
// system it may match inside.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/molecule.h"

namespace geometry::layout {

// A list that holds up to N items in place and more on the heap: the ring systems of a fragment, their
// cycle counts and a template's candidates are made for nearly every fragment with rings, and most
// are small.
template <typename T, std::size_t N> class InlineList {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    InlineList() = default;
    InlineList(std::initializer_list<T> items) {
        for (const T& item : items) push_back(item);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return size_ > N ? heap_.data() : held_.data(); }
    const T* data() const { return size_ > N ? heap_.data() : held_.data(); }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    T& operator[](std::size_t k) { return data()[k]; }
    const T& operator[](std::size_t k) const { return data()[k]; }
    const T& back() const { return data()[size_ - 1]; }

    void clear() {
        size_ = 0;
        heap_.clear();
    }
    // Room for n items: on the heap only past N.
    void reserve(std::size_t n) {
        if (n > N) heap_.reserve(n);
    }
    void push_back(const T& item) {
        if (size_ < N) [[likely]] {
            held_[size_++] = item;
            return;
        }
        pushPast(item);
    }
    template <typename... Args> void emplace_back(Args&&... args) { push_back(T{std::forward<Args>(args)...}); }
    // n copies of item in place of what it held.
    void assign(std::size_t n, const T& item) {
        if (n > N) heap_.assign(n, item);
        else std::fill_n(held_.begin(), n, item), heap_.clear();
        size_ = n;
    }

    bool operator==(const InlineList& other) const { return std::equal(begin(), end(), other.begin(), other.end()); }

private:
    // Kept out of the callers: the filling loops stay small where items stay in place.
    [[gnu::noinline]] void pushPast(const T& item) {
        if (size_ == N) heap_.assign(held_.begin(), held_.end());
        heap_.push_back(item);
        ++size_;
    }

    std::array<T, N> held_{};  // the items while there are at most N
    std::vector<T> heap_;      // every item once there are more than N, else empty
    std::size_t size_ = 0;
};

// Rings by the cycle rank: bonds - atoms + 1 of a connected molecule.
std::int32_t ringCount(const core::TSimpleMolecule& mol);

// How large a ring system is; one holds another when it is at least as large in atoms, bonds and rings.
struct RingSystemSize {
    std::uint32_t atoms = 0, bonds = 0;
    std::int32_t rings() const { return static_cast<std::int32_t>(bonds) - static_cast<std::int32_t>(atoms) + 1; }
    bool holds(const RingSystemSize& other) const {
        return atoms >= other.atoms && bonds >= other.bonds && rings() >= other.rings();
    }
};

// The simple cycles of a ring system by their length, all of them and those without a chord (no
// bond of the system joins two of their atoms but their own): for each length that has cycles, how
// many there are, how many bonds lie on one of them and how many on two. Both empty when the system
// is too large to count them.
struct CycleCounts {
    struct OfLength {
        std::uint32_t length = 0;
        std::array<std::uint32_t, 3> counts{};  // cycles, bonds on one at least, bonds on two
    };
    // Ascending by length, lengths without cycles left out: a template asks about few lengths.
    static constexpr std::size_t kFewLengths = 8, kFewPairs = 16;
    InlineList<OfLength, kFewLengths> simple, chordless;
    // The lengths of each list as bits (length - 1): a length missing rules a template out at once.
    std::uint64_t simpleLengths = 0, chordlessLengths = 0;
    // Each two chordless cycles as (shorter length, longer length, bonds they share), one number each,
    // sorted; known only where the chordless cycles are few.
    InlineList<std::uint32_t, kFewPairs> chordlessPairs;
    bool pairsKnown = false;
};

// Every member of the cycle space is the sum of a set of the fundamental cycles of a spanning tree,
// and it is a simple cycle when it touches as many atoms as it has bonds (its atoms then all have
// two of its bonds) and one walk goes round all of it.
CycleCounts countSimpleCycles(std::span<const std::pair<std::uint32_t, std::uint32_t>> bondEnds);

// Whether atoms with at least 3, 4, 5 and 6 ring bonds as many as `have` count leave room for as
// many as `want` counts.
inline bool holdsBranches(const std::array<std::uint32_t, 4>& have, const std::array<std::uint32_t, 4>& want) {
    for (std::size_t k = 0; k < have.size(); ++k)
        if (have[k] < want[k]) return false;
    return true;
}

// A ring system: its bonds that lie on a cycle, joined through the atoms they share. A template that
// is one ring system matches inside one ring system of a fragment, its bonds onto ring bonds and its
// cycles onto cycles of the same length, one to one (a bond on two of them onto a bond on two); where
// the match leaves no bond over between matched atoms (the only match the layout takes), its
// chordless cycles go onto chordless cycles, two of them sharing as many bonds as their images. What
// the system must hold for that.
struct RingSystem {
    RingSystemSize size;
    // Atoms with at least 3, 4, 5 and 6 ring bonds.
    std::array<std::uint32_t, 4> branched{};
    static constexpr std::size_t kFewBonds = 24;
    InlineList<std::pair<std::uint32_t, std::uint32_t>, kFewBonds> bondEnds;
    // countSimpleCycles of the bonds, once asked for: most fragments are not asked.
    mutable std::optional<CycleCounts> cycles;

    const CycleCounts& cycleCounts() const {
        if (!cycles) cycles = countSimpleCycles(bondEnds);
        return *cycles;
    }
    // Whether a template that is the ring system `needed` can match inside this one with no bond of
    // this system left over between matched atoms; never false when it can. sizesOnly: the search
    // sees another graph (groups it expands), whose systems are as large at least; their shapes are
    // not known.
    bool mayHold(const RingSystem& needed, bool sizesOnly) const {
        if (!size.holds(needed.size)) return false;
        if (sizesOnly) return true;
        if (!holdsBranches(branched, needed.branched)) return false;
        const CycleCounts& wanted = needed.cycleCounts();
        if (wanted.simple.empty()) return true;
        const CycleCounts& present = cycleCounts();
        if (present.simple.empty()) return true;
        auto fewer = [](const auto& have, const auto& want) {
            auto at = have.begin();
            for (const CycleCounts::OfLength& wanted : want) {
                while (at != have.end() && at->length < wanted.length) ++at;
                if (at == have.end() || at->length != wanted.length) return true;
                for (std::size_t k = 0; k < wanted.counts.size(); ++k)
                    if (wanted.counts[k] > at->counts[k]) return true;
            }
            return false;
        };
        if ((wanted.simpleLengths & ~present.simpleLengths) != 0 || (wanted.chordlessLengths & ~present.chordlessLengths) != 0)
            return false;
        if (fewer(present.simple, wanted.simple) || fewer(present.chordless, wanted.chordless)) return false;
        if (!wanted.pairsKnown || !present.pairsKnown) return true;
        return std::all_of(wanted.chordlessPairs.begin(), wanted.chordlessPairs.end(), [&](std::uint32_t pair) {
            return std::binary_search(present.chordlessPairs.begin(), present.chordlessPairs.end(), pair);
        });
    }
};

// The ring systems of mol: its bonds that lie on a cycle (those that are no bridge, so rings of any
// size count, whatever ring perception covers), grouped by the atoms they share.
std::vector<RingSystem> ringSystems(const core::TSimpleMolecule& mol);

}  // namespace geometry::layout
