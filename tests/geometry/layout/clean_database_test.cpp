/*
 * Builds a database of ring-system drawings from one SD file and checks it from filing to layout.
 * Structures go in through processMolecule, quickSort files them, and each record is then found by
 * its skeleton key through sorted index lists that hold record numbers. The first tests cover
 * building, the byte format, damaged input and maintenance on a database held in memory. A second
 * fixture writes the same bytes into a temporary program folder, so that the layout functions pick
 * them up in place of the built-in templates. The templates are held between calls, so each change
 * to that folder is followed by ResetRedrawTemplates. Drawings are compared by sorted distances,
 * which do not depend on position, turn, scale or atom numbering.
 */
#include "geometry/layout/clean_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>
#include <utility>

#include "exchange/smiles_reader.h"
#include "geometry/inchi_binding.h"
#include "geometry/layout/fine_redraw.h"
#include "geometry/layout/redraw_templates.h"
#include "geometry/layout/test_hooks.h"
#include "platform/atomic_file.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "tests/geometry/inchi_library_fixture.h"
#include "tests/geometry/search_test_support.h"

namespace geometry::layout {
namespace {

namespace fs = std::filesystem;
using core::TSimpleMolecule;

// The database of the fixture SD file: naphthalene twice (once with a methyl group), the norbornane
// skeleton twice (norbornane, camphor), adamantane, indole, estrone and phenanthrene.
void fillFromFixture(TCleanDatabase& database) {
    for (const auto& structure : testing::loadSdFile(TEST_DATA "/redraw_base_fixture.sdf"))
        database.processMolecule(*structure.mol, false);
    // Sorting comes once, after the last structure, and before any lookup by key, since the tests
    // read the index lists right after this.
    database.quickSort();
}

// The bytes serve both as input for load and as a fingerprint: two databases that write equal
// bytes agree in every stored field.
std::vector<std::byte> bytesOf(TCleanDatabase& database) {
    platform::MemoryStream out;
    database.saveToStream(out);
    return {out.data().begin(), out.data().end()};
}

// Exceptions from a refused file pass through to the caller, which the damage tests rely on.
void load(TCleanDatabase& database, const std::vector<std::byte>& bytes) {
    platform::MemoryStream in(bytes);
    database.loadFromStream(in);
}

// Returns void because ASSERT_TRUE can only leave a void function. A failed read ends this helper,
// not the calling test. DefineConn builds the neighbour data that the ring and layout calls work
// from.
void readSmiles(const char* smiles, TSimpleMolecule& mol) {
    std::string problem;
    ASSERT_TRUE(exchange::ReadSmiles(smiles, mol, false, &problem)) << problem;
    mol.DefineConn();
}

// The distances between all pairs of the listed atoms, in units of their mean bond length, sorted:
// equal for two drawings that differ by a turn, a mirror, a shift and a scale.
std::vector<double> shapeOf(const TSimpleMolecule& mol, const std::vector<std::uint32_t>& atoms) {
    // The mean is taken over bonds with both ends in the list, so bonds to substituents do not
    // shift the scale. At least one such bond is needed, because the mean divides by their count.
    // A list of n atoms gives n(n-1)/2 distances: 45 for the ten atoms of naphthalene.
    double bondSum = 0;
    int bonds = 0;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const auto a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        if (std::find(atoms.begin(), atoms.end(), a1) == atoms.end() || std::find(atoms.begin(), atoms.end(), a2) == atoms.end())
            continue;
        bondSum += mol.interatomicDistance(a1, a2);
        ++bonds;
    }
    std::vector<double> distances;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        for (std::size_t j = i + 1; j < atoms.size(); ++j)
            distances.push_back(mol.interatomicDistance(atoms[i], atoms[j]) / (bondSum / bonds));
    // Sorting drops the link between a distance and its atom pair, so a molecule and a record that
    // number their atoms differently can still be compared.
    std::sort(distances.begin(), distances.end());
    return distances;
}

// The size check must be fatal: the loop indexes both lists by the length of the first.
void expectSameShape(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-6) << "distance " << k;
}

std::vector<std::uint32_t> allAtoms(const TSimpleMolecule& mol) {
    // Atom numbers start at 1 and vector slots at 0, hence the a - 1.
    std::vector<std::uint32_t> atoms(mol.nAtoms());
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) atoms[a - 1] = a;
    return atoms;
}

// The atoms of the molecule's polycycle (fused rings of fewer than 8 bonds).
std::vector<std::uint32_t> polycycleAtoms(TSimpleMolecule& mol) {
    // Needs current ring data: callers run DefineConn and AllAboutCycles on the molecule first.
    core::TInt32List list;
    mol.findPolycycles(list, 8);
    return {list.items().begin(), list.items().end()};
}

// The shortest distance between two atoms, in units of the mean bond length.
double closestApproach(const TSimpleMolecule& mol) {
    // Bonded pairs count as well, so an evenly spaced drawing gives about 1, and values well below
    // that mean atoms lying on or near each other.
    double closest = std::numeric_limits<double>::max();
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
        for (std::uint32_t b = a + 1; b <= mol.nAtoms(); ++b) closest = std::min(closest, mol.interatomicDistance(a, b));
    return closest / mol.AverageBondLength();
}

// Puts the atoms on an 11 by 7 grid without regard to bonds, the same way on every run, so a test
// cannot pass by keeping the coordinates a molecule came with. Atom 1 lands on (4, 4) and atom 2
// on (8, 1). The pattern repeats after 77 atoms, so atom 78 falls on atom 1 and large molecules
// start with coinciding atoms.
void scramble(TSimpleMolecule& mol) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        mol.atoms().SetXCoor(a, (a * 37) % 11);
        mol.atoms().SetYCoor(a, (a * 53) % 7);
    }
}

