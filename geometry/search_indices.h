#pragma once
// Substructure search lives in geometry/: screens.h (prefilter), search_indices.h (codes), fragment_search.h (match).
//
// Search indices of a molecule: gross formula and weight, ring values, the five screen words, the two
// unique codes UnC1 and UnC2, the per-atom fragment codes and the per-fragment string codes; and the
// structure normalisation that makes drawings differing only in charge placement, pentavalent
// nitrogen, bonds to metals, tautomeric or aromatic bond patterns give the same codes.
//
// These are operations of the query molecule; they are written here as free functions over any
// core::TSimpleMolecule so that the query molecule's methods and other code call the same thing.
// Every code is computed in unsigned 32-bit arithmetic; the one sum kept in floating point is
// computed exactly in integers and rounded as an 80-bit extended sum stored as a double would be
// (to 64, then 53 significant bits, halves to even), so a molecule has the same codes on every
// machine and the codes stored in existing files are met.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/molecule.h"
#include "geometry/screens.h"

namespace geometry {

struct IndexOptions {
    // The molecule is a query: its screens are those of a query (see ScreenOptions), computed with
    // its search options (FIOPT10, FIOPT11, FIOPT13 of the work molecule at the call).
    bool isQuery = false;
    // Every screen bit set, so that the structure passes every screen test. Structures only: a query
    // with dummy screens would let every structure fail, so a query always gets its real screens.
    bool dummyScreens = false;
};

// What an atom-by-atom match reads of a molecule, the first step of its indices: DefineConn as drawn,
// DetermineFormula and AllAboutCycles (aromatic bonds get ring value 3). Enough for a query that is
// only ever matched, never screened against stored structures: its screens and codes cost the most.
void CalculateRingValues(core::TSimpleMolecule& mol);

// Computes the indices of source into source: DefineConn, DetermineFormula, AllAboutCycles (aromatic
// bonds get ring value 3), screens, unique codes, fragment codes and string codes. work becomes the
// normalised, hydrogen-free copy of source that the codes were computed from, with the same codes,
// and with FIOPT11 true, FIOPT12 ss_Ignore and FIOPT13 sb_EqualDouble. False, with the indices of
// source cleared, when source has no atoms. Errors of the computation propagate (nothing is turned
// into a code of 0).
bool CalculateAllIndeces(core::TSimpleMolecule& source, core::TSimpleMolecule& work, const IndexOptions& options = {});
// The same with a work molecule of its own.
bool CalculateAllIndeces(core::TSimpleMolecule& source, const IndexOptions& options = {});

// ---- the codes ----
//
// BK lists the bonds at each atom (DefineBondConnection) and the neighbour lists (DefineConn) must be
// current. A molecule with abbreviation-group atoms (code 139) is coded with its groups expanded, on a
// copy with a bond table of its own (BK is then not used).

// The first unique code: a sum over all root atoms of sphere-weighted atom and bond products.
std::int32_t MakeUniqueSymbol(const core::TSimpleMolecule& mol, const core::TBondConnection& BK);
// The second unique code, from the two-sphere codes of every atom; mol's fragment codes become those
// codes, sorted and each pair once.
std::int32_t MakeSecondSymbol(core::TSimpleMolecule& mol, const core::TBondConnection& BK);
// Coordination-sphere codes around atom ATT up to sphere Sphere into WSphere[1..Sphere] (grown when
// shorter; entry 0 unused). A and B hold AllAtAtom per atom and BondConversion per bond, from entry 1.
// SecAt not 0 or 65535: the walk goes on until it has reached SecAt, and the result is the sphere of
// SecAt; else the result is 0.
std::uint16_t FragmentSecond(const core::TSimpleMolecule& mol, std::uint16_t Sphere, std::uint16_t ATT, std::uint16_t SecAt,
                             std::span<const std::uint16_t> A, std::span<const std::uint8_t> B, const core::TBondConnection& BK,
                             std::vector<std::int32_t>& WSphere);

// FragmentSecond of many atoms of one molecule: the groups are expanded, and the walk's lists made,
// once. mol and BK must outlive it unchanged.
class SphereCodeWalk {
public:
    SphereCodeWalk(const core::TSimpleMolecule& mol, const core::TBondConnection& BK);
    ~SphereCodeWalk();
    std::uint16_t operator()(std::uint16_t Sphere, std::uint16_t ATT, std::uint16_t SecAt, std::span<const std::uint16_t> A,
                             std::span<const std::uint8_t> B, std::vector<std::int32_t>& WSphere);

private:
    struct Work;
    std::unique_ptr<Work> work_;
};

// The atom invariant: ((valence class x 4 + charge class) x 32 + element class) in 16 bits, its
// complement for an atom with a radical or the attachment flag.
std::uint16_t AllAtAtom(const core::TSimpleMolecule& mol, std::uint32_t ATN);
// The bond invariant: ring class x 4 + bond type (types above 4 count 0).
std::uint8_t BondConversion(const core::TSimpleMolecule& mol, std::uint32_t BNB);
// 0 when the atom's implicit hydrogens at its valency equal those at the element's usual valency,
// 1 when fewer, 2 when more.
std::uint8_t AtomValenceClass(const core::TSimpleMolecule& mol, std::uint32_t atom);
// 0..20 for C, Si, B, Sn, Pb, O, S, Se, Te, N, P, As, Sb, F, Cl, Br, I, Ge, Al, Fe, Hg; 21..31 for
// groups of metals; 32 for every other code.
std::uint8_t AtomElementClass(const core::TSimpleMolecule& mol, std::uint32_t atom);
// 3 for a charge above 8, 2 negative, 1 positive, 0 none.
std::uint8_t AtomChargeClass(const core::TSimpleMolecule& mol, std::uint32_t atom);

// Fragment codes: items of two 32-bit integers (first-sphere code, second-sphere code), little-endian.
struct FragmentCode {
    std::int32_t first = 0;
    std::int32_t second = 0;
    friend auto operator<=>(const FragmentCode&, const FragmentCode&) = default;
};
std::vector<FragmentCode> fragmentCodes(const core::TSimpleMolecule& mol);
// Sorts mol's fragment codes ascending (signed, first then second) and keeps each pair once.
void SortUniqueFragmentCodes(core::TSimpleMolecule& mol);
// Appends each pair of list that mol's fragment codes do not hold yet, in list order.
void MergeFragmentCodes(core::TSimpleMolecule& mol, const core::TVirtArray& list);

// String codes: one 13-byte item per distinct connected fragment: the fragment's first and second
// code (little-endian 32-bit), then the first five bytes of its weight as a little-endian double.
struct StringCode {
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::array<std::uint8_t, 5> weight{};
};
std::vector<StringCode> stringCodes(const core::TSimpleMolecule& mol);

// ---- normalisation (in place) ----

// Pentavalent nitrogen and boron, zwitterions and bonds to metals.
void NormalizeChargesAndValences(core::TSimpleMolecule& mol);
// Moves one unit of positive charge from donor to acceptor; false when the donor can give none.
bool TransferCharge(core::TSimpleMolecule& mol, std::uint32_t donor, std::uint32_t acceptor);
// Tautomeric, conjugated and aromatic bond patterns become aromatic bonds. BK null: made for the call.
void UnifyConjugatedBonds(core::TSimpleMolecule& mol, const core::TBondConnection* BK);
// Ring values of fused seven- and five-membered aromatic rings (azulene); any bonds become aromatic.
void MarkAzuleneRings(core::TSimpleMolecule& mol, const core::TBondConnection& BK);
// The net charge of the molecule, which is neutralised: a positive heteroatom loses its charge with a
// terminal hydrogen atom, every other charged atom simply loses its charge.
std::int32_t NeutralizeFragment(core::TSimpleMolecule& mol);

}  // namespace geometry
