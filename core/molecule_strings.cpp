/*
 * Turns a molecule into fixed-width text and back, in decimal coordinate strings and hexadecimal
 * compact strings. The writers scale the drawing to its bounding box and pass most values through
 * one width-checked append; a value that fails that check yields an empty string. Two layout
 * constants drive one shared compact reader and one shared compact writer. Both compact loaders
 * report bad text by returning false, while the coordinate setter raises a conversion error.
 * Offsets follow purely from the counts and field widths, so reader and writer must change
 * together.
 */
#include "core/molecule.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "platform/errors.h"
#include "platform/numeric.h"

namespace core {

using namespace chem;

namespace {

// A number written with zeros in front up to width digits, in base 10 or 16 (upper-case digits).
std::string digits(std::uint32_t value, int width, int base = 10) {
    // Sixteen characters hold any 32-bit value in the two bases used, ten digits in base 10 and
    // eight in base 16, so the conversion error needs no test.
    char buffer[16];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    std::string text(buffer, end);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Padding only lengthens the text. A value wider than width comes out whole and would shift
    // every later field, which is why callers needing an exact width go through appendFixed.
    if (static_cast<int>(text.size()) < width) text.insert(0, std::size_t(width) - text.size(), '0');
    return text;
}

// Appends value in exactly width digits; false when it does not fit (the caller refuses the form).
bool appendFixed(std::string& out, std::int64_t value, int width, int base = 10) {
    if (value < 0) return false;
    // limit becomes base to the power of width: two hex digits give 256, so 255 is written as FF
    // and 256 is refused. The check also makes the narrowing cast below lossless for the widths
    // used here.
    std::int64_t limit = 1;
    for (int i = 0; i < width; ++i) limit *= base;
    if (value >= limit) return false;
    out += digits(static_cast<std::uint32_t>(value), width, base);
    return true;
}

// The field of text at [position, position + width) as an unsigned number in base; nothing when
// it holds anything but digits of that base (signs and blanks included).
std::optional<std::uint32_t> field(std::string_view text, std::size_t position, std::size_t width, int base = 10) {
    // position is compared first so that the subtraction cannot wrap around. A field running past
    // the end of the text is refused, not shortened.
    if (position > text.size() || width > text.size() - position || width == 0) return std::nullopt;
    const char* first = text.data() + position;
    const char* last = first + width;
    if (!std::all_of(first, last, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, base);
    // A hex letter in a decimal field passes the character test but stops from_chars early: "1A"
    // in base 10 ends after the 1, and end != last refuses it.
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

// An atom-free drawing leaves all four bounds at 0. The larger side serves as the common divisor
// wherever both axes must shrink by the same factor.
struct Extent {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
    double larger() const { return std::max(height(), width()); }
};

// The bounding box of all atoms; nothing when a coordinate is not finite.
std::optional<Extent> extentOf(const TAtomArray& atoms) {
    Extent box;
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) {
        const double x = atoms.GetXCoor(a), y = atoms.GetYCoor(a);
        if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
        // The first atom sets all four bounds. Starting from the zero defaults would stretch the
        // box to the origin for a drawing that lies away from it.
        if (a == 1) {
            box = {x, x, y, y};
            continue;
        }
        box.minX = std::min(box.minX, x);
        box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y);
        box.maxY = std::max(box.maxY, y);
    }
    return box;
}

// round((value - origin) x top / span), or 0 for a span of 0; halves to even.
std::optional<std::int64_t> scaled(double value, double origin, double top, double span) {
    // A single atom, or atoms that all coincide, have a span of 0; returning 0 here avoids
    // dividing by it. Otherwise, with value 3, origin 1, top 255 and span 4, the quotient 127.5
    // rounds to 128.
    if (span == 0) return 0;
    return platform::roundChecked<std::int64_t>((value - origin) * top / span);
}

// The two characters of an atom's symbol in the compact strings: "_C", "Cl"; nothing for a code
// without a symbol or with one of three characters.
std::optional<std::string> compactSymbol(std::uint8_t code) {
    const std::string symbol = TAtomArray::SymbolOfAtom(code);
    if (symbol.size() == 1) return "_" + symbol;
    if (symbol.size() == 2) return symbol;
    return std::nullopt;
}

// A charge as the compact strings' digit NC + 8, held to what one hex digit holds (-8..7): a charge
// of +8 must not come back as -8.
std::uint32_t chargeDigit(std::int8_t charge) { return static_cast<std::uint32_t>(std::clamp(charge + 8, 0, 15)); }

// List positions count from 1. The search is linear and runs once per atom when a list is given to
// GetCoordinatesString.
bool listed(const TListar& list, std::uint32_t atom) {
    for (std::uint32_t i = 1; i <= list.MaxIndex(); ++i)
        if (list.GetData(i) == atom) return true;
    return false;
}

// substr throws when position lies beyond the end, so a field that is missing altogether is
// reported as an empty piece. A field cut short is reported with the characters that remain.
[[noreturn]] void notAnInteger(std::string_view text, std::size_t position, std::size_t width) {
    const std::string_view piece = position < text.size() ? text.substr(position, width) : std::string_view();
    throw platform::EConvertError(platform::formatMessage("'%s' is not a valid integer value", {std::string(piece)}));
}

// The throwing counterpart of field, used by setCoordinatesString; the compact readers test the
// optional themselves and return false instead.
std::uint32_t decimalField(std::string_view text, std::size_t position, std::size_t width) {
    const std::optional<std::uint32_t> value = field(text, position, width);
    if (!value) notAnInteger(text, position, width);
    return *value;
}

// What the compact-string reader and writer need to know of its two forms.
struct CompactLayout {
    std::size_t atomWidth;        // characters per atom
    std::size_t coordinateWidth;  // hex digits per coordinate
    std::size_t bondTypeWidth;    // hex digits of the bond type
    // The round trip keeps the shape but not the original size or origin: the full form writes up
    // to 65500 and reads it back as 10, while the short form reads its 0 to 255 unchanged.
    double coordinateDivisor;     // read: a coordinate is the written number over this
    double coordinateTop;         // written: the larger side of the drawing spans 0 to this
    bool full;                    // valency and radical digits follow the charge
};

// The atom width must equal the sum of its fields: symbol 2, charge 1 and two coordinates of 2
// make 7. The full form has symbol 2, charge 1, valency 1, radical 1 and two coordinates of 4,
// which makes 13.
constexpr CompactLayout kCompact{7, 2, 1, 1.0, 255, false};
constexpr CompactLayout kFullCompact{13, 4, 2, 6550.0, 65500, true};

// Both compact readers: the atoms, then (when more than one character remains) the bonds.
bool loadCompact(TSimpleMolecule& mol, std::string_view data, const CompactLayout& layout) {
    const std::optional<std::uint32_t> atomCount = field(data, 0, 2, 16);
    // This one length check covers all atom records, so the substr calls in the loop stay in range
    // and data.size() - at cannot wrap around afterwards.
    if (!atomCount || data.size() < layout.atomWidth * *atomCount + 2) return false;
    std::size_t at = 2;
    for (std::uint32_t a = 1; a <= *atomCount; ++a, at += layout.atomWidth) {
        TSingleAtom atom{};
        TAtomArray::AtomZero(atom);
        std::string_view symbol = data.substr(at, 2);
        // Undoes the padding of compactSymbol: "_C" is looked up as "C", while "Cl" stays as it
        // is.
        if (symbol.front() == '_') symbol.remove_prefix(1);
        const int code = TAtomArray::PositionOfAtom(symbol);
        const std::optional<std::uint32_t> charge = field(data, at + 2, 1, 16);
        if (code == 0 || !charge) return false;
        atom.NA = static_cast<std::uint8_t>(code);
        // The inverse of chargeDigit: 8 is neutral, 7 gives -1 and F gives +7.
        atom.NC = static_cast<std::int8_t>(static_cast<int>(*charge) - 8);
        std::size_t coordinatesAt = at + 3;
        if (layout.full) {
            const std::optional<std::uint32_t> valency = field(data, at + 3, 1, 16);
            const std::optional<std::uint32_t> radical = field(data, at + 4, 1, 16);
            if (!valency || !radical) return false;
            atom.NV = static_cast<std::uint8_t>(*valency);
            // Any radical digit above 1 is stored as 1, so reading keeps only whether there is a
            // radical.
            atom.RL = *radical > 1 ? 1 : static_cast<std::uint8_t>(*radical);
            coordinatesAt = at + 5;
        } else {
            // The short form has no valency digit, so the value comes from the element's table
            // entry.
            atom.NV = static_cast<std::uint8_t>(TAtomArray::ValencyOfAtom(code));
        }
        const std::optional<std::uint32_t> x = field(data, coordinatesAt, layout.coordinateWidth, 16);
        const std::optional<std::uint32_t> y = field(data, coordinatesAt + layout.coordinateWidth, layout.coordinateWidth, 16);
        if (!x || !y) return false;
        atom.RX = *x / layout.coordinateDivisor;
        atom.RY = *y / layout.coordinateDivisor;
        // Atoms enter the molecule as they are read, so a failure further on leaves it partly
        // filled; loadCompactOrEmpty clears it again.
        mol.atoms().Append(&atom, 1);
    }
    // A single leftover character is ignored; two or more must begin with a bond count. Text that
    // stops after its atoms is therefore accepted as a molecule without bonds.
    if (data.size() - at > 1) {
        const std::optional<std::uint32_t> bondCount = field(data, at, 2, 16);
        // Four digits hold the two atom numbers, so a bond takes 5 characters in the short form
        // and 6 in the full one.
        const std::size_t bondWidth = layout.bondTypeWidth + 4;
        if (!bondCount || data.size() < at + 2 + bondWidth * *bondCount) return false;
        at += 2;
        for (std::uint32_t b = 1; b <= *bondCount; ++b, at += bondWidth) {
            const std::optional<std::uint32_t> type = field(data, at, layout.bondTypeWidth, 16);
            const std::optional<std::uint32_t> first = field(data, at + layout.bondTypeWidth, 2, 16);
            const std::optional<std::uint32_t> second = field(data, at + layout.bondTypeWidth + 2, 2, 16);
            if (!type || !first || !second || !validAtom(*first, *atomCount) || !validAtom(*second, *atomCount)) return false;
            mol.appendBond(*first, *second, static_cast<int>(*type));
        }
    }
    return true;
}

// Both compact writers: an empty string where a value does not fit its field.
std::string writeCompact(const TAtomArray& atoms, const TBondArray& bonds, const CompactLayout& layout) {
    const std::uint32_t atomCount = atoms.NAtoms(), bondCount = bonds.NBonds();
    // The empty molecule has no bond count. The reader accepts this, since nothing remains after
    // the atom count.
    if (atomCount == 0) return "00";
    std::string out;
    if (!appendFixed(out, atomCount, 2, 16)) return {};
    const std::optional<Extent> box = extentOf(atoms);
    if (!box) return {};
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        const TSingleAtom atom = atoms.GetData(a);
        const std::optional<std::string> symbol = compactSymbol(atom.NA);
        if (!symbol) return {};
        out += *symbol;
        out += digits(chargeDigit(atom.NC), 1, 16);
        if (layout.full) {
            if (!appendFixed(out, atom.NV, 1, 16)) return {};
            out += digits(atoms.GetRadical(a), 1, 16);
        }
        // Both axes are divided by the larger side, which keeps the proportions. In the short
        // form, a box 4 wide and 2 high has x reaching 255 (FF) and y reaching 127.5, rounded to
        // 128 (80).
        const std::optional<std::int64_t> x =
            box->width() == 0 ? 0 : scaled(atom.RX, box->minX, layout.coordinateTop, box->larger());
        const std::optional<std::int64_t> y =
            box->height() == 0 ? 0 : scaled(atom.RY, box->minY, layout.coordinateTop, box->larger());
        if (!x || !y || !appendFixed(out, *x, static_cast<int>(layout.coordinateWidth), 16) ||
            !appendFixed(out, *y, static_cast<int>(layout.coordinateWidth), 16))
            return {};
    }
    if (!appendFixed(out, bondCount, 2, 16)) return {};
    for (std::uint32_t b = 1; b <= bondCount; ++b) {
        const TSingleBond bond = bonds.GetData(b);
        // Without a fresh connection table the ends are not known to be valid: a reader would refuse them.
        if (!validAtom(bond.AT[0], atomCount) || !validAtom(bond.AT[1], atomCount)) return {};
        // The type must fit its field as well: the short form holds types up to 15 and the full
        // form up to 255.
        if (!appendFixed(out, bond.TB, static_cast<int>(layout.bondTypeWidth), 16) || !appendFixed(out, bond.AT[0], 2, 16) ||
            !appendFixed(out, bond.AT[1], 2, 16))
            return {};
    }
    return out;
}

// Both compact-string loaders' surface: a text that does not read leaves the molecule empty and
// gives false. loadCompact checks every field and bond end itself and raises nothing.
bool loadCompactOrEmpty(TSimpleMolecule& mol, std::string_view data, const CompactLayout& layout) {
    // Text too short for an atom count returns before MoleculeZero, so the molecule keeps what it
    // held.
    if (data.size() <= 1) return false;
    mol.MoleculeZero();
    if (loadCompact(mol, data, layout)) {
        // The derived data is computed only once all atoms and bonds are in place.
        mol.DefineConn();
        mol.DetermineFormula();
        return true;
    }
    mol.MoleculeZero();
    return false;
}

}  // namespace