// Gives each test its own database filled from the fixture file. GoogleTest builds a new fixture
// object per test, so a test may edit, merge or remove records without affecting the next one.
class CleanDatabaseTest : public testing::InChILibraryTest {
protected:
    void SetUp() override {
        // The base class goes first: it binds and loads the InChI library, which the skeleton keys
        // of the fill depend on.
        InChILibraryTest::SetUp();
        fillFromFixture(database_);
    }
    // The number of the (first) record of the molecule's skeleton.
    std::int32_t recordNumberOf(const char* smiles) {
        TSimpleMolecule mol;
        readSmiles(smiles, mol);
        // The text must hold exactly one ring system; its substituents do not matter, so estrone
        // or a naphthyl alcohol can be given whole.
        const auto keys = PolycycleSkeletons(mol, false);
        EXPECT_EQ(keys.size(), 1u);
        std::int32_t from = -1, to = -1;
        database_.findQuickCarbon(SkeletonKeyOf(*keys.front()), from, to);
        // A function that returns a value cannot use ASSERT, so a missing key is only recorded
        // here, and the max below keeps the index from going negative. The lookup yields positions
        // in the carbon index, which are then translated into a record number.
        EXPECT_GE(from, 0) << smiles;
        return database_.carbonInChIEnumerator()[static_cast<std::size_t>(std::max(from, 0))];
    }
    const TCleanInfoList& recordOf(const char* smiles) { return database_.record(recordNumberOf(smiles)); }
    TCleanDatabase database_;
};

// ---- building, writing and reading ----

TEST_F(CleanDatabaseTest, EachSkeletonIsFiledOnceWithItsOccurrencesAndAUnitDrawing) {
    // The file's eight structures hold two skeletons twice, so 8 - 2 = 6 records remain, and the
    // repeats show up as occurrence counts of 2.
    ASSERT_EQ(database_.recordCount(), 6);
    EXPECT_EQ(recordOf("c1ccc2ccccc2c1").fNOccurence, 2);
    EXPECT_EQ(recordOf("C1CC2CCC1C2").fNOccurence, 2);
    EXPECT_EQ(recordOf("C1C2CC3CC1CC(C2)C3").fNOccurence, 1);
    for (std::int32_t k = 0; k < database_.recordCount(); ++k) {
        const TCleanInfoList& r = database_.record(k);
        SCOPED_TRACE(r.inChIKeyCarbon());
        // At unit length by the geometry measure's own mean, which leaves outlying bonds out.
        EXPECT_NEAR(r.fTopo.AverageBondLength(), 1.0, 0.15);
        // These lists run parallel to the atoms of fTopo, one entry for each.
        EXPECT_EQ(r.fUVX.size(), r.fTopo.nAtoms());
        EXPECT_EQ(r.fSymmList.size(), r.fTopo.nAtoms());
        // The oxygen key differs from the carbon key exactly when some atom has no free direction.
        bool crowded = false;
        for (std::uint32_t a = 1; a <= r.fTopo.nAtoms(); ++a) crowded = crowded || r.freeDirectionLength(a) < 0.01;
        EXPECT_EQ(r.inChIKeyOxygen() != r.inChIKeyCarbon(), crowded);
    }
    // Naphthalene's symmetry: three classes of atoms.
    const auto& symmetry = recordOf("c1ccc2ccccc2c1").fSymmList;
    // Classes are numbered from 1, so the largest number is also their count. Naphthalene has four
    // atoms next to the fusion, four outer ones and the two fusion atoms: 4 + 4 + 2 = 10 atoms in
    // three classes.
    EXPECT_EQ(*std::max_element(symmetry.begin(), symmetry.end()), 3);
}

TEST_F(CleanDatabaseTest, KeyIndexesFallAndFindEveryRecord) {
    const auto& carbon = database_.carbonInChIEnumerator();
    for (std::size_t k = 1; k < carbon.size(); ++k) {
        const TCleanInfoList& before = database_.record(carbon[k - 1]);
        const TCleanInfoList& after = database_.record(carbon[k]);
        // Equal neighbours are allowed, since several records may share a carbon key. They then
        // lie side by side, which is why a carbon lookup returns a range.
        EXPECT_GE(CompareSkeletonKeys(before.fTopoInchiCarbon, after.fTopoInchiCarbon), 0);
    }
    for (std::int32_t k = 0; k < database_.recordCount(); ++k) {
        const TCleanInfoList& r = database_.record(k);
        std::int32_t from = -1, to = -1;
        database_.findQuickCarbon(r.fTopoInchiCarbon, from, to);
        ASSERT_GE(from, 0);
        // The range includes both ends, hence the + 1 to get an end iterator. The record may stand
        // anywhere within it.
        EXPECT_TRUE(std::find(carbon.begin() + from, carbon.begin() + to + 1, k) != carbon.begin() + to + 1);
        const std::int32_t position = database_.findQuickOxygen(r.fTopoInchiOxygen);
        ASSERT_GE(position, 0);
        // The oxygen lookup gives one position, which may belong to another record with the same
        // key. The keys are compared, therefore, and not the record numbers.
        EXPECT_EQ(database_.record(database_.oxygenInChIEnumerator()[static_cast<std::size_t>(position)]).fTopoInchiOxygen,
                  r.fTopoInchiOxygen);
        EXPECT_EQ(database_.carbonInChIReference(r.fTopoInchiCarbon)->nAtoms(),
                  database_.record(carbon[static_cast<std::size_t>(from)]).fTopo.nAtoms());
    }
    // Lower-case letters find the same records; an absent key finds none.
    SkeletonKey lower = database_.record(0).fTopoInchiCarbon;
    // The cast to unsigned char is required: tolower is undefined for negative values other than
    // EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::int32_t from = -1, to = -1;
    database_.findQuickCarbon(lower, from, to);
    EXPECT_GE(from, 0);
    SkeletonKey absent;
    absent.fill('Z');
    // Both variables still hold the range of the previous hit, so reading -1 afterwards shows that
    // a failed lookup overwrites them.
    database_.findQuickCarbon(absent, from, to);
    EXPECT_EQ(from, -1);
    EXPECT_EQ(to, -1);
    EXPECT_EQ(database_.findQuickOxygen(absent), -1);
    EXPECT_EQ(database_.carbonInChIReference(absent), nullptr);
}

