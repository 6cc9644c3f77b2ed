// A new layout of a drawing another program made keeps every configuration its wedges give, as the
// InChI library reads them. The fixtures were drawn and wedged once by RDKit (Compute2DCoords and
// WedgeMolBonds), which puts a wedge on the middle one of three neighbours drawn in a half-plane:
// read against the neighbours' order round the centre, such a wedge gives the other configuration.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/chem_codes.h"
#include "core/crossings.h"
#include "core/molecule.h"
#include "core/plane_vector.h"
#include "core/ring_polygons.h"
#include "core/wedge_choice.h"
#include "exchange/smiles_reader.h"
#include "geometry/inchi_binding.h"
#include "geometry/layout/fine_redraw.h"
#include "tests/geometry/inchi_library_fixture.h"
#include "tests/geometry/search_test_support.h"

namespace geometry::layout {
namespace {

using RelayoutOfForeignDrawings = testing::InChILibraryTest;

struct Case {
    const char* name;
    const char* key;  // the standard key of the SMILES the drawing was made from (see each table)
};
// In record order. RDKit's drawing of the steroid leaves one of its centres unreadable to the InChI
// library: its key is the one as read, with that centre undefined, which the new layout keeps.
const Case kCases[] = {
    {"a bicyclooctene aminonitrile", "KFNAGAJKVXCGPI-KXUCPTDWSA-N"},
    {"dieldrin", "DFBKLUNHFCTMDC-JMWULLFGSA-N"},
    {"a spiro ether steroid", "AGAOOXPUHADGLZ-SLNIKEOLSA-N"},
    {"a limonoid", "GKFAUBPADHAMOG-CSZZTCCZSA-N"},
};

// Lays out record, which must be the one named name and read with the standard key key, and expects
// the layout to keep that key.
void layOutKeepingTheKey(testing::NamedMolecule& record, const char* name, const char* key,
                         const std::function<void(core::TSimpleMolecule&)>& layOut) {
    ASSERT_EQ(record.name, name);
    core::TSimpleMolecule& mol = *record.mol;
    mol.DefineConn();
    ASSERT_EQ(MoleculeToInChIKey(mol, false), key) << "as read";
    layOut(mol);
    mol.DefineConn();
    EXPECT_EQ(MoleculeToInChIKey(mol, false), key);
}

// Both layouts, and the rule layout with hydrogens set aside, read a centre as the library does.
struct Layout {
    const char* name;
    void (*layOut)(core::TSimpleMolecule&);
};
const Layout kLayouts[] = {
    {"the whole-molecule layout", [](core::TSimpleMolecule& mol) { FineRedrawMolecule(mol); }},
    {"the rule layout", [](core::TSimpleMolecule& mol) { mol.RedrawMolecule(); }},
};

TEST_F(RelayoutOfForeignDrawings, KeepTheCompound) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        auto drawings = testing::loadSdFile(TEST_DATA "/drawn_by_rdkit.sdf");
        ASSERT_EQ(drawings.size(), std::size(kCases));
        for (std::size_t i = 0; i < drawings.size(); ++i) {
            SCOPED_TRACE(kCases[i].name);
            ASSERT_EQ(drawings[i].name, kCases[i].name);
            core::TSimpleMolecule& mol = *drawings[i].mol;
            mol.DefineConn();
            layout.layOut(mol);
            mol.DefineConn();
            EXPECT_EQ(MoleculeToInChIKey(mol, false), kCases[i].key);
        }
    }
}

TEST_F(RelayoutOfForeignDrawings, WedgesMovedToClearBondsKeepTheirConfiguration) {
    for (auto& drawing : testing::loadSdFile(TEST_DATA "/drawn_by_rdkit.sdf")) {
        SCOPED_TRACE(drawing.name);
        core::TSimpleMolecule& mol = *drawing.mol;
        mol.DefineConn();
        const std::string asRead = MoleculeToInChIKey(mol, false);
        EXPECT_TRUE(core::moveUnclearWedges(mol)) << "each drawing has a wedge to a middle neighbour";
        mol.DefineConn();
        EXPECT_EQ(MoleculeToInChIKey(mol, false), asRead);
    }
}

