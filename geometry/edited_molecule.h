#pragma once
// The editable and query level of the molecule: a TDrawMolecule that the structure editor changes
// atom by atom, that a substructure search prepares as its query, and through which the search
// indices of a molecule are computed.
//
// The topics are defined in:
//   edited_molecule.cpp          class, classifiers, normalisation (hydrogens, semipolar and stereo
//                                bonds), equivalence classes, the search-index operations
//   edited_molecule_editing.cpp  adding and deleting atoms, bonds, groups, fragments, brackets;
//                                fused rings, templates and whole molecules
//   fragment_search.cpp          query preparation and the fragment search
//   edited_molecule_embeddings.cpp  templates placed on an atom or a bond, molecules combined, all
//                                embeddings of a query, a structure turned to follow the query's
//                                drawing, the query lists and the ring-system cut-down
//
// Query use: set the search options on the query object (FIOPT10, FIOPT11, FIOPT12, FIOPT13,
// CompareHard, RejectAnyInStructure, IncludedList, FormulaFilterDone, ignoreStereo), call
// PrepareQuery once, then FragmentSearch per structure (after the screen test of geometry/screens.h).
// The structure passed to FragmentSearch is never changed: the search works on a copy of its own.
// The match fields are valid until the next FragmentSearch or PrepareQuery.
#include <array>
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "core/molecule.h"
#include "geometry/drawing/draw_molecule.h"
#include "geometry/layout_helpers.h"

namespace geometry {

// The rectangle an editing operation asks to repaint; all four sides kNoRepaint when nothing was done.
inline constexpr int kNoRepaint = -32500;
inline constexpr platform::Rect kNothingToRepaint{kNoRepaint, kNoRepaint, kNoRepaint, kNoRepaint};

// FindAllInsertions takes up no further start atom once it holds this many embeddings.
inline constexpr std::size_t kInsertionLimit = 1024;

// Limits of a molecule built in the editor.
inline constexpr std::uint32_t kEditedAtomLimit = 999;
inline constexpr std::uint32_t kEditedBondLimit = 2000;

class TEditedMolecule;

// What TEditedMolecule::PrepareQuery gives; the numbers are those its callers have always been told.
enum class QueryPreparation : std::int8_t {
    kPrepared = 0,
    kNoAtoms = -1,          // no atoms, or a lone hydrogen
    kUnreachableAtom = -2,  // an atom cannot be reached from the start atom
    kNotBuilt = -3,         // the query data could not be built (the error text says why)
    kNoBonds = -4,          // no bonds: a query of one atom is still searched
};
// Whether a query so prepared can be searched with: it was prepared, or it is one atom (the only
// query left without bonds once its components are split off).
inline bool canSearchWith(QueryPreparation result) {
    return result == QueryPreparation::kPrepared || result == QueryPreparation::kNoBonds;
}

// A unit direction turned to the nearest multiple of 30 degrees (halves to even).
void SnapDirection(double& x, double& y);
// The index of the first list whose items all equal the first items of list; -1 when none.
std::int32_t IndexOfEqualIntList(const std::vector<core::TInt32List>& lists, const core::TInt32List& list);
// Mean of values (0 when empty) and their sample standard deviation (0 for fewer than two).
void MeanAndDeviation(const std::vector<double>& values, double& mean, double& deviation);

// Told by the embedding enumeration after every bond assignment (with the query bond just tried).
using TNoticeAssignEvent =
    std::function<void(int BNQ, bool Test, const core::TListar& BQCOUNTER, const core::TListar& AQTESTED,
                       const core::TListar& BSTESTED, const core::TListar& BQTESTED, const core::TListar& ASTESTED,
                       const core::TSimpleMolecule& QueryMol, const core::TSimpleMolecule& SMol)>;

class TEditedMolecule : public TDrawMolecule {
public:
    TEditedMolecule();
    ~TEditedMolecule() override;
    std::unique_ptr<core::TSimpleMolecule> Create() const override;

    // ---- properties (edited_molecule.cpp) ----

