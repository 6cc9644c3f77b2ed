// Writing one MDL molfile record, V2000 or the older form without property lines, up to but not
// including its "M  END" line. The record is built whole before a line is written, and nothing is
// written that the reader of molfile_reader.cpp would read differently: every field keeps its
// columns, and a molecule whose values no field can hold is refused.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/auxiliary_arrays.h"
#include "core/chem_codes.h"
#include "core/common.h"
#include "core/groups_library.h"
#include "core/molecule.h"
#include "core/molfile_codes.h"
#include "core/molfile_groups.h"
#include "core/string_list.h"
#include "core/text_fields.h"
#include "core/text_file.h"

namespace core {

using namespace chem;

namespace {

constexpr std::uint32_t kMaxWrittenAtoms = 999;
constexpr std::uint32_t kMaxWrittenBonds = 999;
constexpr std::size_t kEntriesPerLine = 8;
constexpr int kMolfileCoordinationBond = 9;
constexpr std::string_view kProgramLine = "  -ISIS-  -- Vexil -- ";
// The atom block's mass difference has two columns.
constexpr int kSmallestMassDifference = -9;
constexpr int kLargestMassDifference = 99;

// Fixed point with four decimals in ten columns.
std::string coordinate(double value) { return decimalField(value, 10, 4); }

std::string oneLine(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

// Entries of one kind of property line, written eight to a line as they fill.
class EntryLines {
public:
    EntryLines(std::string keyword, std::vector<std::string>& out) : keyword_(std::move(keyword)), out_(out) {}
    void add(long atom, long value) {
        entries_ += field(atom, 4) + field(value, 4);
        if (++count_ == kEntriesPerLine) flush();
    }
    void flush() {
        if (count_ == 0) return;
        out_.push_back("M  " + keyword_ + field(static_cast<long>(count_), 3) + entries_);
        entries_.clear();
        count_ = 0;
    }

private:
    std::string keyword_;
    std::vector<std::string>& out_;
    std::string entries_;
    std::size_t count_ = 0;
};

// The "G" lines that name group atoms and R atoms that stay unexpanded: the atom, its one
// neighbour when it has exactly one, and the name on the next line.
void nameUnexpandedAtoms(const TSimpleMolecule& mol, std::vector<std::string>& out) {
    const std::uint32_t n = mol.nAtoms();
    std::vector<std::uint32_t> neighbourCount(n + 1, 0), neighbour(n + 1, 0);
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const TSingleBond bond = mol.bonds().GetData(b);
        ++neighbourCount[bond.AT[0]];
        ++neighbourCount[bond.AT[1]];
        neighbour[bond.AT[0]] = bond.AT[1];
        neighbour[bond.AT[1]] = bond.AT[0];
    }
    for (std::uint32_t a = n; a >= 1; --a) {
        const TSingleAtom atom = mol.atoms().GetData(a);
        std::string name;
        if (atom.NA == kGroupAtom && atom.GroupID > 0) name = GroupLibraryGetSingleName(atom.GroupID, 0);
        else if (isRAtom(atom.NA)) name = TAtomArray::SymbolOfAtom(atom.NA);
        else continue;
        out.push_back("G " + field(a, 3) + (neighbourCount[a] == 1 ? field(neighbour[a], 3) : std::string()));
        out.push_back(oneLine(name));
    }
}

std::string symbolOf(const TSimpleMolecule& mol, std::uint32_t a) {
    const int code = mol.atoms().GetPeriodicPosition(a);
    if (isRAtom(code)) return std::string(TSimpleMolecule::RGroupSymbol);
    std::string symbol = mol.atoms().GetAtomName(a);
    // "*" is how R atoms travel; the reader would take this atom for one.
    if (symbol.empty() || symbol == TSimpleMolecule::RGroupSymbol) symbol = "A";
    return symbol;
}

// ---- the record's blocks, in the order they are written ----

// No field of a record holds more than 999 atoms or bonds, and the reader refuses what
// topologyProblem refuses.
void refuseUnwritable(const TSimpleMolecule& mol, const char* tooLarge) {
    if (mol.nAtoms() > kMaxWrittenAtoms || mol.nBonds() > kMaxWrittenBonds) throw Refusal(tooLarge);
    if (const auto problem = mol.topologyProblem()) throw Refusal(*problem);
}

// Expands group atoms and R atoms, keeping the molecule to restore, and returns the group lines
// that name them: the expansion's own lines, or for V2000 the "G" lines of the atoms that stay.
std::vector<std::string> expandAbbreviations(TSimpleMolecule& mol, RestoreOnExit& restore, bool isV2000) {
    std::vector<std::string> groupLines;
    bool hasAbbreviations = false;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const int code = mol.atoms().GetPeriodicPosition(a);
        hasAbbreviations = hasAbbreviations || code == kGroupAtom || isRAtom(code);
    }
    if (!hasAbbreviations) return groupLines;
    restore.keep();
    TStringList sgroups;
    if (expandGroupsForMolfile(mol, isV2000 ? &sgroups : nullptr)) {
        // One entry is one line, empty ones too (the name of a group the library lacks);
        // an entry that holds line breaks is several.
        for (int k = 0; k < sgroups.Count(); ++k) {
            std::string_view text = sgroups.Strings(k);
            for (;;) {
                const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
                groupLines.emplace_back(text.substr(0, end));
                if (end == text.size()) break;
                text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
                if (text.empty()) break;
            }
        }
    } else if (isV2000) {
        nameUnexpandedAtoms(mol, groupLines);
    }
    // The limit holds for what is written, the expanded molecule.
    refuseUnwritable(mol, "more than 999 atoms or bonds once the groups are expanded");
    return groupLines;
}

// The three header lines and the counts line.
void addHeaderBlock(const TSimpleMolecule& mol, const std::string& name, const std::string& comment, int commentCount,
                    std::int32_t propLines, bool isV2000, std::vector<std::string>& lines) {
    std::uint32_t listAtoms = 0;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
        if ((mol.atoms().GetSpecial(a) & kAtomListBits) != 0) ++listAtoms;

    // A name line that starts like an SD data item or "$$$$", or a comment line that starts like
    // "$$$$", would end the record for a reader before it began; a blank in front keeps it a header line.
    std::string nameLine = oneLine(name), commentLine = oneLine(comment);
    if (nameLine.compare(0, 1, ">") == 0 || nameLine.compare(0, 4, "$$$$") == 0) nameLine.insert(0, " ");
    if (commentLine.compare(0, 4, "$$$$") == 0) commentLine.insert(0, " ");
    lines.push_back(nameLine);
    lines.push_back(!name.empty() && comment.empty() ? std::string() : std::string(kProgramLine));
    lines.push_back(commentLine);
    const long lastField = propLines >= 0 && propLines <= 999 ? propLines : 999;
    std::string counts = field(mol.nAtoms(), 3) + field(mol.nBonds(), 3) + field(listAtoms, 3) + field(0, 3) +
                         field(mol.Chiral(), 3) + field(commentCount, 3);
    for (int k = 0; k < 4; ++k) counts += field(0, 3);
    counts += field(isV2000 && lastField == 0 ? 999 : lastField, 3);
    if (isV2000) counts += " V2000";
    lines.push_back(counts);
}

// Written coordinates: centred on the middle of the drawing, and with the molecule's scaleCoor
// scaled to a mean bond of 1.
struct Placement {
    double scale = 1;
    double cx = 0, cy = 0, cz = 0;
};

Placement placementOf(const TSimpleMolecule& mol) {
    Placement placement;
    if (mol.scaleCoor() && mol.nBonds() > 0) {
        double sum = 0;
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) sum += mol.BondLength(b);
        const double mean = sum / mol.nBonds();
        if (mean > 0) placement.scale = 1 / mean;
    }
    if (mol.nAtoms() > 0) {
        double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                        std::numeric_limits<double>::max()};
        double hi[3] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
                        std::numeric_limits<double>::lowest()};
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
            const double v[3] = {mol.atoms().GetXCoor(a), mol.atoms().GetYCoor(a), mol.atoms().GetZCoor(a)};
            for (int d = 0; d < 3; ++d) {
                lo[d] = std::min(lo[d], v[d]);
                hi[d] = std::max(hi[d], v[d]);
            }
        }
        placement.cx = (lo[0] + hi[0]) / 2;
        placement.cy = (lo[1] + hi[1]) / 2;
        placement.cz = (lo[2] + hi[2]) / 2;
    }
    return placement;
}

