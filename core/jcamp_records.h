#pragma once
// What the program's two JCAMP-CS dialects (the block the file dialogs exchange and the molecule's
// own routines) do alike: the labels of the structure's tables, the fields of a table row, the
// element, mass number and configuration a row names, the bond rows with their marks in comments,
// and the coordinate raster. Where the dialects differ they say so (JcampDialect).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class TAtomArray;
class TBondArray;
struct TFormula;
struct TSingleAtom;

// The labels that carry the structure; every other label is each dialect's own affair.
enum class JcampLabel : std::uint8_t {
    AtomList,
    BondList,
    Charge,
    RasterFactor,
    Radical,
    StereoCentre,
    StereoPair,
    Raster,
    End,
    Other,
};

// The label of a line that holds "##": the text after the first "##" up to the next "=", upper-cased,
// each "_" a blank. Empty when no "=" follows.
std::string jcampLabelName(std::string_view line);
// The first of "ATOMLIST", "BONDLIST", "CHARGE", "XY RASTER FACTOR", "RADICAL", "STEREOCENTER",
// "STEREOPAIR" and "XY RASTER" that the name contains (the factor is tested before the table it
// names); End only for "END" itself, so that a "VENDOR" label ends nothing.
JcampLabel jcampLabelOf(std::string_view name);

// What the dialects read differently in a row: the element codes an atom row may name, whether a
// two-character symbol may be written in any case, and the bond type of each letter.
struct JcampDialect {
    int lastElementCode;
    bool symbolsInAnyCase;
    // The bond type of a row's letter, upper-cased; 0 for a letter of no type.
    int (*bondTypeOfLetter)(char letter);
};

// The fields of a table row with its comment cut, taken from the left: each is read at the start
// of the trimmed rest, which then loses everything up to its first blank.
class JcampRowFields {
public:
    explicit JcampRowFields(std::string_view row) : rest_(row) {}
    // The number the field starts with (ReadNumberAt), 0 for none.
    double number();
    // That number rounded, held to what a long holds.
    long whole();
    // The field when it is an integer as written, else nothing.
    std::optional<long> integer();
    void skip();
    // The next field as written; empty when none is left.
    std::string take() { return field(); }
    // What the fields taken leave, trimmed.
    std::string rest() const;

private:
    std::string field();
    std::string rest_;
};

// The element of an atom row: the first code up to the dialect's last whose two-character symbol
// the row holds as written, in capitals, or (where the dialect allows) in any case; else the first
// whose one-character symbol it holds as written; 0 when it names none.
int jcampElementOfRow(std::string_view row, const JcampDialect& dialect);

// A bond row: its two atoms, the fields after them (the first character of which is the letter),
// the type of that letter and the type after the marks of its comment (jcampBondType), and whether
// it carries a wedge mark.
struct JcampBondRow {
    long first = 0, second = 0;
    std::string letter;
    int letterType = 0;
    int type = 0;
    bool wedgeMarked = false;
};
// `row` with its comment cut, `asRead` the line as read.
JcampBondRow jcampBondRow(std::string_view row, std::string_view asRead, const JcampDialect& dialect);

// The configuration a stereocentre or stereo pair row gives by its letters (R and S, E and Z): 1
// when it holds `first` alone, 2 `second` alone, 3 both, 0 neither.
int jcampConfiguration(std::string_view row, char first, char second);

// The type a bond row's comment gives in place of `type`, its letter's: a number from 5 to 12 after
// "$$" (5 aromatic, 6 up, 7 down, 8 either, 9 to 12 coordination), then "$$EITHER", "$$UP" and
// "$$DOWN", the last present winning. `row` is the line as read, comment and all.
int jcampBondType(std::string_view row, int type);
// Whether the row carries "$$UP" or "$$DOWN": a block with one has its wedges drawn, not to be
// taken from its z coordinates.
bool jcampWedgeMarked(std::string_view row);

// The mass number after the "^" at `caret`: its digits only, so that "^168Er" is not taken for an
// exponent. 0 when none follows; -1 when the digits run on into a fraction ("^20.5"), which no
// writer gives and which could not be written back.
long jcampMassNumber(std::string_view row, std::size_t caret);
// Whether the isotope-and-symbol field of an atom row (its second field) is the element's symbol,
// after a "^" and the mass number, as a writer gives it, or in capitals; in any case where the
// dialect allows it. "Qq" names no element though its first letter is one.
bool jcampSymbolFieldNames(std::string_view field, int element, bool anyCase);
// A row's hydrogen count: 0 when the row names none; nothing when its field is no count ("x", -1);
// a count past kLargestHydrogenCount is held to it.
inline constexpr long kLargestHydrogenCount = 1000000;
std::optional<long> jcampHydrogenCount(std::string_view field);
// The valency of an atom whose row names `hydrogens` and whose bonds use `bondValence` (as the
// writer counted them: an aromatic bond by the order of a Kekule structure), by the model's one rule
// (valencyGiving); a count of 15 names none, as NV 15 does. Nothing where no valency up to
// kMaxValency gives them.
std::optional<int> jcampValency(const TSingleAtom& atom, int bondValence, long hydrogens);
// The radical values a writer gives: 1 a doublet, 2 a biradical, 4 an attachment point, 5 and 6
// the two together.
bool isJcampRadicalValue(long value);

// "##MOLFORM= " and each element of the formula in its order: the symbol, the count when above 1 and
// a blank. Empty for a formula without elements.
std::string jcampFormulaRecord(const TFormula& formula);

// ---- the coordinate raster ----

// "##MAX_RASTER=", "##XY_RASTER_FACTOR=" with the drawing units of one raster unit, "##XY_RASTER=",
// and one row per atom: x and y on 30000 units over the larger side of the drawing (y upward), z on
// the same scale (the units widened where a z would reach half of kFarthestRasterValue), and 1 or
// -1 after the far end of an up or down wedge (the last such bond decides).
std::vector<std::string> jcampRasterRecords(const TAtomArray& atoms, const TBondArray& bonds);

// No drawing, and no raster of one, reaches this far from its origin: a coordinate beyond it would,
// rescaled or written again, put the other atoms of its drawing on one point.
inline constexpr double kFarthestRasterValue = 1e9;
// Whether the drawing, every coordinate times the factor, is one the raster records write and read
// back: no coordinate beyond kFarthestRasterValue, nor a side of the drawing longer (NaN is neither).
bool jcampRasterHolds(const TAtomArray& atoms, double factor);

struct JcampRasterRow {
    long atom = 0;
    double x = 0, y = 0, z = 0;  // as the model holds them: y downward
    // Empty when x, y and z are numbers a drawing may hold; else what is wrong with them.
    std::string fault;
};
// A raster row with its comment cut: the atom number, then x, y and z (0 where missing).
JcampRasterRow jcampRasterRow(std::string_view row);
// The value of a raster factor label's line (the text after its "=", comment cut): nothing when
// empty; a fault when it is not a number or below 0.
struct JcampRasterFactor {
    std::optional<double> factor;
    std::string fault;
};
JcampRasterFactor jcampRasterFactor(std::string_view value);
// Raster units to drawing units: every coordinate times the factor. False, nothing changed, where
// the drawing would no longer be one the raster holds (jcampRasterHolds).
bool scaleJcampRaster(TAtomArray& atoms, double factor);

}  // namespace core
