#include "core/molfile_reader.h"

#include <algorithm>
#include <cmath>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/molecule_kekule.h"
#include "core/string_list.h"
#include "platform/errors.h"
#include "platform/numeric.h"

namespace core {

using namespace chem;

namespace molfile {

namespace {

constexpr int kMaxListEntries = 30;
// Where the fields of a line end: the counts line through its version, an atom line through its
// charge, a bond line through its stereo mark, a list line through its count (then four columns for
// each entry).
constexpr std::size_t kCountsThroughVersion = 39;
constexpr std::size_t kAtomLineThroughCharge = 39;
constexpr std::size_t kBondLineThroughStereo = 12;
constexpr std::size_t kListLineBeforeEntries = 10;
constexpr std::size_t kListEntryWidth = 4;
constexpr long kMolfileHydrogenBond = 10;
// A list entry is an atom code of the model, one byte.
constexpr long kLastListCode = 255;

// The counts line's fields that are read (atoms, bonds, lists, an obsolete field, chiral flag,
// comments), three columns each.
constexpr std::size_t kCountWidth = 3;
constexpr std::size_t kCountsReadThrough = 18;
// A comment position outside this square cannot be packed into two signed 16-bit thousandths.
constexpr double kCommentPositionLimit = 32.5;

std::int32_t commentPositionWord(double x, double y) {
    const auto half = [](double v) {
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(platform::roundClamped<std::int16_t>(v * 1000)));
    };
    return static_cast<std::int32_t>(half(x) | half(y) << 16);
}

// Blanks, then a number without blanks in it; or blank throughout.
bool rightAligned(std::string_view field) {
    const std::size_t start = field.find_first_not_of(' ');
    return start == std::string_view::npos || field.find(' ', start) == std::string_view::npos;
}

// A line of the atom block (three coordinates) or of the bond or list block (numbers in columns 1-3
// and 4-6): its first kTableLineColumns columns tell.
constexpr std::size_t kTableLineColumns = 30;
bool looksLikeTableLine(std::string_view line) {
    const auto numberIn = [&](std::size_t from, std::size_t to, bool decimal) {
        std::string field = columns(line, from, to);
        TrimBlanks(field);
        return decimal ? parseDecimal(field).has_value() : parseInteger(field).has_value();
    };
    return (numberIn(1, 10, true) && numberIn(11, 20, true) && numberIn(21, 30, true)) ||
           (numberIn(1, 3, false) && numberIn(4, 6, false));
}

}  // namespace

std::optional<std::uint8_t> bondTypeOfMolfile(long type) {
    switch (type) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 7:
        case 8: return static_cast<std::uint8_t>(type);
        case 6: return kAnyBond;
        case 9: return kCoordinationBond;
        default: return std::nullopt;
    }
}

MolfileReader::MolfileReader(TSimpleMolecule& mol, TextReader& in, TStringList* lineLog, std::string source)
    : mol_(mol), in_(in), lineLog_(lineLog), source_(std::move(source)) {}

bool MolfileReader::nextLine(std::string& line) {
    if (pending_) {
        line = std::move(*pending_);
        pending_.reset();
        return true;
    }
    // "$$$$" closes an SD record and is never a line of one: a record cut short leaves it, and so
    // the next record, to the caller.
    if (in_.nextStartsWith("$$$$") || !in_.readLine(line)) return false;
    if (lineLog_ != nullptr) lineLog_->Add(line);
    return true;
}

std::string MolfileReader::requireLine() {
    std::string line;
    if (!nextLine(line)) failAt(lineNumber() + 1, text(message::UnexpectedEnd));
    return line;
}

void MolfileReader::requireWholeLastLine(const std::string& line, std::size_t width) {
    if (line.size() < width && (atEnd() || nextIsDataItemOrSeparator()))
        fail(text(message::UnexpectedEnd) + " (the record ends inside this line)");
}

std::uint64_t MolfileReader::lineNumber() const { return in_.lineNumber() - (pending_ ? 1 : 0); }

