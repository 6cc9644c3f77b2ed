#include "core/maximum_matching.h"

namespace core {

namespace {

std::size_t at(std::int32_t v) { return static_cast<std::size_t>(v); }

}  // namespace

void MaximumMatching::grow(std::span<const std::uint32_t> from, std::span<const std::uint32_t> to,
                           std::vector<std::int32_t>& mate) {
    from_ = from;
    to_ = to;
    aside_ = {};
    mate_ = &mate;
    for (std::size_t root = 0; root < mate.size(); ++root)
        if (mate[root] < 0 && from[root] != from[root + 1]) {  // no path leaves a vertex without edges
            const std::int32_t end = augmentingPath(static_cast<std::int32_t>(root));
            if (end >= 0) augment(end);
        }
}

bool MaximumMatching::augmentFrom(std::int32_t root, std::span<const std::uint32_t> from, std::span<const std::uint32_t> to,
                                  std::vector<std::int32_t>& mate, std::span<const std::uint8_t> aside) {
    from_ = from;
    to_ = to;
    aside_ = aside;
    mate_ = &mate;
    const std::int32_t end = augmentingPath(root);
    if (end >= 0) augment(end);
    aside_ = {};
    return end >= 0;
}

// The free vertex at the far end of a path from root, or -1.
std::int32_t MaximumMatching::augmentingPath(std::int32_t root) {
    const std::vector<std::int32_t>& mate = *mate_;
    const std::size_t n = mate.size();
    parent_.assign(n, -1);
    used_.assign(n, 0);
    base_.resize(n);
    for (std::size_t v = 0; v < n; ++v) base_[v] = static_cast<std::int32_t>(v);
    used_[at(root)] = 1;
    queue_.assign(1, root);
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        const std::int32_t v = queue_[i];
        for (std::uint32_t k = from_[at(v)]; k < from_[at(v) + 1]; ++k) {
            const auto w = static_cast<std::int32_t>(to_[k]);
            if (!takesPart(w) || base_[at(v)] == base_[at(w)] || mate[at(v)] == w) continue;
            if (w == root || (mate[at(w)] >= 0 && parent_[at(mate[at(w)])] >= 0)) {
                const std::int32_t common = commonBase(v, w);
                blossom_.assign(n, 0);
                markPath(v, common, w);
                markPath(w, common, v);
                for (std::size_t x = 0; x < n; ++x)
                    if (blossom_[at(base_[x])]) {
                        base_[x] = common;
                        if (!used_[x]) {
                            used_[x] = 1;
                            queue_.push_back(static_cast<std::int32_t>(x));
                        }
                    }
            } else if (parent_[at(w)] < 0) {
                parent_[at(w)] = v;
                if (mate[at(w)] < 0) return w;
                used_[at(mate[at(w)])] = 1;
                queue_.push_back(mate[at(w)]);
            }
        }
    }
    return -1;
}

std::int32_t MaximumMatching::commonBase(std::int32_t a, std::int32_t b) {
    const std::vector<std::int32_t>& mate = *mate_;
    onPath_.assign(mate.size(), 0);
    for (;;) {
        a = base_[at(a)];
        onPath_[at(a)] = 1;
        if (mate[at(a)] < 0) break;
        a = parent_[at(mate[at(a)])];
    }
    for (;;) {
        b = base_[at(b)];
        if (onPath_[at(b)]) return b;
        b = parent_[at(mate[at(b)])];
    }
}

// Points the vertices of one side of a new blossom back along it, so that a path through the
// blossom can be read from parent_ either way round.
void MaximumMatching::markPath(std::int32_t v, std::int32_t common, std::int32_t child) {
    const std::vector<std::int32_t>& mate = *mate_;
    while (base_[at(v)] != common) {
        blossom_[at(base_[at(v)])] = blossom_[at(base_[at(mate[at(v)])])] = 1;
        parent_[at(v)] = child;
        child = mate[at(v)];
        v = parent_[at(mate[at(v)])];
    }
}

void MaximumMatching::augment(std::int32_t end) {
    std::vector<std::int32_t>& mate = *mate_;
    for (std::int32_t v = end; v >= 0;) {
        const std::int32_t before = parent_[at(v)], next = mate[at(before)];
        mate[at(v)] = before;
        mate[at(before)] = v;
        v = next;
    }
}

}  // namespace core
