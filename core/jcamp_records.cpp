/*
 * Reads the text rows of JCAMP structure tables and writes their raster and formula records.
 * JcampRowFields walks a row field by field for the readers of bond and raster rows. When writing,
 * the drawing is scaled so that its larger side normally spans 30000 units, and the factor record
 * carries the way back; scaleJcampRaster applies such a factor to atoms. Input that cannot be used
 * is reported through an empty optional, a special number or a fault text.
 */
#include "core/jcamp_records.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "core/atom_array.h"
#include "core/bond_array.h"
#include "core/chem_codes.h"
#include "core/common.h"
#include "core/formula.h"
#include "core/implicit_hydrogens.h"
#include "core/text_fields.h"
#include "platform/numeric.h"

namespace core {

using namespace chem;

namespace {

// Must match the number spelled out in the MAX_RASTER record.
constexpr double kRaster = 30000;

// The smallest and the largest value of each axis.
struct Bounds {
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
};
Bounds boundsOf(const TAtomArray& atoms, double factor) {
    Bounds bounds;
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) {
        const double values[3] = {atoms.GetXCoor(a) * factor, atoms.GetYCoor(a) * factor, atoms.GetZCoor(a) * factor};
        for (int axis = 0; axis < 3; ++axis) {
            // The first atom sets both ends; starting from the zeros would stretch the box to the
            // origin. With no atoms the zeros stay and the side is 0.
            bounds.low[axis] = a == 1 ? values[axis] : std::min(bounds.low[axis], values[axis]);
            bounds.high[axis] = a == 1 ? values[axis] : std::max(bounds.high[axis], values[axis]);
        }
    }
    return bounds;
}

// The larger side of the drawing.
double sideOf(const Bounds& bounds) { return std::max(bounds.high[0] - bounds.low[0], bounds.high[1] - bounds.low[1]); }

}  // namespace

std::string JcampRowFields::field() {
    TrimBlanks(rest_);
    const std::size_t blank = rest_.find(' ');
    std::string taken = rest_.substr(0, blank);
    rest_ = blank == std::string::npos ? std::string() : rest_.substr(blank);
    return taken;
}

// The number is read without being consumed; skip() then drops the whole field, so characters
// behind the digits do not shift later fields.
double JcampRowFields::number() {
    TrimBlanks(rest_);
    const double value = ReadNumberAt(rest_, 1);
    skip();
    return value;
}

long JcampRowFields::whole() { return platform::roundClamped<long>(number()); }

std::optional<long> JcampRowFields::integer() { return parseInteger(field()); }

void JcampRowFields::skip() { field(); }

std::string JcampRowFields::rest() const {
    std::string rest = rest_;
    TrimBlanks(rest);
    return rest;
}

int jcampElementOfRow(std::string_view row, const JcampDialect& dialect) {
    // Without symbolsInAnyCase this is the row itself, so CL is still found as Cl, but cl is not.
    const std::string capitals = dialect.symbolsInAnyCase ? upperAscii(row) : std::string(row);
    for (int code = 1; code <= dialect.lastElementCode; ++code) {
        const std::string symbol = TAtomArray::SymbolOfAtom(code);
        if (symbol.size() == 2 &&
            (row.find(symbol) != std::string_view::npos || capitals.find(upperAscii(symbol)) != std::string::npos))
            return code;
    }
    // One-letter symbols wait for a second pass, because Cl also contains C, and they must match
    // in case. Within a pass the lowest matching code wins.
    for (int code = 1; code <= dialect.lastElementCode; ++code) {
        const std::string symbol = TAtomArray::SymbolOfAtom(code);
        if (symbol.size() == 1 && row.find(symbol) != std::string_view::npos) return code;
    }
    return 0;
}

JcampBondRow jcampBondRow(std::string_view row, std::string_view asRead, const JcampDialect& dialect) {
    JcampRowFields fields(row);
    JcampBondRow bond;
    bond.first = fields.whole();
    bond.second = fields.whole();
    bond.letter = fields.rest();
    bond.letterType = bond.letter.empty() ? 0 : dialect.bondTypeOfLetter(upperAscii(bond.letter.substr(0, 1))[0]);
    bond.type = jcampBondType(asRead, bond.letterType);
    bond.wedgeMarked = jcampWedgeMarked(asRead);
    return bond;
}

