/*
 * Checks the versioned binary molecule record in both directions: hand-assembled bytes are decoded
 * by each reader, and molecules built in memory are written and compared with those bytes.
 * goldenRecord lays out the bytes for one version, while buildStructure and setIdentifiers build
 * the molecule those bytes stand for, so the expected bytes do not come from the writer. The
 * layouts differ in identifiers, atom word packing and query entries, and these three helpers have
 * to change together. readers() gives the tests one table of read calls to loop over. Later tests
 * patch or cut the bytes, many at fixed offsets into the 1033 layout.
 */
#include "core/molecule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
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
using testing::addBond;
using testing::atomWord1031;
using testing::atomWord1032;
using testing::bondWord;
using testing::RecordBytes;

// ---- records written by hand from the layout tables ----

constexpr std::int32_t kUnC1 = 0x11223344;
constexpr std::int32_t kUnC2 = -5;
constexpr float kWeight = 123.5f;
// No length precedes a key in the record; a reader has to expect these 27 characters: 14, a dash,
// 10, a dash and 1. The offsets worked out by hand further down count 27 bytes for this key and 27
// more for kFragmentKey, so a key of another length would shift them all.
constexpr std::string_view kKey = "LFQSCWFLJHTTHZ-UHFFFAOYSA-N";
constexpr std::string_view kFragmentKey = "QWERTYUIOPASDF-GHJKLZXCVB-N";
constexpr std::string_view kStringCode = "ABCDEFGHIJKLM";
// Two codes of eight characters each, stored back to back after a count of 2. setIdentifiers
// copies these 16 bytes into an array of two entries.
constexpr std::string_view kFragmentCodes = "frag-001frag-002";
// The first word has four different bytes, so a wrong byte order would show. Version 1028 stores
// the first two words and later versions store all five.
constexpr std::uint32_t kScreens[5] = {0x01020304, 0xA0B0C0D0, 3, 0, 0xFFFFFFFF};
constexpr std::uint16_t kGroupNumber = 517;

// The stored coordinates of the test molecule: the largest absolute one is 32000, and atom 5 lies
// on halves (4.5, -4.5), which round to even.
struct Stored {
    int x, y;
};
constexpr Stored kStoredAt[5] = {{0, 0}, {16000, 0}, {-16000, 8000}, {32000, -32000}, {4, -4}};
// The scale is a power of two, so 4.5 / 1024 is held exactly and multiplying by 1024 gives exactly
// 4.5 again. With an inexact scale the product could land on either side of the half, and rounding
// to even would not be tested. The scale follows from the largest coordinate: 32000 stored for
// 31.25 drawn is 1024 per unit.
constexpr double kWrittenX5 = 4.5 / 1024, kWrittenY5 = -4.5 / 1024;  // drawn at a scale of 1024 per unit

// The test molecule as the record of one version holds it:
//   1 N+ (valency 3)    2 13C, radical 2, stereo 1    3 O-, radical 1, attachment point, no isotope
//   4 a group atom (versions from 1032), or deuterium (older records, stored as old code 104)
//   5 N with the element list N, O, S (a query atom; the list only in records with query extras)
// bonds 1-2 single, 2-3 double (E, cyclic value 7), 3-4 wedge up, 4-5 single-or-double (a query
// bond with Special 2; aromatic in records without query extras), 5-1 coordinational;
// one bracket (versions from 1032).
std::vector<std::byte> goldenRecord(std::uint16_t version, RecordBytes* tagged = nullptr) {
    // The record built here carries query entries from 1028 on and announces them with bit 15 of
    // the version word: 1033 becomes 0x8409, low byte first. Versions before 1028 get neither the
    // bit nor the entries.
    const bool query = version >= 1028;
    const bool current = version >= 1032;
    RecordBytes r;
    // in() tags the bytes that follow with the code a reader returns when the data ends among
    // them: -1 for the header, -5 for atom words and coordinates, -6 for atom codes and query
    // entries, -7 for bond words, -8 for brackets. EveryCutRecordGivesTheCodeOfTheFieldItCuts
    // compares against these tags, so a field moved here has to take its tag along.
    r.in(-1).u16(version | (query ? 0x8000 : 0));
    // Up to 1032 two 32-bit numbers identify the molecule. From 1033 the key stands in their
    // place, which moves the weight after it by 27 - 8 = 19 bytes.
    if (version <= 1032) r.i32(kUnC1).i32(kUnC2);
    else r.text(kKey);
    r.f32(kWeight);
    if (version == 1028) r.u32(kScreens[0]).u32(kScreens[1]);
    if (version >= 1029)
        for (std::uint32_t s : kScreens) r.u32(s);
    // Versions 1031 and 1032 hold a count and 13-character string codes here, and 1033 holds a
    // count and 27-character fragment keys in the same place. Older versions have neither, so
    // their fragment codes follow the screens, or the weight where there are no screens.
    if (version == 1031 || version == 1032) r.u16(1).text(kStringCode);
    if (version >= 1033) r.u16(1).text(kFragmentKey);
    r.u16(2).text(kFragmentCodes);
    r.u16(5).u16(5).u8(1);             // atoms, bonds, chiral flag
    // The second byte names atom 2 as the one whose radical bit means radical 2 instead of 1.
    // Layouts before 1032 have no such byte, which is why the same atom is expected back with
    // radical 1 from them.
    if (current) r.u8(1).u8(2).u8(0);  // brackets, biradical atom, spare byte

    // An atom takes seven bytes: the packed word, x and y of two bytes each, then the code. The
    // code has its own tag, so a cut just before an atom's last byte gives -6, while a cut inside
    // its word or coordinates gives -5.
    const auto atom = [&](std::uint16_t word, int index, unsigned code) {
        r.in(-5).u16(word).i16(kStoredAt[index].x).i16(kStoredAt[index].y);
        r.in(-6).u8(code);
    };
    if (current) {
        // The charge is stored plus 7 and the isotope difference plus 15. N+ without a shift
        // therefore gives 8 and 15, and neutral carbon 13 gives 7 and 16. An isotope field of 31
        // means no isotope, and the last argument is the attachment point bit.
        atom(atomWord1032(0, 8, 3, 0, 15, 0), 0, 7);
        atom(atomWord1032(1, 7, 4, 1, 16, 0), 1, 6);
        atom(atomWord1032(1, 6, 2, 0, 31, 1), 2, 8);
        // For a group atom the whole 16-bit word is the group number, here 517, in place of the
        // packed fields. Code 139 tells the reader to take the word that way.
        atom(kGroupNumber, 3, 139);
        atom(atomWord1032(0, 7, 3, 0, 15, 0), 4, 7);
    } else {
        // The older word adds 31 to the isotope difference and uses 63 for no isotope, so 31 and
        // 32 mean here what 15 and 16 mean from 1032 on. It has no attachment point bit.
        atom(atomWord1031(0, 8, 3, 0, 31), 0, 7);
        atom(atomWord1031(1, 7, 4, 1, 32), 1, 6);
        atom(atomWord1031(1, 6, 2, 0, 63), 2, 8);
        // Only the code says deuterium: the isotope field holds 63, none. Reading turns the old
        // code 104 into 135, the value buildStructure expects for this atom.
        atom(atomWord1031(0, 7, 1, 0, 63), 3, 104);
        atom(atomWord1031(0, 7, 3, 0, 31), 4, 7);
    }
    if (query) {
        r.in(-6);
        // An atom without a list takes two bytes, Special and a list length of 0. Atom 5 adds
        // three codes to its two bytes, so the section is 4 * 2 + 5 = 13 bytes long, the distance
        // from kQueryAtoms1033 to kBonds1033.
        for (int a = 1; a <= 4; ++a) r.u8(0).u8(0);
        r.u8(8).u8(3).u8(7).u8(8).u8(16);
    }
    // The stored type codes are not the type numbers used in memory: a wedge of type 9 is stored
    // as 4, a coordination bond of type 6 as 0 and the query type 5 as 7. Code 7 is also what an
    // aromatic bond reads from, so the type alone does not tell those two apart.
    r.in(-7)
        .u32(bondWord(1, 2, 1, 0, 0))
        .u32(bondWord(2, 3, 2, 1, 7))
        .u32(bondWord(3, 4, 4, 0, 0))
        .u32(bondWord(4, 5, 7, 0, 0))
        .u32(bondWord(5, 1, 0, 0, 0));
    // One pair per bond, the exact type and then Special: 1/0, 2/0, 9/0, 5/2 and 6/0. The pair 5/2
    // settles what the shared code 7 of bond 4-5 stands for.
    if (query) r.in(-6).u8(1).u8(0).u8(2).u8(0).u8(9).u8(0).u8(5).u8(2).u8(6).u8(0);
    // A bracket takes 12 bytes: two type bytes, the 16-bit group character and four atom numbers
    // for the two bonds it crosses. Its drawing geometry is not stored.
    if (current) r.in(-8).u8(1).u8(1).u16('n').u16(1).u16(2).u16(4).u16(5);
    if (tagged != nullptr) *tagged = r;
    return r.bytes;
}

