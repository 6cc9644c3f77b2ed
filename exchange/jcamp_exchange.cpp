/*
 * Writes a molecule as a JCAMP-CS text block and reads such a block back. Writing works on a copy
 * of the molecule and gathers header, atom, bond, sparse and raster records in one string, handed
 * over when complete. Reading numbers the lines, fills work lists from the tables, checks the
 * lists against one another and builds a fresh molecule that replaces the caller's at the very
 * end. A refused line travels as an Unreadable exception up to ReadJcampCS, which turns it into
 * the molecule's last error.
 */
#include "exchange/jcamp_exchange.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/implicit_hydrogens.h"
#include "core/jcamp_records.h"
#include "core/text_fields.h"
#include "core/wedge_choice.h"
#include "exchange/molfile_exchange.h"
#include "platform/errors.h"
#include "platform/program_folder.h"

namespace exchange {

namespace {

using core::JcampLabel;
using core::TSimpleMolecule;
using namespace core::chem;

// The block's atom numbers have three digits: a molecule of more atoms is neither written nor read.
constexpr int kMaxAtoms = 999;

// A failed read or write: the molecule stays; the message names the line.
struct Unreadable {
    std::uint64_t line;
    std::string message;
};

// ---- writing ----

std::string padded(long value, int width) {
    // Right-aligned: 12 in width 5 gives three blanks and "12". A value wider than the column is
    // written in full and not cut.
    char text[32];
    std::snprintf(text, sizeof text, "%*ld", width, value);
    return text;
}

// Meant for 0 to 99: 7 gives "07".
std::string twoDigits(int value) { return value < 10 ? "0" + std::to_string(value) : std::to_string(value); }

// Wedge and either bonds have no letter of their own. They fall through to 'S', and writeBonds
// adds their mark as a comment.
char bondLetter(int type, bool simplifyQuery) {
    switch (type) {
        case kDoubleBond: return 'D';
        case kTripleBond: return 'T';
        case kAromaticBond: return simplifyQuery ? 'S' : 'R';
        case kSingleOrDoubleBond: return simplifyQuery ? 'S' : 'I';
        case kCoordinationBond: return 'A';
        // The format has no letter for "double or aromatic": the query is widened to any bond, which
        // finds what it found and never loses a match.
        case kDoubleOrAromaticBond:
        case kAnyBond: return simplifyQuery ? 'S' : 'N';
        default: return 'S';
    }
}

// The header: title, version, the caller's header lines, date and time in UTC, formula.
void writeHeader(std::string& out, const TSimpleMolecule& mol, const core::TStringList* headerList) {
    AppendLine(out, "##TITLE= CHEMICAL STRUCTURE");
    AppendLine(out, "##JCAMP-CS= 3.7 $$ " + platform::programFileName().filename().string());
    for (int k = 0; headerList != nullptr && k < headerList->Count(); ++k) {
        // An entry must stay on one line: after a line break its rest could start with "##" and be
        // read back as a record of its own.
        std::string line = headerList->Strings(k);
        std::replace(line.begin(), line.end(), '\r', ' ');
        std::replace(line.begin(), line.end(), '\n', ' ');
        AppendLine(out, line);
    }
    // The clock is read once, so date and time belong to the same moment even at midnight.
    const auto now = std::chrono::system_clock::now();
    const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(now)};
    const std::chrono::hh_mm_ss time{std::chrono::floor<std::chrono::seconds>(now - std::chrono::floor<std::chrono::days>(now))};
    // Two digits of the year: 1999 gives 99; 2024 gives 124 and then 24.
    int year = static_cast<int>(date.year()) - 1900;
    if (year >= 100) year -= 100;
    AppendLine(out, "##DATE= " + twoDigits(year) + ":" + twoDigits(static_cast<int>(static_cast<unsigned>(date.month()))) + ":" +
                        twoDigits(static_cast<int>(static_cast<unsigned>(date.day()))));
    AppendLine(out, "##TIME= " + twoDigits(static_cast<int>(time.hours().count())) + ":" +
                        twoDigits(static_cast<int>(time.minutes().count())) + ":" +
                        twoDigits(static_cast<int>(time.seconds().count())));
    // A formula record that comes out empty is left out, not written as a blank line.
    if (const std::string formula = core::jcampFormulaRecord(mol.BFormula()); !formula.empty()) AppendLine(out, formula);
}

// Columns: atom number (5), two blanks, isotope mark (4), symbol (2), hydrogen count (6). readAtom
// takes number, symbol and count as fields in this order.
void writeAtoms(std::string& out, const core::TAtomArray& atoms, bool simplifyQuery) {
    AppendLine(out, "##ATOMLIST=");
    AppendLine(out, "$$ AN      AS    NH");
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) {
        const core::TSingleAtom atom = atoms.GetData(a);
        std::string isotope(4, ' '), symbol = core::TAtomArray::SymbolOfAtom(atom.NA);
        // IZ is the distance from the element's average mass. Carbon with IZ = 1 gives 12.011 + 1,
        // rounded to 13, and the mark " ^13"; the padding keeps the mark four characters wide for
        // masses of one to three digits.
        if (atom.IZ != 0 && atom.IZ != kNoIsotope) {
            const std::string mass = std::to_string(std::lround(core::TAtomArray::MassOfAtom(atom.NA) + atom.IZ));
            isotope = std::string(mass.size() < 3 ? 3 - mass.size() : 0, ' ') + "^" + mass;
        } else if (atom.NA == kDeuterium || atom.NA == kTritium) {
            isotope = atom.NA == kDeuterium ? "  ^2" : "  ^3";
            symbol = "H";
        }
        if (simplifyQuery && atom.NA > kLastNonQueryCode) symbol = "C";
        if (symbol.size() < 2) symbol.resize(2, ' ');
        // A count of zero is written as blanks, so the column keeps its width.
        const int hydrogens = core::implicitHydrogens(atom, atom.CurrValence);
        AppendLine(out, padded(a, 5) + "  " + isotope + symbol + (hydrogens > 0 ? padded(hydrogens, 6) : std::string(6, ' ')));
    }
}