// Isotopes whose difference the atom block's two columns cannot hold go to "M  ISO" lines,
// which then carry every isotope of the record.
bool needsIsotopeLines(const TSimpleMolecule& mol) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const int difference = mol.atoms().GetIzotopDifference(a);
        if (difference != kNoIsotope && (difference < kSmallestMassDifference || difference > kLargestMassDifference))
            return true;
    }
    return false;
}

// One line per atom; returns the smallest y written, below which comments without a position go.
double addAtomBlock(const TSimpleMolecule& mol, const Placement& placement, const TInt32List& parities, bool isotopeLines,
                    bool isV2000, std::vector<std::string>& lines) {
    const double k = placement.scale;
    double smallestY = 0;
    const std::vector<molfile::BondValence> bonds = molfile::bondValences(mol.bonds(), mol.nAtoms());
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const TSingleAtom atom = mol.atoms().GetData(a);
        const double y = -(atom.RY - placement.cy) * k;
        smallestY = a == 1 ? y : std::min(smallestY, y);
        std::string symbol = symbolOf(mol, a);
        if (symbol.size() > 3) throw Refusal("the symbol " + symbol + " is longer than three letters");
        symbol.resize(3, ' ');
        const int difference = atom.IZ == kNoIsotope || isotopeLines ? 0 : atom.IZ;
        int code = molfile::chargeCodeOfCharge(atom.NC);
        const int radical = atom.RL & kRadicalBits;
        if (radical == 1) code = 4;
        if (radical == 2) code = 9;
        if (isV2000 && atom.NC != 0 && (radical == 1 || radical == 2)) code = 0;
        const std::int32_t parity =
            static_cast<std::int32_t>(a - 1) < parities.Count() ? parities.getAsLongint(static_cast<std::int32_t>(a - 1)) : 0;
        const std::optional<long> valence =
            molfile::valenceField(atom, bonds[a].valence, bonds[a].aromatic,
                                  isV2000 ? molfile::ValenceRecord::kV2000 : molfile::ValenceRecord::kOlderForm);
        if (!valence)
            throw Refusal("the valence " + std::to_string(atom.NV) + " of atom " + std::to_string(a) +
                          " does not fit the atom block");
        std::string line = coordinate((atom.RX - placement.cx) * k) + coordinate(y) + coordinate((atom.RZ - placement.cz) * k) +
                           " " + symbol + field(difference, 2) + field(code, 3) + field(parity, 3) +
                           (isV2000 ? field(0, 3) : std::string(3, ' ')) + field(0, 3) + field(*valence, 3) + field(0, 3) +
                           field(0, 3) + field(0, 3) + field(mol.EnumeratorExport() ? atom.AEnumerator : 0, 3);
        if (isV2000) line += field(0, 3) + field(0, 3);
        lines.push_back(line);
    }
    return smallestY;
}

