// JCAMP-CS 3.7 blocks of the molecule: the dialect this program writes and the one it reads.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/implicit_hydrogens.h"
#include "core/jcamp_records.h"
#include "core/molecule.h"
#include "core/string_list.h"
#include "core/text_fields.h"
#include "core/text_file.h"
#include "core/wedge_choice.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/program_folder.h"

namespace core {

using namespace chem;

namespace {

// Atom rows past this count are passed over with a warning, see addAtom.
constexpr std::uint32_t kMaxAtomNumber = 65535;
// A day count of TDateTime 0 (30 December 1899) seen from 1 January 1970.
constexpr long kDaysFrom1899To1970 = 25569;

// ---- text helpers ----

std::string twoDigits(long value) {
    // Pads but does not cut: 5 gives "05", and 2024 stays "2024".
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

std::string trimmed(std::string_view text) {
    std::string result(text);
    TrimBlanks(result);
    return result;
}

// A value of several lines starts on the line after its label.
std::string onItsOwnLines(std::string_view text) {
    std::string result(text);
    // Only a CR LF pair counts as a line break here; a text without one stays behind its label.
    if (result.find("\r\n") != std::string::npos) result.insert(0, "\r\n");
    return result;
}

// Guards the narrowing casts of block numbers, so a number too large for the field is ignored and
// does not wrap.
bool fitsInt32(long value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

bool isBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// ---- dates ----

struct CivilTime {
    // The defaults are the date of TDateTime 0 at midnight, which is also the answer for a value
    // that cannot be converted.
    long year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

// The calendar date of a day count since 1 January 1970 (proleptic Gregorian).
void civilFromDays(long days, CivilTime& t) {
    // Shifts the count to start at 1 March of year 0. With March as first month the leap day falls
    // at the end of a year, so month lengths follow one formula. Day 0 becomes 719468: era 4, day
    // 135080 of the era, year 369 of the era, day 306 of the year, and from there 1 January 1970.
    days += 719468;
    // Division truncates towards zero, so negative counts are moved down first to land in the era
    // that contains them. An era is 400 years, or 146097 days.
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long mp = (5 * dayOfYear + 2) / 153;
    t.day = dayOfYear - (153 * mp + 2) / 5 + 1;
    // Month index 0 is March: 0 to 9 are March to December, 10 and 11 are January and February,
    // which belong to the next calendar year and get the 1 added below.
    t.month = mp < 10 ? mp + 3 : mp - 9;
    t.year = yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0);
}

CivilTime civilFromDateTime(TDateTime value) {
    CivilTime t;
    // The bound also keeps the cast to a whole day count within range.
    if (!std::isfinite(value) || std::fabs(value) > 3'000'000) return t;
    const double whole = std::floor(value);
    civilFromDays(static_cast<long>(whole) - kDaysFrom1899To1970, t);
    // A time just before midnight would round up to 86400 seconds and print as 24:00:00. For a
    // fraction of 0.999999 the product is 86399.91, which rounds to 86400 and is held to 86399, or
    // 23:59:59.
    const long seconds = std::min(86399L, platform::roundClamped<long>((value - whole) * 86400.0));
    t.hour = seconds / 3600;
    t.minute = seconds / 60 % 60;
    t.second = seconds % 60;
    return t;
}

CivilTime now() {
    const std::time_t clock = std::time(nullptr);
    std::tm local{};
    localtime_r(&clock, &local);
    CivilTime t;
    // The C library counts years from 1900 and months from 0.
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    return t;
}

// The date of a date value, or today for MissingSingle; likewise the time.
CivilTime dateOrToday(double date) { return date == MissingSingle ? now() : civilFromDateTime(date); }
CivilTime timeOrNow(double time) { return time == MissingSingle ? now() : civilFromDateTime(time); }

std::string timeText(const CivilTime& t) { return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second); }

// The user logged on, as the owner of what is written without one.
std::string loginName() {
    std::string name;
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 alone is not enough: for a user without an entry the call succeeds and leaves
    // found null. The strings of the entry live in buffer, so the name is copied out before the
    // function returns.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr && found->pw_name != nullptr)
        name = found->pw_name;
    // The environment is asked only when the user database gave no name. With neither source the
    // result is empty.
    if (name.empty())
        if (const char* user = std::getenv("USER")) name = user;
    if (name.size() > 255) name.resize(255);
    return name;
}

std::string programFolderText() {
    std::string folder = platform::programFolder().string();
    // The folder is given a closing slash whatever form the platform returns; an empty folder
    // becomes "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// ---- reading ----

// The labels the reader knows: the tables both dialects share, then these, searched in this order;
// a label name is taken by the first entry it contains.
enum class Label { CrossReference, BlockId, CASRegistryNo, CASName, Names, Owner, Origin, Date, Time, Other };
// Entry k stands for the enumerator with value k, because classify casts the index to Label. A new
// name must be put at the same place in both lists. Order matters too: a name such as "CAS NAMES"
// contains both "CAS NAME" and "NAMES", and the earlier entry takes it.
constexpr std::array<std::string_view, 9> kLabelNames = {
    "CROSS REFERENCE", "BLOCK ID", "CAS REGISTRY NO", "CAS NAME", "NAMES", "OWNER", "ORIGIN", "DATE", "TIME"};

// What a line starts: one of the shared tables, else a label of this dialect's own.
struct LineKind {
    // At most one of the two fields is set to something other than Other.
    JcampLabel table = JcampLabel::Other;
    Label label = Label::Other;
};

LineKind classify(std::string_view line) {
    // The marks must stand at the very start, so callers trim the line first.
    if (!line.starts_with("##")) return {};
    const std::string name = jcampLabelName(line);
    if (name.empty()) return {};
    if (const JcampLabel table = jcampLabelOf(name); table != JcampLabel::Other) return {table, Label::Other};
    for (std::size_t k = 0; k < kLabelNames.size(); ++k)
        if (name.find(kLabelNames[k]) != std::string::npos) return {JcampLabel::Other, static_cast<Label>(k)};
    return {};
}

bool isTable(JcampLabel label) {
    // End and RasterFactor are in the shared tables but have no rows. Whatever else is found there
    // goes to readTable, and applyRow ignores the rows of a table it has no case for.
    return label != JcampLabel::Other && label != JcampLabel::End && label != JcampLabel::RasterFactor;
}

int bondTypeOfLetter(char letter) {
    switch (letter) {
        case 'S': return kSingleBond;
        case 'D': return kDoubleBond;
        case 'T': return kTripleBond;
        case 'A': return kAromaticBond;
        case 'K': return kCoordinationBond;
        // 0 stands for an unknown letter; addBond refuses a type that is not positive.
        default: return 0;
    }
}

// Element codes above 202 are query and drawing symbols; a symbol is read as written or in capitals.
constexpr JcampDialect kDialect{202, false, bondTypeOfLetter};

// Reads one block into a molecule. Rows are applied as they come, while stereo pairs, hydrogen
// counts and the raster factor are held back until complete(), when the atoms and bonds are all
// there. The collected state is not reset by read(), so each block needs a new reader. The three
// lists are optional and belong to the caller.
class BlockReader {
public:
    BlockReader(TSimpleMolecule& mol, TextReader& in, TStringList* names, TStringList* values, TStringList* lines)
        : mol_(mol), in_(in), names_(names), values_(values), lines_(lines) {}

    void read(std::int32_t& blockNumber, std::int32_t& crossBlockNumber);

private:
    bool readLine(std::string& line) {
        if (!in_.readLine(line)) return false;
        // Lines are recorded before any trimming or cleaning, so the list holds the text as it was
        // read.
        if (lines_ != nullptr) lines_->Add(line);
        return true;
    }
    // Each of these consumes lines up to the next label and hands that label line back, since it
    // is already taken from the text. An empty result means the text has ended.
    std::optional<std::string> readTable(JcampLabel table);
    std::optional<std::string> readValueLines(LineKind kind, const std::string& labelLine);
    std::optional<std::string> readOther(Label label, const std::string& line);
    std::optional<std::string> skipToLabel();
    void applyRow(JcampLabel table, const std::string& asRead, const std::string& row, std::uint64_t line);
    void applyValue(LineKind kind, const std::string& line);
    void addAtom(const std::string& row, std::uint64_t line);
    void addBond(const std::string& asRead, const std::string& row, std::uint64_t line);
    // Whether the row's atom is one of the atoms read so far; else the row is passed over with a word.
    bool namesAnAtom(long atom, const char* table, std::uint64_t line);
    void passOver(std::uint64_t line, const std::string& why) { mol_.addReadWarning(line, why + "; the line is passed over"); }
    void complete();
    void setValencies();

    TSimpleMolecule& mol_;
    TextReader& in_;
    TStringList* names_;
    TStringList* values_;
    TStringList* lines_;

    // Per atom: the hydrogen count its row gave and the row's line.
    struct AtomRow {
        long hydrogens;
        std::uint64_t line;
    };
    // A pair can come before the bond it describes, so it waits here until complete() can look the
    // bond up. The line number is kept for the warning.
    struct StereoPair {
        long first, second;
        int configuration;
        std::uint64_t line;
    };
    // Runs in step with the model's atoms: entry a - 1 belongs to atom a, so an entry is added
    // only when an atom is.
    std::vector<AtomRow> atomRows_;
    // Set once a bond row carries a wedge mark, even if that row is then passed over.
    bool wedges_ = false;
    bool ended_ = false;
    bool anyLine_ = false;
    // 0 means that no factor was given. The line number below serves a warning that is raised only
    // after the whole block is read.
    double factor_ = 0;
    std::uint64_t factorLine_ = 0;
    std::int32_t blockNumber_ = 0;
    std::int32_t crossBlockNumber_ = 0;
    std::vector<StereoPair> stereoPairs_;
};

// The loop handles one label per turn. The line to work on is either left over from the last turn,
// in pending, or the next line that is not blank. The name and value lists are emptied at the
// start, while the list of lines is only added to.
void BlockReader::read(std::int32_t& blockNumber, std::int32_t& crossBlockNumber) {
    mol_.MoleculeZero();
    mol_.SetLastError({});
    if (names_ != nullptr) names_->Clear();
    if (values_ != nullptr) values_->Clear();
    std::optional<std::string> pending;
    for (;;) {
        if (!pending) {
            std::string line;
            bool found = false;
            while (in_.readLine(line))
                if (!isBlankLine(line)) {
                    found = true;
                    break;
                }
            if (!found) break;
            anyLine_ = true;
            // Blank lines between labels are skipped above without being recorded.
            if (lines_ != nullptr) lines_->Add(line);
            TrimBlanks(line);
            pending = std::move(line);
        }
        const std::string line = std::move(*pending);
        // Moving the text out leaves the optional still holding a value, so it has to be reset or
        // the next turn would take the emptied text for a line.
        pending.reset();
        const LineKind kind = classify(line);
        if (kind.table == JcampLabel::End) {
            ended_ = true;
            // Nothing is read past the end line, so a further block in the same text is left for
            // the next call.
            break;
        }
        if (isTable(kind.table)) pending = readTable(kind.table);
        else if (kind.table == JcampLabel::RasterFactor || kind.label == Label::BlockId || kind.label == Label::CrossReference)
            pending = readValueLines(kind, line);
        else pending = readOther(kind.label, line);
    }
    // A block cut short reads as a smaller molecule; an exhausted file is no block at all.
    if (anyLine_ && !ended_) mol_.addReadWarning(in_.lineNumber() + 1, "the text ends before its \"##END=\" line");
    // Also runs for a block that was cut short, so whatever was read still gets its connections
    // and valencies.
    complete();
    blockNumber = blockNumber_;
    crossBlockNumber = crossBlockNumber_;
}

std::optional<std::string> BlockReader::readTable(JcampLabel table) {
    std::string asRead;
    while (readLine(asRead)) {
        std::string row = CleanSDFieldValue(asRead);
        // A label ends the table. It is given back trimmed because classify expects the marks at
        // the start.
        if (row.find("##") != std::string::npos) {
            TrimBlanks(row);
            return row;
        }
        applyRow(table, asRead, row, in_.lineNumber());
    }
    return std::nullopt;
}

void BlockReader::applyRow(JcampLabel table, const std::string& asRead, const std::string& row, std::uint64_t line) {
    // Blank and comment lines carry nothing.
    if (isBlankLine(row)) return;
    TAtomArray& atoms = mol_.atoms();
    // Each whole() takes the next field of the row, so the order of the calls below follows the
    // order of the columns.
    JcampRowFields fields(row);
    switch (table) {
        case JcampLabel::AtomList: addAtom(row, line); break;
        case JcampLabel::BondList: addBond(asRead, row, line); break;
        case JcampLabel::Charge: {
            // The charge stands before the atom: a row with +1 and 3 gives atom 3 a charge of 1.
            const long charge = fields.whole();
            const long atom = fields.whole();
            if (!namesAnAtom(atom, "charge", line)) break;
            // A charge out of range is moved to the nearest limit and still stored, with a
            // warning, so the atom does not end up neutral.
            const int held = static_cast<int>(std::clamp(charge, long{kMinCharge}, long{kMaxCharge}));
            if (held != charge)
                mol_.addReadWarning(line, "the charge " + std::to_string(charge) + " is beyond the range " +
                                              std::to_string(kMinCharge) + " to " + std::to_string(kMaxCharge) + "; read as " +
                                              std::to_string(held));
            atoms.SetCharge(static_cast<std::uint32_t>(atom), held);
            break;
        }
        case JcampLabel::Radical: {
            const long electrons = fields.whole();
            const long atom = fields.whole();
            if (!namesAnAtom(atom, "radical", line)) break;
            if (electrons == 1 || electrons == 2) atoms.SetRadical(static_cast<std::uint32_t>(atom), 1);
            else passOver(line, std::to_string(electrons) + " unpaired electrons are no radical the block knows");
            break;
        }
        case JcampLabel::StereoCentre: {
            const long atom = fields.whole();
            // The atom is checked before its number is cast to unsigned, so a negative or
            // oversized number never reaches the model.
            if (!namesAnAtom(atom, "stereocentre", line)) break;
            if (const int rs = jcampConfiguration(row, 'R', 'S'); rs != 0) atoms.SetStereo(static_cast<std::uint32_t>(atom), rs);
            else passOver(line, "the stereocentre line gives neither R nor S");
            break;
        }
        case JcampLabel::StereoPair: {
            const int q = jcampConfiguration(row, 'E', 'Z');
            // The atom numbers are not checked here. A pair with a wrong number matches no bond in
            // complete() and is reported there.
            const long a1 = fields.whole();
            const long a2 = fields.whole();
            if (q == 0) passOver(line, "the stereo pair gives neither E nor Z");
            else stereoPairs_.push_back({a1, a2, q, line});
            break;
        }
        case JcampLabel::Raster: {
            const JcampRasterRow position = jcampRasterRow(row);
            if (!position.fault.empty()) return passOver(line, position.fault);
            if (!namesAnAtom(position.atom, "raster", line)) break;
            const auto a = static_cast<std::uint32_t>(position.atom);
            // Coordinates are stored as they stand in the row; the raster factor is applied once,
            // in complete(), wherever its label stood in the block.
            atoms.SetXCoor(a, position.x);
            atoms.SetYCoor(a, position.y);
            atoms.SetZCoor(a, position.z);
            break;
        }
        default: break;
    }
}

bool BlockReader::namesAnAtom(long atom, const char* table, std::uint64_t line) {
    // Only atoms already read count, so rows that come before the atom list are passed over.
    if (validAtom(atom, mol_.nAtoms())) return true;
    passOver(line, std::string("the ") + table + " line names atom " + std::to_string(atom) + ", but " +
                       std::to_string(mol_.nAtoms()) + " atoms are read before it");
    return false;
}

// Appends one atom, or passes the row over. Every refusal comes before the two lines at the end
// that store the hydrogen count and the atom, so the two lists cannot drift apart.
void BlockReader::addAtom(const std::string& row, std::uint64_t line) {
    const int element = jcampElementOfRow(row, kDialect);
    if (element == 0) return passOver(line, "the atom line names no element");
    if (mol_.nAtoms() >= kMaxAtomNumber) return passOver(line, "more than " + std::to_string(kMaxAtomNumber) + " atoms");
    TSingleAtom atom{};
    TAtomArray::AtomZero(atom);
    atom.NA = static_cast<std::uint8_t>(element);
    if (const std::size_t caret = row.find('^'); caret != std::string::npos) {
        const long massNumber = jcampMassNumber(row, caret);
        // A negative result marks a malformed number and drops the row; 0 gives no isotope and the
        // atom is kept without one.
        if (massNumber < 0) return passOver(line, "the mass number after \"^\" is no whole number");
        if (massNumber != 0) {
            // For "^13" on carbon the average mass of 12.011 rounds to 12, so the stored
            // difference is 1. A mass number of 200 would give 188, which is held to 127 and
            // reported as read as 139.
            const long average = platform::roundClamped<long>(TAtomArray::MassOfAtom(element));
            // The model holds a mass as its distance from the element's average mass; kNoIsotope
            // (-128) means "no isotope given", so a difference too large for the field is held to it.
            const long difference = std::clamp(massNumber - average, -127L, 127L);
            if (difference != massNumber - average)
                mol_.addReadWarning(line, "the mass number " + std::to_string(massNumber) + " is too far from the mass of " +
                                              TAtomArray::SymbolOfAtom(element) + "; read as " +
                                              std::to_string(average + difference));
            atom.IZ = static_cast<std::int8_t>(difference);
        }
    }
    JcampRowFields fields(row);
    fields.skip();  // the atom number: atoms are numbered in row order
    if (const std::string symbol = fields.take(); !jcampSymbolFieldNames(symbol, element, kDialect.symbolsInAnyCase))
        return passOver(line, "\"" + symbol + "\" is no element symbol");
    const std::string count = fields.take();
    const std::optional<long> hydrogens = jcampHydrogenCount(count);
    // A bad count costs only the hydrogens: the atom stays, because the rows of other tables refer
    // to it by number.
    if (!hydrogens) mol_.addReadWarning(line, "the hydrogen count \"" + count + "\" is no count; read as 0");
    // Kept for setValencies, which can use the count only when the atom's bonds are known.
    atomRows_.push_back({hydrogens.value_or(0), line});
    mol_.atoms().Append(&atom, 1);
}

void BlockReader::addBond(const std::string& asRead, const std::string& row, std::uint64_t line) {
    // The line as read goes along with the cleaned row because the wedge marks stand in "$$"
    // comments, as in "$$UP".
    const JcampBondRow bond = jcampBondRow(row, asRead, kDialect);
    wedges_ = wedges_ || bond.wedgeMarked;
    if (bond.type <= 0)
        return passOver(line, bond.letter.empty()
                                  ? std::string("the bond has no type letter")
                                  : "the bond type \"" + bond.letter.substr(0, bond.letter.find(' ')) + "\" is unknown");
    // Both ends are checked before the casts to unsigned and before the model is touched.
    for (const long end : {bond.first, bond.second})
        if (!validAtom(end, mol_.nAtoms()))
            return passOver(line, "the bond names atom " + std::to_string(end) + ", but " + std::to_string(mol_.nAtoms()) +
                                      " atoms are read before it");
    // A bond from an atom to itself has no place in the neighbour tables.
    if (bond.first == bond.second) return passOver(line, "the bond joins atom " + std::to_string(bond.first) + " to itself");
    // A second bond between the same two atoms is refused in either direction, so the first row
    // wins even if the second has another type. Each new bond is compared with all bonds held so
    // far.
    for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) {
        const std::uint32_t a1 = mol_.bonds().GetAtomNumber(b, 1), a2 = mol_.bonds().GetAtomNumber(b, 2);
        if ((a1 == bond.first && a2 == bond.second) || (a1 == bond.second && a2 == bond.first))
            return passOver(
                line, "atoms " + std::to_string(bond.first) + " and " + std::to_string(bond.second) + " are bonded already");
    }
    mol_.appendBond(static_cast<std::uint32_t>(bond.first), static_cast<std::uint32_t>(bond.second), bond.type);
}

std::optional<std::string> BlockReader::readValueLines(LineKind kind, const std::string& labelLine) {
    // The value usually stands on the label line itself, so that line is applied before any
    // further ones. Later lines are tried too, and a later usable value replaces an earlier one.
    applyValue(kind, labelLine);
    std::string asRead;
    while (readLine(asRead)) {
        std::string line = CleanSDFieldValue(kind.label == Label::CrossReference ? upperAscii(asRead) : asRead);
        if (line.find("##") != std::string::npos) {
            TrimBlanks(line);
            return line;
        }
        applyValue(kind, asRead);
    }
    return std::nullopt;
}

void BlockReader::applyValue(LineKind kind, const std::string& asRead) {
    if (kind.label == Label::CrossReference) {
        const std::string line = CleanSDFieldValue(upperAscii(asRead));
        // This program writes "BLOCK_ID="; other writers use the blank of the label name.
        std::size_t key = line.find("BLOCK ID=");
        if (key == std::string::npos) key = line.find("BLOCK_ID=");
        if (key == std::string::npos) return;
        // Both spellings of the key are nine characters long. From "NAME:BLOCK_ID= 12, 13" the
        // rest is "12, 13", and cutting at the first blank or comma leaves 12, so only the first
        // block of a list is taken.
        const std::string rest = trimmed(line.substr(key + 9));
        const std::string number = rest.substr(0, rest.find_first_of(" ,"));
        // A text that is no number, or one outside 32 bits, leaves the earlier value in place,
        // which is 0 at the start.
        if (const auto value = parseInteger(number); value && fitsInt32(*value))
            crossBlockNumber_ = static_cast<std::int32_t>(*value);
        return;
    }
    const std::string line = CleanSDFieldValue(asRead);
    const std::size_t equals = line.find('=');
    // Lines without an equals sign, or with nothing after it, carry no value.
    if (equals == std::string::npos || equals + 1 >= line.size()) return;
    const std::string value = trimmed(line.substr(equals + 1));
    if (kind.table == JcampLabel::RasterFactor) {
        const JcampRasterFactor read = jcampRasterFactor(value);
        // A fault and a factor are looked at separately, so a reported line can still supply a
        // factor.
        if (!read.fault.empty()) passOver(in_.lineNumber(), read.fault);
        if (read.factor) {
            factor_ = *read.factor;
            factorLine_ = in_.lineNumber();
        }
    } else if (const auto number = parseInteger(value); number && fitsInt32(*number)) {
        // Only a block id gets here, since cross references returned above and the raster factor
        // took the other branch.
        blockNumber_ = static_cast<std::int32_t>(*number);
    }
}

std::optional<std::string> BlockReader::skipToLabel() {
    std::string asRead;
    // The skipped lines still reach the caller's list of lines, because readLine records them.
    while (readLine(asRead)) {
        std::string line = CleanSDFieldValue(asRead);
        if (line.find("##") != std::string::npos) {
            TrimBlanks(line);
            return line;
        }
    }
    return std::nullopt;
}

void dropLeadingMark(std::string& name) {
    if (!name.empty() && (name.front() == '$' || name.front() == '.')) name.erase(0, 1);
}

// Collects a label and its value for the caller, joining the value's lines with CR LF and dropping
// blank ones. "##$DATA_TYPE= X" gives the name "DATA TYPE" and the value "X". Without both lists,
// or without an equals sign, the text is skipped up to the next label.
std::optional<std::string> BlockReader::readOther(Label label, const std::string& line) {
    const std::string cleaned = CleanSDFieldValue(line);
    const std::size_t hashes = cleaned.find("##");
    const std::size_t equals = hashes == std::string::npos ? std::string::npos : cleaned.find('=', hashes + 2);
    if (names_ == nullptr || values_ == nullptr || equals == std::string::npos) return skipToLabel();

    std::string name = trimmed(cleaned.substr(hashes + 2, equals - hashes - 2));
    dropLeadingMark(name);
    std::vector<std::string> pieces;
    if (std::string first = trimmed(cleaned.substr(equals + 1)); !first.empty()) pieces.push_back(std::move(first));
    std::optional<std::string> next;
    std::string asRead;
    while (readLine(asRead)) {
        std::string piece = trimmed(CleanSDFieldValue(asRead));
        // A label counts only at the start of a trimmed line here, so a value may contain "##"
        // further in.
        if (piece.starts_with("##")) {
            next = std::move(piece);
            break;
        }
        if (!piece.empty()) pieces.push_back(std::move(piece));
    }
    // A value that the end of the file cuts off is not taken.
    if (!next) return std::nullopt;

    std::string value;
    for (const std::string& piece : pieces) value += (value.empty() ? "" : "\r\n") + piece;
    if (label == Label::Date) {
        const TDateTime date = ParseDateText(value);
        // A date that can be read is rewritten year first, such as "1999-03-05"; other text stays
        // as it was.
        if (date != MissingSingle) {
            const CivilTime t = civilFromDateTime(date);
            value = std::to_string(t.year) + "-" + twoDigits(t.month) + "-" + twoDigits(t.day);
        }
    } else if (label == Label::Time) {
        try {
            const TDateTime time = ParseTimeText(value);
            if (time != MissingSingle) value = timeText(civilFromDateTime(time));
        } catch (const platform::EConvertError&) {
            // Numbers that form no time of day: the text stays as written.
        }
    }
    // An empty value is dropped together with its name. The two lists grow by one entry each, so
    // equal indexes belong together.
    if (!value.empty()) {
        dropLeadingMark(name);
        TrimBlanks(name);
        std::replace(name.begin(), name.end(), '_', ' ');
        values_->Add(value);
        names_->Add(name);
    }
    return next;
}

// The order of steps matters: configurations are set before correctBadStereo looks at them,
// connections are defined before the valencies that build on them, and wedges are derived last,
// from the scaled coordinates.
void BlockReader::complete() {
    TBondArray& bonds = mol_.bonds();
    for (const StereoPair& pair : stereoPairs_) {
        bool joined = false;
        for (std::uint32_t b = 1; b <= bonds.NBonds() && !joined; ++b) {
            const long e1 = bonds.GetAtomNumber(b, 1), e2 = bonds.GetAtomNumber(b, 2);
            // The pair may name the bond's atoms in either order.
            joined = (e1 == pair.first && e2 == pair.second) || (e1 == pair.second && e2 == pair.first);
            // Finding the bond also ends the search, through the loop condition. If two pairs name
            // the same bond, the later one replaces the configuration.
            if (joined) bonds.SetStereo(b, pair.configuration);
        }
        if (!joined)
            passOver(pair.line, "the stereo pair names atoms " + std::to_string(pair.first) + " and " +
                                    std::to_string(pair.second) + ", which no bond joins");
    }
    mol_.DefineConn();
    setValencies();
    mol_.correctBadStereo();
    // A factor of 0 or less is treated like a missing one, and the coordinates stay as read.
    if (factor_ > 0 && !scaleJcampRaster(mol_.atoms(), factor_))
        passOver(factorLine_, "the raster factor puts an atom beyond any drawing");
    // Without wedge comments, the configurations of a 3-D block live in its z coordinates alone.
    if (!wedges_) wedgesFromThreeDimensions(mol_);
}

// The bonds count as the writer counts them (CurrValence, DefineConn done: an aromatic bond by the
// order of a Kekule structure), so that a block with aromatic bonds keeps the hydrogen counts of its
// rows as every other block does.
void BlockReader::setValencies() {
    TAtomArray& atoms = mol_.atoms();
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) {
        TSingleAtom atom = atoms.GetData(a);
        // Atom numbers start at 1 and the rows at 0.
        const AtomRow& row = atomRows_[a - 1];
        const std::optional<int> valency = jcampValency(atom, atom.CurrValence, row.hydrogens);
        if (!valency)
            mol_.addReadWarning(row.line, "the hydrogen count " + std::to_string(row.hydrogens) +
                                              " with the atom's bonds and charge makes its valency more than " +
                                              std::to_string(kMaxValency) + "; its valency is read as 0");
        // No valency is stored as 0, so the atom is kept even when its hydrogen count cannot be
        // met.
        atom.NV = static_cast<std::uint8_t>(valency.value_or(0));
        // The changes were made to a local copy and take effect only when it is put back.
        atoms.PutData(a, atom);
    }
}

// ---- the block's records after the header, in the order they are written ----

void writeFormulaRecords(TextWriter& F, const TSimpleMolecule& mol) {
    // Formula and weight are taken from the molecule as they stand, so DetermineFormula has to run
    // first, as JCAMP_Save does. An empty formula or a weight of 0 leaves its record out.
    if (const std::string formula = jcampFormulaRecord(mol.BFormula()); !formula.empty()) F.writeLine(formula);
    if (mol.MolWeight() > 0) F.writeLine("##MW= " + fixedDecimals(mol.MolWeight(), 2).value_or("0"));
}

void writeAtomList(TextWriter& F, const TAtomArray& atoms) {
    // An empty table is left out altogether, header included.
    if (atoms.NAtoms() == 0) return;
    F.writeLine("##ATOMLIST=$$ AN      AS    NH");
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) {
        const TSingleAtom atom = atoms.GetData(a);
        // Atoms with the deuterium or tritium code are written as H with mass number 2 or 3. With
        // a mass difference of their own they keep their symbol and go through the general case.
        const bool plainHeavyHydrogen = (atom.NA == kDeuterium || atom.NA == kTritium) && atom.IZ == 0;
        std::string isotope = "    ";
        if (plainHeavyHydrogen) {
            isotope = atom.NA == kDeuterium ? "  ^2" : "  ^3";
        } else if (atom.IZ != 0 && atom.IZ != kNoIsotope) {
            // Carbon with a difference of 1 gives 12.011 + 1, rounded to 13, which is padded to "
            // ^13". Reading it back takes 12 from 13 and restores the difference of 1.
            isotope = "^" + std::to_string(platform::roundClamped<long>(TAtomArray::MassOfAtom(atom.NA) + atom.IZ));
            if (isotope.size() < 4) isotope.insert(0, 4 - isotope.size(), ' ');
        }
        std::string symbol = plainHeavyHydrogen ? "H" : TAtomArray::SymbolOfAtom(atom.NA);
        if (symbol.size() == 1) symbol += ' ';
        const int hydrogens = implicitHydrogens(atom, atom.CurrValence);
        // No hydrogens are shown as six blanks, so the column keeps its width.
        F.writeLine(wordField(a, 5) + "  " + isotope + symbol + (hydrogens == 0 ? std::string(6, ' ') : wordField(hydrogens, 6)));
    }
}

void writeBondList(TextWriter& F, const TBondArray& bonds) {
    if (bonds.NBonds() == 0) return;
    F.writeLine("##BONDLIST=$$ AN1   AN2   BT");
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const TSingleBond bond = bonds.GetData(b);
        // Bond types without a letter of their own are written as single bonds. Wedges are among
        // them, and the "$$" mark added below is what tells them apart when the block is read
        // again.
        const char* letter = "S";
        switch (bond.TB) {
            case kDoubleBond: letter = "D"; break;
            case kTripleBond: letter = "T"; break;
            case kAromaticBond: letter = "A"; break;
            case kCoordinationBond: letter = "K"; break;
            default: break;
        }
        std::string line = wordField(bond.AT[0], 6) + wordField(bond.AT[1], 6) + "   " + letter;
        if (bond.TB == kWedgeUp) line += "  $$UP";
        else if (bond.TB == kWedgeDown) line += "  $$DOWN";
        else if (bond.TB == kEitherBond) line += "  $$EITHER";
        F.writeLine(line);
    }
}

