// Molfiles that arrive as one string whose line breaks can no longer be trusted: pasted into a text
// field, copied from a web page. Columns mean nothing here; the readers walk blank-separated words
// and find the first atom by its first coordinate. Atoms and bonds only.
#include <algorithm>
#include <cctype>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/molecule.h"
#include "core/molfile_reader.h"
#include "core/text_file.h"

namespace core {

using namespace chem;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An atom holds an isotope within 127 of its element's mass, and an atom without a mass none: a text
// that gives more is no record the model could keep, or write back, unchanged.
bool massDifferenceHeld(long difference, int element) {
    return difference == 0 || (TAtomArray::MassOfAtom(element) > 0 && difference >= molfile::kLowestIsotopeDifference &&
                               difference <= molfile::kHighestIsotopeDifference);
}
std::string massDifferenceFault(std::uint32_t atom, std::string_view written) {
    return "atom " + std::to_string(atom) + ": the mass difference " + std::string(written) + " is beyond what an atom holds";
}
std::string symbolFault(std::uint32_t atom, std::string_view written) {
    return "atom " + std::to_string(atom) + ": \"" + std::string(written) + "\" is no element symbol";
}

// The words are taken off the front of a view, so that a long pasted text is read in linear time.
// Blanks are trimmed as TrimBlanks does: a lone blank left over becomes empty.
void trimBlanks(std::string_view& text) {
    while (text.size() > 1 && text.front() == ' ') text.remove_prefix(1);
    while (text.size() > 1 && text.back() == ' ') text.remove_suffix(1);
    if (text == " ") text = {};
}

// Takes the word before the next blank off text (text trimmed of blanks first); nothing when no
// blank follows it.
std::optional<std::string> takeWordBeforeBlank(std::string_view& text) {
    trimBlanks(text);
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::string word(text.substr(0, blank));
    text.remove_prefix(blank + 1);
    return word;
}

// Takes the next word off text, also the last one; nothing when the text is used up.
std::optional<std::string> takeWord(std::string_view& text) {
    trimBlanks(text);
    if (text.empty()) return std::nullopt;
    const std::size_t blank = std::min(text.find(' '), text.size());
    std::string word(text.substr(0, blank));
    text.remove_prefix(std::min(blank + 1, text.size()));
    return word;
}

// Restores the atom and bond counts the molecule had when a reader that appends started, unless
// the read is kept.
class AppendGuard {
public:
    explicit AppendGuard(TSimpleMolecule& mol) : mol_(mol), atoms_(mol.nAtoms()), bonds_(mol.nBonds()) {}
    ~AppendGuard() {
        if (kept_) return;
        mol_.bonds().ReDim(bonds_);
        mol_.atoms().ReDim(atoms_);
    }
    AppendGuard(const AppendGuard&) = delete;
    AppendGuard& operator=(const AppendGuard&) = delete;
    void keep() { kept_ = true; }

private:
    TSimpleMolecule& mol_;
    std::uint32_t atoms_, bonds_;
    bool kept_ = false;
};

void appendAtom(TSimpleMolecule& mol, const TSingleAtom& atom) { mol.atoms().Append(&atom, 1); }

// A bond line's type and stereo code as a bond of the model; wedge flags belong to single bonds.
void appendMolfileBond(TSimpleMolecule& mol, std::uint16_t a1, std::uint16_t a2, long type, long stereo) {
    TSingleBond bond = TBondArray::bondBetween(a1, a2, static_cast<int>(type));
    if (type == kSingleBond && stereo == 1) bond.TB = kWedgeUp;
    if (type == kSingleBond && stereo == 4) bond.TB = kEitherBond;
    if (type == kSingleBond && stereo == 6) bond.TB = kWedgeDown;
    if (type == kDoubleBond && stereo == 3) bond.BStereo = 3;
    mol.bonds().Append(&bond, 1);
}

// Whether the header shows the count as a number of its own.
bool headerHolds(const std::string& header, long count, bool blankAfter) {
    const std::string wanted = " " + std::to_string(count) + (blankAfter ? " " : "");
    return header.find(wanted) != std::string::npos;
}

}  // namespace