// RDKit drew each of these with one centre the InChI library reads no configuration from (its key
// as read has that centre undefined): a wedge between two neighbours drawn within a few degrees of
// a straight line or of one ray, and a wedge on a centre of four neighbours drawn nearly flat. Our
// own reading of the wedge gives each a configuration, which the new layout used to draw clearly:
// the key changed. The new layout of the cage draws two plain neighbours of another centre on nearly
// one ray, which must keep its configuration all the same.
TEST_F(RelayoutOfForeignDrawings, CentresTheDrawingLeavesOpenStayOpen) {
    const Case cases[] = {
        {"artemisinin, a wedge on a flat four-neighbour centre", "BLUAFEHZUWYNDE-DWIPZSBTSA-N"},
        {"quinine, a wedge between two neighbours in line", "LOUPRKONTZGTKE-WZBLMQSHSA-N"},
        {"a bromobenzyl cyclic disulfide peptide, two plain neighbours on one ray", "MBCMTGDEFSGADZ-ISSXUCTQSA-N"},
        {"a tetrodotoxin cage, neighbours a new layout draws on one ray", "CQVRRJZSVJOJCH-FRZGTONOSA-N"},
    };
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        auto drawings = testing::loadSdFile(TEST_DATA "/drawn_by_rdkit_open.sdf");
        ASSERT_EQ(drawings.size(), std::size(cases));
        for (std::size_t i = 0; i < drawings.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            ASSERT_EQ(drawings[i].name, cases[i].name);
            core::TSimpleMolecule& mol = *drawings[i].mol;
            mol.DefineConn();
            const std::string asRead = MoleculeToInChIKey(mol, false);
            ASSERT_NE(asRead, cases[i].key) << "the drawing leaves a centre open";
            layout.layOut(mol);
            mol.DefineConn();
            EXPECT_EQ(MoleculeToInChIKey(mol, false), asRead);
        }
    }
}

// A chlorin whose meso glyoxylate crowds its neighbours: the template drawing has that group over
// a ring bond, and the rule layout, with no crossing, had turned the ring units into the macrocycle,
// two of its double bonds reading the other way. Units turned inward weigh as crossings, and the
// template's drawing, with the glyoxylate's one crossing, is taken.
TEST_F(RelayoutOfForeignDrawings, APorphyrinoidKeepsItsUnitsOutsideItsMacrocycle) {
    auto drawings = testing::loadSdFile(TEST_DATA "/drawn_by_rdkit_chlorin.sdf");
    ASSERT_EQ(drawings.size(), 1u);
    layOutKeepingTheKey(drawings[0], "a chlorin phytyl ester", "DRKAYVCBKJFBLX-OPZRGLPYSA-N",
                        [](core::TSimpleMolecule& mol) { FineRedrawMolecule(mol); });
    core::TSimpleMolecule& mol = *drawings[0].mol;
    EXPECT_LE(core::CountCrossings(mol, false, mol.AverageBondLength() / 6), 1);
}

// Records that name every hydrogen, in 3-D as a conformer generator writes them: the hydrogens made
// nearly every ring atom four-connected, and the rings came out folded onto one another.
TEST_F(RelayoutOfForeignDrawings, RecordsWithEveryHydrogenComeOutClean) {
    const Case cases[] = {
        {"a kinase inhibitor", "ATUZXWVYAJNCKD-AWPPVZKDSA-N"},
        {"beta-D-glucose", "WQZGKKKJIJFFOK-VFUOTHLCSA-N"},
    };
    auto records = testing::loadSdFile(TEST_DATA "/every_hydrogen_3d.sdf");
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        core::TSimpleMolecule& mol = *records[i].mol;
        mol.DefineConn();
        const std::uint32_t atoms = mol.nAtoms();
        FineRedrawMolecule(mol);
        mol.DefineConn();
        ASSERT_EQ(mol.nAtoms(), atoms);
        EXPECT_EQ(MoleculeToInChIKey(mol, false), cases[i].key);
        const double mean = mol.AverageBondLength();
        EXPECT_EQ(core::CountCrossings(mol, false, mean / 6), 0);
        for (std::uint32_t a = 1; a <= atoms; ++a)
            for (std::uint32_t b = a + 1; b <= atoms; ++b)
                EXPECT_GE(mol.interatomicDistance(a, b), mean / 2) << "atoms " << a << " and " << b;
    }
}

