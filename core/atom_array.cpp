/*
 * Keeps the atoms of a molecule as fixed-size records numbered from 1 and answers questions about
 * atom codes. The field accessors read or write the bytes of one field inside a stored record,
 * while labels and masses are set by fetching the whole record, changing it and putting it back.
 * The look-ups by code check the range first and then go through a pair of helpers that request
 * the load of the element tables before handing them out. Class tests on codes use bit sets built
 * at compile time and need no tables. Resizing and deletion share one flag, so that a deletion
 * reaches the listener once.
 */
#include "core/atom_array.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>

#include "core/chem_codes.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"

namespace core {

using namespace chem;

namespace {

// SetNB and SetAC take their limit from here, but GetAC in the header has the same 20 written out,
// so the two must change together.
constexpr int kMaxNeighbours = 20;

// Both ends belong to the range; a single code is written with first equal to last, as in {9, 9}.
struct CodeRange {
    int first, last;
};

// The atom codes of some ranges (all below 128) as bits, set once at compile time: the layout asks
// whether an atom is a metal for every atom of every drawing it scores.
class CodeSet {
public:
    // Word code / 64 and bit code % 64 hold a code: 84 goes to word 1, bit 20. A range reaching
    // 128 would index a third word, which the compiler rejects in a constexpr set.
    constexpr CodeSet(std::initializer_list<CodeRange> ranges) {
        for (const CodeRange& r : ranges)
            for (int code = r.first; code <= r.last; ++code)
                bits_[static_cast<std::size_t>(code / 64)] |= std::uint64_t{1} << (code % 64);
    }
    // The range test comes first because codes can go up to 255: 175 would otherwise index word 2,
    // past the array. Such codes, and negative ones, belong to no set.
    constexpr bool contains(int code) const {
        return code >= 0 && code < 128 && ((bits_[static_cast<std::size_t>(code / 64)] >> (code % 64)) & 1) != 0;
    }

private:
    std::array<std::uint64_t, 2> bits_{};
};

constexpr CodeSet kMetals{{3, 4}, {11, 13}, {19, 31}, {37, 50}, {55, 83}, {87, 103}};
constexpr CodeSet kLightMetals{{3, 4}, {11, 13}, {19, 31}, {37, 38}};
// The sets are not a division of kMetals: 84 and 104 to 116 are in here but not in kMetals, so a
// true IsHeavyMetall does not imply a true IsMetall.
constexpr CodeSet kHeavyMetals{{39, 50}, {55, 84}, {87, 116}};
constexpr CodeSet kAlkalineOrEarthMetals{{3, 4}, {11, 12}, {19, 20}, {37, 38}, {55, 56}, {87, 88}};
constexpr CodeSet kHalogens{{9, 9}, {17, 17}, {35, 35}, {53, 53}, {85, 85}};
constexpr CodeSet kHeteroatoms{{7, 8}, {15, 16}, {33, 34}, {51, 52}, {84, 84}};

const TAtomProperties& elements() {
    LoadElementTables();
    return atomProperties();
}

const TIsotopeProperties& isotopes() {
    LoadElementTables();
    return isotopeProperties();
}

// Guards the table look-ups below; 0 counts as no code.
bool isAtomCode(int index) { return index >= 1 && index <= kMaxAtomCode; }

// Mass of the first isotope row of the code within 0.5 of mass, or -1 when there is none; the
// row itself through row.
int isotopeRowNear(int code, double mass) {
    // The isotopes of a code lie in Niz consecutive rows starting here, so the search needs no
    // other index. The capacity test in the loop keeps a row count from leading past the end of
    // the table.
    const int first = firstIsotopeRow(code);
    if (first <= 0) return -1;
    const int rows = elements()[code].Niz;
    // The comparison is strict, so a row exactly 0.5 away does not match. For mass 35.45 a row of
    // 34.97 is 0.48 away and is taken, while one of 36.97 is not.
    for (int row = first; row < first + rows && row <= kIsotopeCapacity; ++row)
        if (std::fabs(mass - isotopes()[row].IMas) < 0.5) return row;
    return -1;
}

std::string upperCased(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Each symbol of the element table, upper-cased, with the first code that has it: every atom a reader
// reads is looked up by its symbol, and the table never changes once built.
const std::unordered_map<std::string, int>& codesBySymbol() {
    // A function-local static is filled on the first call, so the element tables are not needed at
    // program start, and concurrent first calls wait for one filling.
    static const std::unordered_map<std::string, int> codes = [] {
        std::unordered_map<std::string, int> out;
        // Codes are walked upwards and emplace leaves an existing key alone, which is what gives a
        // shared symbol to its lowest code. Codes without a symbol are skipped, or an empty key
        // would appear.
        for (int code = 1; code <= kMaxAtomCode; ++code)
            if (const std::string_view symbol = elements()[code].Asym; !symbol.empty()) out.emplace(upperCased(symbol), code);
        return out;
    }();
    return codes;
}

}  // namespace

int MaxAtomListSize() { return 2000; }

TAtomArray::TAtomArray(std::uint32_t itemcount, std::uint32_t) : TVirtArray(itemcount, sizeof(TSingleAtom)) {
    for (std::uint32_t k = 1; k <= itemcount; ++k) {
        // AtomZero leaves some fields untouched, so it works on the stored record rather than on
        // an uninitialised one. The enumerator has 16 bits and starts again from 0 at atom 65536.
        TSingleAtom atom = GetData(k);
        AtomZero(atom);
        atom.AEnumerator = static_cast<std::uint16_t>(k);
        PutData(k, atom);
    }
}

// The item size is ignored because the constructor fixes it to the size of TSingleAtom. The new
// array starts without a listener: OnDelete is not carried over.
std::unique_ptr<TVirtArray> TAtomArray::cloneEmpty(std::uint32_t itemcount, std::uint32_t) const {
    return std::make_unique<TAtomArray>(itemcount);
}

// An object of a class derived from TAtomArray matches too, since dynamic_cast accepts it.
bool TAtomArray::classMatches(const TVirtArray& other) const { return dynamic_cast<const TAtomArray*>(&other) != nullptr; }

bool TAtomArray::ReDim(std::uint32_t NewCount) {
    // The listener runs while the old records can still be read, and before it is known whether
    // the base class accepts the new count. An unchanged count is no shrink and tells nothing.
    if (notifyOnResize_ && NewCount < MaxIndex() && OnDelete) OnDelete(this, -1);
    return TVirtArray::ReDim(NewCount);
}

void TAtomArray::Delete(std::uint32_t Index, std::uint32_t numItems) {
    const std::uint32_t before = MaxIndex();
    {
        // With the flag off, a ReDim made during the base deletion stays silent; otherwise the
        // listener would get -1 from there and a second call from below.
        notifyOnResize_ = false;
        // The guard restores the flag even when the base deletion throws. Its block closes before
        // OnDelete is called, so a listener that itself shrinks the array is notified as usual.
        const platform::ScopeExit notifyAgain([this] { notifyOnResize_ = true; });
        TVirtArray::Delete(Index, numItems);
    }
    // The change in the count decides, not numItems: going from ten atoms to nine reports Index,
    // from ten to seven reports -1.
    const std::uint32_t removed = before - MaxIndex();
    if (removed > 0 && OnDelete) OnDelete(this, removed == 1 ? static_cast<std::int32_t>(Index) : -1);
}

// ---- field accessors ----

double TAtomArray::GetZCoor(std::uint32_t index) const { return readAt<double>(index, offsetof(TSingleAtom, RZ)); }
void TAtomArray::SetZCoor(std::uint32_t index, double value) { writeAt(index, offsetof(TSingleAtom, RZ), value); }

std::uint8_t TAtomArray::GetPeriodicPosition(std::uint32_t index) const {
    return readAt<std::uint8_t>(index, offsetof(TSingleAtom, NA));
}
void TAtomArray::SetPeriodicPosition(std::uint32_t index, std::uint8_t value) {
    writeAt(index, offsetof(TSingleAtom, NA), value);
}

std::uint8_t TAtomArray::GetValency(std::uint32_t index) const { return readAt<std::uint8_t>(index, offsetof(TSingleAtom, NV)); }
void TAtomArray::SetValency(std::uint32_t index, int value) {
    // An excess valency is dropped rather than held to the limit: 9 stores 0, whereas SetCharge
    // turns 9 into 8.
    const std::uint8_t stored = value >= 0 && value <= kMaxValency ? static_cast<std::uint8_t>(value) : 0;
    writeAt(index, offsetof(TSingleAtom, NV), stored);
}

std::int8_t TAtomArray::GetCharge(std::uint32_t index) const { return readAt<std::int8_t>(index, offsetof(TSingleAtom, NC)); }
void TAtomArray::SetCharge(std::uint32_t index, int value) {
    writeAt(index, offsetof(TSingleAtom, NC), static_cast<std::int8_t>(std::clamp(value, kMinCharge, kMaxCharge)));
}

std::int8_t TAtomArray::GetIzotopDifference(std::uint32_t index) const {
    return readAt<std::int8_t>(index, offsetof(TSingleAtom, IZ));
}
void TAtomArray::SetIzotopDifference(std::uint32_t index, std::int8_t value) { writeAt(index, offsetof(TSingleAtom, IZ), value); }

std::uint8_t TAtomArray::GetRadical(std::uint32_t index) const {
    // The radical shares its byte with the attachment-point bit, so the mask keeps that bit out of
    // the result.
    return readAt<std::uint8_t>(index, offsetof(TSingleAtom, RL)) & kRadicalBits;
}
void TAtomArray::SetRadical(std::uint32_t index, int value) {
    const std::uint8_t old = readAt<std::uint8_t>(index, offsetof(TSingleAtom, RL));
    const auto radical = static_cast<std::uint8_t>(std::clamp(value, 0, 2));
    writeAt(index, offsetof(TSingleAtom, RL), static_cast<std::uint8_t>(radical | (old & kAttachmentBit)));
}

bool TAtomArray::GetRC(std::uint32_t index) const {
    return (readAt<std::uint8_t>(index, offsetof(TSingleAtom, RL)) & kAttachmentBit) != 0;
}
void TAtomArray::SetRC(std::uint32_t index, bool value) {
    const std::uint8_t old = readAt<std::uint8_t>(index, offsetof(TSingleAtom, RL));
    // The other bits of the byte, the radical among them, stay as they were.
    const auto stored = static_cast<std::uint8_t>(value ? (old | kAttachmentBit) : (old & ~kAttachmentBit));
    writeAt(index, offsetof(TSingleAtom, RL), stored);
}

void TAtomArray::SetNB(std::uint32_t index, int value) {
    writeAt(index, offsetof(TSingleAtom, NB), static_cast<std::uint8_t>(std::clamp(value, 0, kMaxNeighbours)));
}

std::uint8_t TAtomArray::GetCurrValence(std::uint32_t index) const {
    return readAt<std::uint8_t>(index, offsetof(TSingleAtom, CurrValence));
}
void TAtomArray::SetCurrValence(std::uint32_t index, std::uint8_t value) {
    writeAt(index, offsetof(TSingleAtom, CurrValence), value);
}

std::uint8_t TAtomArray::GetSpecial(std::uint32_t index) const {
    return readAt<std::uint8_t>(index, offsetof(TSingleAtom, Special));
}
void TAtomArray::SetSpecial(std::uint32_t index, std::uint8_t value) { writeAt(index, offsetof(TSingleAtom, Special), value); }

std::uint8_t TAtomArray::GetStereo(std::uint32_t index) const {
    return readAt<std::uint8_t>(index, offsetof(TSingleAtom, AStereo));
}
void TAtomArray::SetStereo(std::uint32_t index, int value) {
    const std::uint8_t stored = value >= 0 && value <= 3 ? static_cast<std::uint8_t>(value) : 0;
    writeAt(index, offsetof(TSingleAtom, AStereo), stored);
}

std::uint16_t TAtomArray::GetEnumerator(std::uint32_t index) const {
    return readAt<std::uint16_t>(index, offsetof(TSingleAtom, AEnumerator));
}
void TAtomArray::SetEnumerator(std::uint32_t index, std::uint16_t value) {
    writeAt(index, offsetof(TSingleAtom, AEnumerator), value);
}

std::string TAtomArray::GetANum(std::uint32_t index) const { return atomLabel(GetData(index)); }
void TAtomArray::SetANum(std::uint32_t index, std::string_view value) {
    TSingleAtom atom = GetData(index);
    setAtomLabel(atom, value);
    PutData(index, atom);
}

void TAtomArray::SetAC(std::uint32_t index1, int index2, std::uint16_t value) {
    // Neighbours count from 1 and take two bytes, so number 3 lies four bytes into AC. The
    // neighbour count is not touched; a caller adding a neighbour sets NB as well.
    if (index2 < 1 || index2 > kMaxNeighbours) return;
    writeAt(index1, offsetof(TSingleAtom, AC) + (index2 - 1) * sizeof(std::uint16_t), value);
}

std::uint32_t TAtomArray::GetAFColor(std::uint32_t index) const {
    return readAt<std::uint32_t>(index, offsetof(TSingleAtom, AFColor));
}
void TAtomArray::SetAFColor(std::uint32_t index, std::uint32_t value) { writeAt(index, offsetof(TSingleAtom, AFColor), value); }
std::uint32_t TAtomArray::GetABColor(std::uint32_t index) const {
    return readAt<std::uint32_t>(index, offsetof(TSingleAtom, ABColor));
}
void TAtomArray::SetABColor(std::uint32_t index, std::uint32_t value) { writeAt(index, offsetof(TSingleAtom, ABColor), value); }

std::string TAtomArray::GetAtomName(std::uint32_t index) const {
    if (!IsValidIndex(index)) return {};
    // This test comes before the symbol look-up because a list atom still has a code in NA, which
    // would otherwise be shown as a plain element.
    if ((GetSpecial(index) & (kAtomListBit | kNotListBit)) != 0) return "L";
    return SymbolOfAtom(GetPeriodicPosition(index));
}

void TAtomArray::SetAtomName(std::uint32_t index, std::string_view value) {
    if (!IsValidIndex(index) || value.empty()) return;
    const int code = PositionOfAtom(value);
    // Valency, charge, isotope and label remain those of the former element, so a caller that
    // wants them to follow sets them itself.
    if (code != 0) SetPeriodicPosition(index, static_cast<std::uint8_t>(code));
}

float TAtomArray::GetAtomMass(std::uint32_t index) const {
    if (!IsValidIndex(index)) return 0;
    const int code = GetPeriodicPosition(index);
    const double average = MassOfAtom(code);
    // Written as a negated comparison, the test also turns away a mass that is not a number.
    if (code == 0 || !(average > 0)) return 0;
    const int difference = GetIzotopDifference(index);
    // The result is the average mass shifted by whole units, not an exact isotope mass: 12.011
    // with a difference of 1 gives 13.011. IsotopeMass gives the tabulated value.
    return static_cast<float>(difference == kNoIsotope ? average : average + difference);
}

void TAtomArray::SetAtomMass(std::uint32_t index, float value) {
    if (!IsValidIndex(index)) return;
    TSingleAtom atom = GetData(index);
    const double average = MassOfAtom(atom.NA);
    if (atom.NA == 0 || !(average > 0)) return;
    // Zero has to be caught before the subtraction, or for an average of 12.011 it would be stored
    // as a difference of -12.
    if (value == 0) {
        atom.IZ = kNoIsotope;
    } else if (const auto difference = platform::roundChecked<int>(double{value} - average);
               difference && *difference >= -127 && *difference <= 127) {
        // Mass 13 against an average of 12.011 differs by 0.989 and stores 1, so GetAtomMass then
        // returns 13.011. The lower limit of -127 keeps a computed difference from reading as
        // -128, no isotope. When the difference does not fit, IZ keeps its old value.
        atom.IZ = static_cast<std::int8_t>(*difference);
    }
    PutData(index, atom);
}

void TAtomArray::ClearFColor() {
    for (std::uint32_t k = 1; k <= MaxIndex(); ++k) SetAFColor(k, kNoColour);
}

void TAtomArray::ClearBColor() {
    for (std::uint32_t k = 1; k <= MaxIndex(); ++k) SetABColor(k, kNoColour);
}

// ---- class-level look-ups ----

std::string TAtomArray::SymbolOfAtom(int index) {
    return isAtomCode(index) ? std::string(elements()[index].Asym) : std::string();
}

int TAtomArray::PositionOfAtom(std::string_view Symbol) {
    if (Symbol.empty()) return 0;
    const auto& codes = codesBySymbol();
    // The symbol is upper-cased just as the keys were, so "Cl", "CL" and "cl" find the same code.
    const auto found = codes.find(upperCased(Symbol));
    return found == codes.end() ? 0 : found->second;
}

double TAtomArray::MassOfAtom(int index) { return isAtomCode(index) ? elements()[index].Amas : 0; }
int TAtomArray::ValencyOfAtom(int index) { return isAtomCode(index) ? elements()[index].Aval : 0; }
int TAtomArray::MaxValencyOfAtom(int index) { return isAtomCode(index) ? elements()[index].Mval : 0; }

double TAtomArray::MainIsotopeMass(int index) {
    if (!isAtomCode(index)) return 0;
    // The first isotope row of a code stands for its main isotope, so the order of the rows
    // matters here. A code without isotopes falls back to its average mass.
    const int row = elements()[index].Niz > 0 ? firstIsotopeRow(index) : 0;
    return row > 0 ? isotopes()[row].IMas : elements()[index].Amas;
}

double TAtomArray::IsotopeMass(int index, int difference) {
    if (!isAtomCode(index)) return 0;
    const double average = elements()[index].Amas;
    const double mass = difference == kNoIsotope ? average : average + difference;
    // The row search runs for "no isotope" as well, so the result can be an isotope's mass instead
    // of the average: 35.45 with a row at 34.97 returns 34.97. Without a row near enough the
    // computed mass is returned.
    const int row = isotopeRowNear(index, mass);
    return row > 0 ? isotopes()[row].IMas : mass;
}

double TAtomArray::IsotopeDistribution(int index, int difference) {
    if (!isAtomCode(index)) return 0;
    // -128 is not read as "no isotope" here: that mass is far from every isotope and gives 0.
    const int row = isotopeRowNear(index, elements()[index].Amas + difference);
    return row > 0 ? isotopes()[row].Abundance : 0;
}

// Returns a copy of the whole table, as does IsotopeProperties; a loop should hold one result
// instead of calling again for each atom.
TAtomProperties TAtomArray::AtomProperties() { return elements(); }
TIsotopeProperties TAtomArray::IsotopeProperties() { return isotopes(); }

bool TAtomArray::IsMetall(int Index) { return kMetals.contains(Index); }
bool TAtomArray::IsLightMetall(int Index) { return kLightMetals.contains(Index); }
bool TAtomArray::IsHeavyMetall(int Index) { return kHeavyMetals.contains(Index); }
bool TAtomArray::IsAlkalineOrEarthMetall(int Index) { return kAlkalineOrEarthMetals.contains(Index); }
bool TAtomArray::IsHalogen(int Index) { return kHalogens.contains(Index); }
bool TAtomArray::IsHetero(int Index) { return kHeteroatoms.contains(Index); }

void TAtomArray::AtomZero(TSingleAtom& value) {
    value.NA = 6;
    value.NV = 4;
    value.NC = 0;
    // GetAtomMass gives the average mass for 0 just as for kNoIsotope, but the two differ in
    // IsotopeDistribution.
    value.IZ = 0;
    value.RX = 0;
    value.RY = 0;
    value.RZ = 0;
    value.RL = 0;
    value.NB = 0;
    value.CurrValence = 0;
    value.Special = 0;
    value.AStereo = 0;
    value.AEnumerator = 0;
    value.FragIndex = 0;
    for (std::uint8_t& byte : value.ANum) byte = 0;  // no label
    value.AFColor = kNoColour;
    value.ABColor = kNoColour;
    for (std::uint8_t& code : value.AList) code = 0;
    value.GroupID = 0;
}

// Codes 1 to 103 stay, and the later blocks keep their inner order: 107 becomes 177, and 113
// becomes kAnyMetal + 2. Code 0 and those above 121 become kAnyAtom. Apply it once per record: a
// second pass would turn 177 into kAnyAtom.
void TAtomArray::RecalculateNA(TSingleAtom& SA) {
    const int code = SA.NA;
    int recoded;
    if (code >= 1 && code <= 103) recoded = code;
    else if (code == 104) recoded = kDeuterium;
    else if (code >= 105 && code <= 110) recoded = code - 105 + 175;
    else if (code >= 111 && code <= 114) recoded = code - 111 + kAnyMetal;
    else if (code >= 115 && code <= 120) recoded = code - 115 + kFirstRAtom;
    else if (code == 121) recoded = kPpAtom;
    else recoded = kAnyAtom;
    if (recoded != code) SA.NA = static_cast<std::uint8_t>(recoded);
}

}  // namespace core
