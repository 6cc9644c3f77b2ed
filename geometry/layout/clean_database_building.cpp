// Filling and maintaining a template redraw database from sample molecules: what the building tool
// runs, and the edits a curator makes.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/chem_codes.h"
#include "geometry/layout/clean_database.h"
#include "platform/errors.h"

namespace geometry::layout {

using core::TSimpleMolecule;
using namespace core::chem;

namespace {

// Pending records are merged into the indexes in batches of this many.
constexpr std::size_t kPendingBatch = 64;
// Skeletons of another database from this many atoms on are not merged.
constexpr std::uint32_t kLargestMergedSkeleton = 250;
// Below this |UVX| + |UVY| an atom is shown as oxygen: no substituent has room there.
constexpr double kNoFreeDirectionForDisplay = 0.1;

}  // namespace

// Records are filed one at a time, so a skeleton that occurs twice in one sample is found pending
// the second time and counts two occurrences.
void TCleanDatabase::processMolecule(const core::TSimpleMolecule& smIn, bool removeCondenced) {
    for (auto& skeleton : PolycycleSkeletons(smIn, removeCondenced)) {
        // An oversized skeleton is passed over alone; the other skeletons of the same sample are
        // still filed.
        if (skeleton->nAtoms() > kMaxSkeletonAtoms) continue;
        auto record = std::make_unique<TCleanInfoList>();
        record->setMolecule(*skeleton, fMoveAtoms);
        fileRecord(std::move(record));
    }
    // The batch is tested after the loop, so one sample can take the pending list past 64. A
    // shorter list stays pending on return, where fileRecord still finds its records.
    if (fTempDataList.size() >= kPendingBatch) quickSort();
}

// Searches the indexed records first, then the pending ones, by oxygen key. What it keeps is the
// owning slot and not the record, so a better drawing replaces the old one in place and the record
// numbers in the indexes stay valid.
void TCleanDatabase::fileRecord(std::unique_ptr<TCleanInfoList> record) {
    std::unique_ptr<TCleanInfoList>* stored = nullptr;
    const std::int32_t position = findQuickOxygen(record->fTopoInchiOxygen);
    if (position >= 0) {
        stored = &fDataList[static_cast<std::size_t>(fOxygenInChIEnumerator[static_cast<std::size_t>(position)])];
    } else if (const std::int32_t pending = findInTempDataList(record->fTopoInchiOxygen); pending >= 0) {
        stored = &fTempDataList[static_cast<std::size_t>(pending)];
    }
    if (stored == nullptr) {
        record->fNOccurence = 1;
        fTempDataList.push_back(std::move(record));
        return;
    }
    // The count is taken before the slot may be overwritten, because the new record carries no
    // count of its own. With 4 occurrences at quality 0.30 stored, a drawing of 0.20 replaces the
    // record and the count becomes 5; one of 0.30 leaves the old drawing and still makes it 5.
    const std::int32_t occurrences = (*stored)->fNOccurence + 1;
    // The geometry measure is a deviation: the drawing that deviates less is kept.
    if (record->fQuality < (*stored)->fQuality) *stored = std::move(record);
    (*stored)->fNOccurence = occurrences;
}

// The skeleton is taken whole, without a search for polycycles, and its record stays pending
// because no batch test follows. The lists are checked before any coordinate is scaled, so input
// refused by these checks leaves the caller's lists unchanged.
void TCleanDatabase::processMolecule(std::vector<double>& xCoor, std::vector<double>& yCoor,
                                     const std::vector<std::int32_t>& an1List, const std::vector<std::int32_t>& an2List) {
    const std::size_t n = xCoor.size();
    if (yCoor.size() != n || an2List.size() != an1List.size() || n > kMaxSkeletonAtoms)
        throw platform::EInOutError("A skeleton needs as many Y as X coordinates and both ends of every bond");
    TSimpleMolecule skeleton;
    for (std::size_t a = 0; a < n; ++a) {
        core::TSingleAtom atom{};
        core::TAtomArray::AtomZero(atom);
        atom.NV = kNoImplicitHydrogens;
        atom.RX = xCoor[a];
        atom.RY = yCoor[a];
        skeleton.atoms().Append(&atom, 1);
    }
    for (std::size_t b = 0; b < an1List.size(); ++b) {
        const std::int32_t a1 = an1List[b], a2 = an2List[b];
        if (a1 < 0 || a2 < 0 || static_cast<std::size_t>(a1) >= n || static_cast<std::size_t>(a2) >= n)
            throw platform::EInOutError("Bond " + std::to_string(b) + " names no atom of the skeleton");
        // List indexes start at 0 and atom numbers at 1: the pair 0 and 5 joins atoms 1 and 6.
        skeleton.appendBond(static_cast<std::uint32_t>(a1 + 1), static_cast<std::uint32_t>(a2 + 1));
    }
    if (const auto problem = skeleton.topologyProblem()) throw platform::EInOutError(*problem);
    skeleton.DefineConn();
    const double length = skeleton.AverageBondLength();
    // A length that is zero or not finite leaves the lists and the skeleton as given, since
    // dividing by it would ruin the coordinates. With an average of 1.5, an X of 3.0 becomes 2.0.
    if (length > 0 && std::isfinite(length))
        for (std::size_t a = 0; a < n; ++a) {
            xCoor[a] /= length;
            yCoor[a] /= length;
            skeleton.atoms().SetXCoor(static_cast<std::uint32_t>(a + 1), xCoor[a]);
            skeleton.atoms().SetYCoor(static_cast<std::uint32_t>(a + 1), yCoor[a]);
        }
    skeleton.AllAboutCycles();
    auto record = std::make_unique<TCleanInfoList>();
    record->setMolecule(skeleton, fMoveAtoms);
    fileRecord(std::move(record));
}

// Matches by carbon key, where fileRecord uses the oxygen key, so a known carbon skeleton adds its
// count but not its drawing. Records still pending in the other database are not visited; it has
// to be sorted first for them to take part.
void TCleanDatabase::mergeDatabase(const TCleanDatabase& basetoAdd) {
    for (const auto& other : basetoAdd.fDataList) {
        if (other->fTopo.nAtoms() >= kLargestMergedSkeleton) continue;
        const std::int32_t occurrences = std::max(other->fNOccurence, 1);
        std::int32_t from = -1, to = -1;
        findQuickCarbon(other->fTopoInchiCarbon, from, to);
        // When several records share the carbon key, the first of the run receives the whole
        // count.
        if (from >= 0) {
            fDataList[static_cast<std::size_t>(fCarbonInChIEnumerator[static_cast<std::size_t>(from)])]->fNOccurence +=
                occurrences;
            continue;
        }
        // Records copied earlier in this merge may not be indexed yet. Without this search, two
        // records of the other database with one carbon key could both be copied.
        const auto pending = std::find_if(fTempDataList.begin(), fTempDataList.end(), [&](const auto& r) {
            return CompareSkeletonKeys(r->fTopoInchiCarbon, other->fTopoInchiCarbon) == 0;
        });
        if (pending != fTempDataList.end()) {
            (*pending)->fNOccurence += occurrences;
            continue;
        }
        // A record owns its query through a unique pointer and cannot be copied directly, so it is
        // written out and read back. The version given to the reader must match what saveToStream
        // writes, or the corrected byte would be misread.
        platform::MemoryStream copy;
        other->saveToStream(copy);
        copy.seek(0);
        auto record = std::make_unique<TCleanInfoList>();
        record->loadFromStream(copy, kRedrawDatabaseVersion, "merged record");
        if (record->fNOccurence == 0) record->fNOccurence = 1;
        fTempDataList.push_back(std::move(record));
        if (fTempDataList.size() > kPendingBatch) quickSort();
    }
    if (!fTempDataList.empty()) quickSort();
}

// Equal counts keep record order: counts 3, 7, 3 give the index 1, 0, 2. Later changes of a count
// do not move its entry until this is called again.
void TCleanDatabase::orderByOccurence() {
    fOccurenceEnumerator.resize(fDataList.size());
    std::iota(fOccurenceEnumerator.begin(), fOccurenceEnumerator.end(), 0);
    std::stable_sort(fOccurenceEnumerator.begin(), fOccurenceEnumerator.end(), [&](std::int32_t x, std::int32_t y) {
        return fDataList[static_cast<std::size_t>(x)]->fNOccurence > fDataList[static_cast<std::size_t>(y)]->fNOccurence;
    });
}

// With the index 1, 0, 2, position 0 names record 1; without an index it names record 0. A
// position out of range gives -1, which callers must test.
std::int32_t TCleanDatabase::recordAt(std::int32_t position) const {
    const std::size_t count = fOccurenceEnumerator.empty() ? fDataList.size() : fOccurenceEnumerator.size();
    if (position < 0 || static_cast<std::size_t>(position) >= count) return -1;
    return fOccurenceEnumerator.empty() ? position : fOccurenceEnumerator[static_cast<std::size_t>(position)];
}

// Does nothing until orderByOccurence has run. If positions 0, 2 and 5 share a key with counts 9,
// 4 and 2, calling it for 0 leaves 15, 0 and 0. The emptied records stay in place until
// removeZeroReference.
void TCleanDatabase::removeDubli(std::int32_t sortedOccurenceRecordNo) {
    const std::int32_t keeper = recordAt(sortedOccurenceRecordNo);
    if (keeper < 0 || fOccurenceEnumerator.empty()) return;
    TCleanInfoList& kept = *fDataList[static_cast<std::size_t>(keeper)];
    for (std::size_t p = static_cast<std::size_t>(sortedOccurenceRecordNo) + 1; p < fOccurenceEnumerator.size(); ++p) {
        TCleanInfoList& later = *fDataList[static_cast<std::size_t>(fOccurenceEnumerator[p])];
        if (later.fNOccurence <= 0 || CompareSkeletonKeys(later.fTopoInchiCarbon, kept.fTopoInchiCarbon) != 0) continue;
        kept.fNOccurence += later.fNOccurence;
        later.fNOccurence = 0;
    }
}

void TCleanDatabase::removeZeroReference() {
    std::erase_if(fDataList, [](const auto& record) { return record->fNOccurence == 0; });
    // The occurrence index named the records before: it is built again when wanted.
    fOccurenceEnumerator.clear();
    // Erasing shifts the record numbers, so both key indexes are wrong until this rebuild.
    quickSort();
}

std::int32_t TCleanDatabase::recordEdit(std::int32_t recordNo, const TSimpleMolecule& sm) {
    // A read-only database returns the same value as a successful edit, and does so before the
    // position is checked.
    if (fReadOnly) return recordNo;
    const std::int32_t target = recordAt(recordNo);
    if (target < 0) throw platform::EListError("List index out of bounds (" + std::to_string(recordNo) + ")");
    TSimpleMolecule skeleton;
    skeleton.MoleculeCopy(&sm);
    skeleton.DefineConn();
    skeleton.AllAboutCycles();
    auto record = std::make_unique<TCleanInfoList>();
    // No clean-up here: the drawing is stored as the curator placed it, whatever fMoveAtoms says.
    record->setMolecule(skeleton, false);
    std::unique_ptr<TCleanInfoList>& old = fDataList[static_cast<std::size_t>(target)];
    // Compared before the slot is overwritten, so a refused edit leaves the old record whole.
    if (CompareSkeletonKeys(record->fTopoInchiCarbon, old->fTopoInchiCarbon) != 0)
        throw platform::EInOutError("Cannot update records-different scaffolds.");
    // The new record starts at zero occurrences, and removeZeroReference would drop it if the
    // count were not carried over.
    record->fNOccurence = old->fNOccurence;
    record->fManuallyCorrected = true;
    old = std::move(record);
    return recordNo;
}

void TCleanDatabase::getData(std::int32_t recordNo, TSimpleMolecule& sm, std::string& carbonInChI, std::string& oxygenInChI,
                             double& QI, std::int32_t& occurence, bool& manuallyCheck, std::vector<double>* uvX,
                             std::vector<double>* uvY) const {
    // The results are reset before the lookup so that a bad position leaves nothing from an
    // earlier call. The two direction lists are the exception: they keep their contents then, and
    // either pointer may be null.
    sm.MoleculeZero();
    carbonInChI.clear();
    oxygenInChI.clear();
    QI = -1;
    occurence = -1;
    manuallyCheck = false;
    const std::int32_t target = recordAt(recordNo);
    if (target < 0) return;
    const TCleanInfoList& record = *fDataList[static_cast<std::size_t>(target)];
    // The oxygen marks go onto this copy, so the stored skeleton stays carbon. A free direction of
    // 0.03 and 0.04 sums to 0.07, below 0.1, and marks the atom; 0.6 and 0.8 leave it as it is.
    sm.MoleculeCopy(&record.fTopo);
    for (std::uint32_t a = 1; a <= sm.nAtoms(); ++a)
        if (record.freeDirectionLength(a) < kNoFreeDirectionForDisplay) sm.atoms().SetPeriodicPosition(a, kOxygen);
    sm.DefineConn();
    carbonInChI = record.inChIKeyCarbon();
    oxygenInChI = record.inChIKeyOxygen();
    QI = record.fQuality;
    occurence = record.fNOccurence;
    manuallyCheck = record.fManuallyCorrected;
    if (uvX != nullptr) *uvX = record.fUVX;
    if (uvY != nullptr) *uvY = record.fUVY;
}

}  // namespace geometry::layout
