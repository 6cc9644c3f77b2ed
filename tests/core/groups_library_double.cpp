// A stand-in for the groups library, built as a shared library for the tests: a few groups, and
// a few that misbehave the way a faulty library might (counts past the buffers, lengths past the
// text). Built twice: whole, and with GROUPS_DOUBLE_PARTIAL only GetGroupIndex is exported.
#include <cstdint>
#include <cstring>

#include "core/records.h"

namespace {

struct Group {
    const char* name;  // Windows-1251 bytes
    const char* reversed;
    std::uint8_t carbons, hydrogens;
};

// Group 3 is named in Cyrillic: "Фен" in Windows-1251.
constexpr Group kGroups[] = {
    {"Me", "Me", 1, 3},
    {"Ph", "Ph", 6, 5},
    {"\xD4\xE5\xED", "\xED\xE5\xD4", 6, 5},
    {"CO2Et", "EtO2C", 3, 5},
};
constexpr std::int32_t kGroupCount = sizeof(kGroups) / sizeof(kGroups[0]);

// Group numbers with a fault; unused in the partial double.
[[maybe_unused]] constexpr std::int32_t kTooManyAtoms = 51;
[[maybe_unused]] constexpr std::int32_t kTooManyBonds = 52;
[[maybe_unused]] constexpr std::int32_t kNegativeCount = 53;
[[maybe_unused]] constexpr std::int32_t kNameTooLong = 54;
[[maybe_unused]] constexpr std::int32_t kNegativeLength = 55;
[[maybe_unused]] constexpr std::int32_t kCodesWithoutSymbol = 56;

// Unused in the partial double, which exports GetGroupIndex alone.
[[maybe_unused]] const Group* group(std::int32_t number) {
    return number >= 1 && number <= kGroupCount ? &kGroups[number - 1] : nullptr;
}

// Groups drawn with coordinates and charges, for expansion: numbered from 60, outside the names list.
struct DrawnAtom {
    std::uint8_t code, valency;
    std::int8_t charge;
    double x, y;
    std::uint16_t groupId = 0;
};
struct DrawnBond {
    std::uint16_t a1, a2;
    std::uint8_t type;
};
struct DrawnGroup {
    std::int32_t number;
    const char* name;
    std::int32_t atomCount, bondCount;
    DrawnAtom atoms[4];
    DrawnBond bonds[3];
};
constexpr DrawnGroup kDrawnGroups[] = {
    // Nitro as N(=O)=O; the nitrogen, last, is the attachment atom.
    {60, "NO2", 3, 2, {{8, 2, 0, -1, -1}, {8, 2, 0, 1, -1}, {7, 3, 0, 0, 0}}, {{3, 1, 2}, {3, 2, 2}}},
    // Nitro charge-separated, O-N(+)=O with O-.
    {61, "NO2+-", 3, 2, {{8, 2, -1, -1, -1}, {8, 2, 0, 1, -1}, {7, 3, 1, 0, 0}}, {{3, 1, 1}, {3, 2, 2}}},
    // A bent three-carbon chain with bonds of length 2, attached at its end.
    {62, "Pr", 3, 2, {{6, 4, 0, 4, 0}, {6, 4, 0, 2, 0}, {6, 4, 0, 0, 0}}, {{1, 2, 1}, {2, 3, 1}}},
    // A bond that names an atom the group does not have.
    {63, "Bad", 2, 1, {{6, 4, 0, 0, 0}, {6, 4, 0, 1, 0}}, {{1, 5, 1}}},
    // A group that holds a group atom (nitro) itself.
    {64, "Nest", 2, 1, {{139, 0, 0, 1, 0, 60}, {6, 4, 0, 0, 0}}, {{1, 2, 1}}},
};

[[maybe_unused]] const DrawnGroup* drawnGroup(std::int32_t number) {
    for (const DrawnGroup& g : kDrawnGroups)
        if (g.number == number) return &g;
    return nullptr;
}

}  // namespace