// The rule layout alone (the editor's redraw of a fragment) sets the hydrogens drawn as atoms aside
// as the whole-molecule layout does: laid out with the rest, they crossed bonds in the two kinase
// inhibitors (3-D records from a docking set). A hydrogen that alone gives a double bond its
// configuration, or carries a centre's wedges, keeps them; one beside a double bond's other
// substituent (the crotyl group's) stays on the other side of the bond.
TEST_F(RelayoutOfForeignDrawings, RuleLayoutOfRecordsWithEveryHydrogenComesOutClean) {
    const Case cases[] = {
        {"a nitrosopyrimidine kinase inhibitor", "DGWXOLHKVGDQLN-UHFFFAOYSA-N"},
        {"a kinase inhibitor", "ATUZXWVYAJNCKD-AWPPVZKDSA-N"},
        {"an imine whose NH gives its configuration", "MPAYEWNVIPXRDP-NSCUHMNNSA-N"},
        {"trans-decalin wedged at its hydrogens", "NNBZCPXTIHJBJL-AOOOYVTPSA-N"},
        {"a crotyl xanthine drawn with every hydrogen", "UFEBCZQYCHFGTD-SNAWJCMRSA-N"},
        {"lactonitrile wedged at its hydrogen", "WOFDVDFSGLBFAC-GSVOUGTGSA-N"},
        {"2-phenylpyrrolidine wedged at its hydrogen", "JUTDHSGANMHVIC-SNVBAGLBSA-N"},
    };
    auto records = testing::loadSdFile(TEST_DATA "/every_hydrogen_rule_layout.sdf");
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        layOutKeepingTheKey(records[i], cases[i].name, cases[i].key, [](core::TSimpleMolecule& mol) { mol.RedrawMolecule(); });
        core::TSimpleMolecule& mol = *records[i].mol;
        const double mean = mol.AverageBondLength();
        EXPECT_EQ(core::CountCrossings(mol, false, 0), 0);
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
            for (std::uint32_t b = a + 1; b <= mol.nAtoms(); ++b)
                EXPECT_GE(mol.interatomicDistance(a, b), mean / 2) << "atoms " << a << " and " << b;
    }
}