    // Per structure atom, the query atom (search numbering) matched to it; 0 = not in the match.
    const core::TListar& StructureMatch() const { return ASTested; }
    // The index data version: 2, nothing changes it.
    std::uint8_t IndexDataVersion() const { return FDataVersion; }
    // When set, query atom k may only match structure atom IncludedList[k - 1]. Not owned.
    const core::TInt32List* IncludedList() const { return FIncludedList; }
    void SetIncludedList(const core::TInt32List* value) { FIncludedList = value; }
    bool FormulaFilterDone() const { return FFormulaFilterDone; }
    void SetFormulaFilterDone(bool value) { FFormulaFilterDone = value; }
    bool CompareHard() const { return FCompareHard; }
    void SetCompareHard(bool value) { FCompareHard = value; }
    bool IsQueryPrepare() const { return FIsQueryPrepare; }
    bool DummyScreens() const { return FDummyScreens; }
    void SetDummyScreens(bool value) { FDummyScreens = value; }
    bool ignoreStereo() const { return FIgnoreStereo; }
    void SetignoreStereo(bool value) { FIgnoreStereo = value; }
    bool RejectAnyInStructure() const { return FRejectAnyInStructure; }
    void SetRejectAnyInStructure(bool value) { FRejectAnyInStructure = value; }
    // Keep R1..R9 atoms as atoms in the query instead of stripping them.
    bool SaveRadicals() const { return fSaveRadicals; }
    void SetSaveRadicals(bool value) { fSaveRadicals = value; }
    // Whether the molecule's indices are computed as those of a query.
    bool IsQuery() const { return FIsQuery; }
    void SetIsQuery(bool value) { FIsQuery = value; }

    // ---- editing (edited_molecule_editing.cpp) ----
    //
    // Atom and bond numbers are 1-based. Rectangles are device coordinates (XRoundForDC); a refusal
    // (a limit reached, a number that names nothing) changes nothing and returns kNothingToRepaint.
    // Every operation leaves the connection table current unless it says otherwise.

    // Appends an atom of code ATN at (X, Y), with the element's usual valency; with AP, snaps X and Y
    // to atom AP's within 2 units. No bond is made. Refused from 999 atoms.
    platform::Rect AddAtom(std::uint16_t ATN, std::uint16_t AP, double X, double Y);
    // Adds a single bond, or raises every single, double or wedge bond already joining the two atoms
    // by one order (a wedge first becomes single). Refused for AT1 = AT2, an atom with 20 neighbours
    // or 2000 bonds. Keeps NB, AC and CurrValence itself (no DefineConn).
    platform::Rect AddBond(std::uint16_t AT1, std::uint16_t AT2);
    // Deletes bond Index; NB, AC and CurrValence of its atoms are kept current here.
    platform::Rect DeleteBond(std::uint32_t Index);
    // Deletes atom Index with its bonds; later atoms move down by one.
    platform::Rect DeleteAtom(std::uint32_t Index);
    // The atoms on one side of bond BS: the side holding AN (from the first atom when it holds it).
    // List[1..N] := those atoms, entries N + 1 up to the atom count 0; ToAtomConnected := the bond's
    // atom on the other side; ToBondConnected := BS.
    void MakeGroup(std::uint16_t& N, std::uint16_t& ToAtomConnected, std::uint16_t& ToBondConnected, core::TListar& List,
                   std::uint16_t BS, std::uint16_t AN);
    // Deletes the atoms of the leading non-zero entries of ListA, highest number first.
    void DeleteGroup(const core::TListar& ListA);
    // Deletes the atoms of an ascending list; survivors get their new numbers in AEnumerator, bonds
    // are renumbered or deleted. The connection table is not rebuilt (the caller does it).
    void deleteAtomList(const core::TInt32List& atomList);
    // Deletes the connected fragment of atom ATT.
    void DeleteFragment(std::uint16_t ATT);
    // Deletes every atom without neighbours; returns how many went.
    int DeleteUnconnected();
    // Appends a regular ring of cycleSize atoms fused on bond chb, on the side BondUnitVector points
    // to. The connection table is not rebuilt.
    void drawCycle(std::uint32_t chb, int cycleSize);
    // Copies the NaDEF atoms of EMolecule listed in List (a whole fragment) into this molecule, moved
    // from (XOldCenter, YOldCenter) to (XNewCenter, YNewCenter), turned by (CFi, SFi) and scaled.
    // Bond mode (CHB not 0): EMolecule's bond CHB1 is laid onto this molecule's bond CHB and valences
    // are repaired along the new bonds; ButtonStatus 2 or more without bond mode replaces atom CHA by
    // the first copied atom. New atoms within 3 units of old ones merge with them. EIntOverflow with
    // message 2208 or 2209, before anything changes, when the atom or bond limit would be reached.
    bool AddFragment(const TEditedMolecule& EMolecule, std::uint16_t NaDEF, std::uint16_t CHA, std::uint16_t CHB,
                     std::uint16_t CHB1, core::TListar& List, double XOldCenter, double YOldCenter, double XNewCenter,
                     double YNewCenter, double Scale, double CFi, double SFi, std::uint8_t ButtonStatus);
    // The unit normal of bond BN that points to the side with fewer neighbour atoms (n = (-u.y, u.x)
    // on a tie, u the direction from the second atom to the first).
    void BondUnitVector(std::uint32_t BN, double& Xv, double& Yv) const;
    // The first bond joining AT1 and AT2: its type and number; both 0 when none.
    void BondType(std::uint16_t AT1, std::uint16_t AT2, std::uint16_t& BT, std::uint16_t& K) const;
    // Appends Molecule at (XPos, YPos) scaled by Scale, coordinates rounded to device units. False,
    // nothing changed, beyond 999 atoms or 2000 bonds in all.
    bool AddMolecule(double XPos, double YPos, double Scale, const core::TSimpleMolecule& Molecule);
    // Appends molecule to the right of this one at this one's bond length; an empty one becomes a
    // copy (true). False when both had atoms. No limit applies; the connection table is not rebuilt.
    bool addMoleculeAutoScale(const core::TSimpleMolecule& molecule);
    // Appends Molecule unchanged; limits as AddMolecule.
    bool AddMoleculeNoScale(const core::TSimpleMolecule& Molecule);
    void ClearMolecule() { MoleculeZero(); }
    // Brackets at atoms AN1 and AN2; an existing bracket at the same two atoms is changed instead.
    void AddBrackets(int AN1, int AN2, int BracketType, int UnitType, int GroupNo);
    void DeleteBrackets(int BN);

