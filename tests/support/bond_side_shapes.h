#pragma once
// The shapes every walk for the side of a bond is held to fragmentOf on: named cases, and random
// graphs with rings, fused and bridged systems and parts apart.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "tests/support/molecule_builder.h"

namespace core::testing {

// A molecule of n carbons joined by the bonds given, drawn nowhere in particular.
inline std::unique_ptr<TSimpleMolecule> carbonGraph(std::uint16_t n, const std::vector<BondSpec>& bonds) {
    return molecule(std::vector<AtomSpec>(n, AtomSpec{"C"}), bonds);
}

struct NamedShape {
    const char* name;
    std::uint16_t atoms;
    std::vector<BondSpec> bonds;
};

inline std::vector<NamedShape> bondSideShapes() {
    return {
        {"a branched chain", 7, {{1, 2}, {2, 3}, {3, 4}, {2, 5}, {5, 6}, {5, 7}}},
        // A walk's first atom lies on the ring, and on a chain hanging from it.
        {"a ring between chains", 8, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {3, 7}, {7, 8}}},
        {"a chain between rings", 8, {{1, 2}, {2, 3}, {3, 1}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 5}}},
        {"a triangle closing at the first atom", 4, {{1, 2}, {2, 3}, {3, 1}, {2, 4}}},
        // Bicyclo[2.2.2]octane with a methyl on a bridgehead and an ethyl on a bridge.
        {"a cage", 11, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}, {7, 8}, {8, 4}, {1, 9}, {2, 10}, {10, 11}}},
        {"parts apart", 7, {{1, 2}, {3, 4}, {4, 5}, {5, 3}, {6, 7}}},
        {"a bond between two atoms twice", 4, {{1, 2}, {2, 1}, {2, 3}, {3, 4}}},
    };
}

// A tree of 2 to 15 carbons with a few bonds more: rings, fused and bridged, and now and then a part
// apart. Null where it drew no bond at all.
inline std::unique_ptr<TSimpleMolecule> randomCarbonGraph(std::mt19937& random) {
    const auto n = static_cast<std::uint16_t>(2 + random() % 14);
    std::vector<BondSpec> bonds;
    for (std::uint16_t a = 2; a <= n; ++a)
        if (random() % 8 != 0) bonds.push_back({static_cast<std::uint16_t>(1 + random() % (a - 1)), a});
    for (std::uint32_t k = 0, more = random() % 4; k < more; ++k) {
        const auto a1 = static_cast<std::uint16_t>(1 + random() % n), a2 = static_cast<std::uint16_t>(1 + random() % n);
        if (a1 != a2) bonds.push_back({a1, a2});
    }
    if (bonds.empty()) return nullptr;
    return carbonGraph(n, bonds);
}

}  // namespace core::testing
