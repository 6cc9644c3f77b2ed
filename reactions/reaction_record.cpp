/*
 * Translates between the fixed 10152-byte layout of one reaction and a ReactionRecord, in both
 * directions. Small readers take one entry each in file order and the decoder chains them; the
 * encoder writes the same sequence back. No step seeks to an offset: the position follows only
 * from the widths passed so far, so a changed width or a left-out skip shifts all later fields.
 * That is also why unused slots are still read and written.
 */
#include "reactions/reaction_record.h"

#include <algorithm>

#include "platform/stream.h"
#include "platform/text_codec.h"

namespace reactions {

namespace {

// A length byte and `width` character bytes; the length is clamped to the width.
std::string readText(platform::ByteReader& in, std::size_t width) {
    // The length byte may hold any value up to 255. With width 3, a stored 200 becomes 3, while a
    // stored 2 followed by "95X" gives "95".
    const std::size_t length = std::min<std::size_t>(in.u8(), width);
    std::string raw(width, '\0');
    // The full width is consumed even for a short text, so the reader stands at the next field
    // afterwards. The tail is cut off before the conversion because the length counts Windows-1251
    // bytes, not UTF-8 ones.
    in.bytes(raw.data(), width);
    raw.resize(length);
    return platform::cp1251ToUtf8(raw);
}

// Maps a stored count into 0..slots: -3 becomes 0, and 20 with 15 slots becomes 15. The iterator
// arithmetic of keep in the decoder relies on this.
int clampCount(std::int32_t count, int slots) { return std::clamp<std::int32_t>(count, 0, slots); }

// StageEntry, 68 bytes: 0 temperature (1+16), 17 time (1+16), 34 pressure (1+16), 51 reserved (17).
StageEntry readStage(platform::ByteReader& in) {
    StageEntry stage;
    stage.temperature = readText(in, kConditionWidth);
    stage.time = readText(in, kConditionWidth);
    stage.pressure = readText(in, kConditionWidth);
    in.skip(17);
    return stage;
}

// ProductEntry, 40 bytes: 0 reserved (4), 4 glossary code, 8 name line, 12 formula (1+20),
// 33 yield (1+3), 37 glossary flag (1), 38 padding (2).
ProductEntry readProduct(platform::ByteReader& in) {
    ProductEntry product;
    in.skip(4);
    product.glossaryCode = in.i32();
    product.nameLine = in.i32();
    product.formula = readText(in, kFormulaWidth);
    product.yield = readText(in, kYieldWidth);
    product.glossaryFlag = in.u8() != 0;
    in.skip(2);
    return product;
}

// ReactantEntry, 36 bytes: 0 stage, 4 glossary code, 8 name line, 12 formula (1+20),
// 33 glossary flag (1), 34 padding (2).
ReactantEntry readReactant(platform::ByteReader& in) {
    ReactantEntry reactant;
    reactant.stage = in.i32();
    reactant.glossaryCode = in.i32();
    reactant.nameLine = in.i32();
    reactant.formula = readText(in, kFormulaWidth);
    reactant.glossaryFlag = in.u8() != 0;
    in.skip(2);
    return reactant;
}

// StageParticipantEntry, 16 bytes: 0 stage, 4 name number, 8 reserved (4), 12 glossary flag (1),
// 13 padding (3).
StageParticipantEntry readParticipant(platform::ByteReader& in) {
    StageParticipantEntry entry;
    entry.stage = in.i32();
    entry.nameNumber = in.i32();
    in.skip(4);
    entry.glossaryFlag = in.u8() != 0;
    in.skip(3);
    return entry;
}

// TermEntry, 134 bytes: 0 code (1+4), 5 text (1+128).
TermEntry readTerm(platform::ByteReader& in) {
    TermEntry term;
    term.code = readText(in, kTermCodeWidth);
    term.text = readText(in, kTermTextWidth);
    return term;
}

void writeText(platform::ByteWriter& out, std::string_view text, std::size_t width) {
    std::string field = platform::toCp1251Field(text, width);
    // The length has to be taken before the zero padding below, or each text would be stored as
    // full width. The largest width used here is 128, so the cast to one byte loses nothing.
    out.u8(static_cast<std::uint8_t>(field.size()));
    field.resize(width, '\0');
    out.bytes(field.data(), width);
}

void writeZeros(platform::ByteWriter& out, std::size_t count) {
    static constexpr std::byte zeros[32] = {};
    while (count > 0) {
        const std::size_t n = std::min(count, sizeof zeros);
        out.bytes(zeros, n);
        count -= n;
    }
}

void writeParticipants(platform::ByteWriter& out, const std::array<StageParticipantEntry, kParticipantSlots>& list) {
    for (const StageParticipantEntry& entry : list) {
        out.i32(entry.stage);
        out.i32(entry.nameNumber);
        writeZeros(out, 4);
        out.u8(entry.glossaryFlag ? 1 : 0);
        writeZeros(out, 3);
    }
}

}  // namespace

// ReactionRecord, 10152 bytes: 0 source file name (1+12), 13 padding (3), 16 reaction number,
// 20 stage count, 24 six StageEntry, 432 fifteen ProductEntry, 1032 fifteen ReactantEntry,
// 1572 ten solvents, 1732 ten catalysts, 1892 ten others (StageParticipantEntry), 2052 sixty
// TermEntry, 10092 document text (1+15), 10108 document id (1+16), 10125 group key (1+6),
// 10132 reactant count, 10136 reserved, 10140 product count, 10144 term count, 10148 reserved.
ReactionRecord decodeReactionRecord(platform::ByteReader& in) {
    // Checked before the first read, so a short stream fails before any field has been consumed.
    if (in.remaining() < kRecordSize) in.fail("a reaction record needs 10152 bytes");
    ReactionRecord record;
    record.sourceFileName = readText(in, kSourceFileNameWidth);
    in.skip(3);
    record.reactionNumber = in.i32();
    record.stageCount = clampCount(in.i32(), kMaxStages);
    for (StageEntry& stage : record.stages) stage = readStage(in);
    // The counts that tell how many slots are in use come after all the lists, from offset 10132
    // on. All fifteen products, fifteen reactants and sixty terms are therefore read into local
    // arrays first.
    std::array<ProductEntry, kMaxProducts> products;
    for (ProductEntry& product : products) product = readProduct(in);
    std::array<ReactantEntry, kMaxReactants> reactants;
    for (ReactantEntry& reactant : reactants) reactant = readReactant(in);
    for (StageParticipantEntry& entry : record.solvents) entry = readParticipant(in);
    for (StageParticipantEntry& entry : record.catalysts) entry = readParticipant(in);
    for (StageParticipantEntry& entry : record.others) entry = readParticipant(in);
    std::array<TermEntry, kMaxTerms> terms;
    for (TermEntry& term : terms) term = readTerm(in);
    record.documentText = readText(in, kDocumentTextWidth);
    record.documentId = readText(in, kDocumentIdWidth);
    record.groupKey = readText(in, kGroupKeyWidth);
    // Only the counted entries are kept, so no later loop can run past them.
    const auto keep = [](auto& entries, auto& into, int count) {
        // Moves the texts out of the local array, which is not used again. count must lie within
        // 0..entries.size(), since begin() + count would otherwise leave the array.
        into.assign(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.begin() + count));
    };
    // The counts are read inside the argument lists, so the order of these statements is the file
    // order: reactants, 4 reserved bytes, products, terms, 4 reserved bytes. The last skip
    // completes the record and leaves the reader right behind it.
    keep(reactants, record.reactants, clampCount(in.i32(), kMaxReactants));
    in.skip(4);
    keep(products, record.products, clampCount(in.i32(), kMaxProducts));
    keep(terms, record.terms, clampCount(in.i32(), kMaxTerms));
    in.skip(4);
    return record;
}

