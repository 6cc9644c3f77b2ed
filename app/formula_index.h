#pragma once
// The formula-index engine: everything the main window shows of a *.urb file, and every search.
//
// The engine keeps the file open (UrbFile) and three result lists: F (formula indexes), S
// (structure ids) and R (term rows). An empty list means no restriction, so with no search made
// the result tree shows the whole index. A search that finds something replaces the lists; one
// that finds nothing, or fails part way, leaves them as they were.
//
// The result tree asks, level by level: formulas (getFormulaCount, getFormulaEnumerator,
// getFormula), the structures of a formula sorted by name (getNStructuresForFormula,
// getStructureIndex), the references of a structure sorted by label (getNReferats,
// getReferatIndex), the reactions of a structure in a reference (getNReactions, getReactionString)
// and their stages (getNStage). Pictures, names, bibliography, terms and reaction records come on
// demand from the file.
//
// Ids are those of urb_file.h: structure ids, reference ids, term rows and formula numbers count
// from 1, formula indexes (places in the formula list) from 0. An id outside its table raises
// platform::EListError.
//
// The topics are defined in:
//   formula_index.cpp          opening, the tables the tree reads, references, reactions, pictures
//   formula_index_search.cpp   the searches, search within found, clearing the results
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/chunked_scan.h"
#include "app/fingerprint_cache.h"
#include "app/reaction_data.h"
#include "app/term_record.h"
#include "app/urb_file.h"
#include "core/formula.h"
#include "core/molecule.h"
#include "geometry/path_fingerprint.h"
#include "geometry/screens.h"
#include "platform/metafile.h"

namespace geometry {
class TEditedMolecule;
}

namespace app {

// A text with the id it stands for, as the tree's sorted lists hold them.
struct NamedId {
    std::string text;
    std::int32_t id = 0;
};

// The exact-structure query of a drawn molecule: its InChIKey and whether it has stereo bonds.
struct ExactStructureQuery {
    std::string inChIKey;
    bool hasStereo = false;
};
// Queries of more atoms than this (hydrogen atoms included) are refused.
inline constexpr std::uint32_t kMaxQueryAtoms = 2000;
// The key and stereo flag of a drawn query (its connection table built). platform::EInOutError with
// the system's message when the InChI library is missing or the query has more than 2000 atoms.
ExactStructureQuery exactStructureQuery(core::TSimpleMolecule& query);

// The place in the formula list of each formula number ([number]; -1 where no place shows it).
std::vector<std::int32_t> formulaPlaces(const UrbFile& file);

// The items (1-based ids) of each key 1..keys, ascending, in one flat list: item i + 1 belongs to
// key keyOf(i); items whose key is outside 1..keys belong to none.
class IdGroups {
public:
    IdGroups() = default;
    // keyOf(i) is the key of item i + 1 (a template, so that it is inlined).
    template <class KeyOf> IdGroups(std::size_t keys, std::size_t items, KeyOf keyOf) : start_(keys + 2, 0) {
        // Two passes (count, then place) instead of a list of its own for every key. Each key is
        // asked once and kept for the second pass: the rows it comes from are many times larger.
        std::vector<std::uint32_t> keyOfItem;  // 0: none
        keyOfItem.reserve(items);
        for (std::size_t i = 0; i < items; ++i) {
            const std::int32_t key = keyOf(i);
            keyOfItem.push_back(key >= 1 && static_cast<std::size_t>(key) <= keys ? static_cast<std::uint32_t>(key) : 0);
            if (keyOfItem.back() != 0) ++start_[keyOfItem.back() + 1];
        }
        for (std::size_t key = 1; key < start_.size(); ++key) start_[key] += start_[key - 1];
        ids_.resize(start_.back());
        // Each key's start serves as its place to fill, which ends at the next key's start; moved
        // back by one key afterwards.
        for (std::size_t i = 0; i < items; ++i)
            if (const std::uint32_t key = keyOfItem[i]) ids_[start_[key]++] = static_cast<std::int32_t>(i + 1);
        for (std::size_t key = start_.size() - 1; key > 0; --key) start_[key] = start_[key - 1];
    }
    std::size_t keyCount() const { return start_.empty() ? 0 : start_.size() - 2; }
    // None for a key outside 1..keyCount().
    std::span<const std::int32_t> of(std::int32_t key) const;

private:
    std::vector<std::uint32_t> start_;  // [key]: where its items begin in ids_; [keys + 1]: the end
    std::vector<std::int32_t> ids_;
};

class FragmentSearchPreparation;
class TFormulaUkazatel;
// The structure ids the result tree shows, ascending: those of S, or with S empty every structure
// of the formulas shown.
std::vector<std::int32_t> resultStructureIds(const TFormulaUkazatel& engine);
// The same without a copy where the engine holds them so (valid until the result changes), else
// made in sorted.
std::span<const std::int32_t> resultStructureIds(const TFormulaUkazatel& engine, std::vector<std::int32_t>& sorted);

class TFormulaUkazatel {
public:
    // Opens and loads the index (UrbFileError for a file that is not one, is damaged or of another
    // version; the file stream's EInOutError when it cannot be opened).
    static std::unique_ptr<TFormulaUkazatel> createFromFile(const std::filesystem::path& fileName);
    explicit TFormulaUkazatel(std::unique_ptr<UrbFile> file);
    ~TFormulaUkazatel();
    TFormulaUkazatel(const TFormulaUkazatel&) = delete;
    TFormulaUkazatel& operator=(const TFormulaUkazatel&) = delete;

