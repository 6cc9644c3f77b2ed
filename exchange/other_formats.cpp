/*
 * Converts a molecule to and from HIN text, SMD text and the bytes of its special stream. The text
 * writers fill a prepared copy's lines into a local string and assign it to the caller's text
 * last. The text readers pull lines through one counter, collect atoms and bonds in vectors, then
 * build and connect a work molecule that replaces the target in a final step. Helpers report bad
 * input by throwing a local fault type, which the readers turn into a last error naming the line.
 * In both readers the connections must be defined before valences are used or the molecule is
 * handed over.
 */
#include "exchange/other_formats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/atom_array.h"
#include "core/bond_array.h"
#include "core/chem_codes.h"
#include "core/implicit_hydrogens.h"
#include "core/molfile_codes.h"
#include "core/text_fields.h"
#include "core/wedge_choice.h"
#include "exchange/molfile_exchange.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/random.h"
#include "platform/stream.h"

namespace exchange {

namespace {

using core::TSimpleMolecule;
using namespace core::chem;

// The largest 16-bit number; it limits the atoms of both text formats, the atom numbers that a HIN
// bond may name and the bond count of an SMD file.
constexpr std::uint32_t kMaxAtoms = 65535;
constexpr int kLowestCharge = -7, kHighestCharge = 8;
// Bounds an SMD hydrogen count on reading and caps the valency that is summed up when no better
// one is found.
constexpr int kMaxValency = 8;
constexpr int kMaxExponent = 15;

// A reader's fault: the text is not of the format; the target stays as it was and its last error
// says what was wrong (the reader adds the line).
struct Unreadable {
    // Holds the bare reason, without a line number, because the helpers that throw it do not know
    // the line; the catching reader takes that from its line counter.
    std::string message;
};
// Being noreturn, it may end a branch of a function that must return a value, as the default case
// of the bond letters does.
[[noreturn]] void unreadable(std::string message) { throw Unreadable{std::move(message)}; }

// The lines of a text one by one, counted from 1, so that a fault can name its line.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}
    // False at the end of the text.
    bool next() {
        // TakeFirstLine returns true only when nothing was left, so the count grows only for a
        // line really taken and an empty line inside the text still counts.
        if (TakeFirstLine(rest_, line_)) return false;
        ++number_;
        return true;
    }
    // The next line; at the end of the text a fault that says what was still expected.
    const std::string& require(std::string_view expected) {
        if (!next()) {
            ++number_;
            unreadable("the text ends before " + std::string(expected));
        }
        // The reference is to the one line buffer, which the next call overwrites. Tokens cut from
        // it are views into the same buffer, so they must be used up or copied before another line
        // is taken.
        return line_;
    }
    const std::string& line() const { return line_; }
    std::uint64_t number() const { return number_; }

private:
    std::string rest_, line_;
    std::uint64_t number_ = 0;
};

// The failure of a text reader: the molecule keeps its structure and gets the reason.
bool refuse(TSimpleMolecule& molecule, std::string_view format, std::uint64_t line, const std::string& message) {
    // The ParseError is built only for its wording of format, line and reason; it is not thrown,
    // and the caller just gets false.
    molecule.SetLastError(platform::ParseError(std::string(format), platform::ParseError::Unit::Line, line, message).what());
    return false;
}

// Splits at runs of blanks and tabs, so columns need not line up and no token is empty. The tokens
// are views into the line and copy nothing, so they last only as long as its buffer.
std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
        if (pos > start) out.push_back(line.substr(start, pos - start));
    }
    return out;
}

