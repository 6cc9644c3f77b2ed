#include "geometry/layout/fine_redraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/chem_codes.h"
#include "core/crossings.h"
#include "core/plane_vector.h"
#include "exchange/inchi_reader.h"
#include "exchange/smiles_reader.h"
#include "geometry/layout/redraw_templates.h"
#include "geometry/layout_helpers.h"
#include "platform/errors.h"

namespace geometry::layout {
namespace {

// The reader lays the structure out when drawn is set, as it does for a pasted SMILES.
void readSmiles(const char* smiles, core::TSimpleMolecule& mol, bool drawn = false) {
    std::string problem;
    ASSERT_TRUE(exchange::ReadSmiles(smiles, mol, drawn, &problem)) << problem;
    mol.DefineConn();
}

TEST(FineRedraw, EmptyAndStackedMolecules) {
    core::TSimpleMolecule empty;
    FineRedrawMolecule(empty);
    EXPECT_EQ(empty.nAtoms(), 0u);

    // A bond naming an atom the molecule lacks: the connection table empties the molecule, and the
    // layout has nothing left to read.
    core::TSimpleMolecule broken;
    readSmiles("CC", broken);
    broken.bonds().SetAtomNumber(1, 2, 7);
    FineRedrawMolecule(broken);
    EXPECT_EQ(broken.nAtoms(), 0u);

    // Every atom on one spot: a start from whole-number random coordinates (the same for the same
    // generator), then a layout at the average bond length of that start.
    core::TSimpleMolecule stacked;
    readSmiles("CCO.CN", stacked);
    for (std::uint32_t a = 1; a <= stacked.nAtoms(); ++a) {
        stacked.atoms().SetXCoor(a, 0);
        stacked.atoms().SetYCoor(a, 0);
    }
    core::TSimpleMolecule again;
    again.MoleculeCopy(&stacked);
    platform::RandomGenerator random(5), same(5);
    FineRedrawMolecule(stacked, random);
    FineRedrawMolecule(again, same);
    stacked.DefineConn();
    for (std::uint32_t a = 1; a <= stacked.nAtoms(); ++a) EXPECT_EQ(stacked.atoms().GetXCoor(a), again.atoms().GetXCoor(a));
    EXPECT_GT(stacked.AverageBondLength(), 0.5);
    EXPECT_EQ(CountCrossings(stacked, false, 0.25 * stacked.AverageBondLength()), 0);
}

// Past a few hundred atoms the layout's lists of atoms leave the stack for the heap: a long chain alone
// and with other pieces still comes out with every atom at its own place, each bond near the mean.
TEST(FineRedraw, MoleculesOfHundredsOfAtomsInOneOrSeveralPieces) {
    const std::string chain(300, 'C');
    // An adamantane is drawn from its template first and so renumbered: each atom must go back to
    // its own number.
    const std::string cage = "C1C2CC3CC1CC(C2)C3";
    for (const std::string& smiles : {chain + cage, chain.substr(0, 20) + cage + "." + chain, "O." + chain}) {
        SCOPED_TRACE(smiles.size());
        core::TSimpleMolecule mol;
        readSmiles(smiles.c_str(), mol);
        FineRedrawMolecule(mol);
        mol.DefineConn();
        const double mean = mol.AverageBondLength();
        ASSERT_GT(mean, 0);
        // The cage stands in perspective, its bonds foreshortened and crossing on purpose.
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) EXPECT_NEAR(mol.BondLength(b), mean, 0.4 * mean) << "bond " << b;
        std::vector<core::PlaneVector> points = core::atomPositions(mol.atoms());
        points.erase(points.begin());
        EXPECT_EQ(core::countNearPairs(points, 0.25 * mean, 1000), 0);
    }
}

// A molecule without coordinates starts from random whole numbers, bonds several units long; the
// layout must not depend on that scale (fused rings came out folded onto each other from half the
// starts).
TEST(FineRedraw, StackedFusedRingsComeOutUntangledFromAnyStart) {
    core::TSimpleMolecule read;
    readSmiles("OC(=O)C1=C(C=CC=C1)C2=C3C=CC(=O)C(=C3OC4=C2C=CC(=C4Br)O)Br", read);  // a xanthene dye
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        core::TSimpleMolecule mol;
        mol.MoleculeCopy(&read);
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
            mol.atoms().SetXCoor(a, 0);
            mol.atoms().SetYCoor(a, 0);
        }
        platform::RandomGenerator random(seed);
        FineRedrawMolecule(mol, random);
        mol.DefineConn();
        // No crossing bonds and no two atoms closer than half a bond.
        EXPECT_EQ(CountCrossings(mol, false, mol.AverageBondLength() / 4), 0);
    }
}

// A listed part is turned as it would be alone, every other atom staying where it was; atom numbers
// the molecule lacks are passed over.
TEST(FineRedraw, OrientingAListTurnsItAsItWouldTurnAlone) {
    core::TSimpleMolecule mol, alone;
    readSmiles("c1ccc2ccccc2c1CC(=O)O.CCCCl", mol, true);
    readSmiles("c1ccc2ccccc2c1CC(=O)O", alone);
    mol.AllAboutCycles();
    alone.AllAboutCycles();
    const std::uint32_t partSize = alone.nAtoms(), kRingAtoms = 10;
    // Tilted, so that the turn has something to do.
    const double c = std::cos(1.1), s = std::sin(1.1);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const core::PlaneVector p = core::atomPosition(mol.atoms(), a);
        core::placeAtom(mol.atoms(), a, {c * p.x - s * p.y, s * p.x + c * p.y});
    }
    for (std::uint32_t a = 1; a <= partSize; ++a) core::placeAtom(alone.atoms(), a, core::atomPosition(mol.atoms(), a));
    const std::vector<core::PlaneVector> before = core::atomPositions(mol.atoms());
    std::vector<std::uint32_t> listed{0, mol.nAtoms() + 7};
    for (std::uint32_t a = 1; a <= partSize; ++a) listed.push_back(a);
    OrientFragment(mol, &listed);
    OrientFragment(alone, nullptr);
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    for (std::uint32_t a = 1; a <= partSize; ++a) {
        const core::PlaneVector p = core::atomPosition(mol.atoms(), a);
        EXPECT_EQ(p.x, alone.atoms().GetXCoor(a)) << a;
        EXPECT_EQ(p.y, alone.atoms().GetYCoor(a)) << a;
        if (a <= kRingAtoms)
            left = std::min(left, p.x), right = std::max(right, p.x), bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    }
    EXPECT_GT(right - left, top - bottom);  // the rings stand wide
    EXPECT_NE(core::atomPosition(mol.atoms(), 1).x, before[1].x);
    for (std::uint32_t a = partSize + 1; a <= mol.nAtoms(); ++a) {
        EXPECT_EQ(mol.atoms().GetXCoor(a), before[a].x) << a;
        EXPECT_EQ(mol.atoms().GetYCoor(a), before[a].y) << a;
    }
}

// The orientation as its rule reads, every trial measured on every ring bond: each ring bond as the
// axis (its second atom to the origin), turned to 60 and then to 90 degrees; the width of the mapped
// x, a tenth more for each ring bond that then stands vertical (|dx / dy| < 0.02); the first best
// kept, and applied from the origin of the last trial.
std::vector<core::PlaneVector> orientedByRule(const core::TSimpleMolecule& mol) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bonds;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (core::chem::inRing(mol.bonds().GetCyclic(b)))
            bonds.emplace_back(mol.bonds().GetAtomNumber(b, 1), mol.bonds().GetAtomNumber(b, 2));
    const std::vector<core::PlaneVector> at = core::atomPositions(mol.atoms());
    struct Map {
        double x0, y0, c, s;
    };
    auto mapOf = [&](std::pair<std::uint32_t, std::uint32_t> axis, double p, double q) {
        Map m{at[axis.second].x, at[axis.second].y, 0, 1};
        const double dx = at[axis.first].x - m.x0, dy = at[axis.first].y - m.y0, length = std::hypot(dx, dy);
        if (length > 0) m.c = dx / length * q + dy / length * p, m.s = dx / length * p - dy / length * q;
        return m;
    };
    auto mapped = [](const Map& m, core::PlaneVector a) {
        const double x = a.x - m.x0, y = a.y - m.y0;
        return core::PlaneVector{x * m.s + y * m.c, x * m.c - y * m.s};
    };
    double best = 0;
    Map kept{0, 0, 0, 1}, last = kept;
    for (const auto& [p, q] : {std::pair{std::numbers::sqrt3 / 2, 0.5}, std::pair{1.0, 0.0}})
        for (const auto& axis : bonds) {
            last = mapOf(axis, p, q);
            double low = 1e300, high = -1e300;
            int vertical = 0;
            for (const auto& [a, b] : bonds) {
                const core::PlaneVector u = mapped(last, at[a]), v = mapped(last, at[b]);
                low = std::min({low, u.x, v.x}), high = std::max({high, u.x, v.x});
                if (std::fabs(v.y - u.y) > 0 && std::fabs((v.x - u.x) / (v.y - u.y)) < 0.02) ++vertical;
            }
            if (const double score = (high - low) * (1.0 + vertical / 10.0); score > best) best = score, kept = last;
        }
    kept.x0 = last.x0, kept.y0 = last.y0;
    std::vector<core::PlaneVector> out(at.size());
    for (std::uint32_t a = 1; a < at.size(); ++a) out[a] = mapped(kept, at[a]);
    return out;
}

