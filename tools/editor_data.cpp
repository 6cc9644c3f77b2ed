#include "tools/editor_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "core/chem_codes.h"
#include "editor/predefined_templates.h"
#include "exchange/smiles_reader.h"
#include "platform/atomic_file.h"
#include "platform/stream.h"

namespace tools {

namespace {

using Molecule = geometry::TEditedMolecule;

// The template sets, each a list of structures.
const std::vector<std::vector<const char*>> kTemplateSets = {
    // 1 rings
    {"C1CC1", "C1CCC1", "C1CCCC1", "C1CCCCC1", "C1CCCCCC1", "C1CCCCCCC1", "c1ccccc1", "C1=CCC=C1", "c1ccncc1", "c1ccoc1",
     "c1ccsc1", "c1cc[nH]c1"},
    // 2 carcass structures
    {"C1CC2CCC1C2", "C1CC2CC1C2", "C1C2CC3CC1CC(C2)C3", "C1CC2CCC1CC2", "C12C3C4C1C5C2C3C45", "C1CN2CCC1CC2"},
    // 3 condensed rings
    {"c1ccc2ccccc2c1", "c1ccc2cc3ccccc3cc2c1", "c1ccc2c(c1)ccc1ccccc12", "c1ccc2[nH]ccc2c1", "c1ccc2ncccc2c1",
     "C1CCC2C(C1)CCC1C2CCC2CCCC12", "c1ccc2c(c1)Cc1ccccc1-2"},
    // 4 chains and ions
    {"CCCCCC", "C=CC=CC=C", "C#CC#C", "[NH4+]", "CC(=O)[O-]", "[O-]S(=O)(=O)[O-]", "[O-][N+](=O)[O-]", "C[N+](C)(C)C"},
    // 5 groups
    {"CC(=O)O", "C[N+](=O)[O-]", "CS(=O)(=O)O", "CC(F)(F)F", "CC(C)(C)C", "COC", "CC#N", "Cc1ccccc1", "CC(=O)N", "CC(=O)OC",
     "CN(C)C", "COS(C)(=O)=O"},
};

// Each amino acid as SMILES whose first atom is the amine nitrogen and whose last is the hydroxyl
// oxygen; tag order.
const char* const kAminoAcidSmiles[editor::kAminoAcidCount] = {
    "NCC(=O)O",                     // Gly
    "NC(C)C(=O)O",                  // Ala
    "NC(C(C)C)C(=O)O",              // Val
    "NC(CC(C)C)C(=O)O",             // Leu
    "NC(C(C)CC)C(=O)O",             // Ile
    "NC(CO)C(=O)O",                 // Ser
    "NC(C(O)C)C(=O)O",              // Thr
    "NC(CC(N)=O)C(=O)O",            // Asn
    "NC(CC(O)=O)C(=O)O",            // Asp
    "NC(CCC(O)=O)C(=O)O",           // Glu
    "NC(CCC(N)=O)C(=O)O",           // Gln
    "NC(CCCCN)C(=O)O",              // Lys
    "NC(Cc1cnc[nH]1)C(=O)O",        // His
    "NC(CCCNC(N)=N)C(=O)O",         // Arg
    "NC(Cc1ccccc1)C(=O)O",          // Phe
    "NC(Cc1ccc(O)cc1)C(=O)O",       // Tyr
    "NC(Cc1c[nH]c2ccccc12)C(=O)O",  // Trp
    "NC(CS)C(=O)O",                 // Cys
    "NC(CCSC)C(=O)O",               // Met
    "N1CCCC1C(=O)O",                // Pro
};

std::unique_ptr<Molecule> fromSmiles(const char* smiles) {
    auto mol = std::make_unique<Molecule>();
    std::string problem;
    if (!exchange::ReadSmiles(smiles, *mol, true, &problem))
        throw std::runtime_error(std::string("SMILES ") + smiles + ": " + problem);
    return mol;
}

// Scales the structure to the standard bond length and moves its lowest x and y to (0, 0); its width
// and height.
std::pair<double, double> normalise(core::TSimpleMolecule& mol) {
    const double length = mol.nBonds() > 0 ? mol.AverageBondLength() : 1;
    const double factor = length > 0 ? core::DefaultBondLength / length : 1;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    core::TAtomArray& atoms = mol.atoms();
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        atoms.SetXCoor(a, atoms.GetXCoor(a) * factor);
        atoms.SetYCoor(a, atoms.GetYCoor(a) * factor);
        atoms.SetZCoor(a, 0);
        minX = std::min(minX, atoms.GetXCoor(a));
        minY = std::min(minY, atoms.GetYCoor(a));
        maxX = std::max(maxX, atoms.GetXCoor(a));
        maxY = std::max(maxY, atoms.GetYCoor(a));
    }
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        atoms.SetXCoor(a, atoms.GetXCoor(a) - minX);
        atoms.SetYCoor(a, atoms.GetYCoor(a) - minY);
    }
    return {maxX - minX, maxY - minY};
}

