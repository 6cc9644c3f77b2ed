#pragma once
// Substructure search lives in geometry/: screens.h (prefilter), search_indices.h (codes), fragment_search.h (match).
//
// Structure screens: 160 bits in five 32-bit words, each telling that a structure has a feature
// (an element, a count, a ring, a small fragment). A query can occur in a structure only when every
// bit of the query's screens is also set in the structure's, so the fragment search skips every
// structure that fails that test before it matches atom by atom.
//
// The bits come from 171 numbered structural keys. Element, count and atom-type keys are computed
// directly; 116 are small fragments written in a linear notation (screen_keys.cpp) and matched
// against the molecule. The fragment keys are parsed once, at first use, by whichever thread comes
// first; matching keeps its state per call, so screens may be computed from several threads.
//
// Bit n (1..160) is bit (n - 1) mod 32 of word (n - 1) div 32 + 1 (words numbered from 1; the arrays
// here hold word k at [k - 1]).
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/molecule.h"

namespace geometry {

inline constexpr int kScreenWordCount = 5;
inline constexpr int kScreenBitCount = 160;
inline constexpr int kScreenKeyCount = 171;

using ScreenWords = std::array<std::uint32_t, kScreenWordCount>;
// Entry k - 1 for key k.
using ScreenKeyHits = std::array<bool, kScreenKeyCount>;

// How a molecule's screens are computed.
//
// A structure sets a key when it has the feature. A query sets a key only when every structure it
// can match has it: keys that need hydrogen counts or charges (the structure-only keys) are
// skipped, and an atom or bond of the query counts as what it can stand for in a structure: a list
// atom as every element of its list, an A atom with one bond (which can stand for a hydrogen the
// structure's screens never see) as nothing, an A atom bonded to two or more atoms as any other
// atom, a bond allowed in rings only as a ring bond, an aromatic-ring bond as an aromatic bond. The
// search options of the query decide what a structure can look like, so they are passed in; they
// are not read for structures.
//
// Key 145 (a second six-ring) of a structure is decided by the ring the keys' fragment search finds
// first, and CalculateScreens makes a second pass when A atoms sit in five-membered rings (read as
// Q atoms, only keys found both times stay), as the screens stored in other programs' indexes are
// computed.
struct ScreenOptions {
    bool isQuery = false;
    bool chargeSensitive = true;    // FIOPT10: charges and radicals must agree
    bool isotopeSensitive = true;   // FIOPT11: isotopes must agree
    bool semipolarAsDouble = true;  // FIOPT13 = sb_EqualDouble: N+-O- is matched as N=O
};

// The options of a query object whose indices are computed: its FIOPT10, FIOPT11 and FIOPT13.
ScreenOptions queryScreenOptions(const core::TSimpleMolecule& query);

// ---- the key table (screen_keys.cpp) ----

// One atom of a fragment key: an element, or A (213), Q (214) or X (212); hydrogens is the least
// number of hydrogens the atom carries (the "Hn" of the notation).
struct ScreenKeyAtom {
    std::uint8_t code = 0;
    std::uint8_t hydrogens = 0;
};

// One bond of a fragment key, between atoms numbered from 1. type: 1 single, 2 double, 3 triple,
// 4 aromatic, 5 single or double, 8 any; special: 0, 1 chain bonds only ("!"), 2 ring bonds only
// ("$"); ringValue: the DB the key's own ring perception gives it (size + 1 of the smallest ring of
// the key through it, 3 for an aromatic bond, else 0), which makes a ring bond of the key match only
// ring bonds.
struct ScreenKeyBond {
    std::uint16_t atom1 = 0;
    std::uint16_t atom2 = 0;
    std::uint8_t type = 1;
    std::uint8_t special = 0;
    std::uint8_t ringValue = 0;
};

struct ScreenKey {
    int number = 0;              // 1..171
    int bit = 0;                 // 1..160, 0 for a key without a bit
    bool structureOnly = false;  // not set for queries
    std::string notation;
    std::vector<ScreenKeyAtom> atoms;
    std::vector<ScreenKeyBond> bonds;
};

// Reads one key of the linear notation: atoms C, N, O, S, A, Q, X, each optionally followed by H or
// Hn; bonds - = ≡ : ^ ~, each optionally followed by ! (chain only) or $ (ring only); branches in
// parentheses; ring closures as a digit after an atom, the bond symbol before the first digit being
// the closing bond's. platform::EAlgorithmError, naming the key and the position, for anything else.
ScreenKey parseScreenKey(int number, std::string_view notation);

// The fragment keys in key order, parsed at first use and kept for the run. A table that cannot be
// read raises platform::EAlgorithmError at every call (never an empty key set, which would make all
// screens zero and every structure pass).
const std::vector<ScreenKey>& ScreenKeys();

// The bit of key 1..171, 0 for none (keys 2, 8, 16, 44, 49, 83, 98 and 166); keys 128 and 129 share
// bit 118.
int ScreenBitOfKey(int key);
// The element key of atom code 1..103 (for example 42 for F), 0 for none.
int ElementScreenKey(int atomCode);

// The key as a molecule: its atoms (hydrogens as explicit hydrogen atoms), its bonds with their types,
// query flags (Special) and ring values, a connection table and valencies that hold the hydrogens.
std::unique_ptr<core::TSimpleMolecule> ScreenKeyMolecule(const ScreenKey& key);

// ---- computing screens (screens.cpp) ----

// Charge-separated single, double and wedge bonds become one order higher and the charges of both
// atoms one unit nearer 0, bond by bond in order (N+-O- becomes N=O): how semipolar bonds are seen
// when they count as double.
void semipolarBondsToDouble(core::TSimpleMolecule& mol);
// Whether semipolarBondsToDouble would raise a bond of mol (and so change it).
bool raisesSemipolarBond(const core::TSimpleMolecule& mol);

//
// The molecule's ring values (DB, from AllAboutCycles) must be current; its connection table need
// not be. The molecule is not changed.

// The key hits of mol into hits[0..high] (a key numbered above high is dropped, so with the usual 171
// entries key 171 is never recorded).
void MatchScreenKeys(const core::TSimpleMolecule& mol, std::span<bool> hits, const ScreenOptions& options);
ScreenKeyHits MatchScreenKeys(const core::TSimpleMolecule& mol, const ScreenOptions& options);

// Clears words and sets the bit of every key mol has.
void CalculateScreens(const core::TSimpleMolecule& mol, std::span<std::uint32_t> words, const ScreenOptions& options);
ScreenWords CalculateScreens(const core::TSimpleMolecule& mol, const ScreenOptions& options);

// Sets (value 1) or clears (any other value) bit n of words; nothing for n <= 0 or n beyond the words.
void SetScreenBit(int n, int value, std::span<std::uint32_t> words);
bool GetScreenBit(int n, std::span<const std::uint32_t> words);

// The screen test of the search: whether a structure with these words can hold a query with those,
// that is, for every word, query word and structure word = query word.
bool ScreensContain(const ScreenWords& structure, const ScreenWords& query);

// The five screen words stored in a molecule (Screens[1..5]).
ScreenWords moleculeScreens(const core::TSimpleMolecule& mol);
void setMoleculeScreens(core::TSimpleMolecule& mol, const ScreenWords& words);

}  // namespace geometry