// Bonds on either side of the bound on a vertical bond, by a thousandth down to a ten-billionth of
// it, well within it, and far shorter than the ring is wide: the orientation keeps the trial the rule
// keeps and lands every atom where the rule puts it, bit for bit. Each ring is also tilted, so that
// its bonds stand near the bound in trials on other axes too.
TEST(FineRedraw, OrientationScoresEveryTrialAsItsRuleDoes) {
    const double edges[] = {1e-3, -1e-3, 1e-7, -1e-7, 1e-10, -1e-10, -0.5, 0};
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> tilt(0, 2 * std::numbers::pi), jitter(-0.3, 0.3);
    for (const double first : edges)
        for (const double second : edges)
            for (int turn = 0; turn < 3; ++turn) {
                SCOPED_TRACE(std::to_string(first) + ", " + std::to_string(second) + ", turn " + std::to_string(turn));
                // A six-membered ring: a bond along x, two near vertical, one all but of no length.
                const std::vector<core::PlaneVector> ring = {{0, 0},
                                                             {1, 0},
                                                             {1 + 0.02 * (1 + first), 1},
                                                             {0.2, 1.3 + jitter(random)},
                                                             {0.2 + 1e-7, 1.3},
                                                             {0.2 - 0.02 * (1 + second), 0.3}};
                core::TSimpleMolecule mol;
                readSmiles("C1CCCCC1", mol);
                mol.AllAboutCycles();
                const double angle = turn == 0 ? 0 : tilt(random), c = std::cos(angle), s = std::sin(angle);
                for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
                    const core::PlaneVector p = ring[a - 1];
                    core::placeAtom(mol.atoms(), a, {c * p.x - s * p.y, s * p.x + c * p.y});
                }
                const std::vector<core::PlaneVector> expected = orientedByRule(mol);
                OrientFragment(mol, nullptr);
                for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
                    EXPECT_EQ(mol.atoms().GetXCoor(a), expected[a].x) << "atom " << a;
                    EXPECT_EQ(mol.atoms().GetYCoor(a), expected[a].y) << "atom " << a;
                }
            }
}

// Templates are passed over without a search where their ring systems cannot hold them; that must
// never pass over one that fits. For each fragment and each template that matches it, the layout from
// that template on takes it exactly where the match leaves no bond over among the matched atoms (the
// search's own answer, its bonds looked up one by one). The fragments: every template's own skeleton, each with a three-membered
// ring fused to its first bond and a methyl (more cycles and ring branches than the template has), and polycycles whose systems
// hold several templates' skeletons.
TEST(FineRedraw, EveryTemplateThatFitsIsTaken) {
    const auto& templates = RedrawTemplates();
    std::vector<std::pair<std::string, std::unique_ptr<core::TSimpleMolecule>>> fragments;
    auto add = [&](std::string name, const core::TSimpleMolecule& mol) {
        fragments.emplace_back(std::move(name), std::make_unique<core::TSimpleMolecule>());
        fragments.back().second->MoleculeCopy(&mol);
    };
    for (std::size_t i = 0; i < templates.size(); ++i) {
        core::TSimpleMolecule skeleton;
        skeleton.MoleculeCopy(templates[i].get());
        add("skeleton " + std::to_string(i), skeleton);
        const std::uint32_t n = skeleton.nAtoms();
        // A search of the larger cages inside the fullerene with a ring fused takes seconds to find nothing.
        if (n > 40) continue;
        core::TSingleAtom atom = skeleton.atoms().GetData(1);
        skeleton.atoms().Append(&atom, 1);
        skeleton.atoms().Append(&atom, 1);
        core::TSingleBond bond = skeleton.bonds().GetData(1);
        for (const auto& [a1, a2] :
             {std::pair<std::uint32_t, std::uint32_t>{bond.AT[0], n + 1}, {bond.AT[1], n + 1}, {1, n + 2}}) {
            core::TSingleBond added = bond;
            added.AT[0] = static_cast<std::uint16_t>(a1);
            added.AT[1] = static_cast<std::uint16_t>(a2);
            skeleton.bonds().Append(&added, 1);
        }
        add("skeleton " + std::to_string(i) + " with a fused ring", skeleton);
    }
    const char* polycycles[] = {
        "OC1C2CC3CC1CC(C2)C3",                                                      // 2-adamantanol
        "C1CC2CCC1CC2",                                                             // bicyclo[2.2.2]octane
        "CN1C2CCC1C(C(=O)OC)C(OC(=O)c1ccccc1)C2",                                   // cocaine
        "O=C1CC2OCC=C3CN4CCC56C4CC3C2C6N1c1ccccc15",                                // strychnine
        "CN1CCC23C4C1CC5=C2C(=C(C=C5)O)OC3C(C=C4)O",                                // morphine
        "CC(=C)C1CCC2(C)CCC3(C)C(CCC4C5(C)CCC(OC(=O)c6ccccc6)C(C)(C)C5CCC43C)C12",  // lupane benzoate
        "C1CN2CCOCCOCCN(CCO1)CCOCCOCC2",                                            // [2.2.2]cryptand
        "c1ccc2c(c1)C1c3ccccc3C2c2ccccc12",                                         // triptycene
        "C12C3C4C1C5C2C3C45",                                                       // cubane
        "C1CCCCCC2CCCCC(CCCC1)C2",                                                  // a bridged macrocycle
        "C1CCCCCCCCCCC1c1ccc2ccccc2c1",                                             // cyclododecyl naphthalene
    };
    for (const char* smiles : polycycles) {
        core::TSimpleMolecule mol;
        readSmiles(smiles, mol);
        add(smiles, mol);
    }
    std::size_t taken = 0, passedOver = 0;
    for (auto& [name, molecule] : fragments) {
        SCOPED_TRACE(name);
        core::TSimpleMolecule& fragment = *molecule;
        fragment.DefineConn();
        fragment.DetermineFormula();
        fragment.AllAboutCycles();
        for (std::size_t i = 0; i < templates.size(); ++i) {
            if (!templates[i]->FragmentSearch(&fragment, nullptr)) continue;
            const bool over = TemplateMatchHasExtraBond(*templates[i], fragment);
            TEditedMolecule F;
            F.MoleculeCopy(&fragment);
            const bool took = LayoutFragment(F, static_cast<std::int32_t>(i), 0) == static_cast<std::int32_t>(i) + 1;
            EXPECT_EQ(took, !over) << "template " << i;
            ++(over ? passedOver : taken);
        }
    }
    // Every skeleton fits its own template at least; some templates go round a cycle with a chord.
    EXPECT_GE(taken, templates.size());
    EXPECT_GT(passedOver, 0u);
}

}  // namespace
}  // namespace geometry::layout

// ---- structures from InChI ----

#include "tests/geometry/inchi_library_fixture.h"

