#include "exchange/smiles_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/atom_array.h"
#include "core/bond_array.h"
#include "core/chem_codes.h"
#include "core/implicit_hydrogens.h"
#include "core/metal_rings.h"
#include "core/molecule_kekule.h"
#include "core/wedge_choice.h"
#include "geometry/layout/fine_redraw.h"
#include "geometry/layout/ring_double_bonds.h"
#include "geometry/layout_helpers.h"
#include "platform/errors.h"

namespace exchange {

namespace {

using core::TSimpleMolecule;
using namespace core::chem;

constexpr int kMaxBondsPerAtom = 15;
constexpr int kMaxOpenLabelsPerAtom = 8;
constexpr int kRingLabels = 100;                       // 0-9 and %00-%99 share one set of labels
constexpr int kLowestCharge = -7, kHighestCharge = 8;  // what the atom record holds
constexpr int kLowestIsotopeDifference = -127, kHighestIsotopeDifference = 127;
constexpr int kMaxValency = 8;
constexpr std::uint32_t kMaxAtoms = 65535;  // atom numbers of a bond are 16-bit words

// Entries of an atom's neighbour order that are not atom numbers.
constexpr int kImplicitHydrogen = -1;  // the hydrogen written inside the bracket
constexpr int kOpenRing = -2;          // a ring label whose partner is still to come

enum : int { kNoBond = 0, kSingle = 1, kDouble = 2, kTriple = 3, kAromatic = 4 };

// The chain's own failures: the text is not SMILES of this subset.
struct NotSmiles {
    std::string reason;
};

struct SmilesAtom {
    int element = 0;
    bool aromatic = false;
    bool bracket = false;
    int chirality = 0;  // 1 "@", 2 "@@"
    int charge = 0;
    int hydrogens = -1;          // -1: an atom of the organic subset, whose valency gives its hydrogens
    int isotope = 0;             // mass number; 0: none given
    bool directionMark = false;  // "/" or "\" inside the brackets
    // The neighbours in the order the text names them, which is the order chirality refers to.
    std::vector<int> neighbourOrder;
    int bondCount = 0;
    int openLabels = 0;
};

struct SmilesBond {
    int first = 0, second = 0;  // atom indices, first written earlier
    int order = kSingle;
    char direction = 0;  // '/' or '\' written between the two atoms, read from first to second
};

struct OpenRing {
    int atom = -1;
    int order = kNoBond;  // kNoBond: no bond symbol written with the label
    std::size_t slot = 0;
    char direction = 0;  // '/' or '\\' written with the opening label, read towards the closing atom
};

bool isLetterChar(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void notSmiles(std::string reason) { throw NotSmiles{std::move(reason)}; }

struct SymbolEntry {
    std::string symbol;
    int element;
    bool aromatic;
};

std::vector<SymbolEntry> organicSymbols() {
    std::vector<SymbolEntry> table;
    for (const char* s : {"Cl", "Br", "B", "C", "N", "O", "S", "P", "F", "I"})
        table.push_back({s, core::TAtomArray::PositionOfAtom(s), false});
    for (const char* s : {"b", "c", "n", "o", "s", "p"}) table.push_back({s, core::TAtomArray::PositionOfAtom(s), true});
    return table;
}

std::vector<SymbolEntry> bracketSymbols() {
    std::vector<SymbolEntry> table;
    for (int element = 1; element <= kLastElement; ++element) {
        if (element > 112 && element != 114 && element != 116) continue;
        table.push_back({core::TAtomArray::SymbolOfAtom(element), element, false});
    }
    for (const char* s : {"se", "as", "b", "c", "n", "o", "p", "s"})
        table.push_back({s, core::TAtomArray::PositionOfAtom(s), true});
    return table;
}

// Two characters before one; the symbol must match exactly, case included.
const SymbolEntry* findSymbol(const std::vector<SymbolEntry>& table, std::string_view text) {
    for (std::size_t length : {std::size_t{2}, std::size_t{1}}) {
        if (text.size() < length) continue;
        for (const SymbolEntry& entry : table)
            if (entry.symbol.size() == length && text.substr(0, length) == entry.symbol) return &entry;
    }
    return nullptr;
}

// A run of decimal digits at pos, as a number no larger than limit; pos moves past it.
std::optional<int> takeNumber(std::string_view text, std::size_t& pos, int limit, const char* what) {
    if (pos >= text.size() || !isDigit(text[pos])) return std::nullopt;
    long long value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        value = value * 10 + (text[pos++] - '0');
        if (value > limit) throw platform::EConvertError(std::string(what) + " above " + std::to_string(limit));
    }
    return static_cast<int>(value);
}

class SmilesParser {
public:
    explicit SmilesParser(std::string_view text) : text_(text) {}

