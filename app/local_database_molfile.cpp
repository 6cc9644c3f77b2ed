// The reduced molfile of a structure field: a V2000 connection table with the APO, CHG, RAD and UNS
// property lines. What is written reads back the same: charges beyond +-3 and radicals the atom
// block has no code for travel in the property lines only, and a bond from an atom to itself is
// refused both ways.
#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/local_database.h"
#include "core/atom_array.h"
#include "core/bond_array.h"
#include "core/chem_codes.h"
#include "core/common.h"
#include "core/groups_library.h"
#include "core/molfile_codes.h"
#include "core/molfile_groups.h"
#include "core/text_fields.h"
#include "core/text_file.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/text_codec.h"

namespace app {

using namespace core::chem;

namespace {

// Counts and atom numbers are written in three columns, so 999 is the largest that fits. The
// writer refuses a molecule beyond it and countField refuses such a count when reading.
constexpr std::uint32_t kMaxCount = 999;
// List entries past the thirtieth are ignored, whatever count the line states.
constexpr int kMaxListEntries = 30;
constexpr std::string_view kReadError = "Error read chemical structure";

using core::field;
using core::Refusal;

// Four decimals in ten columns, with a point whatever the locale.
std::string coordinate(double value) { return core::decimalField(value, 10, 4); }

// The atom block's charge code; 0 where the property lines carry it alone: a charge beyond +-3, a
// charge with a radical, and a biradical, for which the reduced form has no code.
int chargeCode(int charge, int radical) {
    // Code 4 is written only for an uncharged atom with radical 1, and readAtoms turns it back
    // into radical 1. A +1 atom with radical 1 gets 0 here, and its charge and radical go to the
    // CHG and RAD lines.
    if (radical != 0) return charge == 0 && radical == 1 ? 4 : 0;
    return core::molfile::chargeCodeOfCharge(charge);
}

// The reduced form's radical values: radical 1 is written 2, radical 2 is written 1, radical 3 is 3.
int radicalValue(int radical) { return radical == 1 ? 2 : radical == 2 ? 1 : radical == 3 ? 3 : 0; }
// Inverse of radicalValue. 0 stands for a value with no counterpart, and apply then leaves the
// atom as it is.
int radicalOfValue(long value) { return value == 2 ? 1 : value == 1 ? 2 : value == 3 ? 3 : 0; }

std::string programName() {
    const std::string name = platform::programFileName().filename().string();
    return name.empty() ? "quorvex" : name;
}

// Builds the whole text in memory and returns it only when complete, so a Refusal on the way
// leaves no partial molfile. The blocks follow the order in which ReducedReader consumes them:
// three header lines, counts, atoms, bonds, atom lists, property lines.
std::string writeLines(core::TSimpleMolecule& mol) {
    core::RestoreOnExit restore(mol);
    bool hasGroups = false;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const int code = mol.atoms().GetPeriodicPosition(a);
        hasGroups = hasGroups || code == kGroupAtom || isRAtom(code);
    }
    // RemoveGroups runs before the size check and before the first atom number is written, so the
    // limits and numbers below apply to the molecule as it stands afterwards. The text it yields
    // waits here until the property block.
    std::vector<std::string> groupLines;
    if (hasGroups) {
        restore.keep();
        core::TStringList lines;
        mol.RemoveGroups(true, false, &lines);
        for (int k = 0; k < lines.Count(); ++k) {
            // One string of the list may hold several lines. They are split so that each gets the
            // same CR LF ending as the rest of the text.
            std::istringstream text(lines.Strings(k));
            core::TextReader reader(text);
            std::string line;
            while (reader.readLine(line)) groupLines.push_back(line);
        }
    }
    if (mol.nAtoms() > kMaxCount || mol.nBonds() > kMaxCount) throw Refusal("more than 999 atoms or bonds");
    if (const auto problem = mol.topologyProblem()) throw Refusal(*problem);

    std::string out;
    const auto line = [&out](const std::string& text) { out += text + "\r\n"; };
    // Three header lines, which ReducedReader::read skips unread before it takes the counts line.
    line(" ");
    line("  -ISIS-    -- " + programName());
    line(" ");
    // The same bit test picks the "L" symbol and the list lines below. The three must agree,
    // because the reader expects one list line for each "L" atom.
    std::uint32_t listAtoms = 0;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
        if ((mol.atoms().GetSpecial(a) & kAtomListBits) != 0) ++listAtoms;
    // The chiral flag has to land in columns 13 to 15, where the reader takes it, after four
    // fields of three columns each.
    line(field(mol.nAtoms(), 3) + field(mol.nBonds(), 3) + field(listAtoms, 3) + "  0" + field(mol.Chiral(), 3) +
         "  0  0  0  0  0999 V2000");

