/*
 * Turns a molecule into molfile text, V2000 or V3000, and reads molfile text back into one. Both
 * writers edit a working copy, so exporting leaves the caller's structure as it was. The reader
 * likewise fills a separate molecule and copies it over only on success. The header list ties the
 * two directions together: name, comment and program line in entries 0 to 2, data item lines from
 * entry 3. IsCountsLine guards the header on both sides, since a header line that passes for a
 * counts line would shift everything after it.
 */
#include "exchange/molfile_exchange.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

#include "core/chem_codes.h"
#include "core/molfile_codes.h"
#include "core/molfile_reader.h"
#include "core/text_fields.h"
#include "core/text_file.h"
#include "platform/errors.h"

namespace exchange {

namespace {

using core::TSimpleMolecule;
using namespace core::chem;

constexpr std::string_view kEndLine = "M  END";
constexpr std::string_view kRecordEnd = "$$$$";
constexpr std::string_view kReadFailed = "Error read chemical structure";
constexpr int kMaxCount = 999;
// Header entries are read and padded to this number, so the indexes 0 to 2 exist even when the
// counts line comes early.
constexpr int kHeaderLines = 3;
constexpr int kFirstDataItemEntry = 3;
// The format's code for the model's coordination bond (6 means "single or aromatic" there).
constexpr int kMolfileCoordinationBond = 9;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

// Moves the first line of Text into Line, without its break. True means Text was already empty; a
// last line without a break still returns false, and so does a blank line, so loops must test the
// result and not Line.
bool TakeFirstLine(std::string& Text, std::string& Line) {
    if (Text.empty()) {
        Line.clear();
        return true;
    }
    const std::size_t end = Text.find_first_of("\r\n");
    if (end == std::string::npos) {
        Line = std::move(Text);
        Text.clear();
        return false;
    }
    Line = Text.substr(0, end);
    // "\r\n" counts as one break: "a\r\nb" leaves "b", not an extra blank line. A lone "\r" or
    // "\n" also ends a line.
    const std::size_t breakLength = Text[end] == '\r' && end + 1 < Text.size() && Text[end + 1] == '\n' ? 2 : 1;
    Text.erase(0, end + breakLength);
    return false;
}

void AppendLine(std::string& Text, std::string_view S) {
    Text += S;
    Text += "\r\n";
}

void AppendText(std::string& Text, std::string_view S) { Text += S; }

// Accepts 0 to 999, with blanks around the number. A blank field counts as 0. On failure Value
// keeps its old content.
bool ParseCountField(std::string_view Field, std::uint16_t& Value) {
    Field = trimmed(Field);
    if (Field.empty()) {
        Value = 0;
        return true;
    }
    int number = 0;
    const auto [end, error] = std::from_chars(Field.data(), Field.data() + Field.size(), number);
    // The end check rejects trailing characters: "12x" parses as 12 but stops before the "x".
    // Numbers too large for int come back as an error.
    if (error != std::errc() || end != Field.data() + Field.size() || number < 0 || number > kMaxCount) return false;
    Value = static_cast<std::uint16_t>(number);
    return true;
}

// True when the first seven three-column fields, 21 characters, each hold a non-negative integer.
// Unlike in ParseCountField, a blank field fails here. The V3000 counts line written below has a
// blank fourth field, so it does not pass either.
bool IsCountsLine(std::string_view Line) {
    if (Line.size() <= 20) return false;
    for (std::size_t field = 0; field < 7; ++field) {
        const std::string_view text = trimmed(Line.substr(field * 3, 3));
        int number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < 0) return false;
    }
    return true;
}

// Text is filled only at the end, so a failed save leaves it empty and hands the working copy's
// error to Molecule.
void WriteMolfileV2000(TSimpleMolecule& Molecule, core::TStringList* HeaderList, bool SimplifyQuery, std::string& Text) {
    Text.clear();
    TSimpleMolecule work;
    work.MoleculeCopy(&Molecule);
    work.SetCalculateAtomicStereodescriptors(Molecule.CalculateAtomicStereodescriptors());
    work.SetscaleCoor(Molecule.scaleCoor());
    if (Molecule.EnumeratorExport()) {
        // Setting the flag clears the enumerators, which are the very numbers to be written.
        work.SetEnumeratorExport(true);
        for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) work.atoms().SetEnumerator(a, Molecule.atoms().GetEnumerator(a));
    }
    // Query atoms become carbon and coordination bonds single, in the copy only.
    if (SimplifyQuery) {
        for (std::uint32_t a = 1; a <= work.nAtoms(); ++a)
            if (work.atoms().GetPeriodicPosition(a) > kLastNonQueryCode) work.atoms().SetPeriodicPosition(a, kCarbon);
        for (std::uint32_t b = 1; b <= work.nBonds(); ++b)
            if (work.bonds().GetBondType(b) == kCoordinationBond) work.bonds().SetBondType(b, kSingleBond);
    }
    // A name or comment line that looks like a counts line would be taken for one when read back;
    // blanks in its first field keep it a header line.
    const auto entry = [&](int index) {
        std::string line = HeaderList != nullptr && HeaderList->Count() > index ? HeaderList->Strings(index) : std::string();
        if (IsCountsLine(line)) line.insert(0, "   ");
        return line;
    };
    std::ostringstream out;
    core::TextWriter writer(out);
    work.DefineConn();
    if (!work.SDFSave(writer, entry(0), entry(1), nullptr, 0, true)) {
        Molecule.SetLastError(work.GetLastError());
        return;
    }
    writer.writeLine(kEndLine);
    // Appends the data item lines but drops record ends, which ReadMolfile stores in the list. The
    // text therefore closes without "$$$$".
    for (int k = kFirstDataItemEntry; HeaderList != nullptr && k < HeaderList->Count(); ++k)
        if (HeaderList->Strings(k).rfind(kRecordEnd, 0) != 0) writer.writeLine(HeaderList->Strings(k));
    Text = out.str();
}

