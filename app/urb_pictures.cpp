/*
 * Turns molecules into recorded pictures, either one structure in a frame or a reaction with an
 * arrow between its two sides. For a reaction, the molecules are first scaled to a common bond
 * length, then each side is merged into one row. The widths of the two rows, measured in bond
 * lengths, decide how the inches of the frame are shared out. Coordinates stay in molecule units
 * or inches until the last step, where they become print units. The scheme rescales and recentres
 * its input molecules, while the single structure is drawn from a copy.
 */
#include "app/urb_pictures.h"

#include <algorithm>
#include <utility>

#include "app/reaction_side.h"
#include "core/molecule_append.h"
#include "platform/numeric.h"

namespace app {

namespace {

using geometry::TDrawMolecule;

using Range = CoordinateRange;

void shift(core::TSimpleMolecule& mol, double dx, double dy) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        mol.atoms().SetXCoor(a, mol.atoms().GetXCoor(a) + dx);
        mol.atoms().SetYCoor(a, mol.atoms().GetYCoor(a) + dy);
    }
}

void scale(core::TSimpleMolecule& mol, double factor) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        mol.atoms().SetXCoor(a, mol.atoms().GetXCoor(a) * factor);
        mol.atoms().SetYCoor(a, mol.atoms().GetYCoor(a) * factor);
    }
}

// The bond length of a molecule when it has a positive one.
double positiveBondLength(const core::TSimpleMolecule& mol) {
    // 0 stands for "no usable length", so callers test for it before dividing; a NaN average fails
    // the comparison and also ends as 0.
    const double length = mol.AverageBondLength();
    return length > 0 ? length : 0;
}

// At 254 units per inch, a picture 4 inches wide becomes 1016 units.
int toUnits(double inches) { return platform::roundClamped<int>(inches * platform::kPrintUnitsPerInch); }

int recommendedFontHeight(int fontHeight) {
    return platform::roundClamped<int>(fontHeight * platform::kPrintUnitsPerInch / platform::kScreenPixelsPerInch);
}

std::unique_ptr<platform::Metafile> newPicture(double width, double height) {
    return std::make_unique<platform::Metafile>(platform::Size{toUnits(width), toUnits(height)},
                                                static_cast<int>(platform::kPrintUnitsPerInch));
}

// The drawing options of a formula-index picture: the metafile shows stereo as marks.
void setPictureOptions(TDrawMolecule& mol, int option, bool fontScaling) {
    // The clamp keeps the cast within flag values 0 to 2, so an option of 7 acts as 2 and a
    // negative one as 0.
    mol.FIOPT1 = static_cast<core::TOption1Flags>(std::clamp(option, 0, 2));
    mol.SetFontScaling(fontScaling);
    mol.FIOPT3 = core::st_Symbol;
}

}  // namespace

CoordinateRange coordinateRange(const core::TSimpleMolecule& mol, bool vertical) {
    if (mol.nAtoms() == 0) return {};
    // The bounds start inverted so that the first atom replaces both; this is why the molecule
    // without atoms has to return earlier.
    CoordinateRange range{1e300, -1e300};
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const double v = vertical ? mol.atoms().GetYCoor(a) : mol.atoms().GetXCoor(a);
        range.low = std::min(range.low, v);
        range.high = std::max(range.high, v);
    }
    return range;
}

void arrangeMoleculesInRow(TDrawMolecule& target, std::span<core::TSimpleMolecule* const> molecules) {
    target.MoleculeZero();
    double total = 0;
    int counted = 0;
    for (const core::TSimpleMolecule* mol : molecules) {
        if (const double length = positiveBondLength(*mol); length > 0) {
            total += length;
            ++counted;
        }
    }
    // Molecules without a positive bond length are left out of the mean. If none has one, 1 keeps
    // single atoms two units apart instead of on top of each other.
    const double average = counted > 0 ? total / counted : 1;

    core::TSimpleMolecule work;
    double x0 = 0;
    for (core::TSimpleMolecule* mol : molecules) {
        if (mol->nAtoms() == 0) continue;
        const Range vertical = coordinateRange(*mol, true);
        shift(*mol, 0, -(vertical.low + vertical.high) / 2);
        const Range horizontal = coordinateRange(*mol, false);
        // Moves the leftmost atom to x0 just for the copy; the opposite shift after the append
        // restores x, so only the vertical centring remains on the caller's molecule.
        shift(*mol, x0 - horizontal.low, 0);
        core::appendMolecule(work, *mol);
        shift(*mol, horizontal.low - x0, 0);
        // With a mean bond length of 1.5, a first molecule 3 wide puts the next one's left edge at
        // 3 + 2 * 1.5 = 6.
        x0 += horizontal.extent() + 2 * average;
    }
    target.MoleculeCopy(&work);
    target.DefineConn();
    target.DetermineFormula();
}

