// Formula texts that show isotopes: isotope-labelled atoms listed apart, and deuterium and tritium
// written as D and T.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "core/molecule.h"
#include "platform/numeric.h"

namespace core {

using namespace chem;

namespace {

// The isotope table covers these codes and mass differences; other labelled atoms are left out.
constexpr int kLastTabledCode = 102;
// Each row of the count table has 21 columns, for differences -10 to +10, with unlabelled atoms in
// column 10.
constexpr int kMaxDifference = 10;

// A count of 1 is left out: "C" with 1 gives "C", with 2 it gives "C2".
std::string withCount(const std::string& symbol, long count) { return count > 1 ? symbol + std::to_string(count) : symbol; }

// Case-insensitive order of formula parts ("Cl" before "D" before "N").
bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
}

}  // namespace

// Atoms are counted by element and mass difference, then written with carbon first, hydrogen
// second and the other elements by symbol, the parts separated by blanks. Within an element the
// labelled parts come first, lightest first, and the plain atoms last.
std::string TSimpleMolecule::isotopeFormulaString() {
    DefineConn();
    // counts[code][difference + 10]
    std::vector<std::array<long, 2 * kMaxDifference + 1>> counts(kLastTabledCode + 1);
    for (auto& row : counts) row.fill(0);
    long hydrogens = 0;
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a) {
        hydrogens += GetNH(static_cast<std::int32_t>(a));
        // The loop below counts hydrogen atoms again, in the column of their own difference.
        // Taking them off here keeps the row's sum right: a hydrogen atom with difference 1 moves
        // one from the plain column to column 11.
        if (FAtom.GetPeriodicPosition(a) == kHydrogen) --hydrogens;
    }
    counts[kHydrogen][kMaxDifference] = hydrogens;
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a) {
        const int code = FAtom.GetPeriodicPosition(a);
        const std::int8_t stored = FAtom.GetIzotopDifference(a);
        const int difference = stored == kNoIsotope ? 0 : stored;
        if (code > kLastTabledCode || std::abs(difference) > kMaxDifference) {
            // Deuterium and tritium with codes beyond the table join the hydrogen row as
            // differences 1 and 2 before the atom is skipped.
            if (code == kDeuterium) ++counts[kHydrogen][kMaxDifference + 1];
            if (code == kTritium) ++counts[kHydrogen][kMaxDifference + 2];
            continue;
        }
        if (code >= 1) ++counts[static_cast<std::size_t>(code)][static_cast<std::size_t>(difference + kMaxDifference)];
    }

    std::vector<int> order{kCarbon, kHydrogen};
    std::vector<int> others;
    for (int code = 2; code <= kLastTabledCode; ++code)
        if (code != kCarbon) others.push_back(code);
    std::sort(others.begin(), others.end(),
              [](int x, int y) { return TAtomArray::SymbolOfAtom(x) < TAtomArray::SymbolOfAtom(y); });
    order.insert(order.end(), others.begin(), others.end());

    std::string text;
    auto addPart = [&text](const std::string& part) {
        if (!text.empty()) text += ' ';
        text += part;
    };
    for (const int code : order) {
        const auto& row = counts[static_cast<std::size_t>(code)];
        const std::string symbol = TAtomArray::SymbolOfAtom(code);
        const long massNumber = platform::roundOr<long>(TAtomArray::MassOfAtom(code), 0);
        for (int d = -kMaxDifference; d <= kMaxDifference; ++d) {
            const long n = row[static_cast<std::size_t>(d + kMaxDifference)];
            if (d == 0 || n == 0) continue;
            // With a rounded mass of 12, two carbon atoms of difference 1 give "(13^C)2".
            addPart(withCount("(" + std::to_string(massNumber + d) + "^" + symbol + ")", n));
        }
        if (const long n = row[kMaxDifference]; n != 0) addPart(withCount(symbol, n));
    }
    return text;
}

std::string TSimpleMolecule::deuterioTritiumFormulaString(bool analyzeIsomers) {
    if (analyzeIsomers) {
        std::vector<std::unique_ptr<TSimpleMolecule>> fragments;
        CreateFragmentList(fragments);
        if (fragments.size() > 1) {
            std::vector<std::string> texts;
            for (const auto& fragment : fragments) {
                fragment->DefineConn();
                texts.push_back(fragment->DetermineFormula());
            }
            // When the formula texts of the fragments agree, the first fragment speaks for all of
            // them, and passing false keeps it from being split again. Otherwise the whole
            // molecule is written as one formula.
            if (std::all_of(texts.begin(), texts.end(), [&texts](const std::string& t) { return t == texts.front(); }))
                return fragments.front()->deuterioTritiumFormulaString(false);
        }
    }

    // Fills FBruttoFormula, which the loop over its elements reads further down.
    DetermineFormula();
    long deuterium = 0, tritium = 0;
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a) {
        const int code = FAtom.GetPeriodicPosition(a);
        const std::int8_t difference = FAtom.GetIzotopDifference(a);
        // Heavy hydrogen comes in two forms, as a code of its own or as hydrogen with a mass
        // difference, and both are counted.
        if (code == kDeuterium || (code == kHydrogen && difference == 1)) ++deuterium;
        if (code == kTritium || (code == kHydrogen && difference == 2)) ++tritium;
    }
    std::string carbon, hydrogen;
    std::vector<std::string> parts;
    if (deuterium > 0) parts.push_back(withCount("D", deuterium));
    if (tritium > 0) parts.push_back(withCount("T", tritium));
    for (std::size_t k = 0; k < FBruttoFormula.ND; ++k) {
        const int code = FBruttoFormula.EList[k];
        const long count = FBruttoFormula.ENumber[k];
        if (code == kCarbon) {
            carbon = withCount("C", count);
        } else if (code == kHydrogen) {
            // Heavy hydrogens come off the formula's hydrogen count, and no H is written when
            // nothing is left.
            if (const long rest = count - deuterium - tritium; rest > 0) hydrogen = withCount("H", rest);
        } else {
            parts.push_back(withCount(TAtomArray::SymbolOfAtom(code), count));
        }
    }
    // Carbon and the remaining hydrogen stay in front of the sorted parts. One carbon, one
    // deuterium and three chlorines give "C" followed by "Cl3" and "D", so "CCl3D".
    std::stable_sort(parts.begin(), parts.end(), lessIgnoringCase);
    std::string text = carbon + hydrogen;
    for (const std::string& part : parts) text += part;
    return text;
}

}  // namespace core
