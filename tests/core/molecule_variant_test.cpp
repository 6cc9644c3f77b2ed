#include "core/molecule.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "platform/errors.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::molecule;

// Little-endian fields appended in the order of the layout tables, so that fixtures are written
// from the tables and not by the code under test.
struct Bytes {
    std::vector<std::byte> data;
    Bytes& u8(std::uint32_t v) { return put(v, 1); }
    Bytes& u16(std::uint32_t v) { return put(v, 2); }
    Bytes& u32(std::uint32_t v) { return put(v, 4); }
    Bytes& f32(float v) { return put(std::bit_cast<std::uint32_t>(v), 4); }
    Bytes& zeros(std::size_t n) {
        data.insert(data.end(), n, std::byte{0});
        return *this;
    }
    Bytes& then(const Bytes& more) {
        data.insert(data.end(), more.data.begin(), more.data.end());
        return *this;
    }
    Bytes& put(std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) data.push_back(static_cast<std::byte>(v >> (8 * i)));
        return *this;
    }
};

// Atom words of a version-1033 record: bit 0 radical flag, bits 1-4 charge + 7, bits 5-7 valency,
// bits 10-14 isotope + 15 (0 gives 15), bit 15 attachment point.
constexpr std::uint32_t kCarbonWord = 7 << 1 | 4 << 5 | 15 << 10;
constexpr std::uint32_t kOxygenWord = 7 << 1 | 2 << 5 | 15 << 10;
// Bond word of bond 1-2 with type code 7 (what the record makes of type 7).
constexpr std::uint32_t kBond12Code7 = 1 | 2 << 10 | 7 << 20;

// C at the origin and O at (1.5, 0) joined by a bond of type 7 (double or aromatic), which the record
// alone turns into type 4; enumerators 1 and 2, weight 30.
std::unique_ptr<TSimpleMolecule> streamSample() {
    auto mol = molecule({{"C", 0, 0}, {"O", 1.5, 0}}, {{1, 2, 7}});
    mol->atoms().SetEnumerator(1, 1);
    mol->atoms().SetEnumerator(2, 2);
    mol->SetMolWeight(30.0f);
    return mol;
}

// The version-1033 record of a two-atom molecule without query data.
Bytes record1033(std::uint32_t word1, std::uint32_t word2, std::uint32_t bracketCount, std::uint32_t biradical) {
    Bytes b;
    b.u16(1033).zeros(27).f32(30.0f).zeros(5 * 4).u16(0).u16(0);  // key, weight, screens, keys, codes
    b.u16(2).u16(1).u8(0).u8(bracketCount).u8(biradical).u8(0);
    b.u16(word1).u16(0).u16(0).u8(6);
    b.u16(word2).u16(32000).u16(0).u8(8);
    b.u32(kBond12Code7);
    return b;
}

Bytes bracketEntry() { return Bytes().u8(1).u8(1).u16(2).u16(1).u16(0).u16(2).u16(0); }

Bytes streamFixture(std::int32_t L1, std::int32_t L2) {
    Bytes b = record1033(kCarbonWord, kOxygenWord, 0, 0);
    b.u32(static_cast<std::uint32_t>(L1)).u32(static_cast<std::uint32_t>(L2));
    b.u16(1).u16(2).u8(0).u8(0).u8(0).u8(7);  // enumerators, atom query bytes, bond query byte and type
    return b;
}

// The stream sample with a label on the oxygen, an attachment point and group number 9 on the
// carbon, a radical of 2 on the oxygen and one bracket from atom 1 to atom 2.
std::unique_ptr<TSimpleMolecule> variantSample() {
    auto mol = streamSample();
    mol->atoms().SetANum(2, "OMe");
    mol->atoms().SetRC(1, true);
    TSingleAtom carbon = mol->atoms().GetData(1);
    carbon.GroupID = 9;
    mol->atoms().PutData(1, carbon);
    mol->atoms().SetRadical(2, 2);
    TSingleBracket bracket{};
    TBracketArray::BracketZero(bracket);
    bracket.BTYPE = 1;
    bracket.UTYPE = 1;
    bracket.GroupNo = 2;
    bracket.BOND1[0] = 1;
    bracket.BOND2[0] = 2;
    mol->brackets().Append(&bracket, 1);
    return mol;
}

