/*
 * Holds a reaction record and moves it to and from a binary stream whose layout depends on a
 * record data version. writeRecord and readRecord are mirror images: a field added to one needs
 * the same place and the same version test in the other. Saving, loading and Assign all go through
 * this pair, Assign by way of a memory stream. Reading builds a separate record that replaces the
 * old one only once it is complete. The remaining methods answer lookups by 1-based index and
 * format the reaction and its stage conditions as text.
 */
#include "app/reaction_data.h"

#include <algorithm>

#include "app/stream_texts.h"
#include "platform/errors.h"
#include "platform/text_codec.h"

namespace app {

namespace {

// The record data version of the stream that Assign copies through: every part present.
constexpr std::int32_t kAssignRecordDataVersion = 10'000'000;
// The participant, reactant and product counts are stored in 16 bits, so this is the largest that
// fits.
constexpr std::size_t kMaxListCount = 65535;
// Stage, compound, flag and the text's length byte: the least a participant takes.
constexpr std::size_t kSmallestParticipant = 4 + 4 + 1 + 1;

// Has to run before a size is narrowed to 16 bits: 65536 entries would otherwise be written as a
// count of 0, with their data still following.
void checkCount(std::size_t count, const char* what) {
    if (count > kMaxListCount)
        throw platform::EInOutError(std::to_string(count) + " " + what + "; a reaction record holds at most 65535");
}

void writeStringList(platform::ByteWriter& out, const core::TStringList& list) {
    out.i32(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        out.i32(list.number(i));
        writeShortText(out, list.Strings(i));
    }
}

core::TStringList readStringList(platform::ByteReader& in) {
    const std::int32_t count = in.i32();
    core::TStringList list;
    if (count <= 0) return list;
    // An entry takes at least five bytes, four for its number and one for the length of its text.
    in.count(count, 4 + 1);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t number = in.i32();
        list.Add(readShortText(in), number);
    }
    return list;
}

core::TStringList copyOf(const core::TStringList& list) {
    core::TStringList copy;
    for (int i = 0; i < list.Count(); ++i) copy.Add(list.Strings(i), list.number(i));
    return copy;
}

// Narrows the size to 16 bits unchecked, so callers run checkCount first.
void writeParticipants(platform::ByteWriter& out, const std::vector<TParticipantItem>& items) {
    out.u16(static_cast<std::uint16_t>(items.size()));
    for (const TParticipantItem& item : items) {
        out.i32(item.stage);
        out.i32(item.compound);
        out.u8(item.registered);
        writeShortText(out, item.text);
    }
}

// The stream form of record data version v.
void writeRecord(const TReactionData& r, platform::Stream& stream, std::int32_t v) {
    // The checks come before the first byte, and the record is built in memory and handed over in
    // one write, so a refused record leaves the target stream untouched.
    checkCount(r.FReagentList.size(), "reactants");
    checkCount(r.FProductList.size(), "products");
    checkCount(r.FSolvents.size(), "solvents");
    checkCount(r.FCatalysts.size(), "catalysts");
    checkCount(r.FNonIndex.size(), "other participants");
    checkCount(r.FCharact.size(), "terms");
    platform::MemoryStream bytes;
    platform::ByteWriter out(bytes);
    // Version 0 starts with an extra 32-bit word, which readRecord reads and drops. Version 1 has
    // neither this word nor the three names.
    if (v == 0) out.i32(0);
    if (v > 1) {
        writeShortText(out, r.FIndexor);
        writeShortText(out, r.FInputor);
        writeShortText(out, r.FEditor);
    }
    // The current kReactionDataVersion is written, not the version the record was loaded with. The
    // reader decides from this number whether a named reaction follows the time list.
    out.i32(kReactionDataVersion);
    out.u16(static_cast<std::uint16_t>(r.FReagentList.size()));
    for (const TReagentItem& item : r.FReagentList) {
        out.u16(item.compound);
        out.u8(item.stage);
        out.u8(item.registered);
    }
    out.u16(static_cast<std::uint16_t>(r.FProductList.size()));
    for (const TProductItem& item : r.FProductList) {
        out.u16(item.compound);
        out.u8(item.yield);
        out.u8(item.registered);
    }
    if (v > 5) writeStringList(out, r.fProductComments);
    writeParticipants(out, r.FSolvents);
    writeParticipants(out, r.FCatalysts);
    writeParticipants(out, r.FNonIndex);
    WriteTermRecords(bytes, &r.FCharact);
    writeShortText(out, r.FComment);
    writeStringList(out, r.FPressure);
    writeStringList(out, r.FTemperature);
    writeStringList(out, r.FTime);
    writeShortText(out, r.fNamedReaction);
    if (v >= 3) {
        // The map is raw bytes, so its length goes in front; nothing else marks its end.
        out.u32(static_cast<std::uint32_t>(r.FMapStream.size()));
        out.bytes(r.FMapStream);
    }
    stream.writeExact(bytes.data().data(), bytes.data().size());
}

// Reads the stream form of record data version v into a record of its own, which the caller
// takes over whole; fields the form does not carry keep the values of keep.
std::unique_ptr<TReactionData> readRecord(platform::ByteReader& in, std::int32_t v, const TReactionData& keep) {
    auto r = std::make_unique<TReactionData>(keep.FRecordDataVersion);
    // These fields are present only in some versions: the names above 1, the product comments
    // above 5, the named reaction with a data version above 0. They are filled from keep first and
    // overwritten when the stream has them.
    r->FIndexor = keep.FIndexor;
    r->FInputor = keep.FInputor;
    r->FEditor = keep.FEditor;
    r->fProductComments = copyOf(keep.fProductComments);
    r->fNamedReaction = keep.fNamedReaction;
    if (v == 0) in.i32();
    if (v > 1) {
        r->FIndexor = readShortText(in);
        r->FInputor = readShortText(in);
        r->FEditor = readShortText(in);
    }
    r->FDataVersion = in.i32();
    // Each reactant takes four bytes: two for the compound, one for the stage and one for the
    // registered flag. Products below have the same size.
    r->FReagentList.resize(in.count(in.u16(), 4));
    for (TReagentItem& item : r->FReagentList) {
        item.compound = in.u16();
        item.stage = in.u8();
        item.registered = in.u8();
    }
    r->FProductList.resize(in.count(in.u16(), 4));
    for (TProductItem& item : r->FProductList) {
        item.compound = in.u16();
        item.yield = in.u8();
        item.registered = in.u8();
    }
    if (v > 5) r->fProductComments = readStringList(in);
    LoadParticipantItems(in, r->FSolvents);
    LoadParticipantItems(in, r->FCatalysts);
    LoadParticipantItems(in, r->FNonIndex);
    ReadTermRecords(in, r->FCharact);
    r->FComment = readShortText(in);
    r->FPressure = readStringList(in);
    r->FTemperature = readStringList(in);
    r->FTime = readStringList(in);
    if (r->FDataVersion > 0) r->fNamedReaction = readShortText(in);
    if (v >= 3) {
        const std::uint32_t size = in.u32();
        r->FMapStream = in.bytes(in.count(size, 1));
    }
    return r;
}

// The condition text of stage in list: the last entry of that stage wins; "-" without one.
std::string conditionOf(const core::TStringList& list, std::int32_t stage) {
    std::string line = "-";
    for (int i = 0; i < list.Count(); ++i)
        if (list.number(i) == stage) line = list.Strings(i);
    return line;
}

}  // namespace

