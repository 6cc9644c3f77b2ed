#include "core/molecule.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/chem_codes.h"
#include "tests/support/molecule_builder.h"

namespace core {

using namespace chem;

namespace {

using testing::AtomSpec;
using testing::BondSpec;
using testing::molecule;

std::vector<int> bondTypes(const TSimpleMolecule& mol) {
    std::vector<int> out;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) out.push_back(mol.bonds().GetBondType(b));
    return out;
}

// Centre 5 at the origin; neighbours 1 above, 2 lower right, 3 lower left, 4 below; bond k joins
// 5 to k (the centre first, so that a wedge starts there).
std::unique_ptr<TSimpleMolecule> star(std::uint16_t wedged, std::uint8_t type) {
    std::vector<BondSpec> bonds;
    for (std::uint16_t k = 1; k <= 4; ++k) bonds.push_back({5, k, k == wedged ? type : std::uint8_t{1}});
    return molecule({{"C", 0, -30}, {"F", 26, 15}, {"Cl", -26, 15}, {"Br", 0, 30}, {"C", 0, 0}}, bonds);
}

TEST(AtomParity, FromOneWedge) {
    struct Case {
        const char* name;
        std::uint16_t wedged;
        std::uint8_t type;
        int parity;
    };
    const Case cases[] = {
        {"up to the last neighbour", 4, kWedgeUp, 2},
        {"down to the last neighbour", 4, kWedgeDown, 1},
        {"up to the first neighbour", 1, kWedgeUp, 2},
        {"down to the first neighbour", 1, kWedgeDown, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = star(c.wedged, c.type);
        EXPECT_EQ(mol->SingleAtomicDescriptor(5, c.wedged, false), c.parity);
        EXPECT_EQ(mol->SingleAtomicDescriptor(5, 0, false), c.parity) << "the first wedge of the atom";
        // Enumerators in atom order give the same; one neighbour without an enumerator gives none.
        for (std::uint32_t a = 1; a <= 5; ++a) mol->atoms().SetEnumerator(a, static_cast<std::uint16_t>(a));
        EXPECT_EQ(mol->SingleAtomicDescriptor(5, c.wedged, true), c.parity);
        mol->atoms().SetEnumerator(3, 0);
        EXPECT_EQ(mol->SingleAtomicDescriptor(5, c.wedged, true), 0);
    }
}

TEST(AtomParity, NoneWhereNoWedgeCanTellIt) {
    auto noWedge = star(0, 1);
    EXPECT_EQ(noWedge->SingleAtomicDescriptor(5, 0, false), 0);
    // A terminal atom with a wedge.
    auto terminal = molecule({{"C", 0, 0}, {"C", 30, 0}}, {{1, 2, kWedgeUp}});
    EXPECT_EQ(terminal->SingleAtomicDescriptor(1, 1, false), 0);
    // A neighbour drawn on the centre.
    auto onTop = molecule({{"C", 0, -30}, {"F", 0, 0}, {"Cl", -26, 15}, {"C", 0, 0}}, {{4, 1, kWedgeUp}, {4, 2}, {4, 3}});
    EXPECT_EQ(onTop->SingleAtomicDescriptor(4, 1, false), 0);
    // Five neighbours: a parity relates the wedge to four at most.
    auto crowded = molecule({{"C", 0, -30}, {"F", 26, 15}, {"Cl", -26, 15}, {"Br", 0, 30}, {"I", 30, 0}, {"P", 0, 0}},
                            {{6, 1, kWedgeUp}, {6, 2}, {6, 3}, {6, 4}, {6, 5}});
    EXPECT_EQ(crowded->SingleAtomicDescriptor(6, 1, false), 0);
    TInt32List parities;
    crowded->CalculateAStereodescriptors(parities);
    EXPECT_EQ(parities.getAsLongint(5), 0);
}

TEST(AtomParity, CalculateAStereodescriptorsPerAtom) {
    // Centre 5 wedged to 1; atom 1 (a carbon with two more neighbours 6 and 7) at an either bond 1-6.
    auto mol =
        molecule({{"C", 0, -30}, {"F", 26, 15}, {"Cl", -26, 15}, {"Br", 0, 30}, {"C", 0, 0}, {"C", 26, -45}, {"C", -26, -45}},
                 {{5, 1, kWedgeUp}, {5, 2}, {5, 3}, {5, 4}, {1, 6, kEitherBond}, {1, 7}});
    TInt32List parities;
    parities.Add(42);  // whatever the list held before
    mol->CalculateAStereodescriptors(parities);
    ASSERT_EQ(parities.Count(), 7);
    EXPECT_EQ(parities.getAsLongint(4), 2);
    EXPECT_EQ(parities.getAsLongint(0), 3) << "a carbon of three neighbours at an either bond";
    EXPECT_EQ(parities.getAsLongint(5), 0) << "atom 6 has one neighbour";

    // A wedge that gave atom 1 a parity first keeps it.
    mol->bonds().SetBondType(1, 1);
    mol->bonds().SetAtomNumber(6, 1, 1);
    mol->bonds().SetBondType(6, kWedgeUp);
    mol->CalculateAStereodescriptors(parities);
    EXPECT_EQ(parities.getAsLongint(4), 0);
    EXPECT_NE(parities.getAsLongint(0), 0);
    EXPECT_NE(parities.getAsLongint(0), 3);
}

TEST(AtomParity, AssignBondFromStereodescriptorGivesTheParity) {
    for (int parity : {1, 2}) {
        SCOPED_TRACE(parity);
        auto mol = star(0, 1);
        mol->AllAboutCycles();
        mol->AssignBondFromStereodescriptor(5, parity, false);
        EXPECT_EQ(mol->SingleAtomicDescriptor(5, 0, false), parity);
        // Once a wedge starts at the atom, nothing more happens.
        const std::vector<int> before = bondTypes(*mol);
        mol->AssignBondFromStereodescriptor(5, 3 - parity, false);
        EXPECT_EQ(bondTypes(*mol), before);
    }
    auto mol = star(0, 1);
    mol->AssignBondFromStereodescriptor(5, 0, false);
    mol->AssignBondFromStereodescriptor(1, 1, false);  // one neighbour
    EXPECT_EQ(bondTypes(*mol), (std::vector<int>{1, 1, 1, 1}));
}

// A four-coordinate sulfur (1) whose two closest bonds are S=O (to 2) and a bond that is already a
// wedge of its neighbour 3: the S=O bond is the one left to carry the parity. Atom 5 sits on the
// sulfur when degenerate, so that no wedge can give any parity.
std::unique_ptr<TSimpleMolecule> sulfoxide(bool degenerate) {
    auto mol = molecule({{"S", 0, 0},
                         {"O", 5, -30},
                         {"C", -5, -30},
                         {"C", 26, 15},
                         {"C", degenerate ? 0.0 : -26.0, degenerate ? 0.0 : 15.0},
                         {"C", -30, -45},
                         {"F", 0, -60},
                         {"Cl", -10, -50}},
                        {{1, 2, 2}, {3, 1, kWedgeUp}, {1, 4}, {1, 5}, {3, 6}, {3, 7}, {3, 8}});
    mol->AllAboutCycles();
    return mol;
}

TEST(AtomParity, SulfoxideDoubleBondBecomesAChargedWedge) {
    for (int parity : {1, 2}) {
        SCOPED_TRACE(parity);
        auto mol = sulfoxide(false);
        mol->AssignBondFromStereodescriptor(1, parity, false);
        const std::int32_t so = mol->bondNumber(1, 2);
        EXPECT_TRUE(mol->bonds().GetBondType(so) == kWedgeUp || mol->bonds().GetBondType(so) == kWedgeDown);
        EXPECT_EQ(mol->bonds().GetAtomNumber(so, 1), 1);
        EXPECT_EQ(mol->atoms().GetCharge(1), 1);
        EXPECT_EQ(mol->atoms().GetCharge(2), -1);
        EXPECT_EQ(mol->SingleAtomicDescriptor(1, so, false), parity);
    }
}

TEST(AtomParity, DoubleBondComesBackWhenNoWedgeGivesTheParity) {
    auto mol = sulfoxide(true);
    const std::vector<int> before = bondTypes(*mol);
    mol->AssignBondFromStereodescriptor(1, 1, false);
    EXPECT_EQ(bondTypes(*mol), before);
    EXPECT_EQ(mol->atoms().GetCharge(1), 0);
    EXPECT_EQ(mol->atoms().GetCharge(2), 0);
    EXPECT_EQ(mol->bonds().GetAtomNumber(1, 1), 1);
    EXPECT_EQ(mol->bonds().GetAtomNumber(1, 2), 2);
}

// ---- repairs and checks ----

TEST(WedgeRepair, CorrectBadStereo) {
    // Methyl 1 - centre 2 with F 3, Cl 4, Br 5; every wedge below is drawn wrongly.
    auto build = [] {
        return molecule({{"C", 0, 0}, {"C", 30, 0}, {"F", 30, -30}, {"Cl", 60, 0}, {"Br", 30, 30}},
                        {{1, 2}, {2, 3}, {2, 4}, {2, 5}});
    };
    auto descriptors = [](TSimpleMolecule& mol) {
        mol.atomicDescriptors().SetCount(0);
        mol.atomicDescriptors().SetCount(static_cast<std::int32_t>(mol.nAtoms()));
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(mol.nAtoms()); ++i) mol.atomicDescriptors().setAsLongint(i, 1);
    };

    // A wedge from the methyl: made single, its descriptor cleared.
    auto fromMethyl = build();
    fromMethyl->bonds().SetBondType(1, kWedgeUp);
    descriptors(*fromMethyl);
    fromMethyl->correctBadStereo();
    EXPECT_EQ(bondTypes(*fromMethyl), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(fromMethyl->atomicDescriptors().getAsLongint(0), 0);
    EXPECT_EQ(fromMethyl->atomicDescriptors().getAsLongint(1), 1);

    // A wedge from the bromine towards a centre charged +3: turned round to start at the centre.
    auto charged = build();
    charged->atoms().SetCharge(2, 3);
    charged->bonds().SetAtomNumber(4, 1, 5);
    charged->bonds().SetAtomNumber(4, 2, 2);
    charged->bonds().SetBondType(4, kWedgeDown);
    descriptors(*charged);
    charged->correctBadStereo();
    EXPECT_EQ(charged->bonds().GetBondType(4), kWedgeDown);
    EXPECT_EQ(charged->bonds().GetAtomNumber(4, 1), 2);
    EXPECT_EQ(charged->atomicDescriptors().getAsLongint(4), 0);

    // Two wedges from a centre of three neighbours: both single.
    auto twoWedges =
        molecule({{"C", 0, 0}, {"F", 0, -30}, {"Cl", 26, 15}, {"Br", -26, 15}}, {{1, 2, kWedgeUp}, {1, 3, kWedgeDown}, {1, 4}});
    descriptors(*twoWedges);
    twoWedges->correctBadStereo();
    EXPECT_EQ(bondTypes(*twoWedges), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(twoWedges->atomicDescriptors().getAsLongint(0), 0);

    // Without one descriptor per atom nothing is touched.
    auto unlisted = build();
    unlisted->bonds().SetBondType(1, kWedgeUp);
    unlisted->correctBadStereo();
    EXPECT_EQ(unlisted->bonds().GetBondType(1), kWedgeUp);
}

TEST(WedgeRepair, IsStereoQueryCorrectColoursWedgesFromTerminalAtoms) {
    auto mol =
        molecule({{"C", 0, 0}, {"C", 30, 0}, {"F", 30, -30}, {"Cl", 60, 0}}, {{1, 2, kWedgeUp}, {2, 3}, {2, 4, kWedgeDown}});
    EXPECT_FALSE(mol->IsStereoQueryCorrect());
    EXPECT_EQ(mol->bonds().GetBColor(1), 255u);
    EXPECT_NE(mol->bonds().GetBColor(3), 255u);
    mol->bonds().SetBondType(1, 1);
    EXPECT_TRUE(mol->IsStereoQueryCorrect());
}

TEST(WedgeRepair, HydrogenWedgesMoveToAnotherBond) {
    // Centre 1 with H 2 (up wedge) to the left, F 3 to the right, Cl 4 below left, Br 5 up left.
    auto mol = molecule({{"C", 0, 0}, {"H", -30, 0}, {"F", 30, 0}, {"Cl", -20, 22}, {"Br", -20, -22}},
                        {{1, 2, kWedgeUp}, {3, 1}, {1, 4}, {1, 5}});
    EXPECT_TRUE(mol->EnumerateHydrogenStereobonds());
    // The bond nearest the hydrogen's direction (to Cl, the first of two equal ones) takes the
    // opposite wedge, starting at the centre; the hydrogen moves between the centre and chlorine.
    EXPECT_EQ(bondTypes(*mol), (std::vector<int>{1, 1, kWedgeDown, 1}));
    EXPECT_EQ(mol->bonds().GetAtomNumber(3, 1), 1);
    EXPECT_DOUBLE_EQ(mol->atoms().GetXCoor(2), -10);
    EXPECT_DOUBLE_EQ(mol->atoms().GetYCoor(2), 11);

    // Another hydrogen (D 3) lies nearest the wedged hydrogen's direction: the wedge goes to Cl all
    // the same, never onto a bond that ends at a hydrogen (it would be lost with the hydrogens).
    auto withDeuterium = molecule({{"C", 0, 0}, {"H", -30, 0}, {"H", -25, 15}, {"F", 30, 0}, {"Cl", -5, -29}},
                                  {{1, 2, kWedgeUp}, {1, 3}, {1, 4}, {1, 5}});
    TSingleAtom deuterium = withDeuterium->atoms().GetData(3);
    deuterium.IZ = 1;
    withDeuterium->atoms().PutData(3, deuterium);
    EXPECT_TRUE(withDeuterium->EnumerateHydrogenStereobonds());
    EXPECT_EQ(bondTypes(*withDeuterium), (std::vector<int>{1, 1, 1, kWedgeDown}));

    // A second wedge at the centre: the hydrogen wedge only becomes single.
    auto two =
        molecule({{"C", 0, 0}, {"H", -30, 0}, {"F", 30, 0}, {"Cl", -20, 22}}, {{1, 2, kEitherBond}, {1, 3, kWedgeUp}, {1, 4}});
    EXPECT_TRUE(two->EnumerateHydrogenStereobonds());
    EXPECT_EQ(bondTypes(*two), (std::vector<int>{1, kWedgeUp, 1}));
    EXPECT_FALSE(two->EnumerateHydrogenStereobonds());
}

TEST(EitherBonds, WhereAnEitherBondMayGo) {
    // But-2-ene 1-2=3-4 with a stereocentre 4 (F 5, Cl 6) on one end and benzene-free carbons.
    auto mol = molecule({{"C", 0, 0}, {"C", 30, 0}, {"C", 45, 26}, {"C", 75, 26}, {"F", 90, 0}, {"Cl", 90, 52}, {"C", -15, -26}},
                        {{1, 2}, {2, 3, 2}, {3, 4}, {4, 5}, {4, 6}, {1, 7}});
    mol->AllAboutCycles();
    TBondConnection bk;
    mol->DefineBondConnection(bk);
    EXPECT_FALSE(mol->canInsertEither(3, 3, bk)) << "atom 4 is a stereocentre";
    EXPECT_TRUE(mol->canInsertEither(2, 1, bk)) << "atom 1 is a plain CH2";
    EXPECT_FALSE(mol->canInsertEither(1, 1, bk)) << "atom 2 carries the double bond";
    EXPECT_FALSE(mol->canInsertEither(2, 2, bk)) << "not a single bond";
    EXPECT_TRUE(mol->canInsertEither(4, 4, bk)) << "fluorine";

    EXPECT_TRUE(mol->makeStereoUndefinedDoubleBond(2));
    EXPECT_EQ(mol->bonds().GetBondType(1), kEitherBond);
    const std::vector<int> marked = bondTypes(*mol);
    EXPECT_FALSE(mol->makeStereoUndefinedDoubleBond(2)) << "an end already has an either bond";
    EXPECT_EQ(bondTypes(*mol), marked);

    // A single bond whose far atom carries a wedge is passed over.
    auto wedged = molecule({{"C", 0, 0}, {"C", 30, 0}, {"C", 45, 26}, {"C", -15, -26}, {"F", -45, -26}, {"Cl", -15, -56}},
                           {{1, 2, 2}, {2, 3}, {1, 4}, {4, 5, kWedgeUp}, {4, 6}});
    EXPECT_TRUE(wedged->upDownPointAtom(4, nullptr));
    TBondConnection wbk;
    wedged->DefineBondConnection(wbk);
    EXPECT_TRUE(wedged->upDownPointAtom(4, &wbk));
    EXPECT_FALSE(wedged->upDownPointAtom(5, &wbk)) << "the wedge ends there";
    EXPECT_TRUE(wedged->makeStereoUndefinedDoubleBond(1));
    EXPECT_EQ(wedged->bonds().GetBondType(2), kEitherBond);
    EXPECT_EQ(wedged->bonds().GetBondType(3), 1);
}

}  // namespace
}  // namespace core