void WriteMolfileV3000(const TSimpleMolecule& Molecule, core::TStringList* HeaderList, bool SimplifyQuery, std::string& Text) {
    Text.clear();
    if (Molecule.nAtoms() == 0) return;
    TSimpleMolecule work;
    work.MoleculeCopy(&Molecule);
    work.RemoveGroups(true, false, nullptr);
    work.DefineConn();
    // A break inside an entry would add a header line and push the counts line out of place, so
    // breaks become blanks. A leading blank keeps an entry from being read as a data item or a
    // record end.
    const auto entry = [&](int index) {
        std::string line = HeaderList != nullptr && HeaderList->Count() > index ? HeaderList->Strings(index) : std::string();
        std::replace(line.begin(), line.end(), '\r', ' ');
        std::replace(line.begin(), line.end(), '\n', ' ');
        if (IsCountsLine(line)) line.insert(0, "   ");
        if (line.starts_with(">") || line.starts_with(kRecordEnd)) line.insert(0, " ");
        return line;
    };
    std::string out;
    AppendLine(out, entry(0));
    // The program line is fixed, so entry 2 of the header list is not used.
    AppendLine(out, "  -ISIS-  -- Vexil -- ");
    AppendLine(out, entry(1));
    AppendLine(out, "  0  0  0     0  0            999 V3000");
    AppendLine(out, "M  V30 BEGIN CTAB");
    // The two zeros are the Sgroup and 3D constraint counts, matching the absence of such blocks
    // below. The last number is the chiral flag.
    AppendLine(out, "M  V30 COUNTS " + std::to_string(work.nAtoms()) + " " + std::to_string(work.nBonds()) + " 0 0 " +
                        std::to_string(work.Chiral() != 0 ? 1 : 0));
    AppendLine(out, "M  V30 BEGIN ATOM");
    // Four decimals; a value that cannot be formatted goes out as zero.
    const auto number = [](double value) { return core::fixedDecimals(value, 4).value_or("0.0000"); };
    const std::vector<core::molfile::BondValence> bonds = core::molfile::bondValences(work.bonds(), work.nAtoms());
    for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) {
        const core::TSingleAtom atom = work.atoms().GetData(a);
        std::string type;
        if ((atom.Special & kAtomListBits) != 0) {
            if ((atom.Special & kNotListBit) != 0) type = "NOT ";
            type += "[";
            for (std::uint8_t code : atom.AList)
                if (code != 0) type += core::TAtomArray::SymbolOfAtom(code) + ",";
            // Each symbol was added with a comma, and the last comma becomes the bracket: "[C,N,"
            // turns into "[C,N]".
            type.back() = ']';
        } else {
            type = SimplifyQuery && atom.NA > kLastNonQueryCode ? std::string("C") : work.atoms().GetAtomName(a);
            if (type.empty()) type = "A";
        }
        // The sign of y is turned because the model's y axis runs opposite to the file's.
        std::string line = "M  V30 " + std::to_string(a) + " " + type + " " + number(atom.RX) + " " + number(-atom.RY) + " " +
                           number(atom.RZ) + " 0";
        if (atom.NC != 0) line += " CHG=" + std::to_string(atom.NC);
        const int radical = atom.RL & kRadicalBits;
        if (radical != 0) line += radical == 1 ? " RAD=2" : " RAD=3";
        // The valence as other readers take it, of the bonds and the hydrogens, where our reader
        // reads it back alike; -1 is zero. A valency of 15 or more goes as it is.
        const std::optional<long> valence =
            core::molfile::valenceField(atom, bonds[a].valence, bonds[a].aromatic, core::molfile::ValenceRecord::kV3000);
        if (!valence) line += " VAL=" + std::to_string(atom.NV);
        else if (*valence != 0) line += " VAL=" + std::to_string(*valence == 15 ? -1 : *valence);
        // IZ is an offset from the rounded atomic mass, while MASS is absolute: carbon rounds to
        // 12, so an IZ of 1 gives MASS=13.
        if (atom.IZ != kNoIsotope && atom.IZ != 0)
            line += " MASS=" + std::to_string(std::lround(core::TAtomArray::MassOfAtom(atom.NA)) + atom.IZ);
        AppendLine(out, line);
    }
    AppendLine(out, "M  V30 END ATOM");
    if (work.nBonds() > 0) {
        AppendLine(out, "M  V30 BEGIN BOND");
        for (std::uint32_t b = 1; b <= work.nBonds(); ++b) {
            const core::TSingleBond bond = work.bonds().GetData(b);
            // Wedges are bond types in the model but single bonds with a CFG in the file: 1 up, 2
            // either, 3 down. On a double bond CFG=2 means unspecified geometry. Other types keep
            // their number.
            int type = bond.TB, configuration = 0;
            if (type == kWedgeUp) type = kSingleBond, configuration = 1;
            else if (type == kEitherBond) type = kSingleBond, configuration = 2;
            else if (type == kWedgeDown) type = kSingleBond, configuration = 3;
            else if (type == kCoordinationBond) type = SimplifyQuery ? kSingleBond : kMolfileCoordinationBond;
            else if (type == kDoubleBond && bond.BStereo == 3) configuration = 2;
            // The atoms keep their stored order, because CFG is read from the first atom.
            std::string line = "M  V30 " + std::to_string(b) + " " + std::to_string(type) + " " + std::to_string(bond.AT[0]) +
                               " " + std::to_string(bond.AT[1]);
            if (configuration != 0) line += " CFG=" + std::to_string(configuration);
            AppendLine(out, line);
        }
        AppendLine(out, "M  V30 END BOND");
    }
    AppendLine(out, "M  V30 END CTAB");
    AppendLine(out, kEndLine);
    Text = std::move(out);
}