    // ---- templates, combination and embeddings (edited_molecule_embeddings.cpp) ----

    // Places the template fragmentMol, scaled to this molecule's bonds: on atom thisAN (thisAN > 0) at
    // the template's atom smAN, bonded to it (isAddition) or merged into it; or, for thisAN <= 0 and
    // thisBN >= 1, fused onto bond thisBN by the template's bond smBN. The template atom's free
    // direction is turned onto this atom's (snapped to 30 degrees). Numbers that name nothing change
    // nothing; EIntOverflow from AddFragment passes.
    void addAsTemplate(const TEditedMolecule& fragmentMol, std::int32_t thisAN, std::int32_t smAN, std::int32_t thisBN,
                       std::int32_t smBN, bool isAddition);
    // addAsTemplate's addition on atom thisAN, unless an atom of the template would land on an atom of
    // this molecule (which addAsTemplate merges with it): then nothing changes and the answer is false,
    // as it is for numbers that name nothing.
    bool addAsTemplateApart(const TEditedMolecule& fragmentMol, std::int32_t thisAN, std::int32_t smAN);
    // Lists addAsTemplateApart fills, lent by a caller that adds many templates: walk holds the
    // template's atoms in the order appended (its walk from smAN, as fragmentOf lists it) afterwards.
    struct TemplateApartWork {
        explicit TemplateApartWork(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
            : walk(memory), newNumber(memory) {}
        std::pmr::vector<std::uint16_t> walk;
        std::pmr::vector<std::uint32_t> newNumber;
    };
    bool addAsTemplateApart(const TEditedMolecule& fragmentMol, std::int32_t thisAN, std::int32_t smAN, TemplateApartWork& work);
    // Attaches MolAdd's atom ANAdd to atom ANHere, by a new bond or, with IsFreeze, by merging the two
    // atoms. False, nothing changed, for an empty molecule or an atom number that names nothing.
    bool CombineMolecules(std::int32_t ANHere, const TEditedMolecule& MolAdd, std::int32_t ANAdd, bool IsFreeze);
    // One prepared query (radicals kept, charges and isotopes compared, stereo ignored) per connected
    // fragment of SM, largest first; EMList is emptied first.
    static void PrepareQueryList(std::vector<std::unique_ptr<TEditedMolecule>>& EMList, const core::TSimpleMolecule& SM);
    // Empties All and fills it with the embeddings of this prepared query (its first connected
    // component) in Molecule1: entry i of each is QSMatch(i) for that match. With removeEquivalent an
    // embedding is kept only when the sorted equivalence classes of its atoms are new. No start atom
    // is taken up once kInsertionLimit embeddings are held. NoteEvent (when set) is told of every bond
    // assignment. A one-atom query that could not be prepared is matched by code, charge, radical,
    // valency and hydrogen count. Errors end the enumeration quietly with what was found.
    void FindAllInsertions(const core::TSimpleMolecule* Molecule1, std::vector<std::unique_ptr<core::TLongListar>>& All,
                           const TNoticeAssignEvent& NoteEvent, bool removeEquivalent);
    // When sm (its ring values current) holds this query: turns sm, mirrored when that fits better and
    // flipped about chain bonds whose substituents lie on the other side than in the query, so that the
    // matched atoms lie as the query's do. Configurations are kept: wedges are swapped wherever a part
    // is mirrored, and no chain double bond whose drawing gives it E or Z is flipped about. False, sm
    // unchanged, without a match. EInOutError "One has to call Prepare Query first" before any
    // preparation.
    bool renderStructure(core::TSimpleMolecule& sm);
    // Cuts the molecule down to its rings that hold a heteroatom (chain double bonds at ring atoms
    // stay with DeleteDoubleAttached alone); true when atoms were deleted.
    bool RemoveCondenced(bool DeleteDoubleAttached, bool DeleteSingleAttached);
    // For the query atoms 1.. with map[k] the matched atom of molecule: the cosines between the
    // directions of each pair from the two centroids, and the mean sine of those angles.
    void MatchOrientationCosines(const core::TSimpleMolecule& molecule, const std::vector<std::int32_t>& map, double& meanSine,
                                 std::vector<double>& cosines) const;