    std::int32_t dataVersion() const { return file_->dataVersion(); }
    // The number of structures found by the last formula search.
    std::int32_t NStrForFormula() const { return fNStrForFormula; }
    UrbFile& file() { return *file_; }

    // ---- formulas and structures (formula_index.cpp) ----

    // The formulas to show: the size of F, or of the formula enumerator when F is empty.
    std::int32_t getFormulaCount() const;
    // The formula number shown at place index of the formula list.
    std::int32_t getFormulaEnumerator(std::int32_t index) const;
    // The text of formula entry k (0-based: formula number k + 1).
    std::string getFormula(std::int32_t k) const;
    // Structures of the result with formula number formulaNo.
    std::int32_t getNStructuresForFormula(std::int32_t formulaNo) const;
    // Structures of the result whose formula is that of one of the formula indexes.
    std::int32_t getNStructuresForFormulaes(std::span<const std::int32_t> formulaIndexes) const;
    // The structures of the whole index with formula number formulaNo, ascending; none for a number
    // outside the formula list.
    std::span<const std::int32_t> structuresOfFormula(std::int32_t formulaNo) const {
        return structuresOfFormulaGroups().of(formulaNo);
    }
    // The structures of every formula shown (getFormulaCount() places), ascending: the whole result
    // when S is empty. Kept until the result changes.
    const std::vector<std::int32_t>& structuresOfShownFormulas() const;
    // Appends (name, structure id) of every structure of the result with formula number formulaNo,
    // then sorts the list by name ignoring case.
    void fillStrNames(std::int32_t formulaNo, std::vector<NamedId>& names) const;
    // The structure id at place nodeIndex among the structures of formula number formulaID, sorted
    // by name; -1 for a negative nodeIndex.
    std::int32_t getStructureIndex(std::int32_t formulaID, std::int32_t nodeIndex);
    // The size of S, or the number of structures when S is empty.
    std::int32_t getStructureCount() const;
    std::string getInChIey(std::int32_t idStruct) const;
    bool structureIsNonGlossary(std::int32_t structureIndex) const;
    // Whether some structure (of the whole index) with formula number formulaIndex is ordinary.
    bool formulaContainNonGlossary(std::int32_t formulaIndex) const;

    // ---- references and terms (formula_index.cpp) ----