bool MolfileReader::atEnd() { return !pending_ && in_.atEnd(); }

bool MolfileReader::nextStartsWith(std::string_view prefix) {
    return pending_ ? startsWith(*pending_, prefix) : in_.nextStartsWith(prefix);
}

bool MolfileReader::nextIsDataItemOrSeparator() { return nextStartsWith(">") || nextStartsWith("$$$$"); }

void MolfileReader::fail(const std::string& message) const { failAt(lineNumber(), message); }

void MolfileReader::failAt(std::uint64_t line, const std::string& message) const {
    throw platform::ParseError(source_, platform::ParseError::Unit::Line, line, message);
}

void MolfileReader::warn(const std::string& message) { warnAt(lineNumber(), message); }

void MolfileReader::warnAt(std::uint64_t line, const std::string& message) { mol_.addReadWarning(line, message); }

long MolfileReader::requireField(const std::string& field, int messageId) const {
    std::string value = field;
    TrimOrZero(value);
    const auto number = parseInteger(value);
    if (!number || *number < 0) fail(text(messageId) + " " + value);
    return *number;
}

std::optional<long> MolfileReader::optionalField(const std::string& field, int messageId) {
    std::string value = field;
    TrimOrZero(value);
    const auto number = parseInteger(value);
    if (number && *number >= 0) return number;
    if (messageId != 0) warn(text(messageId) + " " + value);
    return std::nullopt;
}

double MolfileReader::requireCoordinate(std::string field, const std::string& illegal) const {
    TrimOrZero(field);
    const auto value = parseDecimal(field);
    if (!value) fail(illegal + " " + field);
    if (std::fabs(*value) > kLargestCoordinate) fail(illegal + " " + field + " (no drawing reaches that far)");
    return *value;
}

void MolfileReader::keepParity(std::uint32_t atom, const std::string& value, long highestKept) {
    std::string text = value;
    TrimOrZero(text);
    const auto parity = parseInteger(text);
    if (!parity || *parity < 0 || *parity > kHighestParity) {
        warn("the stereo parity " + text + " of atom " + std::to_string(atom) + " is none of 0-3; it is passed over");
        return;
    }
    if (*parity <= highestKept)
        mol_.atomicDescriptors().setAsLongint(static_cast<std::int32_t>(atom - 1), static_cast<std::int32_t>(*parity));
}

// ---- one record ----

void MolfileReader::readRecord(std::string& name, std::string& comment, TStringList* texts, const ReadOptions& options) {
    std::string countsLine;
    if (options.headerLines) {
        for (int k = 1; k <= *options.headerLines; ++k) {
            std::string line = requireLine();
            if (k == 1) name = std::move(line);
            else if (k == 3) comment = std::move(line);
        }
        countsLine = requireLine();
    } else {
        if (nextIsDataItemOrSeparator()) return;
        bool countsFound = false;
        for (int k = 1; k <= 3 && !countsFound; ++k) {
            std::string line;
            if (!nextLine(line)) break;
            if (k == 1) name = line;
            if (k == 3) comment = line;
            countsFound = isCountsLine(line);
            if (countsFound) countsLine = line;
        }
        if (!countsFound) countsLine = requireLine();
    }

    readCounts(countsLine);
    if (v3000_) {
        readV3000Table();
    } else {
        readAtoms();
        readBonds();
        readAtomLists();
        readComments(texts);
        refuseTableLineAhead();
    }
    checkTopologyAndConnect();
    mol_.correctBadStereo();
    // The repairs see the charges of the atom block; a charge that only "M  CHG" gives is taken as it
    // stands. V3000 records are repaired too: a structure beyond V2000's counts is written as V3000,
    // and a drawing reads as the same atoms (S=O, an ammonium's hydrogens as atoms) whichever form
    // holds it.
    if (!options.noChargeRepair) repairCharges();
    // A record of an older writer may end at its tables without "M  END", and what follows them is
    // then no property block: the lines ahead tell.
    int endKind = mol_.mEndCode();
    const bool propertyBlock = v3000_ || !options.endCheck || SniffMolfileText(in_, endKind);
    mol_.SetmEndCode(endKind);
    if (propertyBlock) {
        readProperties();
    } else if (nextStartsWith("M  ") || nextStartsWith("A  ") || nextStartsWith("G  ")) {
        warnAt(lineNumber() + 1,
               "the record has no \"M  END\" line, and the lines after its tables are not read as property lines");
    }
    complete();
    warnOfTextBeforeTheSeparator();
}

