/*
 * Checks the binary molecule record against bytes assembled by hand, so that writer and readers
 * cannot agree on a shared mistake. One drawn molecule and its golden record feed most tests: the
 * writer must reproduce the bytes, and four reader entry points run through one table must take
 * the same bytes back. A read returns the length it consumed, or a negative code naming the field
 * that failed, and a failed read leaves no atoms behind. Other tests cover records in sequence,
 * limits the writer refuses, and the separate topology output.
 */
#include "core/molecule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/string_list.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "tests/core/record_bytes.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::addAtom;
using testing::atomWord1031;
using testing::bondWord;
using testing::RecordBytes;

// Nitroso anion drawn from (0, 0) to (3, -1.5): 1 C, 2 N (radical, stereo 2), 3 O- with isotope +2;
// bonds 1-2 single, 2-3 double with cyclic value 5; chiral flag 1, unique codes 77 and -1.
std::unique_ptr<TSimpleMolecule> drawnMolecule() {
    auto mol = testing::molecule({{"C", 0, 0}, {"N", 1.5, 0}, {"O", 3, -1.5}}, {{1, 2, 1}, {2, 3, 2}});
    // The record has room for a flag only, so this 2 is written as 1 and comes back as 1.
    mol->atoms().SetRadical(2, 2);
    mol->atoms().SetStereo(2, 2);
    mol->atoms().SetCharge(3, -1);
    mol->atoms().SetIzotopDifference(3, 2);
    mol->bonds().SetCyclic(2, 5);
    mol->bonds().SetStereo(2, 1);
    mol->SetChiral(1);
    mol->SetUnC1(77);
    mol->SetUnC2(-1);
    return mol;
}

// The record of drawnMolecule, by hand; carbonPrefix atoms at the start leave out their code byte.
RecordBytes goldenRecord(unsigned carbonPrefix = 0) {
    // Each in() names the error code for the bytes that follow it, which is what a reader must
    // return when the data ends there. The header takes 2 + 2 + 1 + 2 + 4 + 4 = 15 bytes: atom
    // count, bond count, chiral flag, carbon prefix, then the two unique codes.
    RecordBytes r;
    r.in(-1).u16(3).in(-2).u16(2).in(-3).u8(1).in(-4).u16(carbonPrefix).in(-9).i32(77).in(-10).i32(-1);
    const auto atom = [&](unsigned number, std::uint16_t word, int x, int y, unsigned code) {
        r.in(-5).u16(word).i16(x).i16(y);
        // Atoms are numbered from 1, so with a prefix of 2 only atom 3 gets a code byte. The atom
        // word and coordinates are written for prefix atoms too.
        if (number > carbonPrefix) r.in(-6).u8(code);
    };
    // 32000 / 3 per unit: 1.5 -> 16000, -1.5 -> -16000.
    atom(1, atomWord1031(0, 7, 4, 0, 31), 0, 0, 6);
    atom(2, atomWord1031(1, 7, 3, 2, 31), 16000, 0, 7);
    // Charge and isotope are stored with an offset to stay unsigned: -1 + 7 = 6 and 2 + 31 = 33.
    // Neutral atoms therefore show 7 and 31, not 0.
    atom(3, atomWord1031(0, 6, 2, 0, 33), 32000, -16000, 8);
    r.in(-7).u32(bondWord(1, 2, 1, 0, 0)).u32(bondWord(2, 3, 2, 1, 5));
    return r;
}

// Leaving connect off keeps the connection table out of the result, so a refusal seen this way
// comes from reading the bonds themselves.
std::int32_t readFile(TSimpleMolecule& mol, std::span<const std::byte> data, bool connect = false) {
    platform::MemoryStream in(data);
    return mol.LoadFromFile(in, nullptr, true, connect);
}

