#pragma once
// The molecule of the whole system: atoms, bonds and brackets numbered from 1, the identifiers and
// search keys of the structure, its gross formula and weight, and the display and search options
// that every view of the molecule shares. Drawing, query and template molecules derive from it.
//
// This header declares every operation of the class, grouped by topic; each topic is defined in a
// source file of its own:
//   molecule.cpp              creation, copying, emptying, the bracket hook, measures
//   molecule_formula.cpp      gross formula and molecular weight
//   molecule_connections.cpp  connection tables, fragments and graph queries
//   molecule_identifiers.cpp  InChIKey, fragment keys, screens, InChI requests
//   molecule_full_stream.cpp  the full molecule stream (every record field, nothing recomputed)
//   molecule_strings.cpp      coordinate strings and compact strings
//   molecule_jme.cpp          JME text and the big-endian molecule stream
//   molecule_variant.cpp      connection-matrix stream and the structure Variant
//   molecule_rings.cpp        ring perception, aromaticity and the cyclic values DB
//   molecule_ring_systems.cpp ring systems, ring counts and names, the ring skeleton
//   molecule_layout_measures.cpp  turning, mirroring, stretching; layout measures
//   molecule_redraw.cpp       2-D coordinate generation
//   molecule_decomposition.cpp  cutting a molecule into ring systems and the rest
//   molecule_record.cpp       the versioned record (formula index, structure lists)
//   molecule_plain_record.cpp the plain record and record files (templates)
//   molecule_ring_centres.cpp bond straightening and ring centres
//   molecule_ranking.cpp      substituent ranking and stereocentre tests
//   molecule_stereo.cpp       R/S and Z/E perception
//   molecule_wedges.cpp       wedge bonds and atomic stereodescriptors
//   molecule_directions.cpp   directions for new bonds, hydrogens and labels
//   molecule_hydrogens.cpp    explicit and implicit hydrogens
//   molecule_kekule.cpp       Kekule structures
//   molecule_groups.cpp       abbreviation groups
//   molecule_cleanup.cpp      valences, salts and nitro groups
//   molecule_isotope_formula.cpp  isotope formula texts
//   molecule_jcamp.cpp        JCAMP-CS blocks
//   molfile_reader.cpp        MDL molfile and SD file reading (with molfile_reader_v3000.cpp and
//                             molfile_properties.cpp), molfile_writer.cpp writing, molfile_text.cpp
//                             molfiles in a string
//
// Snapshots: NB, AC and CurrValence of the atoms are refreshed by DefineConn, a TBondConnection by
// DefineBondConnection, BFormula and MolWeight by DetermineFormula, the InChIKey by
// calculateInChIKey. No edit of atoms or bonds refreshes them; code that changes bonds calls
// DefineConn before it relies on neighbours. The one automatic rule is the bracket hook: brackets
// never name an atom that has been deleted.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/atom_array.h"
#include "core/auxiliary_arrays.h"
#include "core/bond_array.h"
#include "core/bracket_array.h"
#include "core/formula.h"
#include "core/int_lists.h"
#include "core/redraw_modes.h"
#include "core/virt_array.h"
#include "platform/canvas.h"
#include "platform/random.h"

namespace core {

class RingPerceptionWork;
class RuleLayoutWork;
class TStringList;
class TextReader;
class TextWriter;
struct TReadAheadBuffer;

// Option bytes: each enumeration is stored in one byte with the values 0, 1, 2 in declared order.
enum TOption1Flags : std::uint8_t { hs_Off, hs_On, hs_Hetero };          // default hydrogens shown
enum TOption3Flags : std::uint8_t { st_Symbol, st_Color, st_Off };       // how stereo is shown
enum TOption5Flags : std::uint8_t { ls_Small, ls_Normal, ls_Large };     // double bond spacing
enum TOption12Flags : std::uint8_t { ss_Exact, ss_Ignore, ss_Replace };  // stereo in the search
enum TOption13Flags : std::uint8_t { sb_Unique, sb_EqualDouble };        // semipolar bonds in the search

// The standard bond length in coordinate units; nothing changes it.
inline constexpr std::int32_t DefaultBondLength = 30;
// The version word of a new molecule's record; bit 15 of the word marks a query.
inline constexpr std::uint16_t kDefaultDataVersion = 1033;
inline constexpr std::uint16_t kQueryVersionBit = 0x8000;
// The largest number of atoms other than hydrogen for which the InChI library is asked.
inline constexpr std::int32_t InChIAtomLimit = 400;
inline constexpr std::size_t kInChIKeyLength = 27;
// Neighbours an atom's tables hold (AC of the atom record, BN of a TBondConnection).
inline constexpr int kMaxAtomNeighbours = 20;
// Distance entry of an atom that a walk never reaches.
inline constexpr std::uint16_t kUnreachedDistance = 65535;

// The name and extension of the template file type (string-table entries 2201 "Templates", cut to
// 21 characters, and 2202 "tpl", cut to 4); empty when the table lacks them.
const std::string& TemplateFileTypeName();
const std::string& TemplateFileExtension();

// Base of the objects an owner attaches to a molecule (fObject); freed with the molecule.
class MoleculeAttachment {
public:
    virtual ~MoleculeAttachment() = default;
};

// How DefineConn counts the bonds of an atom into its CurrValence.
enum class ValenceCount : std::uint8_t {
    Kekule,   // aromatic bonds by the orders of a Kekule structure worked out on a copy
    AsDrawn,  // every bond by its drawn type, an aromatic bond as one
};

class TSimpleMolecule {
public:
    // ---- creation, copying, emptying (molecule.cpp) ----

    // An empty molecule with the default options and data version 1033.
    TSimpleMolecule();
    virtual ~TSimpleMolecule();
    // The bracket hook holds this object's address: a molecule is neither copied nor moved
    // (MoleculeCopy copies the structure).
    TSimpleMolecule(const TSimpleMolecule&) = delete;
    TSimpleMolecule& operator=(const TSimpleMolecule&) = delete;

    // The virtual constructor: a new empty molecule of the receiver's own class. Every descendant
    // overrides it, so that CreateFragmentList hands back fragments of the caller's class.
    virtual std::unique_ptr<TSimpleMolecule> Create() const;
    // Empties the structure: atoms, bonds, brackets, formula, weight, name, chiral flag, unique codes,
    // screens, InChIKey, fragment keys, fragment codes and string codes; the data version becomes
    // 1033. Options, UserData, ProtectCode, flags, title, last error, atomic descriptors and the
    // attached object stay.
    virtual void MoleculeZero();
    // Copies the structure of Source (atoms, bonds, brackets, chiral flag, weight, name, title,
    // unique codes, screens, string codes, formula, fragment codes, InChIKey, fragment keys).
    // Options, DataVersion, UserData, ProtectCode, the flags, the record's spare bytes, the atomic
    // descriptors, the last error, mEndCode and the attached object are not copied. No source, or
    // the molecule itself, changes nothing.
    virtual void MoleculeCopy(const TSimpleMolecule* Source);

    // The atoms, bonds and brackets. Neighbour data of the atoms are snapshots (see above).
    TAtomArray& atoms() { return FAtom; }
    const TAtomArray& atoms() const { return FAtom; }
    TBondArray& bonds() { return FBond; }
    const TBondArray& bonds() const { return FBond; }
    TBracketArray& brackets() { return FBrackets; }
    const TBracketArray& brackets() const { return FBrackets; }
    std::uint32_t nAtoms() const { return FAtom.NAtoms(); }
    std::uint32_t nBonds() const { return FBond.NBonds(); }
    // Appends a fresh bond (TBondArray::bondBetween) of the given type from atom a1 to atom a2 and
    // returns the bond count. Neighbour tables are snapshots: DefineConn before reading them.
    std::uint32_t appendBond(std::uint32_t a1, std::uint32_t a2, int type = chem::kSingleBond);

    // ---- properties (molecule.cpp) ----

    // Bits 0-14 of the version word; the setter stores the whole word given.
    std::uint16_t DataVersion() const { return FDataVersionInt & ~kQueryVersionBit; }
    void SetDataVersion(std::uint16_t value) { FDataVersionInt = value; }
    bool IsQueryVersion() const { return (FDataVersionInt & kQueryVersionBit) != 0; }

    const std::string& GetLastError() const { return FLastError; }
    void SetLastError(std::string Value) { FLastError = std::move(Value); }
    // What a reader dropped or changed and read on past: "line N: message" joins the last error
    // after the warnings before it, one a line, for callers to show once the read is done.
    void addReadWarning(std::uint64_t line, std::string_view message);

    std::int32_t mEndCode() const { return fMENDCode; }
    void SetmEndCode(std::int32_t value) { fMENDCode = value; }
    TInt32List& atomicDescriptors() { return FAtomicDescriptors; }
    const TInt32List& atomicDescriptors() const { return FAtomicDescriptors; }
    std::int32_t UserData() const { return FUserData; }
    void SetUserData(std::int32_t value) { FUserData = value; }
    std::int32_t ProtectCode() const { return FProtectCode; }
    void SetProtectCode(std::int32_t value) { FProtectCode = value; }
    bool CalculateAtomicStereodescriptors() const { return FCalculateAtomicStereodescriptors; }
    void SetCalculateAtomicStereodescriptors(bool value) { FCalculateAtomicStereodescriptors = value; }
    bool EnumeratorExport() const { return FEnumeratorExport; }
    // Stores the flag and sets AEnumerator of every atom to 0, whatever the value.
    void SetEnumeratorExport(bool value);
    bool groupImportEnabled() const { return fGroupImportEnabled; }
    void SetgroupImportEnabled(bool value) { fGroupImportEnabled = value; }
    bool CyclePassed() const { return fCyclePassed; }
    bool scaleCoor() const { return fScaleCoor; }
    void SetscaleCoor(bool value) { fScaleCoor = value; }
    std::uint8_t Chiral() const { return FChiral; }
    void SetChiral(std::uint8_t value) { FChiral = value; }
    float MolWeight() const { return FMolWeight; }
    void SetMolWeight(float value) { FMolWeight = value; }
    const std::string& MoleculeName() const { return FMolName; }
    void SetMoleculeName(std::string value) { FMolName = std::move(value); }
    std::int32_t UnC1() const { return FUnC1; }
    void SetUnC1(std::int32_t value) { FUnC1 = value; }
    std::int32_t UnC2() const { return FUnC2; }
    void SetUnC2(std::int32_t value) { FUnC2 = value; }
    const TFormula& BFormula() const { return FBruttoFormula; }
    TVirtArray& FragmentCodeList() { return FFragmentCodeList; }
    const TVirtArray& FragmentCodeList() const { return FFragmentCodeList; }
    TVirtArray& StrCodes() { return FStrCodes; }
    const TVirtArray& StrCodes() const { return FStrCodes; }
    MoleculeAttachment* attachedObject() const { return fObject.get(); }
    void setAttachedObject(std::unique_ptr<MoleculeAttachment> object) { fObject = std::move(object); }

