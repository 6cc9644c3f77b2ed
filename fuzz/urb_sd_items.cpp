// make-urb's SD file with its data items (names, references, terms, dictionary lines, reactions)
// on arbitrary text: a record at fault is refused with a parse error naming it, and what is read
// becomes an index or is refused with an input/output error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/errors.h"
#include "tools/urb_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(text);
        try {
            tools::readUrbSdFile(in, "fuzz.sdf");
        } catch (const platform::ParseError&) {}
    }
    std::istringstream in(text);
    std::vector<std::string> failures;
    tools::UrbBuildInput input = tools::readUrbSdFile(in, "fuzz.sdf", &failures);
    for (const tools::UrbReactionInput& reaction : input.reactions)
        for (std::int32_t id : reaction.participants)
            if (id == 0) std::abort();
    try {
        tools::buildUrb(input, {.computeIndices = false, .computeKeys = false});
    } catch (const platform::EInOutError&) {}
    return 0;
}