    void parse();
    const std::vector<SmilesAtom>& atoms() const { return atoms_; }
    const std::vector<SmilesBond>& bonds() const { return bonds_; }

private:
    void atomToken();
    std::size_t bracketAtom(SmilesAtom& atom, std::vector<int>& labels);
    void ringLabels();
    void openOrClose(int atom, int label, int order, char direction = 0);
    void addBond(int first, int second, int order, char direction);
    int implicitOrder(int atom) const { return atoms_[atom].aromatic ? kAromatic : kSingle; }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<SmilesAtom> atoms_;
    std::vector<SmilesBond> bonds_;
    std::array<OpenRing, kRingLabels> rings_{};
    int previous_ = -1;
    int order_ = kNoBond;         // the bond to the next atom
    bool explicitOrder_ = false;  // order_ was written, not implied
    char direction_ = 0;
};

void SmilesParser::parse() {
    struct Branch {
        int previous, order;
        bool explicitOrder;
    };
    std::vector<Branch> branches;  // a stack, not recursion: deep nesting must not exhaust the stack
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (isLetterChar(static_cast<unsigned char>(c)) || c == '[') {
            atomToken();
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
        if (isDigit(c) || c == '%') {
            // A text that opens with a ring label names no atom: an empty structure.
            if (atoms_.empty()) break;
            if (previous_ < 0) notSmiles("a ring label at position " + std::to_string(pos_ + 1) + " follows no atom");
            ringLabels();
            continue;
        }
        ++pos_;
        switch (c) {
            case '-': order_ = kSingle, explicitOrder_ = true; break;
            case '=': order_ = kDouble, explicitOrder_ = true; break;
            case '#': order_ = kTriple, explicitOrder_ = true; break;
            case '/':
            case '\\': order_ = kSingle, explicitOrder_ = true, direction_ = c; break;
            case '.': order_ = kNoBond, explicitOrder_ = true, direction_ = 0; break;
            case '$': notSmiles("a quadruple bond (\"$\") at position " + std::to_string(pos_) + " has no bond type");
            case '(': branches.push_back({previous_, order_, explicitOrder_}); break;
            case ')':
                if (branches.empty()) notSmiles("\")\" at position " + std::to_string(pos_) + " closes no branch");
                previous_ = branches.back().previous;
                order_ = branches.back().order;
                explicitOrder_ = branches.back().explicitOrder;
                direction_ = 0;
                branches.pop_back();
                break;
            default: notSmiles(std::string("unexpected character \"") + c + "\" at position " + std::to_string(pos_));
        }
    }
    if (!branches.empty()) notSmiles("a branch opened with \"(\" is not closed");
    for (int label = 0; label < kRingLabels; ++label)
        if (rings_[label].atom >= 0) notSmiles("ring label " + std::to_string(label) + " is not closed");
}

void SmilesParser::atomToken() {
    const std::string_view rest = text_.substr(pos_);
    SmilesAtom atom;
    std::vector<int> labels;
    std::size_t length;
    if (rest.front() == '[') {
        length = bracketAtom(atom, labels);
    } else {
        static const std::vector<SymbolEntry> organic = organicSymbols();
        const SymbolEntry* entry = findSymbol(organic, rest);
        if (!entry)
            throw platform::EConvertError(
                "Illegal atom symbol at first(might be and at second) position-but we have (brackets are removed): " +
                std::string(rest));
        atom.element = entry->element;
        atom.aromatic = entry->aromatic;
        length = entry->symbol.size();
    }
    if (atoms_.size() >= kMaxAtoms) notSmiles("more than " + std::to_string(kMaxAtoms) + " atoms");
    const int index = static_cast<int>(atoms_.size());
    atoms_.push_back(std::move(atom));
    if (previous_ >= 0 && order_ != kNoBond) {
        // Aromatic bonds join aromatic atoms only.
        const int order = order_ == kAromatic && !atoms_[index].aromatic ? kSingle : order_;
        addBond(previous_, index, order, direction_);
        atoms_[previous_].neighbourOrder.push_back(index);
        atoms_[index].neighbourOrder.push_back(previous_);
    }
    SmilesAtom& added = atoms_[index];
    if (added.bracket && added.hydrogens > 0) added.neighbourOrder.push_back(kImplicitHydrogen);
    pos_ += length;
    previous_ = index;
    order_ = implicitOrder(index);
    explicitOrder_ = false;
    direction_ = 0;
    for (int label : labels) openOrClose(index, label, kNoBond);
}

std::size_t SmilesParser::bracketAtom(SmilesAtom& atom, std::vector<int>& labels) {
    const std::size_t close = text_.find(']', pos_);
    const std::string_view inside =
        close == std::string_view::npos ? std::string_view() : text_.substr(pos_ + 1, close - pos_ - 1);
    atom.bracket = true;
    std::size_t at = 0;
    if (const std::optional<int> mass = takeNumber(inside, at, 65535, "isotope mass")) atom.isotope = *mass;
    static const std::vector<SymbolEntry> bracket = bracketSymbols();
    const SymbolEntry* entry = findSymbol(bracket, inside.substr(at));
    if (!entry)
        throw platform::EConvertError(
            "Atom symbol expected at first(might be and at second) position-but we have (brackets are removed): " +
            std::string(inside.substr(at)));
    atom.element = entry->element;
    atom.aromatic = entry->aromatic;
    at += entry->symbol.size();
    const std::string where = " in \"[" + std::string(inside) + "]\"";
    // A bracket atom carries the hydrogens it names and no others.
    atom.hydrogens = 0;
    bool charged = false;
    while (at < inside.size()) {
        const char c = inside[at];
        if (isDigit(c) || c == '%') {
            std::size_t run = at;
            while (run < inside.size() && (isDigit(inside[run]) || inside[run] == '%')) ++run;
            std::size_t p = 0;
            const std::string_view digits = inside.substr(at, run - at);
            while (p < digits.size()) {
                if (digits[p] == '%') {
                    if (p + 2 >= digits.size() || !isDigit(digits[p + 1]) || !isDigit(digits[p + 2]))
                        throw platform::EConvertError("\"%\" without two digits" + where);
                    labels.push_back((digits[p + 1] - '0') * 10 + (digits[p + 2] - '0'));
                    p += 3;
                } else {
                    labels.push_back(digits[p++] - '0');
                }
            }
            at = run;
        } else if (c == '+' || c == '-') {
            if (charged) throw platform::EConvertError("Two charges" + where);
            charged = true;
            const int sign = c == '+' ? 1 : -1;
            ++at;
            int magnitude = 1;
            if (at < inside.size() && isDigit(inside[at])) {
                magnitude = *takeNumber(inside, at, 99, "charge");
            } else {
                while (at < inside.size() && inside[at] == c) ++magnitude, ++at;
            }
            atom.charge = sign * magnitude;
        } else if (c == ':') {
            ++at;
            if (!takeNumber(inside, at, 65535, "atom class"))
                throw platform::EConvertError("\":\" without an atom class" + where);
        } else if (c == '@') {
            ++at;
            atom.chirality = 1;
            if (at < inside.size() && inside[at] == '@') ++at, atom.chirality = 2;
        } else if (c == 'H') {
            ++at;
            atom.hydrogens = 1;
            if (const std::optional<int> count = takeNumber(inside, at, kMaxValency, "hydrogen count")) atom.hydrogens = *count;
        } else if (c == '/' || c == '\\') {
            ++at;
            atom.directionMark = true;
        } else {
            throw platform::EConvertError(std::string("Unexpected \"") + c + "\"" + where);
        }
    }
    if (atom.charge < kLowestCharge || atom.charge > kHighestCharge)
        throw platform::EConvertError("Charge " + std::to_string(atom.charge) + " out of range" + where);
    if (atom.isotope != 0) {
        const int difference = atom.isotope - static_cast<int>(std::lround(core::TAtomArray::MainIsotopeMass(atom.element)));
        if (difference < kLowestIsotopeDifference || difference > kHighestIsotopeDifference)
            throw platform::EConvertError("Isotope " + std::to_string(atom.isotope) + " out of range" + where);
    }
    return close - pos_ + 1;
}

void SmilesParser::ringLabels() {
    // The bond symbol written before the run is the first label's: "C=12" closes ring 1 by a double
    // bond and ring 2 by the bond its atoms imply (each label may have a symbol of its own, "C=1-2").
    int order = explicitOrder_ ? order_ : kNoBond;
    char direction = direction_;
    while (pos_ < text_.size() && (isDigit(text_[pos_]) || text_[pos_] == '%')) {
        int label;
        if (text_[pos_] == '%') {
            if (pos_ + 2 >= text_.size() || !isDigit(text_[pos_ + 1]) || !isDigit(text_[pos_ + 2]))
                notSmiles("\"%\" at position " + std::to_string(pos_ + 1) + " is not followed by two digits");
            label = (text_[pos_ + 1] - '0') * 10 + (text_[pos_ + 2] - '0');
            pos_ += 3;
        } else {
            label = text_[pos_++] - '0';
        }
        openOrClose(previous_, label, order, direction);
        order = kNoBond;
        direction = 0;
    }
    order_ = implicitOrder(previous_);
    explicitOrder_ = false;
    direction_ = 0;
}

void SmilesParser::openOrClose(int atom, int label, int order, char direction) {
    OpenRing& ring = rings_[label];
    SmilesAtom& here = atoms_[atom];
    if (ring.atom < 0) {
        if (here.openLabels == kMaxOpenLabelsPerAtom)
            notSmiles("atom " + std::to_string(atom + 1) + " holds more than " + std::to_string(kMaxOpenLabelsPerAtom) +
                      " open ring labels");
        ++here.openLabels;
        ring = {atom, order, here.neighbourOrder.size(), direction};
        here.neighbourOrder.push_back(kOpenRing);
        return;
    }
    const int partner = ring.atom;
    if (partner == atom) notSmiles("ring label " + std::to_string(label) + " closes on its own atom " + std::to_string(atom + 1));
    int bondOrder = ring.order != kNoBond ? ring.order : order;
    if (bondOrder == kNoBond) bondOrder = atoms_[partner].aromatic && here.aromatic ? kAromatic : kSingle;
    if (bondOrder == kAromatic && !(atoms_[partner].aromatic && here.aromatic)) bondOrder = kSingle;
    // A mark at the closing label reads from this atom back to the partner: the other way round.
    const char closing = direction == '/' ? '\\' : direction == '\\' ? '/' : 0;
    addBond(partner, atom, bondOrder, closing != 0 ? closing : ring.direction);
    --atoms_[partner].openLabels;
    // The label holds the partner's place in the order of the atom that opened it.
    atoms_[partner].neighbourOrder[ring.slot] = atom;
    here.neighbourOrder.push_back(partner);
    ring = {};
}

void SmilesParser::addBond(int first, int second, int order, char direction) {
    const std::vector<int>& named = atoms_[first].neighbourOrder;
    if (std::find(named.begin(), named.end(), second) != named.end())
        notSmiles("atoms " + std::to_string(first + 1) + " and " + std::to_string(second + 1) + " are bonded twice");
    for (int end : {first, second})
        if (atoms_[end].bondCount == kMaxBondsPerAtom)
            notSmiles("atom " + std::to_string(end + 1) + " has more than " + std::to_string(kMaxBondsPerAtom) + " bonds");
    ++atoms_[first].bondCount;
    ++atoms_[second].bondCount;
    bonds_.push_back({first, second, order, direction});
}

// ---- building the molecule ----

// Every layout of this reader goes through these two calls. The rule layout gives the start (bond
// length 1, and no random start coordinates); the whole-molecule layout the drawing.
void layOut(TSimpleMolecule& molecule, const std::vector<geometry::layout::RingBondConfiguration>& ringBonds,
            platform::RandomGenerator& random, core::RuleLayoutWork& rules) {
    molecule.DefineConn();
    molecule.RedrawMolecule(rules);
    geometry::layout::FineRedrawMolecule(molecule, random, rules, ringBonds);
}
void normalizeWedges(TSimpleMolecule& molecule) { geometry::NormalizeWedgeBonds(molecule); }

// Parities of a centre whose neighbours, ranked in the order the text names them (an implicit
// hydrogen last), turn as "@" and as "@@" say.
constexpr int kParityOfAnticlockwise = 2, kParityOfClockwise = 1;

struct BondsAt {
    explicit BondsAt(const TSimpleMolecule& mol) { mol.DefineBondConnection(table); }
    std::vector<std::uint32_t> of(std::uint32_t atom) const {
        std::vector<std::uint32_t> list;
        for (int k = 1; k <= table.GetNB(atom); ++k) list.push_back(table.GetBN(atom, k));
        return list;
    }
    core::TBondConnection table;
};

// The Kekule structure of the aromatic bonds from the hydrogens the text states: final in brackets,
// none beyond what the valence leaves outside them. Where the text allows no Kekule structure, the
// fewest atoms take one hydrogen more, and the structure's warnings say which.
void alternateStated(TSimpleMolecule& mol, std::vector<SmilesAtom>& records) {
    std::vector<core::StatedHydrogens> stated(records.size() + 1);
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].bracket) stated[i + 1] = {std::max(records[i].hydrogens, 0), true};
    for (std::uint32_t atom : core::AlternateStatedBonds(mol, stated)) {
        if (atom <= records.size() && records[atom - 1].bracket) ++records[atom - 1].hydrogens;
        mol.addReadWarning(1, "atom " + std::to_string(atom) +
                                  " takes one hydrogen more than written: the aromatic rings have no Kekule structure otherwise");
    }
}