// Takes the whole token or faults: "1.5x" fails because parsing stops before the end. The decimal
// sign is a point in every locale, since from_chars ignores the locale.
double number(std::string_view token, std::string_view what) {
    const std::string_view written = token;
    // from_chars accepts a leading minus but no plus, so the plus is dropped first; the untouched
    // token is kept for the message. A lone "+" leaves nothing and faults below.
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The finite test is needed because from_chars also parses "inf" and "nan", which would
    // otherwise slip through later range checks: a comparison with a NaN is false.
    if (token.empty() || error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        unreadable("the " + std::string(what) + " \"" + std::string(written) + "\" is not a number");
    return value;
}

// A coordinate beyond what a molfile holds is no drawing's: every writer would put the atoms on one point.
double coordinate(double value, std::string_view written, std::string_view what) {
    // Tests the value as it will be stored, which for SMD is the number after division by the
    // power of ten, while the message quotes the token as it stands in the text.
    if (std::fabs(value) > core::molfile::kLargestCoordinate)
        unreadable("the " + std::string(what) + " \"" + std::string(written) + "\" is beyond any drawing");
    return value;
}

// Parses the token as a floating number and rounds it, so "2.0" reads as 2. The range test comes
// before the cast, so callers may narrow the result to a type that holds low to high.
long wholeNumber(std::string_view token, long low, long high, std::string_view what) {
    const double value = std::nearbyint(number(token, what));
    if (value < low || value > high)
        unreadable("the " + std::string(what) + " " + std::string(token) + " is not a whole number from " + std::to_string(low) +
                   " to " + std::to_string(high));
    return static_cast<long>(value);
}

std::string upper(std::string_view text) {
    std::string out(text);
    // The step through unsigned char is required: toupper is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Falls back to zero text when the value cannot be written, so the line keeps its number of
// fields.
std::string fixed4(double value) { return core::fixedDecimals(value, 4).value_or("0.0000"); }

std::string symbolField(const TSimpleMolecule& mol, std::uint32_t a, bool simplifyQuery) {
    const int code = mol.atoms().GetPeriodicPosition(a);
    // Codes above the last non-query code are the query atoms; simplified, they become carbon,
    // while ordinary elements keep their symbol in either mode.
    return simplifyQuery && code > kLastNonQueryCode ? "C" : mol.atoms().GetAtomName(a);
}

// The copy a writer works on: groups expanded, connections current; the caller's molecule stays.
void prepareCopy(TSimpleMolecule& work, const TSimpleMolecule& source) {
    // The order matters: expanding groups changes the atoms and bonds, so connections are defined
    // after it. Writers read implicit hydrogens and valences from this copy and need them current.
    work.MoleculeCopy(&source);
    work.RemoveGroups(true, false, nullptr);
    work.DefineConn();
}

// The bond type is the index, so the order of the letters is fixed: type 1 gives s, type 4 gives
// a, type 11 gives e. Type 7 shares the s of type 1 and is therefore read back as a single bond.
// The entry at 0 only fills the place before the first type.
constexpr char kHinLetters[] = "?sdtaicsnuwe";  // by bond type 1-11; 7 has no letter of its own

// The reverse of the letter table, written out by hand, so a new letter must be entered in both
// places. Capitals are accepted, and any other character is a fault.
int hinBondType(char letter) {
    switch (std::tolower(static_cast<unsigned char>(letter))) {
        case 'a': return kAromaticBond;
        case 'c': return kCoordinationBond;
        case 'd': return kDoubleBond;
        case 'e': return kEitherBond;
        case 'i': return kSingleOrDoubleBond;
        case 'n': return kAnyBond;
        case 's': return kSingleBond;
        case 't': return kTripleBond;
        case 'u': return kWedgeUp;
        case 'w': return kWedgeDown;
        default: unreadable("the bond letter \"" + std::string(1, letter) + "\" is none of a c d e i n s t u w");
    }
}

// The stereo codes of an SMD double bond for the model's E and Z notes (BStereo 1 and 2).
constexpr int kSmdNoteOne = 3, kSmdNoteTwo = 2;

// Any note other than 1 and 2 gives code 0, no configuration. ReadSmd maps 3 back to note 1 and 2
// back to note 2, so the two must be changed together.
int smdCodeOfNote(int note) { return note == 1 ? kSmdNoteOne : note == 2 ? kSmdNoteTwo : 0; }

// The model keeps the open-geometry mark on a double bond where every neighbouring bond leads to
// another double bond (as between two carbonyls, or along a conjugated azine or diene), and SMD has no
// such mark. A single bond carries it for every reader as an either bond when the far atom is no
// stereocentre and each double bond there has no configuration to lose: it ends at an atom without
// other neighbours (as the O of a carbonyl) or is itself of open geometry, marked or by an either bond.
void eitherBondsWhereTheMarkStays(TSimpleMolecule& work) {
    core::TBondConnection table;
    // The table is built once. What follows changes bond types and stereo marks but adds or
    // removes no bond, so the lists stay valid, while the tests see each changed type at once.
    work.DefineBondConnection(table);
    const auto otherEnd = [&](std::uint32_t bond, std::uint32_t atom) {
        const std::uint32_t first = work.bonds().GetAtomNumber(bond, 1);
        return first == atom ? work.bonds().GetAtomNumber(bond, 2) : first;
    };
    const auto hasEither = [&](std::uint32_t atom) {
        for (int k = 1; k <= table.GetNB(atom); ++k)
            if (work.bonds().GetBondType(table.GetBN(atom, k)) == kEitherBond) return true;
        return false;
    };
    // Looks for an either bond at both ends, because a double bond treated earlier in the loop has
    // lost its mark by now and shows its open geometry only through such a bond.
    const auto nothingToLose = [&](std::uint32_t doubleBond, std::uint32_t atom) {
        const std::uint32_t far = otherEnd(doubleBond, atom);
        return table.GetNB(far) == 1 || work.bonds().GetStereo(doubleBond) == kOpenGeometry || hasEither(atom) || hasEither(far);
    };
    // An atom of an aromatic bond is flat, whatever the ranking makes of its three neighbours.
    const auto aromaticAt = [&](std::uint32_t atom) {
        for (int k = 1; k <= table.GetNB(atom); ++k)
            if (work.bonds().GetBondType(table.GetBN(atom, k)) == kAromaticBond) return true;
        return false;
    };
    // Judges a bond from the double bond's end "atom" outwards: it must be a plain single bond,
    // and its far atom must neither be a stereocentre nor hold a double bond whose configuration
    // an either bond would blur.
    const auto canCarry = [&](std::uint32_t bond, std::uint32_t atom) {
        if (work.bonds().GetBondType(bond) != kSingleBond) return false;
        const std::uint32_t far = otherEnd(bond, atom);
        if (!aromaticAt(far) && work.IsChiralAtom(static_cast<std::int32_t>(far))) return false;
        for (int k = 1; k <= table.GetNB(far); ++k) {
            const std::uint32_t other = table.GetBN(far, k);
            if (work.bonds().GetBondType(other) == kDoubleBond && !nothingToLose(other, far)) return false;
        }
        return true;
    };
    for (std::uint32_t b = 1; b <= work.nBonds(); ++b) {
        if (work.bonds().GetBondType(b) != kDoubleBond || work.bonds().GetStereo(b) != kOpenGeometry) continue;
        // Tries the second end only while the mark is still there, so one double bond gets at most
        // one either bond. If neither end has a fitting neighbour, the mark is left as it is.
        for (int end = 1; end <= 2 && work.bonds().GetStereo(b) == kOpenGeometry; ++end) {
            const std::uint32_t atom = work.bonds().GetAtomNumber(b, end);
            for (int k = 1; k <= table.GetNB(atom); ++k) {
                const std::uint32_t other = table.GetBN(atom, k);
                if (other == b || !canCarry(other, atom)) continue;
                work.bonds().SetBondType(other, kEitherBond);
                // The either bond now carries the message, so the mark is cleared; this also ends
                // the loop over the two ends.
                work.bonds().SetStereo(b, 0);
                break;
            }
        }
    }
}

// Connects the molecule read, once every bond names two atoms once.
void connectRead(TSimpleMolecule& work) {
    if (const auto problem = work.topologyProblem()) unreadable(*problem);
    work.DefineConn();
}

// Hands the molecule read, connected, to the target.
bool handOver(TSimpleMolecule& target, TSimpleMolecule& work) {
    // The connections and the formula are worked out again on the target after the copy. It
    // returns true throughout so that a reader can end with this call.
    target.MoleculeCopy(&work);
    target.DefineConn();
    target.DetermineFormula();
    return true;
}

// HIN has no hydrogen count: its reader gives each atom the hydrogens of its usual valency (a charged
// one those of its charge's default). An atom that holds more gets the fewest of its hydrogens as
// atoms with which the reader gives back all of them.
void hydrogensAsAtomsWhereReadShort(TSimpleMolecule& work) {
    // The generator starts from the same seed in each call, so the result does not depend on what
    // was written before.
    platform::RandomGenerator random(1);
    // Taken before any hydrogen is added, because the loop raises the atom count. It counts the
    // atoms present at the start, explicit hydrogens among them.
    const std::uint32_t heavyAtoms = work.nAtoms();
    for (std::uint32_t a = 1; a <= heavyAtoms; ++a) {
        core::TSingleAtom read = work.atoms().GetData(a);
        const int held = work.GetImplicitNH(static_cast<std::int32_t>(a));
        // From here "read" stands for the atom as ReadHin will rebuild it: the element's usual
        // valency and no radical, since the format carries neither. The charge stays, as the
        // format does carry it.
        read.NV = static_cast<std::uint8_t>(core::TAtomArray::ValencyOfAtom(read.NA));
        read.RL = 0;
        int asAtoms = 0;
        while (asAtoms < held && asAtoms + core::implicitHydrogens(read, read.CurrValence + asAtoms) != held) ++asAtoms;
        for (int h = 0; h < asAtoms; ++h)
            if (!work.AddDefaultHydrogen(static_cast<std::int32_t>(a), false, random)) break;
        // The added bonds change the connections, and the next atom's hydrogen count and current
        // valence are taken from them.
        work.DefineConn();
    }
}

}  // namespace

void WriteHin(TSimpleMolecule& Molecule, bool SimplifyQuery, std::string& Text) {
    Text.clear();
    if (Molecule.nAtoms() == 0) return;
    TSimpleMolecule work;
    prepareCopy(work, Molecule);
    // Must come before the bonds are gathered by atom, because it can add atoms and bonds to the
    // copy.
    hydrogensAsAtomsWhereReadShort(work);
    std::string out;
    for (const char* line :
         {"forcefield mm+", "sys 0", "view 40 0.2680774 55 15 1 0 0 0 1 0 0 0 1 -5.7437 6.511499 -55", "mol 1"})
        AppendLine(out, line);
    // Atoms are numbered from 1, so entry 0 stays unused. Each bond is entered at both its ends,
    // since a HIN atom line lists all bonds of its atom.
    std::vector<std::vector<std::uint32_t>> bondsAt(work.nAtoms() + 1);
    for (std::uint32_t b = 1; b <= work.nBonds(); ++b)
        for (int end = 1; end <= 2; ++end) bondsAt[work.bonds().GetAtomNumber(b, end)].push_back(b);
    for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) {
        // Ten fields follow the word "atom", in the order that ReadHin counts them: the symbol is
        // its field 2, the charge 5, the coordinates 6 to 8 and the bond count 9. The two dashes
        // and the stars hold the places of the fields not filled here.
        std::string line = "atom " + std::to_string(a) + " - " + symbolField(work, a, SimplifyQuery) + " ** - " +
                           std::to_string(work.atoms().GetCharge(a)) + ' ' + fixed4(work.atoms().GetXCoor(a)) + ' ' +
                           fixed4(work.atoms().GetYCoor(a)) + ' ' + fixed4(work.atoms().GetZCoor(a)) + ' ' +
                           std::to_string(bondsAt[a].size());
        for (std::uint32_t b : bondsAt[a]) {
            int type = work.bonds().GetBondType(b);
            if (SimplifyQuery && type > kAromaticBond) type = kSingleBond;
            // A wedge is told where it starts; its other end lists a plain bond.
            if (isStereoBond(type) && work.bonds().GetAtomNumber(b, 1) != a) type = kSingleBond;
            line += ' ' + std::to_string(work.bonds().getOppositeAtomNo(b, a)) + ' ' + kHinLetters[type];
        }
        AppendLine(out, line);
    }
    AppendLine(out, "endmol 1");
    Text = std::move(out);
}