// A molecule without bonds gets no table at all, not even its header.
void writeBonds(std::string& out, const core::TBondArray& bonds, bool simplifyQuery) {
    if (bonds.NBonds() == 0) return;
    AppendLine(out, "##BONDLIST=");
    AppendLine(out, "$$ AN1   AN2   BT");
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const core::TSingleBond bond = bonds.GetData(b);
        std::string line = padded(bond.AT[0], 6) + padded(bond.AT[1], 6) + "   " + bondLetter(bond.TB, simplifyQuery);
        // The mark stands behind "$$", so a reader that drops comments still finds a plain single
        // bond. readBond is given the uncut line for this reason.
        if (bond.TB == kWedgeUp) line += "  $$UP";
        if (bond.TB == kWedgeDown) line += "  $$DOWN";
        if (bond.TB == kEitherBond) line += "  $$EITHER";
        AppendLine(out, line);
    }
}

// The tables of values that only some atoms or bonds have: charges, radicals, stereocentres and
// double-bond configurations, each with its header before its first row.
void writeSparseTables(std::string& out, const core::TAtomArray& atoms, const core::TBondArray& bonds) {
    // std::exchange returns the old flag and sets it, so the two header lines go out before the
    // first row alone and a table without rows leaves no trace. The flag has to be reset before
    // each new table.
    const auto table = [&out](bool& headed, const char* label, const char* columns, const std::string& row) {
        if (!std::exchange(headed, true)) {
            AppendLine(out, label);
            AppendLine(out, columns);
        }
        AppendLine(out, row);
    };
    bool headed = false;
    // Rows are written for charges from -9 to 9 other than 0, with an explicit plus sign: charge 1
    // on atom 3 gives "+1" and then the 3 right-aligned in six columns.
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a)
        if (const int charge = atoms.GetCharge(a); charge != 0 && std::abs(charge) <= 9)
            table(headed, "##CHARGE=", "$$  CH    AN",
                  "    " + std::string(charge > 0 ? "+" : "") + std::to_string(charge) + padded(a, 6));
    headed = false;
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a)
        if (const std::uint8_t radical = atoms.GetData(a).RL; radical != 0)
            table(headed, "##RADICAL=", "$$  UE  AN", padded(radical, 6) + padded(a, 4));
    headed = false;
    // 1, 2 and 3 become R, S and RS; other values get no row.
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a)
        if (const int centre = atoms.GetData(a).AStereo; centre >= 1 && centre <= 3)
            table(headed, "##STEREOCENTER=", "$$  AN    SD",
                  padded(a, 6) + (centre == 1   ? "     R"
                                  : centre == 2 ? "     S"
                                                : "    RS"));
    headed = false;
    // A row names the two atoms, not the bond number, so the reader has to look the bond up again
    // by its ends.
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const core::TSingleBond bond = bonds.GetData(b);
        if (bond.BStereo >= 1 && bond.BStereo <= 3)
            table(headed, "##STEREOPAIR=", "$$ AN1   AN2    SD",
                  padded(bond.AT[0], 6) + padded(bond.AT[1], 6) +
                      (bond.BStereo == 1   ? "      E"
                       : bond.BStereo == 2 ? "      Z"
                                           : "     EZ"));
    }
}