namespace geometry::layout {
namespace {

using StructureFromInChI = testing::InChILibraryTest;

TEST_F(StructureFromInChI, RoundTripsKeepConnectionsStereoAndIsotopes) {
    const char* cases[] = {
        "InChI=1S/C3H7NO2/c1-2(4)3(5)6/h2H,4H2,1H3,(H,5,6)/t2-/m0/s1",                   // L-alanine
        "InChI=1S/C3H7NO2/c1-2(4)3(5)6/h2H,4H2,1H3,(H,5,6)/t2-/m1/s1",                   // D-alanine
        "InChI=1S/C4H8/c1-3-4-2/h3-4H,1-2H3/b4-3+",                                      // E-2-butene
        "InChI=1S/C4H8/c1-3-4-2/h3-4H,1-2H3/b4-3-",                                      // Z-2-butene
        "InChI=1S/C4H6O6/c5-1(3(7)8)2(6)4(9)10/h1-2,5-6H,(H,7,8)(H,9,10)/t1-,2-/m1/s1",  // tartaric acid
        "InChI=1S/C10H16O/c1-9(2)7-4-5-10(9,3)8(11)6-7/h7H,4-6H2,1-3H3/t7-,10+/m1/s1",   // camphor
        "InChI=1S/CH4O/c1-2/h2H,1H3/i1+1",                                               // 13C-methanol
        "InChI=1S/CH4/h1H4/i1D",                                                         // monodeuteromethane
        "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3/i2D2",                                        // ethanol-1,1-d2
        "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3/i2D/t2-/m1/s1",                               // a CHD stereocentre
        "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3/i2D/t2-/m0/s1",                               // its mirror image
        "InChI=1S/C3H9N/c1-3(2)4/h3H,4H2,1-2H3/i1D3/t3-/m1/s1",                          // chiral by CD3 against CH3
        "InChI=1S/C7H8OS/c1-9(8)7-5-3-2-4-6-7/h2-6H,1H3/t9-/m0/s1",                      // a sulfoxide: its lone pair
        "InChI=1S/C7H8OS/c1-9(8)7-5-3-2-4-6-7/h2-6H,1H3/t9-/m1/s1",                      // is the fourth neighbour
        "InChI=1S/C3H8O2S/c1-3-6(4)5-2/h3H2,1-2H3/t6-/m0/s1",                            // a sulfinate
    };
    for (const char* inchi : cases) {
        SCOPED_TRACE(inchi);
        core::TSimpleMolecule mol;
        std::string message = "not cleared";
        platform::RandomGenerator random(11);
        exchange::MoleculeFromInChI(inchi, mol, message, random);
        EXPECT_EQ(message, "");
        ASSERT_GT(mol.nAtoms(), 0u);
        EXPECT_EQ(MoleculeToInChI(mol, false), inchi);
    }
}

// The double bonds of rings of eight atoms or more: the rule layout draws them as the ring's polygon
// has them, cis, and the whole layout kept that drawing, so every trans one came out cis.
TEST_F(StructureFromInChI, DoubleBondsOfLargeRingsKeepTheirConfigurations) {
    const char* cases[] = {
        "InChI=1S/C9H16/c1-2-4-6-8-9-7-5-3-1/h1-2H,3-9H2/b2-1+",                                // E-cyclononene
        "InChI=1S/C9H16/c1-2-4-6-8-9-7-5-3-1/h1-2H,3-9H2/b2-1-",                                // Z-cyclononene
        "InChI=1S/C13H22O2/c14-13-11-9-7-5-3-1-2-4-6-8-10-12-15-13/h9,11H,1-8,10,12H2/b11-9+",  // a 14-membered E-enoate
        // a cycloheptene-fused enediyne, the exocyclic bond of its fusion atom in the ring
        "InChI=1S/C15H14O/c16-15-10-6-2-5-8-13-7-3-1-4-9-14(13)11-12-15/h8-9H,1,3-4,6-7,10H2/b13-8+",
        // tacrolimus, both trisubstituted double bonds of its macrolactone
        "InChI=1S/C44H69NO12/c1-10-13-31-19-25(2)18-26(3)20-37(54-8)40-38(55-9)22-28(5)44(52,57-40)41(49)42(50)45-17-12-11-"
        "14-32(45)43(51)56-39(29(6)34(47)24-35(31)48)27(4)21-30-15-16-33(46)36(23-30)53-7/h10,19,21,26,28-34,36-40,46-47,"
        "52H,1,11-18,20,22-24H2,2-9H3/b25-19+,27-21+/t26-,28+,29+,30-,31+,32-,33+,34-,36+,37-,38-,39+,40+,44+/m0/s1",
    };
    for (const char* inchi : cases) {
        SCOPED_TRACE(inchi);
        core::TSimpleMolecule mol;
        std::string message;
        exchange::MoleculeFromInChI(inchi, mol, message);
        EXPECT_EQ(message, "");
        mol.DefineConn();
        EXPECT_EQ(MoleculeToInChI(mol, false), inchi);
    }
}

// The configurations are judged by the standard key, as every other program reads them from the
// drawing, not by the R/S perception the layout itself restores them by.
TEST_F(StructureFromInChI, PolycyclesComeOutWithoutCrossingsAndKeepTheirStereo) {
    struct Case {
        const char* name;
        const char* smiles;
        const char* key;  // the SMILES's standard key
    };
    const Case cases[] = {
        {"cubane", "C12C3C4C1C5C2C3C45", "TXWRERCHRDBNLG-UHFFFAOYSA-N"},
        {"camphor", "C[C@@]12CC[C@@H](C1(C)C)CC2=O", "DSSYKIVIOFKYAU-XCBNKYQSSA-N"},
        {"testosterone", "C[C@]12CC[C@H]3[C@@H](CCC4=CC(=O)CC[C@]34C)[C@@H]1CC[C@@H]2O", "MUMGGOZAMZWBJJ-DYKIIFRCSA-N"},
        {"[2.2]paracyclophane", "C1Cc2ccc(cc2)CCc3ccc1cc3", "OOLUVSIJOMLOCB-UHFFFAOYSA-N"},
        {"C60",
         "C12=C3C4=C5C6=C1C7=C8C9=C1C%10=C%11C(=C29)C3=C2C3=C4C4=C5C5=C9C6=C7C6=C7C8=C1C1=C8C%10=C%10C%11="
         "C2C2=C3C3=C4C4=C5C5=C%11C%12=C(C6=C95)C7=C1C1=C%12C5=C%11C4=C3C3=C5C(=C81)C%10=C23",
         "XMWRBQBLMFGWIX-UHFFFAOYSA-N"},
        {"norbornene with an E side chain", "C1CC2CC1C=C2/C=C/C(C)=O", "RMZXHVVJCZAVEK-DUXPYHPUSA-N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TSimpleMolecule mol;
        ASSERT_NO_FATAL_FAILURE(readSmiles(c.smiles, mol, true));
        EXPECT_EQ(MoleculeToInChIKey(mol, false), c.key) << "as read";
        const std::uint32_t atoms = mol.nAtoms(), bonds = mol.nBonds();
        FineRedrawMolecule(mol);
        ASSERT_EQ(mol.nAtoms(), atoms);
        ASSERT_EQ(mol.nBonds(), bonds);
        mol.DefineConn();
        EXPECT_EQ(CountCrossings(mol, false, 0), 0);
        EXPECT_EQ(MoleculeToInChIKey(mol, false), c.key) << "laid out again";
        for (std::uint32_t a = 1; a <= atoms; ++a) EXPECT_TRUE(std::isfinite(mol.atoms().GetXCoor(a)));
    }
}

// Centres whose neighbours R/S cannot rank apart keep their configuration too; the InChI, read from
// the wedges and the new drawing, tells.
TEST_F(StructureFromInChI, RedrawKeepsCentresThatRSCannotName) {
    const char* cases[] = {
        "C[C@H]1CC[C@@H](C)CC1",        // cis-1,4-dimethylcyclohexane
        "C[C@H]1CC[C@H](C)CC1",         // trans
        "[2H]C([2H])([2H])[C@@H](N)C",  // chiral by the isotopes alone
    };
    for (const char* smiles : cases) {
        SCOPED_TRACE(smiles);
        core::TSimpleMolecule mol;
        readSmiles(smiles, mol);
        const std::string before = MoleculeToInChI(mol, false);
        ASSERT_NE(before.find("/t"), std::string::npos) << before;
        // The same configuration drawn mirrored, wedges reversed: the new layout does not follow
        // the drawing it starts from, so one of the two comes out mirrored and needs its wedges turned.
        core::TSimpleMolecule mirrored;
        mirrored.MoleculeCopy(&mol);
        for (std::uint32_t a = 1; a <= mirrored.nAtoms(); ++a) mirrored.atoms().SetXCoor(a, -mirrored.atoms().GetXCoor(a));
        for (std::uint32_t b = 1; b <= mirrored.nBonds(); ++b)
            if (const int type = mirrored.bonds().GetBondType(b); core::chem::isWedge(type))
                mirrored.bonds().SetBondType(b, type == core::chem::kWedgeUp ? core::chem::kWedgeDown : core::chem::kWedgeUp);
        mirrored.DefineConn();
        ASSERT_EQ(MoleculeToInChI(mirrored, false), before);
        for (core::TSimpleMolecule* drawing : {&mol, &mirrored}) {
            FineRedrawMolecule(*drawing);
            drawing->DefineConn();
            EXPECT_EQ(MoleculeToInChI(*drawing, false), before) << (drawing == &mol ? "as read" : "mirrored");
        }
    }
}

// What a chemist checks in a drawing: no two atoms closer than half the mean bond, every bond
// within spread of the mean.
void expectCleanDrawing(const core::TSimpleMolecule& mol, double spread) {
    const double mean = mol.AverageBondLength();
    ASSERT_GT(mean, 0);
    for (std::uint32_t i = 1; i <= mol.nAtoms(); ++i)
        for (std::uint32_t j = i + 1; j <= mol.nAtoms(); ++j)
            EXPECT_GE(mol.interatomicDistance(i, j), mean / 2) << "atoms " << i << " and " << j;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) EXPECT_NEAR(mol.BondLength(b) / mean, 1.0, spread) << "bond " << b;
}

// No atom nearer than a quarter of the mean bond to a bond it is not on: drawn on it, it reads as
// bonded to both ends.
void expectAtomsClearOfBonds(const core::TSimpleMolecule& mol) {
    const double mean = mol.AverageBondLength();
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
            const std::uint32_t e1 = mol.bonds().GetAtomNumber(b, 1), e2 = mol.bonds().GetAtomNumber(b, 2);
            if (a == e1 || a == e2) continue;
            const core::PlaneVector p = core::atomPosition(mol.atoms(), a), from = core::atomPosition(mol.atoms(), e1),
                                    along = core::atomPosition(mol.atoms(), e2) - from;
            const double t = std::clamp(core::dot(p - from, along) / core::dot(along, along), 0.0, 1.0);
            EXPECT_GE(core::length(p - from - along * t), mean / 4) << "atom " << a << " on bond " << b;
        }
}

// Every bond between shortest and longest times the mean: the bounds a cage's drawing allows.
void expectBondsWithin(const core::TSimpleMolecule& mol, double shortest, double longest) {
    const double mean = mol.AverageBondLength();
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        EXPECT_GE(mol.BondLength(b) / mean, shortest) << "bond " << b;
        EXPECT_LE(mol.BondLength(b) / mean, longest) << "bond " << b;
    }
}

// Ring atoms of two bonds drawn within 8 degrees of a line: the picture reads each as a chain's.
std::vector<std::uint32_t> straightRingAtoms(core::TSimpleMolecule& mol) {
    mol.AllAboutCycles();
    std::vector<std::uint32_t> out;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        if (mol.atoms().GetNB(a) != 2) continue;
        const std::uint32_t n1 = mol.atoms().GetAC(a, 1), n2 = mol.atoms().GetAC(a, 2);
        const auto b = static_cast<std::uint32_t>(mol.bondNumber(static_cast<std::int32_t>(a), static_cast<std::int32_t>(n1)));
        if (!core::chem::inRing(mol.bonds().GetCyclic(b))) continue;
        const core::PlaneVector at = core::atomPosition(mol.atoms(), a);
        const core::PlaneVector u = core::atomPosition(mol.atoms(), n1) - at, v = core::atomPosition(mol.atoms(), n2) - at;
        if (-core::dot(u, v) / (core::length(u) * core::length(v)) >= std::cos(8 * std::numbers::pi / 180)) out.push_back(a);
    }
    return out;
}