Bytes variantFixture() {
    Bytes b = record1033(kCarbonWord | 0x8000, kOxygenWord | 1, 1, 2).then(bracketEntry());
    b.u32(0).u32(0).u16(1).u16(2).u8(0).u8(0).u8(0).u8(7);
    b.u8(0).u8(3).u8('O').u8('M').u8('e');     // labels
    b.u16(9).u8(1).u16(0).u8(0);               // group numbers and RC flags
    b.u8(1).u8(2).u8(0).then(bracketEntry());  // bracket count, biradical atom, spare byte, brackets
    return b;
}

// A Variant around a version-1027 record, which keeps no query data and no brackets: one carbon
// whose atom list (given by the Variant) has listLength codes 7, 8, 9, ..., followed by group
// number 0x0102 and a bracket at atom 1.
Bytes oldVariant(std::uint32_t listLength) {
    Bytes b;
    b.u16(1027).u32(0).u32(0).f32(12.0f).u16(0);            // unique codes, weight, fragment codes
    b.u16(1).u16(0).u8(0);                                  // one atom, no bonds, chiral flag
    b.u16(7 << 1 | 4 << 5 | 31 << 10).u16(0).u16(0).u8(6);  // old atom word: isotope + 31
    b.u32(0).u32(0).u16(1).u8(0x08);                        // L1, L2, enumerator, query byte: list
    b.u8(0);                                                // no label
    b.u8(listLength);
    for (std::uint32_t k = 0; k < listLength; ++k) b.u8(7 + k);
    b.u16(0x0102).u8(0);
    b.u8(1).u8(0).u8(0).u8(1).u8(1).u16(1).u16(1).u16(0).u16(0).u16(0);
    return b;
}

std::int32_t saveStream(TSimpleMolecule& mol, std::vector<std::byte>& out, std::int32_t L1 = 0, std::int32_t L2 = 0) {
    platform::MemoryStream stream;
    const std::int32_t written = mol.SaveToStreamSpecialEx(stream, L1, L2);
    out.assign(stream.data().begin(), stream.data().end());
    return written;
}

std::int32_t loadStream(TSimpleMolecule& mol, const std::vector<std::byte>& bytes, std::int32_t& L1, std::int32_t& L2) {
    platform::MemoryStream stream(bytes);
    return mol.LoadFromStreamSpecialEx(stream, L1, L2);
}

// What the reader leaves must be what connections and formula give for the final atoms and bonds.
void expectConnectionsOfFinalFields(const TSimpleMolecule& read) {
    TSimpleMolecule fresh;
    fresh.MoleculeCopy(&read);
    fresh.DefineConn();
    fresh.DetermineFormula();
    for (std::uint32_t a = 1; a <= read.nAtoms(); ++a)
        EXPECT_EQ(read.atoms().GetCurrValence(a), fresh.atoms().GetCurrValence(a)) << "atom " << a;
    EXPECT_EQ(read.MolWeight(), fresh.MolWeight());
}

// ---- connection-matrix stream ----

TEST(ConnectionMatrixStream, WritesAndReadsTheLayoutByteForByte) {
    auto mol = streamSample();
    std::vector<std::byte> bytes;
    const Bytes expected = streamFixture(5, -1);
    EXPECT_EQ(saveStream(*mol, bytes, 5, -1), static_cast<std::int32_t>(expected.data.size()));
    EXPECT_EQ(bytes, expected.data);

    TSimpleMolecule read;
    std::int32_t L1 = 0, L2 = 0;
    EXPECT_EQ(loadStream(read, expected.data, L1, L2), static_cast<std::int32_t>(expected.data.size()));
    EXPECT_EQ(L1, 5);
    EXPECT_EQ(L2, -1);
    ASSERT_EQ(read.nAtoms(), 2u);
    EXPECT_EQ(read.atoms().GetEnumerator(2), 2);
    // The stream keeps type 7, which the record alone gives as 4; valences follow type 7.
    EXPECT_EQ(read.bonds().GetBondType(1), 7);
    EXPECT_EQ(read.atoms().GetNB(1), 1);
    EXPECT_EQ(read.atoms().GetCurrValence(1), TBondArray::GetValence(7));
    expectConnectionsOfFinalFields(read);

    TSimpleMolecule recordOnly;
    platform::MemoryStream stream(expected.data);
    ASSERT_GT(recordOnly.LoadFromStreamEx(stream, true, true), 0);
    EXPECT_EQ(recordOnly.bonds().GetBondType(1), 4);
}