// ---- reading ----

struct TextLine {
    // Lines are numbered from 1, as the error messages give them.
    std::string text;
    std::uint64_t number;
};

// The labels the exchange passes over: the writer writes them anew.
bool isSkippedLabel(const std::string& name) {
    // A label is skipped when its name contains one of these anywhere, so "LAST UPDATE" falls
    // under "DATE".
    for (const char* skipped : {"MOLFORM", "DATE", "TIME", "MW", "MAX RASTER", "JCAMP-CS", "TITLE"})
        if (name.find(skipped) != std::string::npos) return true;
    return false;
}

// The reverse of bondLetter for unsimplified output, except that "double or aromatic" was written
// as 'N' and comes back as any bond. 'K' is accepted besides 'A'. 0 means an unknown letter, which
// readBond refuses.
int bondTypeOfLetter(char letter) {
    switch (letter) {
        case 'S': return kSingleBond;
        case 'D': return kDoubleBond;
        case 'T': return kTripleBond;
        case 'R': return kAromaticBond;
        case 'I': return kSingleOrDoubleBond;
        case 'A':
        case 'K': return kCoordinationBond;
        case 'N': return kAnyBond;
        default: return 0;
    }
}

// Every element code, query symbols included; a two-character symbol in any case.
constexpr core::JcampDialect kDialect{255, true, bondTypeOfLetter};

// The atoms of a bond or pair, the lower number first.
std::pair<long, long> unordered(long first, long second) { return {std::min(first, second), std::max(first, second)}; }

// The atom numbers are kept as read and may be out of range until checkBonds has passed them; the
// line is kept for its message.
struct PendingBond {
    long first, second;
    int type;
    std::uint64_t line;
};

// A row of the charge, radical, stereocentre or raster table: the atom it names and its line.
struct AtomRow {
    // Unchecked until checkAtom, like the numbers of a pending bond.
    long atom;
    std::uint64_t line;
};

struct PendingPair {
    long first, second;
    int configuration;
    std::uint64_t line;
};

// Reads one block in three phases: the tables into work lists (collect), the lists checked against
// one another (check), and the molecule built from them (build).
class BlockReader {
public:
    BlockReader(std::string_view text, core::TStringList* headerList) : headerList_(headerList) {
        std::string rest(text), line;
        // The counter is raised before use, so the first line is 1. TakeFirstLine cuts a line off
        // rest on each round and ends the loop by returning true.
        std::uint64_t number = 0;
        while (!TakeFirstLine(rest, line)) lines_.push_back({line, ++number});
    }

    // check() has to come between the other two: build() uses the atom numbers of the rows as
    // indexes without testing them. One reader serves one block, since the lists are not cleared.
    void read(TSimpleMolecule& work) {
        collect();
        check();
        build(work);
    }

private:
    void collect();
    template <typename Each> void forTableRows(Each&& each);
    void readAtom(const std::string& row, std::uint64_t line);
    void readBond(const std::string& row, const std::string& asRead, std::uint64_t line);
    void readFactor();
    void passLabel(bool keep);
    void check() const;
    void checkBonds() const;
    void checkAtom(const AtomRow& row, const char* table) const;
    void build(TSimpleMolecule& work);
    void setValencies(TSimpleMolecule& work);
    void placeCoordinates(TSimpleMolecule& work) const;
    std::uint64_t farthestRasterLine(const TSimpleMolecule& work) const;

    // Not owned, and null when the caller does not want the header lines.
    core::TStringList* headerList_;
    std::vector<TextLine> lines_;
    std::size_t next_ = 0;  // the line collect() is at

    std::vector<core::TSingleAtom> atoms_;
    struct HydrogenCount {
        long count;
        std::uint64_t line;
    };
    // Runs parallel to atoms_: entry a - 1 belongs to atom a. The two must grow together, as
    // setValencies pairs them by index.
    std::vector<HydrogenCount> hydrogens_;
    std::vector<PendingBond> bonds_;
    std::vector<std::pair<AtomRow, int>> charges_, radicals_, centres_;
    std::vector<std::pair<AtomRow, core::JcampRasterRow>> positions_;
    std::vector<PendingPair> pairs_;
    // 0 stands for "no factor given" and makes placeCoordinates find a scale itself.
    double factor_ = 0;
    std::uint64_t factorLine_ = 0;
    // One marked bond is enough to set this for the block; build() then takes no wedges from the z
    // coordinates.
    bool wedgesMarked_ = false;
    bool ended_ = false;
};