TReactionData::TReactionData(std::int32_t recordDataVersion) : FRecordDataVersion(recordDataVersion) {}

// Indexes start at 1; an index outside the list gives -1, not an error.
std::int32_t TReactionData::GetReagentNo(std::int32_t index) const {
    if (index < 1 || static_cast<std::size_t>(index) > FReagentList.size()) return -1;
    return FReagentList[static_cast<std::size_t>(index) - 1].compound;
}

std::int32_t TReactionData::GetProductNo(std::int32_t index) const {
    if (index < 1 || static_cast<std::size_t>(index) > FProductList.size()) return -1;
    return FProductList[static_cast<std::size_t>(index) - 1].compound;
}

// An index outside the list answers false, the same as an unregistered reactant.
bool TReactionData::IsregisteredReagent(std::int32_t index) const {
    if (index < 1 || static_cast<std::size_t>(index) > FReagentList.size()) return false;
    return FReagentList[static_cast<std::size_t>(index) - 1].registered != 0;
}

bool TReactionData::IsregisteredProduct(std::int32_t index) const {
    if (index < 1 || static_cast<std::size_t>(index) > FProductList.size()) return false;
    return FProductList[static_cast<std::size_t>(index) - 1].registered != 0;
}

// Writes reactants, "=", products, with "*" before a registered compound. Registered reactant 12
// in stage 1, reactant 7 in stage 2 and product 30 with yield 85 give "*12+7/2=30/85". Stages
// below 2 and a yield of kNoYield are left out.
std::string TReactionData::GetReactionString() const {
    std::string text;
    for (std::size_t i = 0; i < FReagentList.size(); ++i) {
        const TReagentItem& item = FReagentList[i];
        if (i > 0) text += '+';
        if (item.registered != 0) text += '*';
        text += std::to_string(item.compound);
        if (item.stage >= 2) text += '/' + std::to_string(item.stage);
    }
    text += '=';
    for (std::size_t i = 0; i < FProductList.size(); ++i) {
        const TProductItem& item = FProductList[i];
        if (i > 0) text += '+';
        if (item.registered != 0) text += '*';
        text += std::to_string(item.compound);
        if (item.yield != kNoYield) text += '/' + std::to_string(item.yield);
    }
    return text;
}

