#pragma once
// The atom, bond and bracket records of the molecule model. Their byte layouts are those of the
// stored structures, so sizes and offsets are pinned below. The atom record is packed: its
// coordinates and several 16-bit fields sit at odd offsets, so never take a pointer or reference
// to one of its fields; copy values in and out (rec.RX = x; y = rec.AC[k - 1]). Functions that
// take their arguments by reference (std::min, test assertions) get a copy: std::min(+rec.NB, n).
// Indexed fields are plain arrays from 0 here: entry k of AC, AList, AT, BOND1 and BOND2 is [k - 1].
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_codec.h"

namespace core {

#pragma pack(push, 1)
// offset size
//   0   1  NA           atom code
//   1   1  NV           valency
//   2   1  NC           formal charge
//   3   1  IZ           isotope: mass minus the element's average mass; -128 no isotope given
//   4  24  RX RY RZ     coordinates
//  28   1  RL           bits 0-1 radical, bit 2 attachment point (RC)
//  29   1  NB           neighbours listed in AC
//  30   1  CurrValence  valence used by the atom's bonds
//  31   1  Special      query flags: bit 0 exactly coordinated, 3 atom list, 4 NOT list,
//                       5 unsaturated, 6 saturated
//  32  40  AC           20 neighbour atom numbers
//  72   1  AStereo
//  73   2  AEnumerator
//  75   2  FragIndex
//  77  11  ANum         label: length byte, then up to 10 characters
//  88   4  AFColor      label colour, 0xFFFFFFFF not set
//  92   4  ABColor      background colour, 0xFFFFFFFF not set
//  96  30  AList        atom codes of an atom list or NOT list, ended by the first 0
// 126   2  GroupID      abbreviation group number when NA is 139
// 128   4  iDummy       spare
struct TSingleAtom {
    std::uint8_t NA;
    std::uint8_t NV;
    std::int8_t NC;
    std::int8_t IZ;
    double RX;
    double RY;
    double RZ;
    std::uint8_t RL;
    std::uint8_t NB;
    std::uint8_t CurrValence;
    std::uint8_t Special;
    std::uint16_t AC[20];
    std::uint8_t AStereo;
    std::uint16_t AEnumerator;
    std::uint16_t FragIndex;
    std::uint8_t ANum[11];
    std::uint32_t AFColor;
    std::uint32_t ABColor;
    std::uint8_t AList[30];
    std::uint16_t GroupID;
    std::int32_t iDummy;
};
#pragma pack(pop)

static_assert(sizeof(TSingleAtom) == 132);
static_assert(offsetof(TSingleAtom, NA) == 0 && offsetof(TSingleAtom, NV) == 1 && offsetof(TSingleAtom, NC) == 2 &&
              offsetof(TSingleAtom, IZ) == 3);
static_assert(offsetof(TSingleAtom, RX) == 4 && offsetof(TSingleAtom, RY) == 12 && offsetof(TSingleAtom, RZ) == 20);
static_assert(offsetof(TSingleAtom, RL) == 28 && offsetof(TSingleAtom, NB) == 29 && offsetof(TSingleAtom, CurrValence) == 30 &&
              offsetof(TSingleAtom, Special) == 31);
static_assert(offsetof(TSingleAtom, AC) == 32 && offsetof(TSingleAtom, AStereo) == 72 &&
              offsetof(TSingleAtom, AEnumerator) == 73 && offsetof(TSingleAtom, FragIndex) == 75);
static_assert(offsetof(TSingleAtom, ANum) == 77 && offsetof(TSingleAtom, AFColor) == 88 && offsetof(TSingleAtom, ABColor) == 92 &&
              offsetof(TSingleAtom, AList) == 96);
static_assert(offsetof(TSingleAtom, GroupID) == 126 && offsetof(TSingleAtom, iDummy) == 128);

// offset size
//  0  1  TB           bond type 1..11
//  1  1  (reserved)
//  2  4  AT           the two atom numbers; a stereo bond points from AT[1] to AT[2]
//  6  1  DB           cyclic value from ring perception
//  7  1  BStereo
//  8  1  Special      query topology 0..6
//  9  1  (reserved)
// 10  2  BEnumerator
// 12  4  BColor       0xFFFFFFFF not set
struct TSingleBond {
    std::uint8_t TB;
    std::uint8_t Reserved1;
    std::uint16_t AT[2];
    std::uint8_t DB;
    std::uint8_t BStereo;
    std::uint8_t Special;
    std::uint8_t Reserved9;
    std::uint16_t BEnumerator;
    std::uint32_t BColor;
};

static_assert(sizeof(TSingleBond) == 16);
static_assert(offsetof(TSingleBond, TB) == 0 && offsetof(TSingleBond, AT) == 2 && offsetof(TSingleBond, DB) == 6 &&
              offsetof(TSingleBond, BStereo) == 7 && offsetof(TSingleBond, Special) == 8 &&
              offsetof(TSingleBond, BEnumerator) == 10 && offsetof(TSingleBond, BColor) == 12);

// offset size
//  0  1  BTYPE        bracket type 1..16
//  1  1  UTYPE        repeat pattern: 1 head-to-tail, 2 head-to-head, 3 either
//  2  2  GroupNo      component number, repeat count or label character, by type
//  4  4  BOND1        first bracket: at atom [0], or mid-bond [0]-[1] when [1] is not 0
//  8  4  BOND2        second bracket, the same way
// 12 20  YMin YMax X1 X2 DeltaX   drawn geometry, written back by the drawing code
struct TSingleBracket {
    std::uint8_t BTYPE;
    std::uint8_t UTYPE;
    std::uint16_t GroupNo;
    std::uint16_t BOND1[2];
    std::uint16_t BOND2[2];
    std::int32_t YMin;
    std::int32_t YMax;
    std::int32_t X1;
    std::int32_t X2;
    std::int32_t DeltaX;
};

static_assert(sizeof(TSingleBracket) == 32);
static_assert(offsetof(TSingleBracket, GroupNo) == 2 && offsetof(TSingleBracket, BOND1) == 4 &&
              offsetof(TSingleBracket, BOND2) == 8 && offsetof(TSingleBracket, YMin) == 12 &&
              offsetof(TSingleBracket, YMax) == 16 && offsetof(TSingleBracket, X1) == 20 && offsetof(TSingleBracket, X2) == 24 &&
              offsetof(TSingleBracket, DeltaX) == 28);

inline constexpr std::size_t kAtomLabelCapacity = 10;

// The label of an atom record.
inline std::string atomLabel(const TSingleAtom& atom) {
    const std::size_t length = std::min<std::size_t>(atom.ANum[0], kAtomLabelCapacity);
    return std::string(reinterpret_cast<const char*>(atom.ANum + 1), length);
}

// Stores a label cut to 10 bytes, at a whole UTF-8 character.
inline void setAtomLabel(TSingleAtom& atom, std::string_view text) {
    const std::size_t length = platform::cutUtf8(text, kAtomLabelCapacity).size();
    atom.ANum[0] = static_cast<std::uint8_t>(length);
    for (std::size_t i = 0; i < kAtomLabelCapacity; ++i) atom.ANum[1 + i] = i < length ? static_cast<std::uint8_t>(text[i]) : 0;
}

}  // namespace core
