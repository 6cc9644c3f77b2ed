// Filling a template redraw database from sample molecules: what the building tool runs.
#include "geometry/clean_database.h"

namespace geometry {

namespace {

// Pending records are merged into the indexes in batches of this many.
constexpr std::size_t kPendingBatch = 64;

}  // namespace

void TCleanDatabase::processMolecule(const core::TSimpleMolecule& smIn, bool removeCondenced) {
    for (auto& skeleton : PolycycleSkeletons(smIn, removeCondenced)) {
        if (skeleton->nAtoms() > kMaxSkeletonAtoms) continue;
        auto record = std::make_unique<TCleanInfoList>();
        record->setMolecule(*skeleton, fMoveAtoms);
        fileRecord(std::move(record));
    }
    if (fTempDataList.size() >= kPendingBatch) quickSort();
}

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
    const std::int32_t occurrences = (*stored)->fNOccurence + 1;
    // The geometry measure is a deviation: the drawing that deviates less is kept.
    if (record->fQuality < (*stored)->fQuality) *stored = std::move(record);
    (*stored)->fNOccurence = occurrences;
}

}  // namespace geometry
