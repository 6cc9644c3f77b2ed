#include "reactions/reaction_base.h"

#include <algorithm>

#include "platform/byte_reader.h"
#include "platform/errors.h"

namespace reactions {

std::uint64_t recordCountOfLength(std::uint64_t length) { return length / kRecordSize; }

ReactionBase readReactionBase(platform::Stream& stream, const std::string& source, const RecordFilter& keep) {
    ReactionBase base;
    // Whole records only: a trailing part shorter than a record is ignored. Each record is taken
    // into memory whole and decoded there, so a file is read in record-sized pieces.
    std::vector<std::byte> bytes(kRecordSize);
    while (stream.remaining() >= kRecordSize) {
        const std::uint64_t offset = stream.position();
        stream.readExact(bytes.data(), bytes.size());
        platform::MemoryStream recordStream{std::span<const std::byte>(bytes)};
        platform::ByteReader in(recordStream, source + " (record at byte " + std::to_string(offset) + ")");
        ReactionRecord record = decodeReactionRecord(in);
        if (keep && !keep(record)) continue;
        base.maxReactantCount = std::max(base.maxReactantCount, record.reactantCount());
        base.maxProductCount = std::max(base.maxProductCount, record.productCount());
        base.records.push_back(std::move(record));
    }
    return base;
}

ReactionBase readReactionBase(const std::filesystem::path& baseFile, const RecordFilter& keep) {
    std::error_code error;
    if (std::filesystem::is_directory(baseFile, error))
        throw platform::EInOutError("Cannot read the reaction base " + baseFile.string() + ": it is a folder");
    platform::FileStream file(baseFile, platform::FileStream::Mode::Read);
    return readReactionBase(file, baseFile.string(), keep);
}

}  // namespace reactions
