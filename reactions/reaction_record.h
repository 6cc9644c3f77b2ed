#pragma once
// One reaction of the base file "SDR\База.sdr": records of 10152 bytes back to back, no header.
// The decoder is the one place where the record's counts and length bytes are trusted: it clamps
// them, so every loop over a decoded record is bounded by the sizes of its vectors.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_reader.h"

namespace reactions {

inline constexpr std::size_t kRecordSize = 10152;
// The base holds at most this many reactions; our tables grow past it rather than overflow.
inline constexpr std::size_t kMaxRecords = 10000;
inline constexpr int kMaxStages = 6;
inline constexpr int kMaxProducts = 15;
inline constexpr int kMaxReactants = 15;
inline constexpr int kParticipantSlots = 10;  // solvents, catalysts, others: each list always has ten
inline constexpr int kMaxTerms = 60;

// Widths of the fixed texts (characters after the length byte).
inline constexpr std::size_t kSourceFileNameWidth = 12;
inline constexpr std::size_t kConditionWidth = 16;
inline constexpr std::size_t kFormulaWidth = 20;
inline constexpr std::size_t kYieldWidth = 3;
inline constexpr std::size_t kTermCodeWidth = 4;
inline constexpr std::size_t kTermTextWidth = 128;
inline constexpr std::size_t kDocumentTextWidth = 15;
inline constexpr std::size_t kDocumentIdWidth = 16;
inline constexpr std::size_t kGroupKeyWidth = 6;

// Texts below are UTF-8, converted from Windows-1251 when decoded. An empty text means "not given".
struct StageEntry {
    std::string temperature;
    std::string time;
    std::string pressure;
};

struct ProductEntry {
    std::int32_t glossaryCode = 0;
    std::int32_t nameLine = 0;
    std::string formula;
    std::string yield;          // percent, empty: no yield
    bool glossaryFlag = false;  // set: named by glossaryCode from the glossary, else by nameLine of Names.txt
};

struct ReactantEntry {
    std::int32_t stage = 0;  // 1..6: the stage whose reactant list shows it
    std::int32_t glossaryCode = 0;
    std::int32_t nameLine = 0;
    std::string formula;
    bool glossaryFlag = false;
};

// A solvent, catalyst or other participant. A stage outside 1..6 means the slot holds no participant.
struct StageParticipantEntry {
    std::int32_t stage = 0;
    std::int32_t nameNumber = 0;  // negative: line -n of "F_999.txt"; else glossary code or name line by the flag
    bool glossaryFlag = false;
};

struct TermEntry {
    std::string code;  // up to 4 characters, as stored
    std::string text;
};

struct ReactionRecord {
    std::string sourceFileName;  // first eight characters: the record's folder under "SDR\Texts\"
    std::int32_t reactionNumber = 0;
    std::int32_t stageCount = 0;  // clamped to 0..6
    std::array<StageEntry, kMaxStages> stages;
    std::vector<ReactantEntry> reactants;  // the reactant count's first entries (at most 15)
    std::vector<ProductEntry> products;    // the product count's first entries (at most 15)
    std::array<StageParticipantEntry, kParticipantSlots> solvents;
    std::array<StageParticipantEntry, kParticipantSlots> catalysts;
    std::array<StageParticipantEntry, kParticipantSlots> others;
    std::vector<TermEntry> terms;  // the term count's first entries (at most 60)
    std::string documentText;
    std::string documentId;  // "SID2": the key of the bibliography line
    std::string groupKey;

    int reactantCount() const { return static_cast<int>(reactants.size()); }
    int productCount() const { return static_cast<int>(products.size()); }
    int termCount() const { return static_cast<int>(terms.size()); }
};

// Reads one whole record (exactly kRecordSize bytes); a short stream raises ParseError.
// Counts are clamped to their slot numbers, negative ones to 0, and every length byte to its
// field's width; bytes after a text's length are ignored.
ReactionRecord decodeReactionRecord(platform::ByteReader& in);

// The record's 10152 bytes, texts converted to Windows-1251 and cut to their fields, padding and
// reserved bytes 0. Entries beyond a list's slots are not written (the count is clamped alike).
std::vector<std::byte> encodeReactionRecord(const ReactionRecord& record);

}  // namespace reactions
