#include "exchange/jcamp_exchange.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/text_fields.h"
#include "core/wedge_choice.h"
#include "exchange/molfile_exchange.h"
#include "platform/errors.h"
#include "platform/program_folder.h"

namespace exchange {

namespace {

using core::TSimpleMolecule;
using namespace core::chem;

// The reader's work lists are indexed by atom number; a block of more atoms is refused.
constexpr int kMaxAtoms = 999;
constexpr double kRasterSize = 30000;
constexpr double kLargestExtent = 900000;

// ---- writing ----

std::string padded(long value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%*ld", width, value);
    return text;
}

std::string twoDigits(int value) { return value < 10 ? "0" + std::to_string(value) : std::to_string(value); }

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

// ---- reading ----

struct TextLine {
    std::string text;
    std::uint64_t number;
};

enum class Label {
    AtomList,
    BondList,
    Charge,
    RasterFactor,
    Radical,
    End,
    StereoCentre,
    StereoPair,
    Raster,
    Skipped,
    Other,
};

// A label line's label: after the first "##" up to the first "=", upper-cased, "_" as a blank.
std::string labelOf(std::string_view line) {
    const std::size_t start = line.find("##") + 2;
    const std::size_t equals = line.find('=', start);
    if (equals == std::string_view::npos) return {};
    std::string label = core::upperAscii(line.substr(start, equals - start));
    std::replace(label.begin(), label.end(), '_', ' ');
    return label;
}

Label kindOf(const std::string& label) {
    struct Entry {
        std::string_view text;
        Label kind;
    };
    // The longer of two entries that one contains comes first: "XY RASTER FACTOR" before "XY RASTER".
    static constexpr std::array<Entry, 16> kTable = {{
        {"ATOMLIST", Label::AtomList},
        {"BONDLIST", Label::BondList},
        {"CHARGE", Label::Charge},
        {"XY RASTER FACTOR", Label::RasterFactor},
        {"RADICAL", Label::Radical},
        {"END", Label::End},
        {"STEREOCENTER", Label::StereoCentre},
        {"STEREOPAIR", Label::StereoPair},
        {"XY RASTER", Label::Raster},
        {"MOLFORM", Label::Skipped},
        {"DATE", Label::Skipped},
        {"TIME", Label::Skipped},
        {"MW", Label::Skipped},
        {"MAX RASTER", Label::Skipped},
        {"JCAMP-CS", Label::Skipped},
        {"TITLE", Label::Skipped},
    }};
    std::string trimmed = label;
    core::TrimBlanks(trimmed);
    for (const Entry& entry : kTable) {
        // Only "END" itself ends the block: a label that merely contains it ("VENDOR") is kept.
        if (entry.kind == Label::End ? trimmed == entry.text : label.find(entry.text) != std::string::npos) return entry.kind;
    }
    return Label::Other;
}

// The line less its first blank-separated token.
std::string dropToken(std::string text) {
    core::TrimBlanks(text);
    const std::size_t blank = text.find(' ');
    text = blank == std::string::npos ? std::string() : text.substr(blank);
    core::TrimBlanks(text);
    return text;
}

double firstNumber(std::string text) {
    core::TrimBlanks(text);
    return core::ReadNumberAt(text, 1);
}

long roundedFirst(const std::string& text) {
    const double value = std::nearbyint(firstNumber(text));
    return value > 1e9 || value < -1e9 ? 0 : static_cast<long>(value);
}

bool isWholeNumber(std::string text) {
    core::TrimBlanks(text);
    const std::size_t end = text.find(' ');
    return core::parseInteger(text.substr(0, end)).has_value();
}

// Failure of the reader: the molecule stays; the message names the line.
struct Unreadable {
    std::uint64_t line;
    std::string message;
};

struct PendingBond {
    long first, second;
    int type;
    std::uint64_t line;
};

struct PendingPair {
    long first, second;
    int configuration;
};

}  // namespace

void CutJcampComment(std::string& Line) {
    const std::size_t comment = Line.find("$$");
    if (comment != std::string::npos) Line.erase(comment);
}

void WriteJcampCS(TSimpleMolecule& Molecule, core::TStringList* HeaderList, bool SimplifyQuery, std::string& Text) {
    Text.clear();
    if (Molecule.nAtoms() == 0) return;
    try {
        TSimpleMolecule work;
        work.MoleculeCopy(&Molecule);
        work.RemoveGroups(true, false, nullptr);
        if (SimplifyQuery)
            for (std::uint32_t a = 1; a <= work.nAtoms(); ++a)
                if (work.atoms().GetPeriodicPosition(a) > kLastNonQueryCode) work.atoms().SetPeriodicPosition(a, kCarbon);
        work.DefineConn();
        work.DetermineFormula();
        const std::uint32_t atomCount = work.nAtoms(), bondCount = work.nBonds();
        if (atomCount > static_cast<std::uint32_t>(kMaxAtoms)) return;

        std::string out;
        AppendLine(out, "##TITLE= CHEMICAL STRUCTURE");
        AppendLine(out, "##JCAMP-CS= 3.7 $$ " + platform::programFileName().filename().string());
        for (int k = 0; HeaderList != nullptr && k < HeaderList->Count(); ++k) {
            std::string line = HeaderList->Strings(k);
            std::replace(line.begin(), line.end(), '\r', ' ');
            std::replace(line.begin(), line.end(), '\n', ' ');
            AppendLine(out, line);
        }
        const auto now = std::chrono::system_clock::now();
        const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(now)};
        const std::chrono::hh_mm_ss time{
            std::chrono::floor<std::chrono::seconds>(now - std::chrono::floor<std::chrono::days>(now))};
        int year = static_cast<int>(date.year()) - 1900;
        if (year >= 100) year -= 100;
        AppendLine(out, "##DATE= " + twoDigits(year) + ":" + twoDigits(static_cast<int>(static_cast<unsigned>(date.month()))) +
                            ":" + twoDigits(static_cast<int>(static_cast<unsigned>(date.day()))));
        AppendLine(out, "##TIME= " + twoDigits(static_cast<int>(time.hours().count())) + ":" +
                            twoDigits(static_cast<int>(time.minutes().count())) + ":" +
                            twoDigits(static_cast<int>(time.seconds().count())));
        const core::TFormula& formula = work.BFormula();
        if (formula.ND > 0) {
            std::string line = "##MOLFORM= ";
            for (std::size_t k = 0; k < formula.ND; ++k) {
                line += core::TAtomArray::SymbolOfAtom(formula.EList[k]);
                if (formula.ENumber[k] > 1) line += std::to_string(formula.ENumber[k]);
                line += ' ';
            }
            AppendLine(out, line);
        }

        const core::TAtomArray& atoms = work.atoms();
        AppendLine(out, "##ATOMLIST=");
        AppendLine(out, "$$ AN      AS    NH");
        for (std::uint32_t a = 1; a <= atomCount; ++a) {
            const core::TSingleAtom atom = atoms.GetData(a);
            std::string isotope(4, ' '), symbol = core::TAtomArray::SymbolOfAtom(atom.NA);
            if (atom.IZ != 0 && atom.IZ != kNoIsotope) {
                const std::string mass = std::to_string(std::lround(core::TAtomArray::MassOfAtom(atom.NA) + atom.IZ));
                isotope = std::string(mass.size() < 3 ? 3 - mass.size() : 0, ' ') + "^" + mass;
            } else if (atom.NA == kDeuterium || atom.NA == kTritium) {
                isotope = atom.NA == kDeuterium ? "  ^2" : "  ^3";
                symbol = "H";
            }
            if (SimplifyQuery && atom.NA > kLastNonQueryCode) symbol = "C";
            if (symbol.size() < 2) symbol.resize(2, ' ');
            int charge = std::abs(atom.NC);
            if (charge > 9) charge -= 9;
            const int hydrogens = std::max(0, atom.NV - atom.CurrValence - charge);
            AppendLine(out,
                       padded(a, 5) + "  " + isotope + symbol + (hydrogens > 0 ? padded(hydrogens, 6) : std::string(6, ' ')));
        }

        const core::TBondArray& bonds = work.bonds();
        if (bondCount > 0) {
            AppendLine(out, "##BONDLIST=");
            AppendLine(out, "$$ AN1   AN2   BT");
            for (std::uint32_t b = 1; b <= bondCount; ++b) {
                const core::TSingleBond bond = bonds.GetData(b);
                std::string line = padded(bond.AT[0], 6) + padded(bond.AT[1], 6) + "   " + bondLetter(bond.TB, SimplifyQuery);
                if (bond.TB == kWedgeUp) line += "  $$UP";
                if (bond.TB == kWedgeDown) line += "  $$DOWN";
                if (bond.TB == kEitherBond) line += "  $$EITHER";
                AppendLine(out, line);
            }
        }

        bool header = false;
        for (std::uint32_t a = 1; a <= atomCount; ++a) {
            const int charge = atoms.GetCharge(a);
            if (charge == 0 || std::abs(charge) > 9) continue;
            if (!std::exchange(header, true)) {
                AppendLine(out, "##CHARGE=");
                AppendLine(out, "$$  CH    AN");
            }
            AppendLine(out, "    " + std::string(charge > 0 ? "+" : "") + std::to_string(charge) + padded(a, 6));
        }
        header = false;
        for (std::uint32_t a = 1; a <= atomCount; ++a) {
            const std::uint8_t radical = atoms.GetData(a).RL;
            if (radical == 0) continue;
            if (!std::exchange(header, true)) {
                AppendLine(out, "##RADICAL=");
                AppendLine(out, "$$  UE  AN");
            }
            AppendLine(out, padded(radical, 6) + padded(a, 4));
        }
        header = false;
        for (std::uint32_t a = 1; a <= atomCount; ++a) {
            const int centre = atoms.GetData(a).AStereo;
            if (centre < 1 || centre > 3) continue;
            if (!std::exchange(header, true)) {
                AppendLine(out, "##STEREOCENTER=");
                AppendLine(out, "$$  AN    SD");
            }
            AppendLine(out, padded(a, 6) + (centre == 1 ? "     R" : centre == 2 ? "     S" : "    RS"));
        }
        header = false;
        for (std::uint32_t b = 1; b <= bondCount; ++b) {
            const core::TSingleBond bond = bonds.GetData(b);
            if (bond.BStereo < 1 || bond.BStereo > 3) continue;
            if (!std::exchange(header, true)) {
                AppendLine(out, "##STEREOPAIR=");
                AppendLine(out, "$$ AN1   AN2    SD");
            }
            AppendLine(out, padded(bond.AT[0], 6) + padded(bond.AT[1], 6) +
                                (bond.BStereo == 1   ? "      E"
                                 : bond.BStereo == 2 ? "      Z"
                                                     : "     EZ"));
        }

        float xMin = 1000000, xMax = -1000000, yMin = 1000000, yMax = -1000000;
        for (std::uint32_t a = 1; a <= atomCount; ++a) {
            const auto x = static_cast<float>(atoms.GetXCoor(a)), y = static_cast<float>(atoms.GetYCoor(a));
            xMin = std::min(xMin, x), xMax = std::max(xMax, x);
            yMin = std::min(yMin, y), yMax = std::max(yMax, y);
        }
        double extent = std::max(xMax - xMin, yMax - yMin);
        if (!(extent > 0) || extent > kLargestExtent) extent = 1;
        const double k = kRasterSize / extent;
        // The wedges point at the atom where they end: the last wedge ending there decides.
        std::vector<int> wedgeEnd(atomCount + 1, 0);
        for (std::uint32_t b = 1; b <= bondCount; ++b) {
            const core::TSingleBond bond = bonds.GetData(b);
            if (bond.TB == kWedgeUp) wedgeEnd[bond.AT[1]] = 1;
            if (bond.TB == kWedgeDown) wedgeEnd[bond.AT[1]] = -1;
        }
        AppendLine(out, "##MAX_RASTER= 30000");
        // With a point whatever the locale (the program runs in the user's).
        AppendLine(out, "##XY_RASTER_FACTOR= " + core::fixedDecimals(extent / kRasterSize, 7).value_or("0"));
        AppendLine(out, "##XY_RASTER= ");
        AppendLine(out, "$$  AN     X     Y     Z");
        const auto scaled = [](double value) {
            if (!std::isfinite(value) || std::fabs(value) > 1e9) throw Unreadable{0, "a coordinate beyond the raster"};
            return static_cast<long>(std::nearbyint(value));
        };
        for (std::uint32_t a = 1; a <= atomCount; ++a) {
            std::string line = padded(a, 6) + padded(scaled((atoms.GetXCoor(a) - xMin) * k), 6) +
                               padded(static_cast<long>(kRasterSize) - scaled((atoms.GetYCoor(a) - yMin) * k), 6) +
                               padded(scaled(atoms.GetZCoor(a) * k), 6);
            if (wedgeEnd[a] != 0) line += padded(wedgeEnd[a], 6);
            AppendLine(out, line);
        }
        AppendLine(out, "##END=");
        Text = std::move(out);
    } catch (const Unreadable&) {
        Text.clear();
    }
}

