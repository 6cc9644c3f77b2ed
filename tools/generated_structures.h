#pragma once
// Generated structures for indexes of any size, the atom appender they are built with,
// and the everyday fragment queries searched in them: the benchmark's index and the tests that
// compare ways of searching it share them.
#include <cstdint>
#include <memory>

#include "core/molecule.h"
#include "platform/random.h"

namespace tools {

// Appends an atom of the element code with its usual valency; returns its number.
inline std::uint32_t appendAtom(core::TSimpleMolecule& mol, int code, double x = 0, double y = 0) {
    core::TSingleAtom atom{};
    core::TAtomArray::AtomZero(atom);
    atom.NA = static_cast<std::uint8_t>(code);
    atom.NV = static_cast<std::uint8_t>(core::TAtomArray::ValencyOfAtom(code));
    atom.RX = x;
    atom.RY = y;
    mol.atoms().Append(&atom, 1);
    return mol.nAtoms();
}

// One to three five- or six-membered rings (benzene, pyridine, cyclohexane, furan-like) joined by
// short chains, with a few N, O, S, halogen, carbon and small functional groups as substituents;
// connection table built.
std::unique_ptr<core::TSimpleMolecule> generatedStructure(platform::RandomGenerator& random);

// Twenty everyday fragments as SMILES (Kekule rings, so that other toolkits read the same bonds),
// each a whole molecule with hydrogen where the fragment joins the rest, as a drawn query leaves
// it: a bracket atom short of hydrogens is a radical in SMILES ([N+](=O)[O-]), and a radical in a
// query matches only radicals.
struct EverydayFragment {
    const char* name;
    const char* smiles;
};
inline constexpr EverydayFragment kEverydayFragments[] = {
    {"benzene", "C1=CC=CC=C1"},
    {"cyclohexane", "C1CCCCC1"},
    {"carbonyl", "C=O"},
    {"amide", "NC=O"},
    {"carboxyl", "C(=O)O"},
    {"OCCO", "OCCO"},
    {"Cl", "Cl"},
    {"Br", "Br"},
    {"S", "S"},
    {"pyridine", "C1=CC=NC=C1"},
    {"naphthalene", "C1=CC=C2C=CC=CC2=C1"},
    {"nitrile", "C#N"},
    {"nitro", "[NH+](=O)[O-]"},
    {"isobutyl", "CC(C)C"},
    {"furan", "C1=COC=C1"},
    {"cyclohexanol", "OC1CCCCC1"},
    {"ethylenediamine", "NCCN"},
    {"P", "P"},
    {"acrolein", "C=CC=O"},
    {"chlorobenzene", "ClC1=CC=CC=C1"},
};

}  // namespace tools
