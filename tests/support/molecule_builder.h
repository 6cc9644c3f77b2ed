#pragma once
// Molecules built in code for the tests: atoms by symbol, bonds by atom pairs.
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "core/molecule.h"

namespace core::testing {

struct AtomSpec {
    std::string_view symbol;
    double x = 0, y = 0;
};

struct BondSpec {
    std::uint16_t a1, a2;
    std::uint8_t type = 1;
};

inline void addAtom(TSimpleMolecule& mol, const AtomSpec& wanted) {
    TSingleAtom atom{};
    TAtomArray::AtomZero(atom);
    atom.NA = static_cast<std::uint8_t>(TAtomArray::PositionOfAtom(wanted.symbol));
    atom.NV = static_cast<std::uint8_t>(TAtomArray::ValencyOfAtom(atom.NA));
    atom.RX = wanted.x;
    atom.RY = wanted.y;
    mol.atoms().Append(&atom, 1);
}

inline void addBond(TSimpleMolecule& mol, const BondSpec& wanted) { mol.appendBond(wanted.a1, wanted.a2, wanted.type); }

// Fills mol with the atoms and bonds and builds its connection table.
inline void build(TSimpleMolecule& mol, const std::vector<AtomSpec>& atoms, const std::vector<BondSpec>& bonds) {
    mol.MoleculeZero();
    for (const AtomSpec& a : atoms) addAtom(mol, a);
    for (const BondSpec& b : bonds) addBond(mol, b);
    mol.DefineConn();
}

inline std::unique_ptr<TSimpleMolecule> molecule(const std::vector<AtomSpec>& atoms, const std::vector<BondSpec>& bonds) {
    auto mol = std::make_unique<TSimpleMolecule>();
    build(*mol, atoms, bonds);
    return mol;
}

// n carbons in a row along x, one bond length apart, bonded 1-2, 2-3, ...
inline std::unique_ptr<TSimpleMolecule> chain(int n, double bondLength = DefaultBondLength) {
    std::vector<AtomSpec> atoms;
    std::vector<BondSpec> bonds;
    for (int i = 0; i < n; ++i) atoms.push_back({"C", i * bondLength, 0});
    for (int i = 1; i < n; ++i) bonds.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1)});
    return molecule(atoms, bonds);
}

// n carbons in a ring.
inline std::unique_ptr<TSimpleMolecule> ring(int n) {
    std::vector<AtomSpec> atoms(static_cast<std::size_t>(n), AtomSpec{"C"});
    std::vector<BondSpec> bonds;
    for (int i = 1; i <= n; ++i) bonds.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i % n + 1)});
    return molecule(atoms, bonds);
}

// A row of rings fused linearly: 4 r + 2 atoms, ring k shares its right edge with ring k + 1.
inline std::unique_ptr<TSimpleMolecule> polyacene(int rings) {
    // Two rails of 2 r + 1 atoms (top: 1.., bottom: after them) joined by rungs at even positions.
    const int rail = 2 * rings + 1;
    std::vector<AtomSpec> atoms(static_cast<std::size_t>(2 * rail), AtomSpec{"C"});
    std::vector<BondSpec> bonds;
    auto top = [](int i) { return static_cast<std::uint16_t>(i + 1); };
    auto bottom = [rail](int i) { return static_cast<std::uint16_t>(rail + i + 1); };
    for (int i = 0; i + 1 < rail; ++i) {
        bonds.push_back({top(i), top(i + 1)});
        bonds.push_back({bottom(i), bottom(i + 1)});
    }
    for (int i = 0; i < rail; i += 2) bonds.push_back({top(i), bottom(i)});
    return molecule(atoms, bonds);
}

}  // namespace core::testing
