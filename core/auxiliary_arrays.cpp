/*
 * Gives four record tables their storage layout on top of TVirtArray, and adds a check over two
 * lists. An accessor turns a 1-based item and, where there is one, a 1-based entry into a byte
 * offset for readAt or writeAt. Entry numbers are checked here before the offset is built; item
 * numbers are passed on as given, except in PutNB, which can grow its table. The matrix alone
 * keeps state of its own: two dimensions that turn a cell into an item number, so they have to
 * suit the storage they address.
 */
#include "core/auxiliary_arrays.h"

#include <algorithm>
#include <string>

#include "platform/errors.h"

namespace core {

namespace {

constexpr int kMaxBondsAtAtom = 20;
constexpr int kScalarEntries = 50;

// Entries count from 1, so entry 3 of a list at offset 2 lies at 2 + 2 x 2 = 6. Callers check the
// entry first, as nothing here stops it from leaving the list.
std::size_t wordOffset(std::size_t field, int entry) { return field + (entry - 1) * sizeof(std::uint16_t); }

}  // namespace

// ---- TBondConnection ----

TBondConnection::TBondConnection(std::uint32_t ItemCount, std::uint32_t) : TVirtArray(ItemCount, sizeof(TSingleBondConnection)) {}

// The item size is ignored because the constructor takes it from the record type.
std::unique_ptr<TVirtArray> TBondConnection::cloneEmpty(std::uint32_t itemcount, std::uint32_t) const {
    return std::make_unique<TBondConnection>(itemcount);
}

bool TBondConnection::classMatches(const TVirtArray& other) const {
    return dynamic_cast<const TBondConnection*>(&other) != nullptr;
}

std::uint16_t TBondConnection::GetNB(std::uint32_t index) const {
    return readAt<std::uint16_t>(index, offsetof(TSingleBondConnection, NB));
}

void TBondConnection::PutNB(std::uint32_t index, std::uint16_t value) {
    if (value > kMaxBondsAtAtom || index == 0) return;
    // A failed ReDim leaves the count unwritten. PutBN has no such growth step, so for a new atom
    // the count goes in before its bonds.
    if (index > MaxIndex() && !ReDim(index)) return;
    writeAt(index, offsetof(TSingleBondConnection, NB), value);
}

std::uint16_t TBondConnection::GetBN(std::uint32_t index1, int index2) const {
    // Entry 21 would lie at offset 2 + 40 = 42, the full record size, and so reach the NB of the
    // next atom.
    if (index2 < 1 || index2 > kMaxBondsAtAtom) return 0;
    return readAt<std::uint16_t>(index1, wordOffset(offsetof(TSingleBondConnection, BN), index2));
}

void TBondConnection::PutBN(std::uint32_t index1, int index2, std::uint16_t value) {
    // As bond 0 is ignored, an entry cannot be cleared here; that takes a whole record through
    // PutData.
    if (value == 0 || index2 < 1 || index2 > kMaxBondsAtAtom) return;
    writeAt(index1, wordOffset(offsetof(TSingleBondConnection, BN), index2), value);
}

// ---- TCenter ----

TCenter::TCenter(std::uint32_t ItemCount, std::uint32_t) : TVirtArray(ItemCount, sizeof(TSingleCenter)) {}

std::unique_ptr<TVirtArray> TCenter::cloneEmpty(std::uint32_t itemcount, std::uint32_t) const {
    return std::make_unique<TCenter>(itemcount);
}

bool TCenter::classMatches(const TVirtArray& other) const { return dynamic_cast<const TCenter*>(&other) != nullptr; }

// ---- TEqualMatrix ----

namespace {
// Raises EInOutError, as the array constructor does, for more cells than one block can hold.
std::uint32_t cellCount(std::int32_t count1, std::int32_t count2) {
    // Both factors are widened before the product: 70000 x 70000 is 4,900,000,000, which 32 bits
    // would silently wrap. A negative count is taken as 0 and gives an empty matrix.
    const std::uint64_t cells = std::uint64_t(std::max(count1, 0)) * std::uint64_t(std::max(count2, 0));
    if (cells > 0xFFFFFFFFu)
        throw platform::EInOutError(
            platform::formatMessage("Matrix of %d x %d cells is too large", {std::to_string(count1), std::to_string(count2)}));
    return static_cast<std::uint32_t>(cells);
}
}  // namespace

// The base is initialised first, so cellCount raises before any storage is requested or dimension
// set.
TEqualMatrix::TEqualMatrix(std::int32_t ItemCount1, std::int32_t ItemCount2)
    : TVirtArray(cellCount(ItemCount1, ItemCount2), 1),
      FIndex1Max(std::max(ItemCount1, 0)),
      FIndex2Max(std::max(ItemCount2, 0)) {}

// The request is a plain item count, which need not equal the product of the dimensions. The copy
// therefore starts empty, is sized by ReDim, and only then takes over the dimensions.
std::unique_ptr<TVirtArray> TEqualMatrix::cloneEmpty(std::uint32_t itemcount, std::uint32_t) const {
    auto copy = std::make_unique<TEqualMatrix>();
    copy->ReDim(itemcount);
    copy->FIndex1Max = FIndex1Max;
    copy->FIndex2Max = FIndex2Max;
    return copy;
}

bool TEqualMatrix::classMatches(const TVirtArray& other) const { return dynamic_cast<const TEqualMatrix*>(&other) != nullptr; }

void TEqualMatrix::ChangeIndexes(std::int32_t Index1, std::int32_t Index2) {
    const std::uint64_t wanted = std::uint64_t(std::max(Index1, 0)) * std::uint64_t(std::max(Index2, 0));
    // Storage that is already large enough is kept: 3 x 4 needs 12 cells and fits in 20 without a
    // ReDim. The limit is tested before the cast, so a 64-bit count is never cut down to a small
    // one that seems to fit.
    const bool fits = wanted <= MaxIndex() || (wanted <= CountLimit() && ReDim(static_cast<std::uint32_t>(wanted)));
    if (fits) {
        FIndex1Max = std::max(Index1, 0);
        FIndex2Max = std::max(Index2, 0);
    }
    // Clears the whole block, not just the wanted cells, so no result of an earlier search
    // remains. This also happens when the new dimensions were refused and the old ones stay in
    // force.
    if (Memory() != nullptr) std::fill_n(Memory(), MemSize(), std::byte{0});
}

std::uint32_t TEqualMatrix::cell(std::int32_t index1, std::int32_t index2) const {
    // Rows follow one another: with 4 columns, cell (2, 3) is item 1 x 4 + 3 = 7. The column is
    // not checked, so callers keep index2 within 1..Index2Max; otherwise (1, 5) and (2, 1) would
    // both give item 5. The product is formed in 64 bits to avoid signed overflow.
    return static_cast<std::uint32_t>((std::int64_t{index1} - 1) * FIndex2Max + index2);
}

bool TEqualMatrix::GetData(std::int32_t index1, std::int32_t index2) const {
    return readAt<std::uint8_t>(cell(index1, index2), 0) != 0;
}

void TEqualMatrix::PutData(std::int32_t index1, std::int32_t index2, bool value) {
    writeAt(cell(index1, index2), 0, static_cast<std::uint8_t>(value ? 1 : 0));
}

// ---- TScalar ----

TScalar::TScalar(std::uint32_t ItemCount, std::uint32_t) : TVirtArray(ItemCount, sizeof(TSingleScalar)) {}

std::unique_ptr<TVirtArray> TScalar::cloneEmpty(std::uint32_t itemcount, std::uint32_t) const {
    return std::make_unique<TScalar>(itemcount);
}

bool TScalar::classMatches(const TVirtArray& other) const { return dynamic_cast<const TScalar*>(&other) != nullptr; }

std::uint16_t TScalar::GetRef(std::uint32_t index1, int index2) const {
    // The three lists lie back to back, so entry 51 of Ref would be entry 1 of Rel.
    if (index2 < 1 || index2 > kScalarEntries) return 0;
    return readAt<std::uint16_t>(index1, wordOffset(offsetof(TSingleScalar, Ref), index2));
}
void TScalar::SetRef(std::uint32_t index1, int index2, std::uint16_t value) {
    if (index2 < 1 || index2 > kScalarEntries) return;
    writeAt(index1, wordOffset(offsetof(TSingleScalar, Ref), index2), value);
}
std::uint16_t TScalar::GetRel(std::uint32_t index1, int index2) const {
    if (index2 < 1 || index2 > kScalarEntries) return 0;
    return readAt<std::uint16_t>(index1, wordOffset(offsetof(TSingleScalar, Rel), index2));
}
void TScalar::SetRel(std::uint32_t index1, int index2, std::uint16_t value) {
    if (index2 < 1 || index2 > kScalarEntries) return;
    writeAt(index1, wordOffset(offsetof(TSingleScalar, Rel), index2), value);
}
std::uint16_t TScalar::GetScalar(std::uint32_t index1, int index2) const {
    if (index2 < 1 || index2 > kScalarEntries) return 0;
    return readAt<std::uint16_t>(index1, wordOffset(offsetof(TSingleScalar, Scalar), index2));
}
void TScalar::SetScalar(std::uint32_t index1, int index2, std::uint16_t value) {
    // Scalar is the last list; its entry 51 would start at byte 302, where the next record begins.
    if (index2 < 1 || index2 > kScalarEntries) return;
    writeAt(index1, wordOffset(offsetof(TSingleScalar, Scalar), index2), value);
}

// ---- ListarsAllOnes ----

bool ListarsAllOnes(const TListar& List1, const TListar& List2, std::uint16_t Count1, std::uint16_t Count2) {
    // Only the first count is tested for 0. An empty second list passes, since its loop finds
    // nothing to reject.
    if (Count1 == 0) return false;
    auto allOnes = [](const TListar& list, std::uint16_t count) {
        // Rejecting a count past the end first keeps the loop within the list.
        if (count > list.MaxIndex()) return false;
        for (std::uint32_t k = 1; k <= count; ++k)
            if (list.GetData(k) != 1) return false;
        return true;
    };
    return allOnes(List1, Count1) && allOnes(List2, Count2);
}

}  // namespace core