// Lays the structures out in rows of four, each in a cell as large as the largest.
void layOutInRows(std::vector<std::unique_ptr<Molecule>>& parts) {
    double cellWidth = 0, cellHeight = 0;
    for (auto& part : parts) {
        const auto [w, h] = normalise(*part);
        cellWidth = std::max(cellWidth, w);
        cellHeight = std::max(cellHeight, h);
    }
    const double gap = 2.0 * core::DefaultBondLength;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const double dx = static_cast<double>(i % 4) * (cellWidth + gap);
        const double dy = static_cast<double>(i / 4) * (cellHeight + gap);
        core::TAtomArray& atoms = parts[i]->atoms();
        for (std::uint32_t a = 1; a <= parts[i]->nAtoms(); ++a) {
            atoms.SetXCoor(a, atoms.GetXCoor(a) + dx);
            atoms.SetYCoor(a, atoms.GetYCoor(a) + dy);
        }
    }
}

// A hydrogen on atom carrier, in the direction round it whose nearest other atom is farthest away
// (ties go to the side away from its neighbours): an alpha carbon between the amine, the carboxyl
// and a side chain has no side away from all three, and a hydrogen put there lay on the nitrogen.
// The amino acid record holds one on every alpha carbon: the heavy atoms alone are fewer than the
// numbers the table names.
void addHydrogen(Molecule& mol, std::uint32_t carrier) {
    mol.DefineConn();
    const core::TAtomArray& atoms = mol.atoms();
    const double cx = atoms.GetXCoor(carrier), cy = atoms.GetYCoor(carrier);
    double ux = 0, uy = 0;
    for (std::uint32_t k = 1; k <= atoms.GetNB(carrier); ++k) {
        const std::uint32_t other = atoms.GetAC(carrier, k);
        const double dx = atoms.GetXCoor(other) - cx, dy = atoms.GetYCoor(other) - cy;
        const double d = std::hypot(dx, dy);
        if (d > 0) {
            ux -= dx / d;
            uy -= dy / d;
        }
    }
    const double away = std::hypot(ux, uy) < 1e-6 ? std::numbers::pi / 2 : std::atan2(uy, ux);
    const double length = 0.8 * (mol.nBonds() > 0 ? mol.AverageBondLength() : core::DefaultBondLength);
    const auto clearance = [&](double angle) {
        const double hx = cx + length * std::cos(angle), hy = cy + length * std::sin(angle);
        double nearest = std::numeric_limits<double>::max();
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
            if (a != carrier) nearest = std::min(nearest, std::hypot(atoms.GetXCoor(a) - hx, atoms.GetYCoor(a) - hy));
        return nearest;
    };
    // Every 5 degrees, from the side away from the neighbours outwards, either way in turn.
    constexpr int kDirections = 72;
    double best = away, bestClearance = clearance(away);
    for (int k = 1; k < kDirections; ++k) {
        const int steps = (k + 1) / 2 * (k % 2 == 1 ? 1 : -1);
        const double angle = away + steps * 2 * std::numbers::pi / kDirections;
        const double c = clearance(angle);
        if (c > bestClearance + 1e-9) best = angle, bestClearance = c;
    }
    const std::uint32_t hydrogen = mol.nAtoms() + 1;
    mol.AddAtom(core::chem::kHydrogen, 0, cx + length * std::cos(best), cy + length * std::sin(best));
    mol.AddBond(static_cast<std::uint16_t>(carrier), static_cast<std::uint16_t>(hydrogen));
}

std::unique_ptr<Molecule> joined(std::vector<std::unique_ptr<Molecule>>& parts) {
    auto whole = std::make_unique<Molecule>();
    for (auto& part : parts)
        if (!whole->AddMoleculeNoScale(*part)) throw std::runtime_error("a template set exceeds the molecule limits");
    whole->DefineConn();
    whole->DetermineFormula();
    return whole;
}

}  // namespace

std::unique_ptr<geometry::TEditedMolecule> templateSet(int n) {
    std::vector<std::unique_ptr<Molecule>> parts;
    for (const char* smiles : kTemplateSets.at(static_cast<std::size_t>(n - 1))) parts.push_back(fromSmiles(smiles));
    layOutInRows(parts);
    return joined(parts);
}

