#pragma once
// The InChI library, loaded at run time: the InChI text and InChIKey of a molecule, and the
// substitute key the program makes itself when the library gives none.
//
// The library is looked for in the program's own folder first, then by the system's search, under
// the names "libinchi.so.1" and "libinchi.so". It is loaded by the first call that finds it and stays
// loaded; a call that finds none looks again next time. Every operation reads the molecule only:
// hydrogens, isotopes and search indices are worked out on a copy.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/molecule.h"
#include "platform/random.h"

namespace geometry {

// The most atoms that the library is given; hydrogens the drawing does not hold go as counts.
inline constexpr std::uint32_t kInChILibraryAtomLimit = 1024;

// True when the library is loaded, loading it on the first call that finds it; false, quietly, when
// no candidate loads or one that loads lacks the entry points used here.
bool LoadInChILibrary();
// The file that was loaded (a path in the program folder or a bare name); empty when none is.
std::string loadedInChILibrary();
// "64-bit library libinchi.so.1 was not found!": the library of the program's width, by the first
// name looked for.
std::string missingInChILibraryMessage();

// The InChI text: standard, or with fixedH the non-standard one with the fixed-hydrogen layer.
// Empty when the molecule is not one the library can take (more than kInChILibraryAtomLimit atoms,
// codes other than elements, deuterium and tritium, query atoms or query bonds) or the library
// reports an error. EInChIException "InChI library
// was not loaded" without the library.
std::string MoleculeToInChI(const core::TSimpleMolecule& molecule, bool fixedH);
// The same with every exception absorbed (empty text).
std::string MoleculeToInChISafe(const core::TSimpleMolecule& molecule, bool fixedH);
// The InChIKey of MoleculeToInChI's text (standard key of the standard InChI unless fixedH); empty
// when there is no text or the library gives no key. EInChIException without the library.
std::string MoleculeToInChIKey(const core::TSimpleMolecule& molecule, bool fixedH);

// MoleculeToInChISafe when the molecule has at most atomLimit atoms other than hydrogen (code 1),
// else empty. The molecule model asks with 400, the exact-structure search with 2000.
std::string InChIOfMolecule(const core::TSimpleMolecule& molecule, std::int32_t atomLimit, bool fixedH);
// The InChIKey when the molecule has at most atomLimit atoms other than hydrogen and the library
// gives one, else SubstituteInChIKey (also without the library). Failures are absorbed: the result
// is the key built so far.
std::string InChIKeyOfMolecule(core::TSimpleMolecule& molecule, std::int32_t atomLimit, bool fixedH);
// The program's own key of 27 characters: the molecule's search indices are computed in place
// (CalculateAllIndeces: formula, weight, connections, rings, codes, screens; atoms and bonds stay),
// then UnC1, UnC2 and the bits of the single-precision molecular weight are written as 8 upper-case
// hexadecimal digits each (two's complement), joined by "-", and "0". Empty for a molecule without
// atoms. Errors of the index computation propagate.
std::string SubstituteInChIKey(core::TSimpleMolecule& molecule);

// A ring double bond's configuration as a text gives it: neighbour1 (of end1) and neighbour2 (of
// end2) on opposite sides of the bond (trans) or on one side.
struct GivenDoubleBond {
    std::uint32_t bond, end1, neighbour1, end2, neighbour2;
    bool trans;
};

// The structure an InChI text describes, drawn by the rule layout, with its isotopes, its wedges set
// from the text's stereo layers and each chain double bond's configuration as its bond stereo mark
// (as AnalizeZE gives it), for the whole-molecule layout to keep (exchange/inchi_reader.h); the
// configurations of ring double bonds go to ringDoubleBonds when given. True when the
// library gave a structure, message empty; false with the library's log text in message (molecule
// empty) when the library refuses the text, with "InChI library was not loaded" (molecule untouched)
// without the library, and with an empty message and an empty molecule for an empty text.
[[nodiscard]] bool StructureFromInChI(const std::string& text, core::TSimpleMolecule& molecule, std::string& message,
                                      platform::RandomGenerator& random, std::vector<GivenDoubleBond>* ringDoubleBonds = nullptr);

// The library's verdict on a text (CheckINCHI: 0 standard InChI, -1 non-standard, above 0 not an
// InChI); nothing without the library.
std::optional<int> CheckInChI(const std::string& text, bool strict);

// Registers this binding as the one the molecule model's InChI requests go through. Programs do it
// through installModelServices (geometry/model_services.h).
void installInChIBinding();

}  // namespace geometry