// Molecules that came out folded, crowded, stretched or with the wrong isomer, on the roads into a
// drawing: the SMILES reader, and a new layout of that drawing. Keys: the standard InChIKey of the
// SMILES, as Open Babel gives it.
TEST_F(StructureFromInChI, DrawingsAreCleanAndKeepTheGivenIsomer) {
    constexpr double kEven = 0.1, kCage = 0.5;  // a cage's bonds within the bound its template allows
    constexpr double kMetalBond = 0.5;          // a bond to a metal drawn half as long again
    constexpr double kChelateBond = 0.8;        // a chelate moved out by most of a bond
    struct Case {
        const char* name;
        const char* smiles;
        const char* key;
        double spread = kEven;
    };
    const Case cases[] = {
        {"(Z)-cyclooctene", "C/1=C/CCCCCC1", "URYYVOIYTNXXBN-UPHRSURJSA-N"},
        {"(E)-cyclooctene", "C/1=C\\CCCCCC1", "URYYVOIYTNXXBN-OWOJBTEDSA-N"},
        {"(E)-cyclododecene", "C1CCCCCCCCC/C=C/1", "HYPABJGVBDSCIT-OWOJBTEDSA-N"},
        {"(Z)-cyclododecene", "C1CCCCCCCCC/C=C\\1", "HYPABJGVBDSCIT-UPHRSURJSA-N"},
        {"a Z benzylidene on a bridged ketone", "O=C1/C(=C\\c2ccccc2)C2CCC1C2", "CFSBOPMAWIBHLM-JYRVWZFOSA-N", kCage},
        {"the E benzylidene camphor", "CC1(C)C2CCC1(C)C(=O)/C2=C/c1ccccc1", "OIQXFRANQVWXJF-ACCUITESSA-N", kCage},
        {"a fused ring whose free side is blocked", "Cc1c(c(ccc1)C)CN2CCCc3c2cccc3", "BYDRWSJYQDPNNP-UHFFFAOYSA-N"},
        {"a cyclohexane with a stretched carboxyl", "C1CCC(CC1)(c2ccccc2)C(=O)O", "QXXHHHWXFHPNOS-UHFFFAOYSA-N"},
        {"a triazolethione with a benzotriazole", "S=C1NN=C(N1c2ccc(cc2)OC)Cn3nnc4c3cccc4", "WBISDWYGOTUECT-UHFFFAOYSA-N"},
        {"quinuclidine", "C1CN2CCC1CC2", "SBYHFKPVCBCYGV-UHFFFAOYSA-N", kCage},
        {"calix[4]arene", "Oc1c2cccc1Cc1cccc(c1O)Cc1cccc(c1O)Cc1cccc(c1O)C2", "YPNHVQZZPXPQOS-UHFFFAOYSA-N"},
        {"a spiro bis-ring", "CC1CCC2(CC1)CCC(C)CC2", "QSWPISOHYNDTGI-UHFFFAOYSA-N"},
        {"[2.2.2]cryptand, a bridge across a macrocycle", "C1COCCOCCN2CCOCCOCCN1CCOCCOCC2", "AUFVJZSDSXXFOI-UHFFFAOYSA-N"},
        {"morphinan", "C1CCC23CCNC(C2C1)CC4=CC=CC=C34", "INAXVFBXDYWQFN-UHFFFAOYSA-N", kCage},
        // The N-methyl and both hydroxyls find room on the epoxymorphinan drawing.
        {"morphine", "CN1CC[C@]23c4c5ccc(O)c4O[C@H]2[C@@H](O)C=C[C@H]3[C@H]1C5", "BQJCRHHNABKAKU-KBQPJGBKSA-N", kCage},
        {"brucine", "COc1cc2c(cc1OC)N1C(=O)C[C@H]3OCC=C4CN5CC[C@]62[C@@H]5C[C@@H]4[C@@H]3[C@@H]16",
         "RRKTZKIUPZVBMF-WGTFHQENSA-N"},
        {"tropane", "CN1C2CCC1CCC2", "XLRPYZSEQKXZAA-UHFFFAOYSA-N", kCage},
        {"iron tris(acetylacetonate), E ligands", "CC(=O)/C=C(/C)O[Fe](O/C(C)=C/C(C)=O)O/C(C)=C/C(C)=O",
         "AQBLLJNPHDIAPN-AMLHQIMMSA-K"},
        // A macrocycle with a benzene and an epoxide fused on: a template drew a bond of the ring half
        // as long again, where the rule layout draws the ring regular.
        {"radicicol", "O=C1O[C@H](C)C[C@@H]2O[C@@H]2/C=C\\C=C\\C(=O)Cc2c1c(Cl)c(O)cc2O", "BRVGOUFBPMAWIB-HBUVGVEXSA-N"},
        // Ligands radiate from the metal: four rings at one nickel came out on one another.
        {"tetrakis(pyridine)nickel dithiocyanate", "N#CS[Ni](SC#N)([N+]1=CC=CC=C1)([N+]2=CC=CC=C2)([N+]3=CC=CC=C3)[N+]4=CC=CC=C4",
         "PDZQMVXQHDRBEE-UHFFFAOYSA-L"},
        {"tetrakis(4-picoline)nickel dithiocyanate",
         "CC1=CC=[N+](C=C1)[Ni](SC#N)(SC#N)([N+]2=CC=C(C)C=C2)([N+]3=CC=C(C)C=C3)[N+]4=CC=C(C)C=C4",
         "MIYUWRJYSIKQDM-UHFFFAOYSA-L"},
        // Two triphenylphosphines trans: one bond to the metal drawn longer keeps their rings apart.
        {"dichlorobis(triphenylphosphine)nickel", "Cl[Ni](Cl)(P(c1ccccc1)(c1ccccc1)c1ccccc1)P(c1ccccc1)(c1ccccc1)c1ccccc1",
         "XCIZYHIKTNYOLL-UHFFFAOYSA-N", kMetalBond},
        // Three nicotines, each bound by both nitrogens: the chelates spread round the metal, moved
        // out from it, and the thiocyanate beside them.
        {"tris(nicotine)nickel thiocyanate",
         "C[N+]12CCCC1C3=CC=C[N+](=C3)[Ni++]245([N+]6=CC(=CC=C6)C7CCC[N+]47C)[N+]8=CC(=CC=C8)C9CCC[N+]59C.SC#N",
         "DAEQEIWKRSVTGZ-UHFFFAOYSA-N", kChelateBond},
        // Two chelates of ethylenediamine and two isothiocyanates: the thin ligands go between the
        // rings, not through one of them.
        {"bis(ethylenediamine)bis(isothiocyanato)cobalt thiocyanate", "SC#N.S=C=[NH+][Co+3]12(NCCN1)(NCCN2)[NH+]=C=S",
         "FSGBMCNRRCMZGU-UHFFFAOYSA-N", kChelateBond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TSimpleMolecule mol;
        ASSERT_NO_FATAL_FAILURE(readSmiles(c.smiles, mol, true));
        expectCleanDrawing(mol, c.spread);
        EXPECT_EQ(MoleculeToInChIKey(mol, false), c.key) << "as read";
        FineRedrawMolecule(mol);
        mol.DefineConn();
        expectCleanDrawing(mol, c.spread);
        EXPECT_EQ(MoleculeToInChIKey(mol, false), c.key) << "laid out again";
    }
}

// Places where rings meet and the layout left atoms crowded or only just clear, relaxed apart: the
// two oxygens at the metal of a salen (0.21 bond apart before), a trans double bond in a bridge
// (0.56). The nearest two atoms come out at least 0.7 bond apart, bonds even, the compound unchanged.
TEST_F(StructureFromInChI, CrowdedRingJunctionsAreRelaxedApart) {
    struct Case {
        const char* name;
        const char* smiles;
        const char* key;
    };
    const Case cases[] = {
        {"nickel salen", "C1C[N+]2=CC3=CC=CC=C3O[Ni]24OC5=CC=CC=C5C=[N+]14", "UYSBHOUMZJCCFF-UHFFFAOYSA-L"},
        {"copper salen", "C1C[N+]2=CC3=CC=CC=C3O[Cu]24OC5=CC=CC=C5C=[N+]14", "GJGIBOGWHIWJAC-UHFFFAOYSA-L"},
        {"a trans double bond in a bridge across a cyclohexane", "C1CC2CCC1CC/C=C/CC2", "KBZFPYLVRBRKLY-OWOJBTEDSA-N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TSimpleMolecule mol;
        ASSERT_NO_FATAL_FAILURE(readSmiles(c.smiles, mol, true));
        expectCleanDrawing(mol, 0.1);
        const double mean = mol.AverageBondLength();
        for (std::uint32_t i = 1; i <= mol.nAtoms(); ++i)
            for (std::uint32_t j = i + 1; j <= mol.nAtoms(); ++j)
                EXPECT_GE(mol.interatomicDistance(i, j), 0.7 * mean) << "atoms " << i << " and " << j;
        EXPECT_EQ(CountCrossings(mol, false, 0), 0);
        EXPECT_EQ(MoleculeToInChIKey(mol, false), c.key);
    }
}

// Bridged systems, cages and macrocycles laid out around the built-in templates: no two atoms closer
// than half a bond, the bonds of a bridged system or a ring within a tenth of the mean, those of a
// cage within the bounds its template allows (a squeezed inner bridge at about half the mean bond,
// the longest about twice it), no ring atom of two bonds on the line of its neighbours (DABCO's, a
// bicyclo[1.1.1]pentane's and a cryptand's bridges), and the compound unchanged. A cube substituted
// at both ends of a body diagonal has no drawing without crossings that leaves both ends room: it is
// drawn in perspective, with the two crossings of that drawing.
TEST_F(StructureFromInChI, BridgedCagedAndMacrocyclicMoleculesComeOutClean) {
    constexpr double kCageShortest = 0.5, kCageLongest = 1.8;
    struct Case {
        const char* name;
        const char* smiles;
        const char* key;
        bool cage = true;
        std::int32_t crossings = 0;
    };
    const Case cases[] = {
        {"bicyclo[3.1.1] with both one-atom bridges substituted", "CC1C2CCCC1C2C", "ZDUOILOBWFJEIT-UHFFFAOYSA-N"},
        {"alpha-pinene: a gem-dimethyl bridge", "CC1(C)C2CC=C(C)C1C2", "GRWFGVWFFZKLTI-UHFFFAOYSA-N", false},
        {"camphor", "CC1(C)C2CCC1(C)C(=O)C2", "DSSYKIVIOFKYAU-UHFFFAOYSA-N"},
        {"norbornan-7-ol", "OC1C2CCC1CC2", "QSOLQDIOEJREPU-UHFFFAOYSA-N"},
        {"bicyclo[3.2.1]octan-8-ol", "OC1C2CCC1CCC2", "UCLQWJHRXKTKKP-UHFFFAOYSA-N"},
        {"N-benzyl-9-azabicyclo[3.3.1]nonane", "N1(C3CCCC1CCC3)Cc4ccccc4", "ACEBBXGTQWXHQM-UHFFFAOYSA-N"},
        {"9-methylbicyclo[3.3.1]nonane", "CC1C2CCCC1CCC2", "BGVTWYSBELJEEE-UHFFFAOYSA-N"},
        {"bicyclo[2.2.2]octylmethanol", "OCC12CCC(CC1)CC2", "HNFOXZBCUXJBJM-UHFFFAOYSA-N"},
        {"quinuclidin-3-ol", "OC1CN2CCC1CC2", "IVLICPVPXWEGCA-UHFFFAOYSA-N"},
        {"twistane", "C1CC2CC3CCC2CC13", "AEVSQVUUXPSWPL-UHFFFAOYSA-N"},
        // Substituents on atoms that every flat drawing keeps inside: the norbornane's C7 and both
        // bridges, a bispidinone's every atom but two, a cage triol, a bicyclo[2.2.2]octane's
        // inner bridge. The rule layout crossed them.
        {"chlorendic acid", "OC(=O)C1C(C(O)=O)C2(Cl)C(=C(Cl)C1(Cl)C2(Cl)Cl)Cl", "DJKGDNKYTKCJKD-UHFFFAOYSA-N"},
        {"2,5,7-trimethylnorbornane", "C[C@H]1[C@H]2C[C@H](C)[C@H]1C[C@H]2C", "QMSAKAHVLQWJOF-IDGITXHYSA-N"},
        {"a tetrasubstituted bispidinone", "N1(CC2(CN(CC(C1)(C2=O)C(C)C)C(=O)C)C(C)C)C(=O)C", "MSRDAVAVYDTAID-UHFFFAOYSA-N"},
        {"a tricyclo[3.2.0.0(3,6)]heptanetriol", "OC1[C@@H]2[C@@H](O)[C@@H]3[C@@H]1[C@@H](O)[C@@H]23",
         "HOGQFVFMKCDHMD-RNHVBIQESA-N"},
        {"a bicyclo[2.2.2]octanedione fused to an imide", "Clc1c(ccc(c1)N4C(=O)C2C(C3CC(=O)C2CC3=O)C4=O)C",
         "QVXSDPZASGYXCG-UHFFFAOYSA-N"},
        {"1,4-dimethylcubane", "CC12C3C4C1C5C2C3C45C", "VXKZGIBYDXIQRO-UHFFFAOYSA-N", true, 2},
        {"cubane-1,4-dicarboxylic acid", "OC(=O)C12C3C4C1C5C2C3C45C(=O)O", "JFKXMJUMOJJTCQ-UHFFFAOYSA-N", true, 2},
        {"atropine: a tropane", "CN1C2CCC1CC(C2)OC(=O)C(CO)c3ccccc3", "RKUNBYITZUJHSG-UHFFFAOYSA-N"},
        {"DABCO", "C1CN2CCN1CC2", "IMNIMPAHZVJRPE-UHFFFAOYSA-N"},
        {"bicyclo[1.1.1]pentane-1-carboxylic acid", "OC(=O)C12CC(C1)C2", "ORCXPYPDHLVQFP-UHFFFAOYSA-N"},
        {"[2.2.2]cryptand", "C1COCCOCCN2CCOCCOCCN1CCOCCOCC2", "AUFVJZSDSXXFOI-UHFFFAOYSA-N", false},
        {"cyclododecane", "C1CCCCCCCCCCC1", "DDTBPAQBQHZRDW-UHFFFAOYSA-N", false},
        {"cyclam", "C1CNCCNCCCNCCNC1", "MDAXKAUIABOHTD-UHFFFAOYSA-N", false},
        {"cyclohexadecane", "C1CCCCCCCCCCCCCCC1", "JJWIOXUMXIOXQN-UHFFFAOYSA-N", false},
        // The standard key reads the double bonds of its ring of 16 as drawn, which the SMILES leaves
        // open: only the skeleton's block is compared.
        {"porphine", "c1cc2cc3ccc(cc4ccc(cc5ccc(cc1n2)[nH]5)n4)[nH]3", "RKCAIXNGYQCCAL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TSimpleMolecule mol;
        readSmiles(c.smiles, mol);
        FineRedrawMolecule(mol);
        mol.DefineConn();
        EXPECT_EQ(CountCrossings(mol, false, 0), c.crossings);
        for (std::uint32_t a : straightRingAtoms(mol)) ADD_FAILURE() << "ring atom " << a << " drawn straight";
        if (c.cage) {
            expectBondsWithin(mol, kCageShortest, kCageLongest);
            expectCleanDrawing(mol, kCageLongest);
        } else {
            expectCleanDrawing(mol, 0.1);
        }
        EXPECT_EQ(MoleculeToInChIKey(mol, false).substr(0, std::string(c.key).size()), c.key);
    }
}

// The heights (or, mirrored or not, the widths) of the atoms with a ring bond about their middle, in
// mean bonds, in order: a drawing turned by any angle but a half turn about the vertical axis changes
// them.
std::vector<double> ringAtomProfile(const core::TSimpleMolecule& mol, bool heights, bool mirrored) {
    std::vector<bool> inRing(mol.nAtoms() + 1, false);
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (core::chem::inRing(mol.bonds().GetCyclic(b)))
            inRing[mol.bonds().GetAtomNumber(b, 1)] = inRing[mol.bonds().GetAtomNumber(b, 2)] = true;
    std::vector<double> out;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
        if (inRing[a]) out.push_back(heights ? mol.atoms().GetYCoor(a) : mol.atoms().GetXCoor(a) * (mirrored ? -1 : 1));
    std::sort(out.begin(), out.end());
    double middle = 0;
    for (double v : out) middle += v / static_cast<double>(out.size());
    for (double& v : out) v = (v - middle) / mol.AverageBondLength();
    return out;
}

// Whether the ring atoms of mol stand as those of the named built-in template do, up to a mirror
// left to right (the layout mirrors a drawing to put its heteroatoms right).
void expectStandingAsTemplate(core::TSimpleMolecule& mol, const char* name) {
    const auto& table = BuiltInRedrawTemplates();
    const auto entry = std::find_if(table.begin(), table.end(), [&](const RedrawTemplateEntry& e) { return e.name == name; });
    ASSERT_NE(entry, table.end()) << name;
    core::TSimpleMolecule drawing;
    drawing.setCoordinatesString(entry->coordinates);
    drawing.DefineConn();
    drawing.AllAboutCycles();
    mol.AllAboutCycles();
    auto near = [](const std::vector<double>& a, const std::vector<double>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::fabs(a[i] - b[i]) > 0.1) return false;
        return true;
    };
    EXPECT_TRUE(near(ringAtomProfile(mol, true, false), ringAtomProfile(drawing, true, false))) << "turned or upside down";
    EXPECT_TRUE(near(ringAtomProfile(mol, false, false), ringAtomProfile(drawing, false, false)) ||
                near(ringAtomProfile(mol, false, true), ringAtomProfile(drawing, false, false)))
        << "turned";
}

// Cages as chemists draw them: adamantane (substituted or not), diamantane and triptycene in
// perspective, with the crossings of their drawings and no more, standing as their templates stand
// (the orientation made for flat ring systems turned adamantane by 45 degrees); phthalocyanine flat,
// the benzo rings outside the macrocycle, every bond of one length; a bicyclo[3.1.1]heptane
// substituted on both one-atom bridges, once or twice each, with no bond squeezed. Nothing crowded and
// the compound unchanged, its stereocentres included.
TEST_F(StructureFromInChI, CagesComeOutAsChemistsDrawThem) {
    constexpr const char* kAdamantane = "adamantane in perspective";
    struct Case {
        const char* name;
        const char* smiles;
        const char* key;
        std::int32_t crossings;
        double shortest = kCageBondShortest, longest = kCageBondLongest;
        const char* standsAs = nullptr;  // the template whose stance the drawing keeps (one ring system)
    };
    const Case cases[] = {
        {"adamantane", "C1C2CC3CC1CC(C2)C3", "ORILYTVJVMAKLC-UHFFFAOYSA-N", 1, kCageBondShortest, kCageBondLongest, kAdamantane},
        {"1-adamantanol", "OC12CC3CC(CC(C3)C1)C2", "VLLNJDMHDJRNFK-UHFFFAOYSA-N", 1, kCageBondShortest, kCageBondLongest,
         kAdamantane},
        {"amantadine", "NC12CC3CC(CC(C3)C1)C2", "DKNWSYNQZKUICI-UHFFFAOYSA-N", 1, kCageBondShortest, kCageBondLongest,
         kAdamantane},
        // Three bridgeheads substituted: in perspective one would be at the back, its bond across the
        // cage; the flat drawing leaves all three outside.
        {"memantine", "CC12CC3CC(C)(C1)CC(N)(C3)C2", "BUGYDGFZZOZRHP-UHFFFAOYSA-N", 0},
        {"1,3-adamantanediol", "OC12CC3CC(C1)CC(O)(C3)C2", "MOLCWHCSXCKHAP-UHFFFAOYSA-N", 1, kCageBondShortest, kCageBondLongest,
         kAdamantane},
        {"rimantadine, one enantiomer", "C[C@@H](N)C12CC3CC(CC(C3)C1)C2", "UBCHPRBFMUDMNC-AAWJQDODSA-N", 1, kCageBondShortest,
         kCageBondLongest, kAdamantane},
        {"vildagliptin", "N#C[C@@H]1CCCN1C(=O)CNC12CC3CC(CC(O)(C3)C1)C2", "SYOKIDBDQMKNDQ-XWTIBIIYSA-N", 1},
        {"diamantane", "C1C2CC3C4CC5CC(C14)C(C2)C3C5", "ZICQBHNGXDOVJF-UHFFFAOYSA-N", 2, kCageBondShortest, kCageBondLongest,
         "diamantane"},
        {"triptycene", "c1ccc2c(c1)C1c3ccccc3C2c2ccccc21", "NGDCLPXRKSWRPY-UHFFFAOYSA-N", 1, kCageBondShortest, kCageBondLongest,
         "triptycene"},
        {"phthalocyanine", "c1ccc2c(c1)c1nc2nc2[nH]c(nc3nc(nc4[nH]c(n1)c1ccccc41)c1ccccc31)c1ccccc21",
         "IEQIEDJGQAUEQZ-UHFFFAOYSA-N", 0, 0.9, 1.1},
        // A bicyclo[3.1.1]heptane substituted on both one-atom bridges has no flat drawing that leaves
        // both substituents outside without the three-atom bridge squeezed inside the four-membered
        // ring. Small substituents go as chemists draw them: the hexagon, the inner bridge near its
        // chord and that bridge's substituent inside, every bond even. Larger ones keep the diamond,
        // hung at the core's mean bond: hung at the diamond's long outline, they raised the mean until
        // the bridge inside fell to half of it.
        {"6,7-dimethylbicyclo[3.1.1]heptane", "CC1C2CCCC1C2C", "ZDUOILOBWFJEIT-UHFFFAOYSA-N", 0, kEvenBondShortest,
         kEvenBondLongest},
        {"6,7-dimethylbicyclo[3.1.1]heptane, one diastereomer", "C[C@H]1[C@@H]2CCC[C@H]1[C@@H]2C", "ZDUOILOBWFJEIT-SPJNRGJMSA-N",
         0, kEvenBondShortest, kEvenBondLongest},
        {"bicyclo[3.1.1]heptane-6,7-diol", "OC1C2CCCC1C2O", "NVAOPOJTCCPKOP-UHFFFAOYSA-N", 0, kEvenBondShortest,
         kEvenBondLongest},
        {"6,7-dipropylbicyclo[3.1.1]heptane", "CCCC1C2CCCC1C2CCC", "LXZTWCBJJZFIDI-UHFFFAOYSA-N", 0},
        {"7-phenylbicyclo[3.1.1]heptane-6-carboxylic acid", "OC(=O)[C@H]1[C@@H]2CCC[C@H]1[C@@H]2c1ccccc1",
         "ZYRKDXOCMASONI-MPZDIEGVSA-N", 0},
        // Two substituents on each one-atom bridge (a pinane with a second gem-dimethyl) took the
        // diamond, its inner bridge at 0.56 of the mean bond, or, with a double bond in the three-atom
        // bridge, a hexagon with an inner methyl lying on a ring bond: the hexagon had no room inside
        // for a pair. Now the inner bridge stands deeper in a wider six-ring, its pair spread across
        // the ring.
        {"6,6,7,7-tetramethylbicyclo[3.1.1]heptane", "CC1(C)C2CCCC1C2(C)C", "LBCKUFHXHRNXFI-UHFFFAOYSA-N", 0, kEvenBondShortest,
         kEvenBondLongest},
        {"6,6,7,7-tetrachlorobicyclo[3.1.1]heptane", "ClC1(Cl)C2CCCC1C2(Cl)Cl", "FZFJBNWCQMKLRP-UHFFFAOYSA-N", 0,
         kEvenBondShortest, kEvenBondLongest},
        {"7,7-dimethyl-alpha-pinene, one enantiomer", "CC1=CC[C@@H]2C(C)(C)[C@H]1C2(C)C", "WZRPIOISHIMACW-AOOOYVTPSA-N", 0,
         kEvenBondShortest, kEvenBondLongest},
        // A gem-dimethyl on one bridge and one substituent on the other: the pinane hexagon, the
        // gem-dimethyl bridge outside, bonds within a tenth of the mean or a little shorter, whatever
        // order the SMILES names the atoms in. Written gem-dimethyl first, the match of the symmetric
        // drawing put the pair inside the six-ring, and the drawing fell back to the diamond (bonds of
        // 0.56 of the mean) or the wider six-ring (of 1.19).
        {"6,6,7-trimethylbicyclo[3.1.1]heptane", "CC1(C)C2CCCC1C2C", "ZDRABFRAWRENBI-UHFFFAOYSA-N", 0, kEvenBondShortest, 1.1},
        {"6,6-dimethylbicyclo[3.1.1]heptan-7-one", "CC1(C)C2CCCC1C2=O", "XPXBDAVIMPZNSQ-UHFFFAOYSA-N", 0, kEvenBondShortest, 1.1},
        {"6,6-dimethylbicyclo[3.1.1]heptan-7-ol, one stereoisomer", "CC1(C)[C@H]2CCC[C@@H]1[C@@H]2O",
         "BMEHNFCFFVWTOB-JIGDXULJSA-N", 0, kEvenBondShortest, 1.1},
        // A phenyl, an ethyl or a hydroxymethyl on the other bridge reaches too far for any six-ring:
        // it goes outside and the gem-dimethyl into the wider six-ring. Counted by bonds alone, the
        // longer substituent went inside and the drawing fell back to the diamond, or crossed a bond.
        {"6,6-dimethyl-7-phenylbicyclo[3.1.1]heptane", "CC1(C)C2CCCC1C2c1ccccc1", "IOBOLNCHHCXUNR-UHFFFAOYSA-N", 0,
         kEvenBondShortest, kEvenBondLongest},
        {"7-ethyl-6,6-dimethylbicyclo[3.1.1]heptane", "CC1(C)C2CCCC1C2CC", "RMSMTIKYAYTIAU-UHFFFAOYSA-N", 0, kEvenBondShortest,
         kEvenBondLongest},
        {"6-hydroxymethyl-2,6,7,7-tetramethylbicyclo[3.1.1]hept-2-ene", "CC1(CO)C2CC=C(C)C1C2(C)C", "YXNSKSJFXXVDAA-UHFFFAOYSA-N",
         0, kEvenBondShortest, kEvenBondLongest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TSimpleMolecule mol;
        ASSERT_NO_FATAL_FAILURE(readSmiles(c.smiles, mol, true));
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "as read" : "laid out again");
            if (pass == 1) FineRedrawMolecule(mol);
            mol.DefineConn();
            EXPECT_EQ(CountCrossings(mol, false, 0), c.crossings);
            expectBondsWithin(mol, c.shortest, c.longest);
            expectCleanDrawing(mol, std::max(1 - c.shortest, c.longest - 1));
            expectAtomsClearOfBonds(mol);
            EXPECT_EQ(MoleculeToInChIKey(mol, false), c.key);
            if (c.standsAs != nullptr) expectStandingAsTemplate(mol, c.standsAs);
        }
    }
}

// Morphine and its relatives around the morphinan drawings: every flat drawing keeps the nitrogen
// inside (the ethylamine bridge can only run inside the ring of C9 to C14), and the drawings made from
// the rings left its substituent no room: morphine's N-methyl crossed a bond, and dextromethorphan,
// whose nitrogen the morphinan drawing did not let carry anything, took the rule layout with two
// crossings. Now no crossing, nothing crowded, the N-substituent clear of every other atom, bonds
// within a cage's bounds and the compound unchanged, stereocentres included.
TEST_F(StructureFromInChI, MorphinansLeaveTheirNitrogenRoomAndCrossNothing) {
    struct Case {
        const char* name;
        const char* smiles;
        const char* key;
        std::int32_t crossings = 0;
    };
    const Case cases[] = {
        {"morphine", "CN1CC[C@]23[C@@H]4[C@H]1CC5=C2C(=C(C=C5)O)O[C@H]3[C@H](C=C4)O", "BQJCRHHNABKAKU-KBQPJGBKSA-N"},
        {"codeine", "CN1CC[C@]23[C@@H]4[C@H]1CC5=C2C(=C(C=C5)OC)O[C@H]3[C@H](C=C4)O", "OROGSEYTTFOCAN-DNJOTXNNSA-N"},
        {"heroin", "CC(=O)O[C@H]1C=C[C@H]2[C@H]3CC4=C5[C@]2([C@H]1OC5=C(C=C4)OC(=O)C)CCN3C", "GVGLGOZIDCSQPN-PVHGPHFFSA-N"},
        {"oxycodone, a 14-hydroxyl", "CN1CC[C@]23[C@@H]4C(=O)CC[C@]2([C@H]1CC5=C3C(=C(C=C5)OC)O4)O",
         "BRUQQQPBMZOVGD-XFKAJCMBSA-N"},
        {"thebaine", "CN1CC[C@]23[C@@H]4C(=CC=C2[C@H]1CC5=C3C(=C(C=C5)OC)O4)OC", "FQXXSQDCDRQNQE-VMDGZTHMSA-N"},
        {"hydromorphone", "CN1CC[C@]23[C@@H]4C(=O)CC[C@H]2[C@H]1CC5=C3C(=C(C=C5)O)O4", "WVLOADHCBXTIJK-YNHQPCIGSA-N"},
        {"morphinan", "C1CC[C@@]23CCNC([C@@H]2C1)CC4=CC=CC=C34", "INAXVFBXDYWQFN-AQOJYXMDSA-N"},
        {"dextromethorphan", "CN1CC[C@@]23CCCC[C@@H]2[C@@H]1CC4=C3C=C(C=C4)OC", "MKXZASYAUGDDCJ-NJAFHUGGSA-N"},
        {"levorphanol", "CN1CC[C@]23CCCC[C@H]2[C@H]1CC4=C3C=C(C=C4)O", "JAQUASYNZVUNQP-USXIJHARSA-N"},
        // The 6,14-ethano bridge outside the cyclohexane leaves its C7 group room; the
        // cyclopropylmethyl, four atoms long, still crosses one bond leaving the ring the nitrogen
        // stands in, close by a ring atom (two crossings before).
        {"buprenorphine", "CC(C)(C)[C@](C)([C@H]1C[C@@]23CC[C@]1([C@H]4[C@@]25CCN([C@@H]3CC6=C5C(=C(C=C6)O)O4)CC7CC7)OC)O",
         "RMRJXGBAOAMLHD-CTAPUXPBSA-N", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TSimpleMolecule mol;
        ASSERT_NO_FATAL_FAILURE(readSmiles(c.smiles, mol, true));
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "as read" : "laid out again");
            if (pass == 1) FineRedrawMolecule(mol);
            mol.DefineConn();
            EXPECT_EQ(CountCrossings(mol, false, 0), c.crossings);
            expectBondsWithin(mol, kCageBondShortest, kCageBondLongest);
            const double mean = mol.AverageBondLength();
            expectCleanDrawing(mol, kCageBondLongest - 1);
            for (std::uint32_t n = 1; n <= mol.nAtoms() && c.crossings == 0; ++n) {
                if (mol.atoms().GetPeriodicPosition(n) != core::chem::kNitrogen) continue;
                for (int k = 1; k <= mol.atoms().GetNB(n); ++k) {
                    const auto s = static_cast<std::uint32_t>(mol.atoms().GetAC(n, k));
                    const auto b =
                        static_cast<std::uint32_t>(mol.bondNumber(static_cast<std::int32_t>(n), static_cast<std::int32_t>(s)));
                    if (core::chem::inRing(mol.bonds().GetCyclic(b))) continue;
                    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
                        if (a != n && a != s) {
                            EXPECT_GE(mol.interatomicDistance(s, a) / mean, 0.75) << "N-substituent " << s << " and atom " << a;
                        }
                }
            }
            EXPECT_EQ(MoleculeToInChIKey(mol, false), c.key);
        }
    }
}

