#include "geometry/layout/clean_database.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <numeric>

#include "core/chem_codes.h"
#include "geometry/layout/fine_redraw.h"
#include "geometry/layout/template_fitting.h"
#include "geometry/layout/test_hooks.h"
#include "geometry/layout_helpers.h"
#include "geometry/search_indices.h"
#include "platform/atomic_file.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/program_folder.h"

namespace geometry::layout {

using core::TSimpleMolecule;
using namespace core::chem;

namespace {

// Below this |UVX| + |UVY| an atom of a stored skeleton has no free direction: the oxygen key marks it.
constexpr double kNoFreeDirectionForKey = 0.01;
// At most this |UVX| + |UVY| a query atom is a ring carbon that carries no substituent.
constexpr double kNoFreeDirectionForQuery = 0.1;
constexpr double kShortestScalableBond = 0.0001;
// Bytes of a record without atoms: occurrences, quality, corrected flag, two keys, an empty plain record.
constexpr std::size_t kSmallestRecord = 4 + 8 + 1 + 2 * kSkeletonKeyLength + 2;
constexpr std::size_t kBytesPerSkeletonAtom = 4 * 8 + 4;

void perceive(TSimpleMolecule& mol) {
    mol.DefineConn();
    mol.DetermineFormula();
    mol.AllAboutCycles();
}

SkeletonKey keyFromText(std::string_view text) {
    SkeletonKey key;
    key.fill(' ');
    std::copy_n(text.begin(), std::min(text.size(), kSkeletonKeyLength), key.begin());
    return key;
}

[[noreturn]] void refuse(const std::string& reason) {
    throw platform::EInOutError(std::string(kNotRedrawDatabase) + " " + reason);
}

// Each record number 0 .. count - 1 exactly once: the readers use them as indexes.
void checkPermutation(const std::vector<std::int32_t>& enumerator, const char* name) {
    std::vector<bool> seen(enumerator.size(), false);
    for (std::int32_t n : enumerator) {
        if (n < 0 || static_cast<std::size_t>(n) >= enumerator.size() || seen[static_cast<std::size_t>(n)])
            refuse(std::string("The ") + name + " index names record " + std::to_string(n) +
                   ", which is missing or listed twice.");
        seen[static_cast<std::size_t>(n)] = true;
    }
}

double finiteValue(platform::ByteReader& in, const char* what) {
    const double value = in.f64();
    if (!std::isfinite(value)) in.fail(std::string(what) + " is not a finite number");
    return value;
}

}  // namespace

// ---- keys ----

SkeletonKey SkeletonKeyOf(TSimpleMolecule& molecule) { return keyFromText(molecule.calculateInChIKey()); }

int CompareSkeletonKeys(const SkeletonKey& a, const SkeletonKey& b) {
    for (std::size_t i = 0; i < kSkeletonKeyLength; ++i) {
        const int x = std::toupper(static_cast<unsigned char>(a[i])), y = std::toupper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

void MakeSkeletonAtoms(TSimpleMolecule& molecule, std::uint8_t code) {
    for (std::uint32_t a = 1; a <= molecule.nAtoms(); ++a) {
        core::TSingleAtom atom = molecule.atoms().GetData(a);
        atom.NA = code;
        atom.NV = kNoImplicitHydrogens;
        atom.NC = 0;
        atom.IZ = 0;
        atom.RL = 0;
        atom.AStereo = 0;
        molecule.atoms().PutData(a, atom);
    }
}

std::vector<std::unique_ptr<TSimpleMolecule>> PolycycleSkeletons(const TSimpleMolecule& molecule, bool removeCondensed) {
    TSimpleMolecule copy;
    copy.MoleculeCopy(&molecule);
    copy.DefineConn();
    copy.AllAboutCycles();
    for (std::uint32_t b = copy.nBonds(); b >= 1; --b)
        if (!inRing(copy.bonds().GetCyclic(b))) copy.bonds().Delete(b, 1);
        else copy.bonds().SetBondType(b, kSingleBond);
    MakeSkeletonAtoms(copy, kCarbon);
    copy.DefineConn();
    if (removeCondensed) copy.removeCondensedCycles();
    copy.deleteUnconnected(0);
    copy.DefineConn();
    std::vector<std::unique_ptr<TSimpleMolecule>> pieces, skeletons;
    copy.CreateFragmentList(pieces);
    for (auto& piece : pieces) {
        core::TInt32List polycycle;
        piece->findPolycycles(polycycle, kPolycycleRingSize);
        if (polycycle.Count() > 0) skeletons.push_back(std::move(piece));
    }
    return skeletons;
}

std::vector<SkeletonKey> PolycycleSkeletonKeys(const TSimpleMolecule& molecule) {
    std::vector<SkeletonKey> keys;
    for (auto& skeleton : PolycycleSkeletons(molecule, true)) keys.push_back(SkeletonKeyOf(*skeleton));
    return keys;
}

// ---- one record ----

TCleanInfoList::TCleanInfoList() = default;
TCleanInfoList::~TCleanInfoList() = default;

double TCleanInfoList::freeDirectionLength(std::uint32_t atom) const {
    return std::fabs(fUVX[atom - 1]) + std::fabs(fUVY[atom - 1]);
}

// Layout after the keys: the plain molecule record, then X, Y, UVX, UVY and the symmetry classes.
void TCleanInfoList::loadFromStream(platform::Stream& ms, std::uint32_t dw, const std::string& source) {
    platform::ByteReader in(ms, source);
    fNOccurence = in.i32();
    fQuality = finiteValue(in, "quality");
    fManuallyCorrected = dw >= 2 ? in.u8() != 0 : false;
    in.bytes(fTopoInchiCarbon.data(), kSkeletonKeyLength);
    in.bytes(fTopoInchiOxygen.data(), kSkeletonKeyLength);
    const std::uint64_t at = in.offset();
    if (fTopo.LoadFromStream(ms, true, true) < 0) {
        ms.seek(at);
        in.fail("the skeleton's molecule record does not read");
    }
    const std::uint32_t n = fTopo.nAtoms();
    if (n == 0) in.fail("a skeleton without atoms");
    if (n > kMaxSkeletonAtoms) in.fail("a skeleton of " + std::to_string(n) + " atoms");
    in.count(n, kBytesPerSkeletonAtom);
    for (std::uint32_t a = 1; a <= n; ++a) fTopo.atoms().SetXCoor(a, finiteValue(in, "a coordinate"));
    for (std::uint32_t a = 1; a <= n; ++a) fTopo.atoms().SetYCoor(a, finiteValue(in, "a coordinate"));
    fUVX.resize(n);
    fUVY.resize(n);
    fSymmList.resize(n);
    for (double& v : fUVX) v = finiteValue(in, "a free direction");
    for (double& v : fUVY) v = finiteValue(in, "a free direction");
    for (std::int32_t& v : fSymmList) v = in.i32();
    fQuery.reset();
}

void TCleanInfoList::saveToStream(platform::Stream& ms) const {
    platform::ByteWriter out(ms);
    out.i32(fNOccurence);
    out.f64(fQuality);
    out.u8(fManuallyCorrected ? 1 : 0);
    out.bytes(fTopoInchiCarbon.data(), kSkeletonKeyLength);
    out.bytes(fTopoInchiOxygen.data(), kSkeletonKeyLength);
    TSimpleMolecule topology;
    topology.MoleculeCopy(&fTopo);
    topology.SaveToStream(ms);
    const std::uint32_t n = fTopo.nAtoms();
    for (std::uint32_t a = 1; a <= n; ++a) out.f64(fTopo.atoms().GetXCoor(a));
    for (std::uint32_t a = 1; a <= n; ++a) out.f64(fTopo.atoms().GetYCoor(a));
    for (double v : fUVX) out.f64(v);
    for (double v : fUVY) out.f64(v);
    for (std::int32_t v : fSymmList) out.i32(v);
}

void TCleanInfoList::setMolecule(const TSimpleMolecule& smIn, bool moveAtoms) {
    fQuery.reset();
    fTopo.MoleculeCopy(&smIn);
    MakeSkeletonAtoms(fTopo, kCarbon);
    perceive(fTopo);
    fTopoInchiCarbon = SkeletonKeyOf(fTopo);

    fTopo.MoleculeCopy(&smIn);
    perceive(fTopo);
    core::TLongListar classes;
    CalculateEquivalenceClasses(fTopo, classes, false);
    const std::uint32_t n = fTopo.nAtoms();
    fSymmList.assign(n, 0);
    for (std::uint32_t a = 1; a <= n && a <= classes.MaxIndex(); ++a) fSymmList[a - 1] = classes.GetData(a);

    if (moveAtoms) CleanTemplateGeometry(fTopo);
    OrientFragment(fTopo, nullptr);
    const double length = fTopo.AverageBondLength();
    if (length > kShortestScalableBond)
        for (std::uint32_t a = 1; a <= n; ++a) {
            fTopo.atoms().SetXCoor(a, fTopo.atoms().GetXCoor(a) / length);
            fTopo.atoms().SetYCoor(a, fTopo.atoms().GetYCoor(a) / length);
        }

    fTopo.DefineConn();
    fUVX.assign(n, 0);
    fUVY.assign(n, 0);
    for (std::uint32_t a = 1; a <= n; ++a) {
        const PlaneVector direction = FreeDirection(static_cast<std::int32_t>(a), fTopo);
        fUVX[a - 1] = direction.x;
        fUVY[a - 1] = direction.y;
    }
    TSimpleMolecule marked;
    marked.MoleculeCopy(&fTopo);
    bool changed = false;
    for (std::uint32_t a = 1; a <= n; ++a) {
        if (freeDirectionLength(a) >= kNoFreeDirectionForKey) continue;
        core::TSingleAtom atom = marked.atoms().GetData(a);
        atom.NA = kOxygen;
        atom.NV = kNoImplicitHydrogens;
        marked.atoms().PutData(a, atom);
        changed = true;
    }
    if (changed) {
        perceive(marked);
        fTopoInchiOxygen = SkeletonKeyOf(marked);
    } else {
        fTopoInchiOxygen = fTopoInchiCarbon;
    }
    fQuality = TemplateGeometryMeasure(fTopo);
}

TEditedMolecule* TCleanInfoList::query() {
    if (fQuery) return fQuery.get();
    TSimpleMolecule copy;
    copy.MoleculeCopy(&fTopo);
    for (std::uint32_t a = 1; a <= copy.nAtoms(); ++a) {
        core::TSingleAtom atom = copy.atoms().GetData(a);
        atom.AEnumerator = static_cast<std::uint16_t>(a);
        atom.NA = freeDirectionLength(a) <= kNoFreeDirectionForQuery ? kCarbon : kAnyAtom;
        copy.atoms().PutData(a, atom);
    }
    copy.DefineConn();
    copy.AllAboutCycles();
    TEditedMolecule scratch;
    scratch.CalculateAllIndeces(copy);
    auto prepared = std::make_unique<TEditedMolecule>();
    if (canSearchWith(prepared->PrepareQuery(&copy, true))) fQuery = std::move(prepared);
    return fQuery.get();
}

// ---- the database ----

TCleanDatabase::TCleanDatabase() = default;
TCleanDatabase::~TCleanDatabase() = default;

void TCleanDatabase::clear() {
    fOccurenceEnumerator.clear();
    fDataList.clear();
    fTempDataList.clear();
    fCarbonInChIEnumerator.clear();
    fOxygenInChIEnumerator.clear();
}

void TCleanDatabase::loadFromStream(platform::Stream& stream, const std::string& source) {
    clear();
    std::vector<std::unique_ptr<TCleanInfoList>> records;
    std::vector<std::int32_t> carbon, oxygen;
    try {
        platform::ByteReader in(stream, source);
        if (in.u32() != kRedrawDatabaseMagic) in.fail("wrong magic number");
        const std::uint32_t version = in.u32();
        const std::size_t n = in.count(in.i32(), 2 * 4 + kSmallestRecord - (version >= 2 ? 0 : 1));
        carbon.resize(n);
        oxygen.resize(n);
        for (std::int32_t& k : carbon) k = in.i32();
        for (std::int32_t& k : oxygen) k = in.i32();
        checkPermutation(carbon, "carbon key");
        checkPermutation(oxygen, "oxygen key");
        for (std::size_t k = 0; k < n; ++k) {
            auto record = std::make_unique<TCleanInfoList>();
            record->loadFromStream(stream, version, source);
            records.push_back(std::move(record));
        }
        if (in.remaining() != 0) in.fail(std::to_string(in.remaining()) + " bytes after the last record");
    } catch (const platform::ParseError& error) {
        refuse(error.what());
    }
    fDataList = std::move(records);
    fCarbonInChIEnumerator = std::move(carbon);
    fOxygenInChIEnumerator = std::move(oxygen);
}

void TCleanDatabase::saveToStream(platform::Stream& stream) {
    quickSort();
    platform::ByteWriter out(stream);
    out.u32(kRedrawDatabaseMagic);
    out.u32(kRedrawDatabaseVersion);
    out.i32(static_cast<std::int32_t>(fCarbonInChIEnumerator.size()));
    for (std::int32_t k : fCarbonInChIEnumerator) out.i32(k);
    for (std::int32_t k : fOxygenInChIEnumerator) out.i32(k);
    for (const auto& record : fDataList) record->saveToStream(stream);
}

void TCleanDatabase::saveToFile(const std::filesystem::path& path) {
    platform::AtomicFileWriter file(path);
    saveToStream(file.stream());
    file.commit();
}

void TCleanDatabase::fillQueryData(std::vector<std::unique_ptr<TEditedMolecule>>& queryData) const {
    queryData.clear();
    for (const auto& record : fDataList) {
        TSimpleMolecule copy;
        copy.MoleculeCopy(&record->fTopo);
        for (std::uint32_t a = 1; a <= copy.nAtoms(); ++a) {
            core::TSingleAtom atom = copy.atoms().GetData(a);
            atom.NA = kAnyAtom;
            atom.NV = 0;
            copy.atoms().PutData(a, atom);
        }
        for (std::uint32_t b = 1; b <= copy.nBonds(); ++b) copy.bonds().SetBondType(b, kAnyBond);
        perceive(copy);
        auto query = std::make_unique<TEditedMolecule>();
        // A skeleton that cannot be a query (a damaged file's) would be found by no search.
        if (!canSearchWith(query->PrepareQuery(&copy, true))) continue;
        query->SetChiral(static_cast<std::uint8_t>(copy.nAtoms()));
        query->FIOPT10 = false;
        query->FIOPT11 = false;
        query->FIOPT12 = core::ss_Ignore;
        query->FIOPT13 = core::sb_EqualDouble;
        query->SetMoleculeName(record->inChIKeyCarbon());
        queryData.push_back(std::move(query));
    }
}

// ---- key indexes ----

void TCleanDatabase::sortEnumerator(bool oxygen) {
    std::vector<std::int32_t>& enumerator = oxygen ? fOxygenInChIEnumerator : fCarbonInChIEnumerator;
    enumerator.resize(fDataList.size());
    std::iota(enumerator.begin(), enumerator.end(), 0);
    // Falling key order; among equal carbon keys the better drawing (the smaller geometry measure) first.
    std::stable_sort(enumerator.begin(), enumerator.end(), [&](std::int32_t x, std::int32_t y) {
        const TCleanInfoList& a = *fDataList[static_cast<std::size_t>(x)];
        const TCleanInfoList& b = *fDataList[static_cast<std::size_t>(y)];
        const int c = oxygen ? CompareSkeletonKeys(a.fTopoInchiOxygen, b.fTopoInchiOxygen)
                             : CompareSkeletonKeys(a.fTopoInchiCarbon, b.fTopoInchiCarbon);
        if (c != 0) return c > 0;
        return !oxygen && a.fQuality < b.fQuality;
    });
}

void TCleanDatabase::quickSort() {
    for (auto& record : fTempDataList) fDataList.push_back(std::move(record));
    fTempDataList.clear();
    sortEnumerator(true);
    sortEnumerator(false);
}

namespace {

// The binary search over an index in falling key order; a position holding key, or -1.
template <typename KeyAt> std::int32_t searchFalling(std::int32_t count, const SkeletonKey& key, const KeyAt& keyAt) {
    std::int32_t low = 0, high = count - 1;
    while (low <= high) {
        const std::int32_t mid = low + (high - low) / 2;
        const int c = CompareSkeletonKeys(key, keyAt(mid));
        if (c == 0) return mid;
        if (c < 0) low = mid + 1;
        else high = mid - 1;
    }
    return -1;
}

}  // namespace

void TCleanDatabase::findQuickCarbon(const SkeletonKey& inchiKey, std::int32_t& indexFrom, std::int32_t& indexTo) const {
    indexFrom = indexTo = -1;
    const auto keyAt = [&](std::int32_t position) -> const SkeletonKey& {
        return fDataList[static_cast<std::size_t>(fCarbonInChIEnumerator[static_cast<std::size_t>(position)])]->fTopoInchiCarbon;
    };
    const auto count = static_cast<std::int32_t>(fCarbonInChIEnumerator.size());
    const std::int32_t found = searchFalling(count, inchiKey, keyAt);
    if (found < 0) return;
    indexFrom = indexTo = found;
    while (indexFrom > 0 && CompareSkeletonKeys(inchiKey, keyAt(indexFrom - 1)) == 0) --indexFrom;
    while (indexTo + 1 < count && CompareSkeletonKeys(inchiKey, keyAt(indexTo + 1)) == 0) ++indexTo;
}

std::int32_t TCleanDatabase::findQuickOxygen(const SkeletonKey& inchiKey) const {
    return searchFalling(
        static_cast<std::int32_t>(fOxygenInChIEnumerator.size()), inchiKey, [&](std::int32_t position) -> const SkeletonKey& {
            return fDataList[static_cast<std::size_t>(fOxygenInChIEnumerator[static_cast<std::size_t>(position)])]
                ->fTopoInchiOxygen;
        });
}

std::int32_t TCleanDatabase::findInTempDataList(const SkeletonKey& iKey) const {
    for (std::size_t k = 0; k < fTempDataList.size(); ++k)
        if (CompareSkeletonKeys(fTempDataList[k]->fTopoInchiOxygen, iKey) == 0) return static_cast<std::int32_t>(k);
    return -1;
}

const TSimpleMolecule* TCleanDatabase::carbonInChIReference(const SkeletonKey& carbonInChI) const {
    std::int32_t from = -1, to = -1;
    findQuickCarbon(carbonInChI, from, to);
    if (from < 0) return nullptr;
    return &fDataList[static_cast<std::size_t>(fCarbonInChIEnumerator[static_cast<std::size_t>(from)])]->fTopo;
}

// ---- the database of this run ----

namespace {

struct RunDatabase {
    bool looked = false;
    std::unique_ptr<TCleanDatabase> database;
};

RunDatabase& runDatabase() {
    static RunDatabase held;
    return held;
}

RedrawDatabaseNotice& redrawDatabaseNotice() {
    static RedrawDatabaseNotice notice;
    return notice;
}

void tellRefusal(const std::string& text) {
    if (redrawDatabaseNotice()) redrawDatabaseNotice()(text);
    else std::cerr << text << '\n';
}

}  // namespace

void setRedrawDatabaseNotice(RedrawDatabaseNotice notice) { redrawDatabaseNotice() = std::move(notice); }

TCleanDatabase* RedrawDatabase() {
    RunDatabase& held = runDatabase();
    if (held.looked) return held.database.get();
    held.looked = true;
    const std::filesystem::path path = platform::programFolder() / kRedrawDatabaseFileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    // A file that does not read leaves the built-in templates in use: the layout never depends on it.
    try {
        auto database = std::make_unique<TCleanDatabase>();
        platform::FileStream file(path, platform::FileStream::Mode::Read);
        database->loadFromStream(file, path.filename().string());
        held.database = std::move(database);
    } catch (const platform::Exception& error) {
        held.database.reset();
        tellRefusal(path.string() + ": " + error.what() + "; the built-in templates are used instead.");
    }
    return held.database.get();
}

void ResetRedrawDatabase() { runDatabase() = RunDatabase{}; }

}  // namespace geometry::layout