// The rows of a table: up to the next line that holds "##" anywhere, comments cut, empty lines
// passed over. `each` receives the row, the line as read and its number.
template <typename Each> void BlockReader::forTableRows(Each&& each) {
    // The first step leaves the label line. On return next_ is at the next label line or past the
    // end, where collect() goes on.
    for (++next_; next_ < lines_.size() && lines_[next_].text.find("##") == std::string::npos; ++next_) {
        std::string row = lines_[next_].text;
        CutJcampComment(row);
        core::TrimBlanks(row);
        if (!row.empty()) each(row, lines_[next_].text, lines_[next_].number);
    }
}

// Handles one label per round; each handler moves next_ beyond its own lines, so only lines
// without a label name are stepped over here. A table that appears twice adds to the same list:
// atoms of a second atom table are numbered on from the first.
void BlockReader::collect() {
    while (next_ < lines_.size()) {
        const std::string& line = lines_[next_].text;
        const std::string name = line.find("##") == std::string::npos ? std::string() : core::jcampLabelName(line);
        if (name.empty()) {
            ++next_;
            continue;
        }
        switch (core::jcampLabelOf(name)) {
            // next_ stays on the end line, which check() names when there are no atoms. Whatever
            // follows that line is not read.
            case JcampLabel::End: ended_ = true; return;
            case JcampLabel::AtomList:
                forTableRows([&](const std::string& row, const std::string&, std::uint64_t number) { readAtom(row, number); });
                break;
            case JcampLabel::BondList:
                forTableRows([&](const std::string& row, const std::string& asRead, std::uint64_t number) {
                    readBond(row, asRead, number);
                });
                break;
            case JcampLabel::Charge:
                forTableRows([&](const std::string& row, const std::string&, std::uint64_t number) {
                    // The charge stands before the atom number, so the order of the two whole()
                    // calls matters.
                    core::JcampRowFields fields(row);
                    const long value = fields.whole();
                    // Refused here, where the line number is at hand; build() narrows the value to
                    // one byte without another test.
                    if (value < core::kMinCharge || value > core::kMaxCharge)
                        throw Unreadable{number, "the charge " + std::to_string(value) + " is beyond the range " +
                                                     std::to_string(core::kMinCharge) + " to " +
                                                     std::to_string(core::kMaxCharge)};
                    charges_.push_back({{fields.whole(), number}, static_cast<int>(value)});
                });
                break;
            case JcampLabel::Radical:
                forTableRows([&](const std::string& row, const std::string&, std::uint64_t number) {
                    // The writer's value: the radical (1 doublet, 2 biradical) and 4 for an attachment
                    // point; other values stand for nothing the model holds.
                    core::JcampRowFields fields(row);
                    const long value = fields.whole();
                    if (!core::isJcampRadicalValue(value))
                        throw Unreadable{number, "the radical value " + std::to_string(value) + " is none of 1, 2, 4, 5 and 6"};
                    radicals_.push_back({{fields.whole(), number}, static_cast<int>(value)});
                });
                break;
            case JcampLabel::StereoCentre:
                forTableRows([&](const std::string& row, const std::string&, std::uint64_t number) {
                    // A row without a usable configuration is passed over and not refused, so its
                    // atom number is never checked either.
                    if (const int rs = core::jcampConfiguration(row, 'R', 'S'); rs != 0)
                        centres_.push_back({{core::JcampRowFields(row).whole(), number}, rs});
                });
                break;
            case JcampLabel::StereoPair:
                forTableRows([&](const std::string& row, const std::string&, std::uint64_t number) {
                    if (const int ez = core::jcampConfiguration(row, 'E', 'Z'); ez != 0) {
                        core::JcampRowFields fields(row);
                        // The first atom is taken before the row is put together, and the second
                        // whole() then yields the other one.
                        const long first = fields.whole();
                        pairs_.push_back({first, fields.whole(), ez, number});
                    }
                });
                break;
            case JcampLabel::Raster:
                forTableRows([&](const std::string& row, const std::string&, std::uint64_t number) {
                    const core::JcampRasterRow position = core::jcampRasterRow(row);
                    // The parser reports a bad row as text; this adds the line number and ends the
                    // reading.
                    if (!position.fault.empty()) throw Unreadable{number, position.fault};
                    positions_.push_back({{position.atom, number}, position});
                });
                break;
            case JcampLabel::RasterFactor: readFactor(); break;
            case JcampLabel::Other: passLabel(!isSkippedLabel(name)); break;
        }
    }
}