    // ---- measures (molecule.cpp) ----

    // The larger of the atom and bond counts, at least 1: the size of per-atom and per-bond lists.
    std::uint32_t ListarSize() const;
    // Length of bond CHB in coordinate units; 0 for bond 0, a bond past the count, or a bond whose
    // end names no atom.
    double BondLength(std::uint32_t CHB) const;
    // Mean bond length; 1.0 without bonds.
    double AverageBondLength() const;
    // Mean distance over all pairs of atoms; 0 with fewer than 2 atoms.
    double AverageAtomDistance() const;
    // Device coordinate of an internal one: held to -32000..32000, rounded halves to even.
    std::int32_t XRoundForDC(double R) const;
    std::int32_t YRoundForDC(double R) const;
    // Internal coordinates of a device point (the same numbers: no transformation).
    void FromScreenToInternal(platform::Point P, double& X, double& Y) const;
    // The proportions of the drawing with its larger side 30000; (30000, 30000) with fewer than two
    // atoms or a drawing without extent.
    platform::Point GetMoleculeSizeVector() const;
    // Leaves the molecule unchanged (the plain record writer calls it before writing).
    void SortCarbons();

    // ---- gross formula and molecular weight (molecule_formula.cpp) ----

    // Builds BFormula and MolWeight from the atoms (CurrValence must be current: run DefineConn
    // first) and returns the formula text ('C6 H6', 'C H3 +?' for an incomplete one).
    virtual std::string DetermineFormula();

    // ---- connection tables, fragments and graph queries (molecule_connections.cpp) ----
    //
    // Neighbour tables rule, shared by DefineConn and DefineBondConnection: bonds are taken in
    // order; a bond enters the tables of both its atoms, or of neither. It is left out when it joins
    // an atom to itself, repeats the atoms of a bond already taken, or meets an atom that already has
    // 20 neighbours. Walks read AC and NB and mark visited atoms, so they cost the size of the
    // fragment; they serve every molecule the 16-bit atom numbers can address.

    // The first fault of the bonds as a reader sees it, or nothing: a bond end that names no atom,
    // a bond that joins an atom to itself or repeats another, an atom with more than 20 bonds, more
    // atoms or bonds than 16-bit numbers address. Readers call it before DefineConn and report the
    // text as a failure of their input.
    std::optional<std::string> topologyProblem() const;
    // Rebuilds NB, AC and CurrValence of every atom (polymer bracket entries add one valence each).
    // A bond end of 0 or past the atom count empties the whole molecule (MoleculeZero). count says
    // how aromatic bonds enter CurrValence.
    void DefineConn(ValenceCount count = ValenceCount::Kekule);
    // DefineConn after atoms from firstAtom on and bonds from firstBond on were appended, without
    // building every atom's connections again: the new atoms start with none, and those before keep
    // theirs, which must be DefineConn's for the bonds before firstBond, and take the new bonds that
    // reach them. Where DefineConn would count a valence in another way (a bracket; an aromatic bond
    // among the new ones, or in the molecule where a new one reaches an atom before) or would empty
    // the molecule (a new bond to no atom), DefineConn runs in full.
    void enterNewConnections(std::uint32_t firstAtom, std::uint32_t firstBond);
    // Fills the caller's table with the bonds at each atom, by the same rule and in the same order
    // as DefineConn lists the neighbours; the table grows to the atom count when shorter.
    void DefineBondConnection(TBondConnection& Bk) const;

    // The connected fragment of atom start that does not pass through excluded (0: the whole
    // fragment), breadth first: the atoms in the order reached, start first (none for an invalid
    // start; excluded itself is never listed), and whether excluded was reached from an atom other
    // than start. The one walk for the side of a bond (core/fragment_walker.h): the layout's faster
    // copies are held to it in their tests.
    struct Fragment {
        std::vector<std::uint16_t> atoms;
        bool reachesExcluded = false;
        // Writes the atoms to a work list from entry 1 (a 0 there where there are none), growing it
        // when short, for the calls that take one.
        void writeTo(TListar& list) const;
    };
    [[nodiscard]] Fragment fragmentOf(std::uint32_t start, std::uint32_t excluded = 0) const;
    // Whether bond BN lies in a ring; I := the atoms reached from its first end without it.
    bool RingBond(std::uint32_t BN, TListar& List, std::uint16_t& I) const;
    // List[a] := 1 + distance of atom a from ATN for atoms within MaxSphere bonds (below 1: no
    // limit), 0 for others; List is resized to the atom count.
    void MakeSpheres(std::int32_t ATN, std::int32_t MaxSphere, TListar& List) const;
    // List[a] := distance of atom a from AtomNumber, 65535 when unreached; false (List untouched)
    // for an invalid atom.
    bool CalculateTopoDistance(std::uint32_t AtomNumber, TListar* List) const;
    // Whether an2 is an atom reached from an1 (an1 itself included).
    bool atomsConnected(std::int32_t an1, std::int32_t an2) const;
    // List item 0 holds a pair (low 16 bits a1, high 16 bits a2); List receives every pair of atoms
    // of the same classes (EQList[atom]) at the same distance, packed as larger * 65536 + smaller,
    // each once. An invalid pair leaves List empty.
    void ReturnAllJJ(TInt32List* List, const TLongListar& EQList) const;
    // Marks the atoms within SphereSize bonds of ATN in AEnumerator (1 + distance, others 0) and
    // lists them sphere by sphere; returns the last sphere reached (SphereSize when all were).
    // Runs DefineConn.
    std::int32_t GetAtomEnviroment(std::int32_t ATN, std::int32_t SphereSize, TInt32List* List);
    // Whether all atoms are connected (true without atoms). AC must be current.
    bool MoleculeIsSingleFragment() const;
    // A new plain molecule holding the fragment of AtomN (atoms in ascending order, bonds among
    // them); Enumerator (when given) maps old to new numbers, 0 outside. Null for an invalid atom.
    // The copies' NB and AC keep the old numbering until the caller runs DefineConn.
    std::unique_ptr<TSimpleMolecule> ExtractFragment(std::uint32_t AtomN, TListar* Enumerator) const;
    // Empties SMExtracted, copies the listed atoms (in list order) and the bonds among them into it
    // and runs its DefineConn; this molecule's AEnumerator keeps the new numbers (0 elsewhere).
    void ExtractFragmentFast(const TInt32List& AList, TSimpleMolecule& SMExtracted);
    // Appends one new molecule (of the receiver's class, with formula and connection table) per
    // connected fragment, then orders List: more atoms first, then more bonds, then lighter. The
    // fragments' connection tables and formulas count aromatic bonds as count says.
    void CreateFragmentList(std::vector<std::unique_ptr<TSimpleMolecule>>& List, ValenceCount count = ValenceCount::Kekule) const;
    // Deletes atom an and its bonds (bond ends above it move down); brackets follow through the
    // hook. An invalid an changes nothing. With calcConnection, DefineConn(count) runs afterwards.
    void deleteAtom(std::int32_t an, bool calcConnection, ValenceCount count = ValenceCount::Kekule);
    // Deletes atoms without neighbours: all of them (an <= 0) or those of code an.
    void deleteUnconnected(std::int32_t an);
    // Counts atoms of code na with (nConnected) and without (nUnconnected) neighbours; reads NB.
    void numberOfGivenTypeAtoms(std::int32_t na, std::int32_t& nUnconnected, std::int32_t& nConnected) const;
    bool hasAromatic() const;   // some bond of type 4
    bool hasGroup() const;      // some atom code above 136
    bool hasGroupAtom() const;  // some abbreviation group, which a search expands into atoms numbered anew
    // The first other atom with the code of atomNo; 0 when none or atomNo is invalid.
    std::int32_t getOppositeLabel(std::int32_t atomNo) const;
    // The first neighbour of getOppositeLabel(atomNo); 0 when none.
    std::int32_t getOppositeAttachedAtom(std::int32_t atomNo) const;
    // atomList := the end atoms of the listed bonds, ascending, each once.
    void bondListToAtomList(const TInt32List& bondList, TInt32List& atomList) const;
    // The first bond joining an1 and an2 in either order; -1 when none.
    std::int32_t bondNumber(std::int32_t an1, std::int32_t an2) const;
    // Whether a bond that bk lists for atomNo is double.
    bool hasDoubleBond(std::int32_t atomNo, const TBondConnection& bk) const;
    // Whether atomNo is an end of a listed bond.
    bool atomInRing(std::int32_t atomNo, const TInt32List& bondList) const;
    // The typical bond length (mean of the middle third) of the fragment of atom an;
    // DefaultBondLength without bonds or for an invalid atom. AC must be current.
    double usualBondLength(std::int32_t an) const;

    // ---- identifiers (molecule_identifiers.cpp) ----

