#pragma once
// The work lists of the rule layout (TSimpleMolecule::Redraw), which a caller that lays out many
// molecules keeps and lends to each layout, so that the lists are allocated once and not for every
// molecule. What they held before never reaches a drawing: each list is cleared or filled before it
// is read.
#include <memory>

#include "core/ring_perception_work.h"

namespace core {

class RuleLayoutWork {
public:
    RuleLayoutWork();
    ~RuleLayoutWork();
    RuleLayoutWork(const RuleLayoutWork&) = delete;
    RuleLayoutWork& operator=(const RuleLayoutWork&) = delete;

    // The lists themselves, known to the layout alone.
    struct Lists;
    Lists& lists() { return *lists_; }
    // Lent to the ring perception the layout runs.
    RingPerceptionWork& rings() { return rings_; }

private:
    std::unique_ptr<Lists> lists_;
    RingPerceptionWork rings_;
};

}  // namespace core
