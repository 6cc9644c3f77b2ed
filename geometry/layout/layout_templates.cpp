// The templates a layout tries: the built-in set or the template database's records, which ring
// systems may hold each, and the first that fits a fragment.
#include <algorithm>
#include <bit>
#include <cassert>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/chem_codes.h"
#include "core/crossings.h"
#include "core/stack_or_heap.h"
#include "geometry/layout/clean_database.h"
#include "geometry/layout/fine_redraw.h"
#include "geometry/layout/layout_templates.h"
#include "geometry/layout/redraw_templates.h"
#include "geometry/layout/ring_systems.h"
#include "geometry/layout/template_placement.h"
#include "geometry/layout/test_hooks.h"
#include "geometry/search_indices.h"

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
            // Read with its connection table current: only the formula and the rings are to be found.
            scratch.setCoordinatesString(entry.coordinates);
            scratch.DetermineFormula();
            scratch.AllAboutCycles();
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

// A template's shape. A search that compares atoms as drawn does not ask how many neighbours an
// exactly coordinated atom has.
MoleculeShape templateShape(const TEditedMolecule& T) {
    MoleculeShape shape = moleculeShape(T);
    if (T.CompareHard())
        for (AtomShape& atom : shape.atoms) atom.exact = false;
    for (std::uint32_t q = 0; q < shape.atoms.size(); ++q) {
        std::uint32_t first = 0;
        while (!(shape.atoms[first] == shape.atoms[q])) ++first;
        shape.firstAlike.push_back(first);
    }
    return shape;
}