// ---- coordinate strings ----

std::string TSimpleMolecule::GetCoordinatesString(const TListar* List) {
    // Both calls come before the counts are taken, so the text describes the atoms and bonds as
    // these calls leave them. For a carbon at (0, 0) bonded to an oxygen at (1.5, 0), with no
    // list, the result is 02 A00000000 E99990000 01 0102, written without the spaces.
    DefineConn();
    DetermineFormula();
    const std::uint32_t atomCount = FAtom.NAtoms(), bondCount = FBond.NBonds();
    if (atomCount == 0) return "00";
    std::string out;
    if (!appendFixed(out, atomCount, 2)) return {};
    const std::optional<Extent> box = extentOf(FAtom);
    if (!box) return {};
    const double span = box->larger();
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        // A given list alone decides which atoms are marked E; without one, every atom other than
        // carbon is.
        const bool exact = List != nullptr ? listed(*List, a) : FAtom.GetPeriodicPosition(a) != kCarbon;
        out += exact ? 'E' : 'A';
        // 9999 is the largest value of four decimal digits. setCoordinatesString divides by 10000,
        // so coordinates read back run from 0 to 0.9999.
        const std::optional<std::int64_t> x = scaled(FAtom.GetXCoor(a), box->minX, 9999, span);
        const std::optional<std::int64_t> y = scaled(FAtom.GetYCoor(a), box->minY, 9999, span);
        if (!x || !y || !appendFixed(out, *x, 4) || !appendFixed(out, *y, 4)) return {};
    }
    if (!appendFixed(out, bondCount, 2)) return {};
    // Bond types are not written, which is why the setter gives each bond kAnyBond.
    for (std::uint32_t b = 1; b <= bondCount; ++b)
        if (!appendFixed(out, FBond.GetAtomNumber(b, 1), 2) || !appendFixed(out, FBond.GetAtomNumber(b, 2), 2)) return {};
    return out;
}

