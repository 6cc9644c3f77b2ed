#pragma once
// Double bonds inside large rings: a ring of 8 or more atoms can hold a trans double bond, which a
// ring drawn as a regular polygon shows cis. These tools tell how a ring double bond is drawn and
// reshape an isolated ring so that each of its double bonds is drawn as wanted.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/molecule.h"

namespace geometry::layout {

// The smallest ring in which a ring double bond can be drawn trans.
inline constexpr int kSmallestTransRing = 8;

// The configuration a double bond in a large ring must show: its two ring neighbours on opposite
// sides (trans) or on one side (cis).
struct RingBondConfiguration {
    std::uint32_t bond = 0;
    bool trans = false;
};

// Whether the drawing shows the ring double bond trans; nullopt when the bond is no double bond of
// a ring of kSmallestTransRing or more atoms, or when a ring neighbour lies on the bond's line.
// DB (AllAboutCycles) and the connection table must be current.
std::optional<bool> RingDoubleBondTrans(const core::TSimpleMolecule& mol, std::uint32_t bond);

// The ring neighbours of the ends of a double bond (of atom 1, then of atom 2) in the smallest ring
// through it: the atoms whose sides RingDoubleBondTrans reads and ShapeRingsForDoubleBonds draws.
// At a fused atom they may differ from the neighbour the bond's other rings give. None when the bond
// lies in no ring. DB must be current.
std::optional<std::pair<std::uint32_t, std::uint32_t>> RingNeighbours(const core::TSimpleMolecule& mol, std::uint32_t bond);

// The configurations the drawing gives the double bonds of large rings among bonds, each read as
// RingDoubleBondTrans reads it (none where a ring neighbour lies on the bond's line), for a new
// drawing to keep through ShapeRingsForDoubleBonds. DB and the connection table must be current.
std::vector<RingBondConfiguration> DrawnRingBondConfigurations(const core::TSimpleMolecule& mol,
                                                               std::span<const std::uint32_t> bonds);

// The configuration of double bond bond given by any two neighbours, neighbour1 of its atom end1 and
// neighbour2 of its other atom, on opposite sides (trans) or on one, as the sides of its ring
// neighbours: a neighbour that is not the ring neighbour stands opposite it. None when the bond lies
// in no ring of kSmallestTransRing or more atoms. DB must be current.
std::optional<RingBondConfiguration> RingBondConfigurationOf(const core::TSimpleMolecule& mol, std::uint32_t bond,
                                                             std::uint32_t end1, std::uint32_t neighbour1,
                                                             std::uint32_t neighbour2, bool trans);

// Each ring holding a listed bond that is drawn otherwise (its ring neighbours on the wrong sides,
// or a neighbour of an end that a fused ring ties to it on its ring neighbour's side) is drawn anew
// as a polygon whose turns give every listed bond of it its configuration; what hangs on the ring
// atoms goes along with them (a part on one atom mirrored where the ring now turns the other way,
// so that it keeps its side; a ring fused on one or two ring bonds turned with the atoms it shares).
// Bridged rings are not reshaped. Returns the count of listed bonds still drawn otherwise. DB and
// the connection table must be current.
int ShapeRingsForDoubleBonds(core::TSimpleMolecule& mol, const std::vector<RingBondConfiguration>& wanted);

}  // namespace geometry::layout
