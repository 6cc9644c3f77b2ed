/*
 * Answers what a tree of formulas, structures, references, terms and reactions needs to know about
 * one UrbFile, and draws or saves its structures. Formulas have two numberings: a number from 1,
 * by which structures name them, and a place from 0 in the file's enumerator. When
 * fFormulaIndexList, fStructureIndexList or fRefIndexList is not empty it narrows the answers; an
 * empty list stands for the whole file. Lookup tables are built on first use and then kept, so
 * those derived from a narrowing list hold only while that list stays as it was. Reaction
 * questions go through reactionCache_, whose signed participant lists tell reactants from
 * products.
 */
#include "app/formula_index.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "app/fragment_search_preparation.h"
#include "app/term_dictionaries.h"
#include "app/urb_pictures.h"
#include "core/chem_codes.h"
#include "core/common.h"
#include "core/inchi_requests.h"
#include "core/text_file.h"
#include "geometry/drawing/draw_molecule.h"
#include "geometry/edited_molecule.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/string_table.h"

namespace app {

namespace {

// The engine's pictures: hydrogens shown, label fonts of a fixed size, 16 screen pixels high.
constexpr int kPictureOption = 1;
constexpr bool kPictureFontScaling = false;
constexpr int kPictureFontHeight = 16;

// Never returns, so a caller can index straight after its range check without another branch.
[[noreturn]] void listIndexError(std::int64_t index) {
    throw platform::EListError(platform::formatMessage("List index out of bounds (%d)", {std::to_string(index)}));
}

// Sorted by text as the tree's string lists sort: ignoring case, Cyrillic letters too. Equal
// texts keep the order in which they were added.
void sortByText(std::vector<NamedId>& names) {
    // Each text is upper-cased once into a key beside its name, instead of twice in every
    // comparison of the sort.
    std::vector<std::pair<std::string, NamedId>> keyed;
    keyed.reserve(names.size());
    // std::move is only a cast here: the name is moved out when the pair is constructed, after its
    // text has been upper-cased, whichever argument is evaluated first.
    for (NamedId& name : names) keyed.emplace_back(platform::upperCaseUtf8(name.text), std::move(name));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

// Turns a place from 0 in a sorted list into the ID held there. A negative place, or one equal to
// the size of the list, raises the list error.
std::int32_t pickId(const std::vector<NamedId>& names, std::int32_t place) {
    if (place < 0 || static_cast<std::size_t>(place) >= names.size()) listIndexError(place);
    return names[static_cast<std::size_t>(place)].id;
}

// Takes the text by value because TrimBlanks works in place; the caller's string stays untouched.
std::string trimmedBlanks(std::string text) {
    core::TrimBlanks(text);
    return text;
}

}  // namespace

// Checks the library first, then the size of the query, and only then computes the key, so an
// oversized query never reaches the InChI call. A query of exactly kMaxQueryAtoms atoms is still
// accepted.
ExactStructureQuery exactStructureQuery(core::TSimpleMolecule& query) {
    // A missing binding and a library that fails to load end in the same error; the null test must
    // come first because the load is called through the pointer.
    core::InChIBinding* binding = core::inChIBinding();
    if (binding == nullptr || !binding->LoadInChILibrary())
        throw platform::EInOutError(platform::text(platform::strings::UrbNoInChILibrary));
    if (query.nAtoms() > kMaxQueryAtoms)
        throw platform::EInOutError(platform::formatMessage(platform::loadResString(platform::strings::UrbQueryTooLarge),
                                                            {std::to_string(query.nAtoms()), std::to_string(kMaxQueryAtoms)}));
    ExactStructureQuery result;
    result.inChIKey = binding->InChIKeyOfMolecule(query, static_cast<std::int32_t>(kMaxQueryAtoms), false);
    // Bonds are numbered from 1, so the last one is nBonds() itself.
    for (std::uint32_t b = 1; b <= query.nBonds(); ++b) {
        const std::uint8_t type = query.bonds().GetBondType(b);
        if (core::chem::isStereoBond(type)) result.hasStereo = true;
    }
    return result;
}

// ---- opening ----

std::unique_ptr<TFormulaUkazatel> TFormulaUkazatel::createFromFile(const std::filesystem::path& fileName) {
    // The path is kept beside the opened file; the constructor alone does not set it.
    auto engine = std::make_unique<TFormulaUkazatel>(std::make_unique<UrbFile>(fileName));
    engine->indexPath_ = fileName;
    return engine;
}

// Takes ownership of the file and builds nothing: each table waits for the first method that needs
// it.
TFormulaUkazatel::TFormulaUkazatel(std::unique_ptr<UrbFile> file) : file_(std::move(file)) {}

TFormulaUkazatel::~TFormulaUkazatel() = default;

// The IDs of one key lie side by side in ids_, from start_[key] up to but not including start_[key
// + 1]. With start_[3] = 5 and start_[4] = 8, key 3 owns the three IDs at 5, 6 and 7. A key
// outside 1 to keyCount() gives an empty span. The span points into ids_, so it must not outlive
// the groups.
std::span<const std::int32_t> IdGroups::of(std::int32_t key) const {
    if (key < 1 || static_cast<std::size_t>(key) > keyCount()) return {};
    const auto k = static_cast<std::size_t>(key);
    return std::span(ids_).subspan(start_[k], start_[k + 1] - start_[k]);
}

// Inverts the enumerator: the result is indexed by formula number and holds the formula's place.
// Slot 0 is unused, and a formula that the enumerator does not name keeps -1.
std::vector<std::int32_t> formulaPlaces(const UrbFile& file) {
    const auto formulas = static_cast<std::size_t>(file.formulaCount());
    const auto& enumerator = file.formulaEnumerator();
    std::vector<std::int32_t> places(formulas + 1, -1);
    // Walks backwards so that the first place of a repeated formula is written last and wins. For
    // the enumerator {2, 1, 2}, formula 2 gets place 2 and then 0, and formula 1 gets place 1. The
    // test decrements after comparing, which lets the unsigned counter stop at 0 without wrapping.
    for (std::size_t i = enumerator.size(); i-- > 0;) {
        const std::int32_t number = enumerator[i];
        if (number >= 1 && static_cast<std::size_t>(number) <= formulas)
            places[static_cast<std::size_t>(number)] = static_cast<std::int32_t>(i);
    }
    return places;
}

const std::vector<std::int32_t>& TFormulaUkazatel::formulaIndexOfNumber() const {
    // Emptiness can mean "not built yet" because the built table has at least its unused slot 0,
    // even for a file without formulas.
    if (formulaIndexOfNumber_.empty()) formulaIndexOfNumber_ = formulaPlaces(*file_);
    return formulaIndexOfNumber_;
}

const std::vector<char>& TFormulaUkazatel::formulaHasNonGlossary() const {
    if (formulaHasNonGlossary_.empty()) {
        // Indexed by formula number; the extra slot 0 also keeps a built table from looking
        // unbuilt.
        std::vector<char> has(static_cast<std::size_t>(file_->formulaCount()) + 1, 0);
        for (std::int32_t s = 1; s <= file_->structureCount(); ++s)
            if (file_->structure(s).isNonGlossary()) has[static_cast<std::size_t>(file_->formulaNumber(s))] = 1;
        // Stored only when complete: if reading a structure raises, the member stays empty and the
        // next call builds it afresh.
        formulaHasNonGlossary_ = std::move(has);
    }
    return formulaHasNonGlossary_;
}

// A structure that names no formula of the list is refused as damage here.
const IdGroups& TFormulaUkazatel::structuresOfFormulaGroups() const {
    if (!structuresOfFormula_) {
        // The callback receives places from 0 while structures are numbered from 1, hence the k +
        // 1.
        structuresOfFormula_.emplace(static_cast<std::size_t>(file_->formulaCount()),
                                     static_cast<std::size_t>(file_->structureCount()),
                                     [&](std::size_t k) { return file_->formulaNumber(static_cast<std::int32_t>(k + 1)); });
    }
    return *structuresOfFormula_;
}

// The term rows of each structure and the count of their distinct references: built when the tree
// first asks for references, since a search answered from a fresh process never does.
const IdGroups& TFormulaUkazatel::rowsOfStructure() const {
    if (!rowsOfStructure_) {
        const UrbRows<UrbTermRow>& rows = file_->termRows();
        rowsOfStructure_ = std::make_unique<IdGroups>(static_cast<std::size_t>(file_->structureCount()), rows.size(),
                                                      [&](std::size_t t) { return rows[t].structureId; });
    }
    return *rowsOfStructure_;
}

// One structure can have several term rows for the same reference, so rows are not references: the
// IDs are sorted and made unique before counting. References {7, 3, 7} become {3, 7} and count as
// 2.
const std::vector<std::int32_t>& TFormulaUkazatel::referenceCountOfStructure() const {
    if (referenceCountOfStructure_.empty()) {
        const auto structures = static_cast<std::size_t>(file_->structureCount());
        std::vector<std::int32_t> counts(structures + 1, 0);
        // Declared outside the loop and only cleared in it, so its memory serves all structures.
        std::vector<std::int32_t> references;
        for (std::size_t s = 1; s <= structures; ++s) {
            references.clear();
            for (const std::int32_t row : rowsOfStructure().of(static_cast<std::int32_t>(s)))
                references.push_back(file_->termRow(row).referenceId);
            // std::unique drops only neighbouring repeats, so the sort has to come first.
            std::sort(references.begin(), references.end());
            counts[s] = static_cast<std::int32_t>(std::unique(references.begin(), references.end()) - references.begin());
        }
        referenceCountOfStructure_ = std::move(counts);
    }
    return referenceCountOfStructure_;
}

// ---- formulas and structures ----

std::int32_t TFormulaUkazatel::formulaNumberOf(std::int32_t structureId) const { return file_->formulaNumber(structureId); }

// Gives the place in the whole enumerator, not in the narrowed fFormulaIndexList. The result is -1
// when the structure's formula number is out of range or the enumerator does not name that
// formula.
std::int32_t TFormulaUkazatel::formulaIndexOfStructure(std::int32_t structureId) const {
    const std::int32_t number = formulaNumberOf(structureId);
    const std::vector<std::int32_t>& places = formulaIndexOfNumber();
    if (number < 1 || static_cast<std::size_t>(number) >= places.size()) return -1;
    return places[static_cast<std::size_t>(number)];
}

std::int32_t TFormulaUkazatel::getFormulaCount() const {
    return static_cast<std::int32_t>(fFormulaIndexList.empty() ? file_->formulaEnumerator().size() : fFormulaIndexList.size());
}

// Turns a shown place into a formula number. fFormulaIndexList holds places in the enumerator, not
// formula numbers: with the list {4, 9}, index 1 leads to place 9 and then to enumerator[9].
std::int32_t TFormulaUkazatel::getFormulaEnumerator(std::int32_t index) const {
    const auto& enumerator = file_->formulaEnumerator();
    std::int32_t place = index;
    if (!fFormulaIndexList.empty()) {
        if (index < 0 || static_cast<std::size_t>(index) >= fFormulaIndexList.size()) listIndexError(index);
        place = fFormulaIndexList[static_cast<std::size_t>(index)];
    }
    // Also checks a place taken from fFormulaIndexList, not just an index used directly.
    if (place < 0 || static_cast<std::size_t>(place) >= enumerator.size()) listIndexError(place);
    return enumerator[static_cast<std::size_t>(place)];
}

// Counts formulas from 0 while the file counts from 1; a caller that holds a formula number has to
// pass it less one.
std::string TFormulaUkazatel::getFormula(std::int32_t k) const { return file_->formula(k + 1).text; }

// Counts the structures of fStructureIndexList per formula in one pass, so that asking for formula
// after formula does not scan the list each time. It has the same number of keys as
// structuresOfFormulaGroups(), plus slot 0.
const std::vector<std::int32_t>& TFormulaUkazatel::resultCountByFormula() const {
    if (resultCountByFormula_.empty()) {
        resultCountByFormula_.assign(structuresOfFormulaGroups().keyCount() + 1, 0);
        for (const std::int32_t s : fStructureIndexList) {
            // A negative number turns into a huge unsigned one here, so the single comparison
            // below drops it as well.
            const auto number = static_cast<std::size_t>(formulaNumberOf(s));
            if (number < resultCountByFormula_.size()) ++resultCountByFormula_[number];
        }
    }
    return resultCountByFormula_;
}

// Takes a formula number from 1, not a place; an unknown number has 0 structures. Without a
// narrowed list the size of the formula's group is the answer, otherwise the tally is.
std::int32_t TFormulaUkazatel::getNStructuresForFormula(std::int32_t formulaNo) const {
    if (formulaNo < 1 || static_cast<std::size_t>(formulaNo) > structuresOfFormulaGroups().keyCount()) return 0;
    const auto number = static_cast<std::size_t>(formulaNo);
    if (fStructureIndexList.empty()) return static_cast<std::int32_t>(structuresOfFormula(formulaNo).size());
    // The range check above uses the key count from which the tally was sized, so this index is
    // always within it.
    return resultCountByFormula()[number];
}

// The indexes are places in the whole enumerator, whatever fFormulaIndexList holds. All of them
// are checked before the first is counted, so a bad one raises without any partial work.
std::int32_t TFormulaUkazatel::getNStructuresForFormulaes(std::span<const std::int32_t> formulaIndexes) const {
    const auto& enumerator = file_->formulaEnumerator();
    for (const std::int32_t index : formulaIndexes)
        if (index < 0 || static_cast<std::size_t>(index) >= enumerator.size()) listIndexError(index);
    // A formula shown at two places counts once. The enumerator names formulas of the list only.
    std::vector<char> counted(static_cast<std::size_t>(file_->formulaCount()) + 1, 0);
    std::int32_t count = 0;
    for (const std::int32_t index : formulaIndexes) {
        const std::int32_t number = enumerator[static_cast<std::size_t>(index)];
        // std::exchange marks the formula and returns the earlier mark, so only its first
        // occurrence adds to the sum. With the enumerator {5, 8, 5} and indexes {0, 2}, formula 5
        // is counted once.
        if (std::exchange(counted[static_cast<std::size_t>(number)], 1) == 0) count += getNStructuresForFormula(number);
    }
    return count;
}

// Lists the structures of all shown formulas in ascending order of ID, by either of two ways that
// differ only in cost. The result is an optional rather than a plain vector because an empty list
// is a valid answer and must not trigger a new build.
const std::vector<std::int32_t>& TFormulaUkazatel::structuresOfShownFormulas() const {
    if (!shownStructures_) {
        // Indexed by formula number, so a formula shown at several places is marked once and its
        // structures cannot be listed twice.
        std::vector<bool> shown(static_cast<std::size_t>(file_->formulaCount()) + 1, false);
        for (std::int32_t place = 0; place < getFormulaCount(); ++place)
            shown[static_cast<std::size_t>(getFormulaEnumerator(place))] = true;
        std::vector<std::int32_t> structures;
        // Looks at the member itself, since calling structuresOfFormulaGroups() would build the
        // table that this branch only wants to reuse.
        if (structuresOfFormula_) {
            // The tree's table is there: marked through it, then taken in order, which costs less than sorting them.
            std::vector<bool> marked(static_cast<std::size_t>(file_->structureCount()) + 1, false);
            for (std::size_t number = 1; number < shown.size(); ++number)
                if (shown[number])
                    for (const std::int32_t s : structuresOfFormula(static_cast<std::int32_t>(number)))
                        marked[static_cast<std::size_t>(s)] = true;
            // Walking the marks upwards gives the ascending order without a sort.
            for (std::size_t s = 1; s < marked.size(); ++s)
                if (marked[s]) structures.push_back(static_cast<std::int32_t>(s));
        } else {
            // One walk of the structure rows, copied out of the file; the structures marked, and
            // listed at the end, since a list grown one by one is copied over fresh memory at every doubling.
            std::vector<bool> marked(static_cast<std::size_t>(file_->structureCount()) + 1, false);
            // Counted during the walk so that the list can be reserved at its final size.
            std::size_t count = 0;
            file_->forEachFormulaNumber([&](std::int32_t s, std::int32_t number) {
                if (!shown[static_cast<std::size_t>(number)]) return;
                marked[static_cast<std::size_t>(s)] = true;
                ++count;
            });
            structures.reserve(count);
            for (std::size_t s = 1; s < marked.size(); ++s)
                if (marked[s]) structures.push_back(static_cast<std::int32_t>(s));
        }
        shownStructures_ = std::move(structures);
    }
    return *shownStructures_;
}

// Adds the formula's structures to names, from its group or from the narrowed list, and then sorts
// the whole vector; callers that want this formula alone must pass it empty.
void TFormulaUkazatel::fillStrNames(std::int32_t formulaNo, std::vector<NamedId>& names) const {
    auto add = [&](std::int32_t s) { names.push_back({file_->structureName(s), s}); };
    if (fStructureIndexList.empty()) {
        for (const std::int32_t s : structuresOfFormula(formulaNo)) add(s);
    } else {
        // The narrowed list is not grouped by formula, so each call scans all of it.
        for (const std::int32_t s : fStructureIndexList)
            if (formulaNumberOf(s) == formulaNo) add(s);
    }
    sortByText(names);
}

// Maps a tree node to a structure ID through the same sorted list that fillStrNames gives. The
// list of the last formula is kept, so asking for its nodes one after another sorts only once. A
// negative node gives -1, while one past the end raises the list error.
std::int32_t TFormulaUkazatel::getStructureIndex(std::int32_t formulaID, std::int32_t nodeIndex) {
    if (nodeIndex < 0) return -1;
    if (formulaID != fTemporaryFormulaID) {
        fTemporaryNames.clear();
        fillStrNames(formulaID, fTemporaryNames);
        fTemporaryFormulaID = formulaID;
    }
    return pickId(fTemporaryNames, nodeIndex);
}

std::int32_t TFormulaUkazatel::getStructureCount() const {
    return fStructureIndexList.empty() ? file_->structureCount() : static_cast<std::int32_t>(fStructureIndexList.size());
}

std::string TFormulaUkazatel::getInChIey(std::int32_t idStruct) const { return file_->inChIKey(idStruct); }

bool TFormulaUkazatel::structureIsNonGlossary(std::int32_t structureIndex) const {
    return file_->structure(structureIndex).isNonGlossary();
}

// Despite its name the parameter is a formula number from 1, not a place; anything outside the
// table answers false.
bool TFormulaUkazatel::formulaContainNonGlossary(std::int32_t formulaIndex) const {
    const std::vector<char>& has = formulaHasNonGlossary();
    return formulaIndex >= 1 && static_cast<std::size_t>(formulaIndex) < has.size() &&
           has[static_cast<std::size_t>(formulaIndex)] != 0;
}

// ---- references and terms ----

std::int32_t TFormulaUkazatel::getNReferats(std::int32_t idStructure) const {
    // Without narrowed rows the prepared table answers at once; with them, the rows of
    // fRefIndexList are scanned for this structure and their distinct references counted.
    if (fRefIndexList.empty()) {
        const std::vector<std::int32_t>& counts = referenceCountOfStructure();
        if (idStructure < 1 || static_cast<std::size_t>(idStructure) >= counts.size()) return 0;
        return counts[static_cast<std::size_t>(idStructure)];
    }
    std::vector<std::int32_t> references;
    for (const std::int32_t row : fRefIndexList) {
        const UrbTermRow termRow = file_->termRow(row);
        if (termRow.structureId == idStructure) references.push_back(termRow.referenceId);
    }
    std::sort(references.begin(), references.end());
    return static_cast<std::int32_t>(std::unique(references.begin(), references.end()) - references.begin());
}

// Collects each reference of the structure once, however many term rows name it, then sorts by
// label.
void TFormulaUkazatel::fillReferatNames(std::int32_t strNo, std::vector<NamedId>& names) const {
    std::vector<std::int32_t> seen;
    auto consider = [&](std::int32_t row) {
        const UrbTermRow termRow = file_->termRow(row);
        // Rows from the structure's own group pass this test anyway; it is needed for
        // fRefIndexList, which mixes structures.
        if (termRow.structureId != strNo) return;
        // Repeats are recognised by ID, not by label, so two references with the same label both
        // stay.
        if (std::find(seen.begin(), seen.end(), termRow.referenceId) != seen.end()) return;
        seen.push_back(termRow.referenceId);
        names.push_back({file_->referenceLabel(termRow.referenceId), termRow.referenceId});
    };
    if (fRefIndexList.empty()) {
        for (const std::int32_t row : rowsOfStructure().of(strNo)) consider(row);
    } else {
        for (const std::int32_t row : fRefIndexList) consider(row);
    }
    sortByText(names);
}

// Works as getStructureIndex does, with the references of the last structure kept, except that a
// negative node raises the list error instead of giving -1.
std::int32_t TFormulaUkazatel::getReferatIndex(std::int32_t idStructure, std::int32_t nodeindex) {
    if (idStructure != fTemporaryStructureID) {
        fTemporaryReferats.clear();
        fillReferatNames(idStructure, fTemporaryReferats);
        fTemporaryStructureID = idStructure;
    }
    return pickId(fTemporaryReferats, nodeindex);
}

std::string TFormulaUkazatel::getReferatName(std::int32_t idReferat) const { return file_->referenceLabel(idReferat); }

// True when the structure takes part in no reaction of the reference and no term row of the pair
// names a term. The narrowed rows play no part, so a search does not change the answer, and a pair
// without any rows also counts as a glossary item.
bool TFormulaUkazatel::isGlossaryItem(std::int32_t idReferat, std::int32_t idStructure) {
    if (getNReactions(idReferat, idStructure) > 0) return false;
    for (const std::int32_t row : rowsOfStructure().of(idStructure)) {
        const UrbTermRow termRow = file_->termRow(row);
        if (termRow.referenceId == idReferat && termRow.termIndex >= 0) return false;
    }
    return true;
}

// Replaces all three outputs: the reference's description and catalogue ID, and the pair's term
// texts in sorted order.
void TFormulaUkazatel::getTermsBibliography(std::int32_t strNo, std::int32_t referatNo, std::string& bibliography,
                                            std::string& SID2, std::vector<std::string>& terms) {
    const UrbBibliography entry = file_->readBibliography(referatNo);
    bibliography = entry.description;
    SID2 = entry.catalogueId;
    terms.clear();
    std::vector<NamedId> texts;
    auto consider = [&](std::int32_t row) {
        const UrbTermRow termRow = file_->termRow(row);
        // A negative termIndex marks a row that names no term, so there is nothing to look up.
        if (termRow.structureId != strNo || termRow.referenceId != referatNo || termRow.termIndex < 0) return;
        const UrbTerm& term = file_->term(termRow.termIndex);
        std::string text = LookupTerm(term.code, term.number, true);
        // A term whose lookup gives no text is left out together with its comment.
        if (text.empty()) return;
        // Trimmed first, so a comment made of blanks adds no dangling colon. The term "melting"
        // with the comment " slow " becomes "melting: slow".
        const std::string comment = trimmedBlanks(file_->getTermComment(row));
        if (!comment.empty()) text += ": " + comment;
        // NamedId is used here only to reuse the sort; the row stored as its ID is not read
        // afterwards.
        texts.push_back({std::move(text), row});
    };
    if (fRefIndexList.empty()) {
        for (const std::int32_t row : rowsOfStructure().of(strNo)) consider(row);
    } else {
        for (const std::int32_t row : fRefIndexList) consider(row);
    }
    sortByText(texts);
    for (NamedId& text : texts) terms.push_back(std::move(text.text));
}

// ---- reactions ----

const UrbReactionEntry& TFormulaUkazatel::reactions(std::int32_t idReferat) {
    return reactionCache_.reactions(*file_, idReferat);
}

// Gives a new molecule exactly as stored, without the turning to the query that structureAsShown
// applies.
std::unique_ptr<core::TSimpleMolecule> TFormulaUkazatel::readStoredMolecule(std::int32_t structureId) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    file_->readStructure(structureId, *mol);
    return mol;
}

// Participants are signed structure IDs, positive for reactants and negative for products.
// Occurrences are counted, not reactions: in {12, 30, -12} structure 12 counts twice, once on each
// side.
std::int32_t TFormulaUkazatel::getNReactions(std::int32_t idReferat, std::int32_t idStructure) {
    const auto& participants = reactions(idReferat).participants;
    return static_cast<std::int32_t>(std::count_if(participants.begin(), participants.end(),
                                                   [&](std::int32_t id) { return id == idStructure || id == -idStructure; }));
}

// Writes the chosen reaction as a line of formulas, or returns an empty string when there is no
// such occurrence. Participants {3, 5, -8, -9} give the formulas of 3 and 5 joined by "+", then "
// = ", then those of 8 and 9 joined by "+".
std::string TFormulaUkazatel::getReactionString(std::int32_t idReferat, std::int32_t idStructure, std::int32_t reactionIndex) {
    const auto& participants = reactions(idReferat).participants;
    const auto occurrence = findOccurrence(participants, idStructure, reactionIndex);
    if (!occurrence) return {};
    std::string text;
    // A reaction opens with its reactants; one without reactants opens with " = ".
    std::int32_t previous = 1;
    for (std::size_t q = occurrence->reactionBegin; q < occurrence->reactionEnd; ++q) {
        const std::int32_t id = participants[q];
        // The step from a positive to a negative ID marks the change of sides, so " = " replaces
        // the "+" there.
        if (id < 0 && previous > 0) text += " = ";
        else if (q != occurrence->reactionBegin && (id < 0) == (previous < 0)) text += "+";
        // The sign is removed to get the structure ID, and the 1 is taken off because getFormula
        // counts from 0.
        text += getFormula(formulaNumberOf(id < 0 ? -id : id) - 1);
        previous = id;
    }
    return text;
}

void TFormulaUkazatel::fillReactionStructures(std::int32_t idReferat, std::int32_t idStructure, std::int32_t reactionIndex,
                                              std::vector<std::unique_ptr<core::TSimpleMolecule>>& reagentList,
                                              std::vector<std::unique_ptr<core::TSimpleMolecule>>& productList) {
    // A copy, so the loop does not depend on the cache entry staying in place while molecules are
    // read.
    const std::vector<std::int32_t> participants = reactions(idReferat).participants;
    const auto occurrence = findOccurrence(participants, idStructure, reactionIndex);
    if (!occurrence) return;
    // Filled apart from the caller's lists, so a structure that cannot be read raises before
    // either of them has changed.
    std::vector<std::unique_ptr<core::TSimpleMolecule>> reagents, products;
    for (std::size_t q = occurrence->reactionBegin; q < occurrence->reactionEnd; ++q) {
        const std::int32_t id = participants[q];
        (id > 0 ? reagents : products).push_back(readStoredMolecule(id > 0 ? id : -id));
    }
    // The molecules are added behind whatever the caller's lists already hold; nothing is cleared.
    for (auto& mol : reagents) reagentList.push_back(std::move(mol));
    for (auto& mol : products) productList.push_back(std::move(mol));
}

std::unique_ptr<platform::Metafile> TFormulaUkazatel::getReactionImage(std::int32_t idReferat, std::int32_t idStructure,
                                                                       std::int32_t reactionIndex, double bmWidth,
                                                                       double bmHeight) {
    std::vector<std::unique_ptr<core::TSimpleMolecule>> reagents, products;
    fillReactionStructures(idReferat, idStructure, reactionIndex, reagents, products);
    if (reagents.empty() && products.empty()) return nullptr;
    // These pointers only borrow the molecules; reagents and products own them and must live until
    // the scheme is drawn.
    std::vector<core::TSimpleMolecule*> left, right;
    for (auto& mol : reagents) left.push_back(mol.get());
    for (auto& mol : products) right.push_back(mol.get());
    // The drawing call takes the height before the width, the reverse of this method's own
    // parameters.
    return drawReactionScheme(left, right, kPictureOption, kPictureFontScaling, kPictureFontHeight, bmHeight, bmWidth);
}

void TFormulaUkazatel::getReactionRecord(std::int32_t idReferat, std::int32_t idStructure, std::int32_t indexForStructure,
                                         TReactionData* rr, std::vector<std::unique_ptr<core::TSimpleMolecule>>* strList) {
    // Without a record to fill nothing happens at all, and strList is not even cleared. With one,
    // strList is emptied first, so an unsuccessful lookup leaves no molecules of an earlier call.
    if (rr == nullptr) return;
    if (strList != nullptr) strList->clear();
    if (!reactionCache_.copyReactionRecord(*file_, idReferat, idStructure, indexForStructure, *rr)) return;
    if (strList == nullptr) return;

    // Compound numbers are gathered in the order reagents, solvents, catalysts, FNonIndex, and the
    // molecules come out in that order. A compound named twice is read twice.
    std::vector<std::int32_t> numbers;
    for (const TReagentItem& reagent : rr->FReagentList) numbers.push_back(reagent.compound);
    // The sign of these numbers is dropped. INT32_MIN has no positive counterpart in 32 bits and
    // std::abs of it would overflow, so it becomes 0, which the range check below skips.
    for (const auto* group : {&rr->FSolvents, &rr->FCatalysts, &rr->FNonIndex})
        for (const TParticipantItem& item : *group) numbers.push_back(item.compound == INT32_MIN ? 0 : std::abs(item.compound));
    std::vector<std::unique_ptr<core::TSimpleMolecule>> molecules;
    for (const std::int32_t number : numbers) {
        if (number < 1 || number > file_->structureCount()) continue;
        auto mol = readStoredMolecule(number);
        // Skipped numbers make positions in the list differ from those in the record, so each
        // molecule carries its own structure number for matching.
        mol->SetUserData(number);
        molecules.push_back(std::move(mol));
    }
    *strList = std::move(molecules);
}

// Counts how many of the three groups have entries, not the entries themselves: two solvents and
// one catalyst give 2, and the result lies between 0 and 3.
std::int32_t TFormulaUkazatel::getNData(std::int32_t idReferat, std::int32_t idStructure, std::int32_t reactionIndex) {
    TReactionData record;
    getReactionRecord(idReferat, idStructure, reactionIndex, &record, nullptr);
    return static_cast<std::int32_t>(!record.FNonIndex.empty()) + static_cast<std::int32_t>(!record.FSolvents.empty()) +
           static_cast<std::int32_t>(!record.FCatalysts.empty());
}

// Takes the highest stage that any participant, reagent or condition names, then limits it to 1 to
// 4: a record without stages gives 1, and a stage of 6 gives 4.
std::int32_t TFormulaUkazatel::getNStage(std::int32_t idReferat, std::int32_t idStructure, std::int32_t reactionIndex) {
    TReactionData record;
    getReactionRecord(idReferat, idStructure, reactionIndex, &record, nullptr);
    std::int32_t stages = 0;
    for (const auto* group : {&record.FSolvents, &record.FCatalysts, &record.FNonIndex})
        for (const TParticipantItem& item : *group) stages = std::max(stages, item.stage);
    // The type is spelled out so that reagent.stage converts to it; with differing argument types
    // std::max could not deduce one.
    for (const TReagentItem& reagent : record.FReagentList) stages = std::max<std::int32_t>(stages, reagent.stage);
    // Each condition string carries its stage as the number stored beside it.
    for (const core::TStringList* conditions : {&record.FTemperature, &record.FPressure, &record.FTime})
        for (int i = 0; i < conditions->Count(); ++i) stages = std::max(stages, conditions->number(i));
    return std::clamp(stages, 1, 4);
}

// ---- stored structures ----

std::unique_ptr<core::TSimpleMolecule> TFormulaUkazatel::structureAsShown(std::int32_t strNo, std::string* strName) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    file_->readStructure(strNo, *mol, strName);
    // Only the copy drawn now is turned; a structure the query does not match stays as stored.
    if (orientationQuery_) orientationQuery_->renderStructure(*mol);
    return mol;
}

