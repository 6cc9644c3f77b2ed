// Custom template files ("*.ttp") from outside: whatever the bytes, the reader either refuses them
// with a field code and leaves an empty molecule without labels, or reads a structure and labels
// that write back and read again alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "editor/text_molecule.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace {
void check(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    editor::TTextMolecule mol;
    platform::MemoryStream in(bytes);
    const std::int32_t result = mol.LoadFromStream(in, true, true);
    if (result < 0) {
        check(result >= editor::kLabelBlockField && mol.nAtoms() == 0 && mol.labelCount() == 0);
        return 0;
    }
    check(static_cast<std::uint64_t>(result) == in.position());
    platform::MemoryStream out;
    try {
        mol.SaveToStream(out);
    } catch (const platform::EInOutError&) {
        return 0;  // a structure the plain record cannot hold (more atoms than bond ends name)
    }
    editor::TTextMolecule again;
    platform::MemoryStream back(out.data());
    check(again.LoadFromStream(back, true, true) == static_cast<std::int32_t>(out.size()));
    check(again.labelCount() == mol.labelCount() && again.nAtoms() == mol.nAtoms());
    for (std::size_t i = 0; i < mol.labelCount(); ++i)
        check(again.labelX(i) == mol.labelX(i) && again.labelY(i) == mol.labelY(i));
    return 0;
}