void writeChargesAndRadicals(TextWriter& F, const TAtomArray& atoms) {
    const std::uint32_t atomCount = atoms.NAtoms();
    bool charged = false;
    // A first pass looks for any charge, so that the header is written only when at least one row
    // follows it.
    for (std::uint32_t a = 1; a <= atomCount && !charged; ++a) charged = atoms.GetCharge(a) != 0;
    if (charged) {
        F.writeLine("##CHARGE=$$  CH    AN");
        for (std::uint32_t a = 1; a <= atomCount; ++a) {
            const int charge = atoms.GetCharge(a);
            if (charge != 0)
                F.writeLine("    " + (charge > 0 ? "+" + std::to_string(charge) : std::to_string(charge)) + wordField(a, 6));
        }
    }
    bool radicals = false;
    // The same two passes as for the charges. The electron count stands before the atom, the order
    // in which applyRow reads it.
    for (std::uint32_t a = 1; a <= atomCount && !radicals; ++a) radicals = atoms.GetData(a).RL > 0;
    if (radicals) {
        F.writeLine("##RADICAL=$$  UE  AN");
        for (std::uint32_t a = 1; a <= atomCount; ++a)
            if (const std::uint8_t rl = atoms.GetData(a).RL; rl > 0) F.writeLine(wordField(rl, 6) + wordField(a, 4));
    }
}