// ---- molecules ----

TSingleAtom atomRecord(std::uint8_t code, std::uint8_t valency, int charge, int isotope, std::uint8_t rl, std::uint8_t stereo,
                       double x, double y) {
    TSingleAtom atom{};
    // This resets the record, so it has to come before the fields are set. What the arguments do
    // not cover, such as Special, AList and GroupID, keeps its reset value unless buildStructure
    // changes it.
    TAtomArray::AtomZero(atom);
    atom.NA = code;
    atom.NV = valency;
    atom.NC = static_cast<std::int8_t>(charge);
    atom.IZ = static_cast<std::int8_t>(isotope);
    atom.RL = rl;
    atom.AStereo = stereo;
    atom.RX = x;
    atom.RY = y;
    return atom;
}

enum class Era { NoQuery, OldQuery, Current };  // 1024-1027, 1028-1031, from 1032

Era eraOf(std::uint16_t version) { return version >= 1032 ? Era::Current : version >= 1028 ? Era::OldQuery : Era::NoQuery; }

// The structure of goldenRecord at the given coordinates (identifiers not set).
void buildStructure(TSimpleMolecule& mol, Era era, const std::array<std::pair<double, double>, 5>& at) {
    // The molecule is reset here, so callers set the identifiers after this call, not before it.
    mol.MoleculeZero();
    const bool current = era == Era::Current, query = era != Era::NoQuery;
    // These are the values expected in memory, not the stored ones. RL holds the radical in its
    // low bits and the attachment point as 4, so the O- atom has 1 | 4 = 5 in the current layout
    // and plain 1 in the older ones, which have no bit for the attachment point.
    std::vector<TSingleAtom> atoms = {
        atomRecord(7, 3, +1, 0, 0, 0, at[0].first, at[0].second),
        atomRecord(6, 4, 0, +1, current ? 2 : 1, 1, at[1].first, at[1].second),
        atomRecord(8, 2, -1, core::chem::kNoIsotope, current ? 1 | 4 : 1, 0, at[2].first, at[2].second),
        current ? atomRecord(139, 0, 0, 0, 0, 0, at[3].first, at[3].second)
                : atomRecord(135, 1, 0, core::chem::kNoIsotope, 0, 0, at[3].first, at[3].second),
        atomRecord(7, 3, 0, 0, 0, 0, at[4].first, at[4].second),
    };
    if (current) atoms[3].GroupID = kGroupNumber;
    if (query) {
        atoms[4].Special = 8;
        atoms[4].AList[0] = 7;
        atoms[4].AList[1] = 8;
        atoms[4].AList[2] = 16;
    }
    for (const TSingleAtom& atom : atoms) mol.atoms().Append(&atom, 1);
    struct B {
        std::uint16_t a1, a2;
        std::uint8_t type, stereo, cyclic, special;
    };
    // Bond 4-5 depends on the era: with query entries it is type 5 with Special 2, without them
    // its stored code 7 can only be read as aromatic, type 4.
    const B bonds[] = {{1, 2, 1, 0, 0, 0},
                       {2, 3, 2, 1, 7, 0},
                       {3, 4, 9, 0, 0, 0},
                       {4, 5, std::uint8_t(query ? 5 : 4), 0, 0, std::uint8_t(query ? 2 : 0)},
                       {5, 1, 6, 0, 0, 0}};
    for (const B& b : bonds) {
        TSingleBond bond = TBondArray::bondBetween(b.a1, b.a2, b.type);
        bond.BStereo = b.stereo;
        bond.DB = b.cyclic;
        bond.Special = b.special;
        mol.bonds().Append(&bond, 1);
    }
    if (current) {
        TSingleBracket bracket{};
        TBracketArray::BracketZero(bracket);
        bracket.BTYPE = 1;
        bracket.UTYPE = 1;
        bracket.GroupNo = 'n';
        bracket.BOND1[0] = 1;
        bracket.BOND1[1] = 2;
        bracket.BOND2[0] = 4;
        bracket.BOND2[1] = 5;
        // expectSameStructure compares brackets with memcmp, so the geometry that a record does
        // not carry has to match what a reader leaves in it, which is zero.
        bracket.YMin = bracket.YMax = bracket.X1 = bracket.X2 = bracket.DeltaX = 0;
        mol.brackets().Append(&bracket, 1);
    }
    mol.SetChiral(1);
}

// Sets the identifiers that a record of the version carries (all of them for version 0).
void setIdentifiers(TSimpleMolecule& mol, std::uint16_t version) {
    // Version 0 sets the number pair and the key as well as string codes and fragment keys, which
    // no single layout holds. The writer stores what the chosen layout has room for, so one drawn
    // molecule serves for both 1032 and 1033.
    const bool all = version == 0;
    if (all || version <= 1032) {
        mol.SetUnC1(kUnC1);
        mol.SetUnC2(kUnC2);
    }
    if (all || version >= 1033) mol.SetinChIKey(kKey);
    mol.SetMolWeight(kWeight);
    // Gives five screens from 1029 on, two for 1028 and none before that. SetScreens counts from 1
    // while kScreens counts from 0, hence the k - 1 below.
    const int screens = all || version >= 1029 ? 5 : version == 1028 ? 2 : 0;
    for (int k = 1; k <= screens; ++k) mol.SetScreens(k, kScreens[k - 1]);
    if (all || version == 1031 || version == 1032) {
        mol.StrCodes().ReDim(1);
        std::memcpy(mol.StrCodes().Memory(), kStringCode.data(), kStringCode.size());
    }
    if (all || version >= 1033) {
        TStringList keys;
        keys.Add(std::string(kFragmentKey));
        mol.setFragments(&keys);
    }
    mol.FragmentCodeList().ReDim(2);
    std::memcpy(mol.FragmentCodeList().Memory(), kFragmentCodes.data(), kFragmentCodes.size());
}

// The molecule as drawn: written in the current layout it gives goldenRecord(1032 or 1033).
std::unique_ptr<TSimpleMolecule> drawnMolecule() {
    auto mol = std::make_unique<TSimpleMolecule>();
    std::array<std::pair<double, double>, 5> at;
    // Stops before atom 5. Its entry in kStoredAt is the rounded 4, and 4 / 1024 would lose the
    // half that the rounding is tested with, so its drawn position is set separately.
    for (int a = 0; a < 4; ++a) at[a] = {kStoredAt[a].x / 1024.0, kStoredAt[a].y / 1024.0};
    at[4] = {kWrittenX5, kWrittenY5};
    buildStructure(*mol, Era::Current, at);
    setIdentifiers(*mol, 0);
    return mol;
}