    // ---- normalisation shared by editing and matching (edited_molecule.cpp) ----

    // Deletes the hydrogen atoms of SMol (deuterium and tritium too unless FIOPT11). QHydr (when
    // given) counts the removed hydrogens per remaining atom; QENumerator (when given) maps each atom
    // number from before to its number after, or for a hydrogen to minus its carrier's new number.
    static void RemoveHydrogen(core::TSimpleMolecule& SMol, core::TListar* QHydr, core::TLongListar* QENumerator, bool FIOPT11);
    // Unless FIOPT11: deuterium in Form counts as hydrogen.
    void CorrectFormula(core::TFormula& Form) const;
    // Charge-separated single, double and wedge bonds become one order higher, the charges one unit
    // nearer 0 (N+-O- becomes N=O).
    static void ATomBondChange(core::TSimpleMolecule& SMol);
    // ss_Ignore: every stereo bond becomes single (false). ss_Replace: either bonds become single;
    // true when an up or down bond remains. ss_Exact or no bonds: false, nothing changed.
    static bool StereoBondChange(core::TSimpleMolecule& SMol, core::TOption12Flags FIOPT12);
    // Up bonds become down and down bonds up.
    static void ExchangeStereo(core::TSimpleMolecule& QMol);
    // Removes wedges that carry no stereo information (centres with equivalent neighbours, atoms with
    // double bonds, several wedges at one centre); SMIn loses its hydrogens on the way.
    static void CorrectStereoBond(core::TSimpleMolecule& SMIn, const LayoutHelpers& layout = defaultLayoutHelpers());

    // ---- atom classes and search indices (edited_molecule.cpp, geometry/search_indices.h) ----

    virtual std::uint8_t AtomValenceClass(std::uint32_t atom) const;
    std::uint8_t AtomElementClass(std::uint32_t atom) const;
    std::uint8_t AtomChargeClass(std::uint32_t atom) const;
    virtual std::int32_t MakeUniqueSymbol(const core::TBondConnection& BK) const;
    virtual std::uint16_t AllAtAtom(std::uint32_t ATN) const;
    virtual std::uint8_t BondConversion(std::uint32_t BNB) const;
    // Computes the indices of Source into Source, with this molecule as the work copy (it becomes
    // Source normalised and without hydrogens). Query screens while IsQuery; dummy screens for a
    // structure when DummyScreens.
    virtual bool CalculateAllIndeces(core::TSimpleMolecule& Source);
    // The codes of the homologue skeleton of smIn: its hydrogens removed, then every carbon with two
    // single bonds (bridged over) and every terminal carbocation or carbon radical on a single bond
    // (its charge, radical and RC flag passed to its neighbour) removed, those in rings when isRing,
    // those outside rings when isChain; unC1, unC2 and mw are the skeleton's. This molecule is left
    // holding the skeleton's normalised copy; with returnGomolog smIn becomes the skeleton.
    void calculateHomologIndeces(core::TSimpleMolecule& smIn, bool isChain, bool isRing, std::int32_t& unC1, std::int32_t& unC2,
                                 float& mw, bool returnGomolog);
    // Atom equivalence classes of molecule without its hydrogens (deuterium and tritium stay), with
    // terminal O or N pairs of carboxylate, nitro, sulfonyl and amidine-like centres made equal.
    // work receives the normalised copy the classes refer to; classes gets one entry per work atom.
    static void CalculateChemicalEquivalenceClasses(const core::TSimpleMolecule& molecule, core::TLongListar& classes,
                                                    TEditedMolecule& work, const LayoutHelpers& layout = defaultLayoutHelpers());