// The hydrogen count written in a bracket is the count the atom carries: one hydrogen short makes a
// radical, any other difference changes the valency.
void applyHydrogenCounts(TSimpleMolecule& mol, const std::vector<SmilesAtom>& records) {
    mol.DefineConn();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SmilesAtom& record = records[i];
        if (!record.bracket || record.hydrogens < 0) continue;
        const auto a = static_cast<std::uint32_t>(i + 1);
        const int implicit = mol.GetImplicitNH(static_cast<std::int32_t>(a));
        if (implicit == record.hydrogens + 1 && mol.atoms().GetRadical(a) == 0) {
            mol.atoms().SetRadical(a, 1);
        } else if (implicit != record.hydrogens) {
            // By the rule every reader counts hydrogens with, not by the difference: a count the usual
            // valency leaves below none ([PH+] with three carbons) differs by more than it shows, and
            // a charged atom at its usual valency counts from its charge's default ([B-] with two).
            if (const std::optional<int> valency =
                    core::valencyGiving(mol.atoms().GetData(a), mol.atoms().GetCurrValence(a), record.hydrogens))
                mol.atoms().SetValency(a, *valency);
        }
        if (mol.GetImplicitNH(static_cast<std::int32_t>(a)) != record.hydrogens)
            throw platform::EConvertError("Atom " + std::to_string(a) + " cannot carry " + std::to_string(record.hydrogens) +
                                          " hydrogens");
    }
}