// Makes template i of the set a prepared search query of its drawing.
void prepareTemplate(TemplateSet& set, std::size_t i) {
    if (set.prepared[i]) return;
    TEditedMolecule& query = *set.templates[i];
    TSimpleMolecule drawing;
    drawing.MoleculeCopy(&query);
    // A template is only matched, never screened: it needs none of the screens and codes that were
    // three quarters of its preparation, which the first layouts of a run round cages wait for.
    CalculateRingValues(drawing);
    // Every built-in drawing is a ring system, which prepares: one that did not would be a fault of
    // the table, never found by any search.
    [[maybe_unused]] const QueryPreparation outcome = query.PrepareQuery(&drawing, false);
    assert(outcome == QueryPreparation::kPrepared && "every built-in redraw template prepares as a query");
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

MoleculeShape moleculeShape(const TSimpleMolecule& mol) {
    const std::uint32_t n = mol.nAtoms();
    MoleculeShape out;
    out.atoms.resize(n);
    out.ringStart.assign(n + 1, 0);
    auto ringBond = [&](std::uint32_t b) { return inRing(mol.bonds().GetCyclic(b)); };
    // Each atom's count at its own place and summed up to its end; the neighbours then go in from
    // the last bond back, each before those placed already, which leaves each start in place and
    // each atom's neighbours in the order of their bonds.
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (ringBond(b))
            ++out.ringStart[mol.bonds().GetAtomNumber(b, 1) - 1], ++out.ringStart[mol.bonds().GetAtomNumber(b, 2) - 1];
    for (std::uint32_t a = 1; a < n; ++a) out.ringStart[a] += out.ringStart[a - 1];
    if (n > 0) out.ringStart[n] = out.ringStart[n - 1];
    out.ringNeighbours.resize(out.ringStart[n]);
    for (std::uint32_t b = mol.nBonds(); b >= 1; --b) {
        if (!ringBond(b)) continue;
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1) - 1, a2 = mol.bonds().GetAtomNumber(b, 2) - 1;
        out.ringNeighbours[--out.ringStart[a2]] = a1;
        out.ringNeighbours[--out.ringStart[a1]] = a2;
    }
    auto ringBondsAt = [&](std::uint32_t a) { return out.ringStart[a + 1] - out.ringStart[a]; };
    if (n <= 64) out.ringNeighbourBits.assign(n, 0);
    for (std::uint32_t a = 0; a < n; ++a) {
        AtomShape& shape = out.atoms[a];
        const std::uint32_t atom = a + 1;
        shape.bonds = static_cast<std::uint8_t>(mol.atoms().GetNB(atom));
        shape.heavyBonds = shape.bonds;
        for (int k = 1; k <= mol.atoms().GetNB(atom); ++k)
            if (mol.atoms().GetPeriodicPosition(mol.atoms().GetAC(atom, k)) == kHydrogen) --shape.heavyBonds;
        shape.exact = (mol.atoms().GetSpecial(atom) & kExactlyCoordinatedBit) != 0;
        shape.ringBonds = static_cast<std::uint8_t>(std::min<std::size_t>(ringBondsAt(a), AtomShape::kMostNeighbours));
        for (std::uint32_t k = 0; k < shape.ringBonds; ++k)
            shape.neighbourRingBonds[k] =
                static_cast<std::uint8_t>(std::min<std::uint32_t>(ringBondsAt(out.ringNeighbours[out.ringStart[a] + k]), 255));
        // Largest first; an atom has few ring neighbours, sorted in place one by one.
        for (std::uint32_t k = 1; k < shape.ringBonds; ++k)
            for (std::uint32_t j = k; j > 0 && shape.neighbourRingBonds[j - 1] < shape.neighbourRingBonds[j]; --j)
                std::swap(shape.neighbourRingBonds[j - 1], shape.neighbourRingBonds[j]);
        if (n <= 64)
            for (std::uint32_t k = out.ringStart[a]; k < out.ringStart[a + 1]; ++k)
                out.ringNeighbourBits[a] |= std::uint64_t{1} << out.ringNeighbours[k];
    }
    if (n <= 64) {
        std::size_t widest = 0, rows = MoleculeShape::kNeighbourRingBondsAtLeast;
        for (const AtomShape& shape : out.atoms) {
            widest = std::max<std::size_t>({widest, shape.bonds, shape.ringBonds});
            if (shape.ringBonds > 0) widest = std::max<std::size_t>(widest, shape.neighbourRingBonds[0]);
            rows = std::max<std::size_t>(rows, MoleculeShape::kNeighbourRingBondsAtLeast + shape.ringBonds);
        }
        const std::size_t width = widest + 1;
        out.measureWidth = width;
        out.measureBits.assign(rows * width, 0);
        // Each atom under its own value first; the rows of "at least" then take in the columns after.
        for (std::uint32_t a = 0; a < n; ++a) {
            const AtomShape& shape = out.atoms[a];
            const std::uint64_t bit = std::uint64_t{1} << a;
            out.measureBits[MoleculeShape::kBondsAtLeast * width + shape.bonds] |= bit;
            out.measureBits[MoleculeShape::kHeavyBondsExactly * width + shape.heavyBonds] |= bit;
            out.measureBits[MoleculeShape::kRingBondsAtLeast * width + shape.ringBonds] |= bit;
            for (std::size_t k = 0; k < shape.ringBonds; ++k)
                out.measureBits[(MoleculeShape::kNeighbourRingBondsAtLeast + k) * width + shape.neighbourRingBonds[k]] |= bit;
        }
        for (std::size_t row = 0; row < rows; ++row) {
            if (row == MoleculeShape::kHeavyBondsExactly) continue;
            for (std::size_t v = width - 1; v-- > 0;) out.measureBits[row * width + v] |= out.measureBits[row * width + v + 1];
        }
    }
    return out;
}

std::uint64_t MoleculeShape::atomsStandingFor(const AtomShape& wanted) const {
    const std::size_t rows = measureWidth == 0 ? 0 : measureBits.size() / measureWidth;
    auto bits = [&](std::size_t row, std::size_t value) {
        return row < rows && value < measureWidth ? measureBits[row * measureWidth + value] : 0;
    };
    std::uint64_t atoms = bits(kBondsAtLeast, wanted.bonds) & bits(kRingBondsAtLeast, wanted.ringBonds);
    if (wanted.exact) atoms &= bits(kHeavyBondsExactly, wanted.bonds);
    for (std::size_t k = 0; k < wanted.ringBonds && atoms != 0; ++k)
        atoms &= bits(kNeighbourRingBondsAtLeast + k, wanted.neighbourRingBonds[k]);
    return atoms;
}

Candidates candidatesInside(const MoleculeShape& wanted, const MoleculeShape& offered) {
    Candidates out;
    candidatesInside(wanted, offered, out);
    return out;
}

