// String lists and short strings read from untrusted bytes: a load either succeeds or raises a
// format error and leaves the list as it was; short strings are read until the data runs out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/common.h"
#include "platform/errors.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(reinterpret_cast<const std::byte*>(data), size);
    {
        platform::MemoryStream stream(bytes);
        core::TStringList list;
        list.Add("before", 1);
        try {
            core::LoadStringListFromStream(stream, &list);
            platform::MemoryStream saved;
            core::SaveStringListToStream(saved, &list);
        } catch (const platform::EInOutError&) {
            if (list.Count() != 1 || list.Strings(0) != "before" || list.number(0) != 1) std::abort();
        }
    }
    {
        platform::MemoryStream stream(bytes);
        try {
            core::LoadStringListFromStream(stream, nullptr);
        } catch (const platform::EInOutError&) {}
    }
    {
        platform::MemoryStream stream(bytes);
        std::string text;
        for (int result; (result = core::ReadShortStringFromStream(stream, text)) > 0;)
            if (result > 256) std::abort();
    }
    return 0;
}