    // The 27 stored characters, or empty when there is no key.
    std::string GetinChIKey() const;
    // Stores a key of 27 characters; empty clears. Any other length clears the key and raises
    // EConvertError "String %s is not InChI key!".
    void SetinChIKey(std::string_view value);
    std::uint16_t nFrag() const { return fnFrag; }
    // Replaces the fragment keys by the 27-character strings of fragList, deleting the others from
    // fragList itself; no list or an empty one clears them.
    void setFragments(TStringList* fragList);
    // Fragment key index (0-based); empty outside 0..nFrag - 1.
    std::string getFragCode(std::int32_t index) const;
    // Screen word Index, 1 to 5.
    std::uint32_t GetScreens(int Index) const;
    void SetScreens(int Index, std::uint32_t value);
    // Computes, stores and returns the InChIKey through the InChI binding; EInOutError "32-bit
    // library libinchi.dll was not found!" (and nothing changed) without the library.
    std::string calculateInChIKey();
    // The standard InChI through the InChI binding; nothing is stored. The same error without the
    // library.
    std::string calculateInChI() const;
    // Whether inChIK names the stored key: the first 14 characters, or all 27 with isStereo;
    // two empty keys are identical.
    bool isInChIIdentical(std::string_view inChIK, bool isStereo) const;

    // ---- full molecule stream (molecule_full_stream.cpp) ----
    //
    // Every field of every atom record (coordinates as 32-bit floats) and bond record, the unique
    // codes and the weight, little-endian: 6 + 120 A + 16 B + 24 bytes. Nothing is recomputed when
    // it is read: neighbour lists, bond counts and current valences come back as stored.

    // Returns the bytes written. EInOutError, before anything is written, for more than 65535 atoms
    // or bonds (the counts are 16-bit words).
    std::int32_t SaveAllToStream(platform::Stream& S) const;
    // Returns the bytes consumed. 0, with an empty molecule and the reason in GetLastError, when the
    // data ends early, an atom claims more than 20 neighbours, or a listed neighbour or a bond end
    // names no atom of the molecule.
    std::int32_t LoadAllFromStream(platform::Stream& S);
    // One atom as its 120-byte disk record; returns the bytes written (120). A coordinate that is
    // not a number is written as 0.
    static std::int32_t WriteAtomDiskRecord(platform::Stream& S, const TSingleAtom& atom);
    // Returns the bytes the stream delivered; atom changes only when all 120 came (iDummy never).
    static std::int32_t ReadAtomDiskRecord(platform::Stream& S, TSingleAtom& atom);

    // ---- coordinate strings and compact strings (molecule_strings.cpp) ----
    //
    // Printable forms of the drawing with fixed field widths. A writer returns an empty string when
    // the molecule does not fit its widths (too many atoms or bonds, a symbol of three letters or
    // none, a field value too wide, a coordinate that is not finite); an empty molecule gives "00".

    // Two-digit counts; per atom "E" (listed in List, or without a list every atom but carbon) or
    // "A" and x, y scaled to 0..9999; per bond two atom numbers. Runs DefineConn and
    // DetermineFormula first.
    std::string GetCoordinatesString(const TListar* List = nullptr);
    // Three-digit counts, atom codes, charge or radical states and bond types; List is not used.
    // Runs DefineConn and DetermineFormula first.
    std::string GetCoordinatesStringEx(const TListar* List = nullptr);
    // Replaces the molecule by the one the string describes (coordinates value / 10000, every bond
    // of type 8). EConvertError, with an empty molecule, for a field that is not a number, a length
    // other than the counts make, or a bond end that names no atom.
    void setCoordinatesString(std::string_view value);
    // Hexadecimal: symbols, charges and coordinates scaled to 0..255, bond types and ends. A charge
    // outside -8..7 is held to that range. Runs DefineConn first.
    std::string getCompactString();
    // True when the molecule was built; false, with an empty molecule, for malformed data (data of
    // one character or less leaves the molecule alone).
    [[nodiscard]] bool LoadCompactString(std::string_view Data);
    // As the compact string, with valency, radical and coordinates scaled to 0..65500.
    std::string getFullCompactString() const;
    [[nodiscard]] bool LoadFullCompactString(std::string_view Data);
    // Hexadecimal atom codes, charges, radical flags and coordinates scaled per axis; nothing reads it.
    std::string getResourceString() const;

    // ---- JME text and big-endian molecule stream (molecule_jme.cpp) ----

    // "A B", then per atom its symbol with the sign of its charge and x, y with two decimals, then per
    // bond its two atoms and type, blank-separated; empty for an empty molecule. An atom whose code
    // has no symbol is written as "?", which reads back as code 0.
    std::string GetJMEString() const;
    // Replaces the molecule by the one the text describes. Counts that are not numbers, more tokens
    // announced than the text holds, or a bond end that names no atom leave an empty molecule and
    // the reason in GetLastError (empty after a successful read). Does not run DefineConn.
    void SetJMEString(std::string_view value);
    // The molecule most significant byte first, for readers on other platforms. Runs DefineConn and
    // DetermineFormula first; stream errors pass through.
    void SaveJavaStream(platform::Stream& S);

    // ---- ring perception and aromaticity (molecule_rings.cpp) ----
    //
    // Cyclic value DB of a bond, a snapshot written only by AllAboutCycles and AllAboutCyclesExternal:
    // 0 in no ring, 2 in an aromatic five-membered ring, 3 in an aromatic six-membered ring (and in no
    // aromatic five-membered one), else n + 1 for the smallest ring found through it of n bonds, held
    // to 127 so that the 7 bits a record keeps never read back as an aromatic code. Bond types are
    // never changed.

    // The smallest ring through bond BondN by a breadth-first wave over BK (current for the molecule):
    // RingSize := its bond count and BondList[1..RingSize] := its bonds, starting with the smallest
    // bond number and running towards its smaller neighbour; RingSize := 0 (BondList untouched) when
    // the bond lies in no ring or is not in BK. The wave keeps its own work; wave lists given are only
    // grown to ListarSize when shorter, for callers that size them so; BondList grows to the ring when
    // shorter.
    void VaweBond(std::uint16_t BondN, const TBondConnection& BK, std::uint16_t& RingSize, TListar& BondList,
                  TListar* PAExt = nullptr, TListar* PBExt = nullptr, TListar* ODExt = nullptr, TListar* CurBondExt = nullptr,
                  TListar* CurAtomExt = nullptr) const;
    // The aromaticity rule for the ring in BondList[1..CycleSize]: bond types from the molecule, and
    // bonds whose Arom entry is 1 (rings already found aromatic) count as double. Writes nothing.
    bool Aromatic(std::uint16_t CycleSize, const TListar& BondList, const TListar& Arom) const;
    // The perception pass: finds a cover of the ring bonds by smallest rings (one through each bond not
    // yet covered, in bond order), judges them aromatic until nothing changes and writes DB of every
    // bond; sets CyclePassed. NB must be current (DefineConn). Without bonds nothing changes. With no
    // work object given, the pass lays its own lists on its stack (on the heap past a few dozen atoms):
    // nothing is kept from one call to the next or shared between threads.
    void AllAboutCycles();
    // The same in the work lists work lends (core/ring_perception_work.h), for a caller that perceives
    // the rings of many molecules; the result is the same.
    void AllAboutCycles(RingPerceptionWork& work);
    // The same pass on the caller's lists (each grown when shorter): BK is rebuilt, the rings are left
    // in CycleDescription and CycleAddress (ring i at CycleAddress[i] .. CycleAddress[i + 1] - 1) and
    // Ar[bond] is 1 for bonds of aromatic rings; returns the ring count (0 without bonds). CyclePassed
    // is left alone. EListError, with DB unchanged, when the rings hold more bond entries than 16-bit
    // positions can address.
    std::int32_t AllAboutCyclesExternal(TBondConnection& BK, TListar& BondTested, TListar& BondList, TListar& Ar,
                                        TListar& CycleDescription, TListar& CycleAddress, TListar& PAExt, TListar& PBExt,
                                        TListar& ODExt, TListar& CurBondExt, TListar& CurAtomExt);
    // True when the list holds exactly 5 or 6 bond numbers whose DB is 2 or 3 (it does not check that
    // they form a ring); false at the first bond that fails or names no bond.
    virtual bool IsAromaticRing(const TInt32List& bondList) const;
    // The greatest eccentricity of an atom, walking through atoms other than hydrogen only (a hydrogen
    // atom may start a walk); 0 without atoms. Reads NB and AC.
    std::int32_t MaxChainLength() const;

    // ---- ring systems and ring statistics (molecule_ring_systems.cpp) ----
    //
    // The ring set of these operations: for every bond in ascending order the smallest ring through it
    // (VaweBond), as its bond numbers sorted ascending, each distinct ring once, in the order found.
    // CyclesCalculate, collectRingAtoms and cyclesStatistic read DB: run AllAboutCycles first.

    // polyAtomList := the atoms of fused, spiro and bridged ring systems, and (largeCycleSize >= 3) of
    // rings of at least largeCycleSize bonds; ascending, each once. Runs DefineConn; leaves every
    // bond's Special at 0.
    void findPolycycles(TInt32List& polyAtomList, std::int32_t largeCycleSize);
    // Counts the ring set, its aromatic five- and six-membered rings and, unless NCondenced is -1 on
    // entry, the systems of rings joined by shared bonds. ringList (when given) receives the rings
    // that share no bond with another (all of them with NCondenced -1), as sorted bond lists.
    void CyclesCalculate(std::int32_t& NTotalCycles, std::int32_t& NAromFive, std::int32_t& NAromSix, std::int32_t& NCondenced,
                         std::vector<std::unique_ptr<TInt32List>>* ringList) const;
    // The sizes of the first three rings, smallest first, joined by "+" ("m" for more than 7 bonds),
    // with a final "+" when there are more. Runs DefineConn, DetermineFormula and AllAboutCycles.
    std::string nameCycles();
    // atomList := atNo and the atoms joined to it through ring bonds (DB of 2 or more), in the order
    // found; empty for fewer than three atoms or an invalid atNo.
    void collectRingAtoms(std::int32_t atNo, TInt32List& atomList) const;
    // One bond list per ring part that joins an1 and an2, longest first; empty when none does.
    void findCyclesBetweenAtoms(std::int32_t an1, std::int32_t an2, std::vector<std::unique_ptr<TInt32List>>& fragmentList);
    // Counts the rings not covered by the others into counters (by size n at index n when the array
    // reaches past n, else at 2; aromatic five-membered ones at 0, other aromatic ones at 1) and,
    // when details holds 3 entries per ring, size, unsaturated bonds and unsaturated bonds leaving
    // the ring at 3i..3i+2. dropMarked leaves out rings touching an atom of non-zero AEnumerator.
    // Only adds to the counters; returns the number of rings kept.
    std::int32_t cyclesStatistic(std::span<std::int32_t> counters, std::span<std::int32_t> details, bool dropMarked) const;
    // Cuts the molecule down to its ring skeleton, peeling off rings of fewer than 8 bonds that share
    // exactly one bond with the rest, repeatedly; chains and atoms left alone are deleted.
    void removeCondensedCycles();

