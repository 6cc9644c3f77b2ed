#include "geometry/layout/template_placement.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/crossings.h"
#include "core/plane_vector.h"
#include "core/rule_layout_work.h"
#include "exchange/smiles_reader.h"
#include "geometry/layout/layout_steps.h"
#include "geometry/layout/layout_templates.h"
#include "tests/support/molecule_builder.h"

namespace geometry::layout {
namespace {

// mol := the structure of smiles, perceived as the layout expects it.
void readPerceived(const char* smiles, TEditedMolecule& mol) {
    std::string problem;
    ASSERT_TRUE(exchange::ReadSmiles(smiles, mol, false, &problem)) << problem;
    perceive(mol);
}

// A layout round a template gives every bond the ring value that perceiving the drawing gives it:
// the steps after it read those values and do not find the rings again. The substituents carry rings
// of their own (aromatic, small, on a chain, two on one atom) and hang where the core has room and
// where it has none.
TEST(TemplatePlacement, LeavesTheRingValuesPerceptionFinds) {
    const char* const molecules[] = {
        "O=C(c1ccccc1)C12CC3CC(CC(C3)C1)C2",           // a benzoyl on adamantane
        "C1CC2CC1C(C2)N1CCC(CC1)c1ccncc1",             // a piperidine and a pyridine on norbornane
        "CC1(C)C2CCC1(C3CC3)C(=O)C2",                  // a cyclopropyl on camphor's bridgehead
        "C12C3C4C1C5C2C3C45C(=O)Oc1ccc2ccccc2c1",      // a naphthyl ester on cubane
        "OC(c1ccccc1)(c1ccccc1)C12CC3CC(CC(C3)C1)C2",  // two phenyls on one atom
    };
    core::RuleLayoutWork rules;
    for (const char* smiles : molecules) {
        SCOPED_TRACE(smiles);
        TEditedMolecule drawn, perceived;
        ASSERT_NO_FATAL_FAILURE(readPerceived(smiles, drawn));
        ASSERT_GT(layoutFragment(drawn, 0, 0, TemplateRoute::BuiltIn, rules), 0) << "drawn round no template";
        perceived.MoleculeCopy(&drawn);
        perceiveRings(perceived);
        ASSERT_EQ(perceived.nBonds(), drawn.nBonds());
        for (std::uint32_t b = 1; b <= drawn.nBonds(); ++b)
            EXPECT_EQ(drawn.bonds().GetCyclic(b), perceived.bonds().GetCyclic(b)) << "bond " << b;
    }
}

// A template's own measures, kept from one layout round it to the next (its symmetries found by the
// first that weighs them), draw every atom where measures made afresh put it. Matches that the
// template's symmetry turns (a gem-dimethyl written first or last on a pinane, two bridges each with
// a substituent) and one that nothing turns.
TEST(TemplatePlacement, DrawsTheSameWithMeasuresKeptAsWithMeasuresMadeAfresh) {
    const char* const molecules[] = {
        "CC1(C)C2CCCC1C2C",         // gem-dimethyl first
        "CC1C2CCCC1(C)C2(C)C",      // gem-dimethyl last
        "CC1(C)C2CCCC1C2c1ccccc1",  // a phenyl that no six-ring holds
        "CC1(C)C2CCC1(C)C(=O)C2",   // camphor
        "C1C2CC3CC1CC(C2)C3",       // adamantane, nothing hung
    };
    core::RuleLayoutWork rules;
    for (const char* smiles : molecules) {
        SCOPED_TRACE(smiles);
        TEditedMolecule start, first;
        ASSERT_NO_FATAL_FAILURE(readPerceived(smiles, start));
        first.MoleculeCopy(&start);
        const std::int32_t found = layoutFragment(first, 0, 0, TemplateRoute::BuiltIn, rules);
        ASSERT_GT(found, 0) << "drawn round no template";
        TEditedMolecule& T = *templatesOf(TemplateRoute::BuiltIn).templates[static_cast<std::size_t>(found - 1)];
        auto drawRound = [&](std::optional<TemplateMeasures>* kept) {
            TEditedMolecule F;
            F.MoleculeCopy(&start);
            EXPECT_TRUE(T.FragmentSearch(&F, nullptr));
            const std::vector<std::uint32_t> image = templateImages(T, F);
            EXPECT_FALSE(image.empty());
            if (kept != nullptr) layoutAroundTemplate(F, T, *kept, image, TemplateRoute::BuiltIn, rules);
            else layoutAroundTemplate(F, T, image, TemplateRoute::BuiltIn, rules);
            return core::atomPositions(F.atoms());
        };
        std::optional<TemplateMeasures> kept;
        const std::vector<core::PlaneVector> afresh = drawRound(nullptr), once = drawRound(&kept);
        ASSERT_TRUE(kept.has_value());
        const std::vector<core::PlaneVector> again = drawRound(&kept);
        ASSERT_EQ(once.size(), afresh.size());
        ASSERT_EQ(again.size(), afresh.size());
        for (std::size_t a = 0; a < afresh.size(); ++a) {
            EXPECT_EQ(once[a].x, afresh[a].x) << "atom " << a;
            EXPECT_EQ(once[a].y, afresh[a].y) << "atom " << a;
            EXPECT_EQ(again[a].x, afresh[a].x) << "atom " << a;
            EXPECT_EQ(again[a].y, afresh[a].y) << "atom " << a;
        }
    }
}

// Moving some atoms of a drawing changes its crossings and its crowded pairs by as much as it changes
// the faults those atoms take part in. Random drawings of one bond to many, half of them on a coarse
// grid (bonds along one line, on one another, atoms on one point or exactly the reach apart), with
// places that are no numbers or infinitely far and a bond to an atom the molecule lacks.
TEST(FaultsOfMoved, ChangeAsTheWholeCountsDo) {
    std::mt19937 random(29);
    std::uniform_real_distribution<double> along(-3, 3);
    auto place = [&](bool onGrid) {
        core::PlaneVector p =
            onGrid ? core::PlaneVector{static_cast<double>(random() % 5) / 2, static_cast<double>(random() % 5) / 2}
                   : core::PlaneVector{along(random), along(random)};
        switch (random() % 40) {
            case 0: p.x = std::numeric_limits<double>::quiet_NaN(); break;
            case 1: p.y = -std::numeric_limits<double>::infinity(); break;
            default: break;
        }
        return p;
    };
    const double closenesses[] = {0, 0.05, 0.25};
    const double reaches[] = {0.3, 1.0};
    const std::int32_t all = std::numeric_limits<std::int32_t>::max();
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const bool onGrid = trial % 2 == 0;
        const std::uint32_t bondCount = 1 + random() % 40;
        const auto atomCount = static_cast<std::uint16_t>(2 + random() % (bondCount + 1));
        std::vector<core::testing::AtomSpec> atoms(atomCount, core::testing::AtomSpec{"C"});
        std::vector<core::testing::BondSpec> bonds;
        while (bonds.size() < bondCount) {
            const auto a1 = static_cast<std::uint16_t>(1 + random() % atomCount),
                       a2 = static_cast<std::uint16_t>(1 + random() % atomCount);
            if (a1 != a2) bonds.push_back({a1, a2});
        }
        auto mol = core::testing::molecule(atoms, bonds);
        if (trial % 10 == 3) mol->bonds().SetAtomNumber(mol->nBonds(), 2, 999);
        for (std::uint32_t a = 1; a <= atomCount; ++a) core::placeAtom(mol->atoms(), a, place(onGrid));
        std::vector<bool> moved(atomCount + 1, false);
        const std::uint32_t movedCount = 1 + random() % std::min<std::uint32_t>(atomCount, 4);
        for (std::uint32_t k = 0; k < movedCount; ++k) moved[1 + random() % atomCount] = true;
        const double closeness = closenesses[random() % 3], reach = reaches[random() % 2];
        auto whole = [&] {
            std::vector<core::PlaneVector> points;
            for (std::uint32_t a = 1; a <= atomCount; ++a) points.push_back(core::atomPosition(mol->atoms(), a));
            return std::pair{core::CountCrossings(*mol, false, closeness), core::countNearPairs(points, reach, all)};
        };
        const auto wholeBefore = whole();
        const auto partBefore = faultsOfMoved(*mol, moved, closeness, reach);
        for (std::uint32_t a = 1; a <= atomCount; ++a)
            if (moved[a]) core::placeAtom(mol->atoms(), a, place(onGrid));
        const auto wholeAfter = whole();
        const auto partAfter = faultsOfMoved(*mol, moved, closeness, reach);
        EXPECT_EQ(wholeAfter.first - wholeBefore.first, partAfter.first - partBefore.first);
        EXPECT_EQ(wholeAfter.second - wholeBefore.second, partAfter.second - partBefore.second);
    }
}

}  // namespace
}  // namespace geometry::layout
