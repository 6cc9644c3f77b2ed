// What a new drawing keeps of the old: see core/stereo_keeper.h.
#include "core/stereo_keeper.h"

#include <algorithm>

#include "core/chem_codes.h"
#include "core/plane_vector.h"
#include "core/wedge_choice.h"

namespace core {

using namespace chem;

void StereoKeeper::recordCentres(const TSimpleMolecule& mol, const TBondConnection& table, const BondFilter& moved) {
    centres_.clear();
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (!moved || moved(b)) keepCentre(mol, table, b);
}

void StereoKeeper::recordCentres(const TSimpleMolecule& mol, const TBondConnection& table, std::span<const std::uint32_t> bonds) {
    centres_.clear();
    for (const std::uint32_t b : bonds) keepCentre(mol, table, b);
}

void StereoKeeper::recordDoubleBonds(const TSimpleMolecule& mol, const TBondConnection& table, const BondFilter& moved) {
    doubleBonds_.clear();
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (!moved || moved(b)) keepDoubleBond(mol, table, b);
}

void StereoKeeper::recordDoubleBonds(const TSimpleMolecule& mol, const TBondConnection& table,
                                     std::span<const std::uint32_t> bonds) {
    doubleBonds_.clear();
    for (const std::uint32_t b : bonds) keepDoubleBond(mol, table, b);
}

void StereoKeeper::keepCentre(const TSimpleMolecule& mol, const TBondConnection& table, std::uint32_t bond) {
    if (!isWedge(mol.bonds().GetBondType(bond))) return;
    Centre kept{mol.bonds().GetAtomNumber(bond, 1), bond};
    if (std::any_of(centres_.begin(), centres_.end(), [&](const Centre& c) { return c.centre == kept.centre; })) return;
    kept.open = wedgeLeavesCentreOpen(mol, kept.centre);
    // R/S perception reads a wedge among three neighbours drawn close together otherwise than the
    // library, so it serves (and, ranking far along a long chain, is asked) only where the drawing
    // gives no parity.
    if (!kept.open) kept.parity = drawnParity(mol, kept.centre);
    if (kept.parity == 0 && !kept.open) mol.AnalizeRS(static_cast<std::uint16_t>(kept.centre), kept.descriptor, false, &table);
    if (kept.descriptor == 0 && kept.parity == 0 && !kept.open) return;
    centres_.push_back(kept);
}

void StereoKeeper::keepDoubleBond(const TSimpleMolecule& mol, const TBondConnection& table, std::uint32_t bond) {
    if (mol.bonds().GetBondType(bond) != kDoubleBond || inRing(mol.bonds().GetCyclic(bond))) return;
    // An end with no bond but this one (a carbonyl oxygen, a methylene) gives no configuration: the
    // ranking would find none.
    if (table.GetNB(mol.bonds().GetAtomNumber(bond, 1)) < 2 || table.GetNB(mol.bonds().GetAtomNumber(bond, 2)) < 2) return;
    DoubleBond kept{bond, mol.RankDoubleBond(static_cast<std::uint16_t>(bond), &table), 0};
    kept.ze = drawnZE(mol, kept);
    if (kept.ze != 0) doubleBonds_.push_back(kept);
}

std::uint16_t StereoKeeper::drawnZE(const TSimpleMolecule& mol, const DoubleBond& recorded) {
    std::uint16_t ze = 0;
    mol.AnalizeZE(static_cast<std::uint16_t>(recorded.bond), recorded.ranking, ze);
    return ze;
}

bool StereoKeeper::everyCentreReadable(const TSimpleMolecule& mol) const {
    std::vector<PlaneVector> rays;
    for (const Centre& kept : centres_) {
        const PlaneVector here = atomPosition(mol.atoms(), kept.centre);
        rays.clear();
        for (int k = 1; k <= mol.atoms().GetNB(kept.centre); ++k)
            rays.push_back(unit(atomPosition(mol.atoms(), mol.atoms().GetAC(kept.centre, k)) - here));
        for (std::size_t i = 0; i < rays.size(); ++i)
            for (std::size_t j = i + 1; j < rays.size(); ++j)
                if (dot(rays[i], rays[j]) > 0.999) return false;
    }
    return true;
}

void StereoKeeper::restoreCentres(TSimpleMolecule& mol, const TBondConnection& table) const {
    for (const Centre& kept : centres_) {
        if (kept.open) {
            mol.bonds().SetBondType(kept.wedge, kSingleBond);
            continue;
        }
        if (kept.parity != 0) {
            const std::int32_t parity = readParity(mol, kept.centre);
            if (parity == kept.parity) continue;
            // The new drawing leaves the centre open where its wedge stands (its other neighbours
            // now drawn in line, or on one ray): the wedge goes where it reads the configuration again.
            if (parity == 0) {
                wedgeReadAs(mol, kept.centre, kept.parity, kept.wedge);
                continue;
            }
        } else {
            std::uint16_t now = 0;
            mol.AnalizeRS(static_cast<std::uint16_t>(kept.centre), now, false, &table);
            if (now == 0 || now == kept.descriptor) continue;
        }
        for (int k = 1; k <= table.GetNB(kept.centre); ++k) {
            const std::uint32_t b = table.GetBN(kept.centre, k);
            if (mol.bonds().GetAtomNumber(b, 1) == kept.centre) mol.bonds().toggleWedge(b);
        }
    }
}

}  // namespace core