// Numbers are compared exactly, without a tolerance, because storing and copying must not change a
// coordinate. The corrected flag and the bond types are not compared here. The fatal count checks
// protect the loops that follow from reading past the shorter molecule.
void expectEqualRecords(const TCleanInfoList& a, const TCleanInfoList& b) {
    EXPECT_EQ(a.fTopoInchiCarbon, b.fTopoInchiCarbon);
    EXPECT_EQ(a.fTopoInchiOxygen, b.fTopoInchiOxygen);
    EXPECT_EQ(a.fNOccurence, b.fNOccurence);
    EXPECT_EQ(a.fQuality, b.fQuality);
    EXPECT_EQ(a.fUVX, b.fUVX);
    EXPECT_EQ(a.fUVY, b.fUVY);
    EXPECT_EQ(a.fSymmList, b.fSymmList);
    ASSERT_EQ(a.fTopo.nAtoms(), b.fTopo.nAtoms());
    ASSERT_EQ(a.fTopo.nBonds(), b.fTopo.nBonds());
    for (std::uint32_t i = 1; i <= a.fTopo.nAtoms(); ++i) {
        EXPECT_EQ(a.fTopo.atoms().GetXCoor(i), b.fTopo.atoms().GetXCoor(i));
        EXPECT_EQ(a.fTopo.atoms().GetYCoor(i), b.fTopo.atoms().GetYCoor(i));
        EXPECT_EQ(a.fTopo.atoms().GetPeriodicPosition(i), b.fTopo.atoms().GetPeriodicPosition(i));
    }
    for (std::uint32_t i = 1; i <= a.fTopo.nBonds(); ++i) {
        EXPECT_EQ(a.fTopo.bonds().GetAtomNumber(i, 1), b.fTopo.bonds().GetAtomNumber(i, 1));
        EXPECT_EQ(a.fTopo.bonds().GetAtomNumber(i, 2), b.fTopo.bonds().GetAtomNumber(i, 2));
    }
}

TEST_F(CleanDatabaseTest, ReadsBackWhatItWrote) {
    const std::vector<std::byte> bytes = bytesOf(database_);
    TCleanDatabase again;
    load(again, bytes);
    ASSERT_EQ(again.recordCount(), database_.recordCount());
    EXPECT_EQ(again.carbonInChIEnumerator(), database_.carbonInChIEnumerator());
    EXPECT_EQ(again.oxygenInChIEnumerator(), database_.oxygenInChIEnumerator());
    for (std::int32_t k = 0; k < database_.recordCount(); ++k) {
        SCOPED_TRACE(k);
        expectEqualRecords(again.record(k), database_.record(k));
    }
    // Writing the copy out again also covers stored fields that expectEqualRecords leaves out,
    // such as the corrected flag.
    EXPECT_EQ(bytesOf(again), bytes);
}

TEST_F(CleanDatabaseTest, AVersionOneFileHasNoCorrectedFlags) {
    // Version 1: the same records without the corrected byte.
    platform::MemoryStream out;
    platform::ByteWriter w(out);
    // The header is three four-byte numbers: magic, version and record count. The carbon index,
    // the oxygen index and then the records follow it.
    w.u32(kRedrawDatabaseMagic);
    w.u32(1);
    w.i32(database_.recordCount());
    for (std::int32_t k : database_.carbonInChIEnumerator()) w.i32(k);
    for (std::int32_t k : database_.oxygenInChIEnumerator()) w.i32(k);
    for (std::int32_t k = 0; k < database_.recordCount(); ++k) {
        // Each record is written to a stream of its own, so the offsets below count from the start
        // of that record.
        platform::MemoryStream record;
        database_.record(k).saveToStream(record);
        const auto bytes = record.data();
        // Quality takes bytes 4 to 11 of a record and the corrected flag is byte 12. Copying the
        // first 12 bytes and then everything from 13 on drops just that flag.
        w.bytes(bytes.subspan(0, 12));
        w.bytes(bytes.subspan(13));
    }
    TCleanDatabase again;
    load(again, {out.data().begin(), out.data().end()});
    ASSERT_EQ(again.recordCount(), database_.recordCount());
    for (std::int32_t k = 0; k < database_.recordCount(); ++k) {
        // With no flag in the file, the reader has to supply false by itself.
        EXPECT_FALSE(again.record(k).fManuallyCorrected);
        expectEqualRecords(again.record(k), database_.record(k));
    }
}

// Writes the value low byte first, the byte order of the file: 1000 becomes E8 03 00 00 and -1
// becomes four FF bytes. The vector is taken by value, so the caller's good copy stays intact for
// the next case.
std::vector<std::byte> withI32(std::vector<std::byte> bytes, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::byte>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
    return bytes;
}