int jcampConfiguration(std::string_view row, char first, char second) {
    const bool one = row.find(first) != std::string_view::npos, other = row.find(second) != std::string_view::npos;
    return one && other ? 3 : one ? 1 : other ? 2 : 0;
}

// Takes the text between ## and the next =, so "##XY_RASTER= " gives XY RASTER; a line lacking
// either gives an empty name.
std::string jcampLabelName(std::string_view line) {
    const std::size_t hashes = line.find("##");
    if (hashes == std::string_view::npos) return {};
    const std::size_t start = hashes + 2, equals = line.find('=', start);
    if (equals == std::string_view::npos) return {};
    std::string name = upperAscii(line.substr(start, equals - start));
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

JcampLabel jcampLabelOf(std::string_view name) {
    struct Entry {
        std::string_view text;
        JcampLabel label;
    };
    // Order matters: an entry matches any name that contains it, so XY RASTER must follow XY
    // RASTER FACTOR, which it is part of.
    static constexpr std::array<Entry, 8> kTables = {{
        {"ATOMLIST", JcampLabel::AtomList},
        {"BONDLIST", JcampLabel::BondList},
        {"CHARGE", JcampLabel::Charge},
        {"XY RASTER FACTOR", JcampLabel::RasterFactor},
        {"RADICAL", JcampLabel::Radical},
        {"STEREOCENTER", JcampLabel::StereoCentre},
        {"STEREOPAIR", JcampLabel::StereoPair},
        {"XY RASTER", JcampLabel::Raster},
    }};
    for (const Entry& entry : kTables)
        if (name.find(entry.text) != std::string_view::npos) return entry.label;
    std::string trimmed(name);
    TrimBlanks(trimmed);
    // END must be the whole name, since a search would also hit longer names that contain it.
    return trimmed == "END" ? JcampLabel::End : JcampLabel::Other;
}

// A number from 5 to 12 after the first $$ replaces the given type, 9 to 12 all giving a
// coordination bond. The words are tested afterwards and win over it, a later test over an earlier
// one: DOWN over UP over EITHER.
int jcampBondType(std::string_view row, int type) {
    if (const std::size_t comment = row.find("$$"); comment != std::string_view::npos) {
        std::string after(row.substr(comment + 2));
        TrimBlanks(after);
        if (const auto code = parseInteger(after); code && *code >= 5 && *code <= 12)
            type = *code == 5   ? kAromaticBond
                   : *code == 6 ? kWedgeUp
                   : *code == 7 ? kWedgeDown
                   : *code == 8 ? kEitherBond
                                : kCoordinationBond;
    }
    if (row.find("$$EITHER") != std::string_view::npos) type = kEitherBond;
    if (row.find("$$UP") != std::string_view::npos) type = kWedgeUp;
    if (row.find("$$DOWN") != std::string_view::npos) type = kWedgeDown;
    return type;
}

// Only the words count; the codes 6 and 7 set a wedge type without making the bond marked.
bool jcampWedgeMarked(std::string_view row) {
    return row.find("$$UP") != std::string_view::npos || row.find("$$DOWN") != std::string_view::npos;
}

// ^13C gives 13, ^13.5C gives -1 and a caret without digits gives 0. caret must lie within row, or
// substr raises out_of_range.
long jcampMassNumber(std::string_view row, std::size_t caret) {
    std::size_t end = caret + 1;
    while (end < row.size() && row[end] >= '0' && row[end] <= '9') ++end;
    if (end < row.size() && row[end] == '.' && end + 1 < row.size() && row[end + 1] >= '0' && row[end + 1] <= '9') return -1;
    double value = 0;
    const std::string_view digits = row.substr(caret + 1, end - caret - 1);
    const auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc()) return 0;
    return platform::roundClamped<long>(value);
}

