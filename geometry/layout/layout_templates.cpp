// The templates a layout tries: the built-in set or the template database's records, which ring
// systems may hold each, and the first that fits a fragment.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/chem_codes.h"
#include "core/crossings.h"
#include "geometry/layout/clean_database.h"
#include "geometry/layout/fine_redraw.h"
#include "geometry/layout/layout_templates.h"
#include "geometry/layout/redraw_templates.h"
#include "geometry/layout/ring_systems.h"
#include "geometry/layout/template_placement.h"
#include "geometry/layout/test_hooks.h"
#include "platform/errors.h"

namespace geometry::layout {

using core::TSimpleMolecule;
using namespace core::chem;

namespace {

// The records of a template database when one is given, else the built-in set.
std::vector<std::unique_ptr<TEditedMolecule>> buildTemplates(const TCleanDatabase* database) {
    std::vector<std::unique_ptr<TEditedMolecule>> list;
    if (database != nullptr) database->fillQueryData(list);
    else
        for (const RedrawTemplateEntry& entry : BuiltInRedrawTemplates()) {
            TSimpleMolecule scratch;
            scratch.setCoordinatesString(entry.coordinates);
            perceive(scratch);
            // At the editor's bond length, so that placing pieces on the core merges nothing by accident.
            scaleToBondLength(scratch, core::DefaultBondLength);
            // Prepared for the search when a fragment first needs it (prepareBuiltIn): most layouts search
            // few of the templates, and preparing them all took the first layout of a run tens of ms.
            auto query = std::make_unique<TEditedMolecule>();
            query->MoleculeCopy(&scratch);
            list.push_back(std::move(query));
        }
    // The whole atom count orders them (templates of 256 atoms and more included), then the bonds.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a->nAtoms() != b->nAtoms()) return a->nAtoms() > b->nAtoms();
        return a->nBonds() > b->nBonds();
    });
    return list;
}

// The distinct shapes of a template's atoms. A search that compares atoms as drawn does not ask how
// many neighbours an exactly coordinated atom has.
std::vector<AtomShape> distinctShapes(const TEditedMolecule& T) {
    std::vector<AtomShape> shapes;
    for (AtomShape& shape : atomShapes(T)) {
        shape.exact = shape.exact && !T.CompareHard();
        if (std::find(shapes.begin(), shapes.end(), shape) == shapes.end()) shapes.push_back(shape);
    }
    return shapes;
}

// Makes template i of the set a prepared search query of its drawing.
void prepareTemplate(TemplateSet& set, std::size_t i) {
    if (set.prepared[i]) return;
    TEditedMolecule& query = *set.templates[i];
    TSimpleMolecule drawing;
    drawing.MoleculeCopy(&query);
    // Every built-in drawing is a ring system, which prepares: one that did not would be a fault of
    // the table, never found by any search.
    if (query.PrepareQuery(&drawing, true) != QueryPreparation::kPrepared)
        throw platform::EAlgorithmError("built-in redraw template " + std::to_string(i + 1) + " cannot be a search query");
    query.FIOPT10 = false;
    query.FIOPT11 = false;
    query.FIOPT12 = core::ss_Ignore;
    query.FIOPT13 = core::sb_EqualDouble;
    set.prepared[i] = true;
}

std::optional<TemplateSet>& templateSet(TemplateRoute route) {
    static std::optional<TemplateSet> sets[2];
    return sets[route == TemplateRoute::BuiltIn ? 1 : 0];
}

}  // namespace

bool AtomShape::mayStandFor(const AtomShape& wanted) const {
    if (bonds < wanted.bonds || (wanted.exact && heavyBonds != wanted.bonds) || ringBonds < wanted.ringBonds) return false;
    // Both largest first: pairing them in that order is the best there is.
    for (std::size_t k = 0; k < wanted.ringBonds; ++k)
        if (neighbourRingBonds[k] < wanted.neighbourRingBonds[k]) return false;
    return true;
}

bool shapesOffered(const std::vector<AtomShape>& wanted, const std::vector<AtomShape>& offered) {
    return std::all_of(wanted.begin(), wanted.end(), [&](const AtomShape& w) {
        return std::any_of(offered.begin(), offered.end(), [&](const AtomShape& o) { return o.mayStandFor(w); });
    });
}

