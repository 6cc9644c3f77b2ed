// The last stage of reading a record: the property lines up to "M  END", then the charge repairs
// and the completion of the molecule (wedges from parities, contraction of library groups,
// connections, valences and either bonds at double bonds of unknown geometry).
#include <cmath>
#include <cstdlib>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/groups_library.h"
#include "core/implicit_hydrogens.h"
#include "core/molfile_reader.h"
#include "core/string_list.h"
#include "core/wedge_choice.h"

namespace core::molfile {

using namespace chem;

namespace {

// Masses are sums of table values added in different orders; formulas that differ are apart by
// far more than this.
constexpr double kGroupMassTolerance = 1e-3;

}  // namespace

void MolfileReader::readProperties() {
    if (endSeen_) return;
    for (;;) {
        // The block stays within its record: a data item, "$$$$" or the end of the text ends it
        // unread. Many writers leave out "M  END"; the connection table is whole by then, so the
        // record is read as it stands, and its property lines, when it has any, still count.
        if (atEnd() || nextIsDataItemOrSeparator()) return;
        const std::string line = requireLine();
        const std::string upper = upperAscii(line);
        if (startsWith(upper, "M  END")) {
            endSeen_ = true;
            return;
        }
        const std::vector<std::string> tokens = words(upper);
        if (tokens.size() >= 2 && tokens[0] == "M") {
            static constexpr std::string_view kKnown[] = {"APO", "CHG", "ISO", "SUB", "RAD", "UNS"};
            for (std::string_view keyword : kKnown)
                if (tokens[1] == keyword) applyEntries(keyword, std::vector<std::string>(tokens.begin() + 2, tokens.end()));
        } else if (startsWith(line, "G ") && !mol_.EnumeratorExport()) {
            readGroupLine(line);
        } else if (startsWith(upper, "A ")) {
            readAliasLine(line);
        }
    }
}

// entries: a count n, then n pairs of atom number and value. Malformed counts and pairs, atom
// numbers outside the molecule and radical values that are none are skipped, each said with the line.
void MolfileReader::applyEntries(std::string_view keyword, const std::vector<std::string>& entries) {
    const std::string named = "M  " + std::string(keyword) + ": ";
    const auto count = entries.empty() ? std::nullopt : parseInteger(entries[0]);
    if (count == 0) return;  // a line of no entries drops nothing
    if (!count || *count < 0) {
        warn(named + "the count " +
             (entries.empty() ? std::string("is missing") : "\"" + entries[0] + "\" is no number of entries") +
             "; the line is passed over");
        return;
    }
    if (keyword == "ISO" && !isoSeen_) {
        // The first isotope line stands for every isotope of the record.
        isoSeen_ = true;
        for (std::uint32_t a = 1; a <= mol_.nAtoms(); ++a) mol_.atoms().SetIzotopDifference(a, 0);
    }
    for (long k = 0; k < *count; ++k) {
        const std::size_t at = 1 + 2 * static_cast<std::size_t>(k);
        if (at + 1 >= entries.size()) {
            warn(named + "the count announces " + std::to_string(*count) + " entries, but the line holds " + std::to_string(k));
            break;
        }
        const auto atomNumber = parseInteger(entries[at]);
        const auto value = parseInteger(entries[at + 1]);
        const std::string entry = "the entry \"" + entries[at] + " " + entries[at + 1] + "\" ";
        if (!atomNumber || !value) {
            warn(named + entry + "is not two numbers; it is passed over");
            continue;
        }
        if (!validAtom(*atomNumber, mol_.nAtoms())) {
            warn(named + entry + "names no atom of the record; it is passed over");
            continue;
        }
        const auto a = static_cast<std::uint32_t>(*atomNumber);
        const long v = *value;
        TSingleAtom atom = mol_.atoms().GetData(a);
        if (keyword == "APO") {
            atom.RL |= 0x04;
        } else if (keyword == "CHG") {
            if (v < kLowestCharge || v > kHighestCharge)
                fail("M  CHG: the charge " + std::to_string(v) + " of atom " + std::to_string(a) +
                     " is beyond what an atom holds");
            atom.NC = static_cast<std::int8_t>(v);
            if (valenceGiven(a)) raiseValency(atom, v);
        } else if (keyword == "ISO") {
            const long average = std::lround(TAtomArray::MassOfAtom(atom.NA));
            // The mass is held before the subtraction, which the file's value could overflow.
            const long difference = clampTo(v, -1000, 1000) - average;
            if (v < 1 || difference < kLowestIsotopeDifference || difference > kHighestIsotopeDifference)
                fail("M  ISO: the mass " + std::to_string(v) + " of atom " + std::to_string(a) + " (" +
                     TAtomArray::SymbolOfAtom(atom.NA) + ") is beyond what an atom holds");
            atom.IZ = static_cast<std::int8_t>(difference);
        } else if (keyword == "SUB") {
            if (v < 0) atom.Special |= kExactlyCoordinatedBit;
            if (v == 3 && atom.NA == kCarbon) atom.Special |= kUnsaturatedBit;
            if (v == 4 && atom.NA == kCarbon) atom.Special |= kSaturatedBit;
        } else if (keyword == "RAD") {
            const std::optional<std::uint8_t> radical = radicalOfValue(v);
            if (!radical) {
                warn(named + entry + "gives no radical value (0-3); it is passed over");
                continue;
            }
            atom.RL = static_cast<std::uint8_t>((atom.RL & ~kRadicalBits) | *radical);
            if (*radical != 0 && valenceGiven(a)) raiseValency(atom, *radical);
        } else if (keyword == "UNS") {
            atom.Special |= kUnsaturatedBit;
        }
        mol_.atoms().PutData(a, atom);
    }
}

// "A  aaa" and the alias on the next line: the atom's label, as much of it as a label holds. The
// alias line is always taken, so that its text is never read as a property line.
void MolfileReader::readAliasLine(const std::string& line) {
    if (atEnd() || nextIsDataItemOrSeparator()) return;
    const std::string alias = requireLine();
    const std::vector<std::string> numbers = words(std::string_view(line).substr(1));
    const long atom = !numbers.empty() ? parseInteger(numbers[0]).value_or(0) : 0;
    if (atom < 1 || atom > static_cast<long>(mol_.nAtoms())) return;
    mol_.atoms().SetANum(static_cast<std::uint32_t>(atom), alias);
}

void MolfileReader::startGroupWork() {
    if (groupWork_) return;
    groupWork_ = true;
    mol_.DefineConn();
    mol_.DetermineFormula();
    mol_.AllAboutCycles();
    for (std::uint32_t a = 1; a <= mol_.nAtoms(); ++a) mol_.atoms().SetEnumerator(a, 0);
}

// "G  aaa ppp" and a name line: atom aaa inside an abbreviation joined to ppp outside it. A name
// the groups library knows contracts the atoms of the group into one group atom, provided their
// formula is the library's; a name R1..R9 makes aaa that R atom.
void MolfileReader::readGroupLine(const std::string& line) {
    std::string name;
    // The one line of a record that is not logged. A "G" line that ends a record has no name line:
    // the "$$$$" after it belongs to the next record.
    if (!nextIsDataItemOrSeparator()) in_.readLine(name);
    const std::vector<std::string> numbers = words(std::string_view(line).substr(1));
    const long n = static_cast<long>(mol_.nAtoms());
    // 0 stands for a number that is missing or does not convert: no atom has it.
    const long inside = !numbers.empty() ? parseInteger(numbers[0]).value_or(0) : 0;
    const long outside = numbers.size() >= 2 ? parseInteger(numbers[1]).value_or(0) : 0;
    const bool insideValid = inside >= 1 && inside <= n;
    const bool outsideValid = outside >= 1 && outside <= n;
    const int index = GroupLibraryGetIndex(name);

    if (index > 0) {
        if (!mol_.groupImportEnabled() || !insideValid || !outsideValid) return;
        const auto a = static_cast<std::uint32_t>(inside), p = static_cast<std::uint32_t>(outside);
        bool joined = false;
        for (std::uint32_t b = 1; b <= mol_.nBonds() && !joined; ++b) {
            const TSingleBond bond = mol_.bonds().GetData(b);
            joined = bond.TB <= kSingleBond && ((bond.AT[0] == a && bond.AT[1] == p) || (bond.AT[0] == p && bond.AT[1] == a));
        }
        if (!joined) return;
        startGroupWork();
        TInt32List members;
        for (const std::uint16_t x : mol_.fragmentOf(a, p).atoms) members.Add(x);
        const std::uint8_t valencyBefore = mol_.atoms().GetValency(a);
        // The group's formula holds the hydrogens of its attachment atom too: weigh them before
        // that atom's valency goes.
        double fragmentMass = 0;
        for (std::int32_t k = 0; k < members.Count(); ++k) {
            const auto atom = static_cast<std::int32_t>(members.getAsLongint(k));
            fragmentMass += TAtomArray::MassOfAtom(mol_.atoms().GetPeriodicPosition(static_cast<std::uint32_t>(atom))) +
                            mol_.GetNH(atom) * TAtomArray::MassOfAtom(1);
        }
        for (std::int32_t k = 0; k < members.Count(); ++k) {
            const auto atom = static_cast<std::uint32_t>(members.getAsLongint(k));
            if (atom == a) {
                mol_.atoms().SetEnumerator(atom, 0);
                TSingleAtom record = mol_.atoms().GetData(atom);
                record.GroupID = static_cast<std::uint16_t>(index);
                record.NV = 0;
                mol_.atoms().PutData(atom, record);
            } else {
                mol_.atoms().SetEnumerator(atom, 1);
            }
        }
        TGroupFormula counts{};
        GroupLibraryGetMWFormula(index, counts);
        double groupMass = 0;
        for (std::size_t c = 1; c <= counts.size(); ++c) groupMass += TAtomArray::MassOfAtom(static_cast<int>(c)) * counts[c - 1];
        if (std::fabs(fragmentMass - groupMass) > kGroupMassTolerance) {
            // Not the library's group: every atom stays what it was.
            for (std::int32_t k = 0; k < members.Count(); ++k) {
                const auto atom = static_cast<std::uint32_t>(members.getAsLongint(k));
                TSingleAtom record = mol_.atoms().GetData(atom);
                record.GroupID = 0;
                record.AEnumerator = 0;
                if (atom == a) record.NV = valencyBefore;
                mol_.atoms().PutData(atom, record);
            }
        }
        return;
    }

    std::string label = name;
    TrimBlanks(label);
    if (insideValid && label.size() >= 2 && (label[0] == 'R' || label[0] == 'r') && label[1] >= '1' && label[1] <= '9') {
        const auto a = static_cast<std::uint32_t>(inside);
        mol_.atoms().SetPeriodicPosition(a, static_cast<std::uint8_t>(kRAtomBase + (label[1] - '0')));
        mol_.atoms().SetValency(a, 0);
        mol_.atoms().SetIzotopDifference(a, 0);  // an R atom has no mass to differ from
    }
}

// S+ O- of a drawn sulfoxide or sulfone becomes S=O; a charged nitrogen of an ammonium form gets
// the hydrogens that its valence field or else its charge implies as atoms. Runs before the
// property lines, on the charges of the connection table.
void MolfileReader::repairCharges() {
    mol_.DefineConn();
    const std::uint32_t n = mol_.nAtoms();
    for (std::uint32_t s = 1; s <= n; ++s) {
        const TSingleAtom sulfur = mol_.atoms().GetData(s);
        if (sulfur.NC != 1 || sulfur.NA != kSulfur || sulfur.NB != 4) continue;
        std::uint32_t oxygen = 0;
        for (int k = 0; k < sulfur.NB; ++k) {
            const std::uint16_t o = sulfur.AC[k];
            if (mol_.atoms().GetCharge(o) == -1 && mol_.atoms().GetPeriodicPosition(o) == kOxygen) oxygen = o;
        }
        if (oxygen == 0) continue;
        std::uint32_t single = 0;
        bool wedged = false;
        for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) {
            const TSingleBond bond = mol_.bonds().GetData(b);
            if (bond.AT[0] != s && bond.AT[1] != s) continue;
            if (isWedge(bond.TB)) wedged = true;
            if (bond.TB == kSingleBond && (bond.AT[0] == oxygen || bond.AT[1] == oxygen)) single = b;
        }
        if (wedged || single == 0) continue;
        mol_.atoms().SetCharge(s, 0);
        mol_.atoms().SetCharge(oxygen, 0);
        mol_.bonds().SetBondType(single, kDoubleBond);
    }
    mol_.DefineConn();
    // Not the clock: a record read twice must give the same coordinates, or the indexes built from it
    // differ run to run.
    platform::RandomGenerator jitter = platform::RandomGenerator::reproducible();
    for (std::uint32_t a = 1; a <= n; ++a) {
        const TSingleAtom atom = mol_.atoms().GetData(a);
        if (atom.NA != kNitrogen || atom.NC != 1) continue;
        // A valence field says the hydrogens itself: what it gives beyond the bonds. Without one the
        // charge implies them, but for the nitrogen of a nitro group or a zwitterion. An aromatic
        // ring's bonds count no fixed valence.
        const std::optional<int> byField = fieldValence(a);
        bool exempt = false;
        for (int k = 0; k < atom.NB && !byField; ++k) exempt = exempt || mol_.atoms().GetCharge(atom.AC[k]) < 0;
        for (std::uint32_t b = 1; b <= mol_.nBonds() && !exempt; ++b) {
            const TSingleBond bond = mol_.bonds().GetData(b);
            exempt = bond.TB == kAromaticBond && (bond.AT[0] == a || bond.AT[1] == a);
        }
        if (exempt) continue;
        const int hydrogens =
            byField ? *byField - atom.CurrValence : 5 - atom.CurrValence - std::abs(atom.NC) - (atom.RL & kRadicalBits);
        for (int h = 0; h < hydrogens; ++h) mol_.AddDefaultHydrogen(static_cast<std::int32_t>(a), false, jitter);
    }
}