bool ReadHin(TSimpleMolecule& Molecule, std::string_view Text) {
    if (Text.empty()) return false;
    // Stands outside the try block so that the handler can still ask which line was reached.
    Lines lines(Text);
    try {
        TSimpleMolecule work;
        // A bond as it was listed, held back until all atoms are known because it may name an atom
        // defined further down. The line is kept so that a later fault can point at the bond and
        // not at the end of the text.
        struct PendingBond {
            std::uint32_t from, to;
            int type;
            std::uint64_t line;
        };
        std::vector<PendingBond> bonds;
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> bondOfPair;  // smaller atom first
        std::vector<core::TSingleAtom> atoms;
        for (;;) {
            const std::string& line = lines.require("its \"endmol\" line");
            const std::string head = upper(std::string_view(line).substr(0, 4));
            // Only the first three letters count, in either case, so "endmol 1" ends the reading.
            // Whatever follows the first such line is not looked at.
            if (head.starts_with("END")) break;
            if (head != "ATOM") continue;
            // Cutting off four characters is possible on any line that gets here, since its head
            // has just been found equal to "ATOM".
            const std::vector<std::string_view> t = tokens(std::string_view(line).substr(4));
            // number, name, symbol, type, flags, charge, x, y, z, bond count, pairs
            if (t.size() < 10)
                unreadable("an atom record needs ten fields before its bonds, this one has " + std::to_string(t.size()));
            const std::string symbol(t[2]);
            int code = 0;
            for (int c = 1; c <= 255 && code == 0; ++c)
                if (core::TAtomArray::SymbolOfAtom(c) == symbol) code = c;
            if (code == 0) unreadable("\"" + symbol + "\" is no element symbol (symbols are compared with their case)");
            if (atoms.size() == kMaxAtoms) unreadable("more than " + std::to_string(kMaxAtoms) + " atoms");
            core::TSingleAtom atom;
            core::TAtomArray::AtomZero(atom);
            atom.NA = static_cast<std::uint8_t>(code);
            atom.NV = static_cast<std::uint8_t>(core::TAtomArray::ValencyOfAtom(code));
            atom.NC = static_cast<std::int8_t>(wholeNumber(t[5], kLowestCharge, kHighestCharge, "charge"));
            atom.RX = coordinate(number(t[6], "x coordinate"), t[6], "x coordinate");
            atom.RY = coordinate(number(t[7], "y coordinate"), t[7], "y coordinate");
            atom.RZ = coordinate(number(t[8], "z coordinate"), t[8], "z coordinate");
            atoms.push_back(atom);
            const auto current = static_cast<std::uint32_t>(atoms.size());
            const long count = wholeNumber(t[9], 0, core::kMaxAtomNeighbours, "bond count");
            if (t.size() < 10 + 2 * static_cast<std::size_t>(count))
                unreadable("the atom record announces " + std::to_string(count) + " bonds but lists fewer");
            for (long k = 0; k < count; ++k) {
                const auto other = static_cast<std::uint32_t>(wholeNumber(t[10 + 2 * k], 1, kMaxAtoms, "bonded atom"));
                const int type = hinBondType(t[11 + 2 * k].front());
                // minmax returns references, so both arguments have to be named variables that
                // outlive the pair; a temporary passed here would leave it dangling.
                const auto pair = std::minmax(current, other);
                // Each bond normally appears twice, once per end. The sorted pair makes both
                // listings meet in one entry, whose value is the bond's index; bonds are only
                // appended or overwritten in place, so the index stays right.
                const auto [known, added] = bondOfPair.try_emplace({pair.first, pair.second}, bonds.size());
                if (added) {
                    bonds.push_back({current, other, type, lines.number()});
                } else if (PendingBond& bond = bonds[known->second]; isStereoBond(type) && bond.type == kSingleBond) {
                    // The atom where a wedge starts names it; its other end listed it as a plain bond.
                    bond = {current, other, type, lines.number()};
                }
            }
        }
        if (atoms.empty()) unreadable("the text has no atom record before its end line");
        for (const PendingBond& bond : bonds) {
            // Can be checked only now that the number of atoms is known. The lower limit needs no
            // test, as the bonded atom was read as at least 1.
            if (bond.to > atoms.size() || bond.to == bond.from)
                return refuse(Molecule, "HIN", bond.line,
                              "a bond of atom " + std::to_string(bond.from) + " names atom " + std::to_string(bond.to) +
                                  (bond.to == bond.from ? ", itself" : ", which no atom record defines"));
        }
        // Atoms go in before the bonds that refer to them by number, counted from 1 in the order
        // of their records.
        work.atoms().Append(atoms.data(), static_cast<std::uint32_t>(atoms.size()));
        for (const PendingBond& bond : bonds) work.appendBond(bond.from, bond.to, bond.type);
        connectRead(work);
        return handOver(Molecule, work);
    } catch (const Unreadable& fault) {
        return refuse(Molecule, "HIN", lines.number(), fault.message);
    }
}