std::vector<AtomShape> atomShapes(const TSimpleMolecule& mol) {
    const std::uint32_t n = mol.nAtoms();
    std::vector<AtomShape> shapes(n);
    std::vector<std::uint8_t> ringBonds(n + 1, 0);
    auto ringBond = [&](std::uint32_t b) { return inRing(mol.bonds().GetCyclic(b)); };
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (ringBond(b)) ++ringBonds[mol.bonds().GetAtomNumber(b, 1)], ++ringBonds[mol.bonds().GetAtomNumber(b, 2)];
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        if (!ringBond(b)) continue;
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        for (const auto& [atom, other] : {std::pair{a1, a2}, std::pair{a2, a1}})
            if (AtomShape& shape = shapes[atom - 1]; shape.ringBonds < AtomShape::kMostNeighbours)
                shape.neighbourRingBonds[shape.ringBonds++] = ringBonds[other];
    }
    for (std::uint32_t a = 1; a <= n; ++a) {
        AtomShape& shape = shapes[a - 1];
        shape.bonds = static_cast<std::uint8_t>(mol.atoms().GetNB(a));
        shape.heavyBonds = shape.bonds;
        for (int k = 1; k <= mol.atoms().GetNB(a); ++k)
            if (mol.atoms().GetPeriodicPosition(mol.atoms().GetAC(a, k)) == kHydrogen) --shape.heavyBonds;
        shape.exact = (mol.atoms().GetSpecial(a) & kExactlyCoordinatedBit) != 0;
        std::sort(shape.neighbourRingBonds.begin(), shape.neighbourRingBonds.begin() + shape.ringBonds, std::greater<>());
    }
    return shapes;
}

TemplateSet& templatesOf(TemplateRoute route) {
    auto& set = templateSet(route);
    if (!set) {
        set.emplace();
        const TCleanDatabase* database = route == TemplateRoute::BuiltIn ? nullptr : RedrawDatabase();
        set->templates = buildTemplates(database);
        set->prepared.assign(set->templates.size(), database != nullptr);
        if (database == nullptr) set->shapes.resize(set->templates.size());
        for (const auto& T : set->templates) {
            std::vector<RingSystem> systems = ringSystems(*T);
            const bool whole =
                systems.size() == 1 && systems[0].size.atoms == T->nAtoms() && systems[0].size.bonds == T->nBonds();
            if (whole) systems[0].cycleCounts();
            set->needs.push_back(whole ? std::optional(std::move(systems[0])) : std::nullopt);
            set->ownCrossings.push_back(database != nullptr ? 0 : CountCrossings(*T, false, 0));
        }
    }
    return *set;
}

const std::vector<std::unique_ptr<TEditedMolecule>>& RedrawTemplates() {
    TemplateSet& set = templatesOf(TemplateRoute::Configured);
    for (std::size_t i = 0; i < set.templates.size(); ++i) prepareTemplate(set, i);
    return set.templates;
}

void ResetRedrawTemplates() {
    templateSet(TemplateRoute::Configured).reset();
    templateSet(TemplateRoute::BuiltIn).reset();
    ResetRedrawDatabase();
}

bool TemplateMatchHasExtraBond(const TEditedMolecule& templateMol, const TSimpleMolecule& molecule) {
    const std::vector<std::uint32_t> image = templateImages(templateMol, molecule);
    if (image.empty()) return true;
    std::vector<bool> atomMarked(molecule.nAtoms() + 1, false), bondMarked(molecule.nBonds() + 1, false);
    for (std::uint32_t q = 1; q < image.size(); ++q) atomMarked[image[q]] = true;
    for (std::uint32_t b = 1; b <= templateMol.nBonds(); ++b)
        bondMarked[molecule.bondNumber(image[templateMol.bonds().GetAtomNumber(b, 1)],
                                       image[templateMol.bonds().GetAtomNumber(b, 2)])] = true;
    for (std::uint32_t b = 1; b <= molecule.nBonds(); ++b)
        if (!bondMarked[b] && atomMarked[molecule.bonds().GetAtomNumber(b, 1)] &&
            atomMarked[molecule.bonds().GetAtomNumber(b, 2)])
            return true;
    return false;
}