std::unique_ptr<platform::Metafile> drawReactionScheme(std::span<core::TSimpleMolecule* const> reactants,
                                                       std::span<core::TSimpleMolecule* const> products, int option,
                                                       bool fontScaling, int fontHeight, double height, double width) {
    // Written as a negated test so that NaN gets the default size too.
    if (!(width > 0)) width = 4;
    if (!(height > 0)) height = 2;

    double p = 0;
    for (const auto side : {reactants, products}) {
        for (const core::TSimpleMolecule* mol : side) {
            // The first positive bond length, reactants before products, becomes the common one.
            // With p = 1.5, a molecule of bond length 0.75 is scaled by 2; molecules without a
            // length keep their size.
            if (p == 0) p = positiveBondLength(*mol);
        }
    }
    if (p > 0) {
        for (const auto side : {reactants, products})
            for (core::TSimpleMolecule* mol : side)
                if (const double q = positiveBondLength(*mol); q > 0) scale(*mol, p / q);
    }
    if (reactants.empty() && products.empty()) return nullptr;

    TDrawMolecule left, right;
    arrangeMoleculesInRow(left, reactants);
    arrangeMoleculesInRow(right, products);
    // Measured again on the merged rows, since the drawing is laid out by row. Scaling the product
    // row about the origin keeps it centred on y = 0, and q must follow p because the range below
    // is taken with it.
    p = positiveBondLength(left);
    double q = positiveBondLength(right);
    if (p > 0 && q > 0) {
        scale(right, p / q);
        q = p;
    }

    const SideRange leftRange = reactionSideRange(left, p);
    const SideRange rightRange = reactionSideRange(right, q);

    // The 2.5 bond lengths are half a length before the reactants, half after them, one for the
    // arrow and half before the products. Rows 3 and 4.5 wide with p = 1 give across = 10, so in 4
    // inches the arrow is 0.4 inch long.
    const double across = (leftRange.high - leftRange.low) + (rightRange.high - rightRange.low) + 2.5 * p;
    const double arrow = p != 0 ? p * width / across : width / 8;

    auto picture = newPicture(width, height);
    // Without a pen the white background gets no outline; the default pen is put back afterwards.
    picture->setPen({.style = platform::PenStyle::Clear});
    picture->setBrush({.color = platform::kWhite});
    picture->rectangle({0, 0, toUnits(width), toUnits(height)});
    picture->setPen({});

    const int font = recommendedFontHeight(fontHeight);
    const double leftEnd = (leftRange.high - leftRange.low) * width / across;
    setPictureOptions(left, option, fontScaling);
    // In the example above leftEnd is 1.2, so the reactants get 0.2 to 1.6 inches, the arrow 1.6
    // to 2.0 and the products 2.2 to 4.0, which is exactly their 4.5 bond lengths.
    left.MetafileSave(*picture, arrow / 2, 0, leftEnd + arrow, height, nullptr, font, false, 0);

    const double f = leftEnd + arrow / 2;
    const double middle = height / 2;
    const platform::Point tip{toUnits(f + 1.5 * arrow), toUnits(middle)};
    // Set again so that the arrow does not depend on the pen in use after the reactants were
    // drawn.
    picture->setPen({});
    picture->line({toUnits(f + arrow / 2), toUnits(middle)}, tip);
    // The head's two strokes run back from the tip by 1/8 of the arrow length and off the shaft by
    // 1/12, so the head grows and shrinks with the arrow.
    picture->line(tip, {toUnits(f + 1.5 * arrow - arrow / 8), toUnits(middle + arrow / 12)});
    picture->line(tip, {toUnits(f + 1.5 * arrow - arrow / 8), toUnits(middle - arrow / 12)});

    setPictureOptions(right, option, fontScaling);
    right.MetafileSave(*picture, f + 2 * arrow, 0, width, height, nullptr, font, false, 0);
    return picture;
}

std::unique_ptr<platform::Metafile> drawStructureMetafile(const core::TSimpleMolecule& molecule, int fontHeight, int option,
                                                          bool fontScaling, double height, double width) {
    TDrawMolecule mol;
    // The options are set on the molecule itself, so a copy takes them and the caller's stays
    // const. Width and height are used as given, without the scheme's 4 x 2 default.
    mol.MoleculeCopy(&molecule);
    auto picture = newPicture(width, height);
    setPictureOptions(mol, option, fontScaling);
    mol.MetafileSave(*picture, 0, 0, width, height, nullptr, recommendedFontHeight(fontHeight), false, 0);
    return picture;
}

}  // namespace app
