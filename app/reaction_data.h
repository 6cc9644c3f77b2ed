#pragma once
// One reaction of the formula index: reactants and products by compound number, solvents,
// catalysts and other participants, subject terms, conditions per stage, comments and a few texts
// that are stored and copied but never shown. The index embeds these records in their stream form;
// the engine reads them into its reaction cache and hands copies to the main window.
#include <cstdint>
#include <string>
#include <vector>

#include "app/term_record.h"
#include "core/string_list.h"
#include "platform/byte_reader.h"
#include "platform/stream.h"

namespace app {

// The record data version of every record of this program: every optional part of the stream
// form is present.
inline constexpr std::int32_t kHighestRecordDataVersion = 2147483647;
// The reaction data version that the stream form carries (written whatever FDataVersion holds).
inline constexpr std::int32_t kReactionDataVersion = 1;
// The longest participant text kept when read.
inline constexpr std::size_t kParticipantTextLength = 62;
// Reactant and product stage bytes and the yield byte of a product without a known yield.
inline constexpr std::uint8_t kNoYield = 255;

// Reactant item: u16 compound number, u8 stage (1 = first), u8 registered flag.
struct TReagentItem {
    std::uint16_t compound = 0;
    std::uint8_t stage = 1;
    std::uint8_t registered = 0;
};

// Product item: u16 compound number, u8 yield in per cent (255: none known), u8 registered flag.
struct TProductItem {
    std::uint16_t compound = 0;
    std::uint8_t yield = kNoYield;
    std::uint8_t registered = 0;
};

// A registered compound numbered from 99000 to 99999 is held by the compound base alone: the index
// never stores it.
inline bool onlyInCompoundBase(std::int32_t compound) { return compound >= 99000 && compound <= 99999; }

// Solvent, catalyst or other participant: a compound number (structure id when in range), the
// stage it takes part in, the registered flag and a name or free text.
struct TParticipantItem {
    std::int32_t compound = 0;
    std::int32_t stage = 0;
    std::uint8_t registered = 0;
    std::string text;  // at most 62 characters after reading
};

class TReactionData {
public:
    // An empty record that reads and writes the stream form of recordDataVersion.
    explicit TReactionData(std::int32_t recordDataVersion = kHighestRecordDataVersion);

    // Compound number of reactant (product) index, 1-based; -1 out of range.
    std::int32_t GetReagentNo(std::int32_t index) const;
    std::int32_t GetProductNo(std::int32_t index) const;
    // Registered flag of reactant (product) index; false out of range.
    bool IsregisteredReagent(std::int32_t index) const;
    bool IsregisteredProduct(std::int32_t index) const;
    // The reaction as compound numbers without blanks: "*12+15/2=20/85" ("*" registered, "/stage"
    // from stage 2 on for reactants, "/yield" for products with a known yield).
    std::string GetReactionString() const;

    // Makes this record a copy of Source through the stream form with every part present; the copy
    // has FDataVersion 1. Nothing when Source is this record.
    void Assign(const TReactionData& Source);
    // Empties texts, lists and conditions and sets FDataVersion to 1; fNamedReaction and FMapStream
    // keep their contents.
    void ZeroData();

    // Writes the stream form chosen by FRecordDataVersion. EInOutError, before anything is written,
    // for a list longer than its 16-bit count holds.
    void SaveToStream(platform::Stream& S) const;
    // Reads the stream form chosen by FRecordDataVersion. All or nothing: data that ends early or a
    // count the data cannot hold raises ParseError and leaves the record as it was.
    void LoadFromStream(platform::ByteReader& in);
    void LoadFromStream(platform::Stream& S);

    // Appends the temperature, pressure and time lines of stage, in that order, each a row of
    // ";"-separated cells: "-" for a missing condition, every row padded to as many cells as the
    // widest, "@" and empty cells shown as "-". The padding spans every line of lines.
    void getStageConditions(std::vector<std::string>& lines, std::int32_t stage) const;

    // The fields, in the order the record has always declared them.
    std::vector<TReagentItem> FReagentList;
    std::vector<TProductItem> FProductList;
    std::vector<TParticipantItem> FSolvents;
    std::vector<TParticipantItem> FCatalysts;
    std::vector<TParticipantItem> FNonIndex;
    std::vector<TTermRecord> FCharact;  // a term's Text is a comment shown after it
    std::int32_t FDataVersion = kReactionDataVersion;
    std::string FComment;
    std::string FIndexor, FInputor, FEditor;           // stored and copied, not shown
    core::TStringList FPressure, FTemperature, FTime;  // the object of an entry is its stage number
    std::string fNamedReaction;                        // stored and copied, not shown
    std::int32_t FRecordDataVersion = kHighestRecordDataVersion;
    std::vector<std::byte> FMapStream;   // stored and copied, not interpreted
    core::TStringList fProductComments;  // the object of an entry is the product's number
};

// A participant list in the stream form: u16 count, then per item i32 stage, i32 compound, u8
// registered flag and the text as a length byte and characters. EInOutError for more than 65535.
void SaveParticipantItems(platform::Stream& S, const std::vector<TParticipantItem>* items);
// Reads that form; texts are cut to their first 62 characters. ParseError when the data is short.
void LoadParticipantItems(platform::ByteReader& in, std::vector<TParticipantItem>& items);

}  // namespace app