// Porphyrins as the textbook draws them: the four pyrroles (isoindoles) at the sides of a square,
// every nitrogen towards the middle and the beta carbons outside. Before, porphine's template turned
// two pyrroles round, their beta carbons into the macrocycle. Nothing crowded, bonds even, the
// compound unchanged (the first block of the key where the ring of 16 leaves its double bonds open).
TEST_F(StructureFromInChI, PorphyrinNitrogensPointToTheMiddle) {
    struct Case {
        const char* name;
        const char* smiles;
        const char* key;
    };
    const Case cases[] = {
        {"porphine", "c1cc2cc3ccc(cc4ccc(cc5ccc(cc1n2)[nH]5)n4)[nH]3", "RKCAIXNGYQCCAL"},
        {"chlorin", "C1Cc2cc3ccc(cc4ccc(cc5ccc(cc1n2)[nH]5)n4)[nH]3", "UGADAJMDJZPKQX"},
        {"tetraphenylporphyrin", "c1ccc(cc1)c2c3ccc(n3)c(c4ccc([nH]4)c(c5ccc(n5)c(c6ccc2[nH]6)c7ccccc7)c8ccccc8)c9ccccc9",
         "YNHJECZULSZAQK"},
        {"octaethylporphyrin", "CCc1c(CC)c2cc3c(CC)c(CC)c(cc4c(CC)c(CC)c(cc5c(CC)c(CC)c(cc1n2)[nH]5)n4)[nH]3", "HCIIFBHDBOCSAF"},
        {"phthalocyanine", "c1ccc2c(c1)c1nc2nc2[nH]c(nc3nc(nc4[nH]c(n1)c1ccccc41)c1ccccc31)c1ccccc21", "IEQIEDJGQAUEQZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TSimpleMolecule mol;
        ASSERT_NO_FATAL_FAILURE(readSmiles(c.smiles, mol, true));
        FineRedrawMolecule(mol);
        mol.DefineConn();
        const core::TAtomArray& atoms = mol.atoms();
        auto at = [&](std::uint32_t a) { return core::atomPosition(atoms, a); };
        // Each pyrrole: a nitrogen of two carbons (alpha), each alpha bonded to a beta carbon that is
        // bonded to the other alpha's beta. The middle: the mean of the pyrroles' atoms.
        std::vector<std::array<std::uint32_t, 3>> pyrroles;  // nitrogen, beta, beta
        core::PlaneVector middle{0, 0};
        for (std::uint32_t n = 1; n <= mol.nAtoms(); ++n) {
            if (atoms.GetPeriodicPosition(n) != core::chem::kNitrogen || atoms.GetNB(n) != 2) continue;
            const std::uint32_t a1 = atoms.GetAC(n, 1), a2 = atoms.GetAC(n, 2);
            for (int i = 1; i <= atoms.GetNB(a1); ++i)
                for (int j = 1; j <= atoms.GetNB(a2); ++j) {
                    const std::uint32_t b1 = atoms.GetAC(a1, i), b2 = atoms.GetAC(a2, j);
                    if (b1 == n || b2 == n || mol.bondNumber(static_cast<std::int32_t>(b1), static_cast<std::int32_t>(b2)) <= 0)
                        continue;
                    pyrroles.push_back({n, b1, b2});
                    middle = middle + (at(n) + at(a1) + at(a2) + at(b1) + at(b2)) * (1.0 / 20);
                }
        }
        ASSERT_EQ(pyrroles.size(), 4u);
        for (const auto& [n, b1, b2] : pyrroles) {
            EXPECT_LT(core::length(at(n) - middle), core::length(at(b1) - middle)) << "nitrogen " << n;
            EXPECT_LT(core::length(at(n) - middle), core::length(at(b2) - middle)) << "nitrogen " << n;
        }
        EXPECT_EQ(CountCrossings(mol, false, 0), 0);
        expectCleanDrawing(mol, 0.1);
        EXPECT_EQ(MoleculeToInChIKey(mol, false).substr(0, 14), c.key);
    }
}

bool isMetal(const core::TSimpleMolecule& mol, std::uint32_t a) {
    return core::TAtomArray::IsMetall(mol.atoms().GetPeriodicPosition(a));
}

// The mean length of the bonds that join no metal (0 without such bonds).
double meanBondBetweenNonMetals(const core::TSimpleMolecule& mol) {
    double sum = 0;
    int counted = 0;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (!isMetal(mol, mol.bonds().GetAtomNumber(b, 1)) && !isMetal(mol, mol.bonds().GetAtomNumber(b, 2)))
            sum += mol.BondLength(b), ++counted;
    return counted > 0 ? sum / counted : 0;
}

bool joinsMetal(const core::TSimpleMolecule& mol, std::uint32_t b) {
    return isMetal(mol, mol.bonds().GetAtomNumber(b, 1)) || isMetal(mol, mol.bonds().GetAtomNumber(b, 2));
}

// A drawing round metals as a chemist checks it: every bond that joins no metal within spread of
// their mean (a metal's bonds are drawn longer on purpose), no two atoms closer than half of it.
void expectCleanRoundMetals(const core::TSimpleMolecule& mol, double spread) {
    const double mean = meanBondBetweenNonMetals(mol);
    ASSERT_GT(mean, 0);
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (!joinsMetal(mol, b)) {
            EXPECT_NEAR(mol.BondLength(b) / mean, 1.0, spread) << "bond " << b;
        }
    for (std::uint32_t i = 1; i <= mol.nAtoms(); ++i)
        for (std::uint32_t j = i + 1; j <= mol.nAtoms(); ++j)
            EXPECT_GE(mol.interatomicDistance(i, j), mean / 2) << "atoms " << i << " and " << j;
}

// The pairs of bonds that share no atom and are drawn crossing.
std::vector<std::pair<std::uint32_t, std::uint32_t>> crossingBonds(const core::TSimpleMolecule& mol) {
    auto at = [&](std::uint32_t a) { return core::atomPosition(mol.atoms(), a); };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> crossing;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        for (std::uint32_t e = b + 1; e <= mol.nBonds(); ++e) {
            const std::uint32_t a3 = mol.bonds().GetAtomNumber(e, 1), a4 = mol.bonds().GetAtomNumber(e, 2);
            if (a1 != a3 && a1 != a4 && a2 != a3 && a2 != a4 && core::segmentsCrossAt(at(a1), at(a2), at(a3), at(a4), 0))
                crossing.push_back({b, e});
        }
    }
    return crossing;
}