// Gives the readers one signature despite their different arguments. Each wrapper opens its own
// stream over the bytes, so every read starts at offset 0.
struct Reader {
    const char* name;
    std::function<std::int32_t(TSimpleMolecule&, std::span<const std::byte>)> read;
};
// The entries do not pass the same flags: two of them ask for no connection table. Tests that loop
// over this list can check only results that hold either way, such as counts, atom fields and
// return codes.
const std::vector<Reader>& readers() {
    static const std::vector<Reader> all = {
        {"LoadFromStream",
         [](TSimpleMolecule& mol, std::span<const std::byte> data) {
             platform::MemoryStream in(data);
             return mol.LoadFromStream(in, true, true);
         }},
        {"LoadFromFile", [](TSimpleMolecule& mol, std::span<const std::byte> data) { return readFile(mol, data); }},
        {"LoadFromFile with read-ahead",
         [](TSimpleMolecule& mol, std::span<const std::byte> data) {
             platform::MemoryStream in(data);
             TReadAheadBuffer buffer;
             return mol.LoadFromFile(in, &buffer, false, false);
         }},
        {"LoadFromShareFile",
         [](TSimpleMolecule& mol, std::span<const std::byte> data) {
             platform::MemoryStream in(data);
             return mol.LoadFromShareFile(in, true, true);
         }},
    };
    return all;
}

std::vector<std::byte> recordOf(TSimpleMolecule& mol) {
    std::vector<std::byte> record;
    const std::int32_t length = mol.CreateMolecularRecord(record);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void.
    EXPECT_EQ(length, static_cast<std::int32_t>(record.size()));
    return record;
}

TEST(PlainRecord, WriterAndReadersAgreeWithTheHandWrittenRecord) {
    const std::vector<std::byte> golden = goldenRecord().bytes;
    ASSERT_EQ(golden.size(), 44u);  // 15 + 3 x 7 + 2 x 4
    auto mol = drawnMolecule();
    EXPECT_EQ(recordOf(*mol), golden);
    platform::MemoryStream stream;
    EXPECT_EQ(mol->SaveToStream(stream), 44);
    EXPECT_TRUE(mol->SaveToFile(stream));
    // Both savers append the bare record, with no length or separator: 44 + 44 = 88.
    EXPECT_EQ(stream.size(), 88u);

    for (const Reader& reader : readers()) {
        SCOPED_TRACE(reader.name);
        TSimpleMolecule back;
        ASSERT_EQ(reader.read(back, golden), 44);
        // The counts must hold before going on, since the lines below index atom 3 and bond 2.
        ASSERT_EQ(back.nAtoms(), 3u);
        ASSERT_EQ(back.nBonds(), 2u);
        const TSingleAtom n = back.atoms().GetData(2), o = back.atoms().GetData(3);
        EXPECT_EQ(+n.NA, 7);
        EXPECT_EQ(+n.RL, 1);  // the plain record keeps the radical flag only
        EXPECT_EQ(+n.AStereo, 2);
        EXPECT_EQ(+n.NV, 3);
        EXPECT_EQ(+o.NC, -1);
        EXPECT_EQ(+o.IZ, 2);
        // Reading divides by 2000: 32000 gives 16 and -16000 gives -8. The drawing's original size
        // is not restored, but its proportions are, as 16 : -8 equals 3 : -1.5.
        EXPECT_DOUBLE_EQ(+o.RX, 16.0);
        EXPECT_DOUBLE_EQ(+o.RY, -8.0);
        EXPECT_EQ(back.bonds().GetBondType(2), 2);
        EXPECT_EQ(back.bonds().GetCyclic(2), 5);
        EXPECT_EQ(back.bonds().GetStereo(2), 1);
        EXPECT_EQ(back.Chiral(), 1);
        EXPECT_EQ(back.UnC1(), 77);
        EXPECT_EQ(back.UnC2(), -1);
    }
}