    // ---- query preparation and fragment search (fragment_search.cpp) ----

    // Makes this molecule the prepared query of SMol (which is not changed): groups expanded, further
    // connected components prepared as sub-queries, R atoms on single bonds stripped, hydrogens
    // turned into counts, atoms and bonds renumbered into search order, cis/trans and R/S
    // constraints recorded. With calculateIndeces the query's screens are computed first. A
    // component that cannot be prepared fails the whole query with its result.
    [[nodiscard]] QueryPreparation PrepareQuery(const core::TSimpleMolecule* SMol, bool calculateIndeces);
    // Whether the prepared query occurs in Molecule1 (which needs its ring values). Each further
    // component must find its match among the atoms the earlier ones leave free; other embeddings of
    // the earlier components are tried when it finds none. BondLabel, when given, receives the
    // structure bonds of the main component's match as a bit set. False for an unprepared query, an
    // empty structure, a search stopped through the stop token (Cancelled then tells), and any error
    // during the search (its text in GetLastError).
    [[nodiscard]] virtual bool FragmentSearch(const core::TSimpleMolecule* Molecule1, core::TVirtArray* BondLabel);
    // FragmentSearch where structure atom s (of the first 64) may stand for query atom q only where
    // bit s - 1 of mayStand[q - 1] is set (both numbered from 1; atoms past the list or past 64 are
    // not restricted); the caller rules out only atoms that take part in no match, so the match found
    // is the one FragmentSearch finds, with fewer dead ends on the way. A structure with groups, whose
    // expansion numbers its atoms anew, is searched as FragmentSearch does. The structure comes with
    // its connections current; it may be searched in place, and is left as it was.
    [[nodiscard]] bool FragmentSearchAmong(core::TSimpleMolecule& structure, std::span<const std::uint64_t> mayStand);
    // FragmentSearch on a structure the caller gives up: it is normalised and marked in place,
    // which saves the copy when the caller reads each structure into a scratch molecule anyway.
    bool FragmentSearchInPlace(core::TSimpleMolecule& structure);
    // The structure as the match sees it (what FragmentSearch does to its copy): connections built,
    // groups expanded, semipolar bonds raised (FIOPT13), isotopes as FIOPT11 says.
    void normalizeForSearch(core::TSimpleMolecule& structure) const;
    // A request to stop, checked between start atoms and during the backtracking; the sub-queries
    // share it. A default token never stops.
    void setStopToken(std::stop_token token) { stopToken_ = std::move(token); }
    const std::stop_token& stopToken() const { return stopToken_; }
    // Whether the last FragmentSearch ended because a stop was requested.
    bool Cancelled() const { return cancelled_; }

    // Side of two bonds at the ends of bond BR: 1 same side, 2 opposite, 0 one on the line of BR.
    static std::uint8_t SProduct(const core::TSimpleMolecule& Molecule, std::uint32_t BR, std::uint32_t I1, std::uint32_t I2);
    // SProduct of the last bonds an1-anConnectedTo1 and an2-anConnectedTo2 across the last bond BR
    // joining an1 and an2; 0 when a bond is missing or BR is a ring bond.
    static int findSProduct(const core::TSimpleMolecule& sm, int an1, int an2, int anConnectedTo1, int anConnectedTo2, int& BR);
    // For a match: the structure bond (and its far atom) that stands for R group k: the i-th unmatched
    // bond at the structure atom matched to k's attachment atom, i counting the R groups on that atom.
    // hasHydrogen: that structure atom carries hydrogen. Both arrays are zero-filled first.
    void GetConnectedAtomBond(const core::TSimpleMolecule& structure, int k, bool& hasHydrogen, std::vector<int>& bonds,
                              std::vector<int>& atoms) const;