std::unique_ptr<geometry::TEditedMolecule> aminoAcidRecord() {
    std::vector<std::unique_ptr<Molecule>> parts;
    for (const char* smiles : kAminoAcidSmiles) {
        parts.push_back(fromSmiles(smiles));
        // Atom 1 is the nitrogen; its neighbour in the chain is the alpha carbon (2 in every one
        // but proline, whose ring closes on it later).
        addHydrogen(*parts.back(), std::string_view(smiles).starts_with("N1") ? 5 : 2);
    }
    layOutInRows(parts);
    const std::unique_ptr<Molecule> all = joined(parts);

    // Where each part's atoms begin in the joined molecule, and the places the table reserves.
    std::vector<std::uint32_t> first;
    std::uint32_t count = 0;
    for (const auto& part : parts) {
        first.push_back(count);
        count += part->nAtoms();
    }
    std::vector<std::uint32_t> newNumber(count + 1, 0);
    std::vector<bool> taken(count + 1, false);
    for (const editor::AminoAcid& acid : editor::aminoAcids()) {
        const std::size_t i = static_cast<std::size_t>(acid.tag - 1);
        const std::uint32_t nitrogen = first[i] + 1;
        const std::uint32_t oxygen = first[i] + parts[i]->nAtoms() - 1;  // the hydrogen comes last
        if (acid.nitrogen > count || acid.oxygen > count) throw std::runtime_error("too few atoms for the table");
        newNumber[nitrogen] = acid.nitrogen;
        newNumber[oxygen] = acid.oxygen;
        taken[acid.nitrogen] = taken[acid.oxygen] = true;
    }
    std::uint32_t slot = 1;
    for (std::uint32_t a = 1; a <= count; ++a) {
        if (newNumber[a] != 0) continue;
        while (taken[slot]) ++slot;
        newNumber[a] = slot;
        taken[slot] = true;
    }

    auto record = std::make_unique<Molecule>();
    record->atoms().ReDim(count);
    for (std::uint32_t a = 1; a <= count; ++a) record->atoms().PutData(newNumber[a], all->atoms().GetData(a));
    record->bonds().ReDim(all->nBonds());
    for (std::uint32_t b = 1; b <= all->nBonds(); ++b) {
        core::TSingleBond bond = all->bonds().GetData(b);
        bond.AT[0] = static_cast<std::uint16_t>(newNumber[bond.AT[0]]);
        bond.AT[1] = static_cast<std::uint16_t>(newNumber[bond.AT[1]]);
        record->bonds().PutData(b, bond);
    }
    record->DefineConn();
    record->DetermineFormula();
    if (!editor::aminoAcidRecordUsable(*record)) throw std::runtime_error("the amino acid record does not match its table");
    return record;
}

std::vector<std::byte> templateFileBytes() {
    platform::MemoryStream out;
    for (int n = 1; n <= editor::kTemplateSetRecords; ++n) templateSet(n)->SaveToStream(out);
    aminoAcidRecord()->SaveToStream(out);
    return {out.data().begin(), out.data().end()};
}

std::vector<std::pair<std::string, std::unique_ptr<editor::TTextMolecule>>> sampleCustomTemplates() {
    struct Sample {
        const char* file;
        const char* smiles;
        const char* label;
    };
    const Sample samples[] = {
        {"Benzoyl.ttp", "O=C(C)c1ccccc1", "Benzoyl: attach at the methyl"},
        {"Glucopyranose.ttp", "OCC1OC(O)C(O)C(O)C1O", "D-glucopyranose"},
        {"Piperazine.ttp", "C1CNCCN1", "Piperazine"},
    };
    std::vector<std::pair<std::string, std::unique_ptr<editor::TTextMolecule>>> templates;
    for (const Sample& sample : samples) {
        const std::unique_ptr<Molecule> structure = fromSmiles(sample.smiles);
        normalise(*structure);
        auto labelled = std::make_unique<editor::TTextMolecule>();
        labelled->MoleculeCopy(structure.get());
        // At the drawing's top left corner, which the picture's fitting keeps in view.
        labelled->AddText(sample.label, 0, 0);
        templates.emplace_back(sample.file, std::move(labelled));
    }
    return templates;
}

std::vector<std::filesystem::path> writeEditorData(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> written;
    std::filesystem::create_directories(folder);
    const std::filesystem::path templateFile = folder / editor::kTemplateFileName;
    platform::writeFileAtomically(templateFile, templateFileBytes());
    written.push_back(templateFile);
    for (auto& [name, labelled] : sampleCustomTemplates()) {
        platform::MemoryStream out;
        labelled->SaveToStream(out);
        platform::writeFileAtomically(folder / name, out.data());
        written.push_back(folder / name);
    }
    return written;
}

}  // namespace tools