void candidatesInside(const MoleculeShape& wanted, const MoleculeShape& offered, Candidates& out) {
    const std::size_t nq = wanted.atoms.size(), ns = offered.atoms.size();
    auto standsFor = [&](std::size_t s, std::size_t q) { return offered.atoms[s].mayStandFor(wanted.atoms[q]); };
    out.possible = true;
    out.bits.clear();
    if (offered.ringNeighbourBits.size() != ns) {
        for (std::size_t q = 0; q < nq && out.possible; ++q) {
            bool found = false;
            for (std::size_t s = 0; s < ns && !found; ++s) found = standsFor(s, q);
            out.possible = found;
        }
        return;
    }
    auto none = [&] {
        out.possible = false;
        out.bits.clear();
    };
    out.bits.assign(nq, 0);
    std::uint64_t* const kept = out.bits.data();
    for (std::size_t q = 0; q < nq; ++q) {
        if (q < wanted.firstAlike.size() && wanted.firstAlike[q] < q) kept[q] = kept[wanted.firstAlike[q]];
        else kept[q] = offered.atomsStandingFor(wanted.atoms[q]);
        if (kept[q] == 0) return none();
    }
    // The atoms with a ring neighbour among those kept for each template atom, found again only when
    // those change: an atom stays kept for q while it is beside those kept for each ring neighbour of q.
    auto besideAll = [&](std::uint64_t atoms) {
        std::uint64_t beside = 0;
        for (std::uint64_t rest = atoms; rest != 0; rest &= rest - 1) beside |= offered.ringNeighbourBits[std::countr_zero(rest)];
        return beside;
    };
    // A template of at most 64 atoms (every built-in one) keeps these on the stack.
    core::StackOrHeap<std::uint64_t, 64> besideKept(nq);
    for (std::size_t q = 0; q < nq; ++q) besideKept[q] = besideAll(kept[q]);
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (std::size_t q = 0; q < nq; ++q)
            for (std::uint32_t k = wanted.ringStart[q]; k < wanted.ringStart[q + 1]; ++k) {
                const std::uint64_t left = kept[q] & besideKept[wanted.ringNeighbours[k]];
                if (left == kept[q]) continue;
                if (left == 0) return none();
                kept[q] = left;
                besideKept[q] = besideAll(left);
                dropped = true;
            }
    }
}

TemplatesAtMost::TemplatesAtMost(const std::vector<std::uint32_t>& measure, const std::vector<bool>& counted, std::size_t words)
    : words_(words) {
    std::vector<std::uint32_t> values;
    for (std::size_t i = 0; i < measure.size(); ++i)
        if (counted[i]) values.push_back(measure[i]);
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    if (values.empty()) return;
    rowOf_.assign(std::size_t{values.back()} + 1, 0);
    for (std::size_t k = 0; k < values.size(); ++k) rowOf_[values[k]] = static_cast<std::uint32_t>(k + 1);
    for (std::size_t v = 1; v < rowOf_.size(); ++v) rowOf_[v] = std::max(rowOf_[v], rowOf_[v - 1]);
    // Each template in the row of its own value and in every row after it.
    rows_.assign(values.size() * words, 0);
    for (std::size_t i = 0; i < measure.size(); ++i)
        if (counted[i])
            for (std::size_t row = rowOf_[measure[i]] - 1; row < values.size(); ++row)
                rows_[row * words + i / 64] |= std::uint64_t{1} << (i % 64);
}