    // Match in the caller's numbering (i numbered as the query's atoms just before hydrogen removal,
    // i.e. as drawn for a connected query without groups or R atoms): the structure atom matched to
    // query atom i, minus the structure atom matched to its carrier for a hydrogen, -1 for a bad i.
    int QSMatch(int i) const;
    // Search number of query atom i (minus its carrier's for a hydrogen), -1 for a bad i.
    int AtomQueryEnumerator(int i) const;
    // The structure bond matched to query bond b (numbered after hydrogen removal); 0 when none.
    int BondQueryMatch(int b) const;
    // The query atom R group k (1..9) was attached to; 0 for none.
    int AtomConnectedWithRadical(int k) const;
    // The structure atom matched to that atom; 0 when none.
    int RadicalMatch(int k) const;
    // Per query atom (search numbering), the structure atom matched to it.
    const core::TListar& QueryMatch() const { return QueryAQTested; }
    // The prepared further components of a disconnected query.
    std::size_t SubQueryCount() const { return FSearchQueryList.size(); }
    const TEditedMolecule& SubQuery(std::size_t index) const { return *FSearchQueryList[index]; }

private:
    // A cis/trans relation checked when the last of its three query bonds is assigned: substituent
    // bonds first and second at the two ends of double bond relation lie on the same side (1), on
    // opposite sides (2), or one on its line (0).
    struct CisTransCheck {
        std::uint16_t relation = 0;
        std::uint16_t first = 0;
        std::uint16_t second = 0;
        std::uint8_t scalar = 0;
    };
    struct RequiredElement {
        std::uint8_t code = 0;
        std::uint32_t count = 0;
    };

    // AddFragment outside bond mode of the atoms of EMolecule that order lists (each a valid atom),
    // unless one of them would land on an atom of this molecule, where AddFragment merges the two:
    // then nothing changes and the answer is false. Else its atoms and bonds are appended, nothing
    // merged nor replaced, and the appended atoms' connections entered as DefineConn enters them; no
    // new bond reaches an atom before, whose connections stay as they were. EIntOverflow as
    // AddFragment. newNumber: a list lent for the atoms' new numbers.
    bool addFragmentApart(const TEditedMolecule& EMolecule, std::span<const std::uint16_t> order, double XOldCenter,
                          double YOldCenter, double XNewCenter, double YNewCenter, double Scale, double CFi, double SFi,
                          std::pmr::vector<std::uint32_t>& newNumber);
    // Flips alternating paths of the bonds numbered after oldBonds until no atom exceeds its
    // valency or no path is left (template fusion).
    void repairValences(std::uint32_t oldBonds);
    void copySearchOptions(TEditedMolecule& target) const;
    void clearQuery();
    // Runs one step of the query preparation and turns any failure into kNotBuilt (fragment_search.cpp).
    template <typename Step> QueryPreparation preparationCode(Step&& step);
    QueryPreparation splitOffComponents();
    // Prepares this component as a query (PrepareQuery's result codes), one step each below.
    QueryPreparation prepareComponent(std::vector<std::int32_t>& descriptors);
    void stripRAtoms();
    void descriptorsFromWedges(std::vector<std::int32_t>& descriptors);
    std::uint32_t startAtom() const;
    // The search order of a query's atoms and bonds (by atom and bond number, counted from 1).
    struct SearchOrder {
        std::vector<std::uint32_t> atomOrder, bondOrder;
        std::vector<std::uint32_t> bondFrom;  // by bond: the atom the bond is oriented from
        std::vector<std::uint32_t> reached;   // by bond order: the atom first reached, 0 for a ring closure
    };
    std::optional<SearchOrder> searchOrderFrom(std::uint32_t start) const;
    void renumberIntoSearchOrder(const SearchOrder& order, const std::vector<std::int32_t>& descriptors);
    void collectRequiredElements();
    void sortQueryAtomsAndBondsIntoKinds();
    void planCisTransChecks();
    void markAromaticFiveRings();
    void planChiralityChecks();
    // What normalizeForSearch would change in a structure with its connections current.
    struct Normalizing {
        bool groups = false, charges = false, isotopes = false;
        bool changes() const { return groups || charges || isotopes; }
    };
    Normalizing normalizingOf(const core::TSimpleMolecule& structure) const;
    // FragmentSearch on a copy of the structure, whatever it raises.
    bool searchCopyOf(const core::TSimpleMolecule& Molecule1, core::TVirtArray* BondLabel);
    bool searchNormalized(core::TSimpleMolecule& S, core::TVirtArray* BondLabel);
    bool searchable(const core::TSimpleMolecule* Molecule1);
    // The search on a structure already copied and normalised; accept is asked for every match
    // found, and the search goes on to the next match while it says no. An empty accept takes the
    // first match.
    bool searchPrepared(core::TSimpleMolecule& S, const std::function<bool()>& accept);
    // What the embedding enumeration adds to the search loop: a say before each start atom (false
    // takes up no further one) and a look after every bond assignment.
    struct SearchHooks {
        std::function<bool()> takeStart;
        std::function<void(int bond, bool assigned)> afterBond;
    };
    // The backtracking over a structure that readStructure has read, in three steps: the structure
    // atoms each query atom may stand on, each query bond's step with the atoms the search starts
    // from, and the backtracking itself. The first two say false where a query atom or bond has
    // nothing to stand on, which ends the search.
    bool searchOnce(core::TSimpleMolecule& S, const std::function<bool()>& accept, const SearchHooks* hooks = nullptr);
    bool listAtomCandidates(const core::TSimpleMolecule& S, bool chirality);
    bool listBondCandidates(const core::TSimpleMolecule& S);
    bool backtrack(core::TSimpleMolecule& S, const std::function<bool()>& accept, const SearchHooks* hooks, bool chirality);
    // What the search reads of the structure's atoms and bonds, read in one pass: hydrogens, the
    // atom flags and the bond lists.
    void readStructure(const core::TSimpleMolecule& S);
    void enumerateInsertions(const core::TSimpleMolecule& Molecule1, std::vector<std::unique_ptr<core::TLongListar>>& All,
                             const TNoticeAssignEvent& NoteEvent, bool removeEquivalent);
    bool formulaFilterPasses(const core::TSimpleMolecule& S) const;
    bool chiralityHolds(int bond, core::TSimpleMolecule& S, std::uint32_t newAtom, std::uint32_t newStructureAtom);
    // Whether a stop was requested: asked at every step of the backtracking, the token is read at
    // every 256th.
    bool stopRequested() {
        if (!cancelled_ && (++searchSteps_ & 0xFF) == 0 && stopToken_.stop_requested()) cancelled_ = true;
        return cancelled_;
    }