// The wider variant: three-digit counts and atom numbers, the element as a number, one state digit
// per atom and one type digit per bond.
std::string TSimpleMolecule::GetCoordinatesStringEx(const TListar*) {
    DefineConn();
    DetermineFormula();
    const std::uint32_t atomCount = FAtom.NAtoms(), bondCount = FBond.NBonds();
    if (atomCount == 0) return "000";
    std::string out;
    if (!appendFixed(out, atomCount, 3)) return {};
    const std::optional<Extent> box = extentOf(FAtom);
    if (!box) return {};
    const double span = box->larger();
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        const TSingleAtom atom = FAtom.GetData(a);
        // Atom codes above 99 are all written as 99, so the field stays two characters wide.
        out += digits(std::min<std::uint32_t>(atom.NA, 99), 2);
        char state = '0';
        // One digit holds either radical or charge, and the radical wins. Charges +1 to +4 become
        // 1 to 4 and -1 to -4 become 5 to 8, so -2 gives 6; a charge outside that range is written
        // as 0, like a neutral atom.
        if (atom.RL != 0) state = '9';
        else if (atom.NC >= 1 && atom.NC <= 4) state = static_cast<char>('0' + atom.NC);
        else if (atom.NC >= -4 && atom.NC <= -1) state = static_cast<char>('4' - atom.NC);
        out += state;
        const std::optional<std::int64_t> x = scaled(atom.RX, box->minX, 9999, span);
        const std::optional<std::int64_t> y = scaled(atom.RY, box->minY, 9999, span);
        if (!x || !y || !appendFixed(out, *x, 4) || !appendFixed(out, *y, 4)) return {};
    }
    if (!appendFixed(out, bondCount, 3)) return {};
    for (std::uint32_t b = 1; b <= bondCount; ++b) {
        const int type = FBond.GetBondType(b);
        out += type >= kEitherBond ? "7" : std::to_string(type - 1);
        if (!appendFixed(out, FBond.GetAtomNumber(b, 1), 3) || !appendFixed(out, FBond.GetAtomNumber(b, 2), 3)) return {};
    }
    return out;
}