// Copies by writing Source to memory and reading it back. The version used is above each threshold
// in writeRecord and readRecord, so the optional parts are carried too.
void TReactionData::Assign(const TReactionData& Source) {
    if (&Source == this) return;
    platform::MemoryStream copy;
    writeRecord(Source, copy, kAssignRecordDataVersion);
    copy.seek(0);
    ZeroData();
    platform::ByteReader in(copy, "reaction record copy");
    std::unique_ptr<TReactionData> read = readRecord(in, kAssignRecordDataVersion, *this);
    // The target keeps its own record data version, since that decides the layout in which it is
    // later saved.
    read->FRecordDataVersion = FRecordDataVersion;
    *this = std::move(*read);
}

// Empties the contents but leaves FRecordDataVersion alone, so the record still loads and saves in
// the same layout.
void TReactionData::ZeroData() {
    FIndexor.clear();
    FInputor.clear();
    FEditor.clear();
    FComment.clear();
    FDataVersion = kReactionDataVersion;
    FReagentList.clear();
    FProductList.clear();
    FSolvents.clear();
    FCatalysts.clear();
    FNonIndex.clear();
    FCharact.clear();
    fProductComments.Clear();
    FPressure.Clear();
    FTemperature.Clear();
    FTime.Clear();
}

void TReactionData::SaveToStream(platform::Stream& S) const { writeRecord(*this, S, FRecordDataVersion); }

// If reading throws, the assignment is not reached and this record keeps its old contents.
void TReactionData::LoadFromStream(platform::ByteReader& in) {
    std::unique_ptr<TReactionData> read = readRecord(in, FRecordDataVersion, *this);
    *this = std::move(*read);
}

void TReactionData::LoadFromStream(platform::Stream& S) {
    platform::ByteReader in(S, "reaction record");
    LoadFromStream(in);
}

// Appends temperature, pressure and time for the stage, then gives all lines the same number of
// cells. The padding and replacements also touch lines the caller had already put in the vector.
// "20;80", "-" and "2" become "20;80", "-;-" and "2;-".
void TReactionData::getStageConditions(std::vector<std::string>& lines, std::int32_t stage) const {
    lines.push_back(conditionOf(FTemperature, stage));
    lines.push_back(conditionOf(FPressure, stage));
    lines.push_back(conditionOf(FTime, stage));
    std::size_t widest = 0;
    for (const std::string& line : lines)
        widest = std::max<std::size_t>(widest, static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')));
    for (std::string& line : lines) {
        const std::size_t cells = static_cast<std::size_t>(std::count(line.begin(), line.end(), ';'));
        for (std::size_t k = cells; k < widest; ++k) line += ";-";
        std::replace(line.begin(), line.end(), '@', '-');
        // Fills empty cells in the middle: "1;;3" becomes "1;-;3". The search starts over after
        // each insertion, so runs of semicolons are filled too, and the loop ends because each
        // insertion splits one pair.
        for (std::size_t at = line.find(";;"); at != std::string::npos; at = line.find(";;")) line.insert(at + 1, 1, '-');
    }
}

// A null pointer is written as an empty list, so the stream still holds a count that
// LoadParticipantItems can read.
void SaveParticipantItems(platform::Stream& S, const std::vector<TParticipantItem>* items) {
    static const std::vector<TParticipantItem> none;
    const std::vector<TParticipantItem>& list = items != nullptr ? *items : none;
    checkCount(list.size(), "participants");
    platform::MemoryStream bytes;
    platform::ByteWriter out(bytes);
    writeParticipants(out, list);
    S.writeExact(bytes.data().data(), bytes.data().size());
}

void LoadParticipantItems(platform::ByteReader& in, std::vector<TParticipantItem>& items) {
    // Reads into a local vector and swaps it in at the end, so items stays unchanged if the stream
    // fails midway.
    std::vector<TParticipantItem> read(in.count(in.u16(), kSmallestParticipant));
    for (TParticipantItem& item : read) {
        item.stage = in.i32();
        item.compound = in.i32();
        item.registered = in.u8();
        // Longer text is cut to kParticipantTextLength without splitting a UTF-8 character.
        item.text = std::string(platform::utf8Prefix(readShortText(in), kParticipantTextLength));
    }
    items.swap(read);
}

}  // namespace app
