/*
 * Translates between a molecule and the text questions and answers that exchange libraries speak,
 * in both directions. To answer, a query string is parsed into kind, attribute and index, and the
 * matching value is formatted as text. To read, AnswerReader puts the questions itself, atoms
 * first and bonds after them, and builds a drawable molecule whose valencies, layout and aromatic
 * bonds are settled at the end. Text crosses the border in CP1251 and is UTF-8 inside, and stereo
 * codes and bond type names use matching tables both ways.
 */
#include "exchange/structure_queries.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/text_fields.h"
#include "exchange/format_library.h"
#include "geometry/edited_molecule.h"
#include "geometry/layout/fine_redraw.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/text_codec.h"

namespace exchange {

namespace {

using core::TSimpleMolecule;
using core::TSingleAtom;
using core::TSingleBond;

// StructureQueryKeys is read by position: entries 0 to 7 name the kinds of query, 8 to 18 the atom
// attributes, and those from 19 on the bond attributes. These two numbers must move with the
// table.
constexpr std::size_t kFirstAttributeKey = 8;
constexpr std::size_t kFirstBondAttributeKey = 19;
// Counted in CP1251 bytes, which are whole characters; the cut is made before the conversion to
// UTF-8.
constexpr std::size_t kLongestLabel = 10;
constexpr int kLargestCharge = 3;  // a charge answer must be smaller than 4
constexpr int kLargestIsotopeShift = 31;
constexpr int kLargestValency = 8;
constexpr int kStoredHighestValency = 7;  // a valency of 8 is kept as 7

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A number as a library writes it: '.' as decimal point whatever the locale, a sign allowed, kept in
// single precision as the libraries' own programs keep it.
std::optional<double> numberOf(std::string_view text) {
    // std::from_chars accepts a minus sign but no plus, so one plus is taken off here and "++5" is
    // refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be the number: "12a" is refused, and so are "inf" and "nan", which
    // from_chars itself would accept.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Goes through numberOf, so "3.0" is accepted as 3 and "2.7" is rounded to 3. Callers check the
// range themselves.
std::optional<int> wholeNumberOf(std::string_view text) {
    const std::optional<double> value = numberOf(text);
    if (!value) return std::nullopt;
    return platform::roundChecked<int>(*value);
}

std::string decimal(long long value) { return std::to_string(value); }

// A value that is no number has no answer: numberOf would refuse "nan", and an empty coordinate
// has the reader lay the structure out anew.
std::string fixed(double value, int decimals) { return core::fixedDecimals(value, decimals, core::ZeroSign::Kept).value_or(""); }

// ---- answers about the program's molecule ----

std::string atomAnswer(TSimpleMolecule& mol, int attribute, std::uint32_t a) {
    // The index must already lie between 1 and the number of atoms; StructureQueryAnswer tests
    // that.
    const core::TAtomArray& atoms = mol.atoms();
    const TSingleAtom atom = atoms.GetData(a);
    switch (attribute) {
        // Two values in one answer, with a NUL between them: the element's name and its number.
        // The isotope answer is built the same way from the shift and the rounded mass.
        case kAtomType: return atoms.GetAtomName(a) + '\0' + decimal(atom.NA);
        case kAtomIsotope: {
            const int shift = atom.IZ == core::chem::kNoIsotope ? 0 : atom.IZ;
            return decimal(shift) + '\0' + decimal(platform::roundOr<long long>(atoms.GetAtomMass(a), 0));
        }
        case kAtomCharge: return decimal(atom.NC);
        case kAtomRadical: return decimal(atoms.GetRadical(a));
        case kAtomHydrogens: {
            // What the valency leaves after bonds, charge and radical is filled with hydrogens: a
            // carbon of valency 4 with one single bond and no charge gives 4 - 1 - 0 - 0 = 3.
            // AnswerReader::finish uses the same sum in reverse, so the two must change together.
            const int free = atom.NV - atom.CurrValence - std::abs(atom.NC) - atoms.GetRadical(a);
            // An overfilled atom would give a negative count, which is answered as 0.
            return decimal(atom.NV == core::chem::kNoImplicitHydrogens ? 0 : std::max(free, 0));
        }
        case kAtomValency: return decimal(atom.NV);
        case kAtomX: return fixed(atom.RX, 8);
        case kAtomY: return fixed(atom.RY, 8);
        case kAtomZ: return fixed(atom.RZ, 8);
        case kAtomStereo: {
            // The position is the stored code, and readAtom maps the same names back to 1, 2 and
            // 3. A code past the table gives an empty answer instead of a read beyond its end.
            static constexpr std::string_view kNames[] = {"", "R", "S", "RS"};
            return atom.AStereo < std::size(kNames) ? std::string(kNames[atom.AStereo]) : std::string();
        }
        case kAtomComment: return platform::utf8ToCp1251(atoms.GetANum(a));
        default: return {};
    }
}

// Atom numbers in the answer count from 1, as in the queries. The type's name comes from the table
// that readBond searches, so a name written here is found again there.
std::string bondAnswer(const TSimpleMolecule& mol, int attribute, std::uint32_t b) {
    const TSingleBond bond = mol.bonds().GetData(b);
    switch (attribute) {
        case kBondType: return bond.TB < BondTypeNames.size() ? std::string(BondTypeNames[bond.TB]) : std::string();
        case kBondAtom1: return decimal(bond.AT[0]);
        case kBondAtom2: return decimal(bond.AT[1]);
        case kBondStereo: {
            static constexpr std::string_view kNames[] = {"", "E", "Z", "EZ"};
            return bond.BStereo < std::size(kNames) ? std::string(kNames[bond.BStereo]) : std::string();
        }
        default: return {};
    }
}

// ---- reading a library's answers ----

int elementOf(std::string_view answer) {
    // A number is taken as the element's code when it fits 1 to 255, the range of the byte it is
    // stored in; "300" becomes carbon without being tried as a symbol. An unknown symbol becomes
    // carbon as well, so an atom is never dropped and the numbers the bonds refer to stay right.
    if (const std::optional<int> code = wholeNumberOf(answer)) return *code >= 1 && *code <= 255 ? *code : core::chem::kCarbon;
    const int code = core::TAtomArray::PositionOfAtom(answer);
    return code != 0 ? code : core::chem::kCarbon;
}

// The isotope shift from the element's average mass; nothing for no isotope.
std::optional<int> isotopeShiftOf(std::string_view answer, int element) {
    // A plain number is a mass, not a shift: "13" for carbon, whose average mass is about 12.01,
    // gives 0.99 and so a shift of 1.
    if (const std::optional<double> mass = numberOf(answer)) {
        if (*mass <= 0) return std::nullopt;
        const int shift = platform::roundOr<int>(*mass - core::TAtomArray::MassOfAtom(element), 0);
        // A mass too far from the element's counts as shift 0, while a mass of zero or less gives
        // no value and leaves the field as AtomZero set it.
        return std::abs(shift) > kLargestIsotopeShift ? 0 : shift;
    }
    // A letter before the shift ("d2"), as some writers mark it.
    if (answer.size() < 2) return std::nullopt;
    // The first character is skipped whatever it is, and the rest is the shift itself: "d2" gives
    // 2.
    const std::optional<int> shift = wholeNumberOf(answer.substr(1));
    if (!shift || std::abs(*shift) > kLargestIsotopeShift) return std::nullopt;
    return *shift;
}

// The answer is put in upper case before comparing, so the names passed in must be in upper case.
// An empty or unknown answer gives 0, the code for no stereo mark.
int codeOfNames(std::string_view answer, std::initializer_list<std::pair<std::string_view, int>> names) {
    const std::string wanted = upper(answer);
    for (const auto& [name, code] : names)
        if (wanted == name) return code;
    return 0;
}

// The atom number a bond end names, or 0.
std::uint16_t bondEndOf(std::string_view answer, std::uint32_t atomCount) {
    const std::optional<int> atom = wholeNumberOf(answer);
    return atom && *atom >= 1 && static_cast<std::uint32_t>(*atom) <= atomCount ? static_cast<std::uint16_t>(*atom) : 0;
}

// Reads one structure and is then done with: the two flags gather over its atoms and bonds and are
// not reset. It keeps a reference to the asking function, which must outlive it.
class AnswerReader {
public:
    explicit AnswerReader(const AskStructure& ask) : ask_(ask) {}

    // Gives null when the library reports no atoms, and raises an error when a count passes the
    // editor's limits, before any memory is taken for the atoms. The bonds have to follow the
    // atoms because their ends are checked against the atoms already present.
    std::unique_ptr<geometry::TDrawMolecule> read() {
        const std::optional<int> atomCount = wholeNumberOf(answer("NATOMS"));
        if (!atomCount || *atomCount < 1) return nullptr;
        if (static_cast<std::uint32_t>(*atomCount) > geometry::kEditedAtomLimit)
            throw platform::EInOutError(std::to_string(*atomCount) + " atoms; a structure holds at most " +
                                        std::to_string(geometry::kEditedAtomLimit));
        const int bondCount = std::max(wholeNumberOf(answer("NBONDS")).value_or(0), 0);
        if (static_cast<std::uint32_t>(bondCount) > geometry::kEditedBondLimit)
            throw platform::EInOutError(std::to_string(bondCount) + " bonds; a structure holds at most " +
                                        std::to_string(geometry::kEditedBondLimit));
        auto mol = std::make_unique<geometry::TDrawMolecule>();
        // The hydrogen counts wait here until the bonds are in, since the valency that yields them
        // depends on the bonds.
        std::vector<std::optional<int>> hydrogens(static_cast<std::size_t>(*atomCount));
        for (int a = 1; a <= *atomCount; ++a) readAtom(*mol, a, hydrogens[a - 1]);
        for (int b = 1; b <= bondCount; ++b) readBond(*mol, b);
        mol->SetMoleculeName(platform::cp1251ToUtf8(answer("TEXT")));
        if (upper(answer("CHIRAL")) == "CHIRAL") mol->SetChiral(1);
        finish(*mol, hydrogens);
        return mol;
    }

private:
    // Trimming here matters to the parsers, which accept no blanks: " 6 " would otherwise be no
    // number.
    std::string answer(const std::string& query) {
        std::string text = ask_(query);
        core::TrimBlanks(text);
        return text;
    }
    // The key carries the closing bracket, so atom 3 with "]CHARGE" asks "ATOM[3]CHARGE".
    std::string atomAnswer(int a, std::string_view key) { return answer("ATOM[" + std::to_string(a) + std::string(key)); }
    std::string bondAnswer(int b, std::string_view key) { return answer("BOND[" + std::to_string(b) + std::string(key)); }

    void readAtom(geometry::TDrawMolecule& mol, int a, std::optional<int>& hydrogens) {
        TSingleAtom atom;
        core::TAtomArray::AtomZero(atom);
        atom.NA = static_cast<std::uint8_t>(elementOf(atomAnswer(a, "]ATYPE")));
        if (const std::optional<int> shift = isotopeShiftOf(atomAnswer(a, "]ISOTOP"), atom.NA))
            atom.IZ = static_cast<std::int8_t>(*shift);
        const std::optional<double> charge = numberOf(atomAnswer(a, "]CHARGE"));
        // An answer that is no number, or is 4 or more in either direction, counts as no charge.
        atom.NC =
            static_cast<std::int8_t>(charge && std::abs(*charge) < kLargestCharge + 1 ? platform::roundOr<int>(*charge, 0) : 0);
        const bool radical = wholeNumberOf(atomAnswer(a, "]RADICAL")) == 1;
        const std::optional<int> given = wholeNumberOf(atomAnswer(a, "]NHYDR"));
        // A count outside 0 to 8, or none at all, leaves the entry empty, and finish then keeps
        // the valency as it is. A 0 is a real answer: the atom is to carry no hydrogens.
        if (given && *given >= 0 && *given <= kLargestValency) hydrogens = *given;
        const std::optional<int> valency = wholeNumberOf(atomAnswer(a, "]VALENCY"));
        // An unusable valency falls back to the element's usual one, which is why the element has
        // to be set first.
        atom.NV = static_cast<std::uint8_t>(valency && *valency >= 0 && *valency <= kLargestValency
                                                ? std::min(*valency, kStoredHighestValency)
                                                : core::TAtomArray::ValencyOfAtom(atom.NA));
        const std::optional<double> x = numberOf(atomAnswer(a, "]COORX"));
        const std::optional<double> y = numberOf(atomAnswer(a, "]COORY"));
        const std::optional<double> z = numberOf(atomAnswer(a, "]COORZ"));
        // One atom without x or y is enough to have the whole structure laid out anew. A missing z
        // is simply 0.
        if (!x || !y) needsLayout_ = true;
        atom.RX = x.value_or(0);
        atom.RY = y.value_or(0);
        atom.RZ = z.value_or(0);
        atom.AStereo =
            static_cast<std::uint8_t>(codeOfNames(atomAnswer(a, "]STEREO"), {{"R", 1}, {"S", 2}, {"RS", 3}, {"SR", 3}}));
        const std::string label = atomAnswer(a, "]COMMENT");
        // The atom is appended before its radical and label are set, because those calls address
        // it by its number in the molecule.
        mol.atoms().Append(&atom, 1);
        if (radical) mol.atoms().SetRadical(static_cast<std::uint32_t>(a), 1);
        if (!label.empty())
            mol.atoms().SetANum(static_cast<std::uint32_t>(a),
                                platform::cp1251ToUtf8(std::string_view(label).substr(0, kLongestLabel)));
    }

    void readBond(geometry::TDrawMolecule& mol, int b) {
        const std::string type = upper(bondAnswer(b, "]BTYPE"));
        // An unknown type stays a single bond. The search starts at 1, so a match with entry 0 of
        // the table is not looked for.
        int typeCode = core::chem::kSingleBond;
        for (std::size_t t = 1; t < BondTypeNames.size(); ++t)
            if (type == BondTypeNames[t]) {
                typeCode = static_cast<int>(t);
                break;
            }
        const std::uint16_t first = bondEndOf(bondAnswer(b, "]BATOM1"), mol.nAtoms());
        const std::uint16_t second = bondEndOf(bondAnswer(b, "]BATOM2"), mol.nAtoms());
        TSingleBond bond = core::TBondArray::bondBetween(first, second, typeCode);
        bond.BStereo =
            static_cast<std::uint8_t>(codeOfNames(bondAnswer(b, "]STEREO"), {{"E", 1}, {"Z", 2}, {"EZ", 3}, {"ZE", 3}}));
        if (bond.TB == core::chem::kAromaticBond) aromatic_ = true;
        // A bond with an end that names no present atom is left out, so later bonds can have lower
        // numbers than in the library.
        if (bond.AT[0] != 0 && bond.AT[1] != 0) mol.bonds().Append(&bond, 1);
    }

    void finish(geometry::TDrawMolecule& mol, const std::vector<std::optional<int>>& hydrogens) {
        // Tested before the steps below work on the connections; the error's text is the problem
        // found.
        if (const std::optional<std::string> problem = mol.topologyProblem()) throw platform::EInOutError(*problem);
        // Needed once all bonds are in and before CurrValence is read in the loop.
        mol.DefineConn();
        core::TAtomArray& atoms = mol.atoms();
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
            if (!hydrogens[a - 1]) continue;
            // The valency is what makes the atom carry the hydrogens the library gave.
            const TSingleAtom atom = atoms.GetData(a);
            const int free = std::max(atom.NV - atom.CurrValence - std::abs(atom.NC) - atoms.GetRadical(a), 0);
            // With valency 4, one single bond and 2 hydrogens given, free is 3 and the valency
            // becomes 4 + 2 - 3 = 3, which leaves room for exactly 2.
            if (free != *hydrogens[a - 1]) atoms.SetValency(a, atom.NV + *hydrogens[a - 1] - free);
        }
        // A reproducible generator makes the same answers give the same drawing each time. The
        // layout and the bond alternation share it, so swapping them could change the result.
        platform::RandomGenerator random = platform::RandomGenerator::reproducible();
        if (needsLayout_) geometry::layout::FineRedrawMolecule(mol, random);
        if (aromatic_) mol.AlternateBonds(random);
    }

    const AskStructure& ask_;
    bool needsLayout_ = false;
    bool aromatic_ = false;
};

}  // namespace

StructureQuery ParseStructureQuery(std::string_view Query) {
    // The text ends at its first NUL or at the length limit, whichever comes first; std::min also
    // covers npos when there is no NUL.
    Query = Query.substr(0, std::min(Query.find('\0'), kLongestExchangeText));
    StructureQuery query;
    // A key may stand anywhere in the query, in exactly the table's case. When several occur, the
    // one earliest in the table wins, so the table's order is part of the rule.
    for (std::size_t k = 0; k < kFirstAttributeKey && query.Kind == kNoQuery; ++k)
        if (Query.find(StructureQueryKeys[k]) != std::string_view::npos) query.Kind = static_cast<int>(k + 1);
    // The other kinds need neither attribute nor index, which stay at their defaults.
    if (query.Kind != kAtomQuery && query.Kind != kBondQuery) return query;

    const std::size_t first = query.Kind == kAtomQuery ? kFirstAttributeKey : kFirstBondAttributeKey;
    const std::size_t last = query.Kind == kAtomQuery ? kFirstBondAttributeKey : StructureQueryKeys.size();
    // Attributes are numbered from 1 across both groups: entry 8 gives 1 and entry 19, the first
    // for bonds, gives 12.
    for (std::size_t k = first; k < last && query.Attribute == 0; ++k)
        if (Query.find(StructureQueryKeys[k]) != std::string_view::npos)
            query.Attribute = static_cast<int>(k - kFirstAttributeKey + 1);
    const std::size_t open = Query.find('['), close = Query.find(']');
    int index = 0;
    // The number must fill the brackets: "[12]" gives 12, while "[]" and "[12a]" make the query no
    // query at all. A number too large for int leaves index at 0, and a negative one is kept; the
    // range test in StructureQueryAnswer turns both away.
    const bool indexed = query.Attribute != 0 && open != std::string_view::npos && close != std::string_view::npos &&
                         close > open + 1 &&
                         std::from_chars(Query.data() + open + 1, Query.data() + close, index).ptr == Query.data() + close;
    if (!indexed) return {};
    query.Index = index;
    return query;
}

std::string StructureQueryAnswer(TSimpleMolecule* Molecule, std::string_view Query) {
    if (Molecule == nullptr) return {};
    const StructureQuery query = ParseStructureQuery(Query);
    std::string answer;
    switch (query.Kind) {
        case kAtomCountQuery: answer = decimal(Molecule->nAtoms()); break;
        case kBondCountQuery: answer = decimal(Molecule->nBonds()); break;
        case kAtomQuery:
            // The test for at least 1 comes first, so that a negative index is not cast to a large
            // unsigned number.
            if (query.Index >= 1 && static_cast<std::uint32_t>(query.Index) <= Molecule->nAtoms())
                answer = atomAnswer(*Molecule, query.Attribute, static_cast<std::uint32_t>(query.Index));
            break;
        case kBondQuery:
            if (query.Index >= 1 && static_cast<std::uint32_t>(query.Index) <= Molecule->nBonds())
                answer = bondAnswer(*Molecule, query.Attribute, static_cast<std::uint32_t>(query.Index));
            break;
        case kNameQuery: answer = platform::utf8ToCp1251(Molecule->MoleculeName()); break;
        case kChiralQuery: answer = Molecule->Chiral() != 0 ? "CHIRAL" : ""; break;
        case kFormulaQuery: answer = platform::utf8ToCp1251(Molecule->DetermineFormula()); break;
        case kWeightQuery:
            // Called ahead of MolWeight for its effect on the molecule; the formula text it
            // returns is dropped.
            Molecule->DetermineFormula();
            answer = fixed(Molecule->MolWeight(), 2);
            break;
        default: break;
    }
    // The answer and its NUL fit the library's block of 255 bytes.
    if (answer.size() > kLongestQueryAnswer - 1) answer.resize(kLongestQueryAnswer - 1);
    return answer;
}

// The reader lives only for this call, so the reference it keeps to Ask stays valid. Null means no
// structure was offered, while a count past the limits or a broken topology arrives as
// EInOutError.
std::unique_ptr<geometry::TDrawMolecule> ReadStructureAnswers(const AskStructure& Ask) { return AnswerReader(Ask).read(); }

}  // namespace exchange
