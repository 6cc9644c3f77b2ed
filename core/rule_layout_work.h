#pragma once
// The work lists of the rule layout (TSimpleMolecule::Redraw), which a caller that lays out many
// molecules keeps and lends to each layout, so that the lists are allocated once and not for every
// molecule. What they held before never reaches a drawing: each list is cleared or filled before it
// is read.
#include <cstdint>
#include <memory>

#include "core/ring_perception_work.h"
#include "core/virt_array.h"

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
    // The numbers 1..count in order, as the atom and the bond list of a layout of every atom and bond
    // of a molecule (one list serves both): kept, so that such a layout does not make its lists each
    // time. Good until the next call.
    const TListar& numbersUpTo(std::uint32_t count);

private:
    std::unique_ptr<Lists> lists_;
    RingPerceptionWork rings_;
    TListar numbers_;
};

}  // namespace core
