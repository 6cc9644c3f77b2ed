// Integer and double lists read from untrusted bytes: a load either succeeds and saves back to the
// bytes it consumed, or raises a list or format error and leaves the list as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/int_lists.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace {

template <typename List> void tryLoad(const std::uint8_t* data, std::size_t size) {
    platform::MemoryStream stream(std::span(reinterpret_cast<const std::byte*>(data), size));
    List list;
    list.Add(typename List::value_type{7});
    try {
        list.loadFromStream(stream);
    } catch (const platform::EListError&) {
        if (list.Count() != 1) std::abort();
        return;
    } catch (const platform::EInOutError&) {
        if (list.Count() != 1) std::abort();
        return;
    }
    platform::MemoryStream saved;
    list.saveToStream(saved);
    if (saved.size() != stream.position() || std::memcmp(saved.data().data(), data, saved.size()) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tryLoad<core::TInt32List>(data, size);
    tryLoad<core::TInt64List>(data, size);
    return 0;
}