    // ---- geometric transformations and layout measures (molecule_layout_measures.cpp) ----
    //
    // On RX, RY (y grows downward). NB and AC must be current where neighbours are read.

    // Turns List[1..NB] (every atom when List is null) about (Xc, Yc) by the angle from (Xo, Yo) to
    // (Xn, Yn), both seen from the centre; distances from the centre stay.
    void RotateFragment1(std::uint16_t NB, double Xc, double Yc, double Xo, double Yo, double Xn, double Yn, const TListar* List);
    // Swaps the two substituents that bonds CHB1 and CHB2 hang on their common atom; 1 (nothing
    // changed) when the bonds share no atom, else 0.
    std::int32_t ExchangeBonds(std::int32_t CHB1, std::int32_t CHB2);
    // Mirrors the structure (or list[1..nb]) in x and then in y where that puts more heteroatoms
    // right and down; wedges starting at a mirrored atom change sense with each mirror.
    void changeHeteroRightDown(const TListar* list, std::int32_t nb);
    // Mirrors the atoms of the listed bonds across the line through an1 and an2; their wedges change
    // sense.
    void flipAroundAxes(std::int32_t an1, std::int32_t an2, const TInt32List& bondList);
    // Moves the side of the bond's first atom by delta along the bond; nothing for a ring bond.
    void increaseBondLength(std::int32_t bn, double delta);
    double interatomicDistance(std::int32_t an1, std::int32_t an2) const;
    // Scales the drawing so that the mean bond length (outliers left out) becomes bLength (1.0 below
    // 0.0001); returns the root-mean-square deviation of the new bond lengths from 1, or bLength
    // itself when there is nothing to scale.
    double normalizeBondLength(double bLength);
    // The extent in x (in y) in average bond lengths, never below 1.
    double normalizedStructureWidth() const;
    double normalizedStructureHeight() const;
    // Crowding around single chain bonds next to branched carbons.
    std::int32_t getNGauscheCarbons() const;
    // Aromatic-ring bonds both of whose atoms carry a single chain bond.
    std::int32_t getNOrtho() const;
    // Larger is better: minus the crossings and near-coincident atom pairs (core/crossings.h), plus
    // wedges and either bonds at double bonds.
    std::int32_t qualityIndex() const;
    // Where the bond's neighbouring bonds lie: 0 undetermined, 1 on opposite sides, 2 on the side away
    // from the centre (xC, yC; both 0: the centroid), 3 on the centre's side.
    std::int32_t getRingBondDirection(std::int32_t bondNo, double xC, double yC) const;

    // ---- 2-D coordinate generation (molecule_redraw.cpp) ----
    //
    // Rule-based layout with bond length 1: rings as regular polygons, chains as zig-zags,
    // substituents fanned out at fixed angles. NB and AC must be current (DefineConn).

    // New RX, RY for the listed atoms (ListAtomClean[1..AtomClean]) laid out along the listed bonds
    // (ListBondClean[1..BondClean]), as the mode says (core/redraw_modes.h): kRedrawInPlace centred
    // on the listed atoms' old centroid, unlisted atoms fixed and rescaled with them;
    // kRedrawFromAnchor anchored at atom SCHA1, bond SCHB1 keeping its direction and length;
    // kRedrawAmongFixed unlisted atoms fixed, rescaled to bond length 1 about their centroid, the
    // listed atoms laid out among them; kRedrawOnAnchorAtom centred on SCHA1's old position. Repeated
    // atoms, atoms or bonds that do not exist, and bonds to unlisted atoms are passed over. In
    // kRedrawInPlace (up to 300 listed atoms) parts beyond chain single bonds are then mirrored while
    // that lowers the count of atoms closer than half a bond and of crossing bonds. Afterwards chain double
    // bonds keep the E/Z and wedge roots the R/S that the drawing gave them before (wedges turned
    // where needed), IOPT7 pushes apart listed atoms closer than a bond in x and y, and RedrawSulfur
    // runs. Nothing happens with no atom or no bond listed. perceived: the caller has just run
    // DefineConn and AllAboutCycles on these bonds, and neither runs again.
    void Redraw(const TListar& ListAtomClean, const TListar& ListBondClean, const std::uint16_t& AtomClean,
                const std::uint16_t& BondClean, RedrawMode SPN, std::uint16_t SCHA1, std::uint16_t SCHB1, bool IOPT7,
                bool perceived = false);
    // The same in the work lists work lends (core/rule_layout_work.h), for a caller that lays out
    // many molecules; the drawing is the same.
    void Redraw(RuleLayoutWork& work, const TListar& ListAtomClean, const TListar& ListBondClean, const std::uint16_t& AtomClean,
                const std::uint16_t& BondClean, RedrawMode SPN, std::uint16_t SCHA1, std::uint16_t SCHB1, bool IOPT7,
                bool perceived = false);
    // The whole molecule (kRedrawInPlace); runs DefineConn, DetermineFormula and AllAboutCycles first. A
    // molecule without bonds keeps its coordinates.
    void RedrawMolecule();
    void RedrawMolecule(RuleLayoutWork& work);
    // Puts the two terminal double-bonded atoms of a four-connected non-carbon centre (a sulfone)
    // opposite each other, swapping one with a chain substituent. Runs DefineConn, DetermineFormula
    // and AllAboutCycles.
    void RedrawSulfur();

    // ---- decomposition for template redraw (molecule_decomposition.cpp) ----

    // Cuts the molecule at the chain bonds that touch its fused ring systems (rings below 8 bonds)
    // and hands the pieces to list (emptied first): UserData 1 for a ring-system piece, Chiral 1 for
    // the one holding the lowest polycyclic atom. The molecule becomes the cut molecule: AEnumerator
    // and BEnumerator the old numbers, AStereo the wedge parities, chain BStereo the Z/E values,
    // AFColor the cut numbers (one per byte; a pseudo-atom of code 138 stands for the ring atom of a
    // one-sided cut). False, molecule untouched, without a ring system, or when the cuts do not fit
    // (more than four at one atom or more than 255 in all). smDivided is not read.
    bool decomposeForRedraw(std::vector<std::unique_ptr<TSimpleMolecule>>& list, TSimpleMolecule* smDivided);
    // Cuts off acyclic substituents joined to ring atoms through saturated carbons (not CF3): each
    // becomes a molecule of molList (when given), the ring atoms that lost one get radical 1. Bond
    // colours are lost. DB must be current.
    void removeAcyclicNonSP3(std::vector<std::unique_ptr<TSimpleMolecule>>* molList);
    // list (emptied first) receives the ring systems of the molecule (ring bonds only, more than two
    // atoms); the molecule is unchanged. DB must be current.
    void decomposeForCyclic(std::vector<std::unique_ptr<TSimpleMolecule>>& list) const;
    // A carbon of valency other than 2 with single (or stereo single) bonds only; bonds from bk when
    // given, else from the bond list.
    bool isSP3carbon(std::int32_t atomNo, const TBondConnection* bk) const;
    // Whether some member of lists holds the same non-empty sequence as list.
    static bool ContainsEqualList(const std::vector<std::unique_ptr<TInt32List>>& lists, const TInt32List& list);

    // ---- versioned record (molecule_record.cpp) ----
    //
    // The stored form of a structure in the formula index and in structure lists: the identifiers
    // (unique codes or InChIKey, weight, screens, string codes or fragment keys, fragment codes) ahead
    // of the atoms, bonds, query extras and brackets. Versions 1024 to 1033 are read (a later one with
    // the layout of 1033) and DataVersion takes the record's version word. 1032 and 1033 are written
    // as DataVersion says; any other DataVersion is written as 1033, since older layouts hold older
    // atom codes that a reader would recode again.
    // Readers return the record length, or the negative code of the first field that is missing or
    // holds what no record can (record::FieldCode in core/record_layout.h: a bond end naming no atom,
    // an atom list of more than 30 codes, a bracket naming no atom, bonds that topologyProblem
    // refuses when connections are built). A failed read leaves the molecule empty (MoleculeZero),
    // as does version 1..1023, which raises EInOutError "Old structure format"; version 0 empties the
    // molecule and returns 2. Stream errors of the file system pass through, the molecule emptied.

