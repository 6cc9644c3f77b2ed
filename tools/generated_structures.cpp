#include "tools/generated_structures.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tools {

namespace {

// A substituent: its atoms, the first bonded to the ring, and its bonds (atom places from 1).
struct Substituent {
    std::vector<int> atoms;
    std::vector<std::array<int, 3>> bonds;
};
const Substituent kSubstituents[] = {
    {{6}, {}},
    {{6}, {}},
    {{7}, {}},
    {{8}, {}},
    {{16}, {}},
    {{9}, {}},
    {{17}, {}},
    {{35}, {}},
    {{6, 8}, {{1, 2, 2}}},                              // formyl
    {{6, 8, 8}, {{1, 2, 2}, {1, 3, 1}}},                // carboxyl
    {{6, 8, 7}, {{1, 2, 2}, {1, 3, 1}}},                // amide
    {{6, 7}, {{1, 2, 3}}},                              // nitrile
    {{6, 6}, {{1, 2, 2}}},                              // vinyl
    {{8, 6, 6, 8}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}}},  // hydroxyethoxy
    {{6, 6, 6, 6}, {{1, 2, 1}, {2, 3, 1}, {2, 4, 1}}},  // isobutyl
    {{15}, {}},
};

}  // namespace

std::unique_ptr<core::TSimpleMolecule> generatedStructure(platform::RandomGenerator& random) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    constexpr int kKinds = static_cast<int>(std::size(kSubstituents));
    std::uint32_t previous = 0;
    const int rings = 1 + random.below(3);
    for (int r = 0; r < rings; ++r) {
        const int size = 5 + random.below(2);
        const bool aromatic = size == 6 && random.below(3) != 0;
        const std::uint32_t first = mol->nAtoms() + 1;
        for (int k = 0; k < size; ++k)
            appendAtom(*mol, k == 0 && random.below(4) == 0 ? (size == 5 ? 8 : 7) : 6, 3.0 * r + k % 3, k / 3);
        for (int k = 0; k < size; ++k) mol->appendBond(first + k, first + (k + 1) % size, aromatic && k % 2 == 0 ? 2 : 1);
        if (previous != 0) {
            appendAtom(*mol, random.below(3) == 0 ? 8 : 6, 3.0 * r - 1, 2);
            mol->appendBond(previous, mol->nAtoms(), 1);
            mol->appendBond(mol->nAtoms(), first + 2, 1);
        }
        previous = first + 3;
        // Substituents keep off the ring places 2 and 3 that join rings, so that no carbon of an
        // aromatic ring gets five bonds (other toolkits refuse such a structure).
        const std::uint32_t places[] = {1, 4, 5};
        const int count = std::min(random.below(4), size - 3);
        for (int s = 0; s < count; ++s) {
            const Substituent& group = kSubstituents[random.below(kKinds)];
            const std::uint32_t base = mol->nAtoms();
            for (std::size_t a = 0; a < group.atoms.size(); ++a)
                appendAtom(*mol, group.atoms[a], 3.0 * r + s + 0.5 * static_cast<double>(a), 3 + static_cast<double>(a));
            mol->appendBond(first + places[s], base + 1, 1);
            for (const auto& b : group.bonds)
                mol->appendBond(base + static_cast<std::uint32_t>(b[0]), base + static_cast<std::uint32_t>(b[1]), b[2]);
        }
    }
    mol->DefineConn();
    return mol;
}

}  // namespace tools
