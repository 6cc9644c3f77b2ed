#pragma once
// The template redraw database: well-drawn 2-D geometries of polycyclic ring skeletons, keyed by the
// first 14 characters of the skeleton's InChIKey, read from "redrawBase.bin" beside the program. Its
// records become the layout's ring-system templates, and the database lays out a molecule by
// cutting it into polycyclic parts and substituent parts, giving every polycyclic part the stored
// geometry of its skeleton and joining the parts again (redrawMolecule).
//
// The topics are defined in:
//   clean_database.cpp          records, the file, the key indexes, the templates
//   clean_database_building.cpp filling a database from sample molecules (the building tool)
//   clean_database_redraw.cpp   the layout through the database
//
// File "redrawBase.bin", little-endian, no padding:
//   u32 magic 0xB8271E6C, u32 version (2 written; 1: records without the corrected byte), i32 N,
//   N x i32 carbon-key enumerator, N x i32 oxygen-key enumerator, N records:
//   i32 occurrences, f64 quality, u8 corrected (version 2 and later), 14 bytes carbon key,
//   14 bytes oxygen key, the plain molecule record of the skeleton, then per atom (n atoms) the
//   arrays X, Y, UVX, UVY (f64 each) and the symmetry classes (i32 each).
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/molecule.h"
#include "geometry/edited_molecule.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace geometry::layout {

inline constexpr std::uint32_t kRedrawDatabaseMagic = 0xB8271E6C;
inline constexpr std::uint32_t kRedrawDatabaseVersion = 2;
inline constexpr std::string_view kRedrawDatabaseFileName = "redrawBase.bin";
// The message of every refusal of the file, whatever the fault.
inline constexpr std::string_view kNotRedrawDatabase = "Data are not template redraw database.";
inline constexpr std::size_t kSkeletonKeyLength = 14;
// Rings of fewer bonds that share bonds, and larger rings, make a polycycle.
inline constexpr std::int32_t kPolycycleRingSize = 8;
// The layout handles fragments of up to 999 atoms; a stored skeleton is one.
inline constexpr std::uint32_t kMaxSkeletonAtoms = 999;

using SkeletonKey = std::array<char, kSkeletonKeyLength>;

// The parts a molecule was cut into for the database drawing cannot be joined again (more cuts
// than the marks hold, a stored drawing that leaves an atom of its part out): the layout takes
// another way. An algorithm error still, for callers that catch those.
struct PartsDidNotJoin : platform::EAlgorithmError {
    using EAlgorithmError::EAlgorithmError;
};

// The first 14 characters of a molecule's InChIKey, blank-padded. The InChI library's absence
// passes as its error.
SkeletonKey SkeletonKeyOf(core::TSimpleMolecule& molecule);
// Case-insensitive comparison of two keys: negative, 0 or positive.
int CompareSkeletonKeys(const SkeletonKey& a, const SkeletonKey& b);

// Every atom becomes a carbon (or code) with no implicit hydrogens and no charge, isotope, radical or
// atom stereo mark.
void MakeSkeletonAtoms(core::TSimpleMolecule& molecule, std::uint8_t code);

// The polycyclic ring skeletons of a molecule: chain bonds deleted, ring bonds single, atoms bare
// carbons, singly fused rings peeled off when removeCondensed, one molecule per connected piece that
// holds a polycycle (rings of fewer than 8 bonds fused, or larger rings).
std::vector<std::unique_ptr<core::TSimpleMolecule>> PolycycleSkeletons(const core::TSimpleMolecule& molecule,
                                                                       bool removeCondensed);
// The keys of PolycycleSkeletons with peeling: empty when the molecule has no polycycle that survives it.
std::vector<SkeletonKey> PolycycleSkeletonKeys(const core::TSimpleMolecule& molecule);

// One record: a skeleton with its geometry at unit average bond length.
class TCleanInfoList {
public:
    TCleanInfoList();
    ~TCleanInfoList();