void WriteSmd(TSimpleMolecule& Molecule, bool SimplifyQuery, std::string& Text) {
    Text.clear();
    if (Molecule.nAtoms() == 0) return;
    try {
        TSimpleMolecule work;
        prepareCopy(work, Molecule);
        // The format has no mark for a double bond of open geometry: an either bond at one of its
        // ends says it, where the coordinates alone would give the bond a configuration.
        core::eitherBondsForOpenGeometry(work);
        // Runs second, because it deals with just those marks that the call before it has left on
        // double bonds.
        eitherBondsWhereTheMarkStays(work);
        std::string out;
        AppendLine(out, ">STRT");
        AppendLine(out, ">CT");
        AppendLine(out, std::to_string(work.nAtoms()) + ' ' + std::to_string(work.nBonds()) + " (A2,5I4) (6I4)");
        for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) {
            std::string symbol = symbolField(work, a, SimplifyQuery);
            // The symbol has two fixed columns; a longer one would shift every number behind it,
            // so the whole text is given up and left empty.
            if (symbol.size() > 2) unreadable("the symbol " + symbol + " is wider than two columns");
            symbol.resize(2, ' ');
            const int charge = work.atoms().GetCharge(a);
            const int hydrogens = work.GetImplicitNH(static_cast<std::int32_t>(a));
            // A carbon with three hydrogens becomes "C    3   0   0   0   0": symbol, hydrogens,
            // an unused zero, charge, radical, isotope difference.
            AppendLine(out, symbol + core::field(hydrogens, 4) + core::field(0, 4) + core::field(charge, 4) +
                                core::field(work.atoms().GetData(a).RL & kRadicalBits, 4) +
                                core::field(work.atoms().GetIzotopDifference(a), 4));
        }
        for (std::uint32_t b = 1; b <= work.nBonds(); ++b) {
            int type = work.bonds().GetBondType(b), code = 0;
            // SMD splits what the model keeps in one type: a wedge is type single plus a stereo
            // code of 1 or 6, an either bond single plus 4. These are tested before the query
            // types, so simplification does not take their codes away.
            if (type == kWedgeUp) type = kSingleBond, code = 1;
            else if (type == kWedgeDown) type = kSingleBond, code = 6;
            else if (type == kEitherBond) type = kSingleBond, code = 4;
            else if (SimplifyQuery && type >= kAromaticBond && type <= kAnyBond) type = kSingleBond;
            else if (type == kDoubleBond) code = smdCodeOfNote(work.bonds().GetStereo(b));
            AppendLine(out, core::field(work.bonds().GetAtomNumber(b, 1), 4) + core::field(work.bonds().GetAtomNumber(b, 2), 4) +
                                core::field(type, 4) + core::field(code, 4));
        }
        AppendLine(out, ">CO");
        // The 5 is the power of ten by which the coordinates below are multiplied, so it must
        // change together with the factor 100000: 1.5 is written as 150000.
        AppendLine(out, "5 (3I12)");
        for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) {
            std::string line;
            for (double c : {work.atoms().GetXCoor(a), work.atoms().GetYCoor(a), work.atoms().GetZCoor(a)}) {
                // The limit leaves eleven digits and a sign, which fill the twelve columns. The
                // finite test comes first, because a NaN would pass the comparison and then be
                // cast to an integer.
                if (!std::isfinite(c) || std::abs(c * 100000) > 9.9e10) unreadable("a coordinate does not fit twelve columns");
                line += core::field(static_cast<long>(std::nearbyint(c * 100000)), 12);
            }
            AppendLine(out, line);
        }
        Text = std::move(out);
    } catch (const Unreadable&) {
        Text.clear();
    } catch (const core::Refusal&) {
        Text.clear();
    }
}

