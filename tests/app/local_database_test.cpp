/*
 * Checks the local base format at the level of bytes and single values, without a manager or a
 * file. Headers and records are written to a memory stream and compared with byte lists built by
 * hand, then read back; damaged variants are made by changing lengths and counts in such lists.
 * Further tests turn field values into text and back, order a new base's fields, and pass
 * structures through the reduced molfile that stands for a structure as text. The byte helpers are
 * shared by the layout and damage tests, so the sums in them follow the same layout.
 */
#include "app/local_database.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "core/common.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/stream.h"
#include "tests/app/ldb_fixture.h"
#include "tests/support/molecule_builder.h"
#include "tests/support/system_conditions.h"

namespace app {
namespace {

// Takes ints so that values above 127 and characters can be listed without casts; each is meant to
// fit one byte.
std::vector<std::byte> bytesOf(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

void append(std::vector<std::byte>& out, const std::vector<std::byte>& more) { out.insert(out.end(), more.begin(), more.end()); }
void zeros(std::vector<std::byte>& out, std::size_t n) { out.insert(out.end(), n, std::byte{0}); }

TSingleBase field(const std::string& name, std::int32_t type) {
    TSingleBase base;
    base.FieldName = name;
    base.DataType = type;
    return base;
}

// Works for whatever type has a SaveToStream, and returns everything it wrote from the start of
// the stream.
std::vector<std::byte> saved(const auto& object) {
    platform::MemoryStream stream;
    object.SaveToStream(stream);
    return {stream.data().begin(), stream.data().end()};
}

TEST(LocalDatabaseFile, HeaderBlockHasTheFileLayout) {
    TLocalHeaderManager header;
    header.Content().Data().push_back(field("II", kFieldInteger));
    // The length leaves out its own four bytes: 70 for the fixed part and 170 for the one field
    // make 240, while the whole block has 244 bytes.
    std::vector<std::byte> expected = bytesOf({70 + 170, 0, 0, 0, 0x72, 0x17, 0xDE, 0xFF, 1, 0, 0, 0, 3, 0, 0, 0});
    zeros(expected, 24 + 11 + 9);                   // three dates, the reserved bytes, nine empty texts
    append(expected, bytesOf({1, 0, 5, 0, 0, 0}));  // one field of type 5
    // With the type before it and the name after it this makes one field: 4 + 102 + 64 = 170
    // bytes. The 32s are short texts, a length byte and 31 characters.
    zeros(expected, 4 + 1 + 1 + 32 * 3);
    // The name has a fixed width of 64, a length byte and 63 characters; "II" uses three bytes and
    // leaves 61 zeros.
    append(expected, bytesOf({2, 'I', 'I'}));
    zeros(expected, 61 + 12);  // the rest of the name, three empty reserved areas
    EXPECT_EQ(saved(header), expected);

    platform::MemoryStream stream(expected);
    TLocalHeaderManager read;
    read.LoadFromStream(stream, "golden.ldb");
    ASSERT_EQ(read.Content().Data().size(), 1U);
    EXPECT_EQ(read.Content().Data()[0].FieldName, "II");
    EXPECT_EQ(read.Content().Data()[0].DataType, kFieldInteger);
    // The reader must stop exactly at the end of the header, as the first record block begins
    // there.
    EXPECT_EQ(stream.position(), expected.size());
}

TEST(LocalDatabaseFile, RecordBlockHoldsVersionDatesAndValuesWithWindows1251Text) {
    TFullDBContent content;
    content.Data() = {field("II", kFieldInteger), field("SN", kFieldText), field("OK", kFieldBoolean)};
    TAllEntry record(&content);
    record.GetSingleEntry(0)->SetLongValue(42);
    record.GetSingleEntry(1)->SetStringvalue("Бор");
    record.GetSingleEntry(2)->SetBooleanValue(true);
    platform::MemoryStream stream;
    record.SaveToStreamDB(stream);
    // The length again leaves itself out: version 4, dates 16, integer 4, text 1 + 3 and boolean 1
    // make 29.
    std::vector<std::byte> expected = bytesOf({29, 0, 0, 0, 7, 0, 0, 0});
    zeros(expected, 16);
    // A text is a length byte and then one byte per letter; the three Cyrillic letters would take
    // six bytes in UTF-8.
    append(expected, bytesOf({42, 0, 0, 0, 3, 0xC1, 0xEE, 0xF0, 1}));
    EXPECT_EQ(std::vector<std::byte>(stream.data().begin(), stream.data().end()), expected);

    TAllEntry read(&content);
    // Writing leaves the stream at its end, so it has to be rewound before the block is read.
    stream.seek(0);
    read.LoadFromStreamDB(stream, "golden.ldb");
    EXPECT_EQ(read.GetSingleEntry(0)->LongValue(), 42);
    EXPECT_EQ(read.GetSingleEntry(1)->Stringvalue(), "Бор");
    EXPECT_TRUE(read.GetSingleEntry(2)->BooleanValue());
}

TEST(LocalDatabaseFile, ABlockEndingBeforeAValueLeavesTheRestEmpty) {
    TFullDBContent content;
    content.Data() = {field("II", kFieldInteger), field("SN", kFieldText)};
    // The 24 bytes are the version, the dates and the integer, so the block ends exactly between
    // two values. That is accepted, and the text stays empty; an end inside a value is an error.
    std::vector<std::byte> block = bytesOf({24, 0, 0, 0, 7, 0, 0, 0});
    zeros(block, 16);
    append(block, bytesOf({9, 0, 0, 0}));
    platform::MemoryStream stream(block);
    TAllEntry read(&content);
    read.LoadFromStreamDB(stream, "short.ldb");
    EXPECT_EQ(read.GetSingleEntry(0)->LongValue(), 9);
    EXPECT_EQ(read.GetSingleEntry(1)->Stringvalue(), "");
}

// Lengths inside a record are checked against its block: a value cut inside is damage.
TEST(LocalDatabaseFile, RecordLengthsThatTheBlockCannotHoldAreRefused) {
    struct Case {
        const char* name;
        std::int32_t type;
        std::vector<std::byte> value;
    };
    // The counts promise more than follows: a picture of 65535 bytes with two there, one of -1
    // bytes, a formula of nine entries with three bytes left, a text of 200 characters with one.
    // The last two stop inside a value of fixed size: a number has two of its four bytes.
    const Case cases[] = {
        {"picture size past the block", kFieldPicture, bytesOf({1, 0xFF, 0xFF, 0, 0, 1, 2})},
        {"negative picture size", kFieldPicture, bytesOf({2, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"formula count past the block", kFieldFormula, bytesOf({9, 6, 1, 0})},
        {"text length past the block", kFieldText, bytesOf({200, 'a'})},
        {"number cut inside", kFieldNumber, bytesOf({0, 0})},
        {"structure record cut inside", kFieldStructure, bytesOf({3, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFullDBContent content;
        content.Data() = {field("F", c.type)};
        // The block's own length is right, 20 bytes of version and dates plus the value, so the
        // refusal can only come from the value inside.
        std::vector<std::byte> block = bytesOf({static_cast<int>(20 + c.value.size()), 0, 0, 0, 7, 0, 0, 0});
        zeros(block, 16);
        append(block, c.value);
        platform::MemoryStream stream(block);
        TAllEntry read(&content);
        EXPECT_THROW(read.LoadFromStreamDB(stream, "bad.ldb"), platform::ParseError);
    }
    // Only 12 bytes follow the length here. -1 is negative, 1000 runs past the stream, and 10 is
    // less than the 20 bytes that the version and the dates need.
    for (int length : {-1, 1000, 10}) {
        SCOPED_TRACE(length);
        std::vector<std::byte> block =
            bytesOf({length & 0xFF, (length >> 8) & 0xFF, (length >> 16) & 0xFF, (length >> 24) & 0xFF});
        zeros(block, 12);
        platform::MemoryStream stream(block);
        // Without a field list there are no values to read, so the length alone must cause the
        // refusal.
        TAllEntry read(nullptr);
        EXPECT_THROW(read.LoadFromStreamDB(stream, "bad.ldb"), platform::ParseError);
    }
}

TEST(LocalDatabaseFile, DamagedHeadersAreRefusedAndOtherFilesAreNotLocalData) {
    TLocalHeaderManager header;
    header.Content().Data().push_back(field("II", kFieldInteger));
    const std::vector<std::byte> good = saved(header);
    // Overwrites a few bytes in a copy of the good header, so each case differs from a readable
    // block in one place only.
    const auto patched = [&](std::size_t at, std::initializer_list<int> values) {
        std::vector<std::byte> bytes = good;
        for (int v : values) bytes.at(at++) = static_cast<std::byte>(v);
        return bytes;
    };
    // The length word, 47 bytes of numbers, dates and reserved space, and nine empty texts of one
    // byte put the count at offset 60.
    const std::size_t fields = 4 + 47 + 9;  // the field count
    // Past the two-byte count and the single field: 60 + 2 + 170 = 232. Three four-byte lengths
    // follow and end the block at 244.
    const std::size_t areas = fields + 2 + 170;
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
        bool notLocal;
    };
    // Length 60 is too little for the 240 bytes needed, and 65535 is more than the stream has.
    // Inside the field, offset 10 is the length byte of the first short text and 106, which is 10
    // + 3 * 32, that of the name; 32 and 64 are one more than those texts can hold.
    const Case cases[] = {
        {"magic 0", patched(4, {0, 0, 0, 0}), true},
        {"empty file", {}, false},
        {"negative header length", patched(0, {0xFF, 0xFF, 0xFF, 0xFF}), false},
        {"header length past the file", patched(0, {0xFF, 0xFF, 0, 0}), false},
        {"header shorter than its fields", patched(0, {60, 0, 0, 0}), false},
        {"field count past the header", patched(fields, {2, 0}), false},
        {"reserved area past the header", patched(areas, {1, 0, 0, 0}), false},
        {"negative reserved area", patched(areas + 4, {0xFF, 0xFF, 0xFF, 0xFF}), false},
        {"minimum value length byte past its 31 characters", patched(fields + 2 + 10, {32}), false},
        {"field name length byte past its 63 characters", patched(fields + 2 + 106, {64}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryStream stream(c.bytes);
        TLocalHeaderManager read;
        // The two kinds of refusal are told apart by exception type: a wrong magic means a foreign
        // file, while the other cases, the empty stream included, count as damage.
        try {
            read.LoadFromStream(stream, "bad.ldb");
            ADD_FAILURE() << "accepted";
        } catch (const platform::ParseError&) {
            EXPECT_FALSE(c.notLocal);
        } catch (const platform::EInOutError& e) {
            EXPECT_TRUE(c.notLocal) << e.what();
            EXPECT_STREQ(e.what(), "Это не локальные данные!");
        }
        // A refused read must not leave half-read fields in the header.
        EXPECT_TRUE(read.Content().Data().empty());
    }
}

TEST(LocalDatabaseFile, ValuesAsText) {
    TSingleEntry number(field("MW", kFieldNumber));
    // A number that was never set has no text, and so differs from zero.
    EXPECT_EQ(number.AsString(), "");
    number.SetAsString(" 12.5 ");
    EXPECT_EQ(number.RealValue(), 12.5F);
    EXPECT_EQ(number.AsString(), "12.50");
    // Text that is no number sets the value to missing; the 12.5 from before is not kept.
    number.SetAsString("twelve");
    EXPECT_EQ(number.RealValue(), core::MissingSingle);
    number.SetAsString("1e3");
    EXPECT_EQ(number.AsString(), "1000.00");
    // NaN is shown like a missing number, so a damaged value does not appear as text.
    number.SetRealValue(std::numeric_limits<float>::quiet_NaN());  // NaN bits in a file
    EXPECT_EQ(number.AsString(), "");

    TSingleEntry integer(field("II", kFieldInteger));
    // One more than the largest 32-bit integer becomes missing instead of wrapping round to a
    // negative number.
    integer.SetAsString("2147483648");
    EXPECT_EQ(integer.LongValue(), core::MissingInteger);
    // This value would turn into 16777216 on its way through a float.
    integer.SetAsString(" 16777217");
    EXPECT_EQ(integer.AsString(), "16777217");

    TSingleEntry yes(field("OK", kFieldBoolean));
    // Blanks around the word and its case do not matter, and "tak" counts as true.
    for (const char* text : {"true", "T", " tak"}) {
        yes.SetAsString(text);
        EXPECT_EQ(yes.AsString(), "true") << text;
    }
    // The value is true when this loop starts, so the first pass shows that false is really set.
    // Words not known as true, "yes" among them, give false and no error.
    for (const char* text : {"false", "f", "", "yes"}) {
        yes.SetAsString(text);
        EXPECT_EQ(yes.AsString(), "false") << text;
    }

    TSingleEntry formula(field("BF", kFieldFormula));
    formula.SetAsString("C6H6");
    EXPECT_EQ(formula.AsString(), "C6H6");
    // The whole text has to be a formula: a good beginning is not enough, and the earlier C6H6 is
    // cleared as well.
    formula.SetAsString("C6H6 and more");
    EXPECT_EQ(formula.AsString(), "");
}

TEST(LocalDatabaseFile, NumbersUseAPointUnderADecimalCommaLocale) {
    const platform::testing::DecimalCommaLocale comma;
    // Without such a locale the checks below would pass and prove nothing, so its absence is a
    // failure here.
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma (scripts/setup makes de_DE.UTF-8)";
    TSingleEntry number(field("MW", kFieldNumber));
    number.SetAsString("12.5");
    // Kept in a string now, because the next call overwrites the number: with a comma the text is
    // not read as 12.5 but gives a missing value.
    const std::string text = number.AsString();
    number.SetAsString("12,5");
    EXPECT_EQ(text, "12.50");
    EXPECT_EQ(number.RealValue(), core::MissingSingle);
}

TEST(LocalDatabaseFile, LongTextsKeepTheirFirst255Characters) {
    TFullDBContent content;
    content.Data() = {field("SN", kFieldText)};
    TAllEntry record(&content);
    // The length of a text is stored in one byte, so 255 is the most a record can hold; the other
    // 45 characters are cut without an error.
    record.GetSingleEntry(0)->SetStringvalue(std::string(300, 'x'));
    platform::MemoryStream stream;
    record.SaveToStreamDB(stream);
    stream.seek(0);
    record.LoadFromStreamDB(stream, "long.ldb");
    EXPECT_EQ(record.GetSingleEntry(0)->Stringvalue(), std::string(255, 'x'));
}

TEST(LocalDatabaseFile, PicturesAreKeptAsTheirBytes) {
    TFullDBContent content;
    content.Data() = {field("P", kFieldPicture), field("Q", kFieldPicture)};
    TAllEntry record(&content);
    record.GetSingleEntry(0)->SetPicture(LocalPicture{2, bytesOf({1, 2, 3})});
    platform::MemoryStream stream;
    record.SaveToStreamDB(stream);
    // The sum is the length word, the version and dates, then one byte of kind, four of size and
    // three of data for P: 33 bytes with the single byte of Q.
    EXPECT_EQ(stream.size(), 4U + 20 + (1 + 4 + 3) + 1);  // no picture: one byte
    stream.seek(0);
    TAllEntry read(&content);
    read.LoadFromStreamDB(stream, "pictures.ldb");
    ASSERT_TRUE(read.GetSingleEntry(0)->Picture().has_value());
    EXPECT_EQ(read.GetSingleEntry(0)->Picture()->kind, 2);
    EXPECT_EQ(read.GetSingleEntry(0)->Picture()->bytes, bytesOf({1, 2, 3}));
    EXPECT_FALSE(read.GetSingleEntry(1)->Picture().has_value());
}

TEST(LocalDatabaseFile, FieldListPutsStructureFormulaAndWeightFirst) {
    core::TStringList names;
    names.Add("Name", kFieldText);
    names.Add("MW", kFieldNumber);
    names.Add("MOLWEIGHT", kFieldNumber);
    names.Add("Formula", kFieldFormula);
    // The low 16 bits of the number carry the type and the high ones the array size, which is 4
    // here.
    names.Add("STRUCTURE", kFieldStructure | (4 << 16));
    TLocalHeaderManager header;
    header.Comment = "kept";
    header.Owner = "dropped";
    // Builds the fields from the names and also resets part of the header: the comment survives,
    // the owner does not.
    header.CreateFieldList(names);
    std::vector<std::string> order;
    for (const TSingleBase& base : header.Content().Data()) order.push_back(base.FieldName);
    // Structure, formula and MOLWEIGHT go to the front in this order. The rest do not keep the
    // order in which they were given: "Name" was added first and comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"STRUCTURE", "Formula", "MOLWEIGHT", "MW", "Name"}));
    EXPECT_EQ(header.Content().Data()[0].ArraySize, 4);
    EXPECT_EQ(header.Comment, "kept");
    EXPECT_EQ(header.Owner, "");
}

// ---- the reduced molfile ----

std::string programLine() { return "  -ISIS-    -- " + platform::programFileName().filename().string(); }

TEST(LocalDatabaseMolfile, EmptyMoleculeIsTheHeaderACountsLineAndEnd) {
    core::TSimpleMolecule empty;
    const std::string text = MoleculeToMolfile(empty);
    // The second line names the running program, so the expected text is put together at run time.
    EXPECT_EQ(text, " \r\n" + programLine() + "\r\n \r\n  0  0  0  0  0  0  0  0  0  0999 V2000\r\nM  END\r\n");
    core::TSimpleMolecule read;
    EXPECT_TRUE(MolfileToMolecule(read, text));
    EXPECT_EQ(read.nAtoms(), 0U);
}

// Charges beyond +-3 and radicals without an atom-block code travel in the property lines.
TEST(LocalDatabaseMolfile, ChargesAndRadicalsReadBackAsWritten) {
    const auto molecule = core::testing::chain(7);
    // Atoms 1, 2 and 7 have charges that the atom block cannot express, atoms 3 to 5 cover the
    // three radical kinds, and atom 6 has a charge and a radical together.
    const int charges[] = {5, -4, 0, 0, 0, 2, -6};
    const int radicals[] = {0, 0, 1, 2, 3, 1, 0};
    for (std::uint32_t a = 1; a <= 7; ++a) {
        core::TSingleAtom atom = molecule->atoms().GetData(a);
        atom.NC = static_cast<std::int8_t>(charges[a - 1]);
        atom.RL = static_cast<std::uint8_t>(radicals[a - 1]);
        molecule->atoms().PutData(a, atom);
    }
    const std::string text = MoleculeToMolfile(*molecule);
    ASSERT_FALSE(text.empty());
    // Walks the first eleven lines: three of header and the counts line are skipped, the other
    // seven are the atoms. The charge code stands in columns 36 to 38 counted from 0, and V2000
    // allows 0 to 7 there, so a charge of 5 must not be written into it.
    for (std::size_t line = 0, at = 0; line < 11; ++line, at = text.find('\n', at) + 1) {
        if (line < 4) continue;
        const int code = std::stoi(text.substr(at + 36, 3));
        EXPECT_TRUE(code >= 0 && code <= 7) << text.substr(at, 70);
    }
    core::TSimpleMolecule read;
    ASSERT_TRUE(MolfileToMolecule(read, text)) << read.GetLastError();
    ASSERT_EQ(read.nAtoms(), 7U);
    for (std::uint32_t a = 1; a <= 7; ++a) {
        EXPECT_EQ(read.atoms().GetCharge(a), charges[a - 1]) << "atom " << a;
        // Only the low two bits of RL are compared; they are enough for the values 0 to 3 set
        // above.
        EXPECT_EQ(read.atoms().GetData(a).RL & 3, radicals[a - 1]) << "atom " << a;
    }
}

TEST(LocalDatabaseMolfile, SelfBondsAreRefusedBothWays) {
    const auto molecule = core::testing::chain(2);
    core::TSingleBond bond = molecule->bonds().GetData(1);
    // Both ends of the bond are now atom 1. Writing reports this with an empty text, since it has
    // no other result to signal a failure.
    bond.AT[1] = 1;
    molecule->bonds().PutData(1, bond);
    EXPECT_EQ(MoleculeToMolfile(*molecule), "");

    // The same fault in a text: the bond line joins atom 1 to itself. Reading returns false and
    // leaves the reason in the last error.
    const std::string text =
        " \n\n \n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0\n"
        "    1.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0\n"
        "  1  1  1  0  0  0  0\nM  END\n";
    core::TSimpleMolecule read;
    EXPECT_FALSE(MolfileToMolecule(read, text));
    EXPECT_EQ(read.GetLastError(), "Error read chemical structure");
}

TEST(LocalDatabaseMolfile, ReadsWhatTheReducedFormHolds) {
    const std::string head = " \r\n\r\n \r\n";
    const std::string twoCarbons =
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0\r\n"
        "    1.0000   -1.0000    0.0000 Xy  0  0  0  0  0  0  0  0  0  0\r\n";
    core::TSimpleMolecule read;
    // An unknown element symbol does not stop the reading. The atom is kept with position 213 and
    // valency 0, and the last error names it although the call returns true.
    ASSERT_TRUE(MolfileToMolecule(
        read, head + "  2  1  0  0  0  0  0  0  0  0999 V2000\r\n" + twoCarbons + "  1  2  1  0  0  0  0\r\nM  END\r\n"));
    EXPECT_EQ(read.atoms().GetPeriodicPosition(2), 213);
    EXPECT_EQ(read.atoms().GetValency(2), 0);
    // The file has -1.0 here: the y axis is turned over on reading.
    EXPECT_EQ(read.atoms().GetYCoor(2), 1.0);
    EXPECT_EQ(read.GetLastError(), "2-th atom: illegal atom symbol: Xy");

    core::TSimpleMolecule kept;
    kept.MoleculeCopy(core::testing::chain(3).get());
    // Bond type 12 is refused, although both atoms before it could be read.
    EXPECT_FALSE(MolfileToMolecule(
        kept, head + "  2  1  0  0  0  0  0  0  0  0999 V2000\r\n" + twoCarbons + "  1  2 12  0  0  0  0\r\nM  END\r\n"));
    EXPECT_EQ(kept.nAtoms(), 3U) << "a failed read leaves the molecule as it was";
    // The counts line promises a bond, but the text ends after the atoms.
    EXPECT_FALSE(MolfileToMolecule(kept, head + "  2  1  0  0  0  0  0  0  0  0999 V2000\r\n" + twoCarbons));
    // The atom count is not a number.
    EXPECT_FALSE(MolfileToMolecule(kept, head + "  x  0  0  0  0  0  0  0  0  0999 V2000\r\n"));
}

TEST(LocalDatabaseMolfile, StructureFieldRoundTripsThroughText) {
    TSingleEntry entry(field("STRUCTURE", kFieldStructure));
    entry.Molecule()->MoleculeCopy(core::testing::chain(4).get());
    const std::string text = entry.AsString();
    TSingleEntry read(field("STRUCTURE", kFieldStructure));
    read.SetAsString(text);
    EXPECT_EQ(read.Molecule()->nAtoms(), 4U);
    EXPECT_EQ(read.Molecule()->nBonds(), 3U);
    // Equal texts cover coordinates and bond types as well, which the two counts above do not
    // show.
    EXPECT_EQ(read.AsString(), text);
}

}  // namespace
}  // namespace app