// Compares the whole field after an optional ^ and mass: for Cl, both Cl and ^35CL match in any
// dialect, cl and cL only with anyCase.
bool jcampSymbolFieldNames(std::string_view field, int element, bool anyCase) {
    if (field.starts_with("^")) {
        field.remove_prefix(1);
        while (!field.empty() && field.front() >= '0' && field.front() <= '9') field.remove_prefix(1);
    }
    const std::string symbol = TAtomArray::SymbolOfAtom(element);
    if (field.size() != symbol.size()) return false;
    bool asWritten = true, inCapitals = true, inAnyCase = true;
    for (std::size_t k = 0; k < field.size(); ++k) {
        const auto a = static_cast<unsigned char>(field[k]), b = static_cast<unsigned char>(symbol[k]);
        asWritten = asWritten && a == b;
        inCapitals = inCapitals && a == std::toupper(b);
        inAnyCase = inAnyCase && std::toupper(a) == std::toupper(b);
    }
    return asWritten || inCapitals || (anyCase && inAnyCase);
}

std::optional<long> jcampHydrogenCount(std::string_view field) {
    if (field.empty()) return 0;
    if (field.front() == '+') field.remove_prefix(1);
    if (field.empty() || field.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // Any count past a valency's range is read alike; held where no sum can overflow.
    const std::size_t digits = field.find_first_not_of('0');
    // Leading zeros do not count towards the length: 0000000012 has 2 digits left and is parsed,
    // while 8 or more digits give the cap unparsed.
    if (digits != std::string_view::npos && field.size() - digits > 7) return kLargestHydrogenCount;
    return std::min(parseInteger(field).value_or(0), kLargestHydrogenCount);
}

// The marker for no implicit hydrogens counts as 0 on the way in; as a valency on the way out it
// is exempt from the kMaxValency limit.
std::optional<int> jcampValency(const TSingleAtom& atom, int bondValence, long hydrogens) {
    if (hydrogens == kNoImplicitHydrogens) hydrogens = 0;
    if (hydrogens > kMaxValency) return std::nullopt;
    const std::optional<int> valency = valencyGiving(atom, bondValence, static_cast<int>(hydrogens));
    if (valency && *valency > kMaxValency && *valency != kNoImplicitHydrogens) return std::nullopt;
    return valency;
}

bool isJcampRadicalValue(long value) { return value == 1 || value == 2 || value == 4 || value == 5 || value == 6; }

// A count of 1 is left out: two C, six H and one O give "##MOLFORM= C2 H6 O ", blank included.
std::string jcampFormulaRecord(const TFormula& formula) {
    if (formula.ND == 0) return {};
    std::string record = "##MOLFORM= ";
    for (std::size_t k = 0; k < formula.ND; ++k) {
        record += TAtomArray::SymbolOfAtom(formula.EList[k]);
        if (formula.ENumber[k] > 1) record += std::to_string(formula.ENumber[k]);
        record += ' ';
    }
    return record;
}

std::vector<std::string> jcampRasterRecords(const TAtomArray& atoms, const TBondArray& bonds) {
    const std::uint32_t atomCount = atoms.NAtoms();
    const Bounds bounds = boundsOf(atoms, 1.0);
    const double xmin = bounds.low[0], ymin = bounds.low[1];
    double extent = sideOf(bounds);
    // A drawing beyond any reader's raster is no drawing: its raster is taken as one unit a unit.
    if (!(extent > 0 && extent <= kFarthestRasterValue)) extent = 1.0;
    // A z far from a small drawing widens the raster's units, so that its row stays within half of
    // what a reader takes.
    const double depth = std::max(std::fabs(bounds.low[2]), std::fabs(bounds.high[2]));
    if (depth <= kFarthestRasterValue) extent = std::max(extent, 2 * depth * kRaster / kFarthestRasterValue);
    // Indexed by atom number, so slot 0 stays unused. The mark belongs to the atom at a wedge's
    // second end; where several wedges end at one atom, the last bond decides.
    std::vector<int> depthMark(std::size_t{atomCount} + 1, 0);
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const int type = bonds.GetBondType(b);
        const std::uint32_t end = bonds.GetAtomNumber(b, 2);
        if (isWedge(type) && validAtom(end, atomCount)) depthMark[end] = type == kWedgeUp ? 1 : -1;
    }
    // In a drawing 15 wide, an atom 3 from the left edge lands at 3 * 30000 / 15 = 6000, and the
    // written factor 15 / 30000 = 0.0005 turns it back into 3.
    const auto raster = [extent](double value) { return platform::roundClamped<long long>(value * kRaster / extent); };
    std::vector<std::string> records = {"##MAX_RASTER= 30000",
                                        "##XY_RASTER_FACTOR= " + fixedDecimals(extent / kRaster, 7).value_or("0"),
                                        "##XY_RASTER= ", "$$  AN     X     Y     Z"};
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        // x and y are measured from the drawing's lowest values and y is turned over; z is not
        // shifted, so it may be negative.
        std::string row = wordField(a, 6) + wordField(raster(atoms.GetXCoor(a) - xmin), 6) +
                          wordField(static_cast<long long>(kRaster) - raster(atoms.GetYCoor(a) - ymin), 6) +
                          wordField(raster(atoms.GetZCoor(a)), 6);
        if (depthMark[a] != 0) row += wordField(depthMark[a], 6);
        records.push_back(std::move(row));
    }
    return records;
}

