// The editor's files of named structures, "TEMPL1.BIN" and "*.ctl": whatever the bytes, the
// readers end and keep whole entries only, and what they kept is written and read back whole with
// its names and atom counts. (Bytes are not compared: a name byte that Windows-1251 leaves undefined
// changes on the first pass, and so may a field of the molecule's own record.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "editor/template_files.h"
#include "platform/errors.h"

namespace {

using Reader = editor::NamedStructures (*)(std::span<const std::byte>, const std::string&);
using Writer = std::vector<std::byte> (*)(const std::vector<editor::NamedStructure>&);

void check(std::span<const std::byte> bytes, Reader read, Writer write) {
    const editor::NamedStructures first = read(bytes, "fuzz");
    std::vector<std::byte> written;
    try {
        written = write(first.entries);
    } catch (const platform::EInOutError&) {
        return;  // a structure the reader accepted but no record can hold: nothing to compare
    }
    const editor::NamedStructures again = read(written, "again");
    if (!again.damage.empty() || again.entries.size() != first.entries.size()) std::abort();
    const editor::NamedStructures third = read(write(again.entries), "third");
    if (third.entries.size() != again.entries.size()) std::abort();
    for (std::size_t k = 0; k < again.entries.size(); ++k)
        if (again.entries[k].molecule->nAtoms() != first.entries[k].molecule->nAtoms() ||
            third.entries[k].name != again.entries[k].name)
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    check(bytes, editor::readNamedTemplates, editor::writeNamedTemplates);
    check(bytes, editor::readStructureList, editor::writeStructureList);
    return 0;
}
