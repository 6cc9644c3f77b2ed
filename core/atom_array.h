#pragma once
// The atoms of a molecule: an array of TSingleAtom records numbered from 1, with field accessors
// that never raise (setters hold out-of-range values to fixed rules) and the class-level element
// look-ups and element-class tests on atom codes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/element_tables.h"
#include "core/records.h"
#include "core/virt_array.h"

namespace core {

// The charges an atom can hold (SetCharge holds others to them) and the largest valency it can
// hold (SetValency stores 0 past it).
inline constexpr int kMinCharge = -7;
inline constexpr int kMaxCharge = 8;
inline constexpr int kMaxValency = 8;

// The capacity with which per-atom work lists are created.
int MaxAtomListSize();

// Told when atoms disappear: AtomNo is the number of the one atom deleted, or -1 when several
// went at once (or the array was shrunk), so that brackets naming atoms can follow.
using TOnDelete = std::function<void(TVirtArray* Sender, std::int32_t AtomNo)>;

class TAtomArray : public TVirtArray {
public:
    // itemcount carbon atoms (AtomZero) with enumerators 1, 2, ...; Dummy is ignored.
    explicit TAtomArray(std::uint32_t itemcount = 0, std::uint32_t Dummy = 0);
    std::unique_ptr<TVirtArray> cloneEmpty(std::uint32_t itemcount, std::uint32_t itemsize) const override;
    bool classMatches(const TVirtArray& other) const override;

    // Shrinking tells OnDelete (-1) before the atoms go; growing tells nothing.
    bool ReDim(std::uint32_t NewCount) override;
    // Tells OnDelete once after the atoms went: the atom's number when exactly one was removed,
    // else -1; nothing when nothing was removed.
    void Delete(std::uint32_t Index, std::uint32_t numItems) override;

    TOnDelete OnDelete;
    std::uint32_t NAtoms() const { return MaxIndex(); }

    // Whole records; the index is not checked.
    TSingleAtom GetData(std::uint32_t index) const { return readAt<TSingleAtom>(index, 0); }
    void PutData(std::uint32_t index, const TSingleAtom& value) { writeAt(index, 0, value); }