// The either bonds of double bonds whose geometry the text leaves open: plain acyclic C=C with a
// substituent at each end and no direction marks.
void markUndefinedDoubleBonds(TSimpleMolecule& mol, const std::vector<SmilesAtom>& records,
                              const std::vector<SmilesBond>& smilesBonds) {
    const BondsAt bonds(mol);
    auto record = [&](std::uint32_t atom) -> const SmilesAtom* {
        return atom >= 1 && atom <= records.size() ? &records[atom - 1] : nullptr;
    };
    auto marked = [&](std::uint32_t b) { return b <= smilesBonds.size() && smilesBonds[b - 1].direction != 0; };
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        if (mol.bonds().GetBondType(b) != kDoubleBond || inRing(mol.bonds().GetCyclic(b))) continue;
        const std::array<std::uint32_t, 2> ends{mol.bonds().GetAtomNumber(b, 1), mol.bonds().GetAtomNumber(b, 2)};
        bool skip = false;
        for (std::uint32_t end : ends) {
            const SmilesAtom* r = record(end);
            if (mol.atoms().GetPeriodicPosition(end) != kCarbon || !r || r->directionMark || mol.atoms().GetNB(end) < 2)
                skip = true;
            for (std::uint32_t other : bonds.of(end))
                if (marked(other) || mol.bonds().GetBondType(other) == kEitherBond) skip = true;
        }
        if (skip) continue;
        bool done = false;
        for (std::uint32_t end : ends)
            for (std::uint32_t other : bonds.of(end)) {
                if (done || other == b || mol.bonds().GetBondType(other) != kSingleBond || inRing(mol.bonds().GetCyclic(other)))
                    continue;
                const SmilesAtom* far = record(mol.bonds().getOppositeAtomNo(other, end));
                if (far && far->chirality != 0) continue;
                mol.bonds().SetBondType(other, kEitherBond);
                done = true;
            }
    }
}