extern "C" {

std::int32_t GetGroupIndex(const char* name) {
    for (std::int32_t k = 0; k < kGroupCount; ++k)
        if (std::strcmp(name, kGroups[k].name) == 0) return k + 1;
    return -1;
}

#ifndef GROUPS_DOUBLE_PARTIAL

void GetGroupMWFormula(std::int32_t number, std::uint8_t* counts, double* weight) {
    if (number == kCodesWithoutSymbol) {
        counts[120 - 1] = 2;  // a code the element table has no symbol for
        counts[211 - 1] = 1;  // M: has a symbol, but no place in a formula
        counts[6 - 1] = 1;
        return;
    }
    if (const DrawnGroup* d = drawnGroup(number)) {
        // Each atom with the hydrogens its valency leaves, the attachment atom's bond counted.
        for (int k = 0; k < d->atomCount; ++k) {
            int used = (k == d->atomCount - 1 ? 1 : 0) + (d->atoms[k].charge < 0 ? -d->atoms[k].charge : d->atoms[k].charge);
            for (int b = 0; b < d->bondCount; ++b)
                if (d->bonds[b].a1 == k + 1 || d->bonds[b].a2 == k + 1) used += d->bonds[b].type;
            ++counts[d->atoms[k].code - 1];
            if (d->atoms[k].valency > used) counts[1 - 1] += static_cast<std::uint8_t>(d->atoms[k].valency - used);
        }
        return;
    }
    const Group* g = group(number);
    if (g == nullptr) return;
    counts[6 - 1] = g->carbons;
    counts[1 - 1] = g->hydrogens;
    *weight = 1e6;  // never used by the program
}

void GetGroupMolecule(std::int32_t number, std::int32_t* atomCount, std::int32_t* bondCount, core::TSingleBond* bonds,
                      core::TSingleAtom* atoms) {
    switch (number) {
        case kTooManyAtoms:
            *atomCount = 51;
            *bondCount = 0;
            return;
        case kTooManyBonds:
            *atomCount = 2;
            *bondCount = 81;
            return;
        case kNegativeCount:
            *atomCount = -1;
            *bondCount = 0;
            return;
        default: break;
    }
    if (const DrawnGroup* d = drawnGroup(number)) {
        for (int k = 0; k < d->atomCount; ++k) {
            core::TSingleAtom atom{};
            atom.NA = d->atoms[k].code;
            atom.NV = d->atoms[k].valency;
            atom.NC = d->atoms[k].charge;
            atom.RX = d->atoms[k].x;
            atom.RY = d->atoms[k].y;
            atom.GroupID = d->atoms[k].groupId;
            atoms[k] = atom;
        }
        for (int k = 0; k < d->bondCount; ++k) {
            core::TSingleBond bond{};
            bond.TB = d->bonds[k].type;
            bond.AT[0] = d->bonds[k].a1;
            bond.AT[1] = d->bonds[k].a2;
            bonds[k] = bond;
        }
        *atomCount = d->atomCount;
        *bondCount = d->bondCount;
        return;
    }
    const Group* g = group(number);
    if (g == nullptr) return;
    // A chain of the group's carbons; the last one bonds to the molecule.
    for (int k = 0; k < g->carbons; ++k) {
        core::TSingleAtom atom{};
        atom.NA = 6;
        atom.NV = 4;
        atoms[k] = atom;
        if (k > 0) {
            core::TSingleBond bond{};
            bond.TB = 1;
            bond.AT[0] = static_cast<std::uint16_t>(k);
            bond.AT[1] = static_cast<std::uint16_t>(k + 1);
            bonds[k - 1] = bond;
        }
    }
    *atomCount = g->carbons;
    *bondCount = g->carbons - 1;
}

std::int32_t GetGroupNames(char* buffer) {
    std::size_t length = 0;
    for (const Group& g : kGroups) {
        std::memcpy(buffer + length, g.name, std::strlen(g.name));
        length += std::strlen(g.name);
        buffer[length++] = '\n';
    }
    return static_cast<std::int32_t>(length);
}

std::int32_t GetSingleGroupName(std::int32_t number, std::int32_t form, std::int32_t capacity, char* buffer) {
    if (number == kNameTooLong) {
        std::memset(buffer, 'x', static_cast<std::size_t>(capacity));
        return 100000;
    }
    if (number == kNegativeLength) return -7;
    if (const DrawnGroup* d = drawnGroup(number)) {
        std::memcpy(buffer, d->name, std::strlen(d->name));
        return static_cast<std::int32_t>(std::strlen(d->name));
    }
    const Group* g = group(number);
    if (g == nullptr) return 0;
    const char* name = form == 1 ? g->reversed : g->name;
    const std::size_t length = std::strlen(name);
    std::memcpy(buffer, name, length);
    return static_cast<std::int32_t>(length);
}

#endif
}