void BlockReader::readAtom(const std::string& row, std::uint64_t line) {
    const int code = core::jcampElementOfRow(row, kDialect);
    if (code == 0) throw Unreadable{line, "the atom line names no element"};
    // Tested before the atom is added: the 999th is accepted, the 1000th refused.
    if (atoms_.size() == kMaxAtoms) throw Unreadable{line, "more than " + std::to_string(kMaxAtoms) + " atoms"};
    core::TSingleAtom atom;
    core::TAtomArray::AtomZero(atom);
    atom.NA = static_cast<std::uint8_t>(code);
    if (const std::size_t caret = row.find('^'); caret != std::string::npos) {
        // "^13" on carbon is stored as 13 - 12 = 1, the reverse of writeAtoms. A mass equal to the
        // rounded average gives 0, the same value as no mark.
        const long mass = core::jcampMassNumber(row, caret);
        if (mass < 0) throw Unreadable{line, "the mass number after \"^\" is no whole number"};
        if (mass != 0) {
            // The model holds a mass as its distance from the element's average mass, -127 to 127.
            const long difference = mass - std::lround(core::TAtomArray::MassOfAtom(code));
            if (difference < -127 || difference > 127)
                throw Unreadable{line, "the mass number " + std::to_string(mass) + " is too far from the mass of " +
                                           core::TAtomArray::SymbolOfAtom(code)};
            atom.IZ = static_cast<std::int8_t>(difference);
        }
    }
    core::JcampRowFields fields(row);
    fields.skip();  // the atom number: atoms are numbered in row order
    const std::string symbol = fields.take();
    // The code was found from the whole row; this makes sure that the symbol field itself names
    // that element.
    if (!core::jcampSymbolFieldNames(symbol, code, kDialect.symbolsInAnyCase))
        throw Unreadable{line, "\"" + symbol + "\" is no element symbol"};
    const std::string count = fields.take();
    const std::optional<long> hydrogens = core::jcampHydrogenCount(count);
    if (!hydrogens) throw Unreadable{line, "the hydrogen count \"" + count + "\" is no count"};
    // Both lists are extended together at the end, after the last test of the row, which keeps
    // them parallel.
    hydrogens_.push_back({*hydrogens, line});
    atoms_.push_back(atom);
}

// row has its comment cut and asRead still has it, so a type or wedge mark behind "$$" can be
// found.
void BlockReader::readBond(const std::string& row, const std::string& asRead, std::uint64_t line) {
    // The comment may name the type instead of the letter.
    const core::JcampBondRow bond = core::jcampBondRow(row, asRead, kDialect);
    if (bond.type == 0)
        throw Unreadable{line, bond.letter.empty()
                                   ? std::string("the bond has no type letter")
                                   : "the bond type \"" + bond.letter.substr(0, bond.letter.find(' ')) + "\" is unknown"};
    wedgesMarked_ = wedgesMarked_ || bond.wedgeMarked;
    bonds_.push_back({bond.first, bond.second, bond.type, line});
}

// The label line itself and each following line up to the next line containing "##": the number
// after "=" becomes the factor; a value that is not a number is refused with its line.
void BlockReader::readFactor() {
    // The label line holds "##" itself and is let in by k == next_. After that next_ trails k by
    // one line, so the test holds for the first round only. When several values are given, the
    // last one wins.
    for (std::size_t k = next_; k < lines_.size() && (k == next_ || lines_[k].text.find("##") == std::string::npos); ++k) {
        std::string line = lines_[k].text;
        CutJcampComment(line);
        const std::size_t equals = line.find('=');
        // A line that ends with its "=" carries no value and leaves the factor as it is.
        if (equals != std::string::npos && equals + 1 < line.size()) {
            const core::JcampRasterFactor value = core::jcampRasterFactor(line.substr(equals + 1));
            if (!value.fault.empty()) throw Unreadable{lines_[k].number, value.fault};
            if (value.factor) {
                factor_ = *value.factor;
                factorLine_ = lines_[k].number;
            }
        }
        next_ = k;
    }
    ++next_;
}

