#pragma once
// The reactions held in memory: the whole base after a read, the records that passed after a
// search. Built into a new value and handed over whole, so a read that fails part way leaves
// what the caller held untouched.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "reactions/reaction_record.h"

namespace reactions {

struct ReactionBase {
    std::vector<ReactionRecord> records;  // file order
    int maxReactantCount = 0;             // over the records held
    int maxProductCount = 0;
};

// Decides whether a record is kept; a read without one keeps every record.
using RecordFilter = std::function<bool(const ReactionRecord&)>;

// Reads records to the end of the stream; a trailing part shorter than a record is ignored.
ReactionBase readReactionBase(platform::Stream& stream, const std::string& source, const RecordFilter& keep = {});
// Raises EInOutError naming the file when it is missing or unreadable.
ReactionBase readReactionBase(const std::filesystem::path& baseFile, const RecordFilter& keep = {});

// The number of whole records in a base file of the given length.
std::uint64_t recordCountOfLength(std::uint64_t length);

}  // namespace reactions
