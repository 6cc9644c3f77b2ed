#pragma once
// The brackets of a molecule (polymers, mixtures, multiple groups): an array of TSingleBracket
// records numbered from 1, and the table of bracket types.
#include <cstdint>
#include <string>

#include "core/records.h"
#include "core/virt_array.h"

namespace core {

class TBracketArray : public TVirtArray {
public:
    // itemcount default brackets (BracketZero); dummy is ignored.
    explicit TBracketArray(std::uint32_t itemcount = 0, std::uint32_t dummy = 0);
    std::unique_ptr<TVirtArray> cloneEmpty(std::uint32_t itemcount, std::uint32_t itemsize) const override;
    bool classMatches(const TVirtArray& other) const override;

    // Whole records; the index is not checked.
    TSingleBracket GetData(std::uint32_t index) const { return readAt<TSingleBracket>(index, 0); }
    void PutData(std::uint32_t index, const TSingleBracket& value) { writeAt(index, 0, value); }

    std::uint8_t GetBracketType(std::uint32_t index) const;
    void SetBracketType(std::uint32_t index, std::uint8_t value);
    std::uint8_t GetUnitType(std::uint32_t index) const;
    void SetUnitType(std::uint32_t index, std::uint8_t value);
    std::uint16_t GetGroupNo(std::uint32_t index) const;
    void SetGroupNo(std::uint32_t index, std::uint16_t value);
    // Entry index2 (1 or 2) of BOND1 / BOND2; 0 for another index2. The setters ignore another
    // index2 and an atom number of 0.
    std::uint16_t GetBond1(std::uint32_t index1, int index2) const;
    void SetBond1(std::uint32_t index1, int index2, std::uint16_t value);
    std::uint16_t GetBond2(std::uint32_t index1, int index2) const;
    void SetBond2(std::uint32_t index1, int index2, std::uint16_t value);

    // The bracket type table (types 1..16): empty text or false outside it.
    static std::string GetBracketDescription(int BracketType);
    static std::string GetBracketAbbreviation(int BracketType);
    static bool GetBracketIsPolymer(int BracketType);
    // An "SRU" bracket labelled "n", head-to-tail, standing nowhere yet.
    static void BracketZero(TSingleBracket& Bracket);
};

}  // namespace core