TemplateSet& templatesOf(TemplateRoute route) {
    auto& set = templateSet(route);
    if (!set) {
        set.emplace();
        const TCleanDatabase* database = route == TemplateRoute::BuiltIn ? nullptr : RedrawDatabase();
        set->templates = buildTemplates(database);
        set->prepared.assign(set->templates.size(), database != nullptr);
        if (database == nullptr) set->shapes.resize(set->templates.size());
        set->measures.resize(set->templates.size());
        const std::size_t count = set->templates.size();
        std::vector<std::uint32_t> atoms, rings, bonds;
        std::array<std::vector<std::uint32_t>, 4> branches;
        std::vector<bool> every(count, true), whole;
        for (const auto& T : set->templates) {
            std::vector<RingSystem> systems = ringSystems(*T);
            const bool one = systems.size() == 1 && systems[0].size.atoms == T->nAtoms() && systems[0].size.bonds == T->nBonds();
            const RingSystemSize size{T->nAtoms(), T->nBonds()};
            atoms.push_back(size.atoms);
            rings.push_back(static_cast<std::uint32_t>(std::max(size.rings(), 0)));
            bonds.push_back(size.bonds);
            whole.push_back(one);
            std::array<std::uint64_t, 2> lengths{};
            if (one) {
                const CycleCounts& cycles = systems[0].cycleCounts();
                lengths = {cycles.simpleLengths, cycles.chordlessLengths};
            }
            for (std::size_t k = 0; k < branches.size(); ++k) branches[k].push_back(one ? systems[0].branched[k] : 0);
            set->cycleLengths.push_back(lengths);
            set->needs.push_back(one ? std::optional(std::move(systems[0])) : std::nullopt);
            set->ownCrossings.push_back(database != nullptr ? 0 : CountCrossings(*T, false, 0));
        }
        set->words = (count + 63) / 64;
        set->whole.assign(set->words, 0);
        for (std::size_t i = 0; i < count; ++i)
            if (whole[i]) set->whole[i / 64] |= std::uint64_t{1} << (i % 64);
        set->byAtoms = TemplatesAtMost(atoms, every, set->words);
        set->byRings = TemplatesAtMost(rings, every, set->words);
        set->wholeByBonds = TemplatesAtMost(bonds, whole, set->words);
        for (std::size_t k = 0; k < branches.size(); ++k)
            set->wholeByBranches[k] = TemplatesAtMost(branches[k], whole, set->words);
    }
    return *set;
}

