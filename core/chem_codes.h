#pragma once
// The chemistry vocabulary of the molecule model: atom codes, bond types, the flag bits of the atom
// record and the markers its fields hold, with the few tests every layer asks of them. They are
// stored in files, so their values never change; every layer names them from here.
#include <cstdint>

namespace core::chem {

// ---- atom codes (TSingleAtom::NA) ----
//
// 1..116 are the elements by atomic number; the codes above are isotopes of hydrogen and pseudo
// atoms. Only the codes the code base asks for by name are listed.

inline constexpr std::uint8_t kHydrogen = 1;
inline constexpr std::uint8_t kBoron = 5;
inline constexpr std::uint8_t kCarbon = 6;
inline constexpr std::uint8_t kNitrogen = 7;
inline constexpr std::uint8_t kOxygen = 8;
inline constexpr std::uint8_t kPhosphorus = 15;
inline constexpr std::uint8_t kSulfur = 16;
inline constexpr std::uint8_t kArsenic = 33;
inline constexpr std::uint8_t kSelenium = 34;
inline constexpr std::uint8_t kAntimony = 51;
inline constexpr std::uint8_t kLastElement = 116;

inline constexpr std::uint8_t kDeuterium = 135;
inline constexpr std::uint8_t kTritium = 136;
inline constexpr std::uint8_t kPpAtom = 137;     // "Pp": matches only itself
inline constexpr std::uint8_t kStarAtom = 138;   // "*": matches only itself
inline constexpr std::uint8_t kGroupAtom = 139;  // an abbreviation group; GroupID says which
// R atoms R1..R9; a molfile's R# label n is the code kRAtomBase + n.
inline constexpr std::uint8_t kRAtomBase = 140;
inline constexpr std::uint8_t kFirstRAtom = 141;
inline constexpr std::uint8_t kLastRAtom = 149;
// Codes above this one are query atoms, which match by class rather than by code.
inline constexpr std::uint8_t kLastNonQueryCode = 200;
// Query atoms: any metal (M), any halogen (X), any atom (A), any atom but carbon and hydrogen (Q).
inline constexpr std::uint8_t kAnyMetal = 211;
inline constexpr std::uint8_t kAnyHalogen = 212;
inline constexpr std::uint8_t kAnyAtom = 213;
inline constexpr std::uint8_t kAnyHetero = 214;

// ---- bond types (TSingleBond::TB) ----

enum BondType : std::uint8_t {
    kSingleBond = 1,
    kDoubleBond = 2,
    kTripleBond = 3,
    kAromaticBond = 4,
    kSingleOrDoubleBond = 5,  // query
    kCoordinationBond = 6,
    kDoubleOrAromaticBond = 7,  // query
    kAnyBond = 8,               // query
    kWedgeUp = 9,               // single, stereo
    kWedgeDown = 10,            // single, stereo
    kEitherBond = 11,           // single, stereo unknown
};

// ---- atom record flags and markers ----

// Query flags of TSingleAtom::Special.
inline constexpr std::uint8_t kExactlyCoordinatedBit = 0x01;  // no atoms beyond those drawn
inline constexpr std::uint8_t kAromaticAtomBit = 0x02;        // the matched atom lies in an aromatic ring
inline constexpr std::uint8_t kAtomListBit = 0x08;            // AList holds the allowed codes
inline constexpr std::uint8_t kNotListBit = 0x10;             // AList holds the excluded codes
inline constexpr std::uint8_t kAtomListBits = kAtomListBit | kNotListBit;
inline constexpr std::uint8_t kUnsaturatedBit = 0x20;
inline constexpr std::uint8_t kSaturatedBit = 0x40;

// TSingleAtom::RL: the radical value in the low two bits, the attachment point (RC) above them.
inline constexpr std::uint8_t kRadicalBits = 0x03;
inline constexpr std::uint8_t kAttachmentBit = 0x04;

// TSingleAtom::IZ when the atom names no isotope.
inline constexpr std::int8_t kNoIsotope = -128;
// TSingleAtom::NV that means the atom carries no implicit hydrogens.
inline constexpr std::uint8_t kNoImplicitHydrogens = 15;
// AFColor, ABColor and BColor when no colour is set.
inline constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;
// TSingleBond::BStereo of a double bond whose geometry is left open (stereo 3 of a molfile bond):
// the InChI request and the molfile writer pass it on; 1 and 2 are the E and Z notes.
inline constexpr std::uint8_t kOpenGeometry = 3;
// TSingleBond::Special of a query bond that matches only in a chain, or only in a ring.
inline constexpr std::uint8_t kChainOnlyBond = 1;
inline constexpr std::uint8_t kRingOnlyBond = 2;
// TSingleBond::BEnumerator of a query bond that the search preparation treats as aromatic.
inline constexpr std::uint16_t kAromaticQueryBond = 0xFFFF;

// ---- ring values (TSingleBond::DB, written by AllAboutCycles) ----
// 0 in no ring, 2 in an aromatic five-membered ring, 3 in an aromatic six-membered one, else n + 1
// for the smallest ring of n bonds through the bond.

inline constexpr int kAromaticFiveRing = 2;
inline constexpr int kAromaticSixRing = 3;

constexpr bool inRing(int ringValue) { return ringValue >= 2; }
constexpr bool inAromaticRing(int ringValue) { return ringValue == kAromaticFiveRing || ringValue == kAromaticSixRing; }
// The bonds of the smallest ring through the bond (5 or 6 for the aromatic values); 0 in no ring.
constexpr int smallestRingBonds(int ringValue) {
    if (ringValue == kAromaticFiveRing) return 5;
    if (ringValue == kAromaticSixRing) return 6;
    return ringValue >= 4 ? ringValue - 1 : 0;
}

// ---- tests ----

constexpr bool isRAtom(int code) { return code >= kFirstRAtom && code <= kLastRAtom; }
constexpr bool isBondType(int type) { return type >= kSingleBond && type <= kEitherBond; }
constexpr bool isWedge(int type) { return type == kWedgeUp || type == kWedgeDown; }
// The wedge that reads the centre from the other face (up for down, down for up); any other type as
// it is.
constexpr int oppositeWedge(int type) { return type == kWedgeUp ? kWedgeDown : type == kWedgeDown ? kWedgeUp : type; }
// A wedge or an either bond: the single bonds that carry stereo.
constexpr bool isStereoBond(int type) { return isWedge(type) || type == kEitherBond; }
// The order a bond type fixes: 1 for a single bond and the stereo bonds, 2 and 3 for a double and
// a triple bond; 0 for the types that leave it open (aromatic, coordination, the query types).
constexpr int fixedOrder(int type) {
    if (type == kSingleBond || isStereoBond(type)) return 1;
    return type == kDoubleBond || type == kTripleBond ? type : 0;
}
// Whether number names one of a molecule's atomCount atoms (numbered from 1).
constexpr bool validAtom(std::int64_t number, std::uint32_t atomCount) { return number >= 1 && number <= atomCount; }

}  // namespace core::chem