void addBondBlock(const TSimpleMolecule& mol, const TBondConnection& table, std::vector<std::string>& lines) {
    const TBondArray& bonds = mol.bonds();
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const TSingleBond bond = bonds.GetData(b);
        int type = bond.TB;
        if (type > kEitherBond) type -= kEitherBond;
        if (type > kEitherBond) type -= kEitherBond;
        if (type < kSingleBond || type > kEitherBond)
            throw Refusal("bond " + std::to_string(b) + " has type " + std::to_string(bond.TB));
        int stereo = 0;
        if (type == kWedgeUp) type = kSingleBond, stereo = 1;
        else if (type == kWedgeDown) type = kSingleBond, stereo = 6;
        else if (type == kEitherBond) type = kSingleBond, stereo = 4;
        else if (type == kCoordinationBond) type = kMolfileCoordinationBond;
        else if (type == kDoubleBond) {
            const auto eitherAt = [&](std::uint32_t atom) {
                for (int n = 1; n <= table.GetNB(atom); ++n)
                    if (bonds.GetBondType(table.GetBN(atom, n)) == kEitherBond) return true;
                return false;
            };
            if (bond.BStereo == kOpenGeometry || eitherAt(bond.AT[0]) || eitherAt(bond.AT[1])) stereo = 3;
        }
        const int topology = bond.Special == 1 || bond.Special == 4 ? 2 : bond.Special == 2 || bond.Special == 5 ? 1 : 0;
        lines.push_back(field(bond.AT[0], 3) + field(bond.AT[1], 3) + field(type, 3) + field(stereo, 3) + field(0, 3) +
                        field(topology, 3) + field(0, 3));
    }
}

void addAtomListBlock(const TSimpleMolecule& mol, std::vector<std::string>& lines) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const TSingleAtom atom = mol.atoms().GetData(a);
        if ((atom.Special & kAtomListBits) == 0) continue;
        std::string entries;
        long count = 0;
        for (std::uint8_t code : atom.AList)
            if (code != 0) entries += field(code, 4), ++count;
        if (count == 0) throw Refusal("atom " + std::to_string(a) + " is an atom list without elements");
        lines.push_back(field(a, 3) + " " + ((atom.Special & kAtomListBit) != 0 ? "F" : "T") + field(count, 5) + entries);
    }
}