// Between a record's end and its "$$$$" only data items belong; whatever else is there is skipped
// by whoever reads on, and a reader of files joined with `cat` would lose every record after the
// first without a word.
void MolfileReader::warnOfTextBeforeTheSeparator() {
    if (pending_) return;
    std::string_view ahead = in_.lookAhead();
    std::uint64_t line = lineNumber();
    std::optional<std::uint64_t> strayFrom;
    while (!ahead.empty()) {
        const std::size_t end = ahead.find('\n');
        std::string_view text = ahead.substr(0, end);
        ahead = end == std::string_view::npos ? std::string_view() : ahead.substr(end + 1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        ++line;
        if (text.starts_with("$$$$") || (!strayFrom && text.starts_with(">"))) break;
        if (!strayFrom && text.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (!strayFrom) strayFrom = line;
        if (text.starts_with("M  END") || text.find(" V2000") != std::string_view::npos ||
            text.find(" V3000") != std::string_view::npos) {
            warnAt(*strayFrom, "a record starts here, and the record before it has no \"$$$$\" line: it is skipped");
            return;
        }
    }
    if (strayFrom) warnAt(*strayFrom, "text after the record's end that is no data item is skipped");
}

void MolfileReader::readFourHeaderLines(std::string& name, std::string& comment) {
    name = requireLine();
    requireLine();
    comment = requireLine();
    requireLine();
}

// A counts line of four whole numbers followed by a line that starts with three coordinates: what
// tells a record without header lines from one whose header happens to hold numbers. The line after
// it is read ahead (it belongs to the record either way), so the answer does not depend on how far
// the file can be looked into.
bool MolfileReader::isCountsLine(const std::string& line) {
    const std::vector<std::string> numbers = words(line);
    if (numbers.size() < 5) return false;  // four numbers and a fifth word after them
    for (int k = 0; k < 4; ++k)
        if (!parseInteger(numbers[static_cast<std::size_t>(k)])) return false;
    if (!pending_) {
        std::string next;
        if (!nextLine(next)) return false;
        pending_ = std::move(next);
    }
    for (std::size_t k = 0; k < 3; ++k) {
        std::string field = columns(*pending_, 10 * k + 1, 10 * k + 10);
        TrimBlanks(field);
        if (!parseDecimal(field)) return false;
    }
    return true;
}

void MolfileReader::readCounts(const std::string& line) {
    requireWholeLastLine(line, kCountsThroughVersion);
    // A count wider than its three columns runs into the next field, and every count after it would
    // be read from the wrong digits.
    for (std::size_t from = 1; from < kCountsReadThrough; from += kCountWidth)
        if (!rightAligned(columns(line, from, from + kCountWidth - 1)))
            fail("the counts run into each other (columns " + std::to_string(from) + "-" +
                 std::to_string(from + kCountWidth - 1) + " hold \"" + columns(line, from, from + kCountWidth - 1) + "\")");
    atomCount_ = requireField(columns(line, 1, 3), message::AtomCount);
    if (atomCount_ > kMaxAtoms) fail(text(message::AtomCount) + " " + std::to_string(atomCount_));
    bondCount_ = requireField(columns(line, 4, 6), message::BondCount);
    if (bondCount_ > kMaxBonds) fail(text(message::BondCount) + " " + std::to_string(bondCount_));
    const long chiral = requireField(columns(line, 13, 15), message::ChiralFlag);
    if (chiral > kHighestChiralFlag) fail(text(message::ChiralFlag) + " " + std::to_string(chiral));
    commentCount_ = optionalField(columns(line, 16, 18), message::CommentCount).value_or(0);
    mol_.SetChiral(static_cast<std::uint8_t>(chiral));
    mol_.brackets().ReDim(0);
    v3000_ = upperAscii(line).find("V3000") != std::string::npos && atomCount_ == 0 && bondCount_ == 0;
}

void MolfileReader::readAtoms() {
    const auto n = static_cast<std::uint32_t>(atomCount_);
    mol_.atoms().ReDim(n);
    TInt32List& parities = mol_.atomicDescriptors();
    parities.Clear();
    parities.SetCount(static_cast<std::int32_t>(n));
    fieldValences_.assign(std::size_t{n} + 1, std::nullopt);
    for (std::uint32_t i = 1; i <= n; ++i) {
        const std::string line = requireLine();
        requireWholeLastLine(line, kAtomLineThroughCharge);
        TSingleAtom atom{};
        TAtomArray::AtomZero(atom);

        atom.RX = requireCoordinate(columns(line, 1, 10), text(message::XCoordinate));
        atom.RY = -requireCoordinate(columns(line, 11, 20), text(message::YCoordinate));  // the molecule's y axis points down
        atom.RZ = requireCoordinate(columns(line, 21, 30), message::ZCoordinate);

        // The symbol takes columns 32-34, so three-letter symbols keep the columns after them.
        std::string symbol = columns(line, 32, 34);
        TrimBlanks(symbol);
        if (symbol == TSimpleMolecule::RGroupSymbol) {
            rAtoms_ = std::min(rAtoms_ + 1, kLastRAtom - kFirstRAtom + 1);
            atom.NA = static_cast<std::uint8_t>(kFirstRAtom - 1 + rAtoms_);
        } else {
            TrimOrZero(symbol);
            if (upperAscii(symbol) == "L") {
                atom.NA = kCarbon;  // the list's elements stand in AList
                atom.Special |= kAtomListBit;
                ++listAtoms_;
            } else {
                const int code = TAtomArray::PositionOfAtom(symbol);
                if (code == 0) {
                    warn(text(message::AtomSymbol) + "- " + symbol);
                    atom.NA = kAnyAtom;
                } else {
                    atom.NA = static_cast<std::uint8_t>(code);
                }
            }
        }

        std::string field = columns(line, 35, 36);
        TrimOrZero(field);
        const auto massDifference = parseInteger(field);
        if (!massDifference) fail(text(message::Isotope) + " " + field);
        atom.IZ = static_cast<std::int8_t>(clampTo(*massDifference, -127, 127));

        const long chargeCode = requireField(columns(line, 37, 39), message::Charge);
        if (!applyChargeCode(atom, chargeCode))
            fail(text(message::Charge) + " " + std::to_string(chargeCode) + " (the charge " + std::to_string(4 - chargeCode) +
                 " is beyond what an atom holds)");

        keepParity(i, columns(line, 40, 42), kHighestParity);

        const long valence = requireField(columns(line, 49, 51), message::Valency);
        if (valence < 0 || valence > 15) fail(text(message::Valency) + " " + std::to_string(valence));
        if (valence != 0) fieldValences_[i] = static_cast<std::uint8_t>(valence == 15 ? 0 : valence);
        if (valence == 0) atom.NV = static_cast<std::uint8_t>(TAtomArray::ValencyOfAtom(atom.NA));
        else if (valence == 15) atom.NV = 0;
        else atom.NV = static_cast<std::uint8_t>(clampTo(valence, 0, 255));

        if (mol_.EnumeratorExport())
            atom.AEnumerator = static_cast<std::uint16_t>(clampTo(optionalField(columns(line, 61, 63), 0).value_or(0), 0, 65535));
        mol_.atoms().PutData(i, atom);
    }
}

void MolfileReader::readBonds() {
    std::vector<TSingleBond> accepted;
    accepted.reserve(static_cast<std::size_t>(bondCount_));
    for (long k = 1; k <= bondCount_; ++k) {
        const std::string line = requireLine();
        requireWholeLastLine(line, kBondLineThroughStereo);
        // A bond that names no atom of the record, or a type or mark that is not a number, would
        // leave a molecule other than the file's: the read stops at the line.
        const long a1 = requireField(columns(line, 1, 3), message::BondAtom);
        const long a2 = requireField(columns(line, 4, 6), message::BondAtom);
        for (const long a : {a1, a2})
            if (a < 1 || a > atomCount_)
                fail(text(message::BondAtom) + " " + std::to_string(a) + " (the record has " + std::to_string(atomCount_) +
                     " atoms)");
        const long type = requireField(columns(line, 7, 9), message::BondType);
        const long stereo = requireField(columns(line, 10, 12), message::BondStereo);
        const std::optional<std::uint8_t> modelType = bondTypeOfMolfile(type);
        if (!modelType) {
            // A hydrogen bond is a bond type of the format that the model has no type for.
            if (type != kMolfileHydrogenBond) fail(text(message::BondType) + " " + std::to_string(type));
            warn(text(message::BondType) + " " + std::to_string(type) + "; the bond is dropped");
            continue;
        }
        TSingleBond bond = TBondArray::bondBetween(static_cast<std::uint32_t>(a1), static_cast<std::uint32_t>(a2), *modelType);
        // Wedge flags belong to single bonds; on any other bond a stray flag is not read.
        if (bond.TB == kSingleBond) {
            if (stereo == kStereoUp) bond.TB = kWedgeUp;
            if (stereo == kStereoEither) bond.TB = kEitherBond;
            if (stereo == kStereoDown) bond.TB = kWedgeDown;
        } else if (bond.TB == kDoubleBond && stereo == kStereoOpenDouble) {
            bond.BStereo = kOpenGeometry;
        }
        if (const auto topology = optionalField(columns(line, 16, 18), 0)) {
            if (*topology == kTopologyRing) bond.Special = kRingOnlyBond;
            if (*topology == kTopologyChain) bond.Special = kChainOnlyBond;
        }
        accepted.push_back(bond);
    }
    mol_.bonds().ReDim(static_cast<std::uint32_t>(accepted.size()));
    for (std::size_t k = 0; k < accepted.size(); ++k) mol_.bonds().PutData(static_cast<std::uint32_t>(k + 1), accepted[k]);
}

void MolfileReader::readAtomLists() {
    for (int k = 0; k < listAtoms_; ++k) {
        // A record that ends here was cut short: its lists are lost.
        if (atEnd() || nextIsDataItemOrSeparator()) failAt(lineNumber() + 1, text(message::UnexpectedEnd));
        const std::string line = requireLine();
        requireWholeLastLine(line, kListLineBeforeEntries);
        std::string field = columns(line, 1, 3);
        TrimBlanks(field);
        const auto atomNumber = parseInteger(field);
        // A list atom without its list would match any atom.
        if (!atomNumber || *atomNumber < 1 || *atomNumber > atomCount_) fail(text(message::ListAtom) + field);
        field = columns(line, 9, 10);
        TrimBlanks(field);
        const auto count = parseInteger(field);
        if (!count || *count < 1) fail(text(message::EmptyList));
        requireWholeLastLine(
            line, kListLineBeforeEntries + kListEntryWidth * static_cast<std::size_t>(std::min<long>(*count, kMaxListEntries)));
        const auto index = static_cast<std::uint32_t>(*atomNumber);
        TSingleAtom atom = mol_.atoms().GetData(index);
        if (upperAscii(columns(line, 5, 5)) == "T") {
            atom.Special = static_cast<std::uint8_t>((atom.Special & ~kAtomListBit) | kNotListBit);
        }
        const std::string listOf = " of the list of atom " + std::to_string(index);
        if (*count > kMaxListEntries)
            warn("the " + std::to_string(*count) + " entries" + listOf + " are more than the " + std::to_string(kMaxListEntries) +
                 " a list holds; those after entry " + std::to_string(kMaxListEntries) + " are passed over");
        int slot = 0;
        for (long e = 1; e <= std::min<long>(*count, kMaxListEntries); ++e) {
            const std::size_t from = kListLineBeforeEntries + kListEntryWidth * static_cast<std::size_t>(e - 1) + 1;
            if (line.size() < from) {
                warn("the list of atom " + std::to_string(index) + " announces " + std::to_string(*count) +
                     " entries, but its line ends after " + std::to_string(e - 1) + "; it holds those");
                break;
            }
            std::string entry = columns(line, from, from + kListEntryWidth - 1);
            TrimBlanks(entry);
            const auto code = parseInteger(entry);
            if (code && *code >= 1 && *code <= kLastListCode) atom.AList[slot++] = static_cast<std::uint8_t>(*code);
            else warn("entry " + std::to_string(e) + listOf + " (\"" + entry + "\") is no atom code; it is passed over");
        }
        // A list left without elements would match any atom.
        if (slot == 0) fail(text(message::EmptyList));
        mol_.atoms().PutData(index, atom);
    }
}

// Comments are always consumed, so that the property lines that follow are read as such.
void MolfileReader::readComments(TStringList* texts) {
    for (long k = 0; k < commentCount_; ++k) {
        std::string position, comment;
        if (!nextLine(position)) return;
        nextLine(comment);
        if (texts == nullptr || comment.empty()) continue;
        std::string x = columns(position, 1, 10), y = position.size() > 10 ? position.substr(10) : std::string();
        TrimBlanks(x);
        TrimBlanks(y);
        const auto px = parseDecimal(x), py = parseDecimal(y);
        const bool placed = px && py && std::fabs(*px) <= kCommentPositionLimit && std::fabs(*py) <= kCommentPositionLimit;
        texts->Add(comment, placed ? commentPositionWord(*px, *py) : MissingInteger);
    }
}

// The counts line says where the tables end; a line of a table beyond them means counts that do
// not hold the tables, as when a count is wider than its columns.
void MolfileReader::refuseTableLineAhead() {
    // Peeked whatever the look-ahead limit, so that the verdict never hangs on the reader's buffer.
    std::string_view ahead = pending_ ? std::string_view(*pending_) : in_.peek(kTableLineColumns);
    ahead = ahead.substr(0, std::min(ahead.find_first_of("\r\n"), ahead.size()));
    if (looksLikeTableLine(ahead))
        failAt(lineNumber() + 1, "a table line beyond the " + std::to_string(atomCount_) + " atoms and " +
                                     std::to_string(bondCount_) + " bonds the counts line announces");
}

void MolfileReader::checkTopologyAndConnect() {
    if (const auto problem = mol_.topologyProblem()) fail(*problem);
    // The blocks ahead need the neighbours only. Valences wait for the completion, which connects
    // again once charges and radicals are in place: a Kekule structure worked out now would be
    // worked out again for every charged record.
    mol_.DefineConn(ValenceCount::AsDrawn);
}

}  // namespace molfile

// ---- the molecule's surface ----

bool TSimpleMolecule::SDFLoad(TextReader& F, std::string& Name, std::string& Comment, TStringList* Texts, bool NoChargeRepair,
                              TStringList* LineLog, bool NoEndCheck) {
    FLastError.clear();
    MoleculeZero();
    FAtomicDescriptors.Clear();
    if (Texts != nullptr) Texts->Clear();
    Name.clear();
    Comment.clear();
    return molfile::readOrReport(*this, [&] {
        molfile::MolfileReader reader(*this, F, LineLog);
        molfile::ReadOptions options;
        options.noChargeRepair = NoChargeRepair;
        options.endCheck = !NoEndCheck;
        reader.readRecord(Name, Comment, Texts, options);
    });
}

}  // namespace core