bool TSimpleMolecule::setMolfile(std::string& sData) {
    MoleculeZero();
    FLastError.clear();
    std::replace(sData.begin(), sData.end(), '\r', ' ');
    std::replace(sData.begin(), sData.end(), '\n', ' ');

    std::size_t end = sData.find("M  END");
    const std::size_t shortEnd = sData.find("M END");
    if (end != std::string_view::npos && shortEnd != std::string_view::npos && shortEnd < end) end = shortEnd;
    std::string owned;
    if (end != std::string::npos) {
        owned = sData.substr(0, end);
        std::string rest = sData.substr(end + 5);
        const std::size_t separator = rest.find("$$$$");
        if (separator != std::string::npos) rest.erase(0, separator + 4);
        sData = std::move(rest);
    } else {
        owned = std::move(sData);
        sData.clear();
    }
    std::string_view record = owned;

    // The first coordinate: a point with a digit after it and a digit or blank before it.
    std::string header;
    for (;;) {
        const std::size_t point = record.find('.');
        if (point == std::string_view::npos) return false;
        const bool before = point > 0 && (record[point - 1] == ' ' || isDigit(record[point - 1]));
        const bool after = point + 1 < record.size() && isDigit(record[point + 1]);
        if (before && after) {
            std::size_t start = point;
            while (start > 0 && record[start - 1] != ' ') --start;
            header += std::string_view(record.substr(0, start));
            record.remove_prefix(start);
            break;
        }
        header += record.substr(0, point + 1);
        record.remove_prefix(point + 1);
    }

    bool complete = false;
    for (;;) {
        TSingleAtom atom{};
        TAtomArray::AtomZero(atom);
        const auto x = takeWordBeforeBlank(record);
        const auto y = x ? takeWordBeforeBlank(record) : std::nullopt;
        if (!y) break;
        const auto px = parseDecimal(*x), py = parseDecimal(*y);
        if (!px || !py) break;
        std::optional<double> z = 0.0;
        const std::size_t nextPoint = record.find('.'), nextBlank = record.find(' ', record.find_first_not_of(' '));
        if (nextPoint == std::string_view::npos || nextPoint < nextBlank) {
            const auto word = takeWordBeforeBlank(record);
            if (!word) break;
            z = parseDecimal(*word);
            if (!z) break;
        }
        const auto symbol = takeWord(record);
        const auto mass = symbol ? takeWord(record) : std::nullopt;
        const auto charge = mass ? takeWord(record) : std::nullopt;
        if (!charge) break;
        atom.RX = *px;
        atom.RY = -*py;
        atom.RZ = *z;
        atom.NA = static_cast<std::uint8_t>(TAtomArray::PositionOfAtom(*symbol));
        if (atom.NA == 0) {
            FLastError = symbolFault(nAtoms() + 1, *symbol);
            break;
        }
        atom.NV = static_cast<std::uint8_t>(TAtomArray::ValencyOfAtom(atom.NA));
        if (const auto difference = parseInteger(*mass)) {
            if (!massDifferenceHeld(*difference, atom.NA)) {
                FLastError = massDifferenceFault(nAtoms() + 1, *mass);
                break;
            }
            atom.IZ = static_cast<std::int8_t>(*difference);
        }
        if (const auto code = parseInteger(*charge); code && !molfile::applyChargeCode(atom, *code)) {
            FLastError =
                "atom " + std::to_string(nAtoms() + 1) + ": the charge code " + *charge + " names no charge an atom holds";
            break;
        }
        appendAtom(*this, atom);

        trimBlanks(record);
        const std::size_t point = record.find('.');
        // Another atom line follows when a point stands within the next 80 characters.
        if (point == std::string_view::npos || point + 1 > 80) {
            complete = true;
            break;
        }
        const std::size_t blank = record.rfind(' ', point);
        if (blank != std::string_view::npos) record.remove_prefix(blank + 1);
    }
    // What was read stays, for a caller that wants to see it; the answer says it is not the record.
    if (!complete || nAtoms() == 0) return false;

    const long n = nAtoms();
    long window[4] = {0, 0, 0, 0};
    int filled = 0;
    while (const auto word = takeWord(record)) {
        std::rotate(window, window + 1, window + 4);
        window[3] = parseInteger(*word).value_or(0);
        if (filled < 4) ++filled;
        const long a = window[0], b = window[1], type = window[2], stereo = window[3];
        if (filled == 4 && a >= 1 && a <= n && b >= 1 && b <= n && a != b && type >= kSingleBond && type <= kTripleBond) {
            appendMolfileBond(*this, static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), type, stereo);
            filled = 0;
        }
    }

    if (const auto problem = topologyProblem()) {
        MoleculeZero();
        FLastError = *problem;
        return false;
    }
    const long m = nBonds();
    if (!headerHolds(header, n, n <= 99) ||
        !(m > 99 ? header.find(std::to_string(m) + " ") != std::string_view::npos : headerHolds(header, m, true))) {
        FLastError = "the header does not announce the " + std::to_string(n) + " atoms and " + std::to_string(m) + " bonds read";
        return false;
    }
    DefineConn();
    DetermineFormula();
    AllAboutCycles();
    return true;
}