// Four donors at one metal, two of them ring nitrogens, drawn as a square-planar complex is: like
// donors opposite one another across the metal. Before, the rule drawing won, its crossings mended
// by flips that bent the thin ligands in beside the rings.
TEST(FineRedraw, FourDonorsAtAMetalStandLikeOppositeLike) {
    const char* cases[] = {
        "CC1=[N+](C=CC=C1)[Cu](SC#N)(SC#N)[N+]2=C(C)C=CC=C2",
        "CC1=[N+](C=CC=C1)[Cu](Cl)(Cl)[N+]2=C(C)C=CC=C2",
        "[O-][N+](=O)O[Cu](O[N+]([O-])=O)([N+]1=C2C=CC=CC2=CC=C1)[N+]3=C4C=CC=CC4=CC=C3",
    };
    auto expectLikeOppositeLike = [](const core::TSimpleMolecule& mol) {
        std::uint32_t metal = 0;
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
            if (isMetal(mol, a)) metal = a;
        ASSERT_NE(metal, 0u);
        ASSERT_EQ(mol.atoms().GetNB(metal), 4);
        const core::PlaneVector centre = core::atomPosition(mol.atoms(), metal);
        for (int i = 1; i <= 4; ++i)
            for (int j = i + 1; j <= 4; ++j) {
                const std::uint32_t u = mol.atoms().GetAC(metal, i), v = mol.atoms().GetAC(metal, j);
                if (mol.atoms().GetPeriodicPosition(u) != mol.atoms().GetPeriodicPosition(v)) continue;
                const double cosine = core::dot(core::unit(core::atomPosition(mol.atoms(), u) - centre),
                                                core::unit(core::atomPosition(mol.atoms(), v) - centre));
                EXPECT_LT(cosine, -0.95) << "donors " << u << " and " << v;
            }
    };
    for (const char* smiles : cases) {
        SCOPED_TRACE(smiles);
        core::TSimpleMolecule mol;
        ASSERT_NO_FATAL_FAILURE(readSmiles(smiles, mol, true));
        expectLikeOppositeLike(mol);
        FineRedrawMolecule(mol);
        mol.DefineConn();
        expectLikeOppositeLike(mol);
        expectCleanRoundMetals(mol, 0.1);
        EXPECT_TRUE(crossingBonds(mol).empty());
    }
}