    double scale = 1;
    // Scales the drawing to a mean bond length of 1. Bonds of 1.5 and 2.5 sum to 4, so the scale
    // is 2 / 4 = 0.5 and they become 0.75 and 1.25. Without bonds, or when all have length zero,
    // the scale stays 1, which avoids dividing by zero.
    if (mol.nBonds() > 0) {
        double sum = 0;
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) sum += mol.BondLength(b);
        if (sum / mol.nBonds() > 0) scale = mol.nBonds() / sum;
    }
    core::TInt32List parities;
    if (mol.CalculateAtomicStereodescriptors()) mol.CalculateAStereodescriptors(parities);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const core::TSingleAtom atom = mol.atoms().GetData(a);
        std::string symbol;
        // The list test comes first, so a list atom is written "L" whatever its NA. Codes above
        // kLastNonQueryCode that are neither list nor R atoms are written as carbon.
        if ((atom.Special & kAtomListBits) != 0) symbol = "L";
        else if (isRAtom(atom.NA)) symbol = "*";
        else if (atom.NA > kLastNonQueryCode) symbol = "C";
        else symbol = core::TAtomArray::SymbolOfAtom(atom.NA);
        if (symbol.empty() || symbol.size() > 3) throw Refusal("atom without symbol");
        // A one-letter symbol is padded to two columns so that the isotope field starts in column
        // 34, where readAtoms looks for it.
        if (symbol.size() == 1) symbol += ' ';
        const int difference = atom.IZ == kNoIsotope ? 0 : atom.IZ;
        std::string parity = "   ";
        if (mol.CalculateAtomicStereodescriptors()) {
            // The descriptors are indexed from 0 and the atoms from 1. An atom past the end of the
            // list gets parity 0.
            const auto index = static_cast<std::int32_t>(a - 1);
            parity = field(index < parities.Count() ? parities.getAsLongint(index) : 0, 3);
        }
        // 0 means the element's usual valence and 15 means an explicit zero. An atom whose usual
        // valence is 4 gives 0 for NV 4, 15 for NV 0 and 3 for NV 3. The comparison with the usual
        // valence comes first, so an element whose usual valence is 0 is written as 0, not 15.
        const long valence = atom.NV == core::TAtomArray::ValencyOfAtom(atom.NA) ? 0 : atom.NV == 0 ? 15 : atom.NV;
        // The y axis is flipped here and flipped back in readAtoms; the two signs have to change
        // together.
        line(coordinate(atom.RX * scale) + coordinate(-atom.RY * scale) + coordinate(atom.RZ * scale) + " " + symbol +
             field(difference, 3) + field(chargeCode(atom.NC, atom.RL & kRadicalBits), 3) + parity + "     0" +
             field(valence, 3) + "  0  0  0" + field(mol.EnumeratorExport() ? atom.AEnumerator : 0, 3));
    }
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const core::TSingleBond bond = mol.bonds().GetData(b);
        // Wedges and the either bond travel as a single bond plus a stereo mark, from which
        // readBonds rebuilds the type. A coordination bond is written as a plain single bond
        // without a mark.
        int type = bond.TB, stereo = 0;
        if (type == kWedgeUp) type = kSingleBond, stereo = 1;
        else if (type == kWedgeDown) type = kSingleBond, stereo = 6;
        else if (type == kEitherBond) type = kSingleBond, stereo = 4;
        else if (type == kCoordinationBond) type = kSingleBond;
        // The codes are crossed: Special 1 is written 2, and Special 2 is written 1. readBonds
        // crosses them back.
        const int topology = bond.Special == 1 || bond.Special == 4 ? 2 : bond.Special == 2 || bond.Special == 5 ? 1 : 0;
        line(field(bond.AT[0], 3) + field(bond.AT[1], 3) + field(type, 3) + field(stereo, 3) + "  0" + field(topology, 3) +
             "  0");
    }
    // List lines follow the bonds directly, one for each list atom, each naming its atom in the
    // first three columns.
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const core::TSingleAtom atom = mol.atoms().GetData(a);
        if ((atom.Special & kAtomListBits) == 0) continue;
        std::string codes;
        long count = 0;
        // Zero entries of AList are unused slots. They are left out of both the text and the
        // count, so the two agree.
        for (std::uint8_t code : atom.AList)
            if (code != 0) codes += field(code, 4), ++count;
        // "F" marks a list of allowed elements and "T" an excluded one. Atom 2 with the list 7 and
        // 8 gives "  2 F    2   7   8": the count ends in column 10 and the entries start in
        // column 11, four columns each.
        line(field(a, 3) + " " + ((atom.Special & kAtomListBit) != 0 ? "F" : "T") + field(count, 5) + codes);
    }
    // One property line per kind, all entries on it.
    const auto propertyLine = [&](const char* keyword, const std::vector<std::pair<long, long>>& entries) {
        if (entries.empty()) return;
        // The entry count takes three columns, then each entry an atom number and a value of four
        // columns each. Atom 3 with +1 and atom 12 with -1 give "M  CHG  2   3   1  12  -1".
        std::string text = std::string("M  ") + keyword + field(static_cast<long>(entries.size()), 3);
        for (const auto& [atom, value] : entries) text += field(atom, 4) + field(value, 4);
        line(text);
    };
    std::vector<std::pair<long, long>> attachments, unsaturated, charges, radicals;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const core::TSingleAtom atom = mol.atoms().GetData(a);
        if (mol.atoms().GetRC(a)) attachments.emplace_back(a, 1);
        if ((atom.Special & kUnsaturatedBit) != 0) unsaturated.emplace_back(a, 1);
        // Each nonzero charge is listed, including those the atom block already shows, so the CHG
        // line alone is enough to restore them.
        if (atom.NC != 0) charges.emplace_back(a, atom.NC);
        if (const int value = radicalValue(atom.RL & kRadicalBits); value != 0) radicals.emplace_back(a, value);
    }
    propertyLine("APO", attachments);
    for (const std::string& text : groupLines) line(text);
    propertyLine("UNS", unsaturated);
    propertyLine("CHG", charges);
    propertyLine("RAD", radicals);
    line("M  END");
    return out;
}