// Raises EConvertError on malformed text. The molecule is cleared first and filled last, so such
// an error leaves it empty, not half read.
void TSimpleMolecule::setCoordinatesString(std::string_view value) {
    MoleculeZero();
    // 2 digits of atom count; 9 characters per atom; 2 digits of bond count; 4 digits per bond.
    const std::uint32_t atomCount = decimalField(value, 0, 2);
    // Two atoms put the bond count at 2 + 18 = 20, and one bond then makes the full length 26. The
    // length must match exactly, so trailing characters are refused as well.
    const std::size_t bondsAt = 2 + 9 * std::size_t{atomCount};
    auto wrongLength = [&](std::uint32_t bondCount, std::size_t expected) {
        return platform::EConvertError("A coordinate string of " + std::to_string(atomCount) + " atoms and " +
                                       std::to_string(bondCount) + " bonds has " + std::to_string(expected) +
                                       " characters, not " + std::to_string(value.size()));
    };
    if (value.size() < bondsAt) throw wrongLength(0, bondsAt);
    // "00" alone is the empty molecule; any other string carries its bond count.
    const bool withBonds = value.size() != bondsAt;
    // A string that ends right after its atoms counts as having no bonds, whatever its atom count.
    const std::uint32_t bondCount = withBonds ? decimalField(value, bondsAt, 2) : 0;
    const std::size_t expected = withBonds ? bondsAt + 2 + 4 * std::size_t{bondCount} : bondsAt;
    if (value.size() != expected) throw wrongLength(bondCount, expected);
    // Atoms and bonds are gathered in local vectors and appended only after every field and bond
    // end has been checked.
    std::vector<TSingleAtom> atoms(atomCount);
    for (std::uint32_t a = 0; a < atomCount; ++a) {
        const std::size_t at = 2 + 9 * std::size_t{a};
        TSingleAtom& atom = atoms[a];
        TAtomArray::AtomZero(atom);
        atom.NV = 0;
        const char kind = value[at];
        if (kind >= '1' && kind <= '3') {
            // The digits 1 to 3 select atom codes 101 to 103.
            atom.NA = static_cast<std::uint8_t>(100 + (kind - '0'));
        } else if (kind == 'E') {
            // E yields the same atom code as A and differs only in the Special mark.
            atom.NA = static_cast<std::uint8_t>(TAtomArray::PositionOfAtom("A"));
            atom.Special = 1;  // exactly coordinated: no further neighbours
        } else {
            atom.NA = static_cast<std::uint8_t>(TAtomArray::PositionOfAtom(std::string_view(&value[at], 1)));
        }
        atom.RX = decimalField(value, at + 1, 4) / 10000.0;
        atom.RY = decimalField(value, at + 5, 4) / 10000.0;
    }
    std::vector<TSingleBond> bonds(bondCount);
    for (std::uint32_t b = 0; b < bondCount; ++b) {
        const std::size_t at = bondsAt + 2 + 4 * std::size_t{b};
        const std::uint32_t ends[2] = {decimalField(value, at, 2), decimalField(value, at + 2, 2)};
        for (std::uint32_t end : ends)
            if (!validAtom(end, atomCount))
                throw platform::EConvertError("Bond " + std::to_string(b + 1) + " of a coordinate string names atom " +
                                              std::to_string(end) + " of " + std::to_string(atomCount));
        bonds[b] = TBondArray::bondBetween(ends[0], ends[1], kAnyBond);
    }
    // The counts are tested because data() of an empty vector may be null.
    if (atomCount > 0) FAtom.Append(atoms.data(), atomCount);
    if (bondCount > 0) FBond.Append(bonds.data(), bondCount);
    DefineConn();
}