TEST(ConnectionMatrixStream, AnEmptyMoleculeIsTheEmptyRecordAndTwoIntegers) {
    TSimpleMolecule empty;
    // Bonds without atoms write nothing per bond: the reader, seeing no atoms, would not read them.
    testing::addBond(empty, {1, 2});
    std::vector<std::byte> bytes;
    EXPECT_EQ(saveStream(empty, bytes, 3, 4), 10);
    EXPECT_EQ(bytes, Bytes().u16(0).u32(3).u32(4).data);

    auto mol = streamSample();
    bytes.push_back(std::byte{0x55});
    platform::MemoryStream stream(bytes);
    std::int32_t L1 = 0, L2 = 0;
    EXPECT_EQ(mol->LoadFromStreamSpecialEx(stream, L1, L2), 10);
    EXPECT_EQ(stream.position(), 10u);
    EXPECT_EQ(mol->nAtoms(), 0u);
    EXPECT_EQ(L2, 4);
}

TEST(ConnectionMatrixStream, StoredBondBytesOutsideTheirRangesAreReplaced) {
    struct Case {
        std::uint32_t special, type;
        int readSpecial, readType;
    };
    const Case cases[] = {{6, 11, 6, 11}, {7, 0, 0, 1}, {255, 12, 0, 1}, {3, 5, 3, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.special << " " << c.type);
        Bytes b = record1033(kCarbonWord, kOxygenWord, 0, 0);
        b.u32(0).u32(0).u16(1).u16(2).u8(0).u8(0).u8(c.special).u8(c.type);
        TSimpleMolecule read;
        std::int32_t L1, L2;
        ASSERT_GT(loadStream(read, b.data, L1, L2), 0);
        EXPECT_EQ(read.bonds().GetSpecial(1), c.readSpecial);
        EXPECT_EQ(read.bonds().GetBondType(1), c.readType);
    }
}

TEST(ConnectionMatrixStream, AnAtomTheTailMarksAsNoListKeepsNoListCodes) {
    // The record gives the oxygen an element list; the query byte after the record says it has none.
    Bytes b;
    b.u16(1033 | 0x8000).zeros(27).f32(0).zeros(20).u16(0).u16(0).u16(1).u16(0).u8(0).u8(0).u8(0).u8(0);
    b.u16(kOxygenWord).u16(0).u16(0).u8(8);
    b.u8(0x08).u8(2).u8(8).u8(16);
    b.u32(0).u32(0).u16(1).u8(0);
    TSimpleMolecule read;
    std::int32_t L1, L2;
    ASSERT_EQ(loadStream(read, b.data, L1, L2), static_cast<std::int32_t>(b.data.size()));
    EXPECT_EQ(read.atoms().GetSpecial(1), 0);
    EXPECT_EQ(read.atoms().GetData(1).AList[0], 0);
    EXPECT_GT(read.MolWeight(), 18.0f) << "water, not an atom list left out of the formula";
}

TEST(ConnectionMatrixStream, RefusesWhatNoMoleculeHolds) {
    // Two bonds joining the same atoms: the record reader stores them, the stream refuses them when it
    // builds the connections.
    Bytes twice;
    twice.u16(1033).zeros(27).f32(0).zeros(20).u16(0).u16(0).u16(2).u16(2).u8(0).u8(0).u8(0).u8(0);
    twice.u16(kCarbonWord).u16(0).u16(0).u8(6).u16(kCarbonWord).u16(1).u16(0).u8(6);
    twice.u32(1 | 2 << 10 | 1 << 20).u32(1 | 2 << 10 | 1 << 20);
    twice.u32(0).u32(0).u16(0).u16(0).u8(0).u8(0).u8(0).u8(1).u8(0).u8(1);
    TSimpleMolecule read;
    std::int32_t L1, L2;
    EXPECT_EQ(loadStream(read, twice.data, L1, L2), -7);
    EXPECT_EQ(read.nAtoms(), 0u);

    Bytes old = Bytes().u16(1023).zeros(40);
    EXPECT_THROW(loadStream(read, old.data, L1, L2), platform::EInOutError);
}

