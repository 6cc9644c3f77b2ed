// V3000 connection tables: blank-separated "M  V30" lines between "BEGIN CTAB" and "END CTAB", of
// which the COUNTS line and the atom and bond blocks are read. Options are NAME=VALUE words matched
// by their whole name, so EXACHG is never taken for CHG.
#include <cmath>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/molfile_reader.h"
#include "core/string_list.h"
#include "platform/errors.h"

namespace core {

using namespace chem;

namespace molfile {

namespace {

// Reads a V3000 connection table into a molecule. SDF3000Load empties the molecule, takes the
// header lines unless the caller already has, runs readV3000Table and then checks the topology of
// the result. The table loop recognises the block keywords and hands the reader to the atom or
// bond routine, which consumes lines up to its own END line. The routines share atomCount_ and
// bondCount_, so the COUNTS line must come before either block. It also sizes the arrays that the
// blocks then fill by 1-based index.
constexpr std::size_t kMaxListEntries = 30;
// An atom's CFG of 3 (either) gives it no parity.
constexpr long kHighestV3000Parity = 2;

// The value of option name among the words (case-insensitive), or nothing.
std::optional<std::string> option(const std::vector<std::string>& options, std::string_view name) {
    // Only the word's name is raised to upper case, so callers must pass name in capitals; the
    // value keeps its case. The first match wins: "chg=-1 CHG=2" asked for CHG gives "-1". A bare
    // "CHG=" gives an empty string, not nothing, so the caller's number check gets to refuse it.
    for (const std::string& word : options) {
        const std::size_t equals = word.find('=');
        if (equals != std::string::npos && upperAscii(std::string_view(word).substr(0, equals)) == name)
            return word.substr(equals + 1);
    }
    return std::nullopt;
}

// "[C,N,O]" into the atom's list slots; false when a symbol is not an element.
bool readAtomList(std::string_view list, TSingleAtom& atom) {
    // The size test comes first because front() and back() must not be called on an empty view.
    if (list.size() < 2 || list.front() != '[' || list.back() != ']') return false;
    list = list.substr(1, list.size() - 2);
    std::size_t slot = 0;
    while (!list.empty()) {
        // The last symbol has no comma after it, so the npos of find is cut to the view's length.
        // "C,N,O" is taken as C, N and O in three rounds, and the view is then empty.
        const std::size_t comma = std::min(list.find(','), list.size());
        const int code = TAtomArray::PositionOfAtom(list.substr(0, comma));
        // The slot is tested before the write: a 31st entry fails the whole list and is never
        // stored past the thirty slots.
        if (code == 0 || slot == kMaxListEntries) return false;
        atom.AList[slot++] = static_cast<std::uint8_t>(code);
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
    // "[]" never enters the loop and is refused here.
    return slot > 0;
}

}  // namespace

// One logical V3000 line: a line ending in "-" continues on the next "M  V30" line.
std::string MolfileReader::readV3000Line() {
    std::string line = requireLine();
    // The test looks at the joined text, so a continuation that itself ends in "-" draws in
    // another line. Only the dash is dropped: "CH-" followed by "M  V30 G=1" becomes the one word
    // "CHG=1", while a blank before the dash keeps the words apart.
    while (!line.empty() && line.back() == '-') {
        line.pop_back();
        std::string more = requireLine();
        line += startsWith(more, "M  V30 ") ? more.substr(7) : more;
    }
    return line;
}

// Lines that match no branch are passed over, which is how blocks other than atoms and bonds are
// skipped. The atom and bond blocks may come in either order, as both depend on the counts alone.
void MolfileReader::readV3000Table() {
    bool inTable = false;
    // Atoms and bonds the COUNTS line announces exist only once their blocks have filled them.
    bool atomsRead = false, bondsRead = false;
    // A table without "END CTAB" or "M  END" ends with its record, at a data item or "$$$$".
    while (!atEnd() && !nextIsDataItemOrSeparator()) {
        const std::string line = readV3000Line();
        const std::string upper = upperAscii(line);
        if (startsWith(upper, "M  END")) {
            endSeen_ = true;
            break;
        }
        // The split uses the upper-case copy because only keywords and numbers are read here. The
        // block routines split their lines as written, so that element symbols keep their case.
        const std::vector<std::string> tokens = words(upper);
        if (tokens.size() < 3 || tokens[0] != "M" || tokens[1] != "V30") continue;
        const std::string& first = tokens[2];
        const std::string second = tokens.size() > 3 ? tokens[3] : std::string();
        if (first == "BEGIN" && second == "CTAB") {
            inTable = true;
        } else if (first == "END" && second == "CTAB") {
            break;
        } else if (!inTable) {
            continue;
        } else if (first == "COUNTS") {
            // Words are counted with "M" and "V30" included. In "M  V30 COUNTS 6 5 0 0 1" the
            // atoms are word 3, the bonds word 4 and the chiral flag word 7; a shorter line leaves
            // the flag unset.
            if (tokens.size() < 5) fail("the COUNTS line needs the numbers of atoms and bonds");
            atomCount_ = requireField(tokens.size() > 3 ? tokens[3] : "", message::AtomCount);
            if (atomCount_ > kMaxV3000Count) fail(text(message::AtomCount) + " " + std::to_string(atomCount_));
            bondCount_ = requireField(tokens.size() > 4 ? tokens[4] : "", message::BondCount);
            if (bondCount_ > kMaxV3000Count) fail(text(message::BondCount) + " " + std::to_string(bondCount_));
            if (tokens.size() > 7) {
                const long chiral = requireField(tokens[7], message::ChiralFlag);
                if (chiral > kHighestChiralFlag) fail(text(message::ChiralFlag) + " " + tokens[7]);
                mol_.SetChiral(static_cast<std::uint8_t>(chiral));
            }
            // Both arrays get their full size now because the blocks store entries by index with
            // PutData. The limits above must therefore be tested before this point.
            mol_.atoms().ReDim(static_cast<std::uint32_t>(atomCount_));
            mol_.bonds().ReDim(static_cast<std::uint32_t>(bondCount_));
            mol_.atomicDescriptors().Clear();
            mol_.atomicDescriptors().SetCount(static_cast<std::int32_t>(atomCount_));
            v3000CountsSeen_ = true;
            // A further COUNTS line resizes the arrays, so blocks read before it no longer count
            // and must come again.
            atomsRead = bondsRead = false;
        } else if (first == "BEGIN" && (second == "ATOM" || second == "BOND")) {
            // Without the counts the block has no atoms to fill.
            if (!v3000CountsSeen_) fail("the " + second + " block comes before the COUNTS line");
            if (second == "ATOM") {
                readV3000Atoms();
                atomsRead = true;
            } else {
                readV3000Bonds();
                bondsRead = true;
            }
        }
    }
    if (!v3000CountsSeen_) failAt(lineNumber(), "the V3000 record has no COUNTS line");
    // A count of zero needs no block: "COUNTS 1 0" is complete with its atom block alone.
    if (atomCount_ > 0 && !atomsRead)
        fail("the COUNTS line announces " + std::to_string(atomCount_) + " atoms, but the record has no atom block");
    if (bondCount_ > 0 && !bondsRead)
        fail("the COUNTS line announces " + std::to_string(bondCount_) + " bonds, but the record has no bond block");
}

void MolfileReader::readV3000Atoms() {
    long n = 0;
    // The extra slot lets the 1-based atom number serve as index; slot 0 stays unused. An atom
    // without VAL, or with VAL=0, keeps nullopt, which differs from a stated valence of zero.
    fieldValences_.assign(static_cast<std::size_t>(atomCount_) + 1, std::nullopt);
    for (;;) {
        const std::string line = readV3000Line();
        std::vector<std::string> tokens = words(line);
        if (tokens.size() >= 4 && upperAscii(tokens[2]) == "END" && upperAscii(tokens[3]) == "ATOM") break;
        if (tokens.size() < 3 || tokens[0] != "M" || upperAscii(tokens[1]) != "V30") fail("not a V3000 atom line");
        tokens.erase(tokens.begin(), tokens.begin() + 2);
        if (++n > atomCount_) fail("more atoms than the COUNTS line announces (" + std::to_string(atomCount_) + ")");
        // Bonds name atoms by their index, so atoms must be numbered in line order.
        if (parseInteger(tokens[0]) != n) fail("atom index " + tokens[0] + " where atom " + std::to_string(n) + " stands");
        TSingleAtom atom{};
        TAtomArray::AtomZero(atom);
        bool notList = false;
        // "NOT" stands as a word of its own before the list. Taking it out puts the type and
        // coordinates back at words 1 to 4, where the code below expects them.
        if (tokens.size() > 1 && upperAscii(tokens[1]) == "NOT") {
            notList = true;
            tokens.erase(tokens.begin() + 1);
        }
        if (tokens.size() < 5) fail("an atom line needs an index, a type and three coordinates");
        const std::string& type = tokens[1];
        if (startsWith(type, "[")) {
            if (!readAtomList(type, atom)) fail("an atom list of unknown elements: " + type);
            atom.NA = kCarbon;  // the list's elements stand in AList
            atom.Special |= notList ? kNotListBit : kAtomListBit;
        } else {
            const int code = TAtomArray::PositionOfAtom(type);
            // An unknown symbol is not fatal outside a list: the atom is kept as kAnyAtom with a
            // warning, so the numbering that bonds rely on stays intact.
            if (code == 0) warn(text(message::AtomSymbol) + "- " + type);
            atom.NA = static_cast<std::uint8_t>(code == 0 ? kAnyAtom : code);
        }
        atom.NV = static_cast<std::uint8_t>(TAtomArray::ValencyOfAtom(atom.NA));
        atom.RX = requireCoordinate(tokens[2], text(message::XCoordinate));
        atom.RY = -requireCoordinate(tokens[3], text(message::YCoordinate));  // the V2000 frame: the y axis points down
        atom.RZ = requireCoordinate(tokens[4], message::ZCoordinate);
        if (tokens.size() > 5)
            if (const auto map = parseInteger(tokens[5])) atom.AEnumerator = static_cast<std::uint16_t>(clampTo(*map, 0, 65535));
        // Words 0 to 5 are the index, type, coordinates and atom map. With only five words the
        // start is cut to the end of the vector, which gives an empty option list.
        const std::vector<std::string> options(tokens.begin() + std::min<std::size_t>(6, tokens.size()), tokens.end());
        // An option whose value is not a number, or none the atom can hold, is refused: read past, it
        // would leave an atom other than the file's.
        if (const auto value = option(options, "CHG")) {
            const auto charge = parseInteger(*value);
            if (!charge) fail(text(message::Charge) + " " + *value);
            // The range is tested on the wide integer, before the cast to eight bits could wrap
            // it.
            if (*charge < kLowestCharge || *charge > kHighestCharge)
                fail("the charge " + *value + " is beyond what an atom holds");
            atom.NC = static_cast<std::int8_t>(*charge);
        }
        if (const auto value = option(options, "RAD")) {
            const auto radical = parseInteger(*value);
            const std::optional<std::uint8_t> bits = radical ? radicalOfValue(*radical) : std::nullopt;
            if (!bits) fail("the radical " + *value + " is none of 0-3");
            atom.RL = static_cast<std::uint8_t>((atom.RL & ~kRadicalBits) | *bits);
        }
        if (const auto value = option(options, "VAL")) {
            const auto valence = parseInteger(*value);
            // -1 is zero valence, 1-14 a valence: what the atom block of the older form can hold too.
            if (!valence || *valence < -1 || *valence > 14) fail(text(message::Valency) + " " + *value);
            if (*valence != 0) {
                atom.NV = static_cast<std::uint8_t>(*valence == -1 ? 0 : *valence);
                // The file's own valence is kept here before the charge and radical raise NV, so
                // the two values may differ for the same atom.
                fieldValences_[static_cast<std::size_t>(n)] = atom.NV;
                // The valence counts the bonds and the hydrogens; the valency, the charge and radical too.
                if (atom.NC != 0) raiseValency(atom, atom.NC);
                if ((atom.RL & kRadicalBits) != 0) raiseValency(atom, atom.RL & kRadicalBits);
            }
        }
        if (const auto value = option(options, "MASS")) {
            const auto mass = parseDecimal(*value);
            if (!mass) fail(text(message::Isotope) + " " + *value);
            if (*mass > 0) {
                // The difference is rounded from a bounded value: the file's could overflow a long.
                const long difference = std::lround(std::clamp(*mass - TAtomArray::MassOfAtom(atom.NA), -1000.0, 1000.0));
                if (difference < kLowestIsotopeDifference || difference > kHighestIsotopeDifference)
                    fail("the mass " + *value + " of " + TAtomArray::SymbolOfAtom(atom.NA) + " is beyond what an atom holds");
                atom.IZ = static_cast<std::int8_t>(difference);
            }
        }
        if (const auto value = option(options, "CFG")) keepParity(static_cast<std::uint32_t>(n), *value, kHighestV3000Parity);
        mol_.atoms().PutData(static_cast<std::uint32_t>(n), atom);
    }
    // Too many atoms fail inside the loop; this catches an END ATOM line that comes too early.
    if (n != atomCount_)
        fail("the atom block holds " + std::to_string(n) + " atoms; the COUNTS line announces " + std::to_string(atomCount_));
}

void MolfileReader::readV3000Bonds() {
    long m = 0;
    for (;;) {
        const std::string line = readV3000Line();
        std::vector<std::string> tokens = words(line);
        if (tokens.size() >= 4 && upperAscii(tokens[2]) == "END" && upperAscii(tokens[3]) == "BOND") break;
        if (tokens.size() < 3 || tokens[0] != "M" || upperAscii(tokens[1]) != "V30") fail("not a V3000 bond line");
        tokens.erase(tokens.begin(), tokens.begin() + 2);
        if (++m > bondCount_) fail("more bonds than the COUNTS line announces (" + std::to_string(bondCount_) + ")");
        if (tokens.size() < 4) fail("a bond line needs an index, a type and two atoms");
        if (parseInteger(tokens[0]) != m) fail("bond index " + tokens[0] + " where bond " + std::to_string(m) + " stands");
        const auto type = parseInteger(tokens[1]);
        const std::optional<std::uint8_t> modelType = type ? bondTypeOfMolfile(*type) : std::nullopt;
        if (!modelType) fail(text(message::BondType) + " " + tokens[1]);
        std::uint32_t ends[2];
        for (int end = 0; end < 2; ++end) {
            const auto atom = parseInteger(tokens[2 + static_cast<std::size_t>(end)]);
            // The bound is the announced count, not the atoms read so far, so a bond block may
            // stand before the atom block.
            if (!atom || *atom < 1 || *atom > atomCount_)
                fail("bond " + std::to_string(m) + " names atom " + tokens[2 + static_cast<std::size_t>(end)] +
                     ", but the record has " + std::to_string(atomCount_) + " atoms");
            ends[end] = static_cast<std::uint32_t>(*atom);
        }
        TSingleBond bond = TBondArray::bondBetween(ends[0], ends[1], *modelType);
        const std::vector<std::string> options(tokens.begin() + 4, tokens.end());
        if (const auto value = option(options, "CFG")) {
            const auto configuration = parseInteger(*value);
            if (!configuration || *configuration < 0 || *configuration > kConfigurationDown) {
                // Unlike a bad atom option, a bad bond configuration only warns, and the bond
                // keeps its plain type.
                warn("bond " + std::to_string(m) + ": the configuration CFG=" + *value + " is none of 0-3; it is passed over");
            } else if (bond.TB == kSingleBond) {
                if (*configuration == kConfigurationUp) bond.TB = kWedgeUp;
                if (*configuration == kConfigurationEither) bond.TB = kEitherBond;
                if (*configuration == kConfigurationDown) bond.TB = kWedgeDown;
            } else if (bond.TB == kDoubleBond && configuration == kConfigurationEither) {
                bond.BStereo = kOpenGeometry;  // as stereo 3 of V2000
            }
        }
        mol_.bonds().PutData(static_cast<std::uint32_t>(m), bond);
    }
    if (m != bondCount_)
        fail("the bond block holds " + std::to_string(m) + " bonds; the COUNTS line announces " + std::to_string(bondCount_));
}

}  // namespace molfile

bool TSimpleMolecule::SDF3000Load(TextReader& F, std::string& Name, std::string& Comment, TStringList* Texts, bool NoChargeRepair,
                                  TStringList* LineLog, bool HeaderRead) {
    FLastError.clear();
    MoleculeZero();
    return molfile::readOrReport(*this, [&] {
        molfile::MolfileReader reader(*this, F, LineLog);
        if (!HeaderRead) reader.readFourHeaderLines(Name, Comment);
        reader.readV3000Table();
        // The topology is checked once the whole table is in, since it needs atoms and bonds
        // together. Throwing inside the lambda sends the problem through readOrReport, the same
        // way as the reader's own failures.
        if (const auto problem = topologyProblem())
            throw platform::ParseError("molfile", platform::ParseError::Unit::Line, F.lineNumber(), *problem);
    });
}

}  // namespace core