bool ReadSmd(TSimpleMolecule& Molecule, std::string_view Text) {
    if (Text.empty()) return false;
    Lines lines(Text);
    try {
        // Lines before a section mark are skipped, so leading remarks do no harm; if the mark
        // never comes, require raises the fault that ends the loop.
        while (!lines.require("a \">STRT\" line").starts_with(">STRT")) {}
        while (!lines.require("a \">CT\" line").starts_with(">CT")) {}
        const std::vector<std::string_view> counts = tokens(lines.require("the counts line"));
        if (counts.size() < 2) unreadable("the counts line needs the numbers of atoms and bonds");
        const auto atomCount = static_cast<std::uint32_t>(wholeNumber(counts[0], 0, kMaxAtoms, "atom count"));
        const auto bondCount = static_cast<std::uint32_t>(wholeNumber(counts[1], 0, kMaxAtoms, "bond count"));
        std::vector<core::TSingleAtom> atoms;
        std::vector<int> hydrogenCounts;
        for (std::uint32_t a = 0; a < atomCount; ++a) {
            const std::string& text = lines.require("atom line " + std::to_string(a + 1) + " of " + std::to_string(atomCount));
            std::string symbol(std::string_view(text).substr(0, 2));
            while (!symbol.empty() && symbol.back() == ' ') symbol.pop_back();
            while (!symbol.empty() && symbol.front() == ' ') symbol.erase(0, 1);
            int code = 0;
            for (int c = 1; c <= 255; ++c) {
                const std::string known = core::TAtomArray::SymbolOfAtom(c);
                // The comparison ignores case, unlike the one for HIN, so "CL" finds chlorine. The
                // loop runs through all codes, so the highest matching code is the one kept.
                if (!known.empty() && known.size() == symbol.size() && upper(known) == upper(symbol)) code = c;
            }
            if (code == 0) unreadable("\"" + symbol + "\" is no element symbol");
            // The start is held within the line because substr throws when it lies beyond the end;
            // a line of one character thus gives no tokens and faults in the next test.
            const std::vector<std::string_view> t = tokens(std::string_view(text).substr(std::min<std::size_t>(2, text.size())));
            if (t.size() < 5) unreadable("an atom line needs a symbol and five numbers");
            core::TSingleAtom atom;
            core::TAtomArray::AtomZero(atom);
            atom.NA = static_cast<std::uint8_t>(code);
            const long hydrogens = wholeNumber(t[0], 0, kMaxValency, "hydrogen count");
            atom.NC = static_cast<std::int8_t>(wholeNumber(t[2], kLowestCharge, kHighestCharge, "charge"));
            // 1 a doublet, 2 a biradical, as the writer writes them; other numbers no radical.
            const long radical = wholeNumber(t[3], -255, 255, "radical");
            if (radical == 1 || radical == 2) atom.RL = static_cast<std::uint8_t>(radical);
            atom.IZ = static_cast<std::int8_t>(wholeNumber(t[4], -127, 127, "isotope difference"));
            atoms.push_back(atom);
            // Kept beside the atoms because a hydrogen count can be turned into a valency only
            // when the bonds are known, after the connections are defined.
            hydrogenCounts.push_back(static_cast<int>(hydrogens));
        }
        std::vector<core::TSingleBond> bonds;
        for (std::uint32_t b = 0; b < bondCount; ++b) {
            const std::vector<std::string_view> t =
                tokens(lines.require("bond line " + std::to_string(b + 1) + " of " + std::to_string(bondCount)));
            if (t.size() < 4) unreadable("a bond line needs two atoms, a type and a stereo code");
            // The upper limit is the count of atoms already read, so a bond to an atom outside the
            // text faults here, on its own line.
            const auto first = static_cast<std::uint32_t>(wholeNumber(t[0], 1, atomCount, "bond atom"));
            const auto second = static_cast<std::uint32_t>(wholeNumber(t[1], 1, atomCount, "bond atom"));
            const auto type = static_cast<int>(wholeNumber(t[2], 1, kEitherBond, "bond type"));
            core::TSingleBond bond = core::TBondArray::bondBetween(first, second, type);
            // Undoes the writer's split: type 1 with code 1 becomes an up wedge again, and a
            // double bond with code 3 gets note 1. Other codes leave the bond as its type says.
            switch (wholeNumber(t[3], -255, 255, "stereo code")) {
                case 1: bond.TB = kWedgeUp; break;
                case 6: bond.TB = kWedgeDown; break;
                case 4: bond.TB = kEitherBond; break;
                case kSmdNoteTwo: bond.BStereo = 2; break;
                case kSmdNoteOne: bond.BStereo = 1; break;
                default: break;
            }
            bonds.push_back(bond);
        }
        while (!lines.require("a \">CO\" line").starts_with(">CO")) {}
        const std::vector<std::string_view> format = tokens(lines.require("the coordinate format line"));
        if (format.empty()) unreadable("the coordinate format line is empty");
        const long exponent = wholeNumber(format[0], -kMaxExponent, kMaxExponent, "coordinate exponent");
        // With the exponent 5 the divisor is 100000, so 150000 reads as 1.5; with 0 the numbers
        // are taken as they stand.
        const double divisor = exponent > 0 ? std::pow(10.0, static_cast<double>(exponent)) : 1.0;
        std::uint32_t a = 0;
        for (core::TSingleAtom& atom : atoms) {
            ++a;
            const std::vector<std::string_view> t =
                tokens(lines.require("coordinate line " + std::to_string(a) + " of " + std::to_string(atomCount)));
            if (t.size() < 2) unreadable("a coordinate line needs x and y");
            atom.RX = coordinate(number(t[0], "x coordinate") / divisor, t[0], "x coordinate");
            atom.RY = coordinate(number(t[1], "y coordinate") / divisor, t[1], "y coordinate");
        }
        TSimpleMolecule work;
        if (!atoms.empty()) work.atoms().Append(atoms.data(), static_cast<std::uint32_t>(atoms.size()));
        if (!bonds.empty()) work.bonds().Append(bonds.data(), static_cast<std::uint32_t>(bonds.size()));
        connectRead(work);
        // The bonds count as the writer counted them (CurrValence: an aromatic bond by the order of a
        // Kekule structure), so that a ring carbon keeps the hydrogen its line names.
        for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) {
            core::TSingleAtom atom = work.atoms().GetData(a);
            // Filled in by the connecting call above, so this loop cannot run earlier. It is a sum
            // of bond orders and hides the vector of bonds that has the same name.
            const int bonds = atom.CurrValence;
            const int counted = bonds + std::abs(atom.NC) + (atom.RL & kRadicalBits) + hydrogenCounts[a - 1];
            // Looks for a valency that yields the hydrogens named in the text. Failing that, it
            // takes the sum of bond orders, size of the charge, radical and hydrogens, at most 8:
            // with 4 bonds, charge 1 and 2 hydrogens that is 7.
            atom.NV = static_cast<std::uint8_t>(
                core::valencyGiving(atom, bonds, hydrogenCounts[a - 1]).value_or(std::min(counted, kMaxValency)));
            // The atom above is a local copy, so the valency takes effect only when it is stored
            // back, before the formula is determined in the hand-over.
            work.atoms().PutData(a, atom);
        }
        return handOver(Molecule, work);
    } catch (const Unreadable& fault) {
        return refuse(Molecule, "SMD", lines.number(), fault.message);
    }
}