TEST(ConnectionMatrixStream, EveryTruncationFailsCleanly) {
    const Bytes whole = streamFixture(0, 0);
    for (std::size_t n = 0; n < whole.data.size(); ++n) {
        auto mol = streamSample();
        const std::vector<std::byte> cut(whole.data.begin(), whole.data.begin() + static_cast<std::ptrdiff_t>(n));
        std::int32_t L1 = 0, L2 = 0;
        EXPECT_LT(loadStream(*mol, cut, L1, L2), 0) << "cut after " << n << " bytes";
        EXPECT_EQ(mol->nAtoms(), 0u) << "cut after " << n << " bytes";
    }
    // Cut in the part after the record, the code names it.
    const std::vector<std::byte> cut(whole.data.begin(), whole.data.end() - 1);
    TSimpleMolecule mol;
    std::int32_t L1, L2;
    EXPECT_EQ(loadStream(mol, cut, L1, L2), TSimpleMolecule::kMatrixTailField);
}

TEST(ConnectionMatrixStream, PlainRecordFormRoundTrips) {
    auto mol = streamSample();
    platform::MemoryStream stream;
    const std::int32_t written = mol->SaveToStreamSpecial(stream, 7, 8);
    EXPECT_EQ(written, 15 + 2 * 7 + 4 + 8 + 3 * 2 + 2);
    stream.seek(0);
    TSimpleMolecule read;
    std::int32_t L1 = 0, L2 = 0;
    EXPECT_EQ(read.LoadFromStreamSpecial(stream, L1, L2), written);
    EXPECT_EQ(L1, 7);
    EXPECT_EQ(read.bonds().GetBondType(1), 7);
    EXPECT_EQ(read.atoms().GetEnumerator(2), 2);
    expectConnectionsOfFinalFields(read);
}

// ---- structure Variant ----

TEST(StructureVariant, WritesAndReadsTheLayoutByteForByte) {
    auto mol = variantSample();
    const Bytes expected = variantFixture();
    EXPECT_EQ(mol->MoleculeToVariant(), expected.data);

    TSimpleMolecule read;
    read.VariantToMolecule(expected.data);
    ASSERT_EQ(read.nAtoms(), 2u);
    EXPECT_EQ(read.atoms().GetANum(2), "OMe");
    EXPECT_TRUE(read.atoms().GetRC(1));
    EXPECT_EQ(read.atoms().GetData(1).GroupID, 9);
    EXPECT_EQ(read.atoms().GetRadical(2), 2);
    EXPECT_EQ(read.bonds().GetBondType(1), 7);
    ASSERT_EQ(read.brackets().MaxIndex(), 1u);
    EXPECT_EQ(read.brackets().GetData(1).BOND2[0], 2);
    expectConnectionsOfFinalFields(read);
}

TEST(StructureVariant, LabelsAndListsTravelInTheVariantOnly) {
    auto mol = molecule({{"C", 0, 0}, {"N", 1, 0}}, {{1, 2}});
    mol->atoms().SetANum(1, "0123456789");
    TSingleAtom listed = mol->atoms().GetData(2);
    listed.Special = 0x10;  // NOT list
    for (int k = 0; k < 30; ++k) listed.AList[k] = static_cast<std::uint8_t>(k + 1);
    mol->atoms().PutData(2, listed);

    TSimpleMolecule read;
    read.VariantToMolecule(mol->MoleculeToVariant());
    EXPECT_EQ(read.atoms().GetANum(1), "0123456789");
    const TSingleAtom back = read.atoms().GetData(2);
    EXPECT_EQ(back.Special, 0x10);
    for (int k = 0; k < 30; ++k) EXPECT_EQ(back.AList[k], k + 1);

    std::vector<std::byte> stream;
    ASSERT_GT(saveStream(*mol, stream), 0);
    std::int32_t L1, L2;
    ASSERT_GT(loadStream(read, stream, L1, L2), 0);
    EXPECT_EQ(read.atoms().GetANum(1), "");
}