void writeStereoRecords(TextWriter& F, const TAtomArray& atoms, const TBondArray& bonds) {
    // Indexed by the stored configuration: 1 is R, 2 is S and 3 is both. The test against 3 below
    // keeps larger values from reading past the array.
    static constexpr std::array<const char*, 4> kCentre = {"", "     R", "     S", "    RS"};
    bool headed = false;
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) {
        const std::uint8_t stereo = atoms.GetStereo(a);
        if (stereo == 0) continue;
        if (!headed) F.writeLine("##STEREOCENTER=$$  AN    SD");
        headed = true;
        if (stereo <= 3) F.writeLine(wordField(a, 6) + kCentre[stereo]);
    }
    static constexpr std::array<const char*, 4> kPair = {"", "      E", "      Z", "     EZ"};
    // Starts again for the second table, whose header is likewise written at the first bond with a
    // configuration.
    headed = false;
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const TSingleBond bond = bonds.GetData(b);
        if (bond.BStereo == 0) continue;
        if (!headed) F.writeLine("##STEREOPAIR=$$ AN1   AN2    SD");
        headed = true;
        if (bond.BStereo <= 3) F.writeLine(wordField(bond.AT[0], 6) + wordField(bond.AT[1], 6) + kPair[bond.BStereo]);
    }
}

}  // namespace