void MolfileReader::complete() {
    const TInt32List& parities = mol_.atomicDescriptors();
    bool anyParity = false;
    for (std::int32_t k = 0; k < parities.Count(); ++k) anyParity = anyParity || parities.getAsLongint(k) != 0;
    if (anyParity) mol_.AllAboutCycles();
    for (std::int32_t k = 0; k < parities.Count() && k < static_cast<std::int32_t>(mol_.nAtoms()); ++k) {
        const std::int32_t parity = mol_.atomicDescriptors().getAsLongint(k);
        if (parity != 0 && mol_.atoms().GetPeriodicPosition(static_cast<std::uint32_t>(k + 1)) == 6)
            mol_.AssignBondFromStereodescriptor(k + 1, parity, false);
    }
    // The model keeps x and y: configurations that z gives become wedges while z is at hand.
    for (const std::uint32_t centre : wedgesFromThreeDimensions(mol_))
        warn("the wedges at atom " + std::to_string(centre) +
             " give the other configuration than its 3-D geometry; the geometry is taken");
    if (groupWork_) removeGroupAtoms();
    mol_.DefineConn();
    normaliseValences();
    // A double bond marked "either" stays either in every reader's eyes.
    eitherBondsForOpenGeometry(mol_);
}

void MolfileReader::removeGroupAtoms() {
    for (std::uint32_t a = mol_.nAtoms(); a >= 1; --a) {
        if (mol_.atoms().GetEnumerator(a) == 0) continue;
        for (std::uint32_t b = mol_.nBonds(); b >= 1; --b) {
            TSingleBond bond = mol_.bonds().GetData(b);
            if (bond.AT[0] == a || bond.AT[1] == a) {
                mol_.bonds().Delete(b, 1);
                continue;
            }
            for (std::uint16_t& end : bond.AT)
                if (end > a) --end;
            mol_.bonds().PutData(b, bond);
        }
        mol_.atoms().Delete(a, 1);
    }
    for (std::uint32_t a = 1; a <= mol_.nAtoms(); ++a) {
        TSingleAtom atom = mol_.atoms().GetData(a);
        if (atom.GroupID == 0) continue;
        atom.NA = kGroupAtom;
        mol_.atoms().PutData(a, atom);
    }
}