// ---- reading ----

struct ReadFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The range check comes before the count sizes an array or drives a loop, so a negative or
// oversized count fails the read at once.
long countField(const std::string& text) {
    std::string value = text;
    core::TrimOrZero(value);
    const auto number = core::parseInteger(value);
    if (!number || *number < 0 || *number > static_cast<long>(kMaxCount)) throw ReadFailure("count");
    return *number;
}

// Has no range check of its own; callers compare the result with the atom count, clamp it or test
// it for particular values.
long integerField(const std::string& text) {
    std::string value = text;
    core::TrimOrZero(value);
    const auto number = core::parseInteger(value);
    if (!number) throw ReadFailure("number");
    return *number;
}

double numberField(const std::string& text) {
    std::string value = text;
    core::TrimOrZero(value);
    const auto number = core::parseDecimal(value);
    if (!number) throw ReadFailure("coordinate");
    return *number;
}

// Fills a molecule from the text in one forward pass: at_ moves through lines_ and each read
// method leaves it at the first line of the next block. A ReadFailure can leave the molecule half
// filled, so the caller hands in a scratch one. An object serves for one read() only, since at_ is
// not reset.
class ReducedReader {
public:
    // The text is split up front because readProperties looks ahead for "M  END" before it takes a
    // line.
    ReducedReader(core::TSimpleMolecule& mol, std::string_view text) : mol_(mol), text_(std::string(text)) {
        std::istringstream in(text_);
        core::TextReader reader(in);
        std::string line;
        while (reader.readLine(line)) lines_.push_back(line);
    }

    // The order of the steps matters. readLists needs the list atoms that readAtoms noted, and the
    // connections are defined before normaliseCharges, which relies on neighbour counts.
    // readProperties comes last, so normaliseCharges sees only the charges of the atom block, and
    // the CHG lines then have the final word.
    void read() {
        next();
        next();
        next();
        const std::string counts = next();
        const long atoms = countField(core::columns(counts, 1, 3));
        const long bonds = countField(core::columns(counts, 4, 6));
        const long chiral = integerField(core::columns(counts, 13, 15));
        mol_.SetChiral(static_cast<std::uint8_t>(chiral == 1 ? 1 : 0));
        readAtoms(atoms);
        readBonds(bonds);
        readLists();
        if (const auto problem = mol_.topologyProblem()) throw ReadFailure(*problem);
        mol_.DefineConn();
        normaliseCharges();
        readProperties();
    }

private:
    // Running out of lines fails the read, so a truncated atom, bond or list block is not taken
    // for a shorter one. The reference stays valid because lines_ does not change after the
    // constructor.
    const std::string& next() {
        if (at_ >= lines_.size()) throw ReadFailure("text ended");
        return lines_[at_++];
    }