bool TSimpleMolecule::setWWWMolfile(std::string_view molfile) {
    std::string owned;
    for (char c : molfile)
        if (c != '\r' && c != '\n' && !(c == ' ' && !owned.empty() && owned.back() == ' ')) owned += c;
    std::string_view text = owned;
    trimBlanks(text);

    for (;;) {
        const std::size_t blank = text.find(' ');
        if (blank == std::string_view::npos || blank < 6) break;
        text.remove_prefix(blank + 1);
    }
    const auto countWord = [&]() -> std::optional<long> {
        const std::size_t blank = std::min(text.find(' '), text.size());
        if (blank > 3) return std::nullopt;
        const auto value = parseInteger(text.substr(0, blank));
        text.remove_prefix(std::min(blank + 1, text.size()));
        return value && *value >= 0 ? value : std::nullopt;
    };
    const auto atomCount = countWord();
    const auto bondCount = atomCount ? countWord() : std::nullopt;
    if (!bondCount) return false;

    AppendGuard guard(*this);
    for (long k = 0; k < *atomCount; ++k) {
        TSingleAtom atom{};
        TAtomArray::AtomZero(atom);
        const std::size_t point = text.find('.');
        if (point == std::string_view::npos) return false;
        const std::size_t blank = text.rfind(' ', point);
        if (blank != std::string_view::npos) text.remove_prefix(blank + 1);
        double coordinates[3];
        for (double& value : coordinates) {
            const auto word = takeWord(text);
            if (!word || word->size() > 9) return false;
            const auto number = parseDecimal(*word);
            if (!number) return false;
            value = *number;
        }
        atom.RX = coordinates[0];
        atom.RY = -coordinates[1];
        atom.RZ = coordinates[2];
        const auto symbol = takeWord(text);
        if (!symbol) return false;
        atom.NA = static_cast<std::uint8_t>(TAtomArray::PositionOfAtom(*symbol));
        if (atom.NA == 0) {
            FLastError = symbolFault(k + 1, *symbol);
            return false;
        }
        atom.NV = static_cast<std::uint8_t>(TAtomArray::ValencyOfAtom(atom.NA));
        if (const auto word = takeWord(text))
            if (const auto difference = parseInteger(*word)) {
                if (!massDifferenceHeld(*difference, atom.NA)) {
                    FLastError = massDifferenceFault(k + 1, *word);
                    return false;
                }
                atom.IZ = static_cast<std::int8_t>(*difference);
            }
        if (const auto word = takeWord(text))
            if (const auto code = parseInteger(*word); code && !molfile::applyChargeCode(atom, *code)) {
                FLastError = "atom " + std::to_string(k + 1) + ": the charge code " + *word + " names no charge an atom holds";
                return false;
            }
        for (int skip = 0; skip < 3; ++skip) takeWord(text);
        if (const auto word = takeWord(text))
            if (const auto valence = parseInteger(*word); valence && *valence != 0)
                atom.NV = static_cast<std::uint8_t>(*valence == 15 ? 0 : clampTo(*valence, 0, 255));
        appendAtom(*this, atom);
    }
    for (long k = 0; k < *bondCount; ++k) {
        trimBlanks(text);
        while (!text.empty() && text.front() == '0') {
            const std::size_t blank = std::min(text.find(' '), text.size());
            if (text[blank - 1] != '0') break;
            takeWord(text);
        }
        long numbers[4];
        for (long& number : numbers) {
            const auto word = takeWord(text);
            if (!word) return false;
            number = parseInteger(*word).value_or(0);
        }
        if (numbers[2] < 1 || numbers[2] > 11) {
            FLastError = "bond " + std::to_string(k + 1) + " has type " + std::to_string(numbers[2]);
            return false;
        }
        if (numbers[0] < 1 || numbers[0] > 65535 || numbers[1] < 1 || numbers[1] > 65535) {
            FLastError = "bond " + std::to_string(k + 1) + " names no atom";
            return false;
        }
        appendMolfileBond(*this, static_cast<std::uint16_t>(numbers[0]), static_cast<std::uint16_t>(numbers[1]), numbers[2],
                          numbers[3]);
        takeWord(text);
        takeWord(text);
    }
    if (const auto problem = topologyProblem()) {
        FLastError = *problem;
        return false;
    }
    guard.keep();
    DefineConn();
    DetermineFormula();
    AllAboutCycles();
    return false;
}

bool TSimpleMolecule::cc1Load(TextReader& F) {
    std::string line;
    F.readLine(line);
    return false;
}

}  // namespace core