TEST_F(CleanDatabaseTest, RefusesDamagedFilesWhole) {
    const std::vector<std::byte> good = bytesOf(database_);
    const std::size_t n = static_cast<std::size_t>(database_.recordCount());
    // With six records the carbon index starts at byte 12, the oxygen index at 12 + 24 = 36 and
    // the first record at 12 + 48 = 60.
    const std::size_t carbonAt = 12, oxygenAt = 12 + 4 * n, firstRecord = 12 + 8 * n;
    std::vector<std::byte> nanQuality = good;
    // The quality is a double four bytes into the record, so all eight bytes of a NaN go there,
    // low byte first.
    const auto nan = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN());
    for (int i = 0; i < 8; ++i)
        nanQuality[firstRecord + 4 + static_cast<std::size_t>(i)] = static_cast<std::byte>((nan >> (8 * i)) & 0xFF);
    std::vector<std::byte> trailing = good;
    trailing.push_back(std::byte{0});
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
        std::string_view says;
    };
    // Each case breaks one rule of the format and names a piece of the message expected for it.
    // The indexes must name each record once: copying the second carbon entry over the first
    // repeats one number and loses another. Record numbers run from 0 to n - 1, so n itself is
    // already too large.
    const Case cases[] = {
        {"wrong magic number", withI32(good, 0, 0x12345678), "wrong magic"},
        {"more records than the file holds", withI32(good, 8, 1000), "records announced"},
        {"a negative record count", withI32(good, 8, -1), "negative count"},
        {"an index naming a record twice", withI32(good, carbonAt, database_.carbonInChIEnumerator()[1]), "carbon key index"},
        {"an index naming a record past the end", withI32(good, oxygenAt, static_cast<std::int32_t>(n)), "oxygen key index"},
        {"a negative record number", withI32(good, oxygenAt, -1), "oxygen key index"},
        {"a quality that is no number", nanQuality, "finite"},
        {"bytes after the last record", trailing, "after the last record"},
        {"empty", {}, "end of data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCleanDatabase database;
        // The target is filled before the bad load, so the zero count checked at the end shows
        // that a refusal also drops what the database held before, leaving no mixture of old and
        // new.
        fillFromFixture(database);
        try {
            load(database, c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const platform::EInOutError& e) {
            const std::string_view what = e.what();
            // The message begins with the general refusal text and carries the particular cause
            // after it.
            EXPECT_TRUE(what.starts_with(kNotRedrawDatabase)) << what;
            EXPECT_NE(what.find(c.says), std::string_view::npos) << what;
        }
        EXPECT_EQ(database.recordCount(), 0);
    }
}

TEST_F(CleanDatabaseTest, EveryTruncationIsRefused) {
    const std::vector<std::byte> good = bytesOf(database_);
    // Runs from no bytes at all up to one byte short of the whole file. The full length is left
    // out because that file loads.
    for (std::size_t size = 0; size < good.size(); ++size) {
        TCleanDatabase database;
        EXPECT_THROW(load(database, {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)}), platform::EInOutError)
            << "cut after " << size << " bytes";
    }
}

// ---- maintenance ----

std::int32_t positionOf(const TCleanDatabase& database, std::int32_t recordNo) {
    // Gives a place in the occurrence order, not a record number. The order exists only after
    // orderByOccurence, and a record that is not listed gives the length of the list.
    const auto& order = database.occurenceEnumerator();
    return static_cast<std::int32_t>(std::find(order.begin(), order.end(), recordNo) - order.begin());
}

TEST_F(CleanDatabaseTest, MergingCountsKnownSkeletonsAndCopiesNewOnes) {
    TCleanDatabase empty;
    empty.mergeDatabase(database_);
    ASSERT_EQ(empty.recordCount(), database_.recordCount());
    TCleanDatabase twice;
    // Filled from the same file in the same order, so record k is the same skeleton in both
    // databases and can be compared by number below.
    fillFromFixture(twice);
    twice.mergeDatabase(database_);
    ASSERT_EQ(twice.recordCount(), database_.recordCount());
    for (std::int32_t k = 0; k < database_.recordCount(); ++k) {
        const TCleanInfoList& r = database_.record(k);
        std::int32_t from = -1, to = -1;
        // Records copied into an empty database need not keep their numbers, so they are matched
        // by key.
        empty.findQuickCarbon(r.fTopoInchiCarbon, from, to);
        ASSERT_GE(from, 0);
        expectEqualRecords(empty.record(empty.carbonInChIEnumerator()[static_cast<std::size_t>(from)]), r);
        // Merging adds the counts: naphthalene goes from 2 to 2 + 2 = 4.
        EXPECT_EQ(twice.record(k).fNOccurence, 2 * r.fNOccurence);
    }
}

TEST_F(CleanDatabaseTest, DuplicatesAreFoldedIntoTheMostFrequentAndRemoved) {
    // Two records made to share a carbon key: naphthalene's (2 occurrences) and adamantane's (1).
    const std::int32_t naphthalene = recordNumberOf("c1ccc2ccccc2c1");
    const std::int32_t adamantane = recordNumberOf("C1C2CC3CC1CC(C2)C3");
    database_.record(adamantane).fTopoInchiCarbon = database_.record(naphthalene).fTopoInchiCarbon;
    // Has to run before positionOf and removeDubli, as both work with places in this order.
    database_.orderByOccurence();
    const auto& order = database_.occurenceEnumerator();
    for (std::size_t p = 1; p < order.size(); ++p)
        EXPECT_GE(database_.record(order[p - 1]).fNOccurence, database_.record(order[p]).fNOccurence);
    // The duplicate's count moves to the record at the given position, 2 + 1 = 3, and the
    // duplicate stays behind with a count of 0. Nothing is deleted yet, so both record numbers
    // remain valid for the next two checks.
    database_.removeDubli(positionOf(database_, naphthalene));
    EXPECT_EQ(database_.record(naphthalene).fNOccurence, 3);
    EXPECT_EQ(database_.record(adamantane).fNOccurence, 0);
    // Deletes the records whose count is 0, six down to five, and empties the occurrence order.
    // Record numbers taken before this call should not be used after it.
    database_.removeZeroReference();
    EXPECT_EQ(database_.recordCount(), 5);
    EXPECT_TRUE(database_.occurenceEnumerator().empty());
    for (std::int32_t k = 0; k < database_.recordCount(); ++k) EXPECT_GT(database_.record(k).fNOccurence, 0);
    TCleanDatabase again;
    // Loading refuses an index that repeats a record or points past the end, so a successful
    // reload shows that both key indexes were brought in line with the five records left.
    load(again, bytesOf(database_));
    EXPECT_EQ(again.recordCount(), 5);
}