void templatesSizedFor(const TemplateSet& set, const RingSystem& system, bool sizesOnly, std::uint64_t* held) {
    std::array<const std::uint64_t*, 7> rows{set.wholeByBonds.atMost(system.size.bonds), set.byAtoms.atMost(system.size.atoms),
                                             set.byRings.atMost(static_cast<std::uint32_t>(std::max(system.size.rings(), 0)))};
    std::size_t used = 3;
    if (!sizesOnly)
        for (std::size_t k = 0; k < system.branched.size(); ++k) rows[used++] = set.wholeByBranches[k].atMost(system.branched[k]);
    if (std::any_of(rows.begin(), rows.begin() + used, [](const std::uint64_t* row) { return row == nullptr; })) {
        std::fill(held, held + set.words, 0);
        return;
    }
    for (std::size_t w = 0; w < set.words; ++w) {
        std::uint64_t bits = rows[0][w];
        for (std::size_t r = 1; r < used; ++r) bits &= rows[r][w];
        held[w] = bits;
    }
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

namespace {

// Whether molecule has a bond between two atoms of the image (templateImages) that no template bond
// went onto.
bool imageHasExtraBond(const TEditedMolecule& templateMol, const TSimpleMolecule& molecule,
                       const std::vector<std::uint32_t>& image) {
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

// The atoms of F that T's match went onto (image[q] for template atom q), where T's bonds went onto
// F's bonds between those atoms and onto all of them, the only match the layout takes; empty
// otherwise. As templateImages with imageHasExtraBond, from F's neighbours as bits (found once for
// the fragment) instead of a sorted list of its bonds and marks for each match.
std::vector<std::uint32_t> exactImage(const TEditedMolecule& T, const TSimpleMolecule& F, FragmentFacts& known) {
    const std::uint32_t n = F.nAtoms();
    if (n > 64) {
        std::vector<std::uint32_t> image = templateImages(T, F);
        if (imageHasExtraBond(T, F, image)) image.clear();
        return image;
    }
    if (!known.neighbourBits) {
        std::array<std::uint64_t, 64>& bits = known.neighbourBits.emplace();
        bits.fill(0);
        for (std::uint32_t b = 1; b <= F.nBonds(); ++b) {
            const std::uint32_t a1 = F.bonds().GetAtomNumber(b, 1) - 1, a2 = F.bonds().GetAtomNumber(b, 2) - 1;
            if (a1 >= n || a2 >= n) continue;
            bits[a1] |= std::uint64_t{1} << a2;
            bits[a2] |= std::uint64_t{1} << a1;
        }
    }
    const std::array<std::uint64_t, 64>& neighbours = *known.neighbourBits;
    const core::TListar& match = T.QueryMatch();
    std::vector<std::uint32_t> image(T.nAtoms() + 1, 0);
    std::uint64_t imaged = 0;
    for (std::uint32_t q = 1; q <= T.nAtoms(); ++q) {
        const std::uint32_t s = q <= match.MaxIndex() ? match.GetData(q) : 0;
        if (s == 0 || s > n) return {};
        image[q] = s;
        imaged |= std::uint64_t{1} << (s - 1);
    }
    // Each template bond onto a bond of F; F's bonds between imaged atoms each the image of one.
    std::array<std::uint64_t, 64> covered{};
    for (std::uint32_t b = 1; b <= T.nBonds(); ++b) {
        const std::uint32_t t1 = T.bonds().GetAtomNumber(b, 1), t2 = T.bonds().GetAtomNumber(b, 2);
        if (t1 < 1 || t1 > T.nAtoms() || t2 < 1 || t2 > T.nAtoms()) return {};
        const std::uint32_t s1 = image[t1] - 1, s2 = image[t2] - 1;
        if ((neighbours[s1] >> s2 & 1) == 0) return {};
        covered[s1] |= std::uint64_t{1} << s2;
        covered[s2] |= std::uint64_t{1} << s1;
    }
    // A second bond between the same two atoms is over too: a template bond goes onto one of them.
    std::array<std::uint64_t, 64> seen{};
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) {
        const std::uint32_t a1 = F.bonds().GetAtomNumber(b, 1) - 1, a2 = F.bonds().GetAtomNumber(b, 2) - 1;
        if (a1 >= n || a2 >= n || (imaged >> a1 & 1) == 0 || (imaged >> a2 & 1) == 0) continue;
        if ((covered[a1] >> a2 & 1) == 0 || (seen[a1] >> a2 & 1) != 0) return {};
        seen[a1] |= std::uint64_t{1} << a2;
        seen[a2] |= std::uint64_t{1} << a1;
    }
    return image;
}

}  // namespace

bool TemplateMatchHasExtraBond(const TEditedMolecule& templateMol, const TSimpleMolecule& molecule) {
    return imageHasExtraBond(templateMol, molecule, templateImages(templateMol, molecule));
}

namespace {

// The first template, from index first on, that fits F: F is laid out around it and the index after
// it returned; -1 when none fits.
std::int32_t layoutByTemplateList(TEditedMolecule& F, std::int32_t first, TemplateRoute route, core::RuleLayoutWork& rules,
                                  std::int32_t* meant, FragmentFacts* facts) {
    TemplateSet& set = templatesOf(route);
    const auto& templates = set.templates;
    const std::int32_t rings = ringCount(F);
    if (rings <= 0) return -1;
    const auto& needs = set.needs;
    // Found when a template first passes the counts: most fragments pass none.
    std::optional<FragmentFacts> own;
    FragmentFacts& known = facts != nullptr ? *facts : own.emplace();
    std::optional<std::vector<RingSystem>>& systems = known.systems;
    std::optional<MoleculeShape>& shape = known.shape;
    if (!known.groups) known.groups = F.hasGroupAtom();
    const bool groups = *known.groups;
    // The templates from first on with no more atoms and rings than F, as bits, and for each ring
    // system of F those it may hold by its size and branches: the rest are passed over unread. The
    // lists of the built-in set (and of most fragments' systems) fit on the stack.
    const std::size_t words = set.words;
    const std::uint64_t* const fewAtoms = set.byAtoms.atMost(F.nAtoms());
    const std::uint64_t* const fewRings = set.byRings.atMost(static_cast<std::uint32_t>(rings));
    const std::size_t from = static_cast<std::size_t>(std::max(first, 0));
    if (fewAtoms == nullptr || fewRings == nullptr || from >= templates.size()) return -1;
    constexpr std::size_t kFewWords = 8, kFewSystems = 8;
    core::StackOrHeap<std::uint64_t, kFewWords> tried(words);
    bool anyWhole = false;
    for (std::size_t w = 0; w < words; ++w) {
        const std::uint64_t fromOn = w < from / 64 ? 0 : w > from / 64 ? ~std::uint64_t{0} : ~std::uint64_t{0} << (from % 64);
        tried[w] = fewAtoms[w] & fewRings[w] & fromOn;
        anyWhole = anyWhole || (tried[w] & set.whole[w]) != 0;
    }
    if (anyWhole && !systems) systems = ringSystems(F);
    core::StackOrHeap<std::uint64_t, kFewWords * kFewSystems> held(anyWhole ? systems->size() * words : 0);
    if (anyWhole)
        for (std::size_t k = 0; k < systems->size(); ++k)
            templatesSizedFor(set, (*systems)[k], groups, held.values().data() + k * words);
    // One list of candidates, refilled for each template searched.
    Candidates candidates;
    for (std::size_t w = 0; w < words; ++w)
        for (std::uint64_t open = tried[w]; open != 0; open &= open - 1) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(open));
            const TEditedMolecule& T = *templates[i];
            // The subgraph search is the costly part: a template no ring system can hold is not searched.
            if (needs[i]) {
                bool mayHold = false;
                for (std::size_t k = 0; k < systems->size() && !mayHold; ++k) {
                    if ((held[k * words + w] >> (i % 64) & 1) == 0) continue;
                    const RingSystem& system = (*systems)[k];
                    // A length of cycle the template has and the system lacks rules it out before its
                    // counts are read.
                    if (!groups && set.cycleLengths[i][0] != 0) {
                        const CycleCounts& present = system.cycleCounts();
                        if (!present.simple.empty() && ((set.cycleLengths[i][0] & ~present.simpleLengths) != 0 ||
                                                        (set.cycleLengths[i][1] & ~present.chordlessLengths) != 0))
                            continue;
                    }
                    mayHold = system.mayHold(*needs[i], groups);
                }
                if (!mayHold) continue;
            }
            // The search belongs to the template object; the list is built once and only read otherwise.
            prepareTemplate(set, i);
            candidates.possible = true;
            candidates.bits.clear();
            // Nor one with an atom no atom of F can stand for, with its ring neighbours standing for its
            // own (a bare bridge atom between two bridgeheads where every bridge of a bornane carries a
            // substituent); the search expands groups, whose atoms are not known here.
            if (set.shapes.size() == templates.size() && !groups) {
                if (!set.shapes[i]) set.shapes[i] = templateShape(T);
                if (!shape) shape = moleculeShape(F);
                candidatesInside(*set.shapes[i], *shape, candidates);
                if (!candidates.possible) continue;
            }
            auto& query = const_cast<TEditedMolecule&>(T);
            // The search leaves out the atoms ruled out for each template atom: its match is the same.
            const bool found =
                candidates.bits.empty() ? query.FragmentSearch(&F, nullptr) : query.FragmentSearchAmong(F, candidates.bits);
            if (!found) continue;
            const std::vector<std::uint32_t> image = exactImage(T, F, known);
            if (image.empty()) continue;
            const std::int32_t made = layoutAroundTemplate(F, T, set.measures[i], image, route, rules);
            if (meant != nullptr) *meant = made;
            return static_cast<std::int32_t>(i) + 1;
        }
    return -1;
}

}  // namespace