// A label of no table runs to the next line that starts with "##"; kept, it goes to the header list.
void BlockReader::passLabel(bool keep) {
    // Without a header list nothing can be kept, and the lines are only stepped over.
    keep = keep && headerList_ != nullptr;
    if (keep) headerList_->Add(lines_[next_].text);
    // Unlike in forTableRows, "##" further inside a line does not end the record, so free text may
    // contain it.
    for (++next_; next_ < lines_.size() && !lines_[next_].text.starts_with("##"); ++next_)
        if (keep) headerList_->Add(lines_[next_].text);
}

void BlockReader::check() const {
    const std::uint64_t after = lines_.empty() ? 1 : lines_.back().number + 1;
    // A block cut short reads as a smaller molecule: only its end line says it is whole.
    if (!ended_) throw Unreadable{after, "the text ends before its \"##END=\" line"};
    // next_ is a valid index here because the test above has shown that collect() stopped on the
    // end line.
    if (atoms_.empty()) throw Unreadable{lines_[next_].number, "no atom could be read (an \"##ATOMLIST=\" table is needed)"};
    checkBonds();
    for (const auto& [row, value] : charges_) checkAtom(row, "charge");
    for (const auto& [row, value] : radicals_) checkAtom(row, "radical");
    for (const auto& [row, value] : centres_) checkAtom(row, "stereocentre");
    for (const auto& [row, position] : positions_) checkAtom(row, "raster");
    for (const PendingPair& pair : pairs_) {
        checkAtom({pair.first, pair.line}, "stereo pair");
        checkAtom({pair.second, pair.line}, "stereo pair");
        // The ends are compared in either order, so a pair 7-3 matches a bond 3-7. build() relies
        // on finding such a bond.
        const bool joined = std::any_of(bonds_.begin(), bonds_.end(), [&](const PendingBond& bond) {
            return unordered(bond.first, bond.second) == unordered(pair.first, pair.second);
        });
        if (!joined)
            throw Unreadable{pair.line, "the stereo pair names atoms " + std::to_string(pair.first) + " and " +
                                            std::to_string(pair.second) + ", which no bond joins"};
    }
}

void BlockReader::checkAtom(const AtomRow& row, const char* table) const {
    if (!validAtom(row.atom, static_cast<std::uint32_t>(atoms_.size())))
        throw Unreadable{row.line, std::string("the ") + table + " line names atom " + std::to_string(row.atom) +
                                       ", but the block has " + std::to_string(atoms_.size()) + " atoms"};
}

void BlockReader::checkBonds() const {
    const auto n = static_cast<std::uint32_t>(atoms_.size());
    std::map<std::pair<long, long>, std::uint64_t> lineOfPair;
    // One entry more than there are atoms, since atom numbers start at 1 and index it directly.
    std::vector<int> degree(n + 1, 0);
    for (const PendingBond& bond : bonds_) {
        // The range test comes first because the numbers are used as indexes into degree further
        // down.
        for (const long end : {bond.first, bond.second})
            if (!validAtom(end, n))
                throw Unreadable{bond.line, "the bond names atom " + std::to_string(end) + ", but the block has " +
                                                std::to_string(n) + " atoms"};
        if (bond.first == bond.second)
            throw Unreadable{bond.line, "the bond joins atom " + std::to_string(bond.first) + " to itself"};
        // Bonds 3-7 and 7-3 share the key (3, 7). emplace leaves an existing entry alone, so the
        // message can name the line that joined the atoms first.
        const auto [at, isNew] = lineOfPair.emplace(unordered(bond.first, bond.second), bond.line);
        if (!isNew)
            throw Unreadable{bond.line, "atoms " + std::to_string(bond.first) + " and " + std::to_string(bond.second) +
                                            " are joined again (line " + std::to_string(at->second) + ")"};
        // Counted row by row, so the message names the very bond that goes over the limit.
        for (const long end : {bond.first, bond.second})
            if (++degree[static_cast<std::size_t>(end)] > core::kMaxAtomNeighbours)
                throw Unreadable{bond.line, "atom " + std::to_string(end) + " has more than " +
                                                std::to_string(core::kMaxAtomNeighbours) + " bonds"};
    }
}