// Every other double bond that could carry E or Z and that the text gives no "/" or "\" at both ends
// (C=N, N=N, C=C on or in a ring of eight and more) keeps its drawing and has its geometry left
// open: a drawn geometry the text never gave must not reach the InChI or a saved file.
void openUnmarkedDoubleBonds(TSimpleMolecule& mol, const std::vector<SmilesAtom>& records,
                             const std::vector<SmilesBond>& smilesBonds) {
    constexpr int kSmallestOpenRing = 8;  // bonds
    const BondsAt bonds(mol);
    auto marked = [&](std::uint32_t b) { return b <= smilesBonds.size() && smilesBonds[b - 1].direction != 0; };
    auto endCanCarry = [&](std::uint32_t end, std::uint32_t doubleBond, bool& markedEnd) {
        const int neighbours = mol.atoms().GetNB(end);
        if (neighbours < 2 || neighbours > 3) return false;
        if (end <= records.size() && records[end - 1].directionMark) return false;
        for (std::uint32_t other : bonds.of(end)) {
            if (other == doubleBond) continue;
            const int type = mol.bonds().GetBondType(other);
            if (type == kEitherBond || (type != kSingleBond && !isWedge(type))) return false;
            markedEnd = markedEnd || marked(other);
        }
        return true;
    };
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const int cyclic = mol.bonds().GetCyclic(b);
        if (mol.bonds().GetBondType(b) != kDoubleBond ||
            (inRing(cyclic) && smallestRingBonds(cyclic) < kSmallestOpenRing && core::inRingWithoutMetals(mol, bonds.table, b)))
            continue;
        bool marked1 = false, marked2 = false;
        if (!endCanCarry(mol.bonds().GetAtomNumber(b, 1), b, marked1) ||
            !endCanCarry(mol.bonds().GetAtomNumber(b, 2), b, marked2) || (marked1 && marked2))
            continue;
        mol.bonds().SetStereo(b, kOpenGeometry);
    }
}

struct Vec {
    double x, y;
};
Vec position(const TSimpleMolecule& mol, std::uint32_t a) { return {mol.atoms().GetXCoor(a), mol.atoms().GetYCoor(a)}; }
double cross(Vec u, Vec v) { return u.x * v.y - u.y * v.x; }

// Double bonds whose both ends carry a "/" or "\" bond are drawn with the geometry the marks give:
// when the layout drew them the other way, the part beyond the bond is mirrored across it.
// The "/" and "\\" marks at each atom: for a double bond's atom, the marked substituent and +1 or -1
// for its side seen from that atom.
class DoubleBondMarks {
public:
    DoubleBondMarks(std::uint32_t atoms, const std::vector<SmilesBond>& smilesBonds)
        : smilesBonds_(smilesBonds), markedBonds_(atoms + 1) {
        for (std::size_t k = 0; k < smilesBonds.size(); ++k)
            if (smilesBonds[k].direction != 0) {
                markedBonds_[smilesBonds[k].first + 1].push_back(k);
                markedBonds_[smilesBonds[k].second + 1].push_back(k);
            }
    }
    std::optional<std::pair<std::uint32_t, int>> at(std::uint32_t end, std::uint32_t partner) const {
        for (std::size_t k : markedBonds_[end]) {
            const SmilesBond& bond = smilesBonds_[k];
            const std::uint32_t first = bond.first + 1, second = bond.second + 1;
            if (first != end && second != end) continue;
            const std::uint32_t substituent = first == end ? second : first;
            if (substituent == partner) continue;
            const int sense = bond.direction == '/' ? 1 : -1;
            return std::pair{substituent, first == end ? sense : -sense};
        }
        return std::nullopt;
    }

private:
    const std::vector<SmilesBond>& smilesBonds_;
    std::vector<std::vector<std::size_t>> markedBonds_;
};