TEST_F(CleanDatabaseTest, ARecordTakesAHandDrawingOfItsOwnSkeletonOnly) {
    const std::int32_t naphthalene = recordNumberOf("c1ccc2ccccc2c1");
    TSimpleMolecule drawing, other;
    // Naphthalene's ring skeleton with single bonds only. The record accepts it below, so bond
    // orders play no part in deciding whether two skeletons match.
    readSmiles("C1CCC2CCCCC2C1", drawing);
    drawing.RedrawMolecule();
    readSmiles("C1C2CC3CC1CC(C2)C3", other);
    other.RedrawMolecule();

    // In read-only mode an edit is not an error: the record number comes back as usual, and the
    // unset flag is the sign that nothing was stored.
    database_.setReadOnly(true);
    EXPECT_EQ(database_.recordEdit(naphthalene, drawing), naphthalene);
    EXPECT_FALSE(database_.record(naphthalene).fManuallyCorrected);
    database_.setReadOnly(false);
    try {
        database_.recordEdit(naphthalene, other);
        ADD_FAILURE() << "accepted another skeleton";
    } catch (const platform::EInOutError& e) {
        EXPECT_STREQ(e.what(), "Cannot update records-different scaffolds.");
    }
    // Record numbers start at 0, so the count is the first number out of range.
    EXPECT_THROW(database_.recordEdit(database_.recordCount(), drawing), platform::EListError);
    EXPECT_EQ(database_.recordEdit(naphthalene, drawing), naphthalene);
    const TCleanInfoList& edited = database_.record(naphthalene);
    EXPECT_TRUE(edited.fManuallyCorrected);
    // Replacing the drawing keeps the statistics: the record still stands for the two structures
    // it was counted from.
    EXPECT_EQ(edited.fNOccurence, 2);

    TSimpleMolecule shown;
    std::string carbon, oxygen;
    double quality = 0;
    std::int32_t occurrences = 0;
    bool corrected = false;
    std::vector<double> uvX;
    database_.getData(naphthalene, shown, carbon, oxygen, quality, occurrences, corrected, &uvX, nullptr);
    EXPECT_EQ(carbon, edited.inChIKeyCarbon());
    EXPECT_EQ(occurrences, 2);
    EXPECT_TRUE(corrected);
    EXPECT_EQ(uvX, edited.fUVX);
    EXPECT_EQ(shown.nAtoms(), edited.fTopo.nAtoms());
    EXPECT_EQ(shown.nBonds(), edited.fTopo.nBonds());
    // Unlike recordEdit, reading past the end does not throw. It hands back an empty molecule,
    // with -1 for the quality and the count. Both list pointers may be null when the caller does
    // not want those values.
    database_.getData(database_.recordCount(), shown, carbon, oxygen, quality, occurrences, corrected, nullptr, nullptr);
    EXPECT_EQ(shown.nAtoms(), 0u);
    EXPECT_EQ(quality, -1);
    EXPECT_EQ(occurrences, -1);
}

TEST_F(CleanDatabaseTest, ASkeletonGivenAsCoordinatesIsScaledAndFiled) {
    // Naphthalene at a bond length of 30.
    TSimpleMolecule drawing;
    readSmiles("C1CCC2CCCCC2C1", drawing);
    drawing.RedrawMolecule();
    std::vector<double> x, y;
    std::vector<std::int32_t> from, to;
    for (std::uint32_t a = 1; a <= drawing.nAtoms(); ++a) {
        // RedrawMolecule draws at a bond length of about 1, so this factor gives the 30.
        x.push_back(30 * drawing.atoms().GetXCoor(a));
        y.push_back(30 * drawing.atoms().GetYCoor(a));
    }
    for (std::uint32_t b = 1; b <= drawing.nBonds(); ++b) {
        // The arrays are indexed from 0 while the molecule numbers its atoms from 1.
        from.push_back(drawing.bonds().GetAtomNumber(b, 1) - 1);
        to.push_back(drawing.bonds().GetAtomNumber(b, 2) - 1);
    }
    std::vector<std::int32_t> pastTheEnd = to;
    // Ten atoms have indexes 0 to 9, so 10 is the smallest index that is too large.
    pastTheEnd.back() = static_cast<std::int32_t>(x.size());
    EXPECT_THROW(database_.processMolecule(x, y, from, pastTheEnd), platform::EInOutError);
    database_.processMolecule(x, y, from, to);
    // The call rescales the caller's x and y in place, so the first bond, 30 long before, now
    // measures about 1.
    EXPECT_NEAR(std::hypot(x[from[0]] - x[to[0]], y[from[0]] - y[to[0]]), 1.0, 0.1);
    // Unlike the molecule form used to fill the fixture, this one needs no quickSort afterwards.
    // The count of 3 is the earlier 2 plus this one, so the refused call above filed nothing.
    EXPECT_EQ(database_.pendingCount(), 0u);
    EXPECT_EQ(recordOf("c1ccc2ccccc2c1").fNOccurence, 3);
}