// The header list is emptied even when reading fails. Empty text returns false without touching
// the molecule's last error; other failures set it and leave the structure alone.
bool ReadMolfile(TSimpleMolecule& Molecule, std::string_view Text, core::TStringList* HeaderList) {
    if (HeaderList != nullptr) HeaderList->Clear();
    if (Text.empty()) return false;
    Molecule.SetLastError({});
    // The counts line may come early; the lines before it are the header. The model's reader is told
    // how many there are, so that it cannot take another line for the counts line than this one.
    std::string rest(Text), line;
    std::vector<std::string> header;
    while (header.size() < kHeaderLines && !TakeFirstLine(rest, line) && !IsCountsLine(line)) header.push_back(line);
    const int headerLines = static_cast<int>(header.size());
    header.resize(kHeaderLines);

    TSimpleMolecule work;
    std::istringstream in{std::string(Text)};
    core::TextReader reader(in);
    std::string name, comment;
    core::molfile::ReadOptions options;
    options.headerLines = headerLines;
    const bool read = core::molfile::readOrReport(
        work, [&] { core::molfile::MolfileReader(work, reader, nullptr).readRecord(name, comment, nullptr, options); });
    if (!read) {
        Molecule.SetLastError(work.GetLastError().empty() ? std::string(kReadFailed) : work.GetLastError());
        return false;
    }
    Molecule.MoleculeCopy(&work);
    Molecule.DefineConn();
    Molecule.DetermineFormula();
    Molecule.SetLastError(work.GetLastError());
    if (HeaderList != nullptr) {
        // The comment, third in the file, goes before the program line, because the writers take
        // entries 0 and 1 as name and comment.
        HeaderList->Add(header[0]);
        HeaderList->Add(header[2]);
        HeaderList->Add(header[1]);
        // The record's own surroundings only: its data items, through its "$$$$".
        while (reader.readLine(line)) {
            HeaderList->Add(line);
            if (line.rfind(kRecordEnd, 0) == 0) break;
        }
    }
    return true;
}

}  // namespace exchange