TEST(PlainRecord, CarbonPrefixAtomsHaveNoCodeByte) {
    // Two code bytes fewer than the full record, 44 - 2 = 42. Atom 2 was drawn as nitrogen but has
    // to read as carbon here, because the prefix alone decides its element.
    const std::vector<std::byte> record = goldenRecord(2).bytes;
    ASSERT_EQ(record.size(), 42u);
    TSimpleMolecule mol;
    EXPECT_EQ(readFile(mol, record), 42);
    EXPECT_EQ(+mol.atoms().GetData(1).NA, 6);
    EXPECT_EQ(+mol.atoms().GetData(2).NA, 6);
    EXPECT_EQ(+mol.atoms().GetData(3).NA, 8);
    // The radical flag still comes from the atom word, so leaving out the code byte does not shift
    // the fields around it.
    EXPECT_EQ(mol.atoms().GetRadical(2), 1);
}

TEST(PlainRecord, IsotopesBeyondTheFieldAndGroupAtomsByDataVersion) {
    auto mol = testing::molecule({{"C"}, {"O", 1, 0}}, {});
    mol->atoms().SetIzotopDifference(1, 40);
    mol->atoms().SetIzotopDifference(2, -40);
    TSimpleMolecule back;
    ASSERT_GT(readFile(back, recordOf(*mol)), 0);
    // The two ends differ: a difference too large comes back as "no isotope", while one too small
    // is held at -31, the value stored as 0 under the offset of 31.
    EXPECT_EQ(back.atoms().GetIzotopDifference(1), core::chem::kNoIsotope);
    EXPECT_EQ(back.atoms().GetIzotopDifference(2), -31);

    // A group atom stores its group number as the word when both sides are of version 1032 or later;
    // older molecules store an ordinary atom word.
    struct Case {
        std::uint16_t writer, reader;
        std::uint16_t groupId;
    };
    for (const Case c : {Case{1033, 1033, 4321}, Case{1031, 1031, 0}}) {
        SCOPED_TRACE(c.writer);
        auto group = testing::molecule({{"C"}}, {});
        TSingleAtom atom = group->atoms().GetData(1);
        atom.NA = 139;
        atom.GroupID = 4321;
        group->atoms().PutData(1, atom);
        group->SetDataVersion(c.writer);
        TSimpleMolecule read;
        // The record has no version field, so the reading molecule must know the version before it
        // reads; otherwise it could take a group number for an ordinary atom word.
        read.SetDataVersion(c.reader);
        ASSERT_GT(readFile(read, recordOf(*group)), 0);
        EXPECT_EQ(+read.atoms().GetData(1).NA, 139);
        EXPECT_EQ(+read.atoms().GetData(1).GroupID, c.groupId);
    }
}

TEST(PlainRecord, EmptyMoleculesAndWhatAReadLeavesAlone) {
    TSimpleMolecule empty;
    // With no atoms the record is the zero atom count alone; none of the other header fields
    // follow.
    EXPECT_EQ(recordOf(empty), std::vector<std::byte>(2, std::byte{0}));
    for (const Reader& reader : readers()) {
        // Starting from a filled molecule shows that the short record clears the old atoms and
        // unique code.
        auto mol = drawnMolecule();
        EXPECT_EQ(reader.read(*mol, std::vector<std::byte>(2, std::byte{0})), 2) << reader.name;
        EXPECT_EQ(mol->nAtoms(), 0u);
        EXPECT_EQ(mol->UnC1(), 0);
    }

    // Brackets go; screens, key, fragment codes and DataVersion stay.
    auto mol = testing::chain(2);
    mol->brackets().ReDim(1);
    mol->SetScreens(1, 99);
    mol->SetinChIKey("LFQSCWFLJHTTHZ-UHFFFAOYSA-N");
    mol->FragmentCodeList().ReDim(3);
    mol->SetDataVersion(1031);
    ASSERT_EQ(readFile(*mol, goldenRecord().bytes), 44);
    EXPECT_EQ(mol->brackets().MaxIndex(), 0u);
    EXPECT_EQ(mol->GetScreens(1), 99u);
    EXPECT_EQ(mol->GetinChIKey(), "LFQSCWFLJHTTHZ-UHFFFAOYSA-N");
    EXPECT_EQ(mol->FragmentCodeList().MaxIndex(), 3u);
    EXPECT_EQ(mol->DataVersion(), 1031);
}