    // Whether an atom has query flags (Special), or a bond has type 4, 5 or 8 or query flags.
    bool IsQuery() const;
    // The record in PMem and its length; -1 with PMem empty when the molecule cannot be stored: more
    // than 1023 atoms (bond ends are 10-bit fields), more bonds, brackets or codes than their counts
    // hold, bonds that topologyProblem refuses, a coordinate that is not finite, or a record of more
    // than 65,500 bytes. Without atoms the record is 00 00. Sets FBiradNo, nothing else.
    virtual std::int32_t CreateMolecularRecordEx(std::vector<std::byte>& PMem);
    // Writes the record at the stream's position; its length, or -1 with nothing written.
    virtual std::int32_t SaveToStreamEx(platform::Stream& Stream);
    // True when the record was built and all its bytes written.
    virtual bool SaveToFileEx(platform::Stream& F);
    // One record from the stream's position. IsOpen false: the atom and bond arrays are sized to the
    // record's counts and hold default records (the entries are skipped). With IsOpen and
    // IsConnection: DefineConn and DetermineFormula. A non-zero ProtectCode is undone on the bond words
    // by every reader.
    virtual std::int32_t LoadFromStreamEx(platform::Stream& Stream, bool IsOpen, bool IsConnection);
    // One record from a file, through the caller's read-ahead buffer when given; the screens are
    // cleared first. IsOpen false: atoms, bonds and brackets stay as they were. Connections as above.
    virtual std::int32_t LoadFromFileEx(platform::Stream& F, TReadAheadBuffer* Buffer, bool IsOpen, bool IsConnection);
    // IsOpen false: only the identifiers (up to the fragment codes), leaving the file inside the
    // record; IsOpen true: the whole record with connections and formula.
    std::int32_t LoadFastFromShareFile(platform::Stream& F, bool IsOpen);

    // What LoadFastFromStreamEx takes from a record without building a molecule.
    struct TRecordIdentifiers {
        std::string inChIKey;                    // the 27 stored characters; empty when the record holds no key
        double molWeight = 0;                    // the eight-byte value: the stored weight
        std::array<std::uint32_t, 5> screens{};  // the words the version carries, others 0
        std::int32_t fragmentCodeCount = 0;
        std::uint16_t fragmentKeyCount = 0;
    };
    // Skims one record: identifiers into Identifiers, the raw fragment codes (8 bytes each) and keys
    // (27 characters each) into the buffers given, the atoms, bonds, query extras and brackets skipped.
    // Returns the record length. EInOutError "Stream error" for data that ends early, more than 999
    // fragment codes or atoms or more than 2000 bonds; "Error load fast from stream 1" for versions
    // 1031 and 1032 (string codes); "Old structure format" for 1..1023. Version 0: 2. Identifiers and
    // buffers are written only when the record was read whole.
    static std::int32_t LoadFastFromStreamEx(platform::Stream& Stream, TRecordIdentifiers& Identifiers,
                                             std::vector<std::byte>* FragmentCodes = nullptr,
                                             std::string* FragmentKeys = nullptr);

    // ---- plain record and record files (molecule_plain_record.cpp) ----
    //
    // The unversioned record of template files: A, B, chiral flag, carbon prefix count k (written 0),
    // UnC1, UnC2, atoms (the first k without code byte: carbon), bond words; no recoding of codes.
    // Records of a file follow one another. Readers return the record length or the negative code of
    // the first field that is missing or wrong (record::FieldCode: -1 atom count, -2 bond count,
    // -3 chiral flag, -4 carbon prefix, -9 UnC1, -10 UnC2, -5 atom word and coordinates, -6 code byte,
    // -7 bond word or bonds that no molecule can hold); a failed read leaves the molecule empty.
    // Screens, InChIKey, fragment keys and codes and DataVersion are not touched by a read.

    // The record in PMem and its length (2 bytes 00 00 without atoms). EInOutError, with PMem empty,
    // when the molecule cannot be stored (the limits of CreateMolecularRecordEx but the record size).
    virtual std::int32_t CreateMolecularRecord(std::vector<std::byte>& PMem);
    // Writes the record at the stream's position; its length. Errors as CreateMolecularRecord.
    virtual std::int32_t SaveToStream(platform::Stream& Stream);
    // True when all bytes of the record were written. Errors as CreateMolecularRecord.
    virtual bool SaveToFile(platform::Stream& F);
    // One record. IsOpen false: the atom and bond arrays are sized to the counts and hold default
    // records. DefineConn and DetermineFormula when IsOpen and IsConnection.
    virtual std::int32_t LoadFromStream(platform::Stream& Stream, bool IsOpen, bool IsConnection);
    // One record from a file, through the caller's read-ahead buffer when given; the entries are
    // stored whatever IsOpen says, which only takes part in the connection step.
    virtual std::int32_t LoadFromFile(platform::Stream& F, TReadAheadBuffer* Buffer, bool IsOpen, bool IsConnection);
    // One record from a file opened for shared reading, as LoadFromFile without a buffer.
    std::int32_t LoadFromShareFile(platform::Stream& F, bool IsOpen, bool IsConnection);
    // u16 A, u16 B, per atom x and y as doubles, per bond its two atom numbers as u16; nothing reads
    // it. EInOutError, before anything is written, for more than 65535 atoms or bonds; write errors
    // pass through.
    void SaveTopologyToFile(platform::Stream& F) const;

    // The record code reaches the fields by their names.
    friend struct MolecularRecordCodec;
    friend struct PlainRecordCodec;

    // ---- bond straightening and ring centres (molecule_ring_centres.cpp) ----

    // Makes nearly vertical and nearly horizontal bonds exactly so: CleanAtoms(FIOPT16).
    void RedrawBonds();
    // Straightens every bond whose |dx| or |dy| over its length is below 1 / Ratio by giving one
    // end the other's x or y, anchored at exactly aligned bonds first. Only RX and RY change; a
    // Ratio of 0 or less, or fewer than two atoms, changes nothing.
    void CleanAtoms(std::int32_t Ratio);
    // For every bond, the centre and size of the smallest ring of at most 24 bonds through it
    // (CSize 0 for a bond in no such ring); Centers grows to the bond count when shorter. Nothing
    // changes without bonds. NB and AC must be current (DefineConn).
    void CalculateRingCenters(TCenter& Centers) const;

    // ---- substituent ranking and stereocentre tests (molecule_ranking.cpp) ----
    //
    // Precedence of the substituents of one atom, sphere by sphere: heavier atoms and isotopes first,
    // double and triple bonds duplicate their far atom, hydrogens beyond the first sphere are not
    // explored and enter only as a last tie-break (their count); tritium ranks just above deuterium,
    // both below every element. Reads atoms and bonds only (DefineConn current); work tables are
    // sized from the molecule, so any molecule the 16-bit numbers address can be ranked.

    // Ranks the substituents of atom ATN. CHB 0: List[1..BondCount] := the bonds at ATN, best first.
    // CHB a bond at ATN (the double bond of a Z/E test): that bond's far atom counts as code 0 and
    // List[1] := the better of the other substituents. List grows to six entries; entries 1..6 are
    // cleared first and stay 0 when any two substituents cannot be told apart, with an either bond
    // (type 11) at ATN, two hydrogens on a centre of at most three bonds, a CHB that is not at ATN,
    // or fewer than 2 or more than 4 bonds. BondCount := the bonds at ATN. Only for 2 to 4 bonds and
    // no either bond: HasDouble := some bond at ATN is double; ZEBlocked := 1 unless CHB is single, or
    // double with no other double bond at ATN (a cumulated end), which gives 0. A bond table BK
    // current for the molecule saves rebuilding it when many atoms are ranked.
    void RankSubstituents(std::uint16_t ATN, std::uint16_t CHB, bool& HasDouble, TListar& List, std::int16_t& ZEBlocked,
                          std::uint16_t& BondCount, const TBondConnection* BK = nullptr) const;
    // RankSubstituents, then true.
    bool RankSubstituentsOK(std::uint16_t ATN, std::uint16_t CHB, bool& HasDouble, TListar& List, std::int16_t& ZEBlocked,
                            std::uint16_t& BondCount, const TBondConnection* BK = nullptr) const;
    // A carbon with more than two neighbours, no double bond and substituents that all rank apart.
    bool IsChiralAtom(std::int32_t ATN) const;
    // Any element with 3 or 4 bonds, no double bond and substituents that all rank apart.
    bool IsChiral(std::int32_t ATN) const;
    // Whether atom ATN may carry a wedge: carbon (3 or more neighbours) or nitrogen (2 or more)
    // without double or triple bonds, or phosphorus with 4 neighbours, whose substituents rank apart
    // or which has a ring bond (DB > 1: AllAboutCycles current). BK and List may be null (made for
    // the call); a List given receives the ranking.
    bool CanPickUpWithStereoBond(std::int32_t ATN, const TBondConnection* BK, TListar* List) const;

    // ---- R/S and Z/E perception (molecule_stereo.cpp) ----
    //
    // Results: AStereo 1 R, 2 S; BStereo 1 E, 2 Z; 0 none. Coordinates have y growing downward; a
    // wedge (type 9 up, 10 down) starting at the centre points towards or away from the viewer.

    // RSN := 1 (R), 2 (S) or 0 for atom CHA, from its wedges, from real 3-D coordinates, or from the
    // conventions of flat ring and Fischer drawings; returns true. DefineConn must be current.
    // useOld changes nothing; BK, when given, is current for the molecule.
    bool AnalizeRS(std::uint16_t CHA, std::uint16_t& RSN, bool useOld, const TBondConnection* BK = nullptr) const;
    // The substituent ranking AnalizeRS reads a centre by (bonds best first; readable false where
    // AnalizeRS gives 0 whatever the drawing), and AnalizeRS by a ranking made before: a caller that
    // reads the same centres again after moving atoms, bonds unchanged, ranks each once (ranking a
    // centre of a long chain walks the chain).
    struct CentreRanking {
        std::array<std::uint16_t, 4> bonds{};
        std::uint16_t count = 0;
        bool readable = false;
    };
    CentreRanking RankCentre(std::uint16_t CHA, const TBondConnection* BK = nullptr) const;
    // RankCentre of each centre, the atoms and bonds read once into flat tables for them all.
    std::vector<CentreRanking> RankCentres(std::span<const std::uint16_t> centres, const TBondConnection& BK) const;
    void AnalizeRS(std::uint16_t CHA, const CentreRanking& ranking, std::uint16_t& RSN) const;
    // C := 1 when the preferred substituents at the two ends of double bond CHB lie on the same
    // side (Z), 2 on opposite sides (E), 0 when not determinable (equal substituents, a cumulated
    // end, a substituent on the line of the bond). DefineConn must be current; BK as for AnalizeRS.
    void AnalizeZE(std::uint16_t CHB, std::uint16_t& C, const TBondConnection* BK = nullptr) const;
    // What AnalizeZE ranks: the far atoms of the preferred substituents at the two ends (0, 0 when
    // the configuration cannot be told). It depends on the bonds alone, so that a layout ranks a
    // double bond once and reads its configuration before and after moving atoms.
    struct DoubleBondRanking {
        std::array<std::uint16_t, 2> far{};
    };
    DoubleBondRanking RankDoubleBond(std::uint16_t CHB, const TBondConnection* BK = nullptr) const;
    void AnalizeZE(std::uint16_t CHB, const DoubleBondRanking& ranking, std::uint16_t& C) const;
    // Runs DefineConn, DetermineFormula and AllAboutCycles, then sets AStereo of every atom (from
    // AnalizeRS for atoms where a wedge starts, else 0) and BStereo of every acyclic double bond
    // (0 when an either bond touches it). Ring double bonds keep their BStereo.
    void CalculateStereo();