TEST(StructureVariant, KeepsQueryListsAndBracketsThatAnOldRecordLacks) {
    TSimpleMolecule read;
    read.VariantToMolecule(oldVariant(3).data);
    EXPECT_EQ(read.DataVersion(), 1027);
    const TSingleAtom atom = read.atoms().GetData(1);
    EXPECT_EQ(atom.Special, 0x08);
    EXPECT_EQ(atom.AList[0], 7);
    EXPECT_EQ(atom.AList[2], 9);
    EXPECT_EQ(atom.AList[3], 0);
    EXPECT_EQ(atom.GroupID, 0x0102);
    EXPECT_EQ(read.brackets().MaxIndex(), 1u);
}

TEST(StructureVariant, AListLongerThanThirtyCodesKeepsThirtyAndStaysInStep) {
    TSimpleMolecule read;
    read.VariantToMolecule(oldVariant(35).data);
    const TSingleAtom atom = read.atoms().GetData(1);
    EXPECT_EQ(atom.AList[29], 7 + 29);
    EXPECT_EQ(atom.GroupID, 0x0102) << "the fields after the list are read from their place";
    EXPECT_EQ(read.brackets().MaxIndex(), 1u);
}

TEST(StructureVariant, NoBracketsInTheTailKeepThoseOfTheRecord) {
    std::vector<std::byte> bytes = variantSample()->MoleculeToVariant();
    bytes.resize(bytes.size() - 12);         // the tail's bracket entry
    bytes[bytes.size() - 3] = std::byte{0};  // its bracket count
    TSimpleMolecule read;
    read.VariantToMolecule(bytes);
    ASSERT_EQ(read.brackets().MaxIndex(), 1u);
    EXPECT_EQ(read.brackets().GetData(1).GroupNo, 2);
}

TEST(StructureVariant, EmptyBytesEmptyTheMolecule) {
    auto mol = variantSample();
    mol->VariantToMolecule({});
    EXPECT_EQ(mol->nAtoms(), 0u);
    EXPECT_EQ(mol->brackets().MaxIndex(), 0u);
    // An empty molecule's Variant reads back as one.
    TSimpleMolecule empty;
    const std::vector<std::byte> bytes = empty.MoleculeToVariant();
    EXPECT_EQ(bytes, Bytes().u16(0).u32(0).u32(0).u8(0).u8(0).u8(0).data);
    auto other = variantSample();
    other->VariantToMolecule(bytes);
    EXPECT_EQ(other->nAtoms(), 0u);
}

TEST(StructureVariant, RefusesBracketsNamingMissingAtoms) {
    Bytes bytes = variantFixture();
    bytes.data[bytes.data.size() - 4] = std::byte{3};  // BOND2[0] of the tail's bracket
    auto mol = variantSample();
    EXPECT_THROW(mol->VariantToMolecule(bytes.data), platform::ParseError);
    EXPECT_EQ(mol->nAtoms(), 0u);
}

TEST(StructureVariant, EveryTruncationFailsCleanly) {
    auto query = molecule({{"C", 0, 0}, {"N", 1, 0}, {"O", 2, 1}}, {{1, 2, 5}, {2, 3, 8}});
    query->atoms().SetANum(1, "R");
    TSingleAtom listed = query->atoms().GetData(3);
    listed.Special = 0x08;
    listed.AList[0] = 8;
    listed.AList[1] = 16;
    query->atoms().PutData(3, listed);
    const std::vector<std::vector<std::byte>> wholes = {query->MoleculeToVariant(), variantFixture().data, oldVariant(35).data};
    for (const std::vector<std::byte>& whole : wholes)
        for (std::size_t n = 1; n < whole.size(); ++n) {
            auto mol = variantSample();
            const std::vector<std::byte> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_THROW(mol->VariantToMolecule(cut), platform::ParseError) << "cut after " << n << " bytes";
            EXPECT_EQ(mol->nAtoms(), 0u) << "cut after " << n << " bytes";
        }
}

}  // namespace
}  // namespace core