void WriteQueryStructure(TSimpleMolecule& Molecule, std::string& Text) {
    platform::MemoryStream stream;
    Molecule.SaveToStreamSpecialEx(stream, 0, 0);
    const std::span<const std::byte> bytes = stream.data();
    // The length is passed along because the bytes are binary and may contain zeros, at which a
    // plain C string would end. They are copied here, before the stream that owns them goes.
    Text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool ReadQueryStructure(TSimpleMolecule& Molecule, std::string_view Text) {
    std::vector<std::byte> bytes(Text.size());
    // An empty text is kept away from memcpy, whose pointers must be valid even for a length of
    // zero; an empty vector may give a null one.
    if (!Text.empty()) std::memcpy(bytes.data(), Text.data(), Text.size());
    platform::MemoryStream stream(std::move(bytes));
    // Loading goes into a separate object, so a stream that breaks off halfway has not touched the
    // caller's molecule; it is copied over only after success.
    const std::unique_ptr<TSimpleMolecule> work = Molecule.Create();
    std::int32_t l1 = 0, l2 = 0;
    try {
        if (work->LoadFromStreamSpecialEx(stream, l1, l2) <= 0) {
            Molecule.SetLastError("query structure: the stream holds no structure");
            return false;
        }
    } catch (const platform::EInOutError& error) {
        Molecule.SetLastError(std::string("query structure: ") + error.what());
        return false;
    }
    Molecule.MoleculeCopy(work.get());
    return true;
}

}  // namespace exchange
