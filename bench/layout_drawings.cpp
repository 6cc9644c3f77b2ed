// Prints the whole-molecule layout of every SMILES line of a file exactly (coordinates as hexadecimal
// floating point, bond types and wedges), so that a change meant to keep every drawing can be
// checked by comparing the output of the old and the new program. Each molecule gets a reproducible
// generator, as the programs give it, both as the benchmark lays it out (read without layout,
// coordinates wiped, FineRedrawMolecule) and as the SMILES reader does (ReadSmiles with layout).
// With --keys each drawing is printed as its
// standard InChIKey instead, read from the coordinates and wedges: a change that moves atoms may be
// checked to keep every stereo centre and double bond as drawn. With --rule the rule layout alone
// (RedrawMolecule) is printed in place of both routes, which the whole-molecule layout falls back to
// and starts from. It starts from the reader's drawing, so a stereo SMILES keeps what its wedges and
// double bonds say. With --fragment the editor's Redraw Fragment is printed instead, the rule layout
// of the reader's drawing that also keeps the sides of large rings' double bonds:
//
//     layout_drawings [--keys] [--rule | --fragment] FILE.smi > drawings.txt
#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "core/molecule.h"
#include "editor/layout_calls.h"
#include "exchange/smiles_reader.h"
#include "geometry/inchi_binding.h"
#include "geometry/layout/fine_redraw.h"
#include "platform/random.h"

namespace {

bool keysOnly = false;
bool ruleOnly = false;
bool fragmentRedraw = false;

void print(int line, const char* route, const core::TSimpleMolecule& mol) {
    std::printf("%d %s", line, route);
    if (keysOnly) {
        std::printf(" %s\n", geometry::MoleculeToInChIKey(mol, false).c_str());
        return;
    }
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) std::printf(" %a,%a", mol.atoms().GetXCoor(a), mol.atoms().GetYCoor(a));
    std::printf(" |");
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        std::printf(" %u-%u:%u/%u", mol.bonds().GetAtomNumber(b, 1), mol.bonds().GetAtomNumber(b, 2), mol.bonds().GetBondType(b),
                    mol.bonds().GetStereo(b));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    for (; arg < argc - 1; ++arg) {
        const std::string option = argv[arg];
        if (option == "--keys") keysOnly = true;
        else if (option == "--rule") ruleOnly = true;
        else if (option == "--fragment") fragmentRedraw = true;
        else break;
    }
    if (arg != argc - 1) {
        std::fprintf(stderr, "usage: layout_drawings [--keys] [--rule | --fragment] FILE.smi\n");
        return 2;
    }
    geometry::installInChIBinding();
    geometry::LoadInChILibrary();
    std::ifstream file(argv[argc - 1]);
    // One set of work lists for every layout, as a caller of many layouts keeps: the drawings must
    // not depend on what an earlier layout left in them.
    core::RuleLayoutWork rules;
    int line = 0;
    for (std::string text; std::getline(file, text);) {
        ++line;
        try {
            core::TSimpleMolecule mol;
            if (!exchange::ReadSmiles(text, mol, false, rules) || mol.nAtoms() == 0) continue;
            if (fragmentRedraw) {
                mol.DefineConn();
                mol.DetermineFormula();
                const core::TListar& numbers = rules.numbersUpTo(std::max(mol.nAtoms(), mol.nBonds()));
                editor::layout::redraw(mol, numbers, numbers, static_cast<int>(mol.nAtoms()), static_cast<int>(mol.nBonds()), 1,
                                       0, core::kRedrawInPlace, mol.FIOPT7);
                print(line, "fragment", mol);
                continue;
            }
            if (ruleOnly) {
                // From the reader's drawing: its wedges and double bonds are what the layout keeps.
                mol.RedrawMolecule(rules);
                print(line, "rule", mol);
                continue;
            }
            for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
                mol.atoms().SetXCoor(a, 0);
                mol.atoms().SetYCoor(a, 0);
            }
            platform::RandomGenerator random = platform::RandomGenerator::reproducible();
            geometry::layout::FineRedrawMolecule(mol, random, rules);
            print(line, "fine", mol);
            core::TSimpleMolecule read;
            if (exchange::ReadSmiles(text, read, true, rules)) print(line, "read", read);
        } catch (const std::exception& e) {
            std::printf("%d error %s\n", line, e.what());
        }
    }
    return 0;
}