    // Distinct references among the term rows (of R, or all) of the structure.
    std::int32_t getNReferats(std::int32_t idStructure) const;
    // Appends (label, reference id) once per reference of those rows, then sorts by label.
    void fillReferatNames(std::int32_t strNo, std::vector<NamedId>& names) const;
    // The reference id at place nodeindex among the references of the structure, sorted by label.
    std::int32_t getReferatIndex(std::int32_t idStructure, std::int32_t nodeindex);
    std::string getReferatName(std::int32_t idReferat) const;
    // True when the structure has no reaction in the reference and no term row ties it to the
    // reference with a subject term.
    bool isGlossaryItem(std::int32_t idReferat, std::int32_t idStructure);
    // The bibliographic description and catalogue identifier of the reference, and the texts of the
    // structure's subject terms in it ("text: comment"), sorted.
    void getTermsBibliography(std::int32_t strNo, std::int32_t referatNo, std::string& bibliography, std::string& SID2,
                              std::vector<std::string>& terms);

    // ---- reactions (formula_index.cpp) ----

    // Occurrences of the structure (reactant or product) among the reference's participants.
    std::int32_t getNReactions(std::int32_t idReferat, std::int32_t idStructure);
    // The reaction of occurrence reactionIndex written with formulas: "A+B = C"; empty when none.
    std::string getReactionString(std::int32_t idReferat, std::int32_t idStructure, std::int32_t reactionIndex);
    // Appends one new molecule per participant of that reaction (with its display name as title).
    void fillReactionStructures(std::int32_t idReferat, std::int32_t idStructure, std::int32_t reactionIndex,
                                std::vector<std::unique_ptr<core::TSimpleMolecule>>& reagentList,
                                std::vector<std::unique_ptr<core::TSimpleMolecule>>& productList);
    // The reaction scheme, width x height inches; null when the reaction has no participants.
    std::unique_ptr<platform::Metafile> getReactionImage(std::int32_t idReferat, std::int32_t idStructure,
                                                         std::int32_t reactionIndex, double bmWidth, double bmHeight);
    // Copies the record of that occurrence into rr. rr (and strList, when given) is emptied first,
    // so an occurrence without a record never shows the data of the reaction before. With strList:
    // the molecules of the participants that are stored structures (reactants, solvents, catalysts,
    // others), each with the structure id as UserData. Nothing without rr.
    void getReactionRecord(std::int32_t idReferat, std::int32_t idStructure, std::int32_t indexForStructure, TReactionData* rr,
                           std::vector<std::unique_ptr<core::TSimpleMolecule>>* strList);
    // How many of solvents, catalysts and other participants the record has (0..3).
    std::int32_t getNData(std::int32_t idReferat, std::int32_t idStructure, std::int32_t reactionIndex);
    // The number of stages of the reaction, 1 to 4.
    std::int32_t getNStage(std::int32_t idReferat, std::int32_t idStructure, std::int32_t reactionIndex);

    // ---- stored structures (formula_index.cpp) ----

    // The stored structure as the window draws it: after a fragment search, turned (and perhaps
    // mirrored) to follow the drawing of the query that found it. The stored record is not changed.
    std::unique_ptr<core::TSimpleMolecule> structureAsShown(std::int32_t strNo, std::string* strName = nullptr);
    // The structure as shown, width x height inches; strName receives its display name.
    std::unique_ptr<platform::Metafile> getStructureNameMetafile(std::int32_t strNo, double bmWidth, double bmHeight,
                                                                 std::string& strName);
    // The stored structure as a picture of bmWidth x bmHeight pixels on white.
    std::unique_ptr<platform::Metafile> getStructureNameImage(std::int32_t strNo, int bmWidth, int bmHeight, std::string& strName,
                                                              const core::TVirtArray* bondLabels);
    // Writes the stored structure to fileName as a molfile (whole or not at all).
    void saveMolfile(std::int32_t strNo, const std::filesystem::path& fileName);

