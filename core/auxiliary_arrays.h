#pragma once
// Work tables of the molecule algorithms and the substructure search: the bonds at each atom,
// ring centres, a Boolean compatibility matrix and per-item word lists.
#include <cstddef>
#include <cstdint>

#include "core/virt_array.h"

namespace core {

// The bonds at one atom: BN[k - 1] is bond k, for k = 1..NB.
struct TSingleBondConnection {
    std::uint16_t NB;
    std::uint16_t BN[20];
};
static_assert(sizeof(TSingleBondConnection) == 42);

// A ring centre; CSize 0 means none.
struct TSingleCenter {
    float CenterX;
    float CenterY;
    std::uint8_t CSize;
    std::uint8_t Reserved[3];
};
static_assert(sizeof(TSingleCenter) == 12);

// One query item's bookkeeping in the search: entry k of each list is [k - 1].
struct TSingleScalar {
    std::uint16_t NB;
    std::uint16_t Ref[50];
    std::uint16_t Rel[50];
    std::uint16_t Scalar[50];
};
static_assert(sizeof(TSingleScalar) == 302);

class TBondConnection : public TVirtArray {
public:
    explicit TBondConnection(std::uint32_t ItemCount = 0, std::uint32_t Dummy = 0);
    std::unique_ptr<TVirtArray> cloneEmpty(std::uint32_t itemcount, std::uint32_t itemsize) const override;
    bool classMatches(const TVirtArray& other) const override;

    TSingleBondConnection GetData(std::uint32_t index) const { return readAt<TSingleBondConnection>(index, 0); }
    void PutData(std::uint32_t index, const TSingleBondConnection& value) { writeAt(index, 0, value); }
    std::uint16_t GetNB(std::uint32_t index) const;
    // Ignored for a value above 20 (or index 0); an index past the end grows the table to it.
    void PutNB(std::uint32_t index, std::uint16_t value);
    // Bond index2 (1..20) at atom index1: 0 outside 1..20; the setter ignores that and bond 0.
    std::uint16_t GetBN(std::uint32_t index1, int index2) const;
    void PutBN(std::uint32_t index1, int index2, std::uint16_t value);
};

class TCenter : public TVirtArray {
public:
    explicit TCenter(std::uint32_t ItemCount = 0, std::uint32_t Dummy = 0);
    std::unique_ptr<TVirtArray> cloneEmpty(std::uint32_t itemcount, std::uint32_t itemsize) const override;
    bool classMatches(const TVirtArray& other) const override;

    TSingleCenter GetData(std::uint32_t index) const { return readAt<TSingleCenter>(index, 0); }
    void PutData(std::uint32_t index, const TSingleCenter& value) { writeAt(index, 0, value); }
    float GetCX(std::uint32_t index) const { return readAt<float>(index, offsetof(TSingleCenter, CenterX)); }
    void PutCX(std::uint32_t index, float value) { writeAt(index, offsetof(TSingleCenter, CenterX), value); }
    float GetCY(std::uint32_t index) const { return readAt<float>(index, offsetof(TSingleCenter, CenterY)); }
    void PutCY(std::uint32_t index, float value) { writeAt(index, offsetof(TSingleCenter, CenterY), value); }
    std::uint8_t getCSize(std::uint32_t index) const { return readAt<std::uint8_t>(index, offsetof(TSingleCenter, CSize)); }
    void putCSize(std::uint32_t index, std::uint8_t value) { writeAt(index, offsetof(TSingleCenter, CSize), value); }
};

// A Boolean matrix of one-byte cells: cell (i, j) is item (i - 1) x Index2Max + j.
class TEqualMatrix : public TVirtArray {
public:
    explicit TEqualMatrix(std::int32_t ItemCount1 = 0, std::int32_t ItemCount2 = 0);
    // A matrix of the receiver's dimensions, so that a clone addresses its cells alike.
    std::unique_ptr<TVirtArray> cloneEmpty(std::uint32_t itemcount, std::uint32_t itemsize) const override;
    bool classMatches(const TVirtArray& other) const override;

    // Sets the dimensions and every cell of the storage to False; the storage only grows, so
    // repeated searches reuse it. Dimensions whose cells cannot be held are refused.
    void ChangeIndexes(std::int32_t Index1, std::int32_t Index2);
    bool GetData(std::int32_t index1, std::int32_t index2) const;
    void PutData(std::int32_t index1, std::int32_t index2, bool value);
    std::int32_t Index1Max() const { return FIndex1Max; }
    std::int32_t Index2Max() const { return FIndex2Max; }

private:
    std::uint32_t cell(std::int32_t index1, std::int32_t index2) const;

    std::int32_t FIndex1Max = 0;
    std::int32_t FIndex2Max = 0;
};

class TScalar : public TVirtArray {
public:
    explicit TScalar(std::uint32_t ItemCount = 0, std::uint32_t Dummy = 0);
    std::unique_ptr<TVirtArray> cloneEmpty(std::uint32_t itemcount, std::uint32_t itemsize) const override;
    bool classMatches(const TVirtArray& other) const override;

    TSingleScalar GetData(std::uint32_t index) const { return readAt<TSingleScalar>(index, 0); }
    void PutData(std::uint32_t index, const TSingleScalar& value) { writeAt(index, 0, value); }
    std::uint16_t GetNB(std::uint32_t index) const { return readAt<std::uint16_t>(index, offsetof(TSingleScalar, NB)); }
    void SetNB(std::uint32_t index, std::uint16_t value) { writeAt(index, offsetof(TSingleScalar, NB), value); }
    // Entry index2 (1..50): getters 0 and setters ignored outside it.
    std::uint16_t GetRef(std::uint32_t index1, int index2) const;
    void SetRef(std::uint32_t index1, int index2, std::uint16_t value);
    std::uint16_t GetRel(std::uint32_t index1, int index2) const;
    void SetRel(std::uint32_t index1, int index2, std::uint16_t value);
    std::uint16_t GetScalar(std::uint32_t index1, int index2) const;
    void SetScalar(std::uint32_t index1, int index2, std::uint16_t value);
};

// True when Count1 is not 0 and entries 1..Count1 of List1 and 1..Count2 of List2 all hold 1;
// an entry past a list's end counts as not 1.
bool ListarsAllOnes(const TListar& List1, const TListar& List2, std::uint16_t Count1, std::uint16_t Count2);

}  // namespace core