// ---- the database of a run ----

class RunDatabaseTest : public CleanDatabaseTest {
protected:
    void SetUp() override {
        CleanDatabaseTest::SetUp();
        // The process number keeps test programs running at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("redraw_database_test_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        platform::setProgramFolder(folder_);
        // Drops whatever an earlier test left loaded, so the next request looks into the new
        // folder.
        ResetRedrawTemplates();
    }
    // Undoes SetUp in reverse: the files go first, then the loaded templates, and last the base
    // class clears the program folder.
    void TearDown() override {
        fs::remove_all(folder_);
        ResetRedrawTemplates();
        CleanDatabaseTest::TearDown();
    }
    void install(const std::vector<std::byte>& bytes) {
        // Changing the file alone would not be noticed once templates have been loaded; the reset
        // makes the next request read it.
        platform::writeFileAtomically(folder_ / kRedrawDatabaseFileName, bytes);
        ResetRedrawTemplates();
    }
    fs::path folder_;
};

TEST_F(RunDatabaseTest, ADatabaseBesideTheProgramReplacesTheBuiltInTemplates) {
    // With no file in the folder the database is null, and this is not treated as a failure.
    EXPECT_EQ(RedrawDatabase(), nullptr);
    EXPECT_EQ(RedrawTemplates().size(), BuiltInRedrawTemplates().size());
    install(bytesOf(database_));
    ASSERT_NE(RedrawDatabase(), nullptr);
    // One template per record, six here: the built-in ones are replaced, not added to.
    EXPECT_EQ(RedrawTemplates().size(), static_cast<std::size_t>(database_.recordCount()));
}

// A damaged file is told once, naming the file and what is wrong with it, and the layout goes on.
TEST_F(RunDatabaseTest, ABadFileIsToldOnceAndLeavesTheBuiltInTemplatesInUse) {
    // Half a file still has a valid header and fails later on, while the other case fails at the
    // very first number.
    std::vector<std::byte> cut = bytesOf(database_);
    cut.resize(cut.size() / 2);
    std::vector<std::byte> wrongMagic = bytesOf(database_);
    wrongMagic[0] = std::byte{0};
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
        std::string_view says;
    };
    const Case cases[] = {{"cut in half", cut, "byte"}, {"wrong magic number", wrongMagic, "magic"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> told;
        // The callback holds a reference to told, which lives for one round of the loop only. It
        // is therefore cleared before the round ends.
        setRedrawDatabaseNotice([&](const std::string& text) { told.push_back(text); });
        install(c.bytes);
        // Two rounds ask for the database, the templates and a layout. Only one message may come
        // out of all of them, so the refusal has to be remembered and not discovered again at each
        // request.
        for (int layout = 0; layout < 2; ++layout) {
            EXPECT_EQ(RedrawDatabase(), nullptr);
            EXPECT_EQ(RedrawTemplates().size(), BuiltInRedrawTemplates().size());
            TSimpleMolecule mol;
            readSmiles("C1C2CC3CC1CC(C2)C3", mol);
            FineRedrawMolecule(mol);
            EXPECT_GT(closestApproach(mol), 0.5);
        }
        setRedrawDatabaseNotice({});
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].starts_with((folder_ / kRedrawDatabaseFileName).string() + ": ")) << told[0];
        EXPECT_NE(told[0].find(kNotRedrawDatabase), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(c.says), std::string::npos) << told[0];
    }
}

