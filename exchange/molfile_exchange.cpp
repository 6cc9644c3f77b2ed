#include "exchange/molfile_exchange.h"

#include <charconv>
#include <sstream>
#include <vector>

#include "core/chem_codes.h"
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
constexpr int kHeaderLines = 3;
constexpr int kFirstDataItemEntry = 3;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string_view columns(std::string_view line, std::size_t first, std::size_t count) {
    if (first >= line.size()) return {};
    return line.substr(first, count);
}

}  // namespace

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
    const std::size_t breakLength = Text[end] == '\r' && end + 1 < Text.size() && Text[end + 1] == '\n' ? 2 : 1;
    Text.erase(0, end + breakLength);
    return false;
}

void AppendLine(std::string& Text, std::string_view S) {
    Text += S;
    Text += "\r\n";
}

void AppendText(std::string& Text, std::string_view S) { Text += S; }

bool ParseCountField(std::string_view Field, std::uint16_t& Value) {
    Field = trimmed(Field);
    if (Field.empty()) {
        Value = 0;
        return true;
    }
    int number = 0;
    const auto [end, error] = std::from_chars(Field.data(), Field.data() + Field.size(), number);
    if (error != std::errc() || end != Field.data() + Field.size() || number < 0 || number > kMaxCount) return false;
    Value = static_cast<std::uint16_t>(number);
    return true;
}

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

void WriteMolfileV2000(TSimpleMolecule& Molecule, core::TStringList* HeaderList, bool SimplifyQuery,
                       std::string& Text) {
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
    if (SimplifyQuery) {
        for (std::uint32_t a = 1; a <= work.nAtoms(); ++a)
            if (work.atoms().GetPeriodicPosition(a) > kLastNonQueryCode) work.atoms().SetPeriodicPosition(a, kCarbon);
        for (std::uint32_t b = 1; b <= work.nBonds(); ++b)
            if (work.bonds().GetBondType(b) == kCoordinationBond) work.bonds().SetBondType(b, kSingleBond);
    }
    const auto entry = [&](int index) {
        return HeaderList != nullptr && HeaderList->Count() > index ? HeaderList->Strings(index) : std::string();
    };
    std::ostringstream out;
    core::TextWriter writer(out);
    work.DefineConn();
    if (!work.SDFSave(writer, entry(0), entry(1), nullptr, 0, true)) {
        Molecule.SetLastError(work.GetLastError());
        return;
    }
    writer.writeLine(kEndLine);
    for (int k = kFirstDataItemEntry; HeaderList != nullptr && k < HeaderList->Count(); ++k)
        if (HeaderList->Strings(k).rfind(kRecordEnd, 0) != 0) writer.writeLine(HeaderList->Strings(k));
    Text = out.str();
}

bool ReadMolfile(TSimpleMolecule& Molecule, std::string_view Text, core::TStringList* HeaderList) {
    if (HeaderList != nullptr) HeaderList->Clear();
    if (Text.empty()) return false;
    Molecule.SetLastError({});
    // The counts line may come early: the header lines before it are taken as they stand and the
    // missing ones are empty, so that the model's reader meets the layout it expects.
    std::string rest(Text);
    std::vector<std::string> header;
    std::string line;
    while (header.size() < kHeaderLines) {
        std::string copy = rest;
        if (TakeFirstLine(copy, line) || IsCountsLine(line)) break;
        header.push_back(line);
        rest = std::move(copy);
    }
    header.resize(kHeaderLines);
    std::string normalised;
    for (const std::string& h : header) AppendLine(normalised, h);
    normalised += rest;

    TSimpleMolecule work;
    std::istringstream in(normalised);
    core::TextReader reader(in);
    std::string name, comment;
    if (!work.SDFLoad(reader, name, comment, nullptr, false, nullptr, true)) {
        Molecule.SetLastError(work.GetLastError().empty() ? std::string(kReadFailed) : work.GetLastError());
        return false;
    }
    Molecule.MoleculeCopy(&work);
    Molecule.DefineConn();
    Molecule.DetermineFormula();
    Molecule.SetLastError(work.GetLastError());
    if (HeaderList != nullptr) {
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