    // ---- wedge bonds and atomic stereodescriptors (molecule_wedges.cpp) ----
    //
    // Parity of a centre: 1 or 2 for the two configurations (as the molfile atom parity, relative to
    // the neighbour numbering), 3 either, 0 none. A wedge starts at AT[1].

    // The parity that wedge BNumber (0: the first wedge starting at the atom) gives atom ANumber,
    // with the neighbours ordered by atom number or, with UseEnumerator, by AEnumerator (0 when a
    // neighbour has enumerator 0). 0 for fewer than three or more than four neighbours, no wedge,
    // or neighbours drawn on the centre. DefineConn must be current.
    std::int32_t SingleAtomicDescriptor(std::int32_t ANumber, std::int32_t BNumber, bool UseEnumerator) const;
    // Runs DefineConn; List := one parity per atom (entry i - 1 for atom i): from the first wedge
    // starting at the atom, else 3 for a carbon of more than two neighbours at an either bond.
    void CalculateAStereodescriptors(TInt32List& List);
    // Turns one bond of AtomNo (3 or 4 neighbours, no wedge yet) into the wedge that gives parity
    // AtomChirality. A P=O or S=O bond of a four-coordinate P or S may be used: it becomes a single
    // wedge with charges +1 and -1. When no wedge gives the parity the bond is left as it was.
    // ignoreH changes nothing.
    void AssignBondFromStereodescriptor(std::int32_t AtomNo, std::int32_t AtomChirality, bool ignoreH);
    // Turns one single bond of cha1 (3 or 4 bonds) into the wedge that reproduces AStereo of cha1:
    // a bond to hydrogen, else an acyclic bond (to a terminal atom when there is one), else the bond
    // in the most crowded surroundings. Left single when no wedge reproduces it.
    void createStereoBonds(std::int32_t cha1);
    // With one atomic descriptor per atom: wedges that start at an atom of at most two neighbours
    // are reversed (far atom charged 3 or more) or made single, several wedges starting at an atom
    // of three neighbours are made single; the descriptors of those atoms become 0.
    void correctBadStereo();
    // Runs DefineConn; false when a wedge starts at an atom of at most two neighbours; such bonds
    // get BColor 255.
    bool IsStereoQueryCorrect();
    // Moves stereo bonds (types 9 to 11) that end at a hydrogen onto another single bond of their
    // centre (opposite sense, the hydrogen moved between) and makes them single; true when there
    // was any.
    bool EnumerateHydrogenStereobonds();
    // Whether single bond connectedBN may become an either bond: its atom other than atomN has no
    // double bond outside aromatic rings and, for carbon or nitrogen, is not a stereocentre. bk must
    // be current.
    bool canInsertEither(std::int32_t atomN, std::int32_t connectedBN, const TBondConnection& bk) const;
    // Makes a single bond at an end of double bond bondNo an either bond (its far atom carrying no
    // wedge); false, nothing changed, when an end already has one or no bond qualifies.
    bool makeStereoUndefinedDoubleBond(std::int32_t bondNo);
    // Whether a wedge starts at atomNo; with bk only atomNo's bonds in bk are examined.
    bool upDownPointAtom(std::int32_t atomNo, const TBondConnection* bk) const;
    // No function: always 0.
    std::int32_t suggestStereoconfiguration(std::string_view molname) const;

    // ---- directions for new bonds (molecule_directions.cpp) ----
    //
    // Directions are unit vectors in internal coordinates (x to the right, y downward), computed from
    // the atoms' RX and RY and from NB and AC (current after DefineConn). Nearly standard directions
    // (within 0.04 of a multiple of 30 degrees in each component) are snapped to exact ones.

    // The free direction at atom AN for a new bond, hydrogen or label: (1, 0) for a lone atom; at a
    // terminal atom the zig-zag continuation of the chain (straight on at a triple bond); between two or
    // more neighbours away from them (the continuation of a ring bond at a fused ring atom). Where
    // neighbours coincide with the atom: (0.3826834, -0.9238795).
    virtual void UnitVector(std::uint32_t AN, double& XV, double& YV) const;
    // For an atom whose bonds (bond BN left out; 0 none) lie in rings: the straight continuation of one
    // ring bond through the atom, the one whose mirrored far end lies farthest from the ring centres
    // (from the centroid of the molecule when only one ring meets the atom). False, with (XV, YV)
    // unchanged, when fewer than two ring bonds meet the atom, the rings are bridged or partly shared,
    // or a ring bond has length 0. BK: the current bond table, or null to build one for the call.
    bool RingAtomUnitVector(std::uint32_t AN, std::uint32_t BN, double& XV, double& YV, const TBondConnection* BK) const;
    // Of the neighbours of atom other than excluded, the one farthest from the centroid of the molecule
    // (the first on a tie). EInOutError "Cannot use this method for number of connected atoms less than
    // 2." for an atom with fewer than two neighbours.
    std::uint32_t FarthestNeighbour(std::uint32_t atom, std::uint32_t excluded) const;
    // Where the substituent molecules go at ring-system atom: direction (UX, UY), Scale 1 (0.5 for
    // one or two substituents of three or four atoms) and Shift, 0 or, for large substituents, a score:
    // 1 plus the atoms within half a bond length of the ray in that direction. With attachmentCount 1 a
    // clear gap between three neighbours decides first (SubstituentUnitVector).
    void suggestUV(std::uint32_t atom, std::int32_t attachmentCount, const std::vector<const TSimpleMolecule*>& substituents,
                   double& UX, double& UY, double& Shift, double& Scale) const;
    // (UX, UY): UnitVector for up to two neighbours (true); for three, the bisector of the widest angle
    // pointing away from it (false when two neighbours are nearly opposite or coincide with the atom);
    // false for four or more.
    bool SubstituentUnitVector(std::uint32_t atom, double& UX, double& UY) const;
    // The atom other than excluded nearest to (x, y) (the first on a tie); 0 when there is none.
    std::uint32_t NearestAtom(std::uint32_t excluded, double x, double y) const;

    // ---- explicit and implicit hydrogens (molecule_hydrogens.cpp) ----
    //
    // Implicit hydrogens of an atom: NV - CurrValence - |NC| - radical (bits 0-1 of RL), never below 0;
    // a charged atom at its element's usual valency counts from the default of its charge
    // (core/default_valence.h), and so do N+, O+ and S+ whatever their valency; phosphorus with a
    // bond-order sum of 4 counts from 5; NV 15 means none at all, charge or not. Explicit hydrogens are atoms of code 1
    // (deuterium and tritium atoms are not counted). CurrValence must be current (DefineConn). The removing operations never
    // change an atom's hydrogen count: they take only hydrogens with one neighbour, and where the implicit count falls short they
    // raise the neighbour's NV (never to 15 or beyond: an atom that could not carry its hydrogens keeps them as atoms). They keep
    // the name, title, chiral flag, brackets (renumbered; a bracket naming a removed hydrogen goes) and the colours of every atom
    // and bond that stays. Random choices take the generator given.

    // Implicit hydrogens of atom AtomN; 0 for a number outside the atoms.
    std::int32_t GetImplicitNH(std::int32_t AtomN) const;
    // Implicit hydrogens plus hydrogen atoms among the neighbours (AC); 0 outside the atoms.
    virtual std::int32_t GetNH(std::int32_t AtomN) const;
    // Appends one hydrogen bonded to atom ATN (single bond), placed one bond length away along
    // UnitVector with a jitter of a thousandth of the average bond length; with forStereo it sits on
    // the narrow end of an up or down wedge of ATN when ATN's three neighbours surround it. Keeps NB,
    // AC and CurrValence current. False, nothing changed, for an invalid atom, an atom with 20
    // neighbours, or a molecule that already holds 65535 atoms.
    bool AddDefaultHydrogen(std::int32_t ATN, bool forStereo, platform::RandomGenerator& random);
    // Makes every implicit hydrogen (GetImplicitNH) of the atoms present explicit; forStereo is passed
    // on for atoms with one hydrogen. False at the first refusal, keeping the hydrogens added so far.
    virtual bool AddAllHydrogens(bool forStereo, platform::RandomGenerator& random);
    // The same for a molecule with aromatic bonds: the counts come from a Kekule structure of a copy
    // (AlternateBonds); when none is found, aromatic bonds count 1.5 each, rounded down once per atom.
    // Runs DefineConn and AllAboutCycles first.
    bool AddAllHydrogensAromatic(bool forStereo, platform::RandomGenerator& random);
    // Removes every hydrogen atom with one neighbour, no charge and IZ 0; the survivors hold their
    // number from before the call in AEnumerator. Without hydrogen atoms nothing changes. Runs
    // DefineConn and DetermineFormula.
    void RemoveExplicitHydrogens();
    // Removes the hydrogens (no charge, IZ 0, one single bond) of C, N, O and S atoms whose bonds are
    // single, triple, wedges ending there or ring double bonds, when the InChIKey of the result equals
    // the molecule's (computed and stored first when empty). True when the molecule was reduced; then
    // the key is the stored one, screens, string codes, fragment codes, weight and formula stay, unique
    // codes and fragment keys are cleared. The error of a missing InChI library passes before anything
    // changes.
    bool safeRemoveHydrogens();
    // Removes the hydrogens of carbon atoms (and with includeHetero those of N, O, P, S, As, Se, Sb,
    // Te, Po and of hydrogen halides) in one pass. With careRemove only hydrogens with no charge and
    // IZ 0 on single bonds, and not those of a ring-fusion carbon that carries a ring wedge. True when
    // one went; then the identifiers (InChIKey, unique codes, screens, string codes, fragment codes and
    // keys) are cleared. Runs DefineConn, AllAboutCycles and DetermineFormula.
    bool fastRemoveHydrogens(bool includeHetero, bool careRemove);
    // For a hydrogen on an up or down wedge from a carbon with four neighbours (at most two of its
    // bonds in rings): the wedge moves to a single bond of that carbon (opposite type, unless another
    // wedge starts there; the bond is turned to start at the carbon) and the hydrogen goes. True when a
    // hydrogen went.
    bool removeStereoHydrogens();
    // Swaps bonds to hydrogen atoms to the end of the bond array (the order of the others is not kept).
    // Neighbour tables are not rebuilt.
    void MoveHBondsLast();