std::unique_ptr<platform::Metafile> TFormulaUkazatel::getStructureNameMetafile(std::int32_t strNo, double bmWidth,
                                                                               double bmHeight, std::string& strName) {
    // Cleared before reading and set only after it succeeds, so a failure cannot leave the name of
    // an earlier structure.
    strName.clear();
    std::string name;
    const std::unique_ptr<core::TSimpleMolecule> mol = structureAsShown(strNo, &name);
    strName = name;
    return drawStructureMetafile(*mol, kPictureFontHeight, kPictureOption, kPictureFontScaling, bmHeight, bmWidth);
}

// Draws the structure as stored, not turned to the query, on a white ground of the given size,
// with optional bond labels.
std::unique_ptr<platform::Metafile> TFormulaUkazatel::getStructureNameImage(std::int32_t strNo, int bmWidth, int bmHeight,
                                                                            std::string& strName,
                                                                            const core::TVirtArray* bondLabels) {
    strName.clear();
    geometry::TDrawMolecule mol;
    std::string name;
    file_->readStructure(strNo, mol, &name);
    strName = name;
    auto picture = std::make_unique<platform::Metafile>(platform::Size{bmWidth, bmHeight});
    // The clear pen keeps the background rectangle from getting an outline; the default pen is put
    // back before the molecule is drawn.
    picture->setPen({.style = platform::PenStyle::Clear});
    picture->setBrush({.color = platform::kWhite});
    picture->rectangle({0, 0, bmWidth, bmHeight});
    picture->setPen({});
    // Small molecules keep wide margins, so that two atoms do not fill the whole picture.
    const double margin = mol.nBonds() <= 2 ? 0.25 : mol.nBonds() <= 6 ? 0.20 : 0.15;
    // The margin applies left and right, while top and bottom keep a tenth of the height. At a
    // width of 200 a molecule with one bond is fitted between 50 and 150, and one with eight bonds
    // between 30 and 170.
    mol.RectResize(bmWidth * margin, bmHeight * 0.10, bmWidth * (1 - margin), bmHeight * 0.90, false);
    mol.FIOPT1 = core::hs_On;
    mol.FragmentOut(*picture, nullptr, nullptr, bondLabels);
    return picture;
}

// The whole text is composed in memory and written in one step at the end, so a structure that
// cannot be read or formatted raises before the target file is touched.
void TFormulaUkazatel::saveMolfile(std::int32_t strNo, const std::filesystem::path& fileName) {
    geometry::TDrawMolecule mol;
    file_->readStructure(strNo, mol);
    std::ostringstream text;
    core::TextWriter writer(text);
    if (!mol.SDFSave(writer, mol.MoleculeName(), {}, nullptr, 0, true)) throw platform::EInOutError(mol.GetLastError());
    // Molfile readers take this line as the end of the structure, so it has to follow everything
    // SDFSave wrote.
    writer.writeLine("M  END");
    // A named string, because the span passed to the writer only points at its bytes.
    const std::string bytes = text.str();
    platform::writeFileAtomically(fileName, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

}  // namespace app