    void readAtoms(long count) {
        mol_.atoms().ReDim(static_cast<std::uint32_t>(count));
        int rAtoms = 0;
        for (long a = 1; a <= count; ++a) {
            const std::string& line = next();
            core::TSingleAtom atom = mol_.atoms().GetData(static_cast<std::uint32_t>(a));
            core::TAtomArray::AtomZero(atom);
            atom.RX = numberField(core::columns(line, 1, 10));
            atom.RY = -numberField(core::columns(line, 11, 20));
            atom.RZ = numberField(core::columns(line, 21, 30));
            std::string symbol = core::columns(line, 32, 33);
            core::TrimBlanks(symbol);
            if (symbol.empty()) symbol = "0";
            if (core::upperAscii(symbol) == "L") {
                // A list atom stands as carbon and counts as an allowed list until readLists reads
                // its line, where "T" turns it into an excluded list.
                atom.NA = 6;
                atom.Special |= kAtomListBit;
                listAtoms_.push_back(a);
            } else if (symbol == "*") {
                // "*" carries no number, so R atoms are numbered in order of appearance: the first
                // gets kFirstRAtom, the second the next code. Once the codes run out, the rest
                // share kLastRAtom.
                atom.NA = static_cast<std::uint8_t>(kFirstRAtom + std::min(rAtoms++, kLastRAtom - kFirstRAtom));
            } else if (const int code = core::TAtomArray::PositionOfAtom(symbol); code != 0) {
                atom.NA = static_cast<std::uint8_t>(code);
            } else {
                // An unknown symbol does not fail the read. The atom becomes kAnyAtom with valence
                // 0 and the message stays in the last error, so a successful read can still leave
                // a message.
                atom.NA = kAnyAtom;
                atom.NV = 0;
                mol_.SetLastError(std::to_string(a) + "-th atom: illegal atom symbol: " + symbol);
            }
            // The usual valence is set first; the valence field further down replaces it only when
            // that field is not 0.
            if (atom.NA != kAnyAtom) atom.NV = static_cast<std::uint8_t>(core::TAtomArray::ValencyOfAtom(atom.NA));
            const long isotope = integerField(core::columns(line, 34, 36));
            if (isotope != 0) atom.IZ = static_cast<std::int8_t>(core::clampTo(isotope, -127, 127));
            const long charge = integerField(core::columns(line, 37, 39));
            // Code 4 is the radical; the other nonzero codes stand for a charge of 4 minus the
            // code: 1 gives +3, 3 gives +1 and 5 gives -1. The clamp keeps odd codes within range:
            // 12 would give -8 and becomes -7.
            if (charge == 4) atom.RL = static_cast<std::uint8_t>((atom.RL & ~3) | 1);
            else if (charge != 0) atom.NC = static_cast<std::int8_t>(core::clampTo(4 - charge, -7, 8));
            const long valence = integerField(core::columns(line, 49, 51));
            if (valence == 15) atom.NV = 0;
            else if (valence != 0) atom.NV = static_cast<std::uint8_t>(core::clampTo(valence, 0, 8));
            const long mapping = integerField(core::columns(line, 61, 63));
            if (mapping != 0) atom.AEnumerator = static_cast<std::uint16_t>(core::clampTo(mapping, 0, 65535));
            mol_.atoms().PutData(static_cast<std::uint32_t>(a), atom);
        }
    }