// What reading goldenRecord(version) into a new molecule gives.
std::unique_ptr<TSimpleMolecule> readBackMolecule(std::uint16_t version) {
    auto mol = std::make_unique<TSimpleMolecule>();
    std::array<std::pair<double, double>, 5> at;
    // Readers divide by 2000 whatever scale the writer chose, so a round trip keeps the shape but
    // not the size: 31.25 as drawn is stored as 32000 and comes back as 16.
    for (int a = 0; a < 5; ++a) at[a] = {kStoredAt[a].x / 2000.0, kStoredAt[a].y / 2000.0};
    buildStructure(*mol, eraOf(version), at);
    setIdentifiers(*mol, version);
    return mol;
}

std::string bytesOf(const TVirtArray& array) {
    // An empty array gives an empty string without its memory pointer being used.
    return array.MaxIndex() == 0 ? std::string() : std::string(reinterpret_cast<const char*>(array.Memory()), array.GetMemSize());
}

std::string fragmentKeysOf(const TSimpleMolecule& mol) {
    std::string keys;
    for (int i = 0; i < mol.nFrag(); ++i) keys += mol.getFragCode(i);
    return keys;
}

// Compares what the records carry: atoms, bonds, brackets and the identifiers (the weight only where
// the reader did not compute the formula).
void expectSameStructure(const TSimpleMolecule& actual, const TSimpleMolecule& expected, bool storedWeight = true) {
    // The loops below index both molecules by the counts of the actual one, so unequal counts have
    // to stop the comparison here. ASSERT_EQ leaves only this function; the calling test goes on
    // with its next reader.
    ASSERT_EQ(actual.nAtoms(), expected.nAtoms());
    ASSERT_EQ(actual.nBonds(), expected.nBonds());
    ASSERT_EQ(actual.brackets().MaxIndex(), expected.brackets().MaxIndex());
    for (std::uint32_t a = 1; a <= actual.nAtoms(); ++a) {
        SCOPED_TRACE("atom " + std::to_string(a));
        const TSingleAtom x = actual.atoms().GetData(a), e = expected.atoms().GetData(a);
        // The unary plus turns byte-sized fields into int, so a failure prints a number and not a
        // character.
        EXPECT_EQ(+x.NA, +e.NA);
        EXPECT_EQ(+x.NV, +e.NV);
        EXPECT_EQ(+x.NC, +e.NC);
        EXPECT_EQ(+x.IZ, +e.IZ);
        EXPECT_EQ(+x.RL, +e.RL);
        EXPECT_EQ(+x.AStereo, +e.AStereo);
        EXPECT_EQ(+x.Special, +e.Special);
        EXPECT_EQ(+x.GroupID, +e.GroupID);
        // The whole array is compared, including entries past the length of the list, so a reader
        // has to leave the unused ones as a freshly reset atom has them.
        EXPECT_EQ(0, std::memcmp(x.AList, e.AList, sizeof x.AList));
        EXPECT_DOUBLE_EQ(+x.RX, +e.RX);
        EXPECT_DOUBLE_EQ(+x.RY, +e.RY);
    }
    for (std::uint32_t b = 1; b <= actual.nBonds(); ++b) {
        SCOPED_TRACE("bond " + std::to_string(b));
        const TSingleBond x = actual.bonds().GetData(b), e = expected.bonds().GetData(b);
        EXPECT_EQ(x.AT[0], e.AT[0]);
        EXPECT_EQ(x.AT[1], e.AT[1]);
        EXPECT_EQ(x.TB, e.TB);
        EXPECT_EQ(x.BStereo, e.BStereo);
        EXPECT_EQ(x.DB, e.DB);
        EXPECT_EQ(x.Special, e.Special);
    }
    for (std::uint32_t k = 1; k <= actual.brackets().MaxIndex(); ++k) {
        const TSingleBracket x = actual.brackets().GetData(k), e = expected.brackets().GetData(k);
        EXPECT_EQ(0, std::memcmp(&x, &e, sizeof x)) << "bracket " << k;
    }
    EXPECT_EQ(actual.Chiral(), expected.Chiral());
    EXPECT_EQ(actual.UnC1(), expected.UnC1());
    EXPECT_EQ(actual.UnC2(), expected.UnC2());
    EXPECT_EQ(actual.GetinChIKey(), expected.GetinChIKey());
    if (storedWeight) {
        EXPECT_EQ(actual.MolWeight(), expected.MolWeight());
    }
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(actual.GetScreens(k), expected.GetScreens(k)) << "screen " << k;
    EXPECT_EQ(bytesOf(actual.StrCodes()), bytesOf(expected.StrCodes()));
    EXPECT_EQ(fragmentKeysOf(actual), fragmentKeysOf(expected));
    EXPECT_EQ(bytesOf(actual.FragmentCodeList()), bytesOf(expected.FragmentCodeList()));
}

std::vector<std::byte> recordOf(TSimpleMolecule& mol) {
    std::vector<std::byte> record;
    // EXPECT_GT does not end the test. When the writer refuses the molecule the caller gets an
    // empty record and goes on with it.
    EXPECT_GT(mol.CreateMolecularRecordEx(record), 0);
    return record;
}

// The three readers that build a molecule, each on the whole data.
struct Reader {
    const char* name;
    std::function<std::int32_t(TSimpleMolecule&, std::span<const std::byte>)> read;
    // Set for a reader that replaces the stored weight by the one it computes from the structure.
    // Callers pass the negated flag as storedWeight, so the stored 123.5 is not asked of it.
    bool computesFormula = false;
};
const std::vector<Reader>& readers() {
    // LoadFromFileEx is listed twice, direct and through a read-ahead buffer, which holds both
    // paths to the same results and codes. The calls open the structure but, where there is a flag
    // for it, do not ask for the connection table, so a repeated bond is not refused by the stream
    // reader here. The table is built once and returned by reference.
    static const std::vector<Reader> all = {
        {"LoadFromStreamEx",
         [](TSimpleMolecule& mol, std::span<const std::byte> data) {
             platform::MemoryStream in(data);
             return mol.LoadFromStreamEx(in, true, false);
         }},
        {"LoadFromFileEx",
         [](TSimpleMolecule& mol, std::span<const std::byte> data) {
             platform::MemoryStream in(data);
             return mol.LoadFromFileEx(in, nullptr, true, false);
         }},
        {"LoadFromFileEx with read-ahead",
         [](TSimpleMolecule& mol, std::span<const std::byte> data) {
             platform::MemoryStream in(data);
             TReadAheadBuffer buffer;
             return mol.LoadFromFileEx(in, &buffer, true, false);
         }},
        {"LoadFastFromShareFile",
         [](TSimpleMolecule& mol, std::span<const std::byte> data) {
             platform::MemoryStream in(data);
             return mol.LoadFastFromShareFile(in, true);
         },
         true},
    };
    return all;
}

std::int32_t readStream(TSimpleMolecule& mol, std::span<const std::byte> data, bool connect = false) {
    platform::MemoryStream in(data);
    return mol.LoadFromStreamEx(in, true, connect);
}

void expectOldFormat(const std::function<void()>& read) {
    try {
        read();
        // A read that returns normally fails the test. An exception of another type is not caught
        // here and leaves this function.
        ADD_FAILURE() << "accepted";
    } catch (const platform::EInOutError& e) {
        EXPECT_STREQ(e.what(), "Old structure format");
    }
}

// ---- golden records ----

TEST(VersionedRecord, ReadersDecodeTheHandWrittenRecordOfEveryVersion) {
    for (std::uint16_t version : {1024, 1027, 1030, 1031, 1032, 1033}) {
        const std::vector<std::byte> golden = goldenRecord(version);
        const auto expected = readBackMolecule(version);
        for (const Reader& reader : readers()) {
            SCOPED_TRACE(std::to_string(version) + " " + reader.name);
            TSimpleMolecule mol;
            // The return value is the number of bytes consumed. Comparing it with the full size
            // shows that a reader neither stops short of the last field nor runs past it.
            ASSERT_EQ(reader.read(mol, golden), static_cast<std::int32_t>(golden.size()));
            expectSameStructure(mol, *expected, !reader.computesFormula);
            EXPECT_EQ(mol.DataVersion(), version);
            EXPECT_EQ(mol.IsQueryVersion(), version >= 1028);
        }
    }
}