// Records of a docking set with every hydrogen (a cyclohexylmethoxy pyrimidine, a piperidine with a
// wedged centre, a piperidinium): each ring atom's hydrogens were put back in the gap between its
// bonds with the fewest atoms about, which was often the inside of its own ring, where a hydrogen
// reads as a bond across the ring. Both layouts put them outside the ring, and keep the key.
TEST_F(RelayoutOfForeignDrawings, HydrogensOfRingAtomsStayOutOfTheirRings) {
    struct RingCase {
        const char* name;
        const char* key;
        std::vector<std::vector<std::uint32_t>> rings;  // the atoms of each ring
    };
    const RingCase cases[] = {
        {"a cyclohexylmethoxy pyrimidine", "DGWXOLHKVGDQLN-UHFFFAOYSA-N", {{1, 2, 3, 4, 5, 6}, {9, 10, 11, 12, 13, 14}}},
        {"a piperidine carboxamide",
         "ATUZXWVYAJNCKD-AWPPVZKDSA-N",
         {{3, 4, 5, 6, 7}, {10, 11, 12, 13, 14, 15}, {16, 17, 18, 19, 20, 21}, {9, 10, 11, 28, 29}}},
        {"a piperidinium flavone",
         "GOWOIXBMOFKIQJ-YVLHZVERSA-O",
         {{2, 3, 4, 5, 6, 30}, {7, 8, 9, 10, 11, 12}, {11, 12, 13, 14, 26}, {16, 17, 18, 19, 20, 21}}},
    };
    const std::pair<const char*, std::function<void(core::TSimpleMolecule&)>> layouts[] = {
        {"whole-molecule layout", [](core::TSimpleMolecule& mol) { FineRedrawMolecule(mol); }},
        {"rule layout", [](core::TSimpleMolecule& mol) { mol.RedrawMolecule(); }},
    };
    for (const auto& [layoutName, layOut] : layouts) {
        SCOPED_TRACE(layoutName);
        auto records = testing::loadSdFile(TEST_DATA "/ring_hydrogens.sdf");
        ASSERT_EQ(records.size(), std::size(cases));
        for (std::size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            layOutKeepingTheKey(records[i], cases[i].name, cases[i].key, layOut);
            const core::TSimpleMolecule& mol = *records[i].mol;
            // The rings are drawn as convex polygons: a hydrogen inside one is on the inner side of
            // every edge of the ring's hull.
            for (const auto& ring : cases[i].rings) {
                std::vector<core::PlaneVector> corners;
                for (const std::uint32_t a : ring) corners.push_back(core::atomPosition(mol.atoms(), a));
                const std::vector<core::PlaneVector> hull = core::convexHull(corners);
                ASSERT_EQ(hull.size(), ring.size());
                for (std::uint32_t h = 1; h <= mol.nAtoms(); ++h) {
                    if (mol.atoms().GetPeriodicPosition(h) != core::chem::kHydrogen) continue;
                    const core::PlaneVector p = core::atomPosition(mol.atoms(), h);
                    bool inside = true;
                    for (std::size_t k = 0; k < hull.size(); ++k)
                        inside = inside && core::cross(hull[(k + 1) % hull.size()] - hull[k], p - hull[k]) > 0;
                    EXPECT_FALSE(inside) << "hydrogen " << h << " inside the ring of atom " << ring.front();
                }
            }
        }
    }
}

// A 3-D record laid out anew is a drawing in the plane: a z kept beside the new x and y would be
// read by other programs as a shape in space, with centres the wedges contradict. Both layouts, the
// whole-molecule one and the rule layout the editor calls, leave every atom at z 0, and the key.
TEST_F(RelayoutOfForeignDrawings, ThreeDimensionalRecordsLaidOutAnewAreFlat) {
    const std::function<void(core::TSimpleMolecule&)> layouts[] = {
        [](core::TSimpleMolecule& mol) { FineRedrawMolecule(mol); },
        [](core::TSimpleMolecule& mol) { mol.RedrawMolecule(); },
    };
    for (const auto& layOut : layouts) {
        for (auto& record : testing::loadSdFile(TEST_DATA "/every_hydrogen_3d.sdf")) {
            SCOPED_TRACE(record.name);
            core::TSimpleMolecule& mol = *record.mol;
            mol.DefineConn();
            const std::string key = MoleculeToInChIKey(mol, false);
            bool deep = false;
            for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) deep = deep || mol.atoms().GetZCoor(a) != 0;
            ASSERT_TRUE(deep);
            layOut(mol);
            mol.DefineConn();
            for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) EXPECT_EQ(mol.atoms().GetZCoor(a), 0) << "atom " << a;
            EXPECT_EQ(MoleculeToInChIKey(mol, false), key);
        }
    }
}

// A polycycle written with every hydrogen, the same without them, and the standard key of both.
struct Polycycle {
    const char* name;
    const char* withHydrogens;
    const char* without;
    const char* key;
};

enum class Layouts { Both, WholeOnly };