// A valency from the file that gives the atom the hydrogens its usual valence would give anyway is
// not kept as a valency of its own. A valence field says the hydrogens other readers take from it:
// where the model would count others from the valency the field gave (it lands on the usual one,
// which a charged atom reads as the default of its charge), the atom gets the valency that gives
// those, or, where none does, the hydrogens as atoms.
void MolfileReader::normaliseValences() {
    std::vector<int> used(mol_.nAtoms() + 1, 0);
    std::vector<bool> orderOpen(mol_.nAtoms() + 1, false);
    for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) {
        const TSingleBond bond = mol_.bonds().GetData(b);
        for (std::uint16_t end : bond.AT) {
            used[end] += fixedOrder(bond.TB);
            orderOpen[end] = orderOpen[end] || fixedOrder(bond.TB) == 0;
        }
    }
    platform::RandomGenerator jitter = platform::RandomGenerator::reproducible();
    bool addedHydrogens = false;
    const std::uint32_t read = mol_.nAtoms();
    for (std::uint32_t a = 1; a <= read; ++a) {
        TSingleAtom atom = mol_.atoms().GetData(a);
        const int usual = TAtomArray::ValencyOfAtom(atom.NA);
        const int s = std::abs(atom.NC) + atom.RL + used[a];
        if (atom.NV != usual && std::max(atom.NV - s, 0) == std::max(usual - s, 0)) mol_.atoms().SetValency(a, 0);
        if (!valenceGiven(a) || orderOpen[a]) continue;
        atom = mol_.atoms().GetData(a);
        const int given = std::max(atom.NV - std::abs(atom.NC) - (atom.RL & kRadicalBits) - used[a], 0);
        if (implicitHydrogens(atom, used[a]) == given) continue;
        if (const std::optional<int> valency = valencyGiving(atom, used[a], given)) {
            atom.NV = static_cast<std::uint8_t>(*valency);
            mol_.atoms().PutData(a, atom);
        } else if (given > 0) {
            // No valency makes the model count these hydrogens (a valency at the usual one, or a
            // cation of N, O or S, counts by the charge alone): they are kept as atoms rather than lost.
            atom.NV = kNoImplicitHydrogens;
            mol_.atoms().PutData(a, atom);
            for (int h = 0; h < given; ++h) mol_.AddDefaultHydrogen(static_cast<std::int32_t>(a), false, jitter);
            addedHydrogens = true;
        }
    }
    if (addedHydrogens) mol_.DefineConn();
}

}  // namespace core::molfile