    // ---- searches (formula_index_search.cpp) ----
    //
    // Each returns true when it found something; with searchInFound only what the previous result
    // also holds counts, and when nothing of it is left the previous result stays and the search
    // returns false. An error part way leaves the previous result as it was.

    // Formulas whose every element count lies in [minCounts[c - 1], maxCounts[c - 1]] (atom code c)
    // and that hold every element with a minimum above 0 or a maximum below 32000.
    bool formulaSearch(const core::TElementCounts& minCounts, const core::TElementCounts& maxCounts, bool searchInFound);
    // Structures whose name holds name, ignoring case (Cyrillic too). An empty name finds nothing.
    bool nameSearch(std::string_view name, bool searchInFound);
    // Structures whose InChIKey equals inChIKey (hasStereo), or shares its first 14 characters. An
    // empty key finds nothing.
    bool structureSearch(std::string_view inChIKey, bool hasStereo, bool searchInFound);
    // Structures that contain sm (connection table and rings built) as a fragment: the five screen
    // words of each record are tested first, from the record alone; only records that pass are built
    // and matched. An empty query finds nothing.
    bool subStructureSearch(core::TSimpleMolecule& sm, bool searchInFound);
    // Term rows with one of the terms (key and code as in the term list); their structures and
    // formulas, formulas in the order found.
    bool termSearch(std::span<const TTermRecord> termData, bool searchInFound);
    // Empties F, S and R: the whole index again.
    void clearSearchResuts();
    // Makes the structures given (ids, any order) the current result, as if a search had found
    // them: S their ids ascending, F their formulas, R the term rows given (those of a term search,
    // in its order; none for other searches). For callers that keep a result elsewhere (urb-query's
    // --within). EListError for an id or a row outside the index.
    void setFoundStructures(std::span<const std::int32_t> structureIds, std::span<const std::int32_t> termRows = {});

    // The result lists, for callers that print them (urb-query) and for tests.
    const std::vector<std::int32_t>& formulaIndexList() const { return fFormulaIndexList; }
    const std::vector<std::int32_t>& structureIndexList() const { return fStructureIndexList; }
    const std::vector<std::int32_t>& refIndexList() const { return fRefIndexList; }

    // What the last fragment search did: records tested, and those rejected by their screens
    // before any molecule was built.
    struct FragmentSearchCounts {
        std::int64_t tested = 0;
        std::int64_t rejectedByScreens = 0;
        std::int64_t rejectedByFingerprints = 0;  // of those the screens let pass
    };
    const FragmentSearchCounts& lastFragmentSearchCounts() const { return fragmentCounts_; }

    // How the fragment search runs: on threads threads (0: one per core), and with or without the
    // path fingerprints as a second prefilter. Neither changes what it finds.
    struct FragmentSearchOptions {
        unsigned threads = 0;
        bool fingerprints = true;
    };
    void setFragmentSearchOptions(const FragmentSearchOptions& options) { fragmentOptions_ = options; }
    // Does on another thread what only the first fragment search of an index opened from a file
    // would pay for (app/fragment_search_preparation.h). For a program that opens an index and then
    // waits for its user; the first fragment search stops it and takes what is ready, doing the
    // rest itself, and closing the index stops it too. Nothing when it cannot start a thread.
    void prepareFragmentSearch();
    // The part of it that the thread which will search must do itself, since a search with few
    // candidates runs on that thread alone: a few milliseconds, for the program to call on that
    // thread soon after prepareFragmentSearch (a queued call, say).
    void prepareFragmentSearchOnThisThread() const;

private:
    struct Results {
        std::vector<std::int32_t> formulas, structures, rows;
    };

