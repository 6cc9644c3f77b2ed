#include "geometry/layout/template_placement.h"

#include <gtest/gtest.h>

#include <string>

#include "core/rule_layout_work.h"
#include "exchange/smiles_reader.h"
#include "geometry/layout/layout_steps.h"

namespace geometry::layout {
namespace {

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
        std::string problem;
        ASSERT_TRUE(exchange::ReadSmiles(smiles, drawn, false, &problem)) << problem;
        perceive(drawn);
        ASSERT_GT(layoutFragment(drawn, 0, 0, TemplateRoute::BuiltIn, rules), 0) << "drawn round no template";
        perceived.MoleculeCopy(&drawn);
        perceiveRings(perceived);
        ASSERT_EQ(perceived.nBonds(), drawn.nBonds());
        for (std::uint32_t b = 1; b <= drawn.nBonds(); ++b)
            EXPECT_EQ(drawn.bonds().GetCyclic(b), perceived.bonds().GetCyclic(b)) << "bond " << b;
    }
}

}  // namespace
}  // namespace geometry::layout