    // ---- Kekule structures (molecule_kekule.cpp) ----
    //
    // Aromatic bonds (type 4), and in a molecule with aromatic bonds the types 5 to 8, become single
    // or double so that atoms reach their valences. Every routine changes the bond types only when it
    // succeeds; atom and bond numbers never change. Needs the connection table (DefineConn); ring
    // perception (AllAboutCycles) runs where it is needed. The matching of aromatic input and the
    // valence-driven array core are the free functions of core/molecule_kekule.h.

    // True when the aromatic bonds were converted or there were none: first the matching of
    // AlternateAromaticBonds, then, where it refuses the drawing (an atom with more bonds than its
    // valency allows), AlternateRandomOrder. AEnumerator of every atom is kept.
    bool AlternateBonds(platform::RandomGenerator& random);
    // Raises bonds to double or triple where atoms carry more hydrogens than desired: DesirableNH holds
    // the hydrogens each atom should keep, AtomVaried and BondVaried 1 for the atoms and bonds that may
    // change (entries past a list's end count as 0). Only an excess of 1 or 2 on both atoms of a bond
    // sets it (to excess + 1). Finally varied aromatic bonds become single. True when no varied atom
    // keeps an excess. NB and AC must be current.
    bool AlternateNH(const TListar& DesirableNH, const TListar& AtomVaried, const TListar& BondVaried);
    // The fallback: up to 10 random renumberings of a copy of the molecule, each solved by
    // AlternateRingBonds; the bond types found are written back to the molecule's own bonds. True on
    // success or without aromatic bonds.
    bool AlternateRandomOrder(platform::RandomGenerator& random);
    // Five- and six-membered aromatic rings (by DB) solved by per-atom rules and a bounded search
    // (1000 steps). True on success or without aromatic bonds; false, nothing changed, for an aromatic
    // bond outside such rings or an atom the rules refuse.
    bool AlternateRingBonds();

    // ---- connection-matrix stream and structure Variant (molecule_variant.cpp) ----
    //
    // The connection-matrix stream is the versioned record followed by L1 and L2 (i32, handed back to
    // the caller) and, when there are atoms, the atom enumerators (u16 each), the atom query bytes
    // and per bond its query byte and type. The structure Variant is that stream with L1 = L2 = 0
    // followed by the atom labels, atom lists, group numbers, RC flags, bracket count, biradical atom,
    // spare byte and brackets. Readers take the record with LoadFromStreamEx and build connections,
    // formula and weight (after a topologyProblem check) only once every field is in place.

    // The tail of a connection-matrix stream is missing or cut: the code of the reader's result.
    static constexpr std::int32_t kMatrixTailField = -11;

    // Bytes written: record length + 8 + 3 A + 2 B; a negative record result is returned unchanged
    // and nothing more is written.
    std::int32_t SaveToStreamSpecialEx(platform::Stream& Stream, std::int32_t L1, std::int32_t L2);
    // Bytes consumed: the record's length + 8 + 3 A + 2 B. A negative record result is returned
    // unchanged, kMatrixTailField when the data after the record ends early, the record's bond code
    // (-7) for bonds that topologyProblem refuses; the molecule is then empty. A stored bond query
    // byte above 6 reads as 0, a bond type of 0 or above 11 as 1. "Old structure format" passes.
    virtual std::int32_t LoadFromStreamSpecialEx(platform::Stream& Stream, std::int32_t& L1, std::int32_t& L2);
    // The same around the plain record; its writer's EInOutError passes.
    std::int32_t SaveToStreamSpecial(platform::Stream& Stream, std::int32_t L1, std::int32_t L2);
    virtual std::int32_t LoadFromStreamSpecial(platform::Stream& Stream, std::int32_t& L1, std::int32_t& L2);
    // The structure Variant as its bytes (the array's elements 1..N); empty (unassigned) when the
    // record cannot be written. Changes nothing in the molecule but FBiradNo.
    std::vector<std::byte> MoleculeToVariant();
    // No bytes empty the molecule. Otherwise the molecule becomes the one the bytes hold; an atom list
    // of more than 30 codes keeps the first 30. platform::ParseError, with an empty molecule, for data
    // that ends early or a record, bracket or bond set that cannot be read; "Old structure format"
    // passes as EInOutError.
    void VariantToMolecule(std::span<const std::byte> Value);
    // The Structure property.
    std::vector<std::byte> Structure() { return MoleculeToVariant(); }
    void SetStructure(std::span<const std::byte> Value) { VariantToMolecule(Value); }

    // ---- MDL molfiles and SD files (molfile_reader.cpp, molfile_reader_v3000.cpp,
    //      molfile_properties.cpp, molfile_writer.cpp, molfile_text.cpp) ----
    //
    // A record's y axis points up: readers negate y into the molecule's frame and the writer back.
    // Numbers are read and written in the C locale. Readers check the bonds with topologyProblem
    // before they build connections. A failed read leaves an empty molecule and the reason, with the
    // line of the file, in GetLastError; messages that do not stop a read (an unknown symbol read as
    // an "A" atom, a bond line dropped) stay in GetLastError after a read that succeeds.

    // The molfile symbol of the R atoms R1 to R9.
    static constexpr std::string_view RGroupSymbol = "*";

    // Reads one V2000 or V3000 record from F's line on, through its "M  END" line, and completes the
    // molecule: connections, charges of "M  CHG" and the other property lines, wedges from atom
    // parities, library groups of "G" lines contracted, either bonds at double bonds of unknown
    // geometry. Name and Comment receive header lines 1 and 3, Texts (when given) the structure
    // comments with their position words, LineLog (when given) every line read. NoChargeRepair false
    // turns a drawn S+ O- of the connection table into S=O and gives an ammonium nitrogen its
    // hydrogens as atoms, before the property lines. A record may end without "M  END", at an SD data
    // item, "$$$$" or the end of the file; NoEndCheck false reads a V2000 record's property lines only
    // when the lines ahead show an "M  END" (SniffMolfileText, with the molecule's mEndCode as the
    // file's memo). A "$$$$" line is never read as part of a record. Where the next line is a data
    // item or "$$$$": true, an empty molecule, nothing consumed. The SD data items are the caller's
    // to read.
    [[nodiscard]] virtual bool SDFLoad(TextReader& F, std::string& Name, std::string& Comment, TStringList* Texts,
                                       bool NoChargeRepair, TStringList* LineLog, bool NoEndCheck);
    // The V3000 connection table only (atoms, bonds, atom parities, chiral flag), from the line after
    // the counts line (HeaderRead) or after reading four header lines itself, to "END CTAB", "M  END"
    // or the end of the file; nothing is completed. Texts and NoChargeRepair are not used. False with
    // an empty molecule for a table that cannot be read.
    [[nodiscard]] bool SDF3000Load(TextReader& F, std::string& Name, std::string& Comment, TStringList* Texts,
                                   bool NoChargeRepair, TStringList* LineLog, bool HeaderRead);
    // Writes one record, V2000 or (IsV2000 false) the older form without property lines, up to but
    // not including "M  END", which the caller writes with any SD data items. Texts holds structure
    // comments with their position words (MissingInteger: below the drawing); PropLines is the counts
    // line's last field. Group atoms are written expanded and R atoms as RGroupSymbol, both named by
    // group lines; the molecule is the same afterwards. False, nothing written and the reason in
    // GetLastError, for a molecule that no record holds as this program reads it back: more than 999
    // atoms or bonds after expansion, bonds that topologyProblem refuses, a coordinate or number
    // wider than its field, an atom list without elements. Write errors of F pass (EInOutError).
    virtual bool SDFSave(TextWriter& F, const std::string& Name, const std::string& Comment, const TStringList* Texts,
                         std::int32_t PropLines, bool IsV2000);
    // The first record of a molfile or SD text whose line breaks may be lost; sData keeps what follows
    // the record ("$$$$" and before dropped), so that repeated calls walk the records. Atoms and bonds
    // only. True, with connections, formula and rings, when the header's counts match what was read;
    // false otherwise, with the atoms and bonds that were read (and no connections).
    [[nodiscard]] bool setMolfile(std::string& sData);
    // Molfile text copied from a web page (line breaks gone, blank runs collapsed), appended to the
    // molecule, with connections, formula and rings. Always false; text that cannot be read leaves the
    // molecule as it was (the reason in GetLastError where there is one).
    bool setWWWMolfile(std::string_view molfile);
    // Consumes one line; the format it stands for is not read. Always false.
    bool cc1Load(TextReader& F);