    void readBonds(long count) {
        const long atoms = static_cast<long>(mol_.nAtoms());
        mol_.bonds().ReDim(static_cast<std::uint32_t>(count));
        for (long b = 1; b <= count; ++b) {
            const std::string& line = next();
            core::TSingleBond bond = mol_.bonds().GetData(static_cast<std::uint32_t>(b));
            core::TBondArray::BondZero(bond);
            const long first = integerField(core::columns(line, 1, 3));
            const long second = integerField(core::columns(line, 4, 6));
            // Checked before the numbers are narrowed to 16 bits and stored, so no bond refers to
            // an atom that was not read.
            if (first < 1 || first > atoms || second < 1 || second > atoms) throw ReadFailure("bond atom");
            if (first == second) throw ReadFailure("bond from an atom to itself");
            long type = integerField(core::columns(line, 7, 9));
            const long stereo = integerField(core::columns(line, 10, 12));
            // The mark replaces the type from columns 7 to 9, undoing the split made in
            // writeLines. Marks other than 1, 4 and 6 leave the type as it stands.
            if (stereo == 1) type = 9;
            else if (stereo == 4) type = 11;
            else if (stereo == 6) type = 10;
            if (type < kSingleBond || type > kEitherBond) throw ReadFailure("bond type");
            bond.AT[0] = static_cast<std::uint16_t>(first);
            bond.AT[1] = static_cast<std::uint16_t>(second);
            bond.TB = static_cast<std::uint8_t>(type);
            std::string topologyText = core::columns(line, 16, 18);
            core::TrimOrZero(topologyText);
            // A topology that is not a number is ignored instead of failing the read, unlike the
            // other bond fields.
            if (const auto topology = core::parseInteger(topologyText)) {
                if (*topology == 1) bond.Special = 2;
                else if (*topology == 2) bond.Special = 1;
            }
            mol_.bonds().PutData(static_cast<std::uint32_t>(b), bond);
        }
    }

    void readLists() {
        const long atoms = static_cast<long>(mol_.nAtoms());
        for (std::size_t k = 0; k < listAtoms_.size(); ++k) {
            // One line is taken for each "L" atom, but the line itself says which atom it
            // describes, so the lines need not be in atom order.
            const std::string& line = next();
            const long a = integerField(core::columns(line, 1, 3));
            if (a < 1 || a > atoms) throw ReadFailure("list atom");
            core::TSingleAtom atom = mol_.atoms().GetData(static_cast<std::uint32_t>(a));
            if (core::upperAscii(core::columns(line, 5, 5)) == "T") {
                atom.Special = static_cast<std::uint8_t>((atom.Special & ~kAtomListBit) | kNotListBit);
            }
            const long count = integerField(core::columns(line, 9, 10));
            if (count < 1) throw ReadFailure("list count");
            std::fill(std::begin(atom.AList), std::end(atom.AList), 0);
            // kept advances only for codes from 1 to 255, so skipped entries leave no gap: 7, 0, 8
            // is stored as 7, 8. The array is cleared first, because writeLines takes a zero as an
            // unused slot.
            int kept = 0;
            for (long e = 0; e < std::min<long>(count, kMaxListEntries); ++e) {
                std::string entry =
                    core::columns(line, static_cast<std::size_t>(11 + 4 * e), static_cast<std::size_t>(14 + 4 * e));
                core::TrimBlanks(entry);
                const auto code = core::parseInteger(entry);
                if (code && *code >= 1 && *code <= 255) atom.AList[kept++] = static_cast<std::uint8_t>(*code);
            }
            mol_.atoms().PutData(static_cast<std::uint32_t>(a), atom);
        }
    }