TEST(VersionedRecord, WriterProducesTheHandWrittenRecordOfTheCurrentLayouts) {
    for (std::uint16_t version : {1032, 1033}) {
        SCOPED_TRACE(version);
        auto mol = drawnMolecule();
        // SetDataVersion chooses the layout to write. 1032 and 1033 are used as asked; the next
        // test shows that lower numbers are written as 1033.
        mol->SetDataVersion(version);
        std::vector<std::byte> record;
        EXPECT_EQ(mol->CreateMolecularRecordEx(record), static_cast<std::int32_t>(goldenRecord(version).size()));
        EXPECT_EQ(record, goldenRecord(version));

        platform::MemoryStream stream;
        EXPECT_EQ(mol->SaveToStreamEx(stream), static_cast<std::int32_t>(record.size()));
        EXPECT_TRUE(std::equal(record.begin(), record.end(), stream.data().begin(), stream.data().end()));
    }
}

// A molecule read from an older record holds current atom codes; written in the old layout they
// would be recoded a second time (deuterium would come back as "any atom").
TEST(VersionedRecord, MoleculesReadFromOlderRecordsAreWrittenInTheCurrentLayout) {
    // 5 stands for a data version that no readable record has, since readers refuse words from 1
    // to 1023. That molecule is therefore built in place, with the same current atom codes that a
    // read would have left.
    for (std::uint16_t dataVersion : {1024, 1027, 1030, 1031, 5}) {
        SCOPED_TRACE(dataVersion);
        TSimpleMolecule mol;
        if (dataVersion >= 1024) {
            ASSERT_GT(readStream(mol, goldenRecord(dataVersion)), 0);
            ASSERT_EQ(+mol.atoms().GetData(4).NA, 135);
        } else {
            buildStructure(mol, Era::OldQuery, {});
            mol.SetDataVersion(dataVersion);
        }
        const std::vector<std::byte> record = recordOf(mol);
        // Joins the first two bytes, low byte first. The query bit is expected for each source
        // version: bond 4-5 is aromatic after 1024 and 1027 and type 5 in the other cases, and
        // IsQuery counts both types as query bonds.
        EXPECT_EQ(static_cast<unsigned>(record[0]) | static_cast<unsigned>(record[1]) << 8, 1033u | 0x8000u);
        TSimpleMolecule again;
        ASSERT_GT(readStream(again, record), 0);
        EXPECT_EQ(+again.atoms().GetData(4).NA, 135) << "deuterium recoded twice";
    }
}