    // Field accessors; index is the atom number, not checked unless said.
    // The coordinates, neighbour count and neighbours are read in every layout loop: defined here.
    double GetXCoor(std::uint32_t index) const { return readAt<double>(index, offsetof(TSingleAtom, RX)); }
    void SetXCoor(std::uint32_t index, double value) { writeAt(index, offsetof(TSingleAtom, RX), value); }
    double GetYCoor(std::uint32_t index) const { return readAt<double>(index, offsetof(TSingleAtom, RY)); }
    void SetYCoor(std::uint32_t index, double value) { writeAt(index, offsetof(TSingleAtom, RY), value); }
    double GetZCoor(std::uint32_t index) const;
    void SetZCoor(std::uint32_t index, double value);
    std::uint8_t GetPeriodicPosition(std::uint32_t index) const;
    void SetPeriodicPosition(std::uint32_t index, std::uint8_t value);
    std::uint8_t GetValency(std::uint32_t index) const;
    void SetValency(std::uint32_t index, int value);  // outside 0..kMaxValency stores 0
    std::int8_t GetCharge(std::uint32_t index) const;
    void SetCharge(std::uint32_t index, int value);  // held to kMinCharge..kMaxCharge
    std::int8_t GetIzotopDifference(std::uint32_t index) const;
    void SetIzotopDifference(std::uint32_t index, std::int8_t value);
    std::uint8_t GetRadical(std::uint32_t index) const;
    // Held to 0..2; keeps the attachment-point bit and clears bits 3-7.
    void SetRadical(std::uint32_t index, int value);
    std::int32_t getRadVal(std::uint32_t index) const { return GetRadical(index); }
    bool GetRC(std::uint32_t index) const;
    void SetRC(std::uint32_t index, bool value);
    std::uint8_t GetNB(std::uint32_t index) const { return readAt<std::uint8_t>(index, offsetof(TSingleAtom, NB)); }
    void SetNB(std::uint32_t index, int value);  // held to 0..20
    std::uint8_t GetCurrValence(std::uint32_t index) const;
    void SetCurrValence(std::uint32_t index, std::uint8_t value);
    std::uint8_t GetSpecial(std::uint32_t index) const;
    void SetSpecial(std::uint32_t index, std::uint8_t value);
    std::uint8_t GetStereo(std::uint32_t index) const;
    void SetStereo(std::uint32_t index, int value);  // outside 0..3 stores 0
    std::uint16_t GetEnumerator(std::uint32_t index) const;
    void SetEnumerator(std::uint32_t index, std::uint16_t value);
    std::string GetANum(std::uint32_t index) const;
    void SetANum(std::uint32_t index, std::string_view value);  // cut to 10 bytes
    // Neighbour index2 (1..20) of atom index1; 0 and ignored outside 1..20.
    std::uint16_t GetAC(std::uint32_t index1, int index2) const {
        if (index2 < 1 || index2 > 20) return 0;
        return readAt<std::uint16_t>(index1, offsetof(TSingleAtom, AC) + (index2 - 1) * sizeof(std::uint16_t));
    }
    void SetAC(std::uint32_t index1, int index2, std::uint16_t value);
    std::uint32_t GetAFColor(std::uint32_t index) const;
    void SetAFColor(std::uint32_t index, std::uint32_t value);
    std::uint32_t GetABColor(std::uint32_t index) const;
    void SetABColor(std::uint32_t index, std::uint32_t value);
    // Symbol of the atom's code, "L" for an atom list or NOT list; empty for index 0 or past the
    // count. The setter takes a known symbol only and changes NA alone.
    std::string GetAtomName(std::uint32_t index) const;
    void SetAtomName(std::uint32_t index, std::string_view value);
    // The isotope difference seen as a mass: Amas + IZ (Amas for -128); 0 for index 0 or past the
    // count, code 0 or a code without a mass. The setter does nothing in those cases; 0 means no
    // isotope given (-128); other masses set IZ when it stays within -127..127.
    float GetAtomMass(std::uint32_t index) const;
    void SetAtomMass(std::uint32_t index, float value);
    void ClearFColor();
    void ClearBColor();

    // Class-level look-ups on atom codes (1..255; 0 or empty outside).
    static std::string SymbolOfAtom(int index);
    static int PositionOfAtom(std::string_view Symbol);  // case-insensitive; 0 when unknown
    static double MassOfAtom(int index);
    static int ValencyOfAtom(int index);
    static int MaxValencyOfAtom(int index);
    static double MainIsotopeMass(int index);
    // Exact mass and natural abundance of the isotope meant by an IZ value.
    static double IsotopeMass(int index, int difference);
    static double IsotopeDistribution(int index, int difference);
    static TAtomProperties AtomProperties();
    static TIsotopeProperties IsotopeProperties();
    static bool IsMetall(int Index);
    static bool IsLightMetall(int Index);
    static bool IsHeavyMetall(int Index);
    static bool IsAlkalineOrEarthMetall(int Index);
    static bool IsHalogen(int Index);
    static bool IsHetero(int Index);
    // Fills the default record: a carbon with no charge, colours not set. AC and iDummy are left.
    static void AtomZero(TSingleAtom& value);
    // Recodes the atom code of a record from a file version of 1031 or lower.
    static void RecalculateNA(TSingleAtom& SA);

    // Whether structure atom SAtom satisfies query atom QAtom: the atom rule of the structure search.
    // SNHydr counts the explicit hydrogen atoms at the structure atom, QNHydr the hydrogens the query
    // demands; IOPT10 and IOPT11 are the query's charge and isotope sensitivity; CompareHard asks for
    // identity; RejectAnyInStructure refuses A atoms in the structure; IsUnsaturated tells whether the
    // structure atom carries a double or triple bond. A pure function of its arguments.
    virtual bool AtomEquivalent(const TSingleAtom& SAtom, const TSingleAtom& QAtom, std::uint16_t SNHydr, std::uint16_t QNHydr,
                                bool IOPT10, bool IOPT11, bool CompareHard, bool RejectAnyInStructure, bool IsUnsaturated) const;

private:
    bool notifyOnResize_ = true;  // off while Delete resizes, so one deletion tells once
};

}  // namespace core