    std::uint8_t FDataVersion = 2;
    std::array<std::int32_t, 9> FRadicalsNumbers{};  // R1..R9 at [0..8]
    bool FDummyScreens = false;
    bool fSaveRadicals = false;

    // The query, in search numbering.
    core::TBondConnection QueryBk;
    core::TListar QueryQHydr;
    core::TListar QueryAGer;
    std::vector<std::vector<CisTransCheck>> QueryStas;  // per search-order bond
    core::TLongListar QueryEnum;
    core::TListar QueryInverse;
    core::TListar BSTestedStore;
    std::vector<std::int32_t> FQueryChirality;                // per query atom, entry 0 unused
    std::vector<std::vector<std::uint16_t>> FCheckChirality;  // per bond: the chiral atoms to verify
    std::vector<std::uint16_t> queryOriginalNumber_;          // per query atom: number after hydrogen removal
    std::vector<RequiredElement> requiredElements_;
    // Per query atom, its kind (from 0): atoms of one kind agree in all the atom test reads, so a
    // structure atom passes it for all of them or for none.
    std::vector<std::uint16_t> queryAtomKind_;
    std::uint16_t queryAtomKinds_ = 0;
    // Per query bond, its kind (from 0), alike: bonds of one kind agree in all the bond test reads.
    std::vector<std::uint16_t> queryBondKind_;
    std::uint16_t queryBondKinds_ = 0;
    bool FChiralityDetected = false;
    bool FIgnoreStereo = false;
    bool QueryTestSpace = false;
    bool QueryStereoQ = false;
    bool FIsQueryPrepare = false;
    bool listsCreated_ = false;

    // The search state.
    core::TListar QueryBQCounter;
    core::TListar ASTested;
    core::TListar BSTested;
    core::TListar QueryAQTested;
    core::TListar QueryBQTested;
    // The bonds of structure atom s as DefineBondConnection lists them, each with the atom across
    // it: structureNeighbours_[s * kMaxAtomNeighbours] on, structureDegree_[s] of them.
    struct StructureNeighbour {
        std::uint16_t bond = 0;
        std::uint16_t atom = 0;
    };
    std::vector<std::uint8_t> structureDegree_;
    std::vector<StructureNeighbour> structureNeighbours_;
    // Which structure atom each query atom may stand on, both numbered from 1: a flat table read
    // inline, since a search over many structures asks it millions of times.
    class CandidateTable {
    public:
        void reset(std::uint32_t structureItems, std::uint32_t queryItems) {
            width_ = std::size_t{queryItems} + 1;
            cells_.assign((std::size_t{structureItems} + 1) * width_, 0);
        }
        // Asked with atoms and bonds of the search's own structure and query only, which reset sized it for.
        bool GetData(std::int32_t s, std::int32_t q) const { return cells_[cell(s, q)] != 0; }
        void PutData(std::int32_t s, std::int32_t q, bool value) { cells_[cell(s, q)] = value ? 1 : 0; }
        // The cells where they lie, for the search's loops, until the next reset.
        struct Cells {
            std::uint8_t* cells;
            std::size_t width;
            bool get(std::uint32_t s, std::uint32_t q) const { return cells[s * width + q] != 0; }
            void put(std::uint32_t s, std::uint32_t q) const { cells[s * width + q] = 1; }
        };
        Cells cells() { return {cells_.data(), width_}; }

