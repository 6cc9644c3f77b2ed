#pragma once
// Molecular formulas: the formula record, its stream form and text, the parser of formula texts
// typed by the user or stored in the formula index, the parser of formula range queries of the
// formula search ("C8-9H12Zn"), and the ordering of two formulas.
//
// Formulas built here and by the molecule's gross formula hold each atom code once, in Hill order:
// carbon first, hydrogen second when carbon is present, then the other elements by symbol (ordinal
// comparison: Br before Cl before N); without carbon every element, hydrogen included, is in
// symbol order.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/stream.h"

namespace core {

inline constexpr int kMaxFormulaEntries = 255;

// The upper count of every element of a range query whose caller asks for unbounded ranges.
inline constexpr std::int32_t kRangeQueryUnbounded = 32000;

// The message of ParseFormulaText when a count, a bracket multiplier or the number of entries
// passes what the record holds.
inline constexpr std::string_view kTooManyAtomsMessage = "Too many atoms";

// A formula as (atom code, count) entries in display order; entries 1..ND are meaningful and
// entry k is EList[k - 1], ENumber[k - 1].
struct TFormula {
    std::uint8_t ND = 0;  // number of entries
    std::uint8_t IQ = 0;  // 1: incomplete (the molecule had atoms with no place in a formula); not streamed
    std::array<std::uint8_t, 256> EList{};
    std::array<std::uint16_t, kMaxFormulaEntries> ENumber{};

    friend bool operator==(const TFormula&, const TFormula&) = default;
};

// Per-element counts of a range query, the entry of atom code c at [c - 1].
using TElementCounts = std::array<std::int32_t, 256>;

// Symbol of each entry, then its count in decimal when it is 2 or more ('C6H12O6').
std::string FormulaToText(const TFormula& F);

// One byte ND, ND bytes of codes, ND 16-bit little-endian counts; IQ is not written.
// A stream that takes fewer bytes raises EInOutError.
void WriteFormulaToStream(platform::Stream& stream, const TFormula& F);
// Reads what WriteFormulaToStream writes; IQ is left as it was. A short read raises EInOutError
// and leaves F as it was.
void ReadFormulaFromStream(platform::Stream& stream, TFormula& F);

// Parses a formula text: blanks are ignored, brackets with multipliers are expanded ('Ca(OH)2'),
// element symbols are read case-sensitively with up to three digits each, and a text that does
// not parse that way is tried again as organic symbols regardless of case ('CH3CL', 'ch4').
// On success S is left empty and F holds the formula in Hill order. Otherwise S holds the error:
// "Unbalanced brackets", "Too many atoms" (a count of four digits, a multiplied group or
// formula too large for the record), or the characters nothing consumed; F then holds the raw
// entries read so far (at most 255).
void ParseFormulaText(std::string& S, TFormula& F);

// Parses a formula range query ("C8-9H12Zn", "C>5", "N<1", "C6-") into per-element minimum and
// maximum counts of codes 1..116. Every entry first becomes 0, every maximum 32000 when
// Unbounded is set; an element named in the text gets its exact count or its range, and an element
// named without count exactly one. NonOrganic tells whether an element other than C, H, N and O was
// named. True when the whole text was understood; a piece with characters that are no count or
// bound ('C>', 'C-', 'ClCl', 'C5x') makes it false. Brackets and blanks carry no meaning.
bool ParseFormulaRangeQuery(std::string_view Text, TElementCounts& Min, TElementCounts& Max, bool Unbounded, bool& NonOrganic);

// Order of two formulas entry by entry: symbols first (ordinal), then counts; with all shared entries
// equal, the longer formula is the greater. Returns -1, 0 or 1.
int CompareFormulas(const TFormula& A, const TFormula& B);

// The formula of per-code totals (counts[c] for atom code c, 0..255) in Hill order: the codes
// 1..202 with a non-zero total; codes 203..255 have no place in a formula. A total above 65535
// is held at 65535.
TFormula FormulaFromCounts(std::span<const std::uint32_t, 256> counts);

}  // namespace core
