// The editor's Redraw Fragment, judged from outside by the standard InChIKey of the drawing before
// and after: the rule layout of a whole fragment as it stands keeps what the drawing gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/molecule.h"
#include "core/redraw_modes.h"
#include "core/virt_array.h"
#include "editor/layout_calls.h"
#include "exchange/smiles_reader.h"
#include "tests/geometry/inchi_library_fixture.h"

namespace editor::layout {
namespace {

using RedrawFragment = geometry::testing::InChILibraryTest;

std::string keyOf(core::TSimpleMolecule& mol) {
    mol.DefineConn();
    mol.DetermineFormula();
    return mol.calculateInChIKey();
}

// Every atom and bond listed, in place, as the command lists the fragment at the clicked atom.
void redrawWhole(core::TSimpleMolecule& mol) {
    const std::uint32_t count = std::max(mol.nAtoms(), mol.nBonds());
    core::TListar numbers;
    numbers.ReDim(count);
    for (std::uint32_t k = 1; k <= count; ++k) numbers.PutData(k, static_cast<std::uint16_t>(k));
    redraw(mol, numbers, numbers, static_cast<int>(mol.nAtoms()), static_cast<int>(mol.nBonds()), 1, 0, core::kRedrawInPlace,
           mol.FIOPT7);
}

// The rules draw a large ring as a regular polygon, every double bond in it cis: a trans
// cyclododecene, a hexaene lactone whose ring centres the new ring turns with it, and a
// tetrahydrofuran fused over two bonds of a 12-membered ring next to its double bond's end.
TEST_F(RedrawFragment, KeepsTheSidesOfALargeRingsDoubleBonds) {
    struct Case {
        const char* smiles;
        const char* key;  // Open Babel's standard key of the SMILES
    };
    const Case cases[] = {
        {"C1CCCCCCC/C=C/CCC1", "AVHHUCROZGSCGZ-OWOJBTEDSA-N"},
        {"C[C@@H]1C/C=C/C=C/C=C/C=C/C=C/C=C/[C@H](O)C[C@@H](O)C[C@@H](O)CC(=O)O1", "VXMFFSLAAREECF-RSUXLYGASA-N"},
        {"C1CCC/C=C2/CC(CO2)CCCC1", "UEUBFBMTJVOJSA-LCYFTJDESA-N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smiles);
        core::TSimpleMolecule mol;
        std::string problem;
        ASSERT_TRUE(exchange::ReadSmiles(c.smiles, mol, true, &problem)) << problem;
        ASSERT_EQ(keyOf(mol), c.key) << "as read";
        redrawWhole(mol);
        EXPECT_EQ(keyOf(mol), c.key);
    }
}

}  // namespace
}  // namespace editor::layout