    // A drawn S+ O- becomes S=O; an ammonium nitrogen gets its hydrogens as atoms.
    void normaliseCharges() {
        // Taken before hydrogens are added, so the loops below visit only the atoms that were
        // read.
        const std::uint32_t atoms = mol_.nAtoms();
        for (std::uint32_t a = 1; a <= atoms; ++a) {
            const core::TSingleAtom sulfur = mol_.atoms().GetData(a);
            // Only a sulfur of charge exactly +1 with four neighbours qualifies. A wedge on any of
            // its bonds keeps the charged form.
            if (sulfur.NA != kSulfur || sulfur.NC != 1 || sulfur.NB != 4) continue;
            std::uint32_t oxygenBond = 0;
            bool wedge = false;
            for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) {
                const core::TSingleBond bond = mol_.bonds().GetData(b);
                if (bond.AT[0] != a && bond.AT[1] != a) continue;
                if (isWedge(bond.TB)) wedge = true;
                const std::uint32_t other = bond.AT[0] == a ? bond.AT[1] : bond.AT[0];
                const core::TSingleAtom oxygen = mol_.atoms().GetData(other);
                // With several O- neighbours the last bond found wins. One is enough: clearing +1
                // and -1 leaves the total charge unchanged.
                if (bond.TB == kSingleBond && oxygen.NA == kOxygen && oxygen.NC == -1) oxygenBond = b;
            }
            if (oxygenBond == 0 || wedge) continue;
            const core::TSingleBond bond = mol_.bonds().GetData(oxygenBond);
            const std::uint32_t oxygen = bond.AT[0] == a ? bond.AT[1] : bond.AT[0];
            mol_.atoms().SetCharge(a, 0);
            mol_.atoms().SetCharge(oxygen, 0);
            mol_.bonds().SetBondType(oxygenBond, kDoubleBond);
        }
        // Bond types may have changed above, and the nitrogen loop depends on current valences and
        // neighbours, so the connections are defined again.
        mol_.DefineConn();
        // What is read must not change from run to run: the hydrogens' jitter too.
        platform::RandomGenerator jitter = platform::RandomGenerator::reproducible();
        for (std::uint32_t a = 1; a <= atoms; ++a) {
            const core::TSingleAtom nitrogen = mol_.atoms().GetData(a);
            if (nitrogen.NA != kNitrogen || nitrogen.NC != 1) continue;
            bool negativeNeighbour = false;
            // A nitrogen next to a negative atom, as in a nitro group drawn N+ O-, gets no
            // hydrogens.
            for (int k = 0; k < nitrogen.NB; ++k)
                if (mol_.atoms().GetCharge(nitrogen.AC[k]) < 0) negativeNeighbour = true;
            if (negativeNeighbour) continue;
            // An N+ with one single bond and no radical lacks 5 - 1 - 1 - 0 = 3 hydrogens, and one
            // with four single bonds lacks none. A negative result adds nothing either.
            const int missing = 5 - nitrogen.CurrValence - std::abs(nitrogen.NC) - (nitrogen.RL & kRadicalBits);
            for (int h = 0; h < missing; ++h)
                if (!mol_.AddDefaultHydrogen(static_cast<std::int32_t>(a), false, jitter)) break;
        }
    }

    // Property lines, when an "M  END" follows, up to and including it.
    void readProperties() {
        // Without an "M  END" the remaining lines are left alone, and the structure stands as the
        // atom and bond blocks gave it.
        bool hasEnd = false;
        for (std::size_t k = at_; k < lines_.size(); ++k)
            if (core::upperAscii(lines_[k]).find("M  END") != std::string::npos) hasEnd = true;
        if (!hasEnd) return;
        const long atoms = static_cast<long>(mol_.nAtoms());
        while (at_ < lines_.size()) {
            const std::string line = core::upperAscii(lines_[at_++]);
            if (line.find("M  END") != std::string::npos) break;
            std::string_view keyword;
            // The keyword is looked for anywhere in the upper-cased line, and the first match in
            // this order decides.
            for (std::string_view candidate : {"APO", "CHG", "RAD", "UNS"})
                if (line.find(candidate) != std::string::npos) {
                    keyword = candidate;
                    break;
                }
            if (!keyword.empty()) {
                const std::vector<std::string> words = core::words(line.substr(line.find(keyword) + 3));
                const auto n = words.empty() ? std::nullopt : core::parseInteger(words[0]);
                if (!n || *n < 1) continue;
                for (long e = 0; e < *n; ++e) {
                    // words[0] is the count, so pair e starts at 1 + 2e: in "2 3 1 12 -1" the
                    // second pair, e = 1, starts at index 3 with atom 12 and value -1. A count
                    // larger than the pairs present ends the loop, while a bad pair is skipped
                    // alone.
                    const std::size_t i = 1 + 2 * static_cast<std::size_t>(e);
                    if (i + 1 >= words.size()) break;
                    const auto atom = core::parseInteger(words[i]);
                    const auto value = core::parseInteger(words[i + 1]);
                    if (!atom || !value || *atom < 1 || *atom > atoms) continue;
                    apply(keyword, static_cast<std::uint32_t>(*atom), *value);
                }
            } else if (line.starts_with("A ")) {
                const auto words = core::words(line.substr(2));
                const long atom = words.empty() ? 0 : core::parseInteger(words[0]).value_or(0);
                if (at_ < lines_.size()) {
                    // The alias line is consumed even when the atom number is invalid; otherwise
                    // its text would be parsed as a property line.
                    const std::string& alias = lines_[at_++];
                    if (atom >= 1 && atom <= atoms)
                        mol_.atoms().SetANum(static_cast<std::uint32_t>(atom), platform::cutUtf8(alias, 10));
                }
            } else if (line.starts_with("G ")) {
                const auto words = core::words(line.substr(2));
                if (at_ >= lines_.size()) break;
                // The name line is taken before the tests that may skip the group, so it cannot be
                // mistaken for a property line.
                const std::string name = lines_[at_++];
                if (mol_.EnumeratorExport() || words.empty()) continue;
                const auto atom = core::parseInteger(words[0]);
                if (!atom || *atom < 1 || *atom > atoms) continue;
                if (core::GroupLibraryGetIndex(name) > 0) continue;  // library groups stay expanded
                std::string trimmedName = name;
                core::TrimBlanks(trimmedName);
                if (trimmedName.size() >= 2 && (trimmedName[0] == 'R' || trimmedName[0] == 'r') && trimmedName[1] >= '1' &&
                    trimmedName[1] <= '9') {
                    const auto a = static_cast<std::uint32_t>(*atom);
                    // The digit selects the code: "R3" becomes kFirstRAtom + 2.
                    mol_.atoms().SetPeriodicPosition(a, static_cast<std::uint8_t>(kFirstRAtom + (trimmedName[1] - '1')));
                    mol_.atoms().SetValency(a, 0);
                }
            }
        }
    }

    // Expects an atom number already checked by readProperties. APO and UNS only set a mark and
    // ignore the value; CHG replaces the charge from the atom block.
    void apply(std::string_view keyword, std::uint32_t atom, long value) {
        core::TAtomArray& atoms = mol_.atoms();
        if (keyword == "APO") {
            atoms.SetRC(atom, true);
        } else if (keyword == "CHG") {
            atoms.SetCharge(atom, static_cast<int>(core::clampTo(value, -7, 8)));
        } else if (keyword == "RAD") {
            const int radical = radicalOfValue(value);
            if (radical == 0) return;
            core::TSingleAtom record = atoms.GetData(atom);
            // Only the two low bits hold the radical; the other bits of RL are kept.
            record.RL = static_cast<std::uint8_t>((record.RL & ~3) | radical);
            atoms.PutData(atom, record);
        } else if (keyword == "UNS") {
            atoms.SetSpecial(atom, static_cast<std::uint8_t>(atoms.GetSpecial(atom) | kUnsaturatedBit));
        }
    }

    core::TSimpleMolecule& mol_;
    std::string text_;
    std::vector<std::string> lines_;
    std::size_t at_ = 0;
    // Atoms read as "L"; only how many there are matters, as the number of list lines to expect.
    std::vector<long> listAtoms_;
};

}  // namespace

