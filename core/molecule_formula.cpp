// Gross formula and molecular weight of a molecule.
#include <array>
#include <cstdlib>
#include <string>

#include "core/chem_codes.h"
#include "core/formula.h"
#include "core/groups_library.h"
#include "core/molecule.h"

namespace core {

using namespace chem;

namespace {

// Codes above this one are no chemical elements; only D and T among them have a place in a formula.
constexpr int kLastElementLikeCode = 130;

// The mass an atom adds: the element's average mass, or that of the isotope its IZ names. An
// isotope that is not given weighs the average, as GetAtomMass sees it, not one nuclide.
double atomMass(int code, std::int8_t isotopeDifference) {
    if (isotopeDifference == 0 || isotopeDifference == kNoIsotope) return TAtomArray::MassOfAtom(code);
    return TAtomArray::IsotopeMass(code, isotopeDifference);
}

}  // namespace

std::string TSimpleMolecule::DetermineFormula() {
    FBruttoFormula = TFormula{};
    FMolWeight = 0;
    if (FAtom.NAtoms() == 0) return {};

    std::array<std::uint32_t, 256> counts{};
    double weight = 0;
    bool incomplete = false;
    const double hydrogenMass = TAtomArray::MassOfAtom(kHydrogen);
    for (std::uint32_t k = 1; k <= FAtom.NAtoms(); ++k) {
        const TSingleAtom atom = FAtom.GetData(k);
        const int code = atom.NA;
        if (code == 0 || code == 255) continue;
        if (atom.AList[0] != 0) {  // an atom list or NOT list
            incomplete = true;
            continue;
        }
        if (code == kGroupAtom) {
            // The group's weight from the library is not used: its formula is weighed here, and a
            // group atom takes no implicit hydrogens.
            TGroupFormula group;
            GroupLibraryGetMWFormula(atom.GroupID, group);
            for (int c = 1; c <= 255; ++c) {
                const std::uint8_t n = group[static_cast<std::size_t>(c - 1)];
                if (n == 0) continue;
                counts[static_cast<std::size_t>(c)] += n;
                weight += n * TAtomArray::MassOfAtom(c);
                if (c <= kLastElementLikeCode && TAtomArray::SymbolOfAtom(c).empty()) incomplete = true;
            }
            continue;
        }
        // Codes without a symbol have no place in a formula text: a bare count would be shown.
        if ((code > kLastElementLikeCode && code != kDeuterium && code != kTritium) || TAtomArray::SymbolOfAtom(code).empty()) {
            incomplete = true;
            continue;
        }
        counts[static_cast<std::size_t>(code == kDeuterium || code == kTritium ? kHydrogen : code)] += 1;
        weight += atomMass(code, atom.IZ);
        // The one count every routine gives: an ammonium nitrogen has four, a P(=O)(O)C phosphorus one.
        const int implicitHydrogens = GetImplicitNH(static_cast<std::int32_t>(k));
        if (implicitHydrogens > 0) {
            counts[kHydrogen] += static_cast<std::uint32_t>(implicitHydrogens);
            weight += implicitHydrogens * hydrogenMass;
        }
    }

    FBruttoFormula = FormulaFromCounts(counts);
    std::string text;
    for (std::size_t i = 0; i < FBruttoFormula.ND; ++i) {
        text += TAtomArray::SymbolOfAtom(FBruttoFormula.EList[i]);
        if (FBruttoFormula.ENumber[i] > 1) text += std::to_string(FBruttoFormula.ENumber[i]);
        text += ' ';
    }
    if (incomplete) {
        text += "+?";
        FBruttoFormula.IQ = 1;
    } else if (!text.empty()) {
        text.pop_back();
    }
    FMolWeight = static_cast<float>(weight);
    return text;
}

}  // namespace core