// ---- compact strings ----

std::string TSimpleMolecule::getCompactString() {
    // Refreshes the connection table before writing. The const full variant below cannot do so and
    // relies on writeCompact checking each bond end.
    DefineConn();
    return writeCompact(FAtom, FBond, kCompact);
}

std::string TSimpleMolecule::getFullCompactString() const { return writeCompact(FAtom, FBond, kFullCompact); }

bool TSimpleMolecule::LoadCompactString(std::string_view Data) { return loadCompactOrEmpty(*this, Data, kCompact); }

bool TSimpleMolecule::LoadFullCompactString(std::string_view Data) { return loadCompactOrEmpty(*this, Data, kFullCompact); }

std::string TSimpleMolecule::getResourceString() const {
    const std::uint32_t atomCount = FAtom.NAtoms(), bondCount = FBond.NBonds();
    std::string out = digits(atomCount, 2, 16);
    if (atomCount == 0) return out;
    const std::optional<Extent> box = extentOf(FAtom);
    if (!box) return {};
    // Each axis scaled on its own; a flat axis keeps its offsets from 0 unscaled.
    const double spanX = box->width() == 0 ? 1.0 : box->width();
    const double spanY = box->height() == 0 ? 1.0 : box->height();
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        const TSingleAtom atom = FAtom.GetData(a);
        // The charge is shifted by 127 to stay non-negative: neutral is 7F and -1 is 7E. A charge
        // of -128 would give -1, which appendFixed refuses.
        if (!appendFixed(out, atom.NA, 2, 16) || !appendFixed(out, atom.NC + 127, 2, 16)) return {};
        out += atom.RL != 0 ? '1' : '0';
        // Each axis fills 0 to 65500 by itself, so unlike in the compact strings the proportions
        // are lost: a box 4 wide and 2 high reaches 65500 both ways. On a flat axis every atom
        // sits at the minimum and is written as 0000.
        const std::optional<std::int64_t> x = scaled(atom.RX, box->minX, 65500, spanX);
        const std::optional<std::int64_t> y = scaled(atom.RY, box->minY, 65500, spanY);
        if (!x || !y || !appendFixed(out, *x, 4, 16) || !appendFixed(out, *y, 4, 16)) return {};
    }
    out += digits(bondCount, 2, 16);
    for (std::uint32_t b = 1; b <= bondCount; ++b) {
        const TSingleBond bond = FBond.GetData(b);
        if (!appendFixed(out, bond.TB, 1, 16) || !appendFixed(out, bond.AT[0], 2, 16) || !appendFixed(out, bond.AT[1], 2, 16))
            return {};
    }
    return out;
}

}  // namespace core