// The configurations the marks give to double bonds of rings large enough to hold a trans one, as
// the sides of the bond's two ring neighbours: the layout must draw those rings to them.
std::vector<geometry::layout::RingBondConfiguration> ringBondMarks(const TSimpleMolecule& mol,
                                                                   const std::vector<SmilesBond>& smilesBonds) {
    const DoubleBondMarks marks(mol.nAtoms(), smilesBonds);
    std::vector<geometry::layout::RingBondConfiguration> out;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        if (mol.bonds().GetBondType(b) != kDoubleBond) continue;
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        const auto mark1 = marks.at(a1, a2), mark2 = marks.at(a2, a1);
        if (!mark1 || !mark2) continue;
        if (const auto given =
                geometry::layout::RingBondConfigurationOf(mol, b, a1, mark1->first, mark2->first, mark1->second != mark2->second))
            out.push_back(*given);
    }
    return out;
}

// Whether hydrogen is a hydrogen atom and, besides partner, end's only neighbour.
bool loneHydrogen(const TSimpleMolecule& mol, std::uint32_t end, std::uint32_t hydrogen) {
    return mol.atoms().GetPeriodicPosition(hydrogen) == kHydrogen && mol.atoms().GetNB(hydrogen) == 1 &&
           mol.atoms().GetNB(end) == 2;
}

// Puts end's hydrogen at 120 degrees from the double bond to partner, on the side of the bond's line
// (through from, along axis) that side's sign gives.
void placeOnSide(TSimpleMolecule& mol, std::uint32_t end, std::uint32_t partner, std::uint32_t hydrogen, Vec from, Vec axis,
                 double side) {
    const Vec at = position(mol, end), towards = position(mol, partner);
    const Vec h = position(mol, hydrogen);
    const double reach = std::hypot(h.x - at.x, h.y - at.y), angle = std::atan2(towards.y - at.y, towards.x - at.x);
    if (!(reach > 0)) return;
    for (const double turn : {2 * std::numbers::pi / 3, -2 * std::numbers::pi / 3}) {
        const Vec p{at.x + reach * std::cos(angle + turn), at.y + reach * std::sin(angle + turn)};
        if (cross(axis, {p.x - from.x, p.y - from.y}) * side > 0) {
            mol.atoms().SetXCoor(hydrogen, p.x);
            mol.atoms().SetYCoor(hydrogen, p.y);
            return;
        }
    }
}

void applyDoubleBondMarks(TSimpleMolecule& mol, const std::vector<SmilesBond>& smilesBonds) {
    const DoubleBondMarks marks(mol.nAtoms(), smilesBonds);
    auto markAt = [&](std::uint32_t end, std::uint32_t partner) { return marks.at(end, partner); };
    for (std::uint32_t b = 1; b <= std::min<std::size_t>(mol.nBonds(), smilesBonds.size()); ++b) {
        if (mol.bonds().GetBondType(b) != kDoubleBond || inRing(mol.bonds().GetCyclic(b))) continue;
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        const auto mark1 = markAt(a1, a2), mark2 = markAt(a2, a1);
        if (!mark1 || !mark2) continue;
        const bool cisWanted = mark1->second == mark2->second;
        const Vec p1 = position(mol, a1), p2 = position(mol, a2);
        const Vec axis{p2.x - p1.x, p2.y - p1.y};
        auto sideOf = [&](std::uint32_t atom) {
            const Vec s = position(mol, atom);
            return cross(axis, {s.x - p1.x, s.y - p1.y});
        };
        // A marked hydrogen that is its end's only other neighbour stands where the layout put it,
        // straight on: it is the neighbour the mark names all the same, and goes to its side.
        const bool alone1 = loneHydrogen(mol, a1, mark1->first), alone2 = loneHydrogen(mol, a2, mark2->first);
        if (alone1 || alone2) {
            if (alone1 && alone2) placeOnSide(mol, a1, a2, mark1->first, p1, axis, 1);
            const double reference = alone2 ? sideOf(mark1->first) : sideOf(mark2->first);
            if (reference == 0) continue;
            const double wanted = cisWanted ? reference : -reference;
            if (alone2) placeOnSide(mol, a2, a1, mark2->first, p1, axis, wanted);
            else placeOnSide(mol, a1, a2, mark1->first, p1, axis, wanted);
            continue;
        }
        const double side1 = sideOf(mark1->first), side2 = sideOf(mark2->first);
        if (side1 == 0 || side2 == 0 || ((side1 > 0) == (side2 > 0)) == cisWanted) continue;
        const core::TSimpleMolecule::Fragment fragment = mol.fragmentOf(a2, a1);
        const double length = std::hypot(axis.x, axis.y);
        if (fragment.reachesExcluded || length == 0) continue;
        const Vec u{axis.x / length, axis.y / length};
        for (const std::uint32_t atom : fragment.atoms) {
            const Vec d{mol.atoms().GetXCoor(atom) - p1.x, mol.atoms().GetYCoor(atom) - p1.y};
            const double along = d.x * u.x + d.y * u.y;
            mol.atoms().SetXCoor(atom, p1.x + 2 * along * u.x - d.x);
            mol.atoms().SetYCoor(atom, p1.y + 2 * along * u.y - d.y);
        }
    }
}

