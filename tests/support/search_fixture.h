#pragma once
// A small formula index for the searches, written by make-urb's library at test time:
//
//   id  structure                 formula   name                    references  terms
//    1  benzene                   C6H6      "бензол|Benzene"        R1          A 12
//    2  toluene                   C7H8      "Толуол"                R1          A 12, B 3
//    3  ethylbenzene              C8H10     "Этилбензол"            R1
//    4  o-xylene                  C8H10     "о-Ксилол"              R2
//    5  mesitylene                C9H12     "Мезитилен"             R2          B 3
//    6  1-phenylpropan-1-ol       C9H12O    "1-Фенилпропанол-1"     R2
//    7  cycloocta-1,5-diene       C8H12     "Циклооктадиен-1,5"     R3
//    8  tetralin                  C10H12    "Тетралин"              R3          A 7
//    9  cis-but-2-ene             C4H8      "цис-Бутен-2"           R3
//   10  trans-but-2-ene           C4H8      "ТРАНС-БУТЕН-2"         R3
//   11  pyridine                  C5H5N     "Пиридин"               R1          B 3
//   12  ethanol                   C2H6O     "Этанол|спирт"          R1          A 7
//   13  cyclooctene               C8H14     "Циклооктен"            R3
//
// Reactions: R1 benzene + ethanol = ethylbenzene (two stages, a catalyst, ethanol as solvent of
// stage 2); R3 " = cycloocta-1,5-diene" (no reactants).
// Keys: the InChIKeys of the two butenes share their first block; the others are distinct.
// Dictionaries: comp.A (7, 12) and comp.B (3).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/formula_index.h"
#include "app/urb_file.h"
#include "core/molecule.h"
#include "tools/urb_builder.h"

namespace app::testing {

inline const std::string kCisButeneKey = "IAQRGUVFOMOMEM-ARJAWSKDSA-N";
inline const std::string kTransButeneKey = "IAQRGUVFOMOMEM-ONEGZZNKSA-N";
inline const std::string kTolueneKey = "YXFVVABEGXRONW-UHFFFAOYSA-N";

// Molecules drawn in code: a benzene ring (Kekule bonds) with the given substituents, and the rest.
std::unique_ptr<core::TSimpleMolecule> benzeneQuery();
// Two atoms joined by a single bond.
std::unique_ptr<core::TSimpleMolecule> twoAtomQuery(const char* first, const char* second);
// The molecule of fixture structure id (1..13), as the fixture stores it.
std::unique_ptr<core::TSimpleMolecule> fixtureMolecule(int id);

// The error a search for the benzene ring, within the result or not, stops with; none where it answers.
std::optional<UrbFileError> benzeneSearchError(TFormulaUkazatel& engine, bool within);

// The fixture's input, ready for tools::buildUrb.
tools::UrbBuildInput searchFixtureInput();
// The index file written into folder (with its dictionaries), computeIndices as given.
std::filesystem::path writeSearchFixture(const std::filesystem::path& folder, bool computeIndices = true);

// A folder of its own under the build folder for the running test, emptied first.
std::filesystem::path testFolder(const std::string& suffix = {});

}  // namespace app::testing
