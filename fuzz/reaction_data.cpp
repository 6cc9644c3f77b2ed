// The reaction record stream on arbitrary bytes, in each record data version (chosen by the first
// byte): a record is read whole or refused, and what was read writes a stream that reads back to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/reaction_data.h"
#include "platform/errors.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace app;
    if (size == 0) return 0;
    constexpr std::int32_t kVersions[] = {0, 1, 2, 3, 5, 6, kHighestRecordDataVersion};
    const std::int32_t version = kVersions[data[0] % std::size(kVersions)];
    platform::MemoryStream stream(std::as_bytes(std::span(data + 1, size - 1)));
    TReactionData record(version);
    try {
        record.LoadFromStream(stream);
    } catch (const platform::ParseError&) {
        return 0;
    }
    for (const TParticipantItem& item : record.FSolvents)
        if (item.text.size() > 4 * kParticipantTextLength) std::abort();

    platform::MemoryStream first;
    record.SaveToStream(first);
    first.seek(0);
    TReactionData again(version);
    again.LoadFromStream(first);
    if (first.remaining() != 0) std::abort();
    platform::MemoryStream second;
    again.SaveToStream(second);
    if (!std::equal(first.data().begin(), first.data().end(), second.data().begin(), second.data().end())) std::abort();

    TReactionData copy;
    copy.Assign(record);
    if (copy.GetReactionString() != record.GetReactionString()) std::abort();
    std::vector<std::string> lines;
    record.getStageConditions(lines, 1);
    return 0;
}