// F comes perceived (a copy of a perceived molecule is): its rings are not found again.
std::int32_t layoutFragment(TEditedMolecule& F, std::int32_t first, std::int32_t attachmentAtom, TemplateRoute route,
                            core::RuleLayoutWork& rules, std::int32_t* meant, FragmentFacts* facts) {
    if (meant != nullptr) *meant = 0;
    TCleanDatabase* database = route == TemplateRoute::BuiltIn ? nullptr : RedrawDatabase();
    if (database != nullptr && !PolycycleSkeletonKeys(F).empty()) {
        TEditedMolecule before;
        before.MoleculeCopy(&F);
        try {
            layoutWithPlaceholder(F, attachmentAtom, [&] { database->redrawMolecule(F); });
            return -1;
        } catch (const PartsDidNotJoin&) {
            // Parts that did not join again: the fragment as it was takes the template list.
            F.MoleculeCopy(&before);
            perceive(F);
        }
    }
    if (const std::int32_t next = layoutByTemplateList(F, first, route, rules, meant, facts); next >= 0) return next;
    // F's ring values hold with the stand-in too: its bond closes no ring and comes with none.
    layoutWithPlaceholder(F, attachmentAtom, [&] { layOutByRules(F, true, rules); });
    return -1;
}

std::int32_t LayoutFragment(TEditedMolecule& F, std::int32_t first, std::int32_t attachmentAtom) {
    perceive(F);
    core::RuleLayoutWork rules;
    return layoutFragment(F, first, attachmentAtom, TemplateRoute::Configured, rules);
}

}  // namespace geometry::layout