    // ---- abbreviation groups (molecule_groups.cpp) ----
    //
    // Group atoms are atoms of code 139 whose GroupID names a group of the groups library
    // (core/groups_library.h); R atoms have codes 141 to 149. Stored structures keep both abbreviated;
    // writers and the structure search expand them, on a copy when the abbreviated form must stay.
    // The molfile writer expands through expandGroupsForMolfile (core/molfile_groups.h).

    // Replaces every group atom by its group's structure, in place, walking from the last atom down:
    // the group's attachment atom takes the group atom's number, the other group atoms and the group
    // bonds are appended. IsRedraw sizes and turns each group to fit its place (ScaleOrientGroup);
    // IsSemipolarToDouble turns charge-separated bonds of a group into double bonds, while without it
    // a nitro-like attachment nitrogen is written charge-separated. With SDSave the molfile lines that
    // name the groups and R atoms are added to it: "G" lines with their labels, then "M  STY",
    // "M  SLB", "M  SAL" and "M  SMT" superatom lines whose S-group numbers count only the groups
    // that are expanded and the R atoms. A group the library does not deliver (no library, an unknown
    // number, bonds naming no group atom, more atoms than 16-bit numbers address) stays abbreviated.
    // Runs DefineConn when a group atom was met. Nothing is raised.
    void RemoveGroups(bool IsRedraw, bool IsSemipolarToDouble, TStringList* SDSave);
    // For a molecule holding one group's structure with its connection table: scales it so that its
    // mean bond length is the distance from the put point to the reference point, moves atom AN onto
    // the put point and turns it so that AN's free direction (UnitVector) points at the reference
    // point. Put and reference point closer than 0.000001 keep the group's own size and turn its
    // free direction along +x.
    void ScaleOrientGroup(double RxPut, double RyPut, double RxRef, double RyRef, std::int32_t AN);

    // ---- chemical clean-up (molecule_cleanup.cpp) ----
    //
    // In place, nothing raised. NB and AC must be current (DefineConn) where said.

    // Raises a stored valency NV (not 0) below the element's usual one to it, atom by atom, unless
    // that changes the atom's hydrogen count (GetNH). NB, AC and CurrValence must be current.
    void CorrectValencies();
    // Atoms with a radical or the attachment-point flag, each counted once.
    std::int32_t nRadicals() const;
    // Whether a neighbour (AC) of atomNo is a metal; false for an invalid atom.
    bool metalBonded(std::int32_t atomNo) const;
    // Ammonium halides R-NH+ X- become R-N plus H-X: the N-H bond of the first N+ carrying a
    // hydrogen is moved onto the first free halide anion (charge -1, no neighbours) and both charges
    // become 0, nitrogen by nitrogen in atom order while halides remain. Runs DetermineFormula and
    // DefineConn first; the neighbour lists are stale afterwards.
    void unifySaltPart();
    // Uncharged nitrogens with three neighbours and a bond-order sum of 5 (R-N(=O)=O) or 4 with a
    // terminal single-bonded oxygen (R-N(=O)-O) become N+ with one O-: the first N=O bond turns
    // single in the first case. NB must be current.
    void correctNitro();

    // ---- isotope formula texts (molecule_isotope_formula.cpp) ----

    // The formula with isotope-labelled atoms listed apart, carbon and hydrogen first and the other
    // elements by symbol: '(13^C) C5 H12'. Runs DefineConn.
    std::string isotopeFormulaString();
    // The compact formula with deuterium and tritium as D and T: 'C6H5D'. With analyzeIsomers, a
    // molecule of several fragments with one and the same gross formula gives the formula of its
    // first fragment. Runs DetermineFormula (CurrValence must be current).
    std::string deuterioTritiumFormulaString(bool analyzeIsomers);

    // ---- JCAMP-CS blocks (molecule_jcamp.cpp) ----
    //
    // One block of JCAMP-CS 3.7: labelled records ("##LABEL= value"), tables of atoms, bonds,
    // charges, radicals, stereo descriptors and a coordinate raster of 30000 units; lines end with
    // CR LF. Numbers are written and read in the C locale; dates as "yy/mm/dd", read back as
    // "yyyy-mm-dd" when given as "year:month:day", times as "hh:mm:ss".

    // The title of the block ("##TITLE="); empty writes "CHEMICAL STRUCTURE".
    const std::string& JCAMPTitle() const { return FJCAMPTitle; }
    void SetJCAMPTitle(std::string value) { FJCAMPTitle = std::move(value); }
    // Writes the block, "##TITLE=" to "##END=". Empty texts leave their records out (version: "3.7";
    // owner: the user's login name), BlockNumber 0 writes no block id, Date and Time equal to
    // MissingSingle stand for now (day counts, as TDateTime). Keys and Values (both given, same count) add further records: each
    // key is written upper-cased and must carry its "##". CurrValence must be current (DefineConn);
    // runs DetermineFormula. True; write errors of F pass (EInOutError).
    bool JCAMP_Save(TextWriter& F, std::string_view Version, std::string_view CASNumber, std::string_view CASName,
                    std::string_view Names, std::string_view Owner, std::string_view Origin, std::string_view CrossBlockName,
                    std::int32_t BlockNumber, std::string_view CrossReference, double Date, double Time, const TStringList* Keys,
                    const TStringList* Values);
    // Replaces the molecule by the next block of F, reading through its "##END=" line (a label that
    // merely contains "END" ends nothing), so that the next call reads the next block. BlockNumber
    // and CrossBlockNumber receive the block ids ("##BLOCK_ID=", the "BLOCK_ID=" or "BLOCK ID=" of
    // "##CROSS_REFERENCE="), 0 when absent. Labels of no table, with their values, go to Names and
    // Values (cleared first) when both are given; Lines receives every line read. Rows naming atoms
    // not read before them, bonds from an atom to itself or of no known type, atom rows without an
    // element and stereo rows without a configuration are passed over; a charge or mass number the
    // atom cannot hold is held to what it can, a hydrogen count past any valency leaves valency 0.
    // Each such row, and a block that ends before "##END=", leaves a warning with its line of F in
    // GetLastError (addReadWarning), which the read empties first. Wedges come from the bond
    // comments; a block without "$$UP" or "$$DOWN" gives each stereocentre of its 3-D geometry the
    // wedge, on a single bond, that keeps its configuration (wedgesFromThreeDimensions), and no
    // other bond changes. True; read errors of F pass.
    bool JCAMP_Load(TextReader& F, std::int32_t& BlockNumber, std::int32_t& CrossBlockNumber, TStringList* Names,
                    TStringList* Values, TStringList* Lines);

protected:
    // Redraw with the hydrogens drawn as atoms laid out among the rest, as the rules draw them.
    void redrawByRules(RuleLayoutWork& work, const TListar& ListAtomClean, const TListar& ListBondClean, std::uint16_t AtomClean,
                       std::uint16_t BondClean, RedrawMode SPN, std::uint16_t SCHA1, std::uint16_t SCHB1, bool IOPT7,
                       bool perceived);
    // The bracket hook installed as the atom array's OnDelete: AtomNo -1 deletes every bracket;
    // otherwise brackets naming AtomNo go and entries above it move down by one.
    void AtomDeleted(TVirtArray* Sender, std::int32_t AtomNo);

    // The fields; record readers and writers and the descendants use them by these names.
    std::int32_t fMENDCode = 0;
    TInt32List FAtomicDescriptors;
    std::uint16_t FDataVersionInt = kDefaultDataVersion;
    std::int32_t FUserData = 0;
    std::int32_t FProtectCode = 0;
    bool FCalculateAtomicStereodescriptors = false;
    bool FEnumeratorExport = false;
    std::uint8_t FBiradNo = 0;
    std::uint8_t FDummy2 = 0;
    bool fGroupImportEnabled = true;
    bool fCyclePassed = false;
    bool fScaleCoor = true;
    std::array<char, kInChIKeyLength> fInchiKey{};  // all zero: no key
    std::uint16_t fnFrag = 0;
    std::string fFragments;  // fnFrag keys of 27 characters, back to back
    TVirtArray FStrCodes{0, 13};
    std::uint8_t FChiral = 0;
    float FMolWeight = 0;
    std::string FMolName;
    std::int32_t FUnC1 = 0;
    std::int32_t FUnC2 = 0;
    TFormula FBruttoFormula;
    TVirtArray FFragmentCodeList{0, 8};
    std::string FLastError;
    std::string FJCAMPTitle;
    TAtomArray FAtom;
    TBondArray FBond;
    TBracketArray FBrackets;
    std::array<std::uint32_t, 5> FScreens{};  // screen word k at [k - 1]
    std::unique_ptr<MoleculeAttachment> fObject;

public:
    // Display and search options: plain values that the views read and the options dialog writes.
    TOption1Flags FIOPT1 = hs_On;             // default hydrogens
    bool FIOPT2 = true;                       // stereo bonds drawn as such
    TOption3Flags FIOPT3 = st_Color;          // stereo shown by colour, symbol or not at all
    bool FIOPT4 = false;                      // atom numbers shown
    TOption5Flags FIOPT5 = ls_Normal;         // double bond spacing
    bool FIOPT7 = false;                      // redraw moves apart atoms on one point
    bool FIOPT8 = true;                       // fit the structure to its window
    bool FIOPT9 = true;                       // flip available at any stage of editing
    bool FIOPT10 = true;                      // search: charges and radicals must agree
    bool FIOPT11 = true;                      // search: isotopes must agree
    TOption12Flags FIOPT12 = ss_Replace;      // search: stereo
    TOption13Flags FIOPT13 = sb_EqualDouble;  // search: semipolar bonds
    std::uint8_t FIOPT15 = 12;                // points of the editor's compass
    std::uint8_t FIOPT16 = 10;                // redraw bond ratio 1:n
};

}  // namespace core