TEST(VersionedRecord, StoredCoordinatesRoundHalvesToEvenAndKeepTheShape) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> drawn;
        std::vector<std::pair<double, double>> readBack;
    };
    // The writer scales the largest absolute coordinate to 32000 and the reader divides by 2000.
    // With 4 as the largest the scale is 8000, so -2 is stored as -16000 and comes back as -8. A
    // molecule lying wholly at the origin has no largest value to scale by and must still read
    // back as zeros.
    const Case cases[] = {
        {"all at the origin", {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}},
        {"between -2 and +4", {{-2, -2}, {4, 4}, {1, -2}}, {{-8, -8}, {16, 16}, {4, -8}}},
        // 32000 / 31.25 = 1024 per unit: 4.5 and -4.5 round to 4 and -4, 5.5 to 6.
        {"halves", {{31.25, 0}, {4.5 / 1024, -4.5 / 1024}, {5.5 / 1024, 0}}, {{16, 0}, {0.002, -0.002}, {0.003, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimpleMolecule mol;
        for (auto [x, y] : c.drawn) addAtom(mol, {"C", x, y});
        TSimpleMolecule back;
        ASSERT_GT(readStream(back, recordOf(mol)), 0);
        for (std::uint32_t a = 1; a <= back.nAtoms(); ++a) {
            EXPECT_DOUBLE_EQ(back.atoms().GetXCoor(a), c.readBack[a - 1].first) << "atom " << a;
            EXPECT_DOUBLE_EQ(back.atoms().GetYCoor(a), c.readBack[a - 1].second) << "atom " << a;
        }
    }
}

TEST(VersionedRecord, AtomFieldsAreHeldToWhatTheirBitsCarry) {
    struct Case {
        const char* name;
        std::function<void(TSingleAtom&)> set;
        std::function<void(const TSingleAtom&)> check;
    };
    // The charge has four bits and is stored plus 7, which gives -7 to 8. The valency has three
    // bits, 0 to 7, and 15 is stored as 0. The stereo mark has two bits, 0 to 3. An isotope
    // difference is raised to -15 when it is lower, and +20, beyond what the field holds, reads
    // back as no isotope.
    const Case cases[] = {
        {"charge +9", [](TSingleAtom& a) { a.NC = 9; }, [](const TSingleAtom& a) { EXPECT_EQ(+a.NC, 8); }},
        {"charge -9", [](TSingleAtom& a) { a.NC = -9; }, [](const TSingleAtom& a) { EXPECT_EQ(+a.NC, -7); }},
        {"valency 15", [](TSingleAtom& a) { a.NV = 15; }, [](const TSingleAtom& a) { EXPECT_EQ(+a.NV, 0); }},
        {"valency 9", [](TSingleAtom& a) { a.NV = 9; }, [](const TSingleAtom& a) { EXPECT_EQ(+a.NV, 7); }},
        {"isotope +20", [](TSingleAtom& a) { a.IZ = 20; },
         [](const TSingleAtom& a) { EXPECT_EQ(+a.IZ, core::chem::kNoIsotope); }},
        {"uranium, isotope -20",
         [](TSingleAtom& a) {
             // A heavy element is needed for the lower isotope limit: carbon with -15 would have a
             // mass below 1, which the writer refuses.
             a.NA = 92;
             a.IZ = -20;
         },
         [](const TSingleAtom& a) { EXPECT_EQ(+a.IZ, -15); }},
        {"stereo 5", [](TSingleAtom& a) { a.AStereo = 5; }, [](const TSingleAtom& a) { EXPECT_EQ(+a.AStereo, 3); }},
        {"group atom", [](TSingleAtom& a) { a = atomRecord(139, 3, 2, 5, 1, 0, 0, 0), a.GroupID = 40000; },
         [](const TSingleAtom& a) {
             // 40000 is above 32767, so the group number has to pass through as an unsigned word.
             // The valency 3, charge 2, isotope 5 and radical 1 set beside it are lost, because
             // that word is the only place they could go.
             EXPECT_EQ(+a.GroupID, 40000);
             EXPECT_EQ(a.NV + a.NC + a.IZ + a.RL, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimpleMolecule mol;
        addAtom(mol, {"C"});
        TSingleAtom atom = mol.atoms().GetData(1);
        c.set(atom);
        mol.atoms().PutData(1, atom);
        TSimpleMolecule back;
        ASSERT_GT(readStream(back, recordOf(mol)), 0);
        c.check(back.atoms().GetData(1));
    }
}

TEST(VersionedRecord, OnlyTheFirstBiradicalAmongTheFirst255AtomsKeepsRadicalTwo) {
    TSimpleMolecule mol;
    for (int a = 1; a <= 300; ++a) addAtom(mol, {"C", double(a), 0});
    // The biradical atom is named by one byte, which reaches atom 255. Cut to eight bits, 256
    // would become 0 and 258 would become 2, a wrong atom, so such atoms keep only the radical bit
    // and read back as radical 1.
    for (std::uint32_t a : {256u, 258u, 260u}) mol.atoms().SetRadical(a, 2);
    TSimpleMolecule back;
    ASSERT_GT(readStream(back, recordOf(mol)), 0);
    EXPECT_EQ(back.atoms().GetRadical(256), 1) << "past 255 no atom is numbered as the biradical";
    mol.atoms().SetRadical(7, 2);
    ASSERT_GT(readStream(back, recordOf(mol)), 0);
    EXPECT_EQ(back.atoms().GetRadical(7), 2);
    EXPECT_EQ(back.atoms().GetRadical(256), 1);
}

TEST(VersionedRecord, BondTypesOutsideTheCodesReadAsAromaticUnlessTheRecordIsAQuery) {
    struct Case {
        std::uint8_t written;
        std::uint8_t read;
    };
    // Type 5 makes the molecule a query, whose bond entry carries the exact type; 7 does not.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 4}, {8, 8}, {9, 9}, {10, 10}, {11, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(+c.written);
        auto mol = testing::molecule({{"C"}, {"C", 1, 0}}, {{1, 2, c.written}});
        TSimpleMolecule back;
        ASSERT_GT(readStream(back, recordOf(*mol)), 0);
        EXPECT_EQ(back.bonds().GetBondType(1), c.read);
    }
}

TEST(VersionedRecord, EmptyAndOldVersionWords) {
    // Without atoms the record is 00 00, whatever else the molecule holds.
    auto mol = drawnMolecule();
    mol->atoms().ReDim(0);
    mol->brackets().ReDim(1);
    EXPECT_EQ(recordOf(*mol), std::vector<std::byte>(2, std::byte{0}));

    for (std::uint16_t word : {0x0000, 0x8000}) {
        SCOPED_TRACE(word);
        // The third byte lies beyond the record: a return value of 2 shows that reading ends with
        // the version word.
        const std::vector<std::byte> record = {std::byte(word & 0xFF), std::byte(word >> 8), std::byte{0x55}};
        for (const Reader& reader : readers()) {
            auto full = drawnMolecule();
            // A value other than 1033, so that the reset to 1033 expected below can be seen.
            full->SetDataVersion(1032);
            EXPECT_EQ(reader.read(*full, record), 2) << reader.name;
            EXPECT_EQ(full->nAtoms(), 0u);
            EXPECT_EQ(full->nBonds(), 0u);
            EXPECT_EQ(full->GetinChIKey(), "");
            EXPECT_EQ(full->DataVersion(), 1033);
        }
        platform::MemoryStream in(record);
        TSimpleMolecule::TRecordIdentifiers ids;
        EXPECT_EQ(TSimpleMolecule::LoadFastFromStreamEx(in, ids), 2);
    }

    // The query bit is taken off before the version is compared: 0x8000 | 1023 is still version
    // 1023. 0 is not in this list because it marks an empty molecule. The readers are given a
    // filled molecule and must have emptied it even though they throw.
    for (std::uint16_t word : {1, 1023, 0x8000 | 1023}) {
        SCOPED_TRACE(word);
        const std::vector<std::byte> record = {std::byte(word & 0xFF), std::byte(word >> 8)};
        for (const Reader& reader : readers()) {
            auto full = drawnMolecule();
            expectOldFormat([&] { reader.read(*full, record); });
            EXPECT_EQ(full->nAtoms(), 0u) << reader.name;
        }
        platform::MemoryStream in(record);
        TSimpleMolecule::TRecordIdentifiers ids;
        expectOldFormat([&] { TSimpleMolecule::LoadFastFromStreamEx(in, ids); });
    }
}

TEST(VersionedRecord, LaterVersionsAreReadWithTheLayoutOf1033) {
    std::vector<std::byte> record = goldenRecord(1033);
    // 1034 is 0x040A, and with the query bit its high byte is 0x84. The molecule keeps 1034 as its
    // data version after reading, yet is written with the word of 1033.
    record[0] = std::byte{1034 & 0xFF};
    record[1] = std::byte{(1034 >> 8) | 0x80};
    TSimpleMolecule mol;
    ASSERT_EQ(readStream(mol, record), static_cast<std::int32_t>(record.size()));
    expectSameStructure(mol, *readBackMolecule(1033));
    EXPECT_EQ(mol.DataVersion(), 1034);
    const std::vector<std::byte> written = recordOf(mol);
    EXPECT_EQ(static_cast<unsigned>(written[0]) | static_cast<unsigned>(written[1]) << 8, 1033u | 0x8000u);
}

// ---- the writer refuses what its fields cannot hold ----

TEST(VersionedRecord, WriterRefusesMoleculesItsFieldsCannotHold) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TSimpleMolecule>()> make;
    };
    const Case cases[] = {
        {"1024 atoms: bond ends are 10 bits", [] { return testing::chain(1024); }},
        {"256 brackets",
         [] {
             auto mol = testing::chain(3);
             // The bracket count is a single byte, so 255 is the largest number it can hold.
             mol->brackets().ReDim(256);
             return mol;
         }},
        {"a record of more than 65 500 bytes",
         [] {
             auto mol = testing::chain(3);
             // 8200 codes of eight bytes are 65 600 bytes, which is past the limit before the
             // atoms are counted.
             mol->FragmentCodeList().ReDim(8200);
             return mol;
         }},
        {"a coordinate that is not a number",
         [] {
             auto mol = testing::chain(3);
             mol->atoms().SetXCoor(2, std::numeric_limits<double>::quiet_NaN());
             return mol;
         }},
        {"an infinite coordinate",
         [] {
             auto mol = testing::chain(3);
             mol->atoms().SetYCoor(3, std::numeric_limits<double>::infinity());
             return mol;
         }},
        {"a bond to a missing atom",
         [] {
             auto mol = testing::chain(3);
             mol->bonds().SetAtomNumber(2, 2, 4);
             return mol;
         }},
        {"the same bond twice",
         [] {
             // The ends are swapped in the second bond: 2-1 counts as the same bond as 1-2.
             return testing::molecule({{"C"}, {"O", 1, 0}}, {{1, 2}, {2, 1}});
         }},
        // What the readers would refuse as damage.
        {"a valency that cannot hold the charge",
         [] {
             auto mol = testing::chain(3);
             mol->atoms().SetCharge(2, 6);
             mol->atoms().SetValency(2, 5);
             return mol;
         }},
        {"a valency held to 7 below the charge",
         [] {
             auto mol = testing::chain(3);
             // A valency of 8 is held to 7 by its three bits, and 7 is less than the charge of 8.
             // The check therefore has to look at the valency as it will be stored, not as it was
             // set.
             mol->atoms().SetCharge(2, 8);
             mol->atoms().SetValency(2, 8);
             return mol;
         }},
        {"a mass below 1",
         [] {
             auto mol = testing::chain(3);
             // Carbon with a difference of -12 has mass 12 - 12 = 0. The field itself could hold
             // -12, so this is refused for its meaning, not for its range.
             mol->atoms().SetIzotopDifference(2, -12);
             return mol;
         }},
        {"an atom code that names no atom",
         [] {
             auto mol = testing::chain(3);
             mol->atoms().SetPeriodicPosition(2, 120);
             return mol;
         }},
        {"a bond type that no bond has",
         [] {
             auto mol = testing::chain(3);
             TSingleBond bond = mol->bonds().GetData(1);
             bond.TB = 12;
             mol->bonds().PutData(1, bond);
             return mol;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = c.make();
        // Filled beforehand, so that an empty vector afterwards proves that the writer clears its
        // output when it refuses a molecule. The streams below must likewise stay at size 0, with
        // no partial record in them.
        std::vector<std::byte> record(3, std::byte{1});
        EXPECT_EQ(mol->CreateMolecularRecordEx(record), -1);
        EXPECT_TRUE(record.empty());
        platform::MemoryStream stream;
        EXPECT_EQ(mol->SaveToStreamEx(stream), -1);
        EXPECT_EQ(stream.size(), 0u);
        EXPECT_FALSE(mol->SaveToFileEx(stream));
        EXPECT_EQ(stream.size(), 0u);
    }
}

TEST(VersionedRecord, TheLargestMoleculeThatFitsIsWrittenWhole) {
    // 1023 is 2^10 - 1, the largest atom number that a 10-bit bond end can hold, so the last bond
    // uses its field to the full.
    auto mol = testing::chain(1023);
    mol->bonds().SetAtomNumber(1022, 2, 1023);
    TSimpleMolecule back;
    ASSERT_GT(readStream(back, recordOf(*mol), true), 0);
    EXPECT_EQ(back.nAtoms(), 1023u);
    EXPECT_EQ(back.bonds().GetAtomNumber(1022, 1), 1022);
    EXPECT_EQ(back.bonds().GetAtomNumber(1022, 2), 1023);
    EXPECT_EQ(back.atoms().GetNB(1023), 1);
}

// ---- the readers refuse what no record holds ----

// Sets bytes of a copy of the golden record.
std::vector<std::byte> patched(std::vector<std::byte> record, std::size_t at, std::vector<unsigned> bytes) {
    // The record is a copy, so many cases can start from one golden record. The offset and the
    // bytes must lie within it, because operator[] does not check.
    for (std::size_t i = 0; i < bytes.size(); ++i) record[at + i] = static_cast<std::byte>(bytes[i]);
    return record;
}

// Offsets in goldenRecord(1033): header 2 + 27 + 4 + 20 + 2 + 27 + 2 + 16 + 8 = 108, atoms 35,
// query atoms 13, bonds 20, query bonds 10, bracket 12.
constexpr std::size_t kAtoms1033 = 108, kQueryAtoms1033 = 143, kBonds1033 = 156, kBracket1033 = 186;

TEST(VersionedRecord, ReadersReportTheFieldThatHoldsWhatNoRecordCan) {
    // The header's last eight bytes are counted back from kAtoms1033: atom count at -8, bond count
    // at -6, chiral flag at -4, bracket count at -3, biradical atom at -2 and the spare byte at
    // -1. Offset 53 is the fragment key count: 2 + 27 + 4 + 20.
    const std::vector<std::byte> golden = goldenRecord(1033);
    struct Case {
        const char* name;
        std::vector<std::byte> record;
        std::int32_t code;
    };
    // A bond word holds the first end in its low 10 bits and the second in the next 10. The bytes
    // 00 08 form 0x0800, ends 0 and 2; the bytes 02 18 form 0x1802, ends 2 and 6, one more than
    // the five atoms. The bracket case changes the last of its four atom numbers, which starts at
    // byte 10 of its 12.
    const Case cases[] = {
        {"bond end 0", patched(golden, kBonds1033, {0x00, 0x08}), -7},
        {"bond end past the atoms", patched(golden, kBonds1033, {0x06}), -7},
        {"second end past the atoms", patched(golden, kBonds1033 + 4, {0x02, 0x18}), -7},
        {"atom list of 31 codes", patched(golden, kQueryAtoms1033 + 9, {31}), -6},
        {"bracket at a missing atom", patched(golden, kBracket1033 + 10, {6}), -8},
        {"bond count past the data", patched(golden, kAtoms1033 - 6, {0xFF, 0xFF}), -7},
        {"fragment keys past the data", patched(golden, 53, {0xFF, 0x7F}), -1},
    };
    for (const Case& c : cases) {
        for (const Reader& reader : readers()) {
            SCOPED_TRACE(std::string(c.name) + ", " + reader.name);
            auto mol = drawnMolecule();
            EXPECT_EQ(reader.read(*mol, c.record), c.code);
            EXPECT_EQ(mol->nAtoms(), 0u) << "a failed read leaves an empty molecule";
            EXPECT_EQ(mol->nBonds(), 0u);
            EXPECT_EQ(mol->GetinChIKey(), "");
            EXPECT_EQ(mol->DataVersion(), 1033);
        }
    }
}

// Every bit pattern of these fields decodes: a record damaged there still reads, as another
// molecule, unless the readers refuse what the writer never stores.
TEST(VersionedRecord, ReadersRefuseFieldsTheWriterNeverStores) {
    const std::vector<std::byte> golden = goldenRecord(1033);
    constexpr std::size_t kBiradical = kAtoms1033 - 2, kAtomEntry = 7, kCodeByte = 6;
    // The high byte of an atom word holds the stereo mark in its two low bits, then five isotope
    // bits, then the attachment point. 0x00 gives an isotope field of 0, or -15, and nitrogen 14 -
    // 15 = -1. 0x0D gives stereo 1 and an isotope field of 3, or -12, and carbon 12 - 12 = 0.
    constexpr std::size_t kAtom2 = kAtoms1033 + kAtomEntry, kAtom5 = kAtoms1033 + 4 * kAtomEntry;
    // Atom 5's query entry follows four entries of two bytes. It holds Special, the list length
    // and then the codes, so +3 and +4 below are the second and third codes. The bond query
    // entries start after five bond words of four bytes, with the exact type of bond 1.
    constexpr std::size_t kAtom5List = kQueryAtoms1033 + 8, kBond1Type = kBonds1033 + 20;
    struct Case {
        const char* name;
        std::vector<std::byte> record;
        std::int32_t code;
    };
    // The low byte of an atom word is the radical bit, four charge bits and three valency bits.
    // 0x9F is radical 1, charge 15 - 7 = +8, valency 4. 0x50 is no radical, charge 8 - 7 = +1,
    // valency 2. 0xA1 is radical 1, charge 0 - 7 = -7, valency 5.
    const Case cases[] = {
        {"a carbon of charge +8 and valency 7, a radical", patched(golden, kAtom2, {0xFF}), -5},
        // Read: the writer stores these.
        {"a nitrogen+ of valency 2, which holds its charge", patched(golden, kAtoms1033, {0x50}), 0},
        {"a carbon of charge +8 at its usual valency", patched(golden, kAtom2, {0x9F}), 0},
        {"a carbon of charge -7 and valency 5", patched(golden, kAtom2, {0xA1}), -5},
        {"a nitrogen of mass -1", patched(golden, kAtoms1033 + 1, {0x00}), -5},
        {"a carbon of mass 0", patched(golden, kAtom2 + 1, {0x0D}), -5},
        {"atom code 0", patched(golden, kAtom5 + kCodeByte, {0}), -6},
        {"atom code 120", patched(golden, kAtom5 + kCodeByte, {120}), -6},
        {"atom code 255", patched(golden, kAtom5 + kCodeByte, {255}), -6},
        {"a list without its list bits", patched(golden, kAtom5List, {0x01}), -6},
        {"a list naming code 0", patched(golden, kAtom5List + 3, {0}), -6},
        {"a list naming code 200", patched(golden, kAtom5List + 4, {200}), -6},
        {"a double bond stored as a single one", patched(golden, kBond1Type, {2}), -6},
        {"a bond type 0", patched(golden, kBond1Type, {0}), -6},
        {"a bond type 12", patched(golden, kBond1Type, {12}), -6},
        {"bond query flags 7", patched(golden, kBond1Type + 1, {7}), -6},
        {"the biradical atom without a radical", patched(golden, kBiradical, {1}), -1},
        {"the biradical atom past the atoms", patched(golden, kBiradical, {6}), -1},
    };
    for (const Case& c : cases) {
        for (const Reader& reader : readers()) {
            SCOPED_TRACE(std::string(c.name) + ", " + reader.name);
            auto mol = drawnMolecule();
            // A code of 0 marks a case that has to be accepted, with the whole record consumed.
            if (c.code == 0) {
                EXPECT_EQ(reader.read(*mol, c.record), static_cast<std::int32_t>(c.record.size()));
                continue;
            }
            EXPECT_EQ(reader.read(*mol, c.record), c.code);
            EXPECT_EQ(mol->nAtoms(), 0u) << "a failed read leaves an empty molecule";
        }
    }
}

// Each byte of the atom words and codes, the query entries, the bond words and the biradical atom
// set to each value: a reader refuses the record (bonds as the connecting read refuses them), or the
// writer stores what was read as those very bytes.
TEST(VersionedRecord, ADamagedRecordIsRefusedOrWrittenBackAsItWas) {
    const std::vector<std::byte> golden = goldenRecord(1033);
    std::vector<std::size_t> places = {kAtoms1033 - 2};
    // Bytes 2 to 5 of an atom, its coordinates, are left out: the writer rescales by the largest
    // one, so changing one could change the stored values of others. Untouched, they come back
    // exactly, since the largest value of 32000 reads as 16 and is scaled by 2000 again.
    for (std::size_t a = 0; a < 5; ++a)
        for (const std::size_t at : {0, 1, 6}) places.push_back(kAtoms1033 + 7 * a + at);
    for (std::size_t at = kQueryAtoms1033; at < kBracket1033; ++at) places.push_back(at);
    for (const std::size_t at : places)
        for (unsigned value = 0; value < 256; ++value) {
            const std::vector<std::byte> damaged = patched(golden, at, {value});
            TSimpleMolecule mol;
            // The plain read does not look for bonds that contradict one another, so
            // topologyProblem stands in for the check a connecting read makes. Such a molecule
            // would be refused by the writer and is skipped here.
            if (readStream(mol, damaged) < 0 || mol.topologyProblem()) continue;
            std::vector<std::byte> written;
            EXPECT_EQ(mol.CreateMolecularRecordEx(written), static_cast<std::int32_t>(damaged.size()))
                << "byte " << at << " set to " << value;
            EXPECT_EQ(written, damaged) << "byte " << at << " set to " << value;
        }
}

TEST(VersionedRecord, BondsThatNoMoleculeHoldsAreRefusedBeforeTheConnectionTable) {
    auto mol = testing::molecule({{"C"}, {"O", 1, 0}}, {{1, 2}});
    std::vector<std::byte> record = recordOf(*mol);
    // A second bond word, equal to the first, after the count is raised to 2.
    // From the end: the bond word, two atom entries, bracket count, biradical and spare, chiral flag.
    const std::size_t bondCountAt = record.size() - 4 - 2 * 7 - 3 - 1 - 2;
    record[bondCountAt] = std::byte{2};
    const std::vector<std::byte> bond(record.end() - 4, record.end());
    record.insert(record.end(), bond.begin(), bond.end());
    TSimpleMolecule back;
    // The same bytes are accepted without a connection table and refused with one. The second read
    // goes into a molecule that already holds the first result and has to empty it.
    EXPECT_EQ(readStream(back, record, false), static_cast<std::int32_t>(record.size()));
    EXPECT_EQ(readStream(back, record, true), -7);
    EXPECT_EQ(back.nAtoms(), 0u);
}

TEST(VersionedRecord, EveryCutRecordGivesTheCodeOfTheFieldItCuts) {
    for (std::uint16_t version : {1024, 1030, 1031, 1032, 1033}) {
        RecordBytes tagged;
        const std::vector<std::byte> whole = goldenRecord(version, &tagged);
        // n runs from no data at all to one byte short of the whole record. The expected code is
        // the tag of the first byte cut off: in 1033 a cut at 107 gives -1, one at 108 gives -5
        // and one at 114, the first atom's code, gives -6.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            const std::span<const std::byte> cut(whole.data(), n);
            for (const Reader& reader : readers()) {
                SCOPED_TRACE(std::to_string(version) + " cut after " + std::to_string(n) + ", " + reader.name);
                auto mol = drawnMolecule();
                EXPECT_EQ(reader.read(*mol, cut), tagged.cutCode[n]);
                EXPECT_EQ(mol->nAtoms(), 0u);
            }
            platform::MemoryStream in(cut);
            TSimpleMolecule::TRecordIdentifiers ids;
            if (version == 1031 || version == 1032) continue;  // the skimming reader refuses those whole
            try {
                TSimpleMolecule::LoadFastFromStreamEx(in, ids);
                ADD_FAILURE() << version << " cut after " << n << " accepted";
            } catch (const platform::EInOutError& e) {
                EXPECT_STREQ(e.what(), "Stream error");
            }
        }
    }
}

// ---- readers: what is kept, skipped and rebuilt ----

TEST(VersionedRecord, ReadersWithoutOpeningTakeTheIdentifiersAlone) {
    const std::vector<std::byte> golden = goldenRecord(1033);
    const auto expected = readBackMolecule(1033);
    {
        SCOPED_TRACE("stream: arrays sized, default records");
        auto mol = testing::chain(8);
        platform::MemoryStream in(golden);
        // Connecting is asked for but cannot happen, as the structure is not opened: the neighbour
        // counts stay 0. The eight atoms of the chain give way to five default ones, while the
        // whole record is still consumed.
        EXPECT_EQ(mol->LoadFromStreamEx(in, false, true), static_cast<std::int32_t>(golden.size()));
        ASSERT_EQ(mol->nAtoms(), 5u);
        ASSERT_EQ(mol->nBonds(), 5u);
        EXPECT_EQ(+mol->atoms().GetData(1).NA, 6);
        EXPECT_EQ(+mol->atoms().GetData(1).NB, 0);
        EXPECT_EQ(mol->bonds().GetAtomNumber(1, 1), 0);
        EXPECT_EQ(mol->GetinChIKey(), kKey);
        EXPECT_EQ(mol->brackets().MaxIndex(), 1u);
    }
    {
        SCOPED_TRACE("file: atoms, bonds and brackets kept");
        auto mol = testing::chain(8);
        mol->brackets().ReDim(2);
        platform::MemoryStream in(golden);
        // The structure is skipped but its bytes are consumed, so the stream stands at the next
        // record although the eight atoms stay.
        EXPECT_EQ(mol->LoadFromFileEx(in, nullptr, false, true), static_cast<std::int32_t>(golden.size()));
        EXPECT_EQ(mol->nAtoms(), 8u);
        EXPECT_EQ(mol->brackets().MaxIndex(), 2u);
        EXPECT_EQ(mol->GetScreens(2), kScreens[1]);
        EXPECT_EQ(fragmentKeysOf(*mol), kFragmentKey);
    }
    {
        SCOPED_TRACE("shared file: the identifiers, the file left at the atom count");
        auto mol = testing::chain(8);
        platform::MemoryStream in(golden);
        // Unlike the two readers above, this one stops at byte 100, just before the atom count,
        // and returns that length.
        EXPECT_EQ(mol->LoadFastFromShareFile(in, false), static_cast<std::int32_t>(kAtoms1033 - 8));
        EXPECT_EQ(in.position(), kAtoms1033 - 8);
        EXPECT_EQ(mol->nAtoms(), 8u);
        EXPECT_EQ(mol->MolWeight(), kWeight);
        EXPECT_EQ(bytesOf(mol->FragmentCodeList()), kFragmentCodes);
    }
}

TEST(VersionedRecord, FieldsAVersionDoesNotCarryKeepTheirValuesButTheFileReaderClearsTheScreens) {
    const std::vector<std::byte> golden = goldenRecord(1027);
    auto prepared = [] {
        auto mol = std::make_unique<TSimpleMolecule>();
        // Version 1027 has neither screens nor a key, so what is found after reading comes from
        // these two values or from a reset, not from the record.
        mol->SetScreens(3, 77);
        mol->SetinChIKey(kKey);
        return mol;
    };
    auto viaStream = prepared();
    ASSERT_GT(readStream(*viaStream, golden), 0);
    EXPECT_EQ(viaStream->GetScreens(3), 77u);
    EXPECT_EQ(viaStream->GetinChIKey(), kKey);
    auto viaFile = prepared();
    platform::MemoryStream in(golden);
    ASSERT_GT(viaFile->LoadFromFileEx(in, nullptr, true, false), 0);
    EXPECT_EQ(viaFile->GetScreens(3), 0u);
    EXPECT_EQ(viaFile->GetinChIKey(), kKey);
}

TEST(VersionedRecord, ConnectionTableAndFormulaAreBuiltWhenAsked) {
    auto ethanol = testing::molecule({{"C"}, {"C", 1, 0}, {"O", 2, 0}}, {{1, 2}, {2, 3}});
    const std::vector<std::byte> record = recordOf(*ethanol);
    TSimpleMolecule mol;
    ASSERT_GT(readStream(mol, record, false), 0);
    EXPECT_EQ(mol.atoms().GetNB(2), 0);
    // No weight was set on the drawn ethanol, so the record holds 0. The 46.07 further down can
    // therefore only be computed from the structure: 2 * 12.011 + 6 * 1.008 + 15.999.
    EXPECT_EQ(mol.MolWeight(), 0.0f);
    ASSERT_GT(readStream(mol, record, true), 0);
    EXPECT_EQ(mol.atoms().GetNB(2), 2);
    EXPECT_NEAR(mol.MolWeight(), 46.07, 0.01);
    platform::MemoryStream in(record);
    TSimpleMolecule shared;
    ASSERT_GT(shared.LoadFastFromShareFile(in, true), 0);
    EXPECT_NEAR(shared.MolWeight(), 46.07, 0.01);
}

TEST(VersionedRecord, RecordsOfAFileFollowOneAnotherThroughTheReadAheadBuffer) {
    const auto path = std::filesystem::temp_directory_path() / "molecule_record_test_file.bin";
    std::vector<std::unique_ptr<TSimpleMolecule>> written;
    written.push_back(drawnMolecule());
    written.push_back(testing::chain(40));
    // An empty molecule takes two bytes in the middle of the file, so the reader has to find the
    // next record right behind a bare version word.
    written.push_back(std::make_unique<TSimpleMolecule>());
    written.push_back(testing::ring(6));
    std::vector<std::int32_t> lengths;
    {
        platform::FileStream file(path, platform::FileStream::Mode::Create);
        for (auto& mol : written) {
            lengths.push_back(mol->SaveToStreamEx(file));
            ASSERT_GT(lengths.back(), 0);
        }
    }
    for (bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "direct");
        platform::FileStream file(path, platform::FileStream::Mode::Read);
        // One buffer serves the whole file. It may already hold bytes of the following records, so
        // a new one for each record would lose them.
        TReadAheadBuffer buffer;
        for (std::size_t i = 0; i < written.size(); ++i) {
            TSimpleMolecule mol;
            EXPECT_EQ(mol.LoadFromFileEx(file, buffered ? &buffer : nullptr, true, true), lengths[i]) << "record " << i;
            EXPECT_EQ(mol.nAtoms(), written[i]->nAtoms());
        }
        TSimpleMolecule past;
        EXPECT_EQ(past.LoadFromFileEx(file, buffered ? &buffer : nullptr, true, true), -1) << "after the last record";
    }
    std::filesystem::remove(path);
}

TEST(VersionedRecord, ProtectCodeScramblesTheBondWordsForEveryReader) {
    auto mol = drawnMolecule();
    const std::vector<std::byte> plain = recordOf(*mol);
    mol->SetProtectCode(0x2A5A5A5A);
    const std::vector<std::byte> scrambled = recordOf(*mol);
    ASSERT_EQ(plain.size(), scrambled.size());
    EXPECT_NE(plain, scrambled);
    // The bytes before the first bond word are equal: header, atoms and their query entries are
    // not scrambled.
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + kBonds1033, scrambled.begin()));
    for (const Reader& reader : readers()) {
        SCOPED_TRACE(reader.name);
        TSimpleMolecule back;
        // The code has to be set on the receiving molecule before the read, which needs it to
        // decode the bond words.
        back.SetProtectCode(0x2A5A5A5A);
        ASSERT_GT(reader.read(back, scrambled), 0);
        expectSameStructure(back, *readBackMolecule(1033), !reader.computesFormula);
    }
}

