/*
 * Checks how a molecule is saved to and loaded from its full binary stream, in both directions and
 * against bytes written by hand. The layout is a 6-byte header, 120 bytes per atom, 16 per bond
 * and a 24-byte tail. fixtureStream and fillFixture describe the same molecule, one as bytes and
 * one as records, so a change to either needs the same change in the other. The helpers saved and
 * load wrap the two stream calls, and expectSameRecords compares the results in memory. Later
 * tests alter or shorten the fixture bytes and expect either a defined value or a refusal that
 * leaves the molecule empty.
 */
#include "core/molecule.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/errors.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

// Little-endian values placed at the offsets of the layout tables, so that fixtures are written
// from the tables and not by the code under test.
struct Bytes {
    std::vector<std::uint8_t> data;
    // The buffer starts as zeros, so a field the fixture does not put is expected to be zero in
    // the stream.
    explicit Bytes(std::size_t size) : data(size, 0) {}
    void put(std::size_t offset, std::uint64_t value, int size) {
        // The lowest byte goes first: 1033 is 0x0409 and is stored as 09 04. at() throws if an
        // offset lies past the buffer, so a wrong offset cannot quietly enlarge the fixture.
        for (int i = 0; i < size; ++i) data.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
    void single(std::size_t offset, float value) { put(offset, std::bit_cast<std::uint32_t>(value), 4); }
};

std::vector<std::byte> asBytes(const std::vector<std::uint8_t>& data) {
    std::vector<std::byte> out(data.size());
    std::memcpy(out.data(), data.data(), data.size());
    return out;
}

constexpr std::size_t kAtomAt = 6, kAtomSize = 120, kBondSize = 16;

// Two atoms and one bond with something in every stored field, and the stream they make.
// Atom 2 is an oxygen with a label, a colour, an atom list and a group number; the bond is a
// double bond with stereo, query and enumerator fields.
Bytes fixtureStream(float offsetX = 0, float offsetY = 0, float scale = 1) {
    // 6 + 2 * 120 + 16 + 24 = 286 bytes. The header put first holds the atom count, the bond count
    // and a fixed 1033, in two bytes each.
    Bytes b(6 + 2 * kAtomSize + kBondSize + 24);
    b.put(0, 2, 2);
    b.put(2, 1, 2);
    b.put(4, 1033, 2);
    // atom 1: carbon at the origin, neighbour 2
    std::size_t a = kAtomAt;
    b.put(a + 0, 6, 1);
    b.put(a + 1, 4, 1);
    b.put(a + 17, 1, 1);
    b.put(a + 18, 2, 1);
    // The neighbour table starts at offset 20 and has room for 20 two-byte numbers, so it ends
    // just before offset 60. How many of them count is given by the byte at offset 17.
    b.put(a + 20, 2, 2);
    b.put(a + 62, 1, 2);
    b.put(a + 80, 0xFFFFFFFF, 4);
    b.put(a + 84, 0xFFFFFFFF, 4);
    // atom 2: O-, isotope +2, at (1.5, -2.0, 0.25), radical 1, neighbour 1, atom list 8 7
    a = kAtomAt + kAtomSize;
    b.put(a + 0, 8, 1);
    b.put(a + 1, 2, 1);
    // A charge of -1 in a single signed byte.
    b.put(a + 2, 0xFF, 1);
    b.put(a + 3, 2, 1);
    // Coordinates are stored as 4-byte singles although the record holds doubles. The values used
    // here are exact in both, so they survive a comparison of whole records.
    b.single(a + 4, 1.5f);
    b.single(a + 8, -2.0f);
    b.single(a + 12, 0.25f);
    b.put(a + 16, 1, 1);
    b.put(a + 17, 1, 1);
    b.put(a + 18, 2, 1);
    b.put(a + 19, 0x08, 1);
    b.put(a + 20, 1, 2);
    b.put(a + 60, 2, 1);
    b.put(a + 62, 7, 2);
    b.put(a + 64, 3, 2);
    // The label is stored as a length byte followed by its characters: 3, then O, M, e.
    b.put(a + 66, 3, 1);
    b.put(a + 67, 'O', 1);
    b.put(a + 68, 'M', 1);
    b.put(a + 69, 'e', 1);
    b.put(a + 80, 0x00FF0000, 4);
    b.put(a + 84, 0xFFFFFFFF, 4);
    // The atom list takes one byte per code from offset 88. Its 30 places end at 118, where the
    // group number begins.
    b.put(a + 88, 8, 1);
    b.put(a + 89, 7, 1);
    b.put(a + 118, 5, 2);
    // bond 1: 1=2, stereo 1, query topology 3, enumerator 1, colour not set
    const std::size_t bond = kAtomAt + 2 * kAtomSize;
    b.put(bond + 0, 2, 1);
    b.put(bond + 2, 1, 2);
    b.put(bond + 4, 2, 2);
    b.put(bond + 7, 1, 1);
    b.put(bond + 8, 3, 1);
    b.put(bond + 10, 1, 2);
    b.put(bond + 12, 0xFFFFFFFF, 4);
    const std::size_t tail = bond + kBondSize;
    // Stored as two's complement, so -5 becomes FB FF FF FF.
    b.put(tail + 0, static_cast<std::uint32_t>(-5), 4);
    b.put(tail + 4, 123456, 4);
    b.single(tail + 8, 44.0f);
    b.single(tail + 12, offsetX);
    b.single(tail + 16, offsetY);
    // The scale must be 1 and the offsets 0 for coordinates to come back as stored, hence the
    // default arguments.
    b.single(tail + 20, scale);
    return b;
}

// The molecule the fixture stream describes.
void fillFixture(TSimpleMolecule& mol) {
    mol.MoleculeZero();
    TSingleAtom carbon{};
    // AtomZero already gives a carbon of valency 4 with its colours unset, so just the fields that
    // differ are assigned. The neighbour fields are filled by hand because they must match the
    // bytes of the fixture; CurrValence is 2 for the one double bond.
    TAtomArray::AtomZero(carbon);
    carbon.NB = 1;
    carbon.CurrValence = 2;
    carbon.AC[0] = 2;
    carbon.AEnumerator = 1;
    TSingleAtom oxygen{};
    TAtomArray::AtomZero(oxygen);
    oxygen.NA = 8;
    oxygen.NV = 2;
    oxygen.NC = -1;
    oxygen.IZ = 2;
    oxygen.RX = 1.5;
    oxygen.RY = -2.0;
    oxygen.RZ = 0.25;
    oxygen.RL = 1;
    oxygen.NB = 1;
    oxygen.CurrValence = 2;
    oxygen.Special = 0x08;
    oxygen.AC[0] = 1;
    oxygen.AStereo = 2;
    oxygen.AEnumerator = 7;
    oxygen.FragIndex = 3;
    setAtomLabel(oxygen, "OMe");
    oxygen.AFColor = 0x00FF0000;
    oxygen.AList[0] = 8;
    oxygen.AList[1] = 7;
    oxygen.GroupID = 5;
    mol.atoms().Append(&carbon, 1);
    mol.atoms().Append(&oxygen, 1);
    TSingleBond bond = TBondArray::bondBetween(1, 2, chem::kDoubleBond);
    bond.BStereo = 1;
    bond.Special = 3;
    bond.BEnumerator = 1;
    mol.bonds().Append(&bond, 1);
    mol.SetUnC1(-5);
    mol.SetUnC2(123456);
    mol.SetMolWeight(44.0f);
}

std::vector<std::byte> saved(const TSimpleMolecule& mol) {
    platform::MemoryStream out;
    const std::int32_t written = mol.SaveAllToStream(out);
    // The returned count has to match what really reached the stream, and this is checked on every
    // save made through this helper.
    EXPECT_EQ(written, static_cast<std::int32_t>(out.size()));
    return {out.data().begin(), out.data().end()};
}

// Returns the number of bytes read, or 0 when the stream was refused.
std::int32_t load(TSimpleMolecule& mol, const std::vector<std::byte>& bytes) {
    platform::MemoryStream in(bytes);
    return mol.LoadAllFromStream(in);
}

// Whole records compared byte for byte; iDummy (the last 4 bytes of an atom) is not stored.
void expectSameRecords(const TSimpleMolecule& expected, const TSimpleMolecule& actual) {
    // A failed ASSERT leaves this helper but not the test that called it. It keeps the loops below
    // from reading records that one of the molecules does not have.
    ASSERT_EQ(expected.nAtoms(), actual.nAtoms());
    ASSERT_EQ(expected.nBonds(), actual.nBonds());
    for (std::uint32_t a = 1; a <= expected.nAtoms(); ++a)
        EXPECT_EQ(std::memcmp(expected.atoms().GetItemPtr(a), actual.atoms().GetItemPtr(a), offsetof(TSingleAtom, iDummy)), 0)
            << "atom " << a;
    for (std::uint32_t b = 1; b <= expected.nBonds(); ++b)
        EXPECT_EQ(std::memcmp(expected.bonds().GetItemPtr(b), actual.bonds().GetItemPtr(b), sizeof(TSingleBond)), 0)
            << "bond " << b;
}

// Saving and loading are each compared with the hand-written bytes. A plain round trip would also
// pass if both sides shared the same wrong offset.
TEST(FullStream, WritesAndReadsTheLayoutByteForByte) {
    TSimpleMolecule mol;
    fillFixture(mol);
    const Bytes expected = fixtureStream();
    EXPECT_EQ(saved(mol), asBytes(expected.data));

    TSimpleMolecule read;
    EXPECT_EQ(load(read, asBytes(expected.data)), static_cast<std::int32_t>(expected.data.size()));
    expectSameRecords(mol, read);
    EXPECT_EQ(read.UnC1(), -5);
    EXPECT_EQ(read.UnC2(), 123456);
    EXPECT_EQ(read.MolWeight(), 44.0f);
    EXPECT_EQ(read.atoms().GetANum(2), "OMe");
}

TEST(FullStream, AnEmptyMoleculeIsThirtyBytes) {
    TSimpleMolecule empty;
    Bytes expected(30);
    // With no atoms or bonds the tail follows the header directly, so the scale stands at 6 + 20 =
    // 26 and is still written as 1.
    expected.put(4, 1033, 2);
    expected.single(26, 1.0f);
    EXPECT_EQ(saved(empty), asBytes(expected.data));

    TSimpleMolecule mol;
    fillFixture(mol);
    // Loading an empty stream into a filled molecule succeeds and clears it. The result of 30 sets
    // this apart from a refusal, which returns 0.
    EXPECT_EQ(load(mol, asBytes(expected.data)), 30);
    EXPECT_EQ(mol.nAtoms(), 0u);
    EXPECT_EQ(mol.nBonds(), 0u);
}

TEST(FullStream, FullLabelsListsAndNeighbourTablesComeBackUnchanged) {
    // A centre with the 20 neighbours an atom record can list, labels of 10 characters and
    // lists of 30 codes.
    std::vector<testing::AtomSpec> atoms{{"C", 0, 0}};
    std::vector<testing::BondSpec> bonds;
    for (int i = 1; i <= kMaxAtomNeighbours; ++i) {
        // The neighbours lie on a circle 0.3 radians apart; the twentieth is at 6 radians, short
        // of a full turn, so no two share a place.
        atoms.push_back({"N", std::cos(i * 0.3) * 30, std::sin(i * 0.3) * 30});
        bonds.push_back({1, static_cast<std::uint16_t>(i + 1), static_cast<std::uint8_t>(i % 3 + 1)});
    }
    auto mol = testing::molecule(atoms, bonds);
    ASSERT_EQ(mol->atoms().GetNB(1), kMaxAtomNeighbours);
    for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
        TSingleAtom atom = mol->atoms().GetData(a);
        // Coordinates that a Single holds exactly.
        atom.RX = static_cast<float>(atom.RX);
        atom.RY = static_cast<float>(atom.RY);
        // The numbers run from 10001 to 10021, so \"Label\" plus five digits fills all ten
        // characters.
        setAtomLabel(atom, "Label" + std::to_string(10000 + a));
        // The codes run from 2 to 21 + 29 + 1 = 51, so all 30 places are nonzero and fit in a
        // byte.
        for (int k = 0; k < 30; ++k) atom.AList[k] = static_cast<std::uint8_t>(a + k + 1);
        // A value that must not reach the stream: the atom read back has 0 here.
        atom.iDummy = 77;
        mol->atoms().PutData(a, atom);
    }
    TSimpleMolecule read;
    const std::vector<std::byte> bytes = saved(*mol);
    EXPECT_EQ(bytes.size(), 6 + 21 * kAtomSize + 20 * kBondSize + 24);
    EXPECT_EQ(load(read, bytes), static_cast<std::int32_t>(bytes.size()));
    expectSameRecords(*mol, read);
    EXPECT_EQ(read.atoms().GetANum(2), "Label10002");
    EXPECT_EQ(read.atoms().GetData(2).iDummy, 0);
}