    // One record in the file's layout; version below 2 has no corrected byte. ParseError for a record
    // that does not read (the database turns it into its own refusal).
    void loadFromStream(platform::Stream& ms, std::uint32_t dw, const std::string& source);
    void saveToStream(platform::Stream& ms) const;
    // Fills the record from a skeleton: keys, symmetry classes, the drawing (cleaned up when
    // moveAtoms), free directions and the geometry measure.
    void setMolecule(const core::TSimpleMolecule& smIn, bool moveAtoms);

    std::string inChIKeyCarbon() const { return {fTopoInchiCarbon.begin(), fTopoInchiCarbon.end()}; }
    std::string inChIKeyOxygen() const { return {fTopoInchiOxygen.begin(), fTopoInchiOxygen.end()}; }
    // |UVX| + |UVY| of atom i (1-based): near 0 where no substituent has room.
    double freeDirectionLength(std::uint32_t atom) const;
    // The prepared fragment query of the skeleton, built on first use: atoms with a free direction
    // match any atom, the others carbon only; atom i carries enumerator i. Null when the skeleton
    // cannot be a search query (a damaged file's).
    TEditedMolecule* query();

    core::TSimpleMolecule fTopo;
    std::unique_ptr<TEditedMolecule> fQuery;
    std::vector<double> fUVX, fUVY;       // entry i - 1 for atom i
    std::vector<std::int32_t> fSymmList;  // entry i - 1 for atom i
    std::int32_t fNOccurence = 0;
    double fQuality = 0;
    bool fManuallyCorrected = false;
    SkeletonKey fTopoInchiCarbon{};
    SkeletonKey fTopoInchiOxygen{};
};

class TCleanDatabase {
public:
    TCleanDatabase();
    ~TCleanDatabase();
    TCleanDatabase(const TCleanDatabase&) = delete;
    TCleanDatabase& operator=(const TCleanDatabase&) = delete;

    // Replaces the records by the file's. Any fault (wrong magic number, counts past the end,
    // enumerators that are no permutation, a record that does not read, bytes left over) refuses the
    // whole file with EInOutError kNotRedrawDatabase and the reason; the database is then empty.
    void loadFromStream(platform::Stream& stream, const std::string& source = std::string(kRedrawDatabaseFileName));
    // Merges pending records first, then writes version 2.
    void saveToStream(platform::Stream& stream);
    // saveToStream into a file, whole or not at all.
    void saveToFile(const std::filesystem::path& path);

    // One prepared template per record, in record order (queryData is emptied first); a record whose
    // skeleton cannot be a search query (a damaged file's) is left out.
    void fillQueryData(std::vector<std::unique_ptr<TEditedMolecule>>& queryData) const;

    // New coordinates for sm through the database (clean_database_redraw.cpp). PartsDidNotJoin, with
    // sm in an undefined state, when the parts cannot be joined again: the caller restores sm and
    // lays it out otherwise.
    void redrawMolecule(core::TSimpleMolecule& sm);

    // Positions (not record numbers) of the run of records with this carbon key; both -1 when none.
    void findQuickCarbon(const SkeletonKey& inchiKey, std::int32_t& indexFrom, std::int32_t& indexTo) const;
    // A position in the oxygen index holding this key, or -1.
    std::int32_t findQuickOxygen(const SkeletonKey& inchiKey) const;
    // The first pending record with this oxygen key, or -1.
    std::int32_t findInTempDataList(const SkeletonKey& iKey) const;
    // The skeleton of the first record with this carbon key, or null.
    const core::TSimpleMolecule* carbonInChIReference(const SkeletonKey& carbonInChI) const;

