#include "geometry/layout/layout_templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "exchange/smiles_reader.h"
#include "geometry/layout/fine_redraw.h"
#include "geometry/layout/layout_steps.h"
#include "geometry/layout/redraw_templates.h"

namespace geometry::layout {
namespace {

// The shapes rule a template out only where its search finds no match, and the search among the
// atoms they leave each template atom finds the very match the plain search finds: a template ruled
// out wrongly is one the layout never draws round, and another match would turn its drawing.
const char* const kMolecules[] = {
    "CC1(C)C2CCC1(C)C(=O)C2",               // camphor: no bridge atom is bare between two bridgeheads
    "C1CC2CCC1C2",                          // norbornane
    "[H]C1([H])C2CCC1CC2",                  // its bare bridge drawn with its hydrogens
    "OC12CC3CC(CC(C3)C1)C2",                // 1-adamantanol
    "C12C3C4C1C5C2C3C45",                   // cubane
    "CC1CCC2CC1C2(C)C",                     // pinane
    "C[N+]12CCC(CC1)CC2",                   // a charged bridgehead
    "C1CC2CC1C1CCCCC21",                    // a bicycle fused to a ring
    "C1CC2(CC1)CC1(CC2)CC1",                // spiro-joined rings
    "c1ccc2c(c1)C1c3ccccc3C2c2ccccc21",     // triptycene
    "CC12CCC3C(CCC4=CC(=O)CCC34C)C1CCC2O",  // a steroid
    "C1C2CC3C4CC5CC(C1)C4C3C25",            // a pentacyclic cage
};

void readPerceived(const char* smiles, TEditedMolecule& F) {
    std::string problem;
    ASSERT_TRUE(exchange::ReadSmiles(smiles, F, false, &problem)) << problem;
    perceive(F);
}

TEST(TemplateShapes, LeaveEveryMatchOfTheSearchAsItWas) {
    const auto& molecules = kMolecules;
    const auto& templates = RedrawTemplates();
    for (const char* smiles : molecules) {
        SCOPED_TRACE(smiles);
        TEditedMolecule F;
        readPerceived(smiles, F);
        const MoleculeShape offered = moleculeShape(F);
        int ruledOut = 0, searchedAmong = 0;
        for (std::size_t i = 0; i < templates.size(); ++i) {
            SCOPED_TRACE("template " + std::to_string(i + 1));
            TEditedMolecule& T = *templates[i];
            if (T.nAtoms() > F.nAtoms()) continue;
            const Candidates candidates = candidatesInside(moleculeShape(T), offered);
            const bool found = T.FragmentSearch(&F, nullptr);
            if (!candidates.possible) {
                ++ruledOut;
                EXPECT_FALSE(found);
                continue;
            }
            ASSERT_FALSE(candidates.bits.empty());
            std::vector<int> match;
            for (std::uint32_t q = 1; found && q <= T.nAtoms(); ++q) match.push_back(T.QSMatch(static_cast<int>(q)));
            const bool among = T.FragmentSearchAmong(F, candidates.bits);
            ASSERT_EQ(among, found);
            for (std::uint32_t q = 1; found && q <= T.nAtoms(); ++q) EXPECT_EQ(T.QSMatch(static_cast<int>(q)), match[q - 1]);
            ++searchedAmong;
        }
        EXPECT_GT(searchedAmong, 0);
        // Camphor's every bridge carries a substituent: the bicycle drawn with a bare one is not searched.
        if (std::string(smiles) == molecules[0]) {
            EXPECT_GT(ruledOut, 0);
        }
    }
}

// The candidates are those a test of each template atom against each atom finds, less the atoms
// without a ring neighbour among those kept for each ring neighbour of the template atom, until none
// drops out: the same bits for every template and molecule, hydrogens drawn or not. One list is
// refilled for template after template, as the layout does: nothing of one template's is left for
// the next.
TEST(TemplateShapes, CandidatesAreThoseOfATestOfEachPair) {
    const auto& templates = RedrawTemplates();
    int possible = 0;
    Candidates candidates;
    for (const char* smiles : kMolecules) {
        SCOPED_TRACE(smiles);
        TEditedMolecule F;
        readPerceived(smiles, F);
        const MoleculeShape offered = moleculeShape(F);
        for (std::size_t i = 0; i < templates.size(); ++i) {
            SCOPED_TRACE("template " + std::to_string(i + 1));
            const MoleculeShape wanted = moleculeShape(*templates[i]);
            std::vector<std::uint64_t> kept(wanted.atoms.size(), 0);
            for (std::size_t q = 0; q < kept.size(); ++q)
                for (std::size_t a = 0; a < offered.atoms.size(); ++a)
                    if (offered.atoms[a].mayStandFor(wanted.atoms[q])) kept[q] |= std::uint64_t{1} << a;
            for (bool dropped = true; dropped;) {
                dropped = false;
                for (std::size_t q = 0; q < kept.size(); ++q)
                    for (std::uint32_t k = wanted.ringStart[q]; k < wanted.ringStart[q + 1]; ++k) {
                        std::uint64_t beside = 0;
                        for (std::size_t a = 0; a < offered.atoms.size(); ++a)
                            if ((kept[wanted.ringNeighbours[k]] >> a & 1) != 0) beside |= offered.ringNeighbourBits[a];
                        dropped = dropped || (kept[q] & ~beside) != 0;
                        kept[q] &= beside;
                    }
            }
            const bool none = std::any_of(kept.begin(), kept.end(), [](std::uint64_t bits) { return bits == 0; });
            candidatesInside(wanted, offered, candidates);
            ASSERT_EQ(candidates.possible, !none);
            EXPECT_EQ(std::vector<std::uint64_t>(candidates.bits.begin(), candidates.bits.end()),
                      none ? std::vector<std::uint64_t>{} : kept);
            possible += !none;
        }
    }
    EXPECT_GT(possible, 50);
}

// Each ring system of a fragment is left by templatesSizedFor the templates that are one ring system
// and that it holds by its size and, when asked, its branches, and no others: every template it may
// hold is among them. Fragments of one system and of several apart (two benzenes joined by a bond, a
// bicycle and a twelve-membered ring), a spiro pair, and systems smaller than any template.
TEST(TemplateIndex, LeavesEachSystemTheTemplatesItsSizeAndBranchesAllow) {
    const TemplateSet& set = templatesOf(TemplateRoute::BuiltIn);
    std::vector<const char*> fragments(std::begin(kMolecules), std::end(kMolecules));
    fragments.insert(fragments.end(),
                     {"c1ccc(cc1)-c1ccccc1", "C1CC2CCC1CC2CC1CCCCCCCCCCC1", "C1CCC2(C1)CCCC2", "C1CC1", "C1CC1C1CCC1"});
    std::vector<std::uint64_t> held(set.words);
    int allowed = 0, refused = 0;
    for (const char* smiles : fragments) {
        SCOPED_TRACE(smiles);
        TEditedMolecule F;
        readPerceived(smiles, F);
        for (const RingSystem& system : ringSystems(F))
            for (const bool sizesOnly : {false, true}) {
                SCOPED_TRACE(sizesOnly ? "sizes only" : "sizes and branches");
                templatesSizedFor(set, system, sizesOnly, held.data());
                for (std::size_t i = 0; i < set.words * 64; ++i) {
                    const bool left = (held[i / 64] >> (i % 64) & 1) != 0;
                    const std::optional<RingSystem>* need = i < set.needs.size() ? &set.needs[i] : nullptr;
                    const bool holds = need != nullptr && need->has_value() && system.size.holds((*need)->size) &&
                                       (sizesOnly || holdsBranches(system.branched, (*need)->branched));
                    ASSERT_EQ(left, holds) << "template " << i;
                    if (need != nullptr && need->has_value() && system.mayHold(**need, sizesOnly)) {
                        EXPECT_TRUE(left) << "template " << i;
                    }
                    ++(holds ? allowed : refused);
                }
            }
    }
    EXPECT_GT(allowed, 100);
    EXPECT_GT(refused, 100);
}

// The built-in templates are prepared for matching only, without the screens and codes of a stored
// query: each finds the very match a query of its drawing prepared with all of those finds.
TEST(TemplateQueries, MatchAsQueriesPreparedWithAllIndices) {
    const auto table = BuiltInRedrawTemplates();
    std::vector<TEditedMolecule> full(table.size());
    std::vector<std::size_t> order(table.size());
    for (std::size_t e = 0; e < table.size(); ++e) {
        core::TSimpleMolecule drawing;
        drawing.setCoordinatesString(table[e].coordinates);
        perceive(drawing);
        scaleToBondLength(drawing, core::DefaultBondLength);
        full[e].FIOPT10 = false;
        full[e].FIOPT11 = false;
        full[e].FIOPT12 = core::ss_Ignore;
        full[e].FIOPT13 = core::sb_EqualDouble;
        ASSERT_EQ(full[e].PrepareQuery(&drawing, true), QueryPreparation::kPrepared) << table[e].name;
        order[e] = e;
    }
    // The layout's list runs from the most atoms, then bonds, to the fewest, in table order otherwise.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (full[a].nAtoms() != full[b].nAtoms()) return full[a].nAtoms() > full[b].nAtoms();
        return full[a].nBonds() > full[b].nBonds();
    });
    const auto& templates = RedrawTemplates();
    ASSERT_EQ(templates.size(), table.size());
    int found = 0;
    for (const char* smiles : kMolecules) {
        SCOPED_TRACE(smiles);
        TEditedMolecule F;
        readPerceived(smiles, F);
        for (std::size_t k = 0; k < templates.size(); ++k) {
            TEditedMolecule& T = *templates[k];
            TEditedMolecule& reference = full[order[k]];
            SCOPED_TRACE(std::string(table[order[k]].name));
            ASSERT_EQ(T.nAtoms(), reference.nAtoms());
            const bool matched = reference.FragmentSearch(&F, nullptr);
            ASSERT_EQ(T.FragmentSearch(&F, nullptr), matched);
            for (int q = 1; matched && q <= static_cast<int>(T.nAtoms()); ++q) EXPECT_EQ(T.QSMatch(q), reference.QSMatch(q));
            found += matched;
        }
    }
    EXPECT_GT(found, 20);
}

}  // namespace
}  // namespace geometry::layout
