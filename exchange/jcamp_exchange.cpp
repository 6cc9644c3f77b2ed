#include "exchange/jcamp_exchange.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/text_file.h"
#include "platform/errors.h"

namespace exchange {

namespace {

using core::TSimpleMolecule;
using namespace core::chem;

constexpr std::string_view kVersion = "3.7";

// Labels the writer writes from the molecule itself: a copy kept in the header list would repeat them.
constexpr std::array<std::string_view, 9> kWrittenLabels = {"TITLE", "JCAMP-CS", "DATA TYPE", "OWNER", "DATE",
                                                            "TIME",  "MOLFORM",  "MW",        "MAX RASTER"};

bool writtenByTheWriter(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return std::any_of(kWrittenLabels.begin(), kWrittenLabels.end(),
                       [&](std::string_view label) { return name.find(label) != std::string::npos; });
}

}  // namespace

void CutJcampComment(std::string& Line) {
    const std::size_t comment = Line.find("$$");
    if (comment != std::string::npos) Line.erase(comment);
}

void WriteJcampCS(TSimpleMolecule& Molecule, core::TStringList* HeaderList, bool SimplifyQuery, std::string& Text) {
    Text.clear();
    if (Molecule.nAtoms() == 0) return;
    TSimpleMolecule work;
    work.MoleculeCopy(&Molecule);
    work.RemoveGroups(true, false, nullptr);
    if (SimplifyQuery) {
        for (std::uint32_t a = 1; a <= work.nAtoms(); ++a)
            if (work.atoms().GetPeriodicPosition(a) > kLastNonQueryCode) work.atoms().SetPeriodicPosition(a, kCarbon);
        for (std::uint32_t b = 1; b <= work.nBonds(); ++b) {
            const int type = work.bonds().GetBondType(b);
            if (type >= kAromaticBond && type <= kAnyBond && type != kDoubleOrAromaticBond)
                work.bonds().SetBondType(b, kSingleBond);
        }
    }
    work.DefineConn();
    core::TStringList keys, values;
    for (int k = 0; HeaderList != nullptr && k < HeaderList->Count(); ++k) {
        const std::string& line = HeaderList->Strings(k);
        const std::size_t equals = line.find('=');
        if (!line.starts_with("##") || equals == std::string::npos) continue;
        keys.Add(line.substr(0, equals));
        values.Add(line.substr(equals + 1));
    }
    std::ostringstream out;
    core::TextWriter writer(out);
    work.JCAMP_Save(writer, kVersion, {}, {}, {}, {}, {}, {}, 0, {}, core::MissingSingle, core::MissingSingle, &keys,
                    &values);
    Text = out.str();
}

bool ReadJcampCS(TSimpleMolecule& Molecule, std::string_view Text, core::TStringList* HeaderList) {
    if (HeaderList != nullptr) HeaderList->Clear();
    if (Text.empty()) return false;
    TSimpleMolecule work;
    std::istringstream in{std::string(Text)};
    core::TextReader reader(in);
    std::int32_t block = 0, crossBlock = 0;
    core::TStringList names, values;
    try {
        work.JCAMP_Load(reader, block, crossBlock, &names, &values, nullptr);
    } catch (const platform::EInOutError&) {
        return false;
    }
    // A bond listed twice, or to its own atom, makes no molecule.
    if (work.nAtoms() == 0 || work.topologyProblem()) return false;
    Molecule.MoleculeCopy(&work);
    Molecule.DefineConn();
    Molecule.DetermineFormula();
    for (int k = 0; HeaderList != nullptr && k < names.Count(); ++k) {
        if (writtenByTheWriter(names.Strings(k))) continue;
        std::string name = names.Strings(k);
        std::replace(name.begin(), name.end(), ' ', '_');
        HeaderList->Add("##" + name + "= " + values.Strings(k));
    }
    return true;
}

}  // namespace exchange