// Metalloporphyrins as the textbook draws them: the free porphyrin's square with the metal in the
// middle, bonded to the nitrogens (before, the metal's bonds kept the porphine template from fitting
// and the macrocycle came out folded, four atom pairs on top of each other; chlorophyll's ring E went
// into the macrocycle). No crossing, no two atoms closer than half a bond, every bond that is not
// the metal's within a tenth of their mean, the metal as far from each nitrogen it is bonded to, and
// the compound unchanged: the whole key where the SMILES fixes every configuration, else its
// skeleton block (the standard key reads the double bonds of the ring of 16 as drawn, which the
// SMILES leaves open) and the whole key the same after a second layout.
TEST_F(StructureFromInChI, MetalloporphyrinsKeepTheSquareWithTheMetalInTheMiddle) {
    struct Case {
        const char* name;
        const char* smiles;
        const char* key;
    };
    const Case cases[] = {
        {"zinc porphine", "C1=CC2=[N+]3C1=CC1=CC=C4C=C5C=CC6=[N+]5[Zn-2]3(N14)N1C(=C2)C=CC1=C6", "AUIPNWPUEFZMSU"},
        {"magnesium porphine", "C1=CC2=[N+]3C1=CC1=CC=C4C=C5C=CC6=[N+]5[Mg-2]3(N14)N1C(=C2)C=CC1=C6", "KIQQAJNFBLKFPO"},
        {"zinc porphine bonded to two nitrogens", "C1=CC2=NC1=CC1=CC=C3C=C4C=CC(=N4)C=C4C=CC(=C2)N4[Zn]N13", "AUIPNWPUEFZMSU"},
        {"chloroiron porphine", "Cl[Fe-3]123N4C5=CC6=[N+]1C(=CC7=CC=C(N72)C=C8C=CC(=[N+]83)C=C4C=C5)C=C6", "USMUAULLUIJCSM"},
        {"cobalt tetraphenylporphyrin",
         "C1=CC2=[N+]3C1=C(C1=CC=CC=C1)C1=CC=C4C(C5=CC=CC=C5)=C5C=CC6=[N+]5[Co-2]3(N14)N1C(=C2C2=CC=CC=C2)C=CC1="
         "C6C1=CC=CC=C1",
         "LSZLYWSRWXFMOI"},
        {"nickel octaethylporphyrin",
         "CCC1=C(CC)C2=[N+]3C1=CC1=C(CC)C(CC)=C4C=C5C(CC)=C(CC)C6=[N+]5[Ni-2]3(N14)N1C(=C2)C(CC)=C(CC)C1=C6", "DIGQQRGHPATISA"},
        {"heme b",
         "C=CC1=C(C)C2=[N+]3C1=CC1=C(C)C(CCC(=O)O)=C4C=C5C(CCC(=O)O)=C(C)C6=[N+]5[Fe-2]3(N14)N1C(=C6)C(C)=C(C=C)"
         "C1=C2",
         "KABFMIBPWCXCRK"},
        {"copper phthalocyanine",
         "C1=CC=C2C3=[N+]4C(=NC5=C6C=CC=CC6=C6N=C7C8=CC=CC=C8C8=[N+]7[Cu-2]4(N56)N4C(=N3)C3=CC=CC=C3C4=N8)C2=C1",
         "XCJYREBRNVKWGJ-UHFFFAOYSA-N"},
        {"chlorophyll a",
         "C=CC1=C2C=C3C(C)=C(CC)C4=[N+]3[Mg-2]35N2C(=C1C)C=C1[C@@H](C)[C@H](CCC(=O)OC/C=C(\\C)CCC[C@H](C)CCC[C@H](C)"
         "CCCC(C)C)C(=[N+]13)C1=C2C(=C(C)C(=C4)N25)C(=O)[C@@H]1C(=O)OC",
         "ATNHDLDRLWWWCB-AENOIHSZSA-M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TSimpleMolecule mol;
        ASSERT_NO_FATAL_FAILURE(readSmiles(c.smiles, mol, true));
        const std::string asRead = MoleculeToInChIKey(mol, false);
        EXPECT_EQ(asRead.substr(0, std::string(c.key).size()), c.key);
        FineRedrawMolecule(mol);
        mol.DefineConn();
        EXPECT_EQ(MoleculeToInChIKey(mol, false), asRead);
        EXPECT_EQ(CountCrossings(mol, false, 0), 0);
        expectCleanRoundMetals(mol, 0.1);
        std::vector<double> toNitrogens;
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
            const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
            if (joinsMetal(mol, b) && mol.atoms().GetPeriodicPosition(isMetal(mol, a1) ? a2 : a1) == core::chem::kNitrogen)
                toNitrogens.push_back(mol.BondLength(b));
        }
        ASSERT_GE(toNitrogens.size(), 2u);
        for (const double d : toNitrogens) EXPECT_NEAR(d / toNitrogens.front(), 1.0, 0.01);
    }
}

