// A fragment query prepared from a drawing: what it accepts, the screens it gives, and the drawing
// left as it was.
#include <gtest/gtest.h>

#include "app/fragment_query.h"
#include "exchange/smiles_reader.h"
#include "geometry/search_indices.h"

namespace app {
namespace {

std::unique_ptr<core::TSimpleMolecule> drawing(const char* smiles) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    std::string problem;
    EXPECT_TRUE(exchange::ReadSmiles(smiles, *mol, false, &problem)) << problem;
    mol->DefineConn();
    return mol;
}

// A stored structure: its screens as the index keeps them, its ring values as the matcher needs them.
struct Stored {
    std::unique_ptr<core::TSimpleMolecule> mol;
    geometry::ScreenWords screens;
};
Stored stored(const char* smiles) {
    Stored s{drawing(smiles), {}};
    geometry::CalculateAllIndeces(*s.mol);
    s.screens = geometry::moleculeScreens(*s.mol);
    s.mol->AllAboutCycles();
    return s;
}

TEST(FragmentQuery, ADrawingIsPreparedAsAQueryThatFindsTheStructuresHoldingIt) {
    struct Case {
        const char* query;
        const char* holder;   // a structure that holds the query
        const char* lacking;  // one that does not
    };
    for (const Case& c :
         {Case{"c1ccccc1O", "Oc1ccc(C)cc1", "c1ccccc1C"}, Case{"O", "CCO", "CCC"}, Case{"C(=O)N", "CC(=O)NC", "CC(=O)OC"}}) {
        SCOPED_TRACE(c.query);
        const auto drawn = drawing(c.query);
        const std::uint32_t atoms = drawn->nAtoms(), bonds = drawn->nBonds();
        geometry::TEditedMolecule query;
        const auto screens = prepareFragmentQuery(query, *drawn);
        ASSERT_TRUE(screens.has_value());
        EXPECT_NE(*screens, geometry::ScreenWords{});
        const Stored holder = stored(c.holder), lacking = stored(c.lacking);
        EXPECT_TRUE(geometry::ScreensContain(holder.screens, *screens));
        EXPECT_TRUE(query.FragmentSearch(holder.mol.get(), nullptr));
        EXPECT_FALSE(geometry::ScreensContain(lacking.screens, *screens) && query.FragmentSearch(lacking.mol.get(), nullptr));
        // The drawing is the caller's: it is read, not filled in.
        EXPECT_EQ(drawn->nAtoms(), atoms);
        EXPECT_EQ(drawn->nBonds(), bonds);
        EXPECT_EQ(geometry::moleculeScreens(*drawn), geometry::ScreenWords{});
    }
}

TEST(FragmentQuery, NothingToSearchForIsNoQuery) {
    geometry::TEditedMolecule query;
    const core::TSimpleMolecule empty;
    EXPECT_FALSE(prepareFragmentQuery(query, empty));
    EXPECT_FALSE(prepareFragmentQuery(query, *drawing("[H]")));
}

}  // namespace
}  // namespace app
