// Item streams from outside: whatever the bytes, loading either succeeds and saves back to the
// same bytes, or raises one of the documented errors and leaves the array as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/atom_array.h"
#include "core/virt_array.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace {

std::vector<std::byte> saved(const core::TVirtArray& array) {
    platform::MemoryStream out;
    array.SaveToStream(out);
    return {out.data().begin(), out.data().end()};
}

void load(core::TVirtArray& array, const std::uint8_t* data, std::size_t size) {
    const std::vector<std::byte> before = saved(array);
    platform::MemoryStream in(std::span(reinterpret_cast<const std::byte*>(data), size));
    try {
        array.LoadFromStream(in);
    } catch (const core::ETypeMismatch&) {
        if (saved(array) != before) std::abort();
        return;
    } catch (const platform::EInOutError&) {
        if (saved(array) != before) std::abort();
        return;
    }
    // What was loaded is exactly the bytes consumed.
    const std::vector<std::byte> after = saved(array);
    if (after.size() != in.position() || std::memcmp(after.data(), data, after.size()) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An array of whatever item size the data announces, so that the count and items are read.
    std::uint32_t announced = 0;
    if (size >= 4) std::memcpy(&announced, data, 4);
    if (announced <= 1'000'000) {
        core::TVirtArray any(1, announced);
        load(any, data, size);
    }
    core::TListar words(2);
    load(words, data, size);
    core::TAtomArray atoms(1);
    load(atoms, data, size);
    return 0;
}