TEST(FullStream, ConsecutiveStreamsReadOneAfterTheOther) {
    TSimpleMolecule first, second;
    fillFixture(first);
    testing::build(second, {{"S", 0, 0}}, {});
    platform::MemoryStream stream;
    first.SaveAllToStream(stream);
    second.SaveAllToStream(stream);
    // Writing leaves the position at the end, so it has to go back before the first load. Each
    // load must stop right after its own tail, or the second molecule would start at the wrong
    // byte.
    stream.seek(0);
    TSimpleMolecule read;
    EXPECT_EQ(read.LoadAllFromStream(stream), static_cast<std::int32_t>(fixtureStream().data.size()));
    EXPECT_EQ(read.nAtoms(), 2u);
    // One atom and no bonds make 150 bytes. The same object is loaded again, so its earlier two
    // atoms must be replaced and not added to.
    EXPECT_EQ(read.LoadAllFromStream(stream), 6 + 120 + 24);
    EXPECT_EQ(read.atoms().GetPeriodicPosition(1), 16);
    EXPECT_EQ(stream.remaining(), 0u);
}

TEST(FullStream, ACoordinateThatIsNotANumberIsWrittenAndReadAsZero) {
    TSimpleMolecule mol;
    fillFixture(mol);
    mol.atoms().SetXCoor(2, std::numeric_limits<double>::quiet_NaN());
    mol.atoms().SetYCoor(2, 1e300);  // past the Single range: held to its largest value
    const std::vector<std::byte> bytes = saved(mol);
    float x, y;
    std::memcpy(&x, bytes.data() + kAtomAt + kAtomSize + 4, 4);
    std::memcpy(&y, bytes.data() + kAtomAt + kAtomSize + 8, 4);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, std::numeric_limits<float>::max());

    // The NaN is put into the bytes directly, because saving would already have turned it into 0
    // and the loading side would go untested.
    Bytes stored = fixtureStream();
    stored.single(kAtomAt + kAtomSize + 8, std::numeric_limits<float>::quiet_NaN());
    TSimpleMolecule read;
    ASSERT_GT(load(read, asBytes(stored.data)), 0);
    EXPECT_EQ(read.atoms().GetYCoor(2), 0.0);
}

