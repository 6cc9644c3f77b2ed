#pragma once
// The bonds of a molecule: an array of TSingleBond records numbered from 1, with field accessors
// that never raise and the valence contribution of a bond type.
#include <cstddef>
#include <cstdint>

#include "core/chem_codes.h"
#include "core/records.h"
#include "core/virt_array.h"

namespace core {

// The highest query flags value a bond holds (TSingleBond::Special).
inline constexpr std::uint8_t kHighestBondSpecial = 6;

class TBondArray : public TVirtArray {
public:
    // itemcount single bonds (BondZero) with enumerators 1, 2, ...; dummy is ignored.
    explicit TBondArray(std::uint32_t itemcount = 0, std::uint32_t dummy = 0);
    std::unique_ptr<TVirtArray> cloneEmpty(std::uint32_t itemcount, std::uint32_t itemsize) const override;
    bool classMatches(const TVirtArray& other) const override;

    // Whether structure bond SBond satisfies query bond QBond (both with DB from ring perception):
    // the bond rule of the structure search. A pure function of its arguments.
    virtual bool BondEquivalent(const TSingleBond& SBond, const TSingleBond& QBond, bool CompareHard) const;
    // Sets BColor of every bond to "not set".
    virtual void ClearColor();
    std::uint32_t NBonds() const { return MaxIndex(); }

    // Whole records; the index is not checked.
    TSingleBond GetData(std::uint32_t index) const { return readAt<TSingleBond>(index, 0); }
    void PutData(std::uint32_t index, const TSingleBond& value) { writeAt(index, 0, value); }

    std::uint8_t GetBondType(std::uint32_t index) const { return readAt<std::uint8_t>(index, offsetof(TSingleBond, TB)); }
    void SetBondType(std::uint32_t index, int value);  // outside 1..11 stores 1
    // A wedge turned to oppositeWedge, as a mirrored drawing needs; other types stay.
    void toggleWedge(std::uint32_t index) {
        if (chem::isWedge(GetBondType(index))) SetBondType(index, chem::oppositeWedge(GetBondType(index)));
    }
    std::uint8_t GetCyclic(std::uint32_t index) const { return readAt<std::uint8_t>(index, offsetof(TSingleBond, DB)); }
    void SetCyclic(std::uint32_t index, std::uint8_t value);
    std::uint8_t GetStereo(std::uint32_t index) const;
    void SetStereo(std::uint32_t index, int value);  // outside 0..3 stores 0
    std::uint8_t GetSpecial(std::uint32_t index) const;
    void SetSpecial(std::uint32_t index, int value);  // outside 0..6 stores 0
    std::uint16_t GetEnumerator(std::uint32_t index) const;
    void SetEnumerator(std::uint32_t index, std::uint16_t value);
    // End index2 (1 or 2) of bond index1; 0 for any other index2. The setter ignores another
    // index2 and an atom number of 0.
    std::uint16_t GetAtomNumber(std::uint32_t index1, int index2) const {
        if (index2 != 1 && index2 != 2) return 0;
        return readAt<std::uint16_t>(index1, offsetof(TSingleBond, AT) + (index2 - 1) * sizeof(std::uint16_t));
    }
    void SetAtomNumber(std::uint32_t index1, int index2, std::uint16_t value);
    std::uint32_t GetBColor(std::uint32_t index) const;
    void SetBColor(std::uint32_t index, std::uint32_t value);
    // The other end of bond bondNo; EInOutError "Atom %d does not belong to the bond %d." when
    // atomNo is neither end.
    std::uint16_t getOppositeAtomNo(std::uint32_t bondNo, std::uint32_t atomNo) const;

    // Valence contribution of a bond type; codes above 11 are folded first (-50, then -11 twice).
    static int GetValence(int BN);
    static void BondZero(TSingleBond& Bond);
    // A fresh record (BondZero) of the given type from atom a1 to atom a2: the one way a new bond
    // is made. Atom numbers are stored in 16 bits; the type is stored as given.
    static TSingleBond bondBetween(std::uint32_t a1, std::uint32_t a2, int type = chem::kSingleBond);
};

}  // namespace core