std::vector<std::byte> encodeReactionRecord(const ReactionRecord& record) {
    platform::MemoryStream stream;
    platform::ByteWriter out(stream);
    writeText(out, record.sourceFileName, kSourceFileNameWidth);
    writeZeros(out, 3);
    out.i32(record.reactionNumber);
    out.i32(record.stageCount);
    for (const StageEntry& stage : record.stages) {
        writeText(out, stage.temperature, kConditionWidth);
        writeText(out, stage.time, kConditionWidth);
        writeText(out, stage.pressure, kConditionWidth);
        writeZeros(out, 17);
    }
    const int productCount = std::min(record.productCount(), kMaxProducts);
    for (int i = 0; i < kMaxProducts; ++i) {
        // Slots past the count are filled from a default entry, whose zero numbers and empty texts
        // keep the slot at its 40 bytes. With 2 products, slots 0 and 1 carry data and the other
        // 13 are blank.
        const ProductEntry product = i < productCount ? record.products[i] : ProductEntry{};
        writeZeros(out, 4);
        out.i32(product.glossaryCode);
        out.i32(product.nameLine);
        writeText(out, product.formula, kFormulaWidth);
        writeText(out, product.yield, kYieldWidth);
        out.u8(product.glossaryFlag ? 1 : 0);
        writeZeros(out, 2);
    }
    const int reactantCount = std::min(record.reactantCount(), kMaxReactants);
    for (int i = 0; i < kMaxReactants; ++i) {
        const ReactantEntry reactant = i < reactantCount ? record.reactants[i] : ReactantEntry{};
        out.i32(reactant.stage);
        out.i32(reactant.glossaryCode);
        out.i32(reactant.nameLine);
        writeText(out, reactant.formula, kFormulaWidth);
        out.u8(reactant.glossaryFlag ? 1 : 0);
        writeZeros(out, 2);
    }
    writeParticipants(out, record.solvents);
    writeParticipants(out, record.catalysts);
    writeParticipants(out, record.others);
    const int termCount = std::min(record.termCount(), kMaxTerms);
    for (int i = 0; i < kMaxTerms; ++i) {
        const TermEntry term = i < termCount ? record.terms[i] : TermEntry{};
        writeText(out, term.code, kTermCodeWidth);
        writeText(out, term.text, kTermTextWidth);
    }
    writeText(out, record.documentText, kDocumentTextWidth);
    writeText(out, record.documentId, kDocumentIdWidth);
    writeText(out, record.groupKey, kGroupKeyWidth);
    // These are the limited counts from above, not the vector sizes, so a record holding 70 terms
    // states 60 and agrees with the sixty entries written.
    out.i32(reactantCount);
    writeZeros(out, 4);
    out.i32(productCount);
    out.i32(termCount);
    writeZeros(out, 4);
    // The bytes are copied into the returned vector because the stream is local and ends with this
    // function.
    const auto bytes = stream.data();
    return {bytes.begin(), bytes.end()};
}

}  // namespace reactions