// ---- the skimming reader ----

TEST(VersionedRecord, SkimmingTakesTheIdentifiersAndSkipsTheStructure) {
    std::vector<std::byte> twoRecords = goldenRecord(1033);
    const std::size_t first = twoRecords.size();
    const std::vector<std::byte> second = goldenRecord(1030);
    // Two layouts back to back: the first call has to end exactly after 108 + 35 + 13 + 20 + 10 +
    // 12 = 198 bytes, or the second would start inside a record.
    twoRecords.insert(twoRecords.end(), second.begin(), second.end());
    platform::MemoryStream in(twoRecords);

    TSimpleMolecule::TRecordIdentifiers ids;
    std::vector<std::byte> codes;
    std::string keys;
    EXPECT_EQ(TSimpleMolecule::LoadFastFromStreamEx(in, ids, &codes, &keys), static_cast<std::int32_t>(first));
    EXPECT_EQ(ids.inChIKey, kKey);
    EXPECT_EQ(ids.molWeight, kWeight);
    EXPECT_EQ(ids.screens[0], kScreens[0]);
    EXPECT_EQ(ids.screens[4], kScreens[4]);
    EXPECT_EQ(ids.fragmentCodeCount, 2);
    EXPECT_EQ(ids.fragmentKeyCount, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(codes.data()), codes.size()), kFragmentCodes);
    EXPECT_EQ(keys, kFragmentKey);

    // An older record: no key and no fragment keys; the outputs of the last call are replaced.
    EXPECT_EQ(TSimpleMolecule::LoadFastFromStreamEx(in, ids), static_cast<std::int32_t>(second.size()));
    EXPECT_EQ(ids.inChIKey, "");
    EXPECT_EQ(ids.fragmentKeyCount, 0);
    EXPECT_EQ(ids.screens[1], kScreens[1]);
    EXPECT_EQ(in.position(), in.size());
}