// Writes the header records, then the caller's keys and values, then the tables of the structure.
// Most empty arguments leave their record out, while title, version, owner, date and time are
// filled with defaults.
bool TSimpleMolecule::JCAMP_Save(TextWriter& F, std::string_view Version, std::string_view CASNumber, std::string_view CASName,
                                 std::string_view Names, std::string_view Owner, std::string_view Origin,
                                 std::string_view CrossBlockName, std::int32_t BlockNumber, std::string_view CrossReference,
                                 double Date, double Time, const TStringList* Keys, const TStringList* Values) {
    F.writeLine("##TITLE= " + (FJCAMPTitle.empty() ? std::string("CHEMICAL STRUCTURE") : FJCAMPTitle));
    WriteWrappedLines(
        F, "##JCAMP-CS= " + (Version.empty() ? std::string("3.7") : std::string(Version)) + " $$Program " + programFolderText());
    F.writeLine("##$DATA_TYPE= CHEMICAL STRUCTURE");
    // 0 means that the block has no number, the same value JCAMP_Load reports when none was read.
    if (BlockNumber != 0) F.writeLine("##BLOCK_ID= " + std::to_string(BlockNumber));
    if (!Origin.empty()) WriteWrappedLines(F, "##ORIGIN= " + onItsOwnLines(Origin));
    const std::string owner = onItsOwnLines(Owner.empty() ? loginName() : std::string(Owner));
    // An owner text that already has "(C)" is taken as a full statement and written unchanged;
    // otherwise the statement is built around it with the current year.
    if (owner.find("(C)") != std::string::npos) WriteWrappedLines(F, "##OWNER= " + owner);
    else WriteWrappedLines(F, "##OWNER= Copyright(C) by " + owner + " (" + std::to_string(now().year) + ")");
    if (!CrossReference.empty()) {
        std::string line = "##CROSS_REFERENCE=";
        // The block name can stand for one reference only, so a list with a comma is written as
        // given. The name "A" with reference "12" gives "A:BLOCK_ID= 12", from which the reader
        // takes 12.
        if (!CrossBlockName.empty() && CrossReference.find(',') == std::string_view::npos)
            line += std::string(CrossBlockName) + ":BLOCK_ID= ";
        F.writeLine(line + std::string(CrossReference));
    }
    const CivilTime date = dateOrToday(Date);
    // The year is cut to two digits, 2024 to 24. Adding 100 before the second remainder keeps a
    // negative year from giving a negative number: -5 becomes 95.
    F.writeLine("##DATE= " + twoDigits(((date.year % 100) + 100) % 100) + "/" + twoDigits(date.month) + "/" +
                twoDigits(date.day));
    F.writeLine("##TIME= " + timeText(timeOrNow(Time)));
    if (!Names.empty()) WriteWrappedLines(F, "##NAMES= " + onItsOwnLines(Names));
    if (!CASNumber.empty()) WriteWrappedLines(F, "##CAS REGISTRY NO= " + std::string(CASNumber));
    if (!CASName.empty()) WriteWrappedLines(F, "##CAS NAME= " + onItsOwnLines(CASName));
    // The lists are paired by index, so with unequal lengths none of their entries are written.
    if (Keys != nullptr && Values != nullptr && Keys->Count() > 0 && Keys->Count() == Values->Count()) {
        for (int k = 0; k < Keys->Count(); ++k) {
            const std::string key = upperAscii(trimmed(Keys->Strings(k)));
            const std::string value = onItsOwnLines(trimmed(Values->Strings(k)));
            if (!key.empty() && !value.empty()) WriteWrappedLines(F, key + "= " + value);
        }
    }

    // Brings formula and weight up to date before the first record that uses them.
    DetermineFormula();
    writeFormulaRecords(F, *this);
    writeAtomList(F, FAtom);
    writeBondList(F, FBond);
    writeChargesAndRadicals(F, FAtom);
    writeStereoRecords(F, FAtom, FBond);
    if (FAtom.NAtoms() > 0)
        for (const std::string& record : jcampRasterRecords(FAtom, FBond)) F.writeLine(record);
    // Without this line the reader warns that the text ends early.
    F.writeLine("##END=");
    return true;
}

bool TSimpleMolecule::JCAMP_Load(TextReader& F, std::int32_t& BlockNumber, std::int32_t& CrossBlockNumber, TStringList* Names,
                                 TStringList* Values, TStringList* Lines) {
    // Both numbers are set before reading starts, so they hold 0 even if reading ends in an
    // exception.
    BlockNumber = 0;
    CrossBlockNumber = 0;
    // The reader lives for this one call, which gives every block fresh state.
    BlockReader(*this, F, Names, Values, Lines).read(BlockNumber, CrossBlockNumber);
    // The result says nothing about the content: true comes back for an exhausted text as well,
    // with an empty molecule. Rows that were passed over show up only as read warnings on the
    // molecule.
    return true;
}

}  // namespace core
