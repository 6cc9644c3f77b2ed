/*
 * Builds small molecules with hand-chosen coordinates as fixed input for drawing tests. Each
 * builder allocates a TDrawMolecule, wraps it in a Sketch, whose constructor clears it, and places
 * atoms by position or by angle from an earlier atom. What Sketch has no call for, such as a
 * charge, a stereo mark or a bracket, is set on the molecule itself. finish() comes last, because
 * the connection table and the formula are worked out from what is there by then.
 */
#include "tests/support/structures.h"

#include "core/chem_codes.h"

namespace geometry::testing {

namespace {
// The distance between the centres of two fused hexagons of bond length 1, twice the apothem of
// 0.866. The shared corners must meet within the 1e-3 that Sketch::at allows, or they become
// separate atoms.
constexpr double kRoot3 = 1.7320508075688772;

std::unique_ptr<TDrawMolecule> aceticAcid() {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto c1 = s.at(0, 0);
    const auto c2 = s.branch(c1, 30);
    s.branch(c2, 90, "O", 2);
    s.branch(c2, -30, "O");
    s.finish();
    return mol;
}

std::unique_ptr<TDrawMolecule> acetonitrile() {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto c1 = s.at(0, 0);
    const auto c2 = s.branch(c1, 0);
    s.branch(c2, 0, "N", 3);
    s.finish();
    return mol;
}

// Sodium acetate with its oxide labelled 18O: a charged and isotope-labelled atom, and an ion.
std::unique_ptr<TDrawMolecule> labelledAcetate() {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto c1 = s.at(0, 0);
    const auto c2 = s.branch(c1, 30);
    s.branch(c2, 90, "O", 2);
    const auto oxide = s.branch(c2, -30, "O");
    mol->atoms().SetCharge(oxide, -1);
    mol->atoms().SetIzotopDifference(oxide, 2);
    // Placed with at(), not branch(), so it gets no bond and stays a separate ion, about 1.55 from
    // the oxide at (1.73, 0).
    const auto sodium = s.at(3.2, 0.5, "Na");
    mol->atoms().SetCharge(sodium, 1);
    s.finish();
    return mol;
}

std::unique_ptr<TDrawMolecule> nitrobenzene() {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto ring = s.ring(6, 0, 0);
    s.kekule(ring);
    const auto n = s.away(ring[0], 0, 0, "N");
    mol->atoms().SetCharge(n, 1);
    // Counts the nitrogen's bonds in this charged form: one to the ring, two to the double-bonded
    // oxygen and one to the oxide. It replaces the default valency that at() gave.
    mol->atoms().SetValency(n, 4);
    s.branch(n, 30, "O", 2);
    const auto oxide = s.branch(n, 150, "O");
    mol->atoms().SetCharge(oxide, -1);
    s.finish();
    return mol;
}

std::unique_ptr<TDrawMolecule> naphthalene() {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto a = s.ring(6, 0, 0);
    // b[1] and b[2] fall on a[5] and a[4], so at() returns those atoms. ring() also sets the
    // shared bond back to single, so kekule(a) has to follow both rings.
    const auto b = s.ring(6, kRoot3, 0);
    s.kekule(a);  // the shared bond a[4]-a[5] is double: the second ring's other two follow it
    // kekule(b) would start with b[0]-b[1] and give b[1], which is a[5], a second double bond.
    s.bond(b[3], b[4], 2);
    s.bond(b[5], b[0], 2);
    s.finish();
    return mol;
}

std::unique_ptr<TDrawMolecule> caffeine() {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    // r[0] top, then counter-clockwise: upper left, lower left, bottom, lower right, upper right.
    const auto r = s.ring(6, 0, 0);
    const auto c6 = r[0], n1 = r[1], c2 = r[2], n3 = r[3], c4 = r[4], c5 = r[5];
    s.element(n1, "N");
    s.element(n3, "N");
    s.away(c6, 0, 0, "O", 2);
    s.away(c2, 0, 0, "O", 2);
    s.away(n1, 0, 0);
    s.away(n3, 0, 0);
    // Returns c5, c4 and three new atoms, and sets c4-c5 to single, so that bond can be made
    // double only after this call.
    const auto five = s.ringOn(c5, c4, 5, 0, 0);
    const bool towardsC4 = five[1] == c4;
    // The ring runs from c5 to c4 here, so n9 is five[2], c8 is five[3] and n7 is five[4], the
    // atom that closes the ring to c5.
    const auto n7 = towardsC4 ? five[4] : five[1];
    const auto c8 = towardsC4 ? five[3] : five[2];
    const auto n9 = towardsC4 ? five[2] : five[3];
    s.element(n7, "N");
    s.element(n9, "N");
    s.bond(c8, n9, 2);
    s.bond(c4, c5, 2);
    const auto [fx, fy] = s.centre(five);
    // Measured from the small ring's centre, not from (0, 0), the methyl stands 126 degrees from
    // both ring bonds of n7.
    s.away(n7, fx, fy);
    s.finish();
    return mol;
}

std::unique_ptr<TDrawMolecule> aspirin() {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto r = s.ring(6, 0, 0);
    s.kekule(r);
    const auto acid = s.away(r[0], 0, 0);
    s.branch(acid, 30, "O", 2);
    s.branch(acid, 150, "O");
    const auto ester = s.away(r[1], 0, 0, "O");
    // 210 leads away from the acid group; 90 would put this carbon only one bond length from the
    // acid oxygen at (-0.87, -2.5).
    const auto carbonyl = s.branch(ester, 210);
    s.branch(carbonyl, 270, "O", 2);
    s.branch(carbonyl, 150);
    s.finish();
    return mol;
}

// beta-D-glucopyranose in a flat ring with wedged and hashed hydroxy groups.
std::unique_ptr<TDrawMolecule> glucose() {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto r = s.ring(6, 0, 0, 30);
    s.element(r[0], "O");
    s.away(r[1], 0, 0, "O", 10);  // C1: the anomeric hydroxy below
    s.away(r[2], 0, 0, "O", 9);
    s.away(r[3], 0, 0, "O", 10);
    s.away(r[4], 0, 0, "O", 9);
    const auto c6 = s.away(r[5], 0, 0, "C", 9);
    s.branch(c6, 90, "O");
    // The marks are set by position, not derived from the wedges: r[1], r[3] and r[5] get 2, r[2]
    // and r[4] get 1, and the ring oxygen r[0] gets none.
    for (std::size_t k = 1; k <= 5; ++k) mol->atoms().SetStereo(r[k], k % 2 == 0 ? 1 : 2);
    s.finish();
    return mol;
}

// An androstene diol: three six-membered rings and a five-membered one, angular methyls as wedges,
// ring-junction hydrogens as hashes, and stored R/S marks.
std::unique_ptr<TDrawMolecule> steroid() {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto a = s.ring(6, 0, 0);
    const auto b = s.ring(6, kRoot3, 0);
    // This centre is also kRoot3 from that of b, up and to the right, so c[2] is b[0] and c[3] is
    // b[5].
    const auto c = s.ring(6, 1.5 * kRoot3, -1.5);
    const auto [cx, cy] = s.centre(c);
    const auto d = s.ringOn(c[5], c[4], 5, cx, cy);
    const auto c10 = a[5], c5 = a[4], c3 = a[2], c6 = b[3], c8 = b[5], c13 = c[5], c14 = c[4];
    s.bond(c5, c6, 2);
    s.branch(c10, 90, "C", 9);
    s.branch(c13, 90, "C", 9);
    s.branch(c3, 210, "O", 10);
    s.branch(c14, 270, "H", 10);
    // The ring bonds of c8 leave at 30, 150 and 270 degrees, so its hydrogen goes up into ring c
    // and lands on its centre.
    s.branch(c8, 90, "H", 9);
    const auto [dx, dy] = s.centre(d);
    const auto c17 = d[2];
    s.away(c17, dx, dy, "O", 9);
    for (const auto& [atom, mark] :
         {std::pair{c3, 2}, std::pair{c10, 1}, std::pair{c13, 2}, std::pair{c17, 2}, std::pair{c8, 1}, std::pair{c14, 2}})
        mol->atoms().SetStereo(atom, mark);
    s.finish();
    return mol;
}

// Poly(ethylene) as a repeating unit in brackets.
std::unique_ptr<TDrawMolecule> polyethylene() {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto c1 = s.at(0, 0);
    const auto c2 = s.branch(c1, 30);
    const auto c3 = s.branch(c2, -30);
    const auto c4 = s.branch(c3, 30);
    mol->atoms().SetAtomName(c1, "*");
    mol->atoms().SetAtomName(c4, "*");
    core::TSingleBracket bracket{};
    core::TBracketArray::BracketZero(bracket);
    // Each end of the bracket cuts one bond, given with the inside atom first: c2-c1 and c3-c4, so
    // the repeated unit is c2 and c3.
    bracket.BOND1[0] = c2;
    bracket.BOND1[1] = c1;
    bracket.BOND2[0] = c3;
    bracket.BOND2[1] = c4;
    mol->brackets().Append(&bracket, 1);
    s.finish();
    return mol;
}

// TEMPO: a nitroxyl radical on a piperidine ring with four methyls.
std::unique_ptr<TDrawMolecule> tempo() {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto r = s.ring(6, 0, 0, 90);
    s.element(r[0], "N");
    const auto oxygen = s.away(r[0], 0, 0, "O");
    mol->atoms().SetRadical(oxygen, 1);
    for (const auto carbon : {r[1], r[5]}) {
        s.away(carbon, 0, 0);
        // The second methyl points outwards, 30 degrees from the first. An angle of 0 for r[1], on
        // the left, would put it inside the ring at (0.13, -0.5).
        s.branch(carbon, carbon == r[1] ? 180 : 0);
    }
    s.finish();
    return mol;
}

std::unique_ptr<TDrawMolecule> diammineCopperChloride() {
    // Copper(II) chloride bound to two ammonia molecules by coordination bonds.
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto cu = s.at(0, 0, "Cu");
    mol->atoms().SetValency(cu, 2);
    s.branch(cu, 0, "Cl");
    s.branch(cu, 180, "Cl");
    s.branch(cu, 90, "N", 6);
    s.branch(cu, 270, "N", 6);
    s.finish();
    return mol;
}
}  // namespace

std::unique_ptr<TDrawMolecule> labelledChiralAlcohol() {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto centre = s.at(0, 0);
    s.branch(centre, 210);
    s.branch(centre, 90, "O", core::chem::kWedgeUp);
    s.branch(centre, 150, "H", core::chem::kWedgeDown);
    const auto repeated = s.branch(centre, -30);
    const auto end = s.branch(repeated, 30);
    core::TSingleBracket bracket{};
    core::TBracketArray::BracketZero(bracket);  // a polymer bracket marked "n"
    // The repeated unit is a single carbon, so both cut bonds start from the same inside atom.
    bracket.BOND1[0] = repeated;
    bracket.BOND1[1] = centre;
    bracket.BOND2[0] = repeated;
    bracket.BOND2[1] = end;
    mol->brackets().Append(&bracket, 1);
    mol->FIOPT1 = core::hs_On;
    s.finish();
    return mol;
}

std::vector<NamedStructure> commonStructures() {
    std::vector<NamedStructure> result;
    // Pushed one by one as temporaries: NamedStructure holds a unique_ptr, and an initializer list
    // would have to copy it.
    result.push_back({"ethanol", ethanol()});
    result.push_back({"acetic_acid", aceticAcid()});
    result.push_back({"acetonitrile", acetonitrile()});
    result.push_back({"sodium_acetate_18O", labelledAcetate()});
    result.push_back({"benzene", benzene()});
    result.push_back({"nitrobenzene", nitrobenzene()});
    result.push_back({"naphthalene", naphthalene()});
    result.push_back({"caffeine", caffeine()});
    result.push_back({"aspirin", aspirin()});
    result.push_back({"glucose", glucose()});
    result.push_back({"androstenediol", steroid()});
    result.push_back({"polyethylene", polyethylene()});
    result.push_back({"tempo", tempo()});
    result.push_back({"diamminecopper_chloride", diammineCopperChloride()});
    return result;
}

}  // namespace geometry::testing