    std::int32_t formulaIndexOfStructure(std::int32_t structureId) const;
    // The path fingerprint and screens of every structure, the fingerprint as normalizer's
    // normalisation leaves it: on the first fragment search, mapped from the cache file of an index
    // opened from a file, else built on every core (and the cache file written).
    void buildFingerprints(const geometry::TEditedMolecule& normalizer);
    // The structures in chunks over the threads the fragment search options say.
    ChunkedScan fragmentScan(std::size_t structures) const;
    std::int32_t formulaNumberOf(std::int32_t structureId) const;
    const UrbReactionEntry& reactions(std::int32_t idReferat);
    std::unique_ptr<core::TSimpleMolecule> readStoredMolecule(std::int32_t structureId);
    const std::vector<std::int32_t>& resultCountByFormula() const;
    const IdGroups& rowsOfStructure() const;
    const std::vector<std::int32_t>& referenceCountOfStructure() const;
    const IdGroups& structuresOfFormulaGroups() const;
    const std::vector<std::int32_t>& formulaIndexOfNumber() const;
    const std::vector<char>& formulaHasNonGlossary() const;

    // Search frame (formula_index_search.cpp): hits gathered aside are committed here.
    bool commitSearch(Results found, bool searchInFound, bool sortFormulas);
    // Keeps of found what stored (the previous result) also holds; false, found half-filtered, when
    // nothing is left.
    bool intersectWithStored(Results& found, const Results& stored) const;

    std::unique_ptr<UrbFile> file_;
    std::filesystem::path indexPath_;  // the file opened by createFromFile; empty for a stream

    // Caches of the tree: the sorted structures of one formula and references of one structure.
    std::vector<NamedId> fTemporaryNames;
    std::int32_t fTemporaryFormulaID = 0;
    std::vector<NamedId> fTemporaryReferats;
    std::int32_t fTemporaryStructureID = 0;
    UrbReactionCache reactionCache_;

    std::vector<std::int32_t> fFormulaIndexList;    // F
    std::vector<std::int32_t> fStructureIndexList;  // S
    std::vector<std::int32_t> fRefIndexList;        // R
    std::vector<std::int32_t> fFormulaIndexListStore, fStructureIndexListStore, fRefIndexListStore;
    std::int32_t fNStrForFormula = 0;
    FragmentSearchCounts fragmentCounts_;

    // Built on first use and kept, so that the tree's questions cost nothing per structure of the
    // index; a query answered from a fresh process builds only those it needs.
    mutable std::vector<std::int32_t> formulaIndexOfNumber_;            // [formula number]: first place, -1 none
    mutable std::optional<IdGroups> structuresOfFormula_;               // formula number -> structure ids
    mutable std::vector<char> formulaHasNonGlossary_;                   // [formula number]
    mutable std::unique_ptr<IdGroups> rowsOfStructure_;                 // structure id -> term rows; built on first use
    mutable std::vector<std::int32_t> referenceCountOfStructure_;       // [structure id]: distinct references; built on first use
    mutable std::vector<std::int32_t> resultCountByFormula_;            // [formula number], for S; empty: stale
    mutable std::optional<std::vector<std::int32_t>> shownStructures_;  // structuresOfShownFormulas(); none: stale
    // Read on the first search that needs them and kept, since the tables never change.
    // Formula number -> the (atom code, count) entries the formula parser reads in its text, for the
    // texts that are not written as indexes write them.
    std::unordered_map<std::int32_t, std::vector<std::pair<std::uint8_t, std::uint16_t>>> parsedFormulas_;
    std::vector<geometry::ScreenWords> storedScreens_;  // [id - 1]: the record's screen words, read without fingerprints
    std::optional<FingerprintTable> fingerprints_;      // [id - 1]; all bits set: record unreadable
    FragmentSearchOptions fragmentOptions_;
    // The fragment query whose hits the result holds, prepared again from its drawing: structures
    // are shown as it was drawn. A search that replaces the result, or clearing it, ends it.
    std::unique_ptr<geometry::TEditedMolecule> orientationQuery_;
    // prepareFragmentSearch's thread; last, so that it is stopped before what it reads goes.
    std::unique_ptr<FragmentSearchPreparation> preparation_;
};

}  // namespace app