    // Files the polycyclic skeletons of a sample molecule (clean_database_building.cpp): a new
    // skeleton becomes a pending record; a known one counts one more occurrence and takes the new
    // drawing when that measures strictly better.
    void processMolecule(const core::TSimpleMolecule& smIn, bool removeCondenced);
    // Files a skeleton given as coordinates and 0-based bond lists (bond i joins an1List[i] and
    // an2List[i]); the coordinate lists are scaled to unit average bond length with it. EInOutError
    // for lists of different lengths or a bond naming no atom.
    void processMolecule(std::vector<double>& xCoor, std::vector<double>& yCoor, const std::vector<std::int32_t>& an1List,
                         const std::vector<std::int32_t>& an2List);
    // Adds the skeletons of another database of fewer than 250 atoms: a known carbon key adds its
    // occurrences, an unknown one is copied in.
    void mergeDatabase(const TCleanDatabase& basetoAdd);
    // Moves the pending records into the database and rebuilds both key indexes.
    void quickSort();
    // The occurrence index: record numbers by falling occurrence count. Until it is built, and after
    // records are removed, record positions below are record numbers.
    void orderByOccurence();
    const std::vector<std::int32_t>& occurenceEnumerator() const { return fOccurenceEnumerator; }
    // The record at occurrence position n takes over the occurrences of every later record with the
    // same carbon key, whose counts become 0.
    void removeDubli(std::int32_t sortedOccurenceRecordNo);
    // Removes the records that occur nowhere and rebuilds the key indexes.
    void removeZeroReference();
    // Replaces a record's drawing by sm's (same skeleton; marked as corrected by hand) unless the
    // database is read-only; returns recordNo. EInOutError "Cannot update records-different
    // scaffolds." for another skeleton; EListError for a position that names no record.
    std::int32_t recordEdit(std::int32_t recordNo, const core::TSimpleMolecule& sm);
    // What a record holds, for display: its skeleton with the atoms without room for a substituent
    // made oxygen, the keys, quality, occurrences, the corrected flag and the free directions. For a
    // position that names no record sm is empty and QI and occurence are -1.
    void getData(std::int32_t recordNo, core::TSimpleMolecule& sm, std::string& carbonInChI, std::string& oxygenInChI, double& QI,
                 std::int32_t& occurence, bool& manuallyCheck, std::vector<double>* uvX, std::vector<double>* uvY) const;
    bool readOnly() const { return fReadOnly; }
    void setReadOnly(bool value) { fReadOnly = value; }

    std::int32_t recordCount() const { return static_cast<std::int32_t>(fOxygenInChIEnumerator.size()); }
    // Record recordNo (0-based, file order).
    const TCleanInfoList& record(std::int32_t recordNo) const { return *fDataList[static_cast<std::size_t>(recordNo)]; }
    TCleanInfoList& record(std::int32_t recordNo) { return *fDataList[static_cast<std::size_t>(recordNo)]; }
    const std::vector<std::int32_t>& carbonInChIEnumerator() const { return fCarbonInChIEnumerator; }
    const std::vector<std::int32_t>& oxygenInChIEnumerator() const { return fOxygenInChIEnumerator; }
    std::size_t pendingCount() const { return fTempDataList.size(); }

private:
    void clear();
    void sortEnumerator(bool oxygen);
    // Adds a record built from one skeleton (processMolecule's filing step).
    void fileRecord(std::unique_ptr<TCleanInfoList> record);

    // Redraw steps (clean_database_redraw.cpp).
    void redrawPolycycle(core::TSimpleMolecule& part, const core::TSimpleMolecule& whole);
    void assembleParts(core::TSimpleMolecule& sm, std::vector<std::unique_ptr<core::TSimpleMolecule>>& parts);

    std::vector<std::unique_ptr<TCleanInfoList>> fDataList;
    std::vector<std::unique_ptr<TCleanInfoList>> fTempDataList;
    std::int32_t recordAt(std::int32_t position) const;
    std::vector<std::int32_t> fCarbonInChIEnumerator, fOxygenInChIEnumerator, fOccurenceEnumerator;
    bool fMoveAtoms = true;
    bool fReadOnly = false;
};

// The database of this run: read from the program folder on the first call; null when the file is
// absent or was refused (the built-in templates are used then). A refused file is told once, by the
// call that read it, to the run's notice: the text names the file and says why.
TCleanDatabase* RedrawDatabase();
// Where that refusal is told. The database is read in the middle of a layout, so a program with
// windows should say it after the command at hand; without a notice (tools, tests) the text goes to
// standard error as one line. An empty function restores that.
using RedrawDatabaseNotice = std::function<void(const std::string& text)>;
void setRedrawDatabaseNotice(RedrawDatabaseNotice notice);

}  // namespace geometry::layout
