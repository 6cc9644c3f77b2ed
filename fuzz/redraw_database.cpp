// Template redraw databases from outside: whatever the bytes, the reader either refuses the whole
// file with its message and leaves no record, or reads records whose indexes are permutations and
// which write and read back alike; every record read can be turned into a template.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "geometry/layout/clean_database.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool isPermutation(std::vector<std::int32_t> numbers) {
    std::vector<bool> seen(numbers.size(), false);
    for (std::int32_t n : numbers) {
        if (n < 0 || static_cast<std::size_t>(n) >= numbers.size() || seen[static_cast<std::size_t>(n)]) return false;
        seen[static_cast<std::size_t>(n)] = true;
    }
    return true;
}

std::vector<std::byte> written(geometry::layout::TCleanDatabase& database) {
    platform::MemoryStream out;
    database.saveToStream(out);
    return {out.data().begin(), out.data().end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    geometry::layout::TCleanDatabase database;
    platform::MemoryStream in(std::span<const std::byte>(reinterpret_cast<const std::byte*>(data), size));
    try {
        database.loadFromStream(in);
    } catch (const platform::EInOutError& error) {
        check(std::string_view(error.what()).starts_with(geometry::layout::kNotRedrawDatabase));
        check(database.recordCount() == 0);
        return 0;
    }
    check(isPermutation(database.carbonInChIEnumerator()) && isPermutation(database.oxygenInChIEnumerator()));
    for (std::int32_t k = 0; k < database.recordCount(); ++k) {
        const auto& topology = database.record(k).fTopo;
        check(topology.nAtoms() >= 1 && topology.nAtoms() <= geometry::layout::kMaxSkeletonAtoms);
        check(database.record(k).fUVX.size() == topology.nAtoms());
    }
    const std::vector<std::byte> once = written(database);
    geometry::layout::TCleanDatabase again;
    platform::MemoryStream back(once);
    again.loadFromStream(back);
    check(written(again) == once);
    std::vector<std::unique_ptr<geometry::TEditedMolecule>> templates;
    database.fillQueryData(templates);
    check(templates.size() <= static_cast<std::size_t>(database.recordCount()));
    return 0;
}