// Each layout (or the whole-molecule one alone) of each polycycle with every hydrogen beside its
// drawing without them: the hydrogens add no crossing, no two atoms cover each other's labels, the
// key is kept, and no hydrogen stands inside a ring but, where counted is Mendable, those of atoms
// the rings enclose.
void expectHydrogensReadAsWithout(std::span<const Polycycle> cases, core::InsideRings counted, Layouts checked = Layouts::Both) {
    const std::pair<const char*, std::function<void(core::TSimpleMolecule&)>> both[] = {
        {"whole-molecule layout", [](core::TSimpleMolecule& mol) { FineRedrawMolecule(mol); }},
        {"rule layout", [](core::TSimpleMolecule& mol) { mol.RedrawMolecule(); }},
    };
    const auto layouts = std::span(both).first(checked == Layouts::Both ? 2 : 1);
    auto laidOut = [](const char* smiles, const std::function<void(core::TSimpleMolecule&)>& layOut) {
        auto mol = std::make_unique<core::TSimpleMolecule>();
        std::string problem;
        EXPECT_TRUE(exchange::ReadSmiles(smiles, *mol, false, &problem)) << problem;
        mol->DefineConn();
        layOut(*mol);
        mol->DefineConn();
        return mol;
    };
    for (const auto& [layoutName, layOut] : layouts)
        for (const Polycycle& c : cases) {
            SCOPED_TRACE(std::string(layoutName) + ", " + c.name);
            const auto drawing = laidOut(c.withHydrogens, layOut);
            const auto bare = laidOut(c.without, layOut);
            EXPECT_EQ(core::hydrogensInsideRings(*drawing, counted), 0);
            EXPECT_LE(core::CountCrossings(*drawing, false, 0), core::CountCrossings(*bare, false, 0));
            const double third = drawing->AverageBondLength() / 3;
            for (std::uint32_t a = 1; a <= drawing->nAtoms(); ++a)
                for (std::uint32_t b = a + 1; b <= drawing->nAtoms(); ++b)
                    EXPECT_GE(drawing->interatomicDistance(a, b), third) << "atoms " << a << " and " << b;
            EXPECT_EQ(MoleculeToInChIKey(*drawing, false), c.key);
        }
}

