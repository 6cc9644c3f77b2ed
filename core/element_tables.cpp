/*
 * Turns the compiled-in element and isotope rows into two arrays counted from 1, and throws at the
 * first row that breaks a rule. The elements are filled first, because the isotope checks look up
 * their symbols and isotope counts. The accessors share one static copy, built at the first call
 * that needs it, together with an index of each code's first isotope row.
 */
#include "core/element_tables.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace core {
namespace {

// Maximum valency of every code that the element rows do not list.
constexpr std::uint8_t kUnlistedMaxValency = 8;

[[noreturn]] void broken(const std::string& message) { throw std::logic_error("element tables: " + message); }

std::string named(const ElementRow& row) { return "code " + std::to_string(row.code) + " (" + std::string(row.symbol) + ")"; }

// The rows hold plain ints so that a bad value is caught before it is narrowed: 256 would
// otherwise become 0.
std::uint8_t byteField(int value, const ElementRow& row, const char* field) {
    if (value < 0 || value > 255) broken(named(row) + ": " + field + " " + std::to_string(value) + " does not fit in a byte");
    return static_cast<std::uint8_t>(value);
}

void fillElementRows(std::span<const ElementRow> elements, TAtomProperties& atoms) {
    // Every code gets its defaults first, so a code without a row keeps an empty symbol and no
    // isotopes.
    for (int code = 1; code <= kMaxAtomCode; ++code) atoms[code] = TAtomProperty{{}, 0, 0, kUnlistedMaxValency, 0};
    int previousCode = 0;
    for (const ElementRow& row : elements) {
        // Codes must rise strictly, which also refuses a repeated code; starting from 0 refuses
        // codes below 1.
        if (row.code <= previousCode || row.code > kMaxAtomCode)
            broken(named(row) + " is out of order or outside 1.." + std::to_string(kMaxAtomCode));
        previousCode = row.code;
        // The symbol is looked up by text everywhere; an empty or doubled one would make codes unreachable.
        if (row.symbol.empty() || row.symbol.size() > 3) broken(named(row) + ": a symbol has 1 to 3 characters");
        // Rows come in rising order, so only lower codes can hold a symbol yet.
        for (int code = 1; code < row.code; ++code)
            if (atoms[code].Asym == row.symbol) broken(named(row) + ": symbol also used by code " + std::to_string(code));
        // Written as a negated comparison so that NaN fails too.
        if (!(row.mass >= 0) || !std::isfinite(row.mass)) broken(named(row) + ": mass is not a number of 0 or more");
        atoms[row.code] = TAtomProperty{row.symbol, row.mass, byteField(row.Aval, row, "Aval"), byteField(row.Mval, row, "Mval"),
                                        byteField(row.Niz, row, "Niz")};
    }
}

int codeOfSymbol(const TAtomProperties& atoms, std::string_view symbol) {
    // An empty text would otherwise match the first code without a symbol.
    if (symbol.empty()) return 0;
    for (int code = 1; code <= kMaxAtomCode; ++code)
        if (atoms[code].Asym == symbol) return code;
    return 0;
}

// The rows of each code must be exactly its Niz rows, in atom-code order, each with a mass that
// rounds to its mass number: the look-ups find an element's isotopes by counting Niz alone.
void fillIsotopeRows(std::span<const IsotopeRow> isotopes, const TAtomProperties& atoms, TIsotopeProperties& isotopeTable) {
    int expected = 0;
    for (int code = 1; code <= kMaxAtomCode; ++code) expected += atoms[code].Niz;
    if (expected > kIsotopeCapacity)
        broken("the isotope counts add up to " + std::to_string(expected) + ", more than the " +
               std::to_string(kIsotopeCapacity) + " rows the table holds");
    // With the count equal to the rows given and within capacity, the loops below cannot run past
    // either array.
    if (static_cast<std::size_t>(expected) != isotopes.size())
        broken("the isotope counts add up to " + std::to_string(expected) + " but there are " + std::to_string(isotopes.size()) +
               " isotope rows");

    isotopeTable = {};
    // Runs on across the codes: with counts 2, 0 and 1, the first code takes rows 1 and 2 and the
    // third takes row 3.
    int row = 1;
    for (int code = 1; code <= kMaxAtomCode; ++code) {
        for (int k = 0; k < atoms[code].Niz; ++k, ++row) {
            const IsotopeRow& isotope = isotopes[row - 1];
            const std::string where = "isotope row " + std::to_string(row) + " (" + std::string(isotope.element) + "-" +
                                      std::to_string(isotope.massNumber) + ")";
            // An unknown symbol gives 0, which is no code here, so it fails as well.
            if (codeOfSymbol(atoms, isotope.element) != code)
                broken(where + " stands where row " + std::to_string(k + 1) + " of " + std::string(atoms[code].Asym) +
                       " belongs");
            if (!std::isfinite(isotope.mass) || std::nearbyint(isotope.mass) != isotope.massNumber)
                broken(where + ": its mass does not round to its mass number");
            // Compares only with the rows already filled for this code: at row 5 with k = 2, rows
            // 3 and 4.
            for (int earlier = row - k; earlier < row; ++earlier)
                if (std::nearbyint(isotopeTable[earlier].IMas) == isotope.massNumber) broken(where + " is listed twice");
            if (!(isotope.abundance >= 0 && isotope.abundance <= 1)) broken(where + ": abundance outside 0..1");
            if (isotope.spin < 0 || isotope.spin > 255) broken(where + ": spin does not fit in a byte");
            isotopeTable[row] = TIsotopeProperty{isotope.mass, isotope.abundance, isotope.sensitivity, isotope.frequency,
                                                 static_cast<std::uint8_t>(isotope.spin)};
        }
    }
}

struct Tables {
    TAtomProperties atoms{};
    TIsotopeProperties isotopes{};
    std::array<int, kMaxAtomCode + 1> firstRow{};
};

Tables buildTables() {
    Tables tables;
    buildElementTables(elementRows(), isotopeRows(), tables.atoms, tables.isotopes);
    int row = 1;
    for (int code = 1; code <= kMaxAtomCode; ++code) {
        // Must count rows just as fillIsotopeRows lays them out. Counts 2, 0 and 1 give first rows
        // 1, 0 and 3.
        tables.firstRow[code] = tables.atoms[code].Niz > 0 ? row : 0;
        row += tables.atoms[code].Niz;
    }
    return tables;
}

// Built on first use; a function-local static makes that safe from any thread. A failed check
// leaves nothing built, so every later use throws again rather than reading half a table.
const Tables& tables() {
    static const Tables built = buildTables();
    return built;
}

}  // namespace

void buildElementTables(std::span<const ElementRow> elements, std::span<const IsotopeRow> isotopes, TAtomProperties& atoms,
                        TIsotopeProperties& isotopeTable) {
    // Built in local tables and copied only after every check has passed, so a throw leaves the
    // caller's tables as they were.
    TAtomProperties atomRows{};
    TIsotopeProperties isotopeRowsBuilt{};
    fillElementRows(elements, atomRows);
    fillIsotopeRows(isotopes, atomRows, isotopeRowsBuilt);
    atoms = atomRows;
    isotopeTable = isotopeRowsBuilt;
}

void LoadElementTables() { tables(); }

const TAtomProperties& atomProperties() { return tables().atoms; }

const TIsotopeProperties& isotopeProperties() { return tables().isotopes; }

int firstIsotopeRow(int atomCode) {
    // Codes out of range are answered before the array is indexed, and without building the
    // tables.
    if (atomCode < 1 || atomCode > kMaxAtomCode) return 0;
    return tables().firstRow[atomCode];
}

}  // namespace core
