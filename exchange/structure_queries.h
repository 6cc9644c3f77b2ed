#pragma once
// The question-and-answer protocol by which a molecule crosses to and from an exchange-format
// library: on import the program asks the library about the file, key by key, and builds the
// molecule from the answers; on export the library asks the program about the molecule. Answers are
// the library's own texts, outside data: every one is checked before it is used.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/molecule.h"
#include "geometry/drawing/draw_molecule.h"

namespace exchange {

// The keys, in the order in which the parser looks for them.
inline constexpr std::array<std::string_view, 23> StructureQueryKeys = {
    "NATOMS", "NBONDS",  "ATOM[",    "BOND[",    "TEXT",    "CHIRAL",   "BFORMULA", "MOLWEIGHT",
    "]ATYPE", "]ISOTOP", "]CHARGE",  "]RADICAL", "]NHYDR",  "]VALENCY", "]COORX",   "]COORY",
    "]COORZ", "]STEREO", "]COMMENT", "]BTYPE",   "]BATOM1", "]BATOM2",  "]STEREO",
};

// The names of bond types 1 to 11 on the wire (entry 0 is empty).
inline constexpr std::array<std::string_view, 12> BondTypeNames = {
    "", "SINGLE", "DOUBLE", "TRIPLE", "AROMATIC", "SINGLE-DOUBLE", "COORDINATIONAL", "UNUSED", "ANY", "UP", "DOWN", "EITHER",
};

// Kinds: the position (1..8) of the first of the first eight keys the query holds, 0 for none.
enum StructureQueryKind : int {
    kNoQuery = 0,
    kAtomCountQuery,
    kBondCountQuery,
    kAtomQuery,
    kBondQuery,
    kNameQuery,
    kChiralQuery,
    kFormulaQuery,
    kWeightQuery,
};
// Attributes: 1..11 of an atom, 12..15 of a bond, as the keys after the first eight.
enum StructureQueryAttribute : int {
    kAtomType = 1,
    kAtomIsotope,
    kAtomCharge,
    kAtomRadical,
    kAtomHydrogens,
    kAtomValency,
    kAtomX,
    kAtomY,
    kAtomZ,
    kAtomStereo,
    kAtomComment,
    kBondType,
    kBondAtom1,
    kBondAtom2,
    kBondStereo,
};

struct StructureQuery {
    int Kind = kNoQuery;
    int Attribute = 0;
    int Index = 0;  // the atom or bond (kinds 3 and 4), as the query gives it
};

// Keys are found anywhere in the text (its first 255 characters): "ATOM[3]CHARGEX" asks for the
// charge of atom 3. An atom or bond query without an attribute, or whose index between the first
// "[" and the first "]" is not a whole number, is no query.
StructureQuery ParseStructureQuery(std::string_view Query);

// The program's answer about the molecule, in Windows-1251, at most 254 bytes: empty for no
// molecule, no query, an atom or bond that the molecule does not hold, or a coordinate that is no number. The element and the
// isotope answers are two texts separated by a NUL. The molecule's connection table must be current;
// formula and weight answers work out its formula.
std::string StructureQueryAnswer(core::TSimpleMolecule* Molecule, std::string_view Query);

// Asks a library one query; the answer up to its first NUL.
using AskStructure = std::function<std::string(const std::string& Query)>;

// The molecule a library describes, asked key by key; nullptr when "NATOMS" is not a number of at
// least 1 after rounding. An unusable answer gives that field its default; a bond whose end is not
// one of the atoms is dropped. EInOutError for more atoms or bonds than an edited molecule holds, or
// bonds that join an atom to itself, repeat one another or crowd an atom.
std::unique_ptr<geometry::TDrawMolecule> ReadStructureAnswers(const AskStructure& Ask);

}  // namespace exchange