// Polycyclic natural products written with every hydrogen: the hydrogens of a crowded ring system
// crossed the bonds of neighbouring groups, and the rule layout kept its drawing with methyl
// hydrogens inside the rings. In both layouts no hydrogen stands inside a ring, the hydrogens add no
// crossing to the drawing of the same molecule without them, no two atoms cover each other's labels,
// and the key is kept.
TEST_F(RelayoutOfForeignDrawings, PolycyclesWithEveryHydrogenReadAsWithout) {
    const Polycycle cases[] = {
        {"diosgenin, a spiroketal sapogenin",
         "C([C@]1([H])C([H])([H])C([H])([H])[C@@]2([C@](C([H])([H])[H])([H])[C@@]3([H])[C@@]([H])(O2)C([H])([H])[C@]2([H])[C@]3("
         "C("
         "[H])([H])[H])C([H])([H])C([H])([H])[C@@]3([H])[C@@]2([H])C([H])([H])C([H])=C2[C@]3(C([H])([H])[H])C([H])([H])C([H])([H]"
         ")["
         "C@@](O[H])([H])C2([H])[H])OC1([H])[H])([H])([H])[H]",
         "C[C@@H]1CC[C@@]2([C@H]([C@H]3[C@@H](O2)C[C@@H]4[C@@]3(CC[C@H]5[C@H]4CC=C6[C@@]5(CC[C@@H](C6)O)C)C)C)OC1",
         "WQLVFSAGQJTQCK-VKROHFNGSA-N"},
        {"an abietane resin acid",
         "C(C(C([H])([H])[H])(C1=C([H])C2=C([H])C([H])([H])[C@]3([H])[C@@](C([H])([H])[H])(C([H])([H])C([H])([H])C([H])([H])"
         "[C@@]3(C([H])([H])[H])C(=O)O[H])[C@@]2([H])C([H])([H])C1([H])[H])[H])([H])([H])[H]",
         "CC(C)C1=CC2=CC[C@@H]3[C@@](C)(CCC[C@@]3(C)C(=O)O)[C@H]2CC1", "RSWGJHLUYNHPMX-KVPLUYHFSA-N"},
        // A hydrogen turned alone out of a crossing went onto the other hydrogen at its atom.
        {"dehydroepiandrosterone",
         "C1([H])([H])[C@@](O[H])([H])C([H])([H])C2=C([H])C([H])([H])[C@@]3([H])[C@@]4([H])[C@](C([H])([H])[H])(C([H])(["
         "H])C([H])([H])[C@]3([H])[C@@]2(C([H])([H])[H])C1([H])[H])C(=O)C([H])([H])C4([H])[H]",
         "C1[C@H](O)CC2=CC[C@H]3[C@H]4[C@](C)(CC[C@@H]3[C@@]2(C)C1)C(=O)CC4", "FMGSKLZLMKYGDP-USOAJAOKSA-N"},
        // The methyls' hydrogens in its crowded bay crossed the bonds beside them at any turn; drawn
        // shorter, they stand clear.
        {"a forskolin-type labdane",
         "C([C@@]12C([H])([H])C([H])([H])[C@](O[H])([H])C(C([H])([H])[H])(C([H])([H])[H])[C@@]1([H])[C@](O[H])([H])[C@@](O"
         "[H])([H])[C@]1(C([H])([H])[H])O[C@@](C([H])([H])[H])(C(=C([H])[H])[H])C([H])([H])C(=O)[C@]21O[H])([H])([H])[H]",
         "C[C@@]12CC[C@@H](O)C(C)(C)[C@H]1[C@@H](O)[C@H](O)[C@]1(C)O[C@@](C)(C=C)CC(=O)[C@]21O", "MZENSVUAWLVOOL-WJMXJCMUSA-N"},
        // The angular methyls' hydrogens beside the 11-hydroxyl crossed a bond at every turn, fan and
        // length the group turns try; one alone, in any direction and shorter, stands clear.
        {"cortisol, an 11-hydroxy steroid",
         "C([C@]12C([H])([H])C([H])([H])C(=O)C([H])=C1C([H])([H])C([H])([H])[C@]1([H])[C@]2([H])[C@](O[H])([H])C([H])([H])[C@@]2("
         "C([H])([H])[H])[C@@]1([H])C([H])([H])C([H])([H])[C@@]2(C(=O)C(O[H])([H])[H])O[H])([H])([H])[H]",
         "C[C@]12CCC(=O)C=C1CC[C@@H]1[C@@H]2[C@@H](O)C[C@@]2(C)[C@H]1CC[C@@]2(C(=O)CO)O", "JYGXADMDTFJGBT-VWUMJDOOSA-N"},
        // A ring hydrogen beside the 18-methyl and the 19-hydroxymethyl of the rule layout's steroid
        // found no place 20 degrees clear of its neighbours' bonds that crossed none.
        {"ouabain, a cardiac glycoside",
         "C([C@]1([H])[C@](O[H])([H])[C@@](O[H])([H])[C@](O[H])([H])[C@@](O[C@@]2([H])C([H])([H])[C@]3([H])C([H])([H])C([H])(["
         "H])[C@]4([H])[C@@]([H])([C@@]3(C(O[H])([H])[H])C([H])([H])[C@]2(O[H])[H])[C@](O[H])([H])C([H])([H])[C@@]2(C([H])([H])["
         "H])[C@]4(O[H])C([H])([H])C([H])([H])[C@@]2(C2=C([H])C(=O)OC2([H])[H])[H])([H])O1)([H])([H])[H]",
         "C[C@@H]1[C@@H](O)[C@H](O)[C@@H](O)[C@H](O[C@H]2C[C@@H]3CC[C@@H]4[C@@H]([C@@]3(CO)C[C@H]2O)[C@@H](O)C[C@@]2(C)[C@]4(O)"
         "CC["
         "C@@H]2C2=CC(=O)OC2)O1",
         "UMCBOQCQKHKKFS-WHQSNYLUSA-N"},
        // No polycycle, but the same fault: a phenyl with its hydrogens was turned across the other
        // aryl to take one hydrogen out of a ring.
        {"a dianilinopyrazolopyrimidine",
         "Clc1c([H])c([H])c([H])c(N(c2nn([H])c3nc([H])nc(N(c4c([H])c([H])c([H])c([H])c4[H])[H])c23)[H])c1[H]",
         "Clc1cccc(Nc2n[nH]c3ncnc(Nc4ccccc4)c23)c1", "XCZCKVIRXXMKJC-UHFFFAOYSA-N"},
    };
    expectHydrogensReadAsWithout(cases, core::InsideRings::All);
}