TEST_F(RunDatabaseTest, WithoutANoticeARefusalGoesToStandardError) {
    install(std::vector<std::byte>(16, std::byte{0}));
    ::testing::internal::CaptureStderr();
    // The file is read at this request and not when it is installed, so the capture has to start
    // between the two.
    EXPECT_EQ(RedrawDatabase(), nullptr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find((folder_ / kRedrawDatabaseFileName).string()), std::string::npos) << said;
    // One newline means that the whole refusal fits on one line.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// Stereo SMILES whose ring systems the database holds, read and laid out through its records: every
// configuration keeps the key a reference toolkit gives the text.
TEST_F(RunDatabaseTest, StereoSmilesLaidOutThroughTheDatabaseKeepTheirKeys) {
    install(bytesOf(database_));
    ASSERT_NE(RedrawDatabase(), nullptr);
    // The last two texts differ only in the direction of one bond mark. Their keys share the first
    // block, which covers the connections, and differ in the second, which covers stereo. A layout
    // that swapped the sides of the double bond would thus yield the other key.
    const std::pair<const char*, const char*> cases[] = {
        {"C[C@]12CC[C@H]3[C@@H](CCc4cc(O)ccc34)[C@@H]1CCC2=O", "DNXHEGUUPJUMQT-CBZIJGRNSA-N"},
        {"CC1(C)[C@H]2CC[C@]1(C)C(=O)C2=O", "VNQXSTWCDUXYEZ-QUBYGPBYSA-N"},
        {"O[C@H]1C[C@@H]2CC[C@H]1C2", "ZQTYQMYDIHMKQB-VQVTYTSYSA-N"},
        {"C/C=C/c1ccc2ccccc2c1", "VTBGENTZANWBTA-GORDUTHDSA-N"},
        {"C/C=C\\c1ccc2ccccc2c1", "VTBGENTZANWBTA-DJWKRKHSSA-N"},
    };
    for (const auto& [smiles, key] : cases) {
        SCOPED_TRACE(smiles);
        TSimpleMolecule mol;
        std::string problem;
        // Calls the reader directly with true as its third argument, where the readSmiles helper
        // passes false.
        ASSERT_TRUE(exchange::ReadSmiles(smiles, mol, true, &problem)) << problem;
        mol.DefineConn();
        EXPECT_EQ(geometry::MoleculeToInChIKey(mol, false), key);
    }
}

TEST_F(RunDatabaseTest, MoleculesLaidOutThroughTheDatabaseTakeTheirRecordsDrawing) {
    install(bytesOf(database_));
    const char* cases[] = {"C[C@]12CC[C@H]3[C@@H](CCc4cc(O)ccc34)[C@@H]1CCC2=O", "OCc1ccc2ccccc2c1"};
    for (const char* smiles : cases) {
        SCOPED_TRACE(smiles);
        TSimpleMolecule mol;
        readSmiles(smiles, mol);
        const TCleanInfoList& r = recordOf(smiles);
        // Done before the layout, so that a match with the record can only come from the layout
        // itself.
        scramble(mol);
        FineRedrawMolecule(mol);
        // Neighbour and ring data are brought up to date, because polycycleAtoms reads them.
        mol.DefineConn();
        mol.AllAboutCycles();
        expectSameShape(shapeOf(mol, polycycleAtoms(mol)), shapeOf(r.fTopo, allAtoms(r.fTopo)));
        // A stored drawing may itself hold atoms closer than half a bond, and the molecule cannot
        // do better inside its core. The limit is therefore the smaller of 0.5 and the record's
        // own value, with 1e-6 allowed for rounding.
        EXPECT_GT(closestApproach(mol), std::min(0.5, closestApproach(r.fTopo)) - 1e-6);
    }
}

// Crossing bond pairs and atom pairs closer than half a bond.
int drawingFaults(TSimpleMolecule& mol) {
    mol.DefineConn();
    const double half = mol.AverageBondLength() / 2;
    // Crossings and close atom pairs weigh the same, one each. The second loop starts above a, so
    // a pair is counted once.
    int faults = CountCrossings(mol, false, 0);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
        for (std::uint32_t b = a + 1; b <= mol.nAtoms(); ++b) faults += mol.interatomicDistance(a, b) < half ? 1 : 0;
    return faults;
}

// The records of camphor and adamantane crowd atoms that the built-in templates keep apart: those
// drawings are kept.
TEST_F(RunDatabaseTest, ADatabaseNeverMakesADrawingWorseThanTheBuiltInTemplates) {
    const char* cases[] = {"CC1(C)C2CCC1(C)C(=O)C2", "CC1(C)C2CCC1(C)C(=O)/C2=C/c1ccccc1", "C1C2CC3CC1CC(C2)C3",
                           "OCc1ccc2ccccc2c1", "S=C1NN=C(N1c2ccc(cc2)OC)Cn3nnc4c3cccc4"};
    for (const char* smiles : cases) {
        SCOPED_TRACE(smiles);
        TSimpleMolecule builtIn, withDatabase;
        readSmiles(smiles, builtIn);
        scramble(builtIn);
        // Copied after scrambling, so both layouts start from the same coordinates and differ only
        // in the templates they use.
        withDatabase.MoleculeCopy(&builtIn);
        ResetRedrawTemplates();
        FineRedrawMolecule(builtIn);
        install(bytesOf(database_));
        FineRedrawMolecule(withDatabase);
        EXPECT_LE(drawingFaults(withDatabase), drawingFaults(builtIn));
        // Removing the file and resetting gives the next molecule the built-in templates again for
        // its first layout.
        fs::remove(folder_ / kRedrawDatabaseFileName);
        ResetRedrawTemplates();
    }
}

TEST_F(RunDatabaseTest, AFragmentTheDatabaseCannotJoinIsLaidOutOtherwise) {
    install(bytesOf(database_));
    TSimpleMolecule mol;
    // The sulfur carries five methyl groups besides its three ring bonds, one more cut than an
    // atom can hold marks for, so the database cannot put this molecule together.
    readSmiles("CC1CCC2CCCC[S]2(C)(C)(C)(C)(C)C1", mol);
    scramble(mol);
    const std::uint32_t atoms = mol.nAtoms();
    ASSERT_NO_THROW(FineRedrawMolecule(mol));
    ASSERT_EQ(mol.nAtoms(), atoms);
    // A low limit, because eight neighbours crowd around the sulfur.
    EXPECT_GT(closestApproach(mol), 0.1);
}

// ---- the redraw itself ----

TEST_F(CleanDatabaseTest, RedrawKeepsTheMoleculeAndGivesItsCoreTheStoredDrawing) {
    TSimpleMolecule mol;
    readSmiles("CC1(C)C2CCC1(C)C(=O)C2", mol);
    TSimpleMolecule before;
    // Taken before scrambling, as the reference for elements and bonds. Coordinates are not
    // compared with it.
    before.MoleculeCopy(&mol);
    scramble(mol);
    database_.redrawMolecule(mol);
    ASSERT_EQ(mol.nAtoms(), before.nAtoms());
    ASSERT_EQ(mol.nBonds(), before.nBonds());
    // The redraw takes the molecule apart and joins it again, so equal elements and bonds at equal
    // numbers show that the original numbering was restored.
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
        EXPECT_EQ(mol.atoms().GetPeriodicPosition(a), before.atoms().GetPeriodicPosition(a));
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        EXPECT_EQ(mol.bonds().GetBondType(b), before.bonds().GetBondType(b));
        EXPECT_EQ(mol.bonds().GetAtomNumber(b, 1), before.bonds().GetAtomNumber(b, 1));
    }
    mol.DefineConn();
    mol.AllAboutCycles();
    // Camphor's core without its methyl groups and oxygen is the norbornane skeleton.
    const TCleanInfoList& r = recordOf("C1CC2CCC1C2");
    expectSameShape(shapeOf(mol, polycycleAtoms(mol)), shapeOf(r.fTopo, allAtoms(r.fTopo)));
    EXPECT_GT(closestApproach(mol), 0.3);
}

