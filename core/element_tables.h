#pragma once
// The element and isotope tables: compiled into the program, checked once at first use,
// read-only afterwards. They fix the atom-code space of the whole system.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace core {

inline constexpr int kMaxAtomCode = 255;
inline constexpr int kIsotopeCapacity = 300;

// One row per atom code 1..255 (row 0 is unused and empty).
struct TAtomProperty {
    std::string_view Asym;  // symbol, at most 3 characters; empty for codes without one
    double Amas = 0;        // average atomic mass; 0 for codes without a mass
    std::uint8_t Aval = 0;  // usual valency (0: none fixed)
    std::uint8_t Mval = 0;  // maximum valency
    std::uint8_t Niz = 0;   // number of isotope rows of this code
};

// One row per naturally occurring isotope, rows 1..300 (row 0 unused); the rows of a code
// follow one another in atom-code order, the most abundant first.
struct TIsotopeProperty {
    double IMas = 0;         // mass of the nuclide
    double Abundance = 0;    // natural abundance as a fraction (0..1)
    double Sensitivity = 0;  // relative NMR sensitivity (1 for hydrogen-1)
    double Frequency = 0;    // NMR frequency on the scale where hydrogen-1 is 100
    std::uint8_t Spin = 0;   // twice the nuclear spin
};

using TAtomProperties = std::array<TAtomProperty, kMaxAtomCode + 1>;
using TIsotopeProperties = std::array<TIsotopeProperty, kIsotopeCapacity + 1>;

// Builds and checks both tables on the first call; later calls do nothing.
void LoadElementTables();
const TAtomProperties& atomProperties();
const TIsotopeProperties& isotopeProperties();
// Row of the first (main) isotope of an atom code; 0 when the code has no isotope rows.
int firstIsotopeRow(int atomCode);

// The compiled-in rows both tables are built from. Codes not listed get an empty symbol,
// mass 0, no usual valency, maximum valency 8 and no isotopes.
struct ElementRow {
    int code;
    std::string_view symbol;
    double mass;
    int Aval;
    int Mval;
    int Niz;
};
// Isotope rows in table order; element and mass number let the start-up check prove the order.
struct IsotopeRow {
    std::string_view element;  // symbol of its element
    int massNumber;
    double mass;
    double abundance;
    int spin;  // twice the nuclear spin
    double sensitivity;
    double frequency;
};
std::span<const ElementRow> elementRows();
std::span<const IsotopeRow> isotopeRows();

// Builds both tables from rows, checking every promise the rest of the program relies on;
// a broken promise is a program error and throws std::logic_error naming the row.
void buildElementTables(std::span<const ElementRow> elements, std::span<const IsotopeRow> isotopes, TAtomProperties& atoms,
                        TIsotopeProperties& isotopeTable);

}  // namespace core