TEST(PlainRecord, RecordsOneAfterAnotherAreReadOneAtATime) {
    platform::MemoryStream stream;
    auto first = drawnMolecule();
    auto second = testing::ring(5);
    TSimpleMolecule empty;
    // A braced list is evaluated left to right, so the records lie in the stream in this order,
    // with lengths 44, 2 and 15 + 5 x 7 + 5 x 4 = 70. Function arguments would give no such
    // guarantee.
    const std::int32_t lengths[] = {first->SaveToStream(stream), empty.SaveToStream(stream), second->SaveToStream(stream)};
    const std::uint32_t atoms[] = {3, 0, 5};
    for (bool buffered : {false, true}) {
        stream.seek(0);
        // One buffer must serve all three reads of a pass, since it may already hold bytes of the
        // next record. The other pass rewinds the stream and so needs a new one.
        TReadAheadBuffer buffer;
        for (int i = 0; i < 3; ++i) {
            TSimpleMolecule mol;
            const std::int32_t got =
                buffered ? mol.LoadFromFile(stream, &buffer, true, true) : mol.LoadFromStream(stream, true, true);
            EXPECT_EQ(got, lengths[i]) << "record " << i;
            EXPECT_EQ(mol.nAtoms(), atoms[i]);
        }
    }
}

TEST(PlainRecord, ConnectionsOnlyWhenOpenAndAskedAndDefaultRecordsWhenNotOpen) {
    const std::vector<std::byte> golden = goldenRecord().bytes;
    TSimpleMolecule mol;
    platform::MemoryStream in(golden);
    ASSERT_EQ(mol.LoadFromStream(in, true, true), 44);
    EXPECT_EQ(mol.atoms().GetNB(2), 2);
    EXPECT_GT(mol.MolWeight(), 0.0f);

    // A file reader stores the entries all the same; only the connection table is not built.
    TSimpleMolecule file;
    platform::MemoryStream fileIn(golden);
    ASSERT_EQ(file.LoadFromFile(fileIn, nullptr, false, true), 44);
    EXPECT_EQ(+file.atoms().GetData(3).NA, 8);
    EXPECT_EQ(file.atoms().GetNB(2), 0);

    // The stream reader without opening: counts kept, entries not decoded.
    auto closed = testing::chain(6);
    platform::MemoryStream closedIn(golden);
    ASSERT_EQ(closed->LoadFromStream(closedIn, false, true), 44);
    ASSERT_EQ(closed->nAtoms(), 3u);
    // Atom 3 is oxygen in the record, so a carbon here is left from the chain and shows that the
    // entry was not decoded. The return value is still the full 44.
    EXPECT_EQ(+closed->atoms().GetData(3).NA, 6);
    EXPECT_EQ(closed->bonds().GetAtomNumber(1, 1), 0);
}

TEST(PlainRecord, EveryCutRecordGivesTheCodeOfTheFieldItCuts) {
    for (unsigned prefix : {0u, 2u}) {
        const RecordBytes tagged = goldenRecord(prefix);
        // A cut after n bytes must give the code of byte n, the first one absent. For example n =
        // 0 gives -1, n = 15 gives -5 inside the first atom, and n = 36 gives -7 at the first bond
        // when there is no prefix.
        for (std::size_t n = 0; n < tagged.bytes.size(); ++n)
            for (const Reader& reader : readers()) {
                SCOPED_TRACE("prefix " + std::to_string(prefix) + ", cut after " + std::to_string(n) + ", " + reader.name);
                auto mol = drawnMolecule();
                EXPECT_EQ(reader.read(*mol, std::span(tagged.bytes.data(), n)), tagged.cutCode[n]);
                EXPECT_EQ(mol->nAtoms(), 0u);
            }
    }
}

