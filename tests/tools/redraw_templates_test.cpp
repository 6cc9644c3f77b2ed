#include <gtest/gtest.h>

#include <set>
#include <string>

#include "geometry/layout/redraw_templates.h"
#include "tools/redraw_template_check.h"

namespace {

using geometry::layout::RedrawTemplateKind;

TEST(RedrawTemplates, EveryTemplatePassesTheChecks) {
    for (const auto& entry : geometry::layout::BuiltInRedrawTemplates()) {
        SCOPED_TRACE(std::string(entry.name));
        for (const std::string& problem : tools::templateProblems(entry)) ADD_FAILURE() << problem;
    }
}

TEST(RedrawTemplates, CoverBridgedCagesMacrocyclesAndTheFullerene) {
    std::set<int> macrocycles;
    std::set<RedrawTemplateKind> kinds;
    bool fullerene = false;
    for (const auto& entry : geometry::layout::BuiltInRedrawTemplates()) {
        kinds.insert(entry.kind);
        core::TSimpleMolecule skeleton;
        skeleton.setCoordinatesString(entry.coordinates);
        if (entry.kind == RedrawTemplateKind::Macrocycle) macrocycles.insert(static_cast<int>(skeleton.nAtoms()));
        if (entry.kind == RedrawTemplateKind::Fullerene)
            fullerene = skeleton.nAtoms() == 60 && skeleton.nBonds() == 90 && entry.ringCount == 31;
    }
    EXPECT_EQ(geometry::layout::BuiltInRedrawTemplates().size(), 197u);
    EXPECT_EQ(kinds.size(), 5u);
    for (int n : {12, 14, 15, 16, 17, 18, 24}) EXPECT_TRUE(macrocycles.count(n)) << n << "-membered ring";
    EXPECT_TRUE(fullerene);
}

TEST(RedrawTemplates, ChecksFindTheFaultsOfABadDrawing) {
    // Four-atom rows: a square 1-2-3-4 drawn at the corners of a unit square, and its faults.
    struct Case {
        const char* name;
        std::string coordinates;
        RedrawTemplateKind kind;
        int rings;
        std::string says;
    };
    const std::string square = "04A00000000A99990000A99999999A00009999";
    const std::string ringBonds = "040102020303040401";
    auto withInner = [&](const std::string& atom, const std::string& bond1, const std::string& bond2) {
        return "05" + square.substr(2) + atom + "06" + ringBonds.substr(2) + bond1 + bond2;
    };
    const Case cases[] = {
        {"bowtie: two bonds cross", "04A00000000A99990000A00009999A99999999" + ringBonds, RedrawTemplateKind::Macrocycle, 1,
         "crossings"},
        {"wrong ring count", square + ringBonds, RedrawTemplateKind::Macrocycle, 2, "rings instead of 2"},
        {"a long diagonal bond in a bridged system", square + "0501020203030404010103", RedrawTemplateKind::Bridged, 2,
         "has length"},
        {"two atoms on one spot", "04A00000000A99990000A00000001A00009999" + ringBonds, RedrawTemplateKind::Cage, 1, "too close"},
        // The square with a fifth atom inside, bonded to two of its corners: against the far side
        // (half a bond from two corners), near a corner (a bond of a fifth of the mean, too short
        // even for a cage), in the middle (bonds of 0.78 and 1.11 of the mean, fine for a cage but
        // not for a bridged system).
        {"an inner atom crowding the ring", withInner("A95005000", "0105", "0504"), RedrawTemplateKind::Cage, 2, "too close"},
        {"a squeezed bond in a cage", withInner("A15001500", "0105", "0503"), RedrawTemplateKind::Cage, 2, "has length"},
        {"an inner bridge of a bridged system", withInner("A50005000", "0105", "0503"), RedrawTemplateKind::Bridged, 2,
         "has length"},
        {"not a coordinate string", "04A00", RedrawTemplateKind::Cage, 1, "does not parse"},
        // A pentagon whose second atom sits halfway along the square's bottom side.
        {"a ring atom drawn straight", "05A00000000A50000000A99990000A99999999A000099990501020203030404050501",
         RedrawTemplateKind::Cage, 1, "atom 2 is drawn straight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const geometry::layout::RedrawTemplateEntry entry{c.name, c.kind, c.rings, c.coordinates};
        const auto problems = tools::templateProblems(entry);
        bool found = false;
        for (const auto& p : problems) found = found || p.find(c.says) != std::string::npos;
        EXPECT_TRUE(found) << (problems.empty() ? std::string("no problem found") : problems.front());
    }
    const std::string squareRing = square + ringBonds;
    const geometry::layout::RedrawTemplateEntry good{"square", RedrawTemplateKind::Macrocycle, 1, squareRing};
    const auto problems = tools::templateProblems(good);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

}  // namespace