// A ligand on the metal in the middle of a porphyrin (a pyridine on zinc, the imidazole of a heme)
// drawn outside the macrocycle: before, it lay on the ring, its bond to the metal crossing two ring
// bonds or its atoms on a ring atom. No straight bond leaves the ring without crossing it: the one
// crossing left is that bond's, over one ring bond, passing every atom by at least a third of a bond.
// Nothing crowded, every bond that is not the metal's within a tenth of their mean, the compound
// unchanged (the skeleton block as given, the whole key kept by a second layout).
TEST_F(StructureFromInChI, AxialLigandsOfMetalloporphyrinsStandOutsideTheRing) {
    struct Case {
        const char* name;
        const char* smiles;
        const char* key;
    };
    const Case cases[] = {
        {"pyridine zinc porphine", "C1=CC2=[N+]3C1=CC1=CC=C4C=C5C=CC6=[N+]5[Zn-3]3([N+]7=CC=CC=C7)(N14)N1C(=C2)C=CC1=C6",
         "YWVDGTBISODOKO"},
        {"heme b with a 4-methylimidazole",
         "C=CC1=C(C)C2=[N+]3C1=CC1=C(C)C(CCC(=O)O)=C4C=C5C(CCC(=O)O)=C(C)C6=[N+]5[Fe-3]3([N+]7=CNC(C)=C7)(N14)N1C(=C6)"
         "C(C)=C(C=C)C1=C2",
         "PCPJMLLYSUJTMK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TSimpleMolecule mol;
        ASSERT_NO_FATAL_FAILURE(readSmiles(c.smiles, mol, true));
        const std::string asRead = MoleculeToInChIKey(mol, false);
        EXPECT_EQ(asRead.substr(0, std::string(c.key).size()), c.key);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "as read" : "laid out again");
            if (pass == 1) FineRedrawMolecule(mol);
            mol.DefineConn();
            EXPECT_EQ(MoleculeToInChIKey(mol, false), asRead);
            expectCleanRoundMetals(mol, 0.1);
            const std::vector<std::pair<std::uint32_t, std::uint32_t>> crossing = crossingBonds(mol);
            ASSERT_EQ(crossing.size(), 1u);
            // The crossing bond to the metal: the one bonded to neither ring, whose far end is the ligand's.
            std::uint32_t axial = 0;
            for (const std::uint32_t b : {crossing[0].first, crossing[0].second})
                if (joinsMetal(mol, b)) axial = b;
            ASSERT_NE(axial, 0u) << "a ring or ligand bond crosses";
            const std::uint32_t m = mol.bonds().GetAtomNumber(axial, isMetal(mol, mol.bonds().GetAtomNumber(axial, 1)) ? 1 : 2);
            const std::uint32_t donor = mol.bonds().GetAtomNumber(axial, m == mol.bonds().GetAtomNumber(axial, 1) ? 2 : 1);
            auto at = [&](std::uint32_t a) { return core::atomPosition(mol.atoms(), a); };
            const double mean = meanBondBetweenNonMetals(mol);
            for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
                if (a == m || a == donor) continue;
                const core::PlaneVector along = at(donor) - at(m), p = at(a) - at(m);
                const double t = std::clamp(core::dot(p, along) / core::dot(along, along), 0.0, 1.0);
                EXPECT_GE(core::length(p - along * t) / mean, 0.3) << "the bond to the metal passes atom " << a;
            }
        }
    }
}

// Chelates round one metal. EDTA's six donors at one metal make five rings that all pass through it,
// three through each nitrogen: no flat drawing gives each ring a place of its own, and the layouts
// folded them onto one another (7 crossings, three pairs of atoms closer than half a bond). Drawn as
// a wheel, the metal in the middle and the rings round it, one ring at each nitrogen runs inside a
// carboxylate that stands farther out: two crossings, each of a ring bond over a bond to the metal.
// The other chelates keep their drawings without crossings. Nothing crowded, every bond that is
// not the metal's within spread of their mean, the compound unchanged.
TEST_F(StructureFromInChI, ChelateRingsRoundOneMetalComeOutClean) {
    struct Case {
        const char* name;
        const char* smiles;
        const char* key;
        std::size_t crossings = 0;
        double spread = 0.1;
    };
    const Case cases[] = {
        {"disodium (EDTA)nickelate", "O=C1C[N+]23CC[N+]45CC(=O)O[Ni-4]24(O1)(OC(=O)C3)OC(=O)C5.[Na+].[Na+]",
         "AOBXSTDXJGPLRC-UHFFFAOYSA-J", 2},
        {"(EDTA)nickel as NCI writes it", "O=C1C[N+]23CC[N+]45CC(=O)O[Ni]24(O1)(OC(=O)C3)OC(=O)C5", "USZPRRMKRZLOGF-UHFFFAOYSA-J",
         2},
        {"(EDTA)cobaltate", "O=C1C[N+]23CC[N+]45CC(=O)O[Co-3]24(O1)(OC(=O)C3)OC(=O)C5", "ZXYHYKOZCWUMHD-UHFFFAOYSA-J", 2},
        {"(EDTA)ferrate", "O=C1C[N+]23CC[N+]45CC(=O)O[Fe-3]24(O1)(OC(=O)C3)OC(=O)C5", "UOMQUZPKALKDCA-UHFFFAOYSA-J", 2},
        {"(nitrilotriacetato)cuprate", "O=C1C[N+]23CC(=O)O[Cu-3]2(O1)OC(=O)C3", "GEITWHQCIGDEHU-UHFFFAOYSA-K", 1},
        {"(diethylenetriamine)copper", "[NH2+]1CC[NH+]2CC[NH2+][Cu-3]12", "VHLBBJCPDOXYBS-UHFFFAOYSA-N"},
        {"(triethylenetetramine)copper", "[NH2+]1CC[NH+]2CC[NH+]3CC[NH2+][Cu-4]123", "VWHXDDBIJNOGMD-UHFFFAOYSA-N"},
        {"tris(ethylenediamine)cobalt", "C1C[NH2+][Co-3]23([NH2+]1)([NH2+]CC[NH2+]2)[NH2+]CC[NH2+]3",
         "JHBWUDJPQWKJHP-UHFFFAOYSA-N"},
        {"cyclam nickel", "C1C[NH+]2CC[NH+]3CCC[NH+]4CC[NH+](C1)[Ni-2]234", "QXILFUTWEUDEBZ-UHFFFAOYSA-N", 0, 0.15},
        {"bis(glycinato)copper", "C1C(=O)O[Cu-2]2([NH2+]1)OC(=O)C[NH2+]2", "VVYPIVJZLVJPGU-UHFFFAOYSA-L"},
        {"bis(acetylacetonato)copper", "CC1=CC(C)=[O+][Cu-2]2(O1)OC(C)=CC(C)=[O+]2", "QYJPSWYYEKYVEJ-UHFFFAOYSA-L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TSimpleMolecule mol;
        ASSERT_NO_FATAL_FAILURE(readSmiles(c.smiles, mol, true));
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "as read" : "laid out again");
            if (pass == 1) FineRedrawMolecule(mol);
            mol.DefineConn();
            EXPECT_EQ(MoleculeToInChIKey(mol, false), c.key);
            expectCleanRoundMetals(mol, c.spread);
            const std::vector<std::pair<std::uint32_t, std::uint32_t>> crossing = crossingBonds(mol);
            EXPECT_EQ(crossing.size(), c.crossings);
            for (const auto& [b, e] : crossing)
                EXPECT_NE(joinsMetal(mol, b), joinsMetal(mol, e)) << "bonds " << b << " and " << e << " cross";
        }
    }
}

TEST_F(StructureFromInChI, RefusedTextGivesTheLibraryLogAndNoAtoms) {
    core::TSimpleMolecule mol;
    std::string message;
    exchange::MoleculeFromInChI("InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3", mol, message);
    ASSERT_GT(mol.nAtoms(), 0u);
    exchange::MoleculeFromInChI("InChI=1S/garbage", mol, message);
    EXPECT_EQ(mol.nAtoms(), 0u);
    EXPECT_FALSE(message.empty());
    exchange::MoleculeFromInChI("", mol, message);
    EXPECT_EQ(message, "");
}

}  // namespace
}  // namespace geometry::layout