// Cages and macrocycles written with every hydrogen: an inner bridge drawn inside the outline, or a
// group drawn inside a macrocycle, has no place for its hydrogens outside the rings, and they crossed
// the ring bonds (camphor in the whole layout, the cedrane and erythromycin in both); the rule layout
// kept its own crossed drawing of paclitaxel, for the drawing with the hydrogens set aside had
// hydrogens of such atoms inside rings. Those are drawn short inside, across no bond.
TEST_F(RelayoutOfForeignDrawings, CagesAndMacrocyclesWithEveryHydrogenCrossNoBond) {
    const Polycycle cases[] = {
        {"camphor", "C(C1(C([H])([H])[H])[C@]2([H])C([H])([H])C([H])([H])[C@@]1(C([H])([H])[H])C(=O)C2([H])[H])([H])([H])[H]",
         "CC1(C)[C@@H]2CC[C@@]1(C)C(=O)C2", "DSSYKIVIOFKYAU-XCBNKYQSSA-N"},
        // A ring atom of the cage whose hydrogens crossed the front bonds at every place outside the
        // smallest rings: the outline they cross is not one of them.
        {"a cedrane-like tricycle",
         "C([C@]1([H])C([H])([H])C([H])([H])[C@@]23C([H])([H])[C@]1([H])C([H])([H])[C@]2([H])C3(C([H])([H])[H])C([H])([H])[H])(["
         "H])([H])[H]",
         "C[C@@H]1CC[C@@]23C[C@@H]1C[C@@H]2C3(C)C", "JRFONXMZKFSKMC-DTHBNOIPSA-N"},
        {"erythromycin",
         "C(C([C@]1([H])[C@@](C([H])([H])[H])(O[H])[C@@](O[H])([H])[C@](C([H])([H])[H])([H])C(=O)[C@@](C([H])([H])[H])([H])C(["
         "H])([H])[C@@](C([H])([H])[H])(O[H])[C@@](O[C@@]2([H])[C@@](O[H])([H])[C@](N(C([H])([H])[H])C([H])([H])[H])([H])C([H])(["
         "H])[C@](C([H])([H])[H])([H])O2)([H])[C@](C([H])([H])[H])([H])[C@@](O[C@@]2([H])C([H])([H])[C@@](C([H])([H])[H])(OC(["
         "H])([H])[H])[C@](O[H])([H])[C@@](C([H])([H])[H])([H])O2)([H])[C@](C([H])([H])[H])([H])C(=O)O1)([H])[H])([H])([H])[H]",
         "CC[C@@H]1[C@@](C)(O)[C@H](O)[C@@H](C)C(=O)[C@H](C)C[C@@](C)(O)[C@H](O[C@H]2[C@H](O)[C@@H](N(C)C)C[C@@H](C)O2)[C@@H](C)["
         "C@H](O[C@H]2C[C@@](C)(OC)[C@@H](O)[C@H](C)O2)[C@@H](C)C(=O)O1",
         "ULGZDMOVFRHVEP-RWJQBGPGSA-N"},
        {"paclitaxel",
         "c1([H])c(C(N([C@@](c2c([H])c([H])c([H])c([H])c2[H])([C@@](O[H])(C(=O)O[C@@]2([H])C([H])([H])[C@@]3(O[H])[C@](OC(c4c(["
         "H])c([H])c([H])c([H])c4[H])=O)([H])[C@]4([H])[C@@](C([H])([H])[H])([C@](O[H])([H])C([H])([H])[C@@]5([H])OC([H])([H])"
         "[C@]54OC(C([H])([H])[H])=O)C(=O)[C@@](OC(C([H])([H])[H])=O)([H])C(=C2C([H])([H])[H])C3(C([H])([H])[H])C([H])([H])["
         "H])[H])[H])[H])=O)c([H])c([H])c([H])c1[H]",
         "c1c(C(N[C@@H](c2ccccc2)[C@@H](O)C(=O)O[C@H]2C[C@@]3(O)[C@@H](OC(c4ccccc4)=O)[C@@H]4[C@@](C)([C@@H](O)C[C@H]5OC[C@]"
         "54OC(C)=O)C(=O)[C@H](OC(C)=O)C(=C2C)C3(C)C)=O)cccc1",
         "RCINICONZNJXQF-YUKVPPSFSA-N"},
    };
    expectHydrogensReadAsWithout(cases, core::InsideRings::Mendable);
}