// Assumes that check() has passed. The steps depend on one another: bonds and atoms have to be in
// place before DefineConn, setValencies reads CurrValence after it, and the coordinates must be
// set before wedges can be taken from them.
void BlockReader::build(TSimpleMolecule& work) {
    // Later rows for the same atom win, as each overwrites the value before it.
    for (const auto& [row, value] : charges_) atoms_[static_cast<std::size_t>(row.atom - 1)].NC = static_cast<std::int8_t>(value);
    // Only the radical and attachment bits of the value read are kept.
    for (const auto& [row, value] : radicals_)
        atoms_[static_cast<std::size_t>(row.atom - 1)].RL = static_cast<std::uint8_t>(value & (kRadicalBits | kAttachmentBit));
    for (const auto& [row, value] : centres_)
        atoms_[static_cast<std::size_t>(row.atom - 1)].AStereo = static_cast<std::uint8_t>(value);
    for (const auto& [row, position] : positions_) {
        core::TSingleAtom& atom = atoms_[static_cast<std::size_t>(row.atom - 1)];
        atom.RX = position.x;
        atom.RY = position.y;
        atom.RZ = position.z;
    }
    for (const PendingBond& bond : bonds_) work.appendBond(bond.first, bond.second, bond.type);
    // The pair knows its atoms but not its bond number, so the bonds are searched. Stopping at the
    // first match is enough, as checkBonds refuses a second bond between the same atoms.
    for (const PendingPair& pair : pairs_)
        for (std::uint32_t b = 1; b <= work.nBonds(); ++b) {
            const core::TSingleBond bond = work.bonds().GetData(b);
            if (unordered(bond.AT[0], bond.AT[1]) == unordered(pair.first, pair.second)) {
                work.bonds().SetStereo(b, pair.configuration);
                break;
            }
        }
    work.atoms().Append(atoms_.data(), static_cast<std::uint32_t>(atoms_.size()));
    work.DefineConn();
    setValencies(work);
    work.correctBadStereo();
    placeCoordinates(work);
    // Without marks, the configurations of a 3-D block live in its z coordinates alone.
    if (!wedgesMarked_) core::wedgesFromThreeDimensions(work);
}

// The valency of each atom gives it the hydrogens its row names (core::jcampValency).
void BlockReader::setValencies(TSimpleMolecule& work) {
    for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) {
        core::TSingleAtom atom = work.atoms().GetData(a);
        // Atoms were added in row order, so the index leads back to the row that named this atom
        // and to its line.
        const HydrogenCount& row = hydrogens_[a - 1];
        const std::optional<int> valency = core::jcampValency(atom, atom.CurrValence, row.count);
        if (!valency)
            throw Unreadable{row.line, "atom " + std::to_string(a) + " cannot hold " + std::to_string(row.count) + " hydrogens"};
        atom.NV = static_cast<std::uint8_t>(*valency);
        // atom is a copy, so the new valency takes effect only when it is put back.
        work.atoms().PutData(a, atom);
    }
}

void BlockReader::placeCoordinates(TSimpleMolecule& work) const {
    // A given factor decides the scale alone, and the fitting below is skipped.
    if (factor_ != 0) {
        if (!core::scaleJcampRaster(work.atoms(), factor_))
            throw Unreadable{factorLine_, "the raster factor puts an atom beyond any drawing"};
        return;
    }
    // Raw raster numbers: brought to the size of a drawing, unless they already look like one.
    double low = 100000, high = -100000;
    // x and y share one low and one high, so both axes get the same scale and the drawing keeps
    // its proportions.
    for (std::uint32_t a = 1; a <= work.nAtoms(); ++a)
        for (double v : {work.atoms().GetXCoor(a), work.atoms().GetYCoor(a)}) low = std::min(low, v), high = std::max(high, v);
    // Avoids dividing by zero: all zeros give 1 and are left alone, while negative numbers up to 0
    // give 0 and are rescaled. Equal values throughout give 1 as well.
    const double ratio = high == 0 ? (low == 0 ? 1 : 0) : low / high;
    if ((ratio < 0.99 || ratio > 1.01) && high > low) {
        // Maps low to 0 and high to 500 / 30, about 16.67. With low 0 and high 600, a raster value
        // of 300 becomes 300 * 500 / 18000, about 8.33. The high > low test above keeps the
        // divisor from being zero.
        const auto rescaled = [&](double v) { return (v - low) * 500 / ((high - low) * 30); };
        for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) {
            work.atoms().SetXCoor(a, rescaled(work.atoms().GetXCoor(a)));
            work.atoms().SetYCoor(a, rescaled(work.atoms().GetYCoor(a)));
            // z takes the same mapping although it had no part in low and high, so depth stays in
            // proportion to the drawing; it can therefore end up far outside that span.
            work.atoms().SetZCoor(a, rescaled(work.atoms().GetZCoor(a)));
        }
    }
    // x and y come to the size of a drawing; a z far beyond them does not.
    if (!core::jcampRasterHolds(work.atoms(), 1.0))
        throw Unreadable{farthestRasterLine(work), "the raster puts an atom beyond any drawing"};
}

