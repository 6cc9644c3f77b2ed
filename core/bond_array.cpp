/*
 * Fills and edits the bond records of a molecule through byte offsets into TVirtArray storage.
 * BondZero defines the blank record, and both the constructor and bondBetween start from it, so a
 * new field needs its default there. Setters for limited fields replace or ignore a bad value,
 * while the lookup of a bond's other end raises an error instead. GetValence uses no stored bond
 * and works on a type code alone.
 */
#include "core/bond_array.h"

#include <string>

#include "core/chem_codes.h"
#include "platform/errors.h"

namespace core {

using namespace chem;

namespace {}  // namespace

TBondArray::TBondArray(std::uint32_t itemcount, std::uint32_t) : TVirtArray(itemcount, sizeof(TSingleBond)) {
    for (std::uint32_t k = 1; k <= itemcount; ++k) {
        TSingleBond bond{};
        BondZero(bond);
        // BondZero leaves the enumerator at 0, so the number is set after it.
        bond.BEnumerator = static_cast<std::uint16_t>(k);
        PutData(k, bond);
    }
}

// The clone goes through the constructor, so it holds numbered default bonds until they are
// overwritten.
std::unique_ptr<TVirtArray> TBondArray::cloneEmpty(std::uint32_t itemcount, std::uint32_t) const {
    return std::make_unique<TBondArray>(itemcount);
}

bool TBondArray::classMatches(const TVirtArray& other) const { return dynamic_cast<const TBondArray*>(&other) != nullptr; }

void TBondArray::ClearColor() {
    for (std::uint32_t k = 1; k <= MaxIndex(); ++k) SetBColor(k, kNoColour);
}

void TBondArray::SetBondType(std::uint32_t index, int value) {
    const std::uint8_t stored = chem::isBondType(value) ? static_cast<std::uint8_t>(value) : 1;
    writeAt(index, offsetof(TSingleBond, TB), stored);
}

void TBondArray::SetCyclic(std::uint32_t index, std::uint8_t value) { writeAt(index, offsetof(TSingleBond, DB), value); }

std::uint8_t TBondArray::GetStereo(std::uint32_t index) const {
    return readAt<std::uint8_t>(index, offsetof(TSingleBond, BStereo));
}
void TBondArray::SetStereo(std::uint32_t index, int value) {
    // The range is tested on the int, before narrowing: 258 becomes 0, whereas a plain cast to 8
    // bits would store 2.
    const std::uint8_t stored = value >= 0 && value <= 3 ? static_cast<std::uint8_t>(value) : 0;
    writeAt(index, offsetof(TSingleBond, BStereo), stored);
}

std::uint8_t TBondArray::GetSpecial(std::uint32_t index) const {
    return readAt<std::uint8_t>(index, offsetof(TSingleBond, Special));
}
void TBondArray::SetSpecial(std::uint32_t index, int value) {
    const std::uint8_t stored = value >= 0 && value <= kHighestBondSpecial ? static_cast<std::uint8_t>(value) : 0;
    writeAt(index, offsetof(TSingleBond, Special), stored);
}

std::uint16_t TBondArray::GetEnumerator(std::uint32_t index) const {
    return readAt<std::uint16_t>(index, offsetof(TSingleBond, BEnumerator));
}
void TBondArray::SetEnumerator(std::uint32_t index, std::uint16_t value) {
    writeAt(index, offsetof(TSingleBond, BEnumerator), value);
}

void TBondArray::SetAtomNumber(std::uint32_t index1, int index2, std::uint16_t value) {
    // Atom 0 marks an end not yet set, as BondZero leaves it. This setter cannot bring an end back
    // to that state; PutData can.
    if ((index2 != 1 && index2 != 2) || value == 0) return;
    writeAt(index1, offsetof(TSingleBond, AT) + (index2 - 1) * sizeof(std::uint16_t), value);
}

std::uint32_t TBondArray::GetBColor(std::uint32_t index) const {
    return readAt<std::uint32_t>(index, offsetof(TSingleBond, BColor));
}
void TBondArray::SetBColor(std::uint32_t index, std::uint32_t value) { writeAt(index, offsetof(TSingleBond, BColor), value); }

std::uint16_t TBondArray::getOppositeAtomNo(std::uint32_t bondNo, std::uint32_t atomNo) const {
    const TSingleBond bond = GetData(bondNo);
    // On a fresh bond both ends are 0, so asking for atom 0 returns 0 and raises nothing.
    if (atomNo == bond.AT[0]) return bond.AT[1];
    if (atomNo == bond.AT[1]) return bond.AT[0];
    throw platform::EInOutError(
        platform::formatMessage("Atom %d does not belong to the bond %d.", {std::to_string(atomNo), std::to_string(bondNo)}));
}

int TBondArray::GetValence(int BN) {
    // The 50 comes off once and before the 11s: 73 becomes 23, then 12, then 1, a single bond.
    // Exactly 50 is not reduced by 50; it ends at 28 and counts 0.
    if (BN > 50) BN -= 50;
    for (int fold = 0; fold < 2; ++fold)
        if (BN > 11) BN -= 11;
    // For the first three types the code is itself the contribution. Aromatic bonds count 1 each,
    // as do wedges, and a code not listed adds nothing.
    switch (BN) {
        case kSingleBond:
        case kDoubleBond:
        case kTripleBond: return BN;
        case kAromaticBond:
        case kSingleOrDoubleBond:
        case kWedgeUp:
        case kWedgeDown:
        case kEitherBond: return 1;
        default: return 0;
    }
}

void TBondArray::BondZero(TSingleBond& Bond) {
    Bond.TB = kSingleBond;
    Bond.AT[0] = 0;
    Bond.AT[1] = 0;
    Bond.DB = 0;
    Bond.BStereo = 0;
    Bond.Special = 0;
    Bond.BEnumerator = 0;
    // The same "not set" value that ClearColor writes, so new and cleared bonds look alike.
    Bond.BColor = kNoColour;
}

TSingleBond TBondArray::bondBetween(std::uint32_t a1, std::uint32_t a2, int type) {
    TSingleBond bond{};
    BondZero(bond);
    // Unlike SetBondType, this does not replace an invalid type, so the caller passes a valid one.
    // The enumerator stays 0 until the caller sets it.
    bond.TB = static_cast<std::uint8_t>(type);
    bond.AT[0] = static_cast<std::uint16_t>(a1);
    bond.AT[1] = static_cast<std::uint16_t>(a2);
    return bond;
}

}  // namespace core
