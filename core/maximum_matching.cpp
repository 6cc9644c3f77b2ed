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

// The free vertex at the far end of a path from root, or -1. The work arrays keep their values
// between searches, and each search puts back only what it touched: a molecule of many small ring
// systems searches each in the time of its own size.
std::int32_t MaximumMatching::augmentingPath(std::int32_t root) {
    const std::vector<std::int32_t>& mate = *mate_;
    const std::size_t n = mate.size();
    if (base_.size() != n) {
        parent_.assign(n, -1);
        used_.assign(n, 0);
        blossom_.assign(n, 0);
        onPath_.assign(n, 0);
        base_.resize(n);
        for (std::size_t v = 0; v < n; ++v) base_[v] = static_cast<std::int32_t>(v);
        touched_.clear();
    }
    for (std::int32_t v : touched_) {
        parent_[at(v)] = -1;
        used_[at(v)] = 0;
        base_[at(v)] = v;
    }
    touched_.clear();
    const auto touch = [&](std::int32_t v) { touched_.push_back(v); };
    used_[at(root)] = 1;
    touch(root);
    queue_.assign(1, root);
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        const std::int32_t v = queue_[i];
        for (std::uint32_t k = from_[at(v)]; k < from_[at(v) + 1]; ++k) {
            const auto w = static_cast<std::int32_t>(to_[k]);
            if (!takesPart(w) || base_[at(v)] == base_[at(w)] || mate[at(v)] == w) continue;
            if (w == root || (mate[at(w)] >= 0 && parent_[at(mate[at(w)])] >= 0)) {
                const std::int32_t common = commonBase(v, w);
                markPath(v, common, w);
                markPath(w, common, v);
                // Only vertices of the tree lie in a blossom.
                for (std::size_t t = 0; t < touched_.size(); ++t) {
                    const std::int32_t x = touched_[t];
                    if (!blossom_[at(base_[at(x)])]) continue;
                    base_[at(x)] = common;
                    if (!used_[at(x)]) {
                        used_[at(x)] = 1;
                        queue_.push_back(x);
                    }
                }
                for (std::int32_t x : blossomMarks_) blossom_[at(x)] = 0;
                blossomMarks_.clear();
            } else if (parent_[at(w)] < 0) {
                parent_[at(w)] = v;
                touch(w);
                if (mate[at(w)] < 0) return w;
                used_[at(mate[at(w)])] = 1;
                touch(mate[at(w)]);
                queue_.push_back(mate[at(w)]);
            }
        }
    }
    return -1;
}

std::int32_t MaximumMatching::commonBase(std::int32_t a, std::int32_t b) {
    const std::vector<std::int32_t>& mate = *mate_;
    onPathMarks_.clear();
    for (;;) {
        a = base_[at(a)];
        onPath_[at(a)] = 1;
        onPathMarks_.push_back(a);
        if (mate[at(a)] < 0) break;
        a = parent_[at(mate[at(a)])];
    }
    std::int32_t common = -1;
    for (; common < 0;) {
        b = base_[at(b)];
        if (onPath_[at(b)]) common = b;
        else b = parent_[at(mate[at(b)])];
    }
    for (std::int32_t x : onPathMarks_) onPath_[at(x)] = 0;
    return common;
}

// Points the vertices of one side of a new blossom back along it, so that a path through the
// blossom can be read from parent_ either way round.
void MaximumMatching::markPath(std::int32_t v, std::int32_t common, std::int32_t child) {
    const std::vector<std::int32_t>& mate = *mate_;
    while (base_[at(v)] != common) {
        for (const std::int32_t x : {base_[at(v)], base_[at(mate[at(v)])]})
            if (!blossom_[at(x)]) {
                blossom_[at(x)] = 1;
                blossomMarks_.push_back(x);
            }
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