std::string MoleculeToMolfile(core::TSimpleMolecule& molecule) {
    // A molecule that cannot be written, whatever the cause, answers empty.
    return platform::absorbAnyFailure([&] { return writeLines(molecule); }, [](const std::exception&) { return std::string(); });
}

// Reads into a scratch molecule and copies it over only on success, so after a failure the
// caller's structure is as before and only its last error has changed.
bool MolfileToMolecule(core::TSimpleMolecule& molecule, std::string_view text) {
    molecule.SetLastError({});
    auto work = molecule.Create();
    // The settings are handed on because the reader consults the scratch molecule; with
    // EnumeratorExport on, for instance, it skips the "G" groups.
    work->SetEnumeratorExport(molecule.EnumeratorExport());
    work->SetCalculateAtomicStereodescriptors(molecule.CalculateAtomicStereodescriptors());
    work->SetgroupImportEnabled(molecule.groupImportEnabled());
    work->SetscaleCoor(molecule.scaleCoor());
    // The answer is false plus the last error, whatever the reader raised.
    const bool read = platform::absorbAnyFailure(
        [&] {
            ReducedReader(*work, text).read();
            return true;
        },
        [&](const std::exception&) {
            // A message left by the reader, such as an illegal atom symbol, goes before the
            // general text. The wording of a ReadFailure is not passed on.
            molecule.SetLastError(work->GetLastError().empty() ? std::string(kReadError) : work->GetLastError());
            return false;
        });
    if (!read) return false;
    molecule.MoleculeCopy(work.get());
    // Set after the copy, so that a message about an unknown symbol reaches the caller along with
    // the structure.
    molecule.SetLastError(work->GetLastError());
    return true;
}

}  // namespace app