// A ring atom beside the bridging nitrogen of morphine, drawn by the whole-molecule layout inside the
// cage's outline: its hydrogens have no way out of the rings, and one crossed a ring bond at every
// direction at half a bond; a little shorter, it stands clear. (The rule layout's drawing of morphine
// crosses bonds of its own.)
TEST_F(RelayoutOfForeignDrawings, WholeLayoutDrawsAnEnclosedHydrogenShorterRatherThanAcrossABond) {
    const Polycycle cases[] = {
        {"morphine",
         "C1([H])=C([H])[C@@](O[H])([H])[C@]2([H])Oc3c4c(c([H])c([H])c3O[H])C([H])([H])[C@]3([H])[C@@]1([H])[C@]24C([H])([H])C(["
         "H])([H])N3C([H])([H])[H]",
         "C1=C[C@H](O)[C@@H]2Oc3c4c(ccc3O)C[C@@H]3[C@H]1[C@]24CCN3C", "BQJCRHHNABKAKU-KBQPJGBKSA-N"},
    };
    expectHydrogensReadAsWithout(cases, core::InsideRings::Mendable, Layouts::WholeOnly);
}

// The rules drew a pinane skeleton, laid out with the hydrogens set aside, with its bridge across
// the ring, where the same molecule without them, laid out once more from its first drawing, crosses
// nothing: the skeleton too is laid out again from its first drawing where that crosses bonds. Its
// bridge stands close to the ring atom across it, as in the drawing without hydrogens.
TEST_F(RelayoutOfForeignDrawings, RuleLayoutDrawsAPinaneSkeletonAsWithoutHydrogens) {
    auto laidOut = [](const char* smiles) {
        auto mol = std::make_unique<core::TSimpleMolecule>();
        std::string problem;
        EXPECT_TRUE(exchange::ReadSmiles(smiles, *mol, false, &problem)) << problem;
        mol->DefineConn();
        mol->RedrawMolecule();
        mol->DefineConn();
        return mol;
    };
    const auto drawing =
        laidOut("C(C1=C([H])C([H])([H])[C@]2([H])C([H])([H])[C@@]1([H])C2(C([H])([H])[H])C([H])([H])[H])([H])([H])[H]");
    const auto bare = laidOut("CC1=CC[C@@H]2C[C@H]1C2(C)C");
    EXPECT_EQ(core::CountCrossings(*drawing, false, 0), core::CountCrossings(*bare, false, 0));
    EXPECT_EQ(core::hydrogensInsideRings(*drawing, core::InsideRings::Mendable), 0);
    EXPECT_EQ(MoleculeToInChIKey(*drawing, false), "GRWFGVWFFZKLTI-RKDXNWHRSA-N");
}

}  // namespace
}  // namespace geometry::layout