// The single bond between the two neighbours drawn closest together (else any single bond), unless
// a wedge there would read both ways; where no bond reads clearly, the drawing is spread around the
// centre.
std::uint32_t chooseWedgeBond(TSimpleMolecule& mol, const BondsAt& bonds, std::uint32_t atom) {
    const std::vector<std::uint32_t> at = bonds.of(atom);
    const Vec centre = position(mol, atom);
    auto unit = [&](std::uint32_t b) -> std::optional<Vec> {
        const Vec p = position(mol, mol.bonds().getOppositeAtomNo(b, atom));
        const double l = std::hypot(p.x - centre.x, p.y - centre.y);
        if (l == 0) return std::nullopt;
        return Vec{(p.x - centre.x) / l, (p.y - centre.y) / l};
    };
    double best = -1;
    std::uint32_t first = 0, second = 0;
    for (std::size_t i = 0; i < at.size(); ++i)
        for (std::size_t j = i + 1; j < at.size(); ++j) {
            const auto ui = unit(at[i]), uj = unit(at[j]);
            if (!ui || !uj) continue;
            const double value = ui->x * uj->x + ui->y * uj->y;
            if (value > best) best = value, first = at[i], second = at[j];
        }
    for (std::uint32_t b : {first, second})
        if (b != 0 && mol.bonds().GetBondType(b) == kSingleBond)
            return core::clearWedgeBondSpreading(mol, static_cast<std::int32_t>(atom), b);
    for (std::uint32_t b : at)
        if (mol.bonds().GetBondType(b) == kSingleBond)
            return core::clearWedgeBondSpreading(mol, static_cast<std::int32_t>(atom), b);
    return 0;
}

void placeWedges(TSimpleMolecule& mol, const std::vector<SmilesAtom>& records) {
    mol.DefineConn();
    const BondsAt bonds(mol);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SmilesAtom& record = records[i];
        if (record.chirality == 0) continue;
        const auto centre = static_cast<std::uint32_t>(i + 1);
        // A hydrogen written in the brackets may have become an atom of its own.
        std::uint32_t hydrogenAtom = 0;
        for (std::uint32_t b : bonds.of(centre)) {
            const std::uint32_t other = mol.bonds().getOppositeAtomNo(b, centre);
            if (other > records.size() && mol.atoms().GetPeriodicPosition(other) == kHydrogen) hydrogenAtom = other;
        }
        std::vector<std::uint32_t> order;
        bool flip = false;
        for (std::size_t k = 0; k < record.neighbourOrder.size(); ++k) {
            const int entry = record.neighbourOrder[k];
            if (entry >= 0) {
                order.push_back(static_cast<std::uint32_t>(entry + 1));
            } else if (hydrogenAtom != 0) {
                order.push_back(hydrogenAtom);
            } else {
                // Ranked last, as a parity counts an implicit hydrogen: each place it moves turns the sense.
                flip = (record.neighbourOrder.size() - 1 - k) % 2 == 1;
            }
        }
        const int neighbours = mol.atoms().GetNB(centre);
        if (neighbours < 3 || neighbours > 4 || static_cast<int>(order.size()) != neighbours) continue;
        const std::uint32_t wedge = chooseWedgeBond(mol, bonds, centre);
        if (wedge == 0) continue;
        if (mol.bonds().GetAtomNumber(wedge, 1) != centre) {
            mol.bonds().SetAtomNumber(wedge, 2, mol.bonds().GetAtomNumber(wedge, 1));
            mol.bonds().SetAtomNumber(wedge, 1, static_cast<std::uint16_t>(centre));
        }
        mol.bonds().SetBondType(wedge, kWedgeUp);
        std::vector<std::uint16_t> saved;
        for (std::size_t k = 0; k < order.size(); ++k) {
            saved.push_back(mol.atoms().GetEnumerator(order[k]));
            mol.atoms().SetEnumerator(order[k], static_cast<std::uint16_t>(k + 1));
        }
        const int parity = mol.SingleAtomicDescriptor(static_cast<std::int32_t>(centre), static_cast<std::int32_t>(wedge), true);
        for (std::size_t k = 0; k < order.size(); ++k) mol.atoms().SetEnumerator(order[k], saved[k]);
        const int wanted = (record.chirality == 1) != flip ? kParityOfAnticlockwise : kParityOfClockwise;
        if (parity <= 0) {
            mol.bonds().SetBondType(wedge, kSingleBond);
            continue;
        }
        if (parity != wanted) mol.bonds().SetBondType(wedge, kWedgeDown);
        // Checked as the InChI library reads the drawing: where it reads the centre open or the
        // other way (neighbours nearly in line, all but the wedged one in rings), another bond of
        // the centre takes the wedge.
        const std::int32_t meant =
            mol.SingleAtomicDescriptor(static_cast<std::int32_t>(centre), static_cast<std::int32_t>(wedge), false);
        if (core::readParity(mol, centre, wedge) != meant) core::wedgeReadAs(mol, centre, meant, wedge);
    }
}