TEST_F(CleanDatabaseTest, JoinsSubstituentsAndRingSystemsAtTheirCuts) {
    struct Case {
        const char* name;
        const char* smiles;
    };
    // The two peeled cases have no record of their own. Taking an outer six-membered ring off the
    // first leaves naphthalene's skeleton, and taking a five-membered ring off the second leaves
    // the six-five pair filed for indole. In the last case the rings share a single atom, and no
    // such skeleton is filed.
    const Case cases[] = {
        {"one substituent", "CCCc1ccc2ccccc2c1"},
        {"two substituents at one ring atom", "CC1(CC)CC2CCC1C2"},
        {"two ring systems bonded directly", "c1ccc2cc(-c3ccc4ccccc4c3)ccc2c1"},
        {"two ring systems joined by a chain", "c1ccc2cc(CCc3ccc4ccccc4c3)ccc2c1"},
        {"a skeleton found after peeling a six-membered ring", "c1ccc2cc3ccccc3cc2c1"},
        {"a skeleton found after peeling a five-membered ring", "C1CC2CC3CCCC3CC2C1"},
        {"no stored skeleton", "CC1CCC2(CC1)CCCC2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimpleMolecule mol;
        readSmiles(c.smiles, mol);
        scramble(mol);
        const std::uint32_t atoms = mol.nAtoms();
        ASSERT_NO_THROW(database_.redrawMolecule(mol));
        ASSERT_EQ(mol.nAtoms(), atoms);
        mol.DefineConn();
        EXPECT_GT(closestApproach(mol), 0.3);
        // A part joined the wrong way round at its cut would tend to lie across its neighbour,
        // which the distance check alone can miss.
        EXPECT_EQ(CountCrossings(mol, false, 0), 0);
        // Rings drawn back on a peeled skeleton are as regular as the rest.
        mol.AllAboutCycles();
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
            if (mol.bonds().GetCyclic(b) >= 2) {
                EXPECT_NEAR(mol.BondLength(b), 1.0, 0.2) << "bond " << b;
            }
    }
}

TEST_F(CleanDatabaseTest, AMoleculeWithoutPolycycleTakesTheRuleLayout) {
    TSimpleMolecule mol;
    // A single ring with a chain: there is no fused system to look up, yet the result must still
    // come out at unit bond length.
    readSmiles("CCc1ccccc1", mol);
    scramble(mol);
    database_.redrawMolecule(mol);
    mol.DefineConn();
    EXPECT_NEAR(mol.AverageBondLength(), 1.0, 0.05);
    EXPECT_GT(closestApproach(mol), 0.5);
}

TEST_F(CleanDatabaseTest, CutsTheMarksCannotHoldAreRefusedBeforeAnythingIsJoined) {
    // A cut number is one byte and an atom holds four: a fifth cut at one atom, or a 256th cut,
    // would leave parts behind.
    std::string ring = "C1(C)";
    // The 258 atoms added here and the two written apart make a ring of 260, each with a methyl
    // group. That is 260 cuts, more than the 255 that one byte can number from 1.
    for (int k = 0; k < 258; ++k) ring += "C(C)";
    ring += "C1(C)";
    struct Case {
        const char* name;
        std::string smiles;
    };
    const Case cases[] = {
        {"five chain bonds at a ring-fusion atom", "C1CC2CCCC[S]2(C)(C)(C)(C)(C)C1"},
        {"260 cuts", ring},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimpleMolecule mol;
        readSmiles(c.smiles.c_str(), mol);
        scramble(mol);
        try {
            database_.redrawMolecule(mol);
            ADD_FAILURE() << "joined";
        } catch (const PartsDidNotJoin& e) {
            EXPECT_STREQ(e.what(), "Make molecule-bad algorithm");
        }
    }
}

// The parts the database cannot join again are the one failure the layout takes another way for:
// the molecule is drawn all the same, every atom of it.
TEST_F(RunDatabaseTest, PartsThatDoNotJoinAreLaidOutWithoutTheDatabase) {
    install(bytesOf(database_));
    // A ring of 260 atoms with a methyl at each: a cut for every methyl, more than the marks hold.
    std::string ring = "C1(C)";
    for (int k = 0; k < 258; ++k) ring += "C(C)";
    ring += "C1(C)";
    TEditedMolecule mol;
    readSmiles(ring.c_str(), mol);
    const std::uint32_t atoms = mol.nAtoms();
    scramble(mol);
    // Calls the layout step directly, where the same ring made redrawMolecule throw; here the
    // exception must not come out.
    LayoutFragment(mol, 0, 0);
    ASSERT_EQ(mol.nAtoms(), atoms);
    // Checked for each atom because std::min in closestApproach passes over a NaN distance, so one
    // bad coordinate could go unnoticed there.
    for (std::uint32_t a = 1; a <= atoms; ++a)
        EXPECT_TRUE(std::isfinite(mol.atoms().GetXCoor(a)) && std::isfinite(mol.atoms().GetYCoor(a))) << a;
    EXPECT_GT(closestApproach(mol), 0.3);
}

}  // namespace
}  // namespace geometry::layout
