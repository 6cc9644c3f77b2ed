/*
 * Stores bracket records through byte offsets into TVirtArray storage and answers questions about
 * bracket types from a constant table. A record holds only the type number; its texts and polymer
 * flag are looked up through kindOf, which handles numbers outside the table for all three
 * lookups. New arrays are filled from BracketZero, whose default type is itself a row number of
 * that table.
 */
#include "core/bracket_array.h"

#include <array>
#include <string_view>

namespace core {

namespace {

// The views point at string literals, which live as long as the program, so the table owns no
// text.
struct BracketKind {
    std::string_view description;
    std::string_view abbreviation;
    bool polymer;
};

// A row's position is its type number, starting at 1. Stored records hold that number, so
// inserting or reordering rows would change the meaning of existing brackets and of the default
// type 16, now "SRU".
constexpr std::array<BracketKind, 16> kBracketKinds{{
    {"anypolymer", "any", true},
    {"component", "c", false},
    {"copolymer", "co", true},
    {"copolymer,alternating", "alt", true},
    {"copolymer,block", "blk", true},
    {"copolymer,random", "ran", true},
    {"crosslink", "xl", true},
    {"generic", "", false},
    {"graft", "grf", true},
    {"mer", "mer", false},
    {"mixture,ordered", "f", false},
    {"mixture,unordered", "mix", false},
    {"modification", "mod", true},
    {"monomer", "mon", false},
    {"multiply group", "#", false},
    {"SRU", "n", true},
}};

// Type 16 gives row [15], while 0 and 17 give null. Callers test for null before using the row.
const BracketKind* kindOf(int type) {
    return type >= 1 && type <= static_cast<int>(kBracketKinds.size()) ? &kBracketKinds[type - 1] : nullptr;
}

// Entry 1 is the field itself and entry 2 lies two bytes further. Callers admit only these two.
std::size_t endOffset(std::size_t field, int entry) { return field + (entry - 1) * sizeof(std::uint16_t); }

}  // namespace

TBracketArray::TBracketArray(std::uint32_t itemcount, std::uint32_t) : TVirtArray(itemcount, sizeof(TSingleBracket)) {
    // One default record is prepared and copied to each item, as brackets carry no number of their
    // own.
    TSingleBracket bracket{};
    BracketZero(bracket);
    for (std::uint32_t k = 1; k <= itemcount; ++k) PutData(k, bracket);
}

// The clone has default brackets, not blank records, until its contents are replaced.
std::unique_ptr<TVirtArray> TBracketArray::cloneEmpty(std::uint32_t itemcount, std::uint32_t) const {
    return std::make_unique<TBracketArray>(itemcount);
}

bool TBracketArray::classMatches(const TVirtArray& other) const { return dynamic_cast<const TBracketArray*>(&other) != nullptr; }

std::uint8_t TBracketArray::GetBracketType(std::uint32_t index) const {
    return readAt<std::uint8_t>(index, offsetof(TSingleBracket, BTYPE));
}
void TBracketArray::SetBracketType(std::uint32_t index, std::uint8_t value) {
    // The value is not checked against the table. A type such as 17 is stored as given, and the
    // lookups then answer with empty text and false.
    writeAt(index, offsetof(TSingleBracket, BTYPE), value);
}
std::uint8_t TBracketArray::GetUnitType(std::uint32_t index) const {
    return readAt<std::uint8_t>(index, offsetof(TSingleBracket, UTYPE));
}
void TBracketArray::SetUnitType(std::uint32_t index, std::uint8_t value) {
    writeAt(index, offsetof(TSingleBracket, UTYPE), value);
}
std::uint16_t TBracketArray::GetGroupNo(std::uint32_t index) const {
    return readAt<std::uint16_t>(index, offsetof(TSingleBracket, GroupNo));
}
void TBracketArray::SetGroupNo(std::uint32_t index, std::uint16_t value) {
    writeAt(index, offsetof(TSingleBracket, GroupNo), value);
}

std::uint16_t TBracketArray::GetBond1(std::uint32_t index1, int index2) const {
    // Without this check entry 3 would read whatever follows the two-word field in memory.
    if (index2 != 1 && index2 != 2) return 0;
    return readAt<std::uint16_t>(index1, endOffset(offsetof(TSingleBracket, BOND1), index2));
}
void TBracketArray::SetBond1(std::uint32_t index1, int index2, std::uint16_t value) {
    // A 0 leaves the old entry standing, so clearing one takes a whole record through PutData.
    if ((index2 != 1 && index2 != 2) || value == 0) return;
    writeAt(index1, endOffset(offsetof(TSingleBracket, BOND1), index2), value);
}
std::uint16_t TBracketArray::GetBond2(std::uint32_t index1, int index2) const {
    if (index2 != 1 && index2 != 2) return 0;
    return readAt<std::uint16_t>(index1, endOffset(offsetof(TSingleBracket, BOND2), index2));
}
void TBracketArray::SetBond2(std::uint32_t index1, int index2, std::uint16_t value) {
    if ((index2 != 1 && index2 != 2) || value == 0) return;
    writeAt(index1, endOffset(offsetof(TSingleBracket, BOND2), index2), value);
}

std::string TBracketArray::GetBracketDescription(int BracketType) {
    const BracketKind* kind = kindOf(BracketType);
    return kind ? std::string(kind->description) : std::string();
}

std::string TBracketArray::GetBracketAbbreviation(int BracketType) {
    // Empty text does not prove the type unknown: type 8, "generic", is in the table with no
    // abbreviation. Its description does tell the two apart.
    const BracketKind* kind = kindOf(BracketType);
    return kind ? std::string(kind->abbreviation) : std::string();
}

bool TBracketArray::GetBracketIsPolymer(int BracketType) {
    const BracketKind* kind = kindOf(BracketType);
    // The null test comes first, so an unknown type counts as no polymer.
    return kind != nullptr && kind->polymer;
}

void TBracketArray::BracketZero(TSingleBracket& Bracket) {
    // Clears every field first, so that only defaults other than zero need a line below. Both
    // entries of BOND1 and BOND2 thus start at 0, the value their setters refuse.
    Bracket = TSingleBracket{};
    Bracket.BTYPE = 16;
    Bracket.UTYPE = 1;
    // 110 is the character code of "n", the same letter the table gives as abbreviation for type
    // 16.
    Bracket.GroupNo = 110;
}

}  // namespace core