bool ReadJcampCS(TSimpleMolecule& Molecule, std::string_view Text, core::TStringList* HeaderList) {
    if (HeaderList != nullptr) HeaderList->Clear();
    if (Text.empty()) return false;
    std::vector<TextLine> lines;
    {
        std::string rest(Text), line;
        std::uint64_t number = 0;
        while (!TakeFirstLine(rest, line)) lines.push_back({line, ++number});
    }
    try {
        std::vector<core::TSingleAtom> atoms;
        std::vector<int> hydrogens;
        std::vector<PendingBond> bonds;
        std::vector<PendingPair> pairs;
        std::array<int, kMaxAtoms + 1> charge{}, radical{}, centre{};
        std::array<std::array<float, 3>, kMaxAtoms + 1> position{};
        double factor = 0;
        bool wedgesMarked = false;

        std::size_t i = 0;
        // The lines of a table: up to the next line that holds "##" anywhere, comments cut, empty
        // lines passed over.
        const auto forTableLines = [&](auto&& each) {
            for (++i; i < lines.size() && lines[i].text.find("##") == std::string::npos; ++i) {
                std::string text = lines[i].text;
                const std::string whole = text;
                CutJcampComment(text);
                core::TrimBlanks(text);
                if (text.empty()) continue;
                each(text, whole, lines[i].number);
            }
        };
        const auto atomNumber = [](long atom) { return atom >= 1 && atom <= kMaxAtoms; };
        while (i < lines.size()) {
            const std::string& line = lines[i].text;
            if (line.find("##") == std::string::npos) {
                ++i;
                continue;
            }
            const std::string label = labelOf(line);
            if (label.empty()) {
                ++i;
                continue;
            }
            const Label kind = kindOf(label);
            if (kind == Label::End) break;
            switch (kind) {
                case Label::AtomList:
                    forTableLines([&](const std::string& text, const std::string&, std::uint64_t number) {
                        const std::string upper = core::upperAscii(text);
                        int code = 0;
                        for (int c = 1; c <= 255 && code == 0; ++c) {
                            const std::string symbol = core::TAtomArray::SymbolOfAtom(c);
                            if (symbol.size() == 2 && (text.find(symbol) != std::string::npos ||
                                                       upper.find(core::upperAscii(symbol)) != std::string::npos))
                                code = c;
                        }
                        for (int c = 1; c <= 255 && code == 0; ++c) {
                            const std::string symbol = core::TAtomArray::SymbolOfAtom(c);
                            if (symbol.size() == 1 && text.find(symbol) != std::string::npos) code = c;
                        }
                        if (code == 0) return;
                        if (atoms.size() == kMaxAtoms)
                            throw Unreadable{number, "more than " + std::to_string(kMaxAtoms) + " atoms"};
                        core::TSingleAtom atom;
                        core::TAtomArray::AtomZero(atom);
                        atom.NA = static_cast<std::uint8_t>(code);
                        if (const std::size_t caret = text.find('^'); caret != std::string::npos) {
                            const long mass = roundedFirst(text.substr(caret + 1));
                            if (mass != 0)
                                atom.IZ = static_cast<std::int8_t>(core::clampTo(
                                    core::clampTo(mass, -1000L, 1000L) - std::lround(core::TAtomArray::MassOfAtom(code)), -127L,
                                    127L));
                        }
                        const std::string rest = dropToken(dropToken(text));
                        hydrogens.push_back(isWholeNumber(rest) ? static_cast<int>(core::clampTo(roundedFirst(rest), 0L, 255L))
                                                                : 0);
                        atoms.push_back(atom);
                    });
                    break;
                case Label::BondList:
                    forTableLines([&](const std::string& text, const std::string& whole, std::uint64_t number) {
                        int type = 0;
                        // Tokens: first atom, second atom, type letter.
                        const std::string afterFirst = dropToken(text), letter = dropToken(afterFirst);
                        switch (letter.empty() ? ' ' : std::toupper(static_cast<unsigned char>(letter.front()))) {
                            case 'S': type = kSingleBond; break;
                            case 'D': type = kDoubleBond; break;
                            case 'T': type = kTripleBond; break;
                            case 'R': type = kAromaticBond; break;
                            case 'I': type = kSingleOrDoubleBond; break;
                            case 'A':
                            case 'K': type = kCoordinationBond; break;
                            case 'N': type = kAnyBond; break;
                            default: break;
                        }
                        if (const std::size_t comment = whole.find("$$"); comment != std::string::npos) {
                            std::string after = whole.substr(comment + 2);
                            core::TrimBlanks(after);
                            if (const auto code = core::parseInteger(after); code && *code >= 5 && *code <= 12)
                                type = *code == 5   ? kAromaticBond
                                       : *code == 6 ? kWedgeUp
                                       : *code == 7 ? kWedgeDown
                                       : *code == 8 ? kEitherBond
                                                    : kCoordinationBond;
                        }
                        if (whole.find("$$EITHER") != std::string::npos) type = kEitherBond;
                        if (whole.find("$$UP") != std::string::npos) type = kWedgeUp, wedgesMarked = true;
                        if (whole.find("$$DOWN") != std::string::npos) type = kWedgeDown, wedgesMarked = true;
                        const long a1 = roundedFirst(text), a2 = roundedFirst(afterFirst);
                        if (type > 0 && a1 > 0 && a2 > 0 && a1 != a2) bonds.push_back({a1, a2, type, number});
                    });
                    break;
                case Label::Charge:
                    forTableLines([&](const std::string& text, const std::string&, std::uint64_t) {
                        const long value = roundedFirst(text), atom = roundedFirst(dropToken(text));
                        if (atomNumber(atom)) charge[atom] = static_cast<int>(core::clampTo(value, -7L, 8L));
                    });
                    break;
                case Label::Radical:
                    forTableLines([&](const std::string& text, const std::string&, std::uint64_t) {
                        // The writer's value: the radical (1 doublet, 2 biradical) and 4 for an
                        // attachment point.
                        const long value = roundedFirst(text), atom = roundedFirst(dropToken(text));
                        if (atomNumber(atom) && value >= 1 && value <= 7 && (value & 3) != 3)
                            radical[atom] = static_cast<int>(value);
                    });
                    break;
                case Label::StereoCentre:
                    forTableLines([&](const std::string& text, const std::string&, std::uint64_t) {
                        const long atom = roundedFirst(text);
                        const bool r = text.find('R') != std::string::npos, s = text.find('S') != std::string::npos;
                        if (atomNumber(atom) && (r || s)) centre[atom] = r && s ? 3 : r ? 1 : 2;
                    });
                    break;
                case Label::StereoPair:
                    forTableLines([&](const std::string& text, const std::string&, std::uint64_t) {
                        const bool e = text.find('E') != std::string::npos, z = text.find('Z') != std::string::npos;
                        const int configuration = e && z ? 3 : e ? 1 : z ? 2 : 0;
                        const long a1 = roundedFirst(text), a2 = roundedFirst(dropToken(text));
                        if (configuration != 0 && a1 != 0 && a2 != 0) pairs.push_back({a1, a2, configuration});
                    });
                    break;
                case Label::Raster:
                    forTableLines([&](const std::string& text, const std::string&, std::uint64_t) {
                        const long atom = roundedFirst(text);
                        const std::string x = dropToken(text), y = dropToken(x), z = dropToken(y);
                        if (atomNumber(atom))
                            position[atom] = {static_cast<float>(firstNumber(x)), -static_cast<float>(firstNumber(y)),
                                              static_cast<float>(firstNumber(z))};
                    });
                    break;
                case Label::RasterFactor:
                    for (std::size_t k = i; k < lines.size() && (k == i || lines[k].text.find("##") == std::string::npos); ++k) {
                        const std::size_t equals = lines[k].text.find('=');
                        if (equals != std::string::npos && equals + 1 < lines[k].text.size())
                            factor = firstNumber(lines[k].text.substr(equals + 1));
                        i = k;
                    }
                    ++i;
                    break;
                default: {
                    // Skipped and unknown labels run to the next line that starts with "##".
                    const bool keep = kind == Label::Other && HeaderList != nullptr;
                    if (keep) HeaderList->Add(line);
                    for (++i; i < lines.size() && !lines[i].text.starts_with("##"); ++i)
                        if (keep) HeaderList->Add(lines[i].text);
                    break;
                }
            }
        }

        const std::uint64_t lastLine = lines.empty() ? 1 : lines.back().number;
        if (atoms.empty()) throw Unreadable{lastLine, "no atom could be read (an \"##ATOMLIST=\" table is needed)"};
        const auto n = static_cast<long>(atoms.size());
        for (const PendingBond& bond : bonds)
            if (bond.first > n || bond.second > n)
                throw Unreadable{bond.line, "the bond names atom " + std::to_string(std::max(bond.first, bond.second)) +
                                                ", but the block has " + std::to_string(n) + " atoms"};

        TSimpleMolecule work;
        for (long a = 1; a <= n; ++a) {
            core::TSingleAtom& atom = atoms[static_cast<std::size_t>(a - 1)];
            atom.NC = static_cast<std::int8_t>(charge[a]);
            atom.RL = static_cast<std::uint8_t>(radical[a] & (kRadicalBits | kAttachmentBit));
            atom.AStereo = static_cast<std::uint8_t>(centre[a]);
            atom.RX = position[a][0];
            atom.RY = position[a][1];
            atom.RZ = position[a][2];
        }
        for (const PendingBond& bond : bonds) {
            core::TSingleBond record;
            core::TBondArray::BondZero(record);
            record.TB = static_cast<std::uint8_t>(bond.type);
            record.AT[0] = static_cast<std::uint16_t>(bond.first);
            record.AT[1] = static_cast<std::uint16_t>(bond.second);
            work.bonds().Append(&record, 1);
        }
        for (const PendingPair& pair : pairs)
            for (std::uint32_t b = 1; b <= work.nBonds(); ++b) {
                const core::TSingleBond bond = work.bonds().GetData(b);
                if ((bond.AT[0] == pair.first && bond.AT[1] == pair.second) ||
                    (bond.AT[0] == pair.second && bond.AT[1] == pair.first)) {
                    work.bonds().SetStereo(b, pair.configuration);
                    break;
                }
            }
        for (long a = 1; a <= n; ++a) {
            core::TSingleAtom& atom = atoms[static_cast<std::size_t>(a - 1)];
            int valence = std::abs(atom.NC);
            if (valence > 9) valence -= 9;
            for (std::uint32_t b = 1; b <= work.nBonds(); ++b) {
                const core::TSingleBond bond = work.bonds().GetData(b);
                if (bond.AT[0] != a && bond.AT[1] != a) continue;
                if (bond.TB >= kSingleBond && bond.TB <= kTripleBond) valence += bond.TB;
                if (isStereoBond(bond.TB)) valence += 1;
            }
            const int h = hydrogens[static_cast<std::size_t>(a - 1)];
            const int usual = core::TAtomArray::ValencyOfAtom(atom.NA);
            atom.NV = static_cast<std::uint8_t>(std::clamp(h > 0 ? valence + h : valence < usual ? valence : usual, 0, 255));
        }
        work.atoms().Append(atoms.data(), static_cast<std::uint32_t>(atoms.size()));
        if (const auto problem = work.topologyProblem()) throw Unreadable{lastLine, *problem};
        work.DefineConn();
        work.correctBadStereo();

        if (factor != 0) {
            for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) {
                work.atoms().SetXCoor(a, work.atoms().GetXCoor(a) * factor);
                work.atoms().SetYCoor(a, work.atoms().GetYCoor(a) * factor);
                work.atoms().SetZCoor(a, work.atoms().GetZCoor(a) * factor);
            }
        } else {
            // Raw raster numbers: brought to the size of a drawing, unless they already look like one.
            double low = 100000, high = -100000;
            for (std::uint32_t a = 1; a <= work.nAtoms(); ++a)
                for (double v : {work.atoms().GetXCoor(a), work.atoms().GetYCoor(a)})
                    low = std::min(low, v), high = std::max(high, v);
            const double ratio = high == 0 ? (low == 0 ? 1 : 0) : low / high;
            if ((ratio < 0.99 || ratio > 1.01) && high > low) {
                const auto rescaled = [&](double v) { return (v - low) * 500 / ((high - low) * 30); };
                for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) {
                    work.atoms().SetXCoor(a, rescaled(work.atoms().GetXCoor(a)));
                    work.atoms().SetYCoor(a, rescaled(work.atoms().GetYCoor(a)));
                    work.atoms().SetZCoor(a, rescaled(work.atoms().GetZCoor(a)));
                }
            }
        }
        // Without marks, the configurations of a 3-D block live in its z coordinates alone.
        if (!wedgesMarked) core::wedgesFromThreeDimensions(work);
        Molecule.MoleculeCopy(&work);
        Molecule.DefineConn();
        Molecule.DetermineFormula();
        return true;
    } catch (const platform::Exception& error) {
        if (HeaderList != nullptr) HeaderList->Clear();
        Molecule.SetLastError(std::string("JCAMP-CS: ") + error.what());
        return false;
    } catch (const Unreadable& fault) {
        if (HeaderList != nullptr) HeaderList->Clear();
        Molecule.SetLastError(
            platform::ParseError("JCAMP-CS", platform::ParseError::Unit::Line, fault.line, fault.message).what());
        return false;
    }
}

}  // namespace exchange