namespace {

// The first template, from index first on, that fits F: F is laid out around it and the index after
// it returned; -1 when none fits.
std::int32_t layoutByTemplateList(TEditedMolecule& F, std::int32_t first, TemplateRoute route, core::RuleLayoutWork& rules,
                                  std::int32_t* meant) {
    TemplateSet& set = templatesOf(route);
    const auto& templates = set.templates;
    const std::int32_t rings = ringCount(F);
    if (rings <= 0) return -1;
    const auto& needs = set.needs;
    // Found when a template first passes the counts: most fragments pass none.
    std::optional<std::vector<RingSystem>> systems;
    std::optional<std::vector<AtomShape>> shapes;
    bool groups = false;
    for (std::uint32_t a = 1; a <= F.nAtoms() && !groups; ++a) groups = F.atoms().GetPeriodicPosition(a) == kGroupAtom;
    for (std::size_t i = static_cast<std::size_t>(std::max(first, 0)); i < templates.size(); ++i) {
        const TEditedMolecule& T = *templates[i];
        if (T.nAtoms() > F.nAtoms() || ringCount(T) > rings) continue;
        // The subgraph search is the costly part: a template no ring system can hold is not searched.
        if (needs.size() == templates.size() && needs[i]) {
            if (!systems) systems = ringSystems(F);
            if (std::none_of(systems->begin(), systems->end(), [&](const RingSystem& s) { return s.mayHold(*needs[i], groups); }))
                continue;
        }
        // The search belongs to the template object; the list is built once and only read otherwise.
        prepareTemplate(set, i);
        // Nor one with an atom no atom of F can stand for (a bare bridge atom where every bridge
        // carries a substituent); the search expands groups, whose atoms are not known here.
        if (set.shapes.size() == templates.size() && !groups) {
            if (!set.shapes[i]) set.shapes[i] = distinctShapes(T);
            if (!shapes) shapes = atomShapes(F);
            if (!shapesOffered(*set.shapes[i], *shapes)) continue;
        }
        auto& query = const_cast<TEditedMolecule&>(T);
        if (!query.FragmentSearch(&F, nullptr) || TemplateMatchHasExtraBond(T, F)) continue;
        const std::vector<std::uint32_t> image = templateImages(T, F);
        const std::int32_t made = layoutAroundTemplate(F, T, image, route, rules);
        if (meant != nullptr) *meant = made;
        return static_cast<std::int32_t>(i) + 1;
    }
    return -1;
}

}  // namespace

// F comes perceived (a copy of a perceived molecule is): its rings are not found again.
std::int32_t layoutFragment(TEditedMolecule& F, std::int32_t first, std::int32_t attachmentAtom, TemplateRoute route,
                            core::RuleLayoutWork& rules, std::int32_t* meant) {
    if (meant != nullptr) *meant = 0;
    TCleanDatabase* database = route == TemplateRoute::BuiltIn ? nullptr : RedrawDatabase();
    if (database != nullptr && !PolycycleSkeletonKeys(F).empty()) {
        TEditedMolecule before;
        before.MoleculeCopy(&F);
        try {
            layoutWithPlaceholder(F, attachmentAtom, [&] { database->redrawMolecule(F); });
            return -1;
        } catch (const platform::Exception&) {
            // Parts that did not join again: the fragment as it was takes the template list.
            F.MoleculeCopy(&before);
            perceive(F);
        }
    }
    if (const std::int32_t next = layoutByTemplateList(F, first, route, rules, meant); next >= 0) return next;
    // The stand-in's bond is new: rings are found again for it.
    layoutWithPlaceholder(F, attachmentAtom, [&] { layOutByRules(F, attachmentAtom <= 0, rules); });
    return -1;
}

std::int32_t LayoutFragment(TEditedMolecule& F, std::int32_t first, std::int32_t attachmentAtom) {
    perceive(F);
    core::RuleLayoutWork rules;
    return layoutFragment(F, first, attachmentAtom, TemplateRoute::Configured, rules);
}

}  // namespace geometry::layout
