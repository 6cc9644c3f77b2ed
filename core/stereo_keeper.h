#pragma once
// What a new drawing must keep of the old one: the configuration of each wedged centre and the side
// of each chain double bond. Both layouts and the placement of hydrogens set aside record them
// before they move atoms and restore them after: a layout moves atoms, never bonds, so the bond
// table of the record serves the restore.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/molecule.h"

namespace core {

class StereoKeeper {
public:
    // Which bonds the layout may move: the wedges and double bonds of the others are not recorded.
    using BondFilter = std::function<bool(std::uint32_t bond)>;

    // Reads the wedged centres of mol (whose connections and bond table are current) at the wedges
    // among the bonds the filter lets through (all without one), in the order of their numbers. A
    // centre is read as the InChI library reads its wedges (their parity against the neighbours'
    // atom numbers), and by our R/S only where the drawing gives no parity; a centre the library
    // reads open is kept open.
    void recordCentres(const TSimpleMolecule& mol, const TBondConnection& table, const BondFilter& moved = {});
    // The same at the wedges among bonds, in their order.
    void recordCentres(const TSimpleMolecule& mol, const TBondConnection& table, std::span<const std::uint32_t> bonds);
    // Reads the chain double bonds among the bonds the filter lets through (or among bonds, in their
    // order) by their E/Z, the ranking of their ends made once.
    void recordDoubleBonds(const TSimpleMolecule& mol, const TBondConnection& table, const BondFilter& moved = {});
    void recordDoubleBonds(const TSimpleMolecule& mol, const TBondConnection& table, std::span<const std::uint32_t> bonds);

    bool hasCentres() const { return !centres_.empty(); }

    // Whether every recorded centre has its neighbours drawn on rays of their own: two on one ray (a
    // cage drawn flat onto a line) leave it no configuration any reader can see.
    bool everyCentreReadable(const TSimpleMolecule& mol) const;
    // The configurations back onto the new drawing: a centre read otherwise gets every wedge starting
    // at it swapped, one the new drawing leaves open where its wedge stands gets the wedge where it
    // reads again, and one the old drawing left open loses its wedge. table is mol's, current.
    void restoreCentres(TSimpleMolecule& mol, const TBondConnection& table) const;

    struct DoubleBond {
        std::uint32_t bond;
        TSimpleMolecule::DoubleBondRanking ranking;
        std::uint16_t ze;  // 1 Z, 2 E
    };
    // The chain double bonds recorded with a configuration, in bond order.
    const std::vector<DoubleBond>& doubleBonds() const { return doubleBonds_; }
    // The E/Z the drawing gives a recorded double bond now (0 where it gives none).
    static std::uint16_t drawnZE(const TSimpleMolecule& mol, const DoubleBond& recorded);

private:
    void keepCentre(const TSimpleMolecule& mol, const TBondConnection& table, std::uint32_t bond);
    void keepDoubleBond(const TSimpleMolecule& mol, const TBondConnection& table, std::uint32_t bond);

    // A wedged centre: its parity as the library reads it or, where the ranking of its neighbours
    // cannot tell them apart otherwise (CH3 against CD3), its R/S; or open.
    struct Centre {
        std::uint32_t centre = 0, wedge = 0;
        std::int32_t parity = 0;
        std::uint16_t descriptor = 0;
        bool open = false;
    };
    std::vector<Centre> centres_;
    std::vector<DoubleBond> doubleBonds_;
};

}  // namespace core