// Missing coordinates keep the values the result starts with, and fields after z, such as a depth
// mark, are not read. The first bad coordinate ends the reading with a fault text.
JcampRasterRow jcampRasterRow(std::string_view row) {
    JcampRowFields fields(row);
    JcampRasterRow result;
    result.atom = fields.whole();
    for (double* value : {&result.x, &result.y, &result.z}) {
        const std::string text = fields.take();
        if (text.empty()) continue;
        const std::optional<double> number = parseDecimal(text);
        const char* axis = value == &result.x ? "x" : value == &result.y ? "y" : "z";
        if (!number) {
            result.fault = std::string("the raster's ") + axis + " \"" + text + "\" is not a number";
            break;
        }
        if (std::fabs(*number) > kFarthestRasterValue) {
            result.fault = std::string("the raster's ") + axis + " " + text + " lies beyond any drawing";
            break;
        }
        *value = *number;
    }
    // Undoes the writer's turned y up to a shift: raster y 30000 and 24000 become -30000 and
    // -24000, so the second atom is again 6000 higher.
    result.y = -result.y;
    return result;
}

JcampRasterFactor jcampRasterFactor(std::string_view value) {
    std::string text(value);
    TrimBlanks(text);
    if (text.empty()) return {};
    const std::optional<double> factor = parseDecimal(text);
    if (!factor) return {std::nullopt, "the raster factor \"" + text + "\" is not a number"};
    // A negative factor would mirror the drawing, and the writer writes none.
    if (*factor < 0) return {std::nullopt, "the raster factor \"" + text + "\" is below 0"};
    return {factor, {}};
}

// The negated comparison makes a NaN fail too. The side needs its own test, since two atoms within
// the limit on opposite sides can lie up to twice the limit apart.
bool jcampRasterHolds(const TAtomArray& atoms, double factor) {
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a)
        for (const double value : {atoms.GetXCoor(a), atoms.GetYCoor(a), atoms.GetZCoor(a)})
            if (!(std::fabs(value * factor) <= kFarthestRasterValue)) return false;
    return sideOf(boundsOf(atoms, factor)) <= kFarthestRasterValue;
}

// All atoms are tested before the first is changed, so a refused factor leaves the coordinates
// untouched.
bool scaleJcampRaster(TAtomArray& atoms, double factor) {
    if (!jcampRasterHolds(atoms, factor)) return false;
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) {
        atoms.SetXCoor(a, atoms.GetXCoor(a) * factor);
        atoms.SetYCoor(a, atoms.GetYCoor(a) * factor);
        atoms.SetZCoor(a, atoms.GetZCoor(a) * factor);
    }
    return true;
}

}  // namespace core
