#pragma once
// The work lists of ring perception (TSimpleMolecule::AllAboutCycles, SmallestRingsThrough), which a
// caller that perceives the rings of many molecules keeps and lends to each pass, so that the lists
// are allocated once and not for every molecule. What they held before never reaches a result: each
// list is cleared or filled before it is read.
#include <memory_resource>

namespace core {

class TBondConnection;

class RingPerceptionWork {
public:
    // The lists are laid in memory: a pass that makes its own lays them in room on its stack.
    explicit RingPerceptionWork(std::pmr::memory_resource* memory = std::pmr::get_default_resource());
    ~RingPerceptionWork();
    RingPerceptionWork(const RingPerceptionWork&) = delete;
    RingPerceptionWork& operator=(const RingPerceptionWork&) = delete;

    // The lists themselves, known to ring perception alone.
    struct Lists;
    Lists& lists() { return *lists_; }
    // The bond table the last pass built (TSimpleMolecule::DefineBondConnection of its molecule, of
    // one zeroed record per atom): a caller that has just perceived a molecule's rings in these lists
    // reads its bonds there instead of building the table again.
    const TBondConnection& bondTable() const;

private:
    Lists* lists_;  // made in the memory given, and given back to it
};

}  // namespace core