// Each comment: its position, from its word or below the drawing, then its text.
void addCommentBlock(const TStringList& texts, double smallestY, std::vector<std::string>& lines) {
    for (int j = 0; j < texts.Count(); ++j) {
        const std::int32_t word = texts.number(j);
        double x = 0, y = smallestY - 0.3;
        if (word != MissingInteger) {
            const auto bits = static_cast<std::uint32_t>(word);
            x = static_cast<std::int16_t>(bits & 0xFFFF) / 1000.0;
            y = static_cast<std::int16_t>(bits >> 16) / 1000.0;
        }
        lines.push_back(coordinate(x) + coordinate(y));
        const std::string text = oneLine(texts.Strings(j));
        lines.push_back(text.empty() ? std::string(" ") : text);
    }
}

// The V2000 property lines: attachment points, charges, radicals, substitution counts, isotopes
// when the atom block cannot hold them, and the group lines last.
void addPropertyBlock(const TSimpleMolecule& mol, bool isotopeLines, const std::vector<std::string>& groupLines,
                      std::vector<std::string>& lines) {
    const TAtomArray& atoms = mol.atoms();
    {
        EntryLines attachments("APO", lines);
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
            if (atoms.GetRC(a)) attachments.add(a, 1);
        attachments.flush();
        // The substitution line tells unsaturated carbons only; this line keeps the flag of every atom.
        EntryLines unsaturated("UNS", lines);
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
            if ((atoms.GetSpecial(a) & kUnsaturatedBit) != 0) unsaturated.add(a, 1);
        unsaturated.flush();
    }
    EntryLines charges("CHG", lines), radicals("RAD", lines), substitutions("SUB", lines);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const TSingleAtom atom = atoms.GetData(a);
        if (atom.NC != 0) charges.add(a, atom.NC);
        if ((atom.RL & kRadicalBits) == 1) radicals.add(a, 2);
        if ((atom.RL & kRadicalBits) == 2) radicals.add(a, 3);
        if ((atom.Special & kExactlyCoordinatedBit) != 0) substitutions.add(a, -2);
        if (atom.NA == kCarbon && (atom.Special & kUnsaturatedBit) != 0) substitutions.add(a, 3);
        if (atom.NA == kCarbon && (atom.Special & kSaturatedBit) != 0) substitutions.add(a, 4);
    }
    charges.flush();
    radicals.flush();
    substitutions.flush();
    if (isotopeLines) {
        EntryLines isotopes("ISO", lines);
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
            const int difference = atoms.GetIzotopDifference(a);
            if (difference == kNoIsotope || difference == 0) continue;
            isotopes.add(a, std::lround(TAtomArray::MassOfAtom(atoms.GetPeriodicPosition(a))) + difference);
        }
        isotopes.flush();
    }
    lines.insert(lines.end(), groupLines.begin(), groupLines.end());
}

}  // namespace

bool TSimpleMolecule::SDFSave(TextWriter& F, const std::string& Name, const std::string& Comment, const TStringList* Texts,
                              std::int32_t PropLines, bool IsV2000) {
    std::vector<std::string> lines;
    {
        RestoreOnExit restore(*this);
        try {
            refuseUnwritable(*this, "more than 999 atoms or bonds");
            const std::vector<std::string> groupLines = expandAbbreviations(*this, restore, IsV2000);

            TBondConnection table(ListarSize());
            DefineBondConnection(table);
            const TStringList noTexts;
            const TStringList& texts = Texts != nullptr ? *Texts : noTexts;
            addHeaderBlock(*this, Name, Comment, texts.Count(), PropLines, IsV2000, lines);

            DefineConn();  // CurrValence current for the valence fields
            const Placement placement = placementOf(*this);
            TInt32List parities;
            if (CalculateAtomicStereodescriptors()) CalculateAStereodescriptors(parities);
            const bool isotopeLines = needsIsotopeLines(*this);
            if (isotopeLines && !IsV2000) throw Refusal("an isotope that only a V2000 record can hold");

            const double smallestY = addAtomBlock(*this, placement, parities, isotopeLines, IsV2000, lines);
            addBondBlock(*this, table, lines);
            addAtomListBlock(*this, lines);
            // The reader takes the comments right after the atom lists, before any property line.
            addCommentBlock(texts, smallestY, lines);
            if (IsV2000) addPropertyBlock(*this, isotopeLines, groupLines, lines);
        } catch (const Refusal& refusal) {
            FLastError = refusal.what();
            return false;
        }
    }
    for (const std::string& line : lines) F.writeLine(line);
    return true;
}

}  // namespace core