TEST(FullStream, TrailingOffsetAndScaleMoveTheAtoms) {
    // The scale is applied before the offset: x = 0.5 * 10 + 1 = 6 and y = 0.5 * 10 + 2 = 7.
    // Adding first would give 15 and 25. Atom 1 at the origin ends up at the offset itself.
    Bytes stored = fixtureStream(1.0f, 2.0f, 10.0f);
    stored.single(kAtomAt + kAtomSize + 4, 0.5f);
    stored.single(kAtomAt + kAtomSize + 8, 0.5f);
    TSimpleMolecule read;
    ASSERT_GT(load(read, asBytes(stored.data)), 0);
    EXPECT_EQ(read.atoms().GetXCoor(2), 6.0);
    EXPECT_EQ(read.atoms().GetYCoor(2), 7.0);
    EXPECT_EQ(read.atoms().GetXCoor(1), 1.0);
    EXPECT_EQ(read.atoms().GetYCoor(1), 2.0);
}

TEST(FullStream, RefusesNeighboursAndBondEndsOutsideTheMolecule) {
    const std::size_t atom1 = kAtomAt, bond = kAtomAt + 2 * kAtomSize;
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
        int size;
        const char* says;
    };
    // Each row overwrites one field of a good stream. The fixture has two atoms, so 3 is the first
    // number out of range and 0 is invalid because atoms count from 1. In the last row 65535 atoms
    // would need over seven million bytes, against the 286 present.
    const Case cases[] = {
        {"more than 20 neighbours", atom1 + 17, 21, 1, "21 neighbours"},
        {"a listed neighbour past the atoms", atom1 + 20, 3, 2, "neighbour 3"},
        {"a listed neighbour 0", atom1 + 20, 0, 2, "neighbour 0"},
        {"a bond from atom 0", bond + 2, 0, 2, "names atom 0"},
        {"a bond to an atom past the count", bond + 4, 3, 2, "names atom 3"},
        {"counts the data cannot hold", 0, 65535, 2, "the data is shorter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stored = fixtureStream();
        stored.put(c.offset, c.value, c.size);
        TSimpleMolecule mol;
        // The molecule is filled first, so that the zero counts below show that a refused load
        // empties it and does not keep the old contents.
        fillFixture(mol);
        EXPECT_EQ(load(mol, asBytes(stored.data)), 0);
        EXPECT_EQ(mol.nAtoms(), 0u);
        EXPECT_EQ(mol.nBonds(), 0u);
        EXPECT_NE(mol.GetLastError().find(c.says), std::string::npos) << mol.GetLastError();
    }
}