TEST(PlainRecord, BondsThatNameNoAtomOrRepeatAreRefused) {
    struct Case {
        const char* name;
        std::uint32_t secondBond;
        bool connect;
    };
    const Case cases[] = {
        {"end 0", bondWord(0, 3, 2, 0, 0), false},
        {"end past the atoms", bondWord(2, 4, 2, 0, 0), false},
        {"end at the top of its field", bondWord(2, 1023, 2, 0, 0), false},
        {"the first bond again, before the connection table", bondWord(2, 1, 1, 0, 0), true},
        {"one atom bonded to itself", bondWord(3, 3, 1, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::byte> record = goldenRecord().bytes;
        // The second bond starts at 15 + 3 x 7 + 4 = 40 and is stored low byte first. Overwriting
        // it in place keeps the length right, so the refusal can only come from the bond's
        // content.
        for (int i = 0; i < 4; ++i) record[40 + i] = static_cast<std::byte>(c.secondBond >> (8 * i));
        auto mol = drawnMolecule();
        // A bad bond shares its code with a record cut inside the bonds, so callers cannot tell
        // the two apart by the code.
        EXPECT_EQ(readFile(*mol, record, c.connect), -7);
        EXPECT_EQ(mol->nAtoms(), 0u);
    }
}

TEST(PlainRecord, WriterRaisesForMoleculesItsFieldsCannotHold) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TSimpleMolecule>()> make;
    };
    const Case cases[] = {
        {"1024 atoms", [] { return testing::chain(1024); }},
        {"a coordinate that is not a number",
         [] {
             auto mol = testing::chain(2);
             mol->atoms().SetXCoor(1, std::numeric_limits<double>::quiet_NaN());
             return mol;
         }},
        {"a bond to a missing atom",
         [] {
             auto mol = testing::chain(2);
             mol->bonds().SetAtomNumber(1, 2, 3);
             return mol;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = c.make();
        // Filled beforehand so that the check below proves the writer empties the caller's vector
        // when it raises.
        std::vector<std::byte> record(4, std::byte{1});
        EXPECT_THROW(mol->CreateMolecularRecord(record), platform::EInOutError);
        EXPECT_TRUE(record.empty());
        platform::MemoryStream stream;
        EXPECT_THROW(mol->SaveToStream(stream), platform::EInOutError);
        EXPECT_THROW(mol->SaveToFile(stream), platform::EInOutError);
        // Nothing may reach the stream before the molecule has passed its checks, or a partial
        // record would be left in front of later ones.
        EXPECT_EQ(stream.size(), 0u);
    }
    std::vector<std::byte> largest;
    // 1023 atoms is the largest count accepted, one below the refused case: 15 + 7161 + 4088 =
    // 11264 bytes. Carbons take the full 7 bytes, so the writer does not use the carbon prefix.
    EXPECT_EQ(testing::chain(1023)->CreateMolecularRecord(largest), 15 + 7 * 1023 + 4 * 1022);
}

TEST(PlainRecord, TopologyFileHoldsCountsCoordinatesAndBondEnds) {
    auto mol = testing::molecule({{"C", 1.5, -2}, {"O", 0.25, 8}}, {{2, 1, 2}});
    platform::MemoryStream out;
    mol->SaveTopologyToFile(out);
    RecordBytes expected;
    // Unlike the record, this layout keeps coordinates as unscaled 8-byte doubles and leaves out
    // elements and bond types. Here it is 4 + 4 x 8 + 4 = 40 bytes.
    expected.u16(2).u16(1);
    for (double v : {1.5, -2.0, 0.25, 8.0}) {
        std::uint64_t raw;
        std::memcpy(&raw, &v, 8);
        expected.le(raw, 8);
    }
    // The bond's ends keep the order in which it was built, 2 then 1; they are not sorted.
    expected.u16(2).u16(1);
    // Passing both end iterators makes a difference in length fail as well.
    EXPECT_TRUE(std::equal(out.data().begin(), out.data().end(), expected.bytes.begin(), expected.bytes.end()));
}

}  // namespace
}  // namespace core
