/*
 * Pins the fixed binary layout of a reaction record from several sides. RawRecord places values at
 * literal offsets and runs the decoder on them; the encoder's output is then compared with the
 * same bytes, and the bytes written by the test fixture's builder are read back with helpers that
 * do not use the decoder. Further tests cover counts and lengths out of range, bases with a
 * partial last record, unreadable files and random bytes. Offsets are written out on purpose: a
 * change to the layout has to be repeated here by hand.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/random.h"
#include "platform/stream.h"
#include "reactions/reaction_base.h"
#include "reactions/reaction_record.h"
#include "tests/reactions/sdr_fixture.h"

namespace reactions {
namespace {

// A record's bytes with values placed at literal offsets, independent of the decoder and encoder.
struct RawRecord {
    // Starts as all zeros, so any field a test does not set reads as 0, false or empty.
    std::vector<std::byte> bytes = std::vector<std::byte>(kRecordSize);
    // Stores the low byte first: 999, or 0x3E7, becomes E7 03 00 00. The value is shifted as
    // unsigned so that negative numbers keep their bit pattern. The offset is not checked and must
    // leave room for four bytes.
    RawRecord& i32(std::size_t at, std::int32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::byte>(static_cast<std::uint32_t>(value) >> (8 * i));
        return *this;
    }
    RawRecord& u8(std::size_t at, std::uint8_t value) {
        bytes[at] = static_cast<std::byte>(value);
        return *this;
    }
    // A length byte and the characters (Windows-1251 bytes as given).
    RawRecord& text(std::size_t at, std::string_view chars, int length = -1) {
        // Passing a length lets a test store a length byte that disagrees with the characters; a
        // negative one means the real size.
        u8(at, static_cast<std::uint8_t>(length < 0 ? chars.size() : length));
        // The characters follow the length byte without a terminator, and the rest of the field
        // stays as it was.
        std::memcpy(bytes.data() + at + 1, chars.data(), chars.size());
        return *this;
    }
    // Decodes a stream over the current bytes, so one record can be changed and decoded again.
    ReactionRecord decode() const {
        platform::MemoryStream stream(bytes);
        platform::ByteReader in(stream, "raw");
        return decodeReactionRecord(in);
    }
};

// The reverse of i32: it starts at the highest byte and shifts left, so E7 03 00 00 gives 999
// again.
std::int32_t i32At(const std::vector<std::byte>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return static_cast<std::int32_t>(value);
}

// Believes the length byte without comparing it with the field's width, so it suits records known
// to be well formed. The result stays in Windows-1251.
std::string textAt(const std::vector<std::byte>& bytes, std::size_t at) {
    const auto length = static_cast<std::size_t>(bytes[at]);
    return std::string(reinterpret_cast<const char*>(bytes.data()) + at + 1, length);
}

// The blocks follow each other without gaps: 6 stages of 68 bytes from 24, 15 products of 40 from
// 432, 15 reactants of 36 from 1032, then solvents, catalysts and others in 16-byte slots from
// 1572, 1732 and 1892, and 60 terms of 134 from 2052 to 10092. Filling first and last slots
// catches a wrong slot size, which would leave the first slot right.
TEST(ReactionRecord, DecodesEveryFieldFromItsOffset) {
    RawRecord raw;
    raw.text(0, "RX000001.RDF").i32(16, 77).i32(20, 6);
    raw.text(24,
             "20 \xB0"
             "C")
        .text(24 + 17, "2 \xF7")
        .text(24 + 34, "1 atm");           // stage 1
    // The last stage begins at 24 + 5 * 68 = 364; within a stage the temperature is at 0, the time
    // at 17 and the pressure at 34.
    raw.text(24 + 5 * 68 + 34, "50 atm");  // stage 6 pressure
    raw.i32(432 + 4, 11).i32(432 + 8, 12).text(432 + 12, "C6H5Br").text(432 + 33, "85").u8(432 + 37, 1);
    // The last product starts at 992 and ends at 1032, where the reactants begin.
    const std::size_t lastProduct = 432 + 14 * 40;
    raw.i32(lastProduct + 4, 3).i32(lastProduct + 8, 4).text(lastProduct + 12, "HBr").u8(lastProduct + 37, 0);
    raw.i32(1032, 2).i32(1032 + 4, 21).i32(1032 + 8, 22).text(1032 + 12, "C6H6").u8(1032 + 33, 1);
    // A reactant slot is 4 bytes shorter than a product slot, as it has no yield, and its first
    // number is the stage.
    const std::size_t lastReactant = 1032 + 14 * 36;
    raw.i32(lastReactant, 6).i32(lastReactant + 8, 9).text(lastReactant + 12, "Br2");
    // These three blocks share one slot form: the stage at 0, the name number at 4 and the
    // glossary flag at 12. Negative name numbers are valid.
    raw.i32(1572, 1).i32(1572 + 4, -2).u8(1572 + 12, 0);                            // solvent 1
    raw.i32(1732 + 9 * 16, 3).i32(1732 + 9 * 16 + 4, 5).u8(1732 + 9 * 16 + 12, 1);  // catalyst 10
    raw.i32(1892 + 16, 2).i32(1892 + 16 + 4, 8);                                    // other 2
    // A term's code and its text each have their own length byte, at 0 and 5 of the slot.
    raw.text(2052, "E001").text(2052 + 5, "\xC3\xE0\xEB\xEE\xE3\xE5\xED\xE8\xF0\xEE\xE2\xE0\xED\xE8\xE5");
    raw.text(2052 + 59 * 134, "Z003").text(2052 + 59 * 134 + 5, "last");
    raw.text(10092, "Doc text").text(10108, "J20823468182").text(10125, "\xC3\xC0\xCB\xCE\xC3");
    // The counts of reactants, products and terms stand at 10132, 10140 and 10144. They are set to
    // the full number of slots, because the decoder hands out no more entries than they say. The
    // two values of 999 lie in the reserved fields.
    raw.i32(10132, 15).i32(10136, 999).i32(10140, 15).i32(10144, 60).i32(10148, 999);

    const ReactionRecord r = raw.decode();
    EXPECT_EQ(r.sourceFileName, "RX000001.RDF");
    EXPECT_EQ(r.reactionNumber, 77);
    EXPECT_EQ(r.stageCount, 6);
    EXPECT_EQ(r.stages[0].temperature, "20 °C");
    EXPECT_EQ(r.stages[0].time, "2 ч");
    EXPECT_EQ(r.stages[0].pressure, "1 atm");
    EXPECT_EQ(r.stages[5].pressure, "50 atm");
    EXPECT_EQ(r.stages[5].temperature, "");
    ASSERT_EQ(r.productCount(), 15);
    EXPECT_EQ(r.products[0].glossaryCode, 11);
    EXPECT_EQ(r.products[0].nameLine, 12);
    EXPECT_EQ(r.products[0].formula, "C6H5Br");
    EXPECT_EQ(r.products[0].yield, "85");
    EXPECT_TRUE(r.products[0].glossaryFlag);
    EXPECT_EQ(r.products[14].glossaryCode, 3);
    EXPECT_EQ(r.products[14].nameLine, 4);
    EXPECT_EQ(r.products[14].formula, "HBr");
    EXPECT_FALSE(r.products[14].glossaryFlag);
    ASSERT_EQ(r.reactantCount(), 15);
    EXPECT_EQ(r.reactants[0].stage, 2);
    EXPECT_EQ(r.reactants[0].glossaryCode, 21);
    EXPECT_EQ(r.reactants[0].nameLine, 22);
    EXPECT_EQ(r.reactants[0].formula, "C6H6");
    EXPECT_TRUE(r.reactants[0].glossaryFlag);
    EXPECT_EQ(r.reactants[14].stage, 6);
    EXPECT_EQ(r.reactants[14].nameLine, 9);
    EXPECT_EQ(r.reactants[14].formula, "Br2");
    EXPECT_EQ(r.solvents[0].stage, 1);
    EXPECT_EQ(r.solvents[0].nameNumber, -2);
    EXPECT_EQ(r.catalysts[9].stage, 3);
    EXPECT_EQ(r.catalysts[9].nameNumber, 5);
    EXPECT_TRUE(r.catalysts[9].glossaryFlag);
    EXPECT_EQ(r.others[1].stage, 2);
    EXPECT_EQ(r.others[1].nameNumber, 8);
    ASSERT_EQ(r.termCount(), 60);
    EXPECT_EQ(r.terms[0].code, "E001");
    EXPECT_EQ(r.terms[0].text, "Галогенирование");
    EXPECT_EQ(r.terms[59].code, "Z003");
    EXPECT_EQ(r.terms[59].text, "last");
    EXPECT_EQ(r.documentText, "Doc text");
    EXPECT_EQ(r.documentId, "J20823468182");
    EXPECT_EQ(r.groupKey, "ГАЛОГ");

    // Written back, the record is the same bytes but for the reserved fields, which are written 0.
    RawRecord expected = raw;
    expected.i32(10136, 0).i32(10148, 0);
    // The whole record is compared, so bytes that belong to no value must also be written as 0.
    EXPECT_EQ(encodeReactionRecord(r), expected.bytes);
}

TEST(ReactionRecord, BuilderWritesTheLayoutTheDecoderReads) {
    // The card has no line giving the number of stages, so the builder has to work it out from the
    // stages named.
    const testing::SdrFixture fixture(R"(
reaction: RX000001.RDF | 42
group: НИТР
document: Док 1999
sid: J1853720895 | 99.03 | Text
stage: 2 | 50 °C | 1 ч | 2 атм
reactant: 1 | C6H6 | Бензол
reactant: 2 | HNO3 | @4
product: C6H5NO2 | 90 | Нитробензол
solvent: 1 | -1
catalyst: 2 | @3
other: 2 | #7
term: E002 | Нитрование
)");
    const std::vector<std::byte> bytes = platform::readWholeFile(fixture.path("База.sdr"));
    // One reaction makes exactly one record: the base has no header or trailer.
    ASSERT_EQ(bytes.size(), kRecordSize);
    EXPECT_EQ(textAt(bytes, 0), "RX000001.RDF");
    EXPECT_EQ(i32At(bytes, 16), 42);
    EXPECT_EQ(i32At(bytes, 20), 2);  // the highest stage named
    // Stage 2 lies one slot of 68 bytes after the first, at 92, and its text is stored as
    // Windows-1251.
    EXPECT_EQ(textAt(bytes, 24 + 68),
              "50 \xB0"
              "C");
    EXPECT_EQ(textAt(bytes, 24 + 68 + 34), "2 \xE0\xF2\xEC");
    EXPECT_EQ(textAt(bytes, 432 + 12), "C6H5NO2");
    EXPECT_EQ(textAt(bytes, 432 + 33), "90");
    EXPECT_EQ(i32At(bytes, 432 + 8), 2);        // Нитробензол, the folder's second name
    EXPECT_EQ(i32At(bytes, 1032 + 8), 1);       // Бензол, first name of the folder
    EXPECT_EQ(i32At(bytes, 1032 + 36), 2);      // reactant 2 at stage 2
    EXPECT_EQ(i32At(bytes, 1032 + 36 + 4), 4);  // its glossary code
    EXPECT_EQ(static_cast<int>(bytes[1032 + 36 + 33]), 1);
    EXPECT_EQ(i32At(bytes, 1572 + 4), -1);
    EXPECT_EQ(i32At(bytes, 1732), 2);
    // The @ form stores the glossary code as the number and sets this flag.
    EXPECT_EQ(static_cast<int>(bytes[1732 + 12]), 1);
    // The # form stores the number just as given.
    EXPECT_EQ(i32At(bytes, 1892 + 4), 7);
    EXPECT_EQ(textAt(bytes, 2052), "E002");
    EXPECT_EQ(textAt(bytes, 10092), "\xC4\xEE\xEA 1999");
    EXPECT_EQ(textAt(bytes, 10108), "J1853720895");
    EXPECT_EQ(textAt(bytes, 10125), "\xCD\xC8\xD2\xD0");
    // The counts match the card: two reactants, one product and one term.
    EXPECT_EQ(i32At(bytes, 10132), 2);
    EXPECT_EQ(i32At(bytes, 10140), 1);
    EXPECT_EQ(i32At(bytes, 10144), 1);
}

// Each case plants one bad count in a zero record. Too large a count must fall to the number of
// slots, a negative one to 0, and the other counts must stay 0.
TEST(ReactionRecord, ClampsCountsAndLengthBytes) {
    struct Case {
        const char* name;
        std::size_t at;
        std::int32_t value;
        int reactants, products, terms, stages;
    };
    const Case cases[] = {
        {"reactant count past the slots", 10132, 99, 15, 0, 0, 0},
        {"negative reactant count", 10132, -3, 0, 0, 0, 0},
        {"huge reactant count", 10132, 0x7FFFFFFF, 15, 0, 0, 0},
        {"product count 16", 10140, 16, 0, 15, 0, 0},
        {"term count 61", 10144, 61, 0, 0, 60, 0},
        {"negative term count", 10144, -0x7FFFFFFF - 1, 0, 0, 0, 0},
        {"stage count 7", 20, 7, 0, 0, 0, 6},
        {"negative stage count", 20, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawRecord raw;
        // The offset picks the field: 10132, 10140 and 10144 are the counts near the end, 20 is
        // the stage count.
        raw.i32(c.at, c.value);
        const ReactionRecord r = raw.decode();
        EXPECT_EQ(r.reactantCount(), c.reactants);
        EXPECT_EQ(r.productCount(), c.products);
        EXPECT_EQ(r.termCount(), c.terms);
        EXPECT_EQ(r.stageCount, c.stages);
    }

    // A length byte beyond its field gives the whole field and never the next one's bytes.
    RawRecord raw;
    // The name field holds 12 characters at offsets 1 to 12, so the X at 13 is the first byte that
    // must not appear.
    raw.text(0, "ABCDEFGHIJKL", 255).u8(13, 'X');
    // The formula's 20 characters end right before the glossary flag at 33, which is set so that
    // reading one byte too far would show.
    raw.text(1032 + 12, "12345678901234567890", 200).u8(1032 + 33, 1);
    // The key ends at 10131 and the reactant count follows at once. The count of 1 serves twice:
    // it would show up in a key read too far, and it makes the first reactant available below.
    raw.text(10125, "KEY123", 255).i32(10132, 1);
    const ReactionRecord r = raw.decode();
    EXPECT_EQ(r.sourceFileName, "ABCDEFGHIJKL");
    EXPECT_EQ(r.reactants.at(0).formula, "12345678901234567890");
    EXPECT_EQ(r.groupKey, "KEY123");
}

// The two maxima come from different records, 3 reactants from the first and 4 products from the
// second, so they must be gathered over the whole base.
TEST(ReactionBase, ReadsWholeRecordsAndIgnoresAPartialTail) {
    RawRecord first, second;
    first.text(0, "A0000001.RDF").i32(10132, 3);
    second.text(0, "A0000002.RDF").i32(10140, 4);
    // No tail, the shortest possible one, and one a single byte short of a third record.
    for (const std::size_t tail : {std::size_t{0}, std::size_t{1}, kRecordSize - 1}) {
        SCOPED_TRACE(tail);
        std::vector<std::byte> bytes = first.bytes;
        bytes.insert(bytes.end(), second.bytes.begin(), second.bytes.end());
        // The tail is not zero, so a partial record decoded by mistake would not look like an
        // empty one.
        bytes.resize(bytes.size() + tail, std::byte{0x7F});
        platform::MemoryStream stream(bytes);
        const ReactionBase base = readReactionBase(stream, "base");
        ASSERT_EQ(base.records.size(), 2u);
        EXPECT_EQ(base.records[1].sourceFileName, "A0000002.RDF");
        EXPECT_EQ(base.maxReactantCount, 3);
        EXPECT_EQ(base.maxProductCount, 4);
    }
    // A base shorter than one record is read as empty and is not an error.
    platform::MemoryStream shortStream(std::vector<std::byte>(kRecordSize - 1));
    EXPECT_TRUE(readReactionBase(shortStream, "short").records.empty());
}

TEST(ReactionBase, MissingOrUnreadableBaseIsAClearError) {
    const testing::SdrFixture fixture("");
    // One path does not exist and the other is a folder; both must fail with a message that
    // contains the name.
    for (const std::filesystem::path& file : {fixture.path("none.sdr"), fixture.path("Texts")}) {
        SCOPED_TRACE(file.string());
        try {
            readReactionBase(file);
            // Reached when the read returns normally; it records the failure and lets the loop go
            // on to the other path.
            ADD_FAILURE() << "accepted";
        } catch (const platform::EInOutError& e) {
            EXPECT_NE(std::string(e.what()).find(file.filename().string()), std::string::npos) << e.what();
        }
    }
    RawRecord raw;
    // The cut at 500 falls inside the product slots. Decoding a single record insists on all its
    // bytes, unlike the base reader, which drops an incomplete tail.
    platform::MemoryStream cut(std::span(raw.bytes).first(500));
    platform::ByteReader in(cut, "cut");
    EXPECT_THROW(decodeReactionRecord(in), platform::ParseError);
}

TEST(ReactionBase, ArbitraryBytesDecodeWithinTheLimits) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    platform::RandomGenerator random(7);
    std::vector<std::byte> bytes(kRecordSize * 20);
    for (std::byte& b : bytes) b = static_cast<std::byte>(random.below(256));
    platform::MemoryStream stream(bytes);
    const ReactionBase base = readReactionBase(stream, "noise");
    ASSERT_EQ(base.records.size(), 20u);
    for (const ReactionRecord& r : base.records) {
        // The stored counts are random 32-bit values here, mostly far out of range or negative, so
        // these limits hold only if the decoder clamps them.
        EXPECT_LE(r.reactantCount(), kMaxReactants);
        EXPECT_LE(r.productCount(), kMaxProducts);
        EXPECT_LE(r.termCount(), kMaxTerms);
        EXPECT_GE(r.stageCount, 0);
        EXPECT_LE(r.stageCount, kMaxStages);
        EXPECT_LE(r.groupKey.size(), kGroupKeyWidth * 3);  // at most six characters, UTF-8
    }
}

}  // namespace
}  // namespace reactions