TEST(FullStream, StaleEntriesPastTheNeighbourCountAreKept) {
    // Tables of deleted atoms may leave numbers behind the count; nothing reads them.
    Bytes stored = fixtureStream();
    // This is the sixth table entry, index 5, while the atom's neighbour count is 1. The number
    // 999 would be refused inside the count but must come back unchanged behind it.
    stored.put(kAtomAt + 20 + 2 * 5, 999, 2);
    TSimpleMolecule read;
    ASSERT_GT(load(read, asBytes(stored.data)), 0);
    EXPECT_EQ(read.atoms().GetAC(1, 6), 999);
}

TEST(FullStream, EveryTruncationFailsCleanly) {
    const std::vector<std::byte> whole = asBytes(fixtureStream().data);
    // Cuts at every length from 0 to 285 bytes, so the data ends once inside every field, the tail
    // included. A missing tail also fails the load, even though all atoms and bonds are there.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        TSimpleMolecule mol;
        fillFixture(mol);
        const std::vector<std::byte> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(load(mol, cut), 0) << "cut after " << n << " bytes";
        EXPECT_EQ(mol.nAtoms(), 0u) << "cut after " << n << " bytes";
        EXPECT_EQ(mol.nBonds(), 0u) << "cut after " << n << " bytes";
    }
}