void build(TSimpleMolecule& mol, const SmilesParser& parser, bool redraw, core::RuleLayoutWork& rules) {
    std::vector<SmilesAtom> records = parser.atoms();  // a count the Kekule structure raises is raised here
    const std::vector<SmilesBond>& smilesBonds = parser.bonds();
    mol.MoleculeZero();
    std::vector<core::TSingleAtom> atoms(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        core::TSingleAtom& atom = atoms[i];
        core::TAtomArray::AtomZero(atom);
        atom.NA = static_cast<std::uint8_t>(records[i].element);
        atom.NC = static_cast<std::int8_t>(records[i].charge);
        if (records[i].isotope != 0)
            atom.IZ =
                static_cast<std::int8_t>(records[i].isotope - std::lround(core::TAtomArray::MainIsotopeMass(records[i].element)));
        atom.NV = static_cast<std::uint8_t>(core::TAtomArray::ValencyOfAtom(records[i].element));
        atom.GroupID = static_cast<std::uint16_t>(i + 1);
    }
    std::vector<core::TSingleBond> bonds(smilesBonds.size());
    for (std::size_t k = 0; k < smilesBonds.size(); ++k) {
        bonds[k] = core::TBondArray::bondBetween(static_cast<std::uint32_t>(smilesBonds[k].second + 1),
                                                 static_cast<std::uint32_t>(smilesBonds[k].first + 1), smilesBonds[k].order);
    }
    if (!atoms.empty()) mol.atoms().Append(atoms.data(), static_cast<std::uint32_t>(atoms.size()));
    if (!bonds.empty()) mol.bonds().Append(bonds.data(), static_cast<std::uint32_t>(bonds.size()));
    if (const std::optional<std::string> problem = mol.topologyProblem()) notSmiles(*problem);
    mol.DefineConn();

    if (mol.hasAromatic()) {
        // Lower-case atoms joined outside any ring (biphenyl's middle bond) are joined by a single bond.
        mol.AllAboutCycles();
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
            if (mol.bonds().GetBondType(b) == kAromaticBond && !inRing(mol.bonds().GetCyclic(b)))
                mol.bonds().SetBondType(b, kSingleBond);
    }
    // One generator with a fixed seed for every random choice of the read: the same text gives the
    // same structure and drawing in every run.
    platform::RandomGenerator random = platform::RandomGenerator::reproducible();
    if (mol.hasAromatic()) alternateStated(mol, records);
    applyHydrogenCounts(mol, records);
    mol.DefineConn();
    mol.AllAboutCycles();
    markUndefinedDoubleBonds(mol, records, smilesBonds);
    openUnmarkedDoubleBonds(mol, records, smilesBonds);

    const bool chiral = std::any_of(records.begin(), records.end(), [](const SmilesAtom& r) { return r.chirality != 0; });
    const bool marked = std::any_of(records.begin(), records.end(), [](const SmilesAtom& r) { return r.directionMark; }) ||
                        std::any_of(smilesBonds.begin(), smilesBonds.end(), [](const SmilesBond& b) { return b.direction != 0; });
    if (chiral || marked || redraw) {
        layOut(mol, ringBondMarks(mol, smilesBonds), random, rules);
        mol.DefineConn();
        applyDoubleBondMarks(mol, smilesBonds);
    }
    if (chiral) placeWedges(mol, records);
    if (redraw) normalizeWedges(mol);
    mol.DefineConn();
    mol.DetermineFormula();
}

}  // namespace

bool ReadSmiles(std::string_view Text, core::TSimpleMolecule& Molecule, bool Redraw, std::string* Problem) {
    core::RuleLayoutWork rules;
    return ReadSmiles(Text, Molecule, Redraw, rules, Problem);
}

bool ReadSmiles(std::string_view Text, core::TSimpleMolecule& Molecule, bool Redraw, core::RuleLayoutWork& rules,
                std::string* Problem) {
    try {
        SmilesParser parser(Text);
        parser.parse();
        TSimpleMolecule work;
        build(work, parser, Redraw, rules);
        Molecule.MoleculeCopy(&work);
        Molecule.SetLastError(work.GetLastError());  // the read's warnings
        Molecule.DefineConn();
        Molecule.DetermineFormula();
        return true;
    } catch (const NotSmiles& fault) {
        if (Problem) *Problem = fault.reason;
        return false;
    }
}

}  // namespace exchange