// The raster row of the atom farthest from the paper's plane (the last row of that atom wins).
std::uint64_t BlockReader::farthestRasterLine(const TSimpleMolecule& work) const {
    std::uint32_t farthest = 1;
    for (std::uint32_t a = 2; a <= work.nAtoms(); ++a)
        if (!(std::fabs(work.atoms().GetZCoor(a)) <= std::fabs(work.atoms().GetZCoor(farthest)))) farthest = a;
    // Used when the farthest atom has no raster row: the first raster line, or 0 when the block
    // has none.
    std::uint64_t line = positions_.empty() ? 0 : positions_.front().first.line;
    for (const auto& [row, position] : positions_)
        if (row.atom == static_cast<long>(farthest)) line = row.line;
    return line;
}

}  // namespace

void CutJcampComment(std::string& Line) {
    // The first "$$" counts: "1 2 S $$UP" keeps "1 2 S " with its trailing blank. A line without
    // the mark stays unchanged.
    const std::size_t comment = Line.find("$$");
    if (comment != std::string::npos) Line.erase(comment);
}

void WriteJcampCS(TSimpleMolecule& Molecule, core::TStringList* HeaderList, bool SimplifyQuery, std::string& Text) {
    // Cleared first, so each early return below leaves an empty text as the sign that nothing was
    // written.
    Text.clear();
    if (Molecule.nAtoms() == 0) return;
    TSimpleMolecule work;
    // All changes that follow are made to this copy; the caller's molecule keeps its query atoms
    // and groups.
    work.MoleculeCopy(&Molecule);
    work.RemoveGroups(true, false, nullptr);
    // Done before DefineConn and DetermineFormula, so that both see carbon in place of a query
    // atom and the formula agrees with the atom table.
    if (SimplifyQuery)
        for (std::uint32_t a = 1; a <= work.nAtoms(); ++a)
            if (work.atoms().GetPeriodicPosition(a) > kLastNonQueryCode) work.atoms().SetPeriodicPosition(a, kCarbon);
    work.DefineConn();
    work.DetermineFormula();
    // Counted on the copy after RemoveGroups, as these are the atoms that would be written.
    if (work.nAtoms() > static_cast<std::uint32_t>(kMaxAtoms)) return;
    // A coordinate that is no number, or a drawing larger than any raster, has no place on the raster:
    // nothing is written.
    if (!core::jcampRasterHolds(work.atoms(), 1.0)) return;

    std::string out;
    writeHeader(out, work, HeaderList);
    writeAtoms(out, work.atoms(), SimplifyQuery);
    writeBonds(out, work.bonds(), SimplifyQuery);
    writeSparseTables(out, work.atoms(), work.bonds());
    for (const std::string& record : core::jcampRasterRecords(work.atoms(), work.bonds())) AppendLine(out, record);
    AppendLine(out, "##END=");
    // Handed over in one move, so an exception on the way leaves Text empty and not cut short.
    Text = std::move(out);
}

// Returns true when a whole block was read. An empty text returns false without setting an error
// message.
bool ReadJcampCS(TSimpleMolecule& Molecule, std::string_view Text, core::TStringList* HeaderList) {
    if (HeaderList != nullptr) HeaderList->Clear();
    if (Text.empty()) return false;
    try {
        TSimpleMolecule work;
        BlockReader(Text, HeaderList).read(work);
        // The caller's molecule is not touched before this line, so a refused block leaves its
        // structure as it was and changes only its last error.
        Molecule.MoleculeCopy(&work);
        Molecule.DefineConn();
        Molecule.DetermineFormula();
        return true;
    } catch (const platform::Exception& error) {
        // passLabel adds header lines while reading, so those of a block that failed later have to
        // be dropped again.
        if (HeaderList != nullptr) HeaderList->Clear();
        Molecule.SetLastError(std::string("JCAMP-CS: ") + error.what());
        return false;
    } catch (const Unreadable& fault) {
        if (HeaderList != nullptr) HeaderList->Clear();
        // The ParseError is not thrown; it is built for its what() text, which puts the line
        // number and the message together.
        Molecule.SetLastError(
            platform::ParseError("JCAMP-CS", platform::ParseError::Unit::Line, fault.line, fault.message).what());
        return false;
    }
}

}  // namespace exchange