TEST(VersionedRecord, SkimmingRefusesStringCodesAndCountsPastItsLimits) {
    struct Case {
        const char* name;
        std::vector<std::byte> record;
        const char* message;
    };
    const std::vector<std::byte> golden = goldenRecord(1033);
    // The counts are patched low byte first: E8 03 is 1000 and D1 07 is 2001. The fragment code
    // count lies at 108 - 8 - 16 - 2 = 82, before the 16 bytes of codes and the last eight header
    // bytes.
    const Case cases[] = {
        {"version 1031", goldenRecord(1031), "Error load fast from stream 1"},
        {"version 1032", goldenRecord(1032), "Error load fast from stream 1"},
        {"1000 fragment codes", patched(golden, kAtoms1033 - 8 - 16 - 2, {0xE8, 0x03}), "Stream error"},
        {"1000 atoms", patched(golden, kAtoms1033 - 8, {0xE8, 0x03}), "Stream error"},
        {"2001 bonds", patched(golden, kAtoms1033 - 6, {0xD1, 0x07}), "Stream error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryStream in(c.record);
        TSimpleMolecule::TRecordIdentifiers ids;
        // A marker value: finding it unchanged after the exception shows that the reader did not
        // fill the result step by step.
        ids.fragmentCodeCount = 123;
        try {
            TSimpleMolecule::LoadFastFromStreamEx(in, ids);
            ADD_FAILURE() << "accepted";
        } catch (const platform::EInOutError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(ids.fragmentCodeCount, 123) << "outputs are written only for a record read whole";
    }
}

TEST(VersionedRecord, IsQueryLooksAtSpecialBytesAndQueryBondTypes) {
    struct Case {
        std::uint8_t bondType, bondSpecial, atomSpecial;
        bool query;
    };
    // Aromatic type 4 counts as a query type, while 7 does not. A non-zero Special is enough by
    // itself, as on a plain double bond with 3 or an atom with 64.
    const Case cases[] = {{1, 0, 0, false}, {7, 0, 0, false}, {4, 0, 0, true}, {5, 0, 0, true},
                          {8, 0, 0, true},  {2, 3, 0, true},  {1, 0, 64, true}};
    for (const Case& c : cases) {
        auto mol = testing::molecule({{"C"}, {"C", 1, 0}}, {{1, 2, c.bondType}});
        mol->bonds().SetSpecial(1, c.bondSpecial);
        mol->atoms().SetSpecial(2, c.atomSpecial);
        EXPECT_EQ(mol->IsQuery(), c.query) << +c.bondType << " " << +c.bondSpecial << " " << +c.atomSpecial;
    }
}

}  // namespace
}  // namespace core
