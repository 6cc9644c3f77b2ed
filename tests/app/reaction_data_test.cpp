/*
 * Checks how a reaction record is written to a stream and read back, together with the participant
 * and term lists it contains. Most tests start from fullRecord, turn it into bytes with streamOf
 * and compare the outcome through expectSame. A recurring rule is that input which is refused
 * leaves the target as it was. The last tests cover the layout of stage conditions, the term
 * lookup and the horizontal range of one side of a reaction.
 */
#include "app/reaction_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include "app/reaction_side.h"
#include "app/term_record.h"
#include "core/molecule.h"
#include "platform/errors.h"

namespace app {
namespace {

std::vector<std::byte> streamOf(const TReactionData& record) {
    platform::MemoryStream stream;
    record.SaveToStream(stream);
    return {stream.data().begin(), stream.data().end()};
}

// A record with every part filled.
TReactionData fullRecord() {
    TReactionData r;
    // The third value marks a registered participant, shown as a star. The second is the
    // coefficient of a reagent or the yield of a product.
    r.FReagentList = {{12, 1, 1}, {15, 2, 0}};
    r.FProductList = {{20, 85, 0}, {21, kNoYield, 1}};
    r.FSolvents = {{0, 1, 0, "этанол"}};
    r.FCatalysts = {{3, 2, 1, "Pd/C"}};
    r.FNonIndex = {{-4, 1, 0, "HCl"}};
    r.FCharact = {{"A", 12, "выход по ГЖХ"}, {"Б", 3, ""}};
    r.FComment = "кипячение";
    r.FIndexor = "ИИ";
    r.FInputor = "ПП";
    r.FEditor = "СС";
    r.FTemperature.Add("78", 1);
    r.FPressure.Add("1 атм", 1);
    r.FTime.Add("3 ч", 2);
    r.fNamedReaction = "Фридель-Крафтс";
    r.FMapStream = {std::byte{1}, std::byte{2}, std::byte{3}};
    r.fProductComments.Add("основной", 20);
    return r;
}

// Both records must be filled the way fullRecord does it: the helper reads the first entry of most
// lists and the second term without checking that they exist. The size assertions end the helper
// early when two lists differ in length.
void expectSame(const TReactionData& a, const TReactionData& b) {
    EXPECT_EQ(a.GetReactionString(), b.GetReactionString());
    ASSERT_EQ(a.FSolvents.size(), b.FSolvents.size());
    EXPECT_EQ(a.FSolvents[0].text, b.FSolvents[0].text);
    ASSERT_EQ(a.FCatalysts.size(), b.FCatalysts.size());
    EXPECT_EQ(a.FCatalysts[0].compound, b.FCatalysts[0].compound);
    EXPECT_EQ(a.FCatalysts[0].stage, b.FCatalysts[0].stage);
    ASSERT_EQ(a.FNonIndex.size(), b.FNonIndex.size());
    EXPECT_EQ(a.FNonIndex[0].compound, b.FNonIndex[0].compound);
    ASSERT_EQ(a.FCharact.size(), b.FCharact.size());
    EXPECT_EQ(a.FCharact[1].Key, b.FCharact[1].Key);
    EXPECT_EQ(a.FCharact[0].Text, b.FCharact[0].Text);
    EXPECT_EQ(a.FComment, b.FComment);
    EXPECT_EQ(a.FIndexor + a.FInputor + a.FEditor, b.FIndexor + b.FInputor + b.FEditor);
    EXPECT_EQ(a.FTime.number(0), b.FTime.number(0));
    EXPECT_EQ(a.FPressure.Strings(0), b.FPressure.Strings(0));
    EXPECT_EQ(a.fNamedReaction, b.fNamedReaction);
    EXPECT_EQ(a.FMapStream, b.FMapStream);
    EXPECT_EQ(a.fProductComments.number(0), b.fProductComments.number(0));
}

TEST(TReactionData, StreamsEveryPart) {
    const TReactionData written = fullRecord();
    const std::vector<std::byte> bytes = streamOf(written);
    TReactionData read;
    platform::MemoryStream stream(bytes);
    read.LoadFromStream(stream);
    EXPECT_EQ(stream.remaining(), 0u);
    expectSame(written, read);
    EXPECT_EQ(read.FDataVersion, 1);
    // A coefficient of 1 is left out, so reagent 12 shows as "*12" and 15 as "15/2". A product
    // with kNoYield shows no slash either.
    EXPECT_EQ(read.GetReactionString(), "*12+15/2=20/85+*21");
}

TEST(TReactionData, OlderRecordVersionsLeaveOutTheirOptionalParts) {
    // Version 0: a leading integer, no stored texts, no product comments, no map stream.
    TReactionData written = fullRecord();
    // The writer takes its layout from this field, and the reader is constructed with the same
    // version.
    written.FRecordDataVersion = 0;
    const std::vector<std::byte> bytes = streamOf(written);
    TReactionData read(0);
    read.FIndexor = "kept";
    platform::MemoryStream stream(bytes);
    read.LoadFromStream(stream);
    EXPECT_EQ(stream.remaining(), 0u);
    // A field that the old layout does not hold keeps the value it had before loading.
    EXPECT_EQ(read.FIndexor, "kept");
    EXPECT_TRUE(read.FMapStream.empty());
    EXPECT_EQ(read.fProductComments.Count(), 0);
    EXPECT_EQ(read.GetReactionString(), written.GetReactionString());
    // Left out are three texts with a length byte and two letters each (9 bytes), one product
    // comment with its count, number, length and eight letters (17), and the map stream with its
    // size (7). The leading integer adds 4, so version 0 is 29 bytes shorter. Cyrillic letters
    // take one byte each in the stream.
    EXPECT_EQ(bytes.size(), streamOf(fullRecord()).size() - (3 + 2 + 2 + 2) - (4 + 4 + 1 + 8) - (4 + 3) + 4);
}

TEST(TReactionData, AShortStreamChangesNothing) {
    const std::vector<std::byte> bytes = streamOf(fullRecord());
    // Tries every length short of the full one. Since even a cut in the last byte must leave the
    // comment and the reagents alone, loading may not touch the record until everything has been
    // read.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        TReactionData read;
        read.FComment = "before";
        read.FReagentList = {{7, 1, 0}};
        platform::MemoryStream stream(std::vector<std::byte>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_THROW(read.LoadFromStream(stream), platform::ParseError) << "cut after " << n;
        EXPECT_EQ(read.FComment, "before");
        EXPECT_EQ(read.GetReactionString(), "7=");
    }
}

TEST(TReactionData, CountsBeyondTheDataAreRefusedBeforeAllocating) {
    std::vector<std::byte> bytes = streamOf(TReactionData());
    // The map stream's size is the last field: claim four gigabytes.
    for (std::size_t i = bytes.size() - 4; i < bytes.size(); ++i) bytes[i] = std::byte{0xFF};
    TReactionData read;
    platform::MemoryStream stream(bytes);
    EXPECT_THROW(read.LoadFromStream(stream), platform::ParseError);
}

TEST(TReactionData, AssignCopiesEverythingWithDataVersionOne) {
    TReactionData source = fullRecord();
    // Differs from the expected 1, so the test can tell a set version from a copied one.
    source.FDataVersion = 0;
    TReactionData copy;
    copy.FComment = "old";
    copy.Assign(source);
    expectSame(source, copy);
    EXPECT_EQ(copy.FDataVersion, 1);
    EXPECT_EQ(copy.FRecordDataVersion, kHighestRecordDataVersion);

    const std::vector<std::byte> before = streamOf(source);
    // Assigning a record to itself must not clear it before copying.
    source.Assign(source);
    EXPECT_EQ(streamOf(source), before);
}

TEST(TReactionData, ZeroDataKeepsNamedReactionAndMapStream) {
    TReactionData r = fullRecord();
    r.ZeroData();
    // With both sides empty just the equals sign is left.
    EXPECT_EQ(r.GetReactionString(), "=");
    EXPECT_TRUE(r.FCharact.empty());
    EXPECT_EQ(r.FTime.Count(), 0);
    EXPECT_EQ(r.FIndexor, "");
    EXPECT_EQ(r.fNamedReaction, "Фридель-Крафтс");
    EXPECT_EQ(r.FMapStream.size(), 3u);
}

TEST(TReactionData, IndexesOutOfRange) {
    const TReactionData r = fullRecord();
    // Participants are numbered from 1. An index outside the list gives -1 for the number and
    // false for the registered mark.
    EXPECT_EQ(r.GetReagentNo(1), 12);
    EXPECT_EQ(r.GetReagentNo(0), -1);
    EXPECT_EQ(r.GetProductNo(3), -1);
    EXPECT_TRUE(r.IsregisteredProduct(2));
    EXPECT_FALSE(r.IsregisteredReagent(3));
}

TEST(TReactionData, StageConditionsAreAlignedIntoCells) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::int32_t>> temperature;
        std::int32_t stage;
        std::vector<std::string> lines;
    };
    // The result is always three lines, and temperature is the first; the other two have no
    // entries here and show "-". Semicolons separate the cells, and the line with the most cells
    // sets the width: "20;40;60" turns the others into "-;-;-".
    const Case cases[] = {
        {"no condition for the stage", {{"20", 2}}, 1, {"-", "-", "-"}},
        {"the last entry of the stage wins", {{"20", 1}, {"25", 1}}, 1, {"25", "-", "-"}},
        {"three cells pad the other lines", {{"20;40;60", 1}}, 1, {"20;40;60", "-;-;-", "-;-;-"}},
        {"empty cells and @ become -", {{"20;;@", 1}}, 1, {"20;-;-", "-;-;-", "-;-;-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReactionData r;
        for (const auto& [text, stage] : c.temperature) r.FTemperature.Add(text, stage);
        std::vector<std::string> lines;
        r.getStageConditions(lines, c.stage);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(ParticipantItems, EmptyListIsTwoZeroBytesAndLongTextsAreCutWhenRead) {
    platform::MemoryStream empty;
    SaveParticipantItems(empty, nullptr);
    EXPECT_EQ(empty.size(), 2u);

    const std::string seventy(70, 'x');
    platform::MemoryStream stream;
    const std::vector<TParticipantItem> items = {{5, 1, 0, seventy}};
    SaveParticipantItems(stream, &items);
    // A two-byte count, then for the item four bytes of compound, four of stage, one registered
    // mark, one length byte and the 70 letters. Nothing is cut on writing; reading shortens the
    // text to 62.
    EXPECT_EQ(stream.size(), 2u + 4 + 4 + 1 + 1 + 70);
    stream.seek(0);
    platform::ByteReader in(stream, "participants");
    std::vector<TParticipantItem> read;
    LoadParticipantItems(in, read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].text, std::string(62, 'x'));
    EXPECT_EQ(read[0].compound, 5);
}

TEST(TermRecords, StreamForm) {
    const std::vector<TTermRecord> terms = {{"A", 12, ""}, {"Б", -3, "примечание"}};
    platform::MemoryStream stream;
    WriteTermRecords(stream, &terms);
    // The count is stored low byte first (2, 0), but the code high byte first (0, 0, 0, 12).
    // Between them stand the key's length and the key itself, 65 being the letter A.
    const std::vector<std::byte> expectedStart = {std::byte{2}, std::byte{0}, std::byte{1}, std::byte{65},
                                                  std::byte{0}, std::byte{0}, std::byte{0}, std::byte{12}};
    EXPECT_TRUE(std::equal(expectedStart.begin(), expectedStart.end(), stream.data().begin()));
    stream.seek(0);
    std::vector<TTermRecord> read;
    ReadTermRecords(stream, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].Key, "Б");
    EXPECT_EQ(read[1].Code, -3);
    EXPECT_EQ(read[1].Text, "примечание");

    platform::MemoryStream none;
    WriteTermRecords(none, nullptr);
    EXPECT_EQ(none.size(), 2u);

    // A key length byte above 4 is no term record.
    std::vector<std::byte> bad(stream.data().begin(), stream.data().end());
    // Byte 2 follows the two-byte count and is the length of the first key.
    bad[2] = std::byte{5};
    platform::MemoryStream badStream(bad);
    std::vector<TTermRecord> kept = {{"Z", 1, ""}};
    EXPECT_THROW(ReadTermRecords(badStream, kept), platform::ParseError);
    EXPECT_EQ(kept.size(), 1u);
}

TEST(TermRecords, SameTermIgnoresTheCaseOfTheKey) {
    const std::vector<TTermRecord> terms = {{"a", 1, "x"}, {"б", 2, ""}};
    // The result is a position counted from 1, with 0 for not found. Key and code must match,
    // while the comment is ignored; case is folded for Cyrillic keys too.
    EXPECT_EQ(FindTermRecord(terms, {"A", 1, ""}), 1u);
    EXPECT_EQ(FindTermRecord(terms, {"Б", 2, "other comment"}), 2u);
    EXPECT_EQ(FindTermRecord(terms, {"A", 2, ""}), 0u);
}

TEST(ReactionSide, AnEmptySideIsAPointOfOneBondLength) {
    core::TSimpleMolecule empty;
    // The length is passed by reference: an empty side replaces the 0 with 1.0 and gives a range
    // of that width around zero.
    double bondLength = 0;
    const SideRange range = reactionSideRange(empty, bondLength);
    EXPECT_EQ(bondLength, 1.0);
    EXPECT_DOUBLE_EQ(range.low, -0.5);
    EXPECT_DOUBLE_EQ(range.high, 0.5);

    core::TSimpleMolecule two;
    two.atoms().ReDim(2);
    two.atoms().SetXCoor(1, -2.0);
    two.atoms().SetXCoor(2, 3.0);
    // With atoms present the given length stays as it is, and the range runs from the smallest to
    // the largest x.
    double length = 1.5;
    const SideRange wide = reactionSideRange(two, length);
    EXPECT_EQ(length, 1.5);
    EXPECT_DOUBLE_EQ(wide.low, -2.0);
    EXPECT_DOUBLE_EQ(wide.high, 3.0);
}

}  // namespace
}  // namespace app