TEST(FullStream, RefusesMoleculesItsCountsCannotNumber) {
    TSimpleMolecule mol;
    // One more than a two-byte count can hold. The size check at the end shows that the error
    // comes before anything is written, so no partial stream is left behind.
    mol.atoms().ReDim(65536);
    platform::MemoryStream out;
    EXPECT_THROW(mol.SaveAllToStream(out), platform::EInOutError);
    EXPECT_EQ(out.size(), 0u);
}

TEST(AtomDiskRecord, AShortReadLeavesTheRecordAlone) {
    TSingleAtom atom{};
    TAtomArray::AtomZero(atom);
    atom.NA = 17;
    platform::MemoryStream written;
    EXPECT_EQ(TSimpleMolecule::WriteAtomDiskRecord(written, atom), 120);
    std::vector<std::byte> bytes(written.data().begin(), written.data().end());
    bytes.pop_back();
    platform::MemoryStream shortStream(bytes);
    TSingleAtom target{};
    TAtomArray::AtomZero(target);
    // The result is the number of bytes found, 119 of 120, and the caller has to compare it with
    // the record size. The target keeps the 6 set by AtomZero and takes nothing from the chlorine
    // that was cut short.
    EXPECT_EQ(TSimpleMolecule::ReadAtomDiskRecord(shortStream, target), 119);
    EXPECT_EQ(target.NA, 6);
}

}  // namespace
}  // namespace core