    private:
        std::size_t cell(std::int32_t s, std::int32_t q) const {
            const std::size_t at = static_cast<std::size_t>(s) * width_ + static_cast<std::size_t>(q);
            assert(s >= 0 && q >= 0 && static_cast<std::size_t>(q) < width_ && at < cells_.size());
            return at;
        }
        std::size_t width_ = 1;
        std::vector<std::uint8_t> cells_;
    };
    CandidateTable AEQ;
    std::vector<std::uint16_t> structureHydrogens_;
    // Per structure atom, the kStructure... bits below.
    std::vector<std::uint8_t> structureFlags_;
    static constexpr std::uint8_t kStructureUnsaturated = 1;   // on a double or triple bond
    static constexpr std::uint8_t kStructureAromatic = 2;      // on an aromatic ring bond
    static constexpr std::uint8_t kStructureStereoCentre = 4;  // where a wedge starts
    // A query bond as the backtracking takes it: its ends (from the one matched first), the atom it
    // reaches first, 0 for a ring closure, and its kind (its row of bondVerdicts_); per bond in
    // search numbering, refilled for each search.
    struct QueryStep {
        std::uint16_t from = 0;
        std::uint16_t to = 0;
        std::uint16_t reached = 0;
        std::uint16_t kind = 0;
    };
    std::vector<QueryStep> querySteps_;
    // The lists the steps of searchOnce read, through copies of their pointers: a store of a byte may
    // alias any member, and would have each place read again after it. Good until a list is resized.
    struct SearchTables {
        const StructureNeighbour* neighbours;
        const std::uint8_t* degrees;
        CandidateTable::Cells atomFits;
        const std::uint32_t* candidateStart;
        const std::uint16_t* candidates;
        QueryStep* steps;
        std::uint8_t* bondVerdicts;
        std::size_t verdictRow;
        const core::TBondArray& structureBonds;
        const core::TBondArray& queryBonds;
        bool compareHard;
        std::span<const StructureNeighbour> bondsAt(std::uint32_t s) const {
            return {neighbours + std::size_t{s} * core::kMaxAtomNeighbours, degrees[s]};
        }
        // Whether structure bond sb passes the bond test of query bond qb, asked where the search
        // first meets the two and kept for the kind of query bond.
        bool bondPasses(std::uint32_t qb, std::uint32_t sb) const {
            std::uint8_t& verdict = bondVerdicts[steps[qb].kind * verdictRow + sb];
            if (verdict == 0)
                verdict = structureBonds.BondEquivalent(structureBonds.GetData(sb), queryBonds.GetData(qb), compareHard) ? 1 : 2;
            return verdict == 1;
        }
    };
    SearchTables searchTables(const core::TSimpleMolecule& S);
    // The structure atoms the backtracking starts from, kept from search to search.
    std::vector<std::uint32_t> startAtoms_;
    std::unique_ptr<core::TSimpleMolecule> searchCopy_;
    std::uint64_t searchSteps_ = 0;
    std::stop_token stopToken_;
    // FragmentSearchAmong's say, for the main component, while it searches.
    std::span<const std::uint64_t> mayStand_;
    // The structure atoms each query atom may stand on, ascending: those of query atom q are
    // atomCandidates_[atomCandidateStart_[q]] up to atomCandidateStart_[q + 1].
    std::vector<std::uint32_t> atomCandidateStart_;
    std::vector<std::uint16_t> atomCandidates_;
    // Per kind of query atom, the first 64 structure atoms (atom s at bit s - 1) the atom test has
    // been asked about at atomKindBits_[2 * kind], and those that passed at [2 * kind + 1].
    std::vector<std::uint64_t> atomKindBits_;
    // Per kind of query atom and structure atom past the first 64, the atom test's verdict once it
    // is asked: atomVerdicts_[kind * (structure atoms + 1) + s], 0 not asked, 1 passed, 2 failed.
    std::vector<std::uint8_t> atomVerdicts_;
    // The same for kinds of query bond and structure bonds, for every structure bond (asked as the
    // search meets it).
    std::vector<std::uint8_t> bondVerdicts_;
    bool cancelled_ = false;

    bool FFormulaFilterDone = false;
    bool FCompareHard = false;
    const core::TInt32List* FIncludedList = nullptr;
    std::vector<std::unique_ptr<TEditedMolecule>> FSearchQueryList;
    bool FIsQuery = true;
    bool FRejectAnyInStructure = false;
};

}  // namespace geometry
