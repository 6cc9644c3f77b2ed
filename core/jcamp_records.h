#pragma once
// What the program's two JCAMP-CS dialects (the block the file dialogs exchange and the molecule's
// own routines) do alike: the labels of the structure's tables, the bond marks in comments, the
// mass number of an atom row and the coordinate raster.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class TAtomArray;
class TBondArray;
struct TFormula;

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

// The type a bond row's comment gives in place of `type`, its letter's: a number from 5 to 12 after
// "$$" (5 aromatic, 6 up, 7 down, 8 either, 9 to 12 coordination), then "$$EITHER", "$$UP" and
// "$$DOWN", the last present winning. `row` is the line as read, comment and all.
int jcampBondType(std::string_view row, int type);
// Whether the row carries "$$UP" or "$$DOWN": a block with one has its wedges drawn, not to be
// taken from its z coordinates.
bool jcampWedgeMarked(std::string_view row);

// The mass number after the "^" at `caret`: its digits only, so that "^168Er" is not taken for an
// exponent. 0 when none follows.
long jcampMassNumber(std::string_view row, std::size_t caret);

// "##MOLFORM= " and each element of the formula in its order: the symbol, the count when above 1 and
// a blank. Empty for a formula without elements.
std::string jcampFormulaRecord(const TFormula& formula);

// ---- the coordinate raster ----

// "##MAX_RASTER=", "##XY_RASTER_FACTOR=" with the drawing units of one raster unit, "##XY_RASTER=",
// and one row per atom: x and y on 30000 units over the larger side of the drawing (y upward), z on
// the same scale, and 1 or -1 after the far end of an up or down wedge (the last such bond decides).
std::vector<std::string> jcampRasterRecords(const TAtomArray& atoms, const TBondArray& bonds);

struct JcampRasterRow {
    long atom = 0;
    double x = 0, y = 0, z = 0;  // as the model holds them: y downward
};
// A raster row with its comment cut: the atom number, then x, y and z (0 where missing).
JcampRasterRow jcampRasterRow(std::string_view row);
// Raster units to drawing units: every coordinate times the factor.
void scaleJcampRaster(TAtomArray& atoms, double factor);

}  // namespace core
