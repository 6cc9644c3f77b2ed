// urb-query's --within file on arbitrary text: ids and term rows read as positive numbers, or the
// line at fault is refused with a parse error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/errors.h"
#include "tools/previous_result.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const tools::PreviousResult previous = tools::readPreviousResult(in, "fuzz.ids");
        for (std::int32_t id : previous.ids)
            if (id < 1) std::abort();
        for (std::int32_t row : previous.rows)
            if (row < 1) std::abort();
    } catch (const platform::ParseError&) {}
    return 0;
}
