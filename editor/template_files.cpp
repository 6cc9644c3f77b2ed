/*
 * Turns byte sequences into lists of named molecules and back, and keeps one unnamed molecule as
 * the autosave. Both list formats share one reading and one writing loop; the public functions
 * choose the width of the name length and the record form, and a format's reader and writer must
 * pass the same pair. Reading keeps what came before the damage and reports it as text, while
 * writing throws and returns nothing.
 */
#include "editor/template_files.h"

#include <limits>

#include "platform/atomic_file.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/text_codec.h"

namespace editor {

namespace {

enum class Form { Plain, Versioned };

// Reads entries while more than minimumLeft bytes remain; nameWidth is 4 (i32) or 2 (u16).
NamedStructures readEntries(std::span<const std::byte> bytes, const std::string& source, int nameWidth, Form form) {
    NamedStructures result;
    platform::MemoryStream stream(bytes);
    platform::ByteReader in(stream, source);
    // A shorter tail ends the loop without being reported as damage: up to 4 bytes with the i32
    // length, a single byte with the u16 one.
    const std::uint64_t minimumLeft = nameWidth == 4 ? 5 : 2;
    try {
        while (in.remaining() >= minimumLeft) {
            const std::int64_t length = nameWidth == 4 ? std::int64_t{in.i32()} : std::int64_t{in.u16()};
            // Tested before the cast below, which would turn -1 into a huge unsigned number and
            // report it as a name that is too long.
            if (length < 0) in.fail("negative name length " + std::to_string(length));
            if (static_cast<std::uint64_t>(length) > in.remaining())
                in.fail("a name of " + std::to_string(length) + " bytes; the file is shorter");
            const std::vector<std::byte> name = in.bytes(static_cast<std::size_t>(length));
            NamedStructure entry;
            entry.name = platform::cp1251ToUtf8({reinterpret_cast<const char*>(name.data()), name.size()});
            entry.molecule = std::make_unique<core::TSimpleMolecule>();
            // Kept because a failed load leaves the stream somewhere inside the record; seeking
            // back before fail raises the error with the stream at the record's start.
            const std::uint64_t recordAt = in.offset();
            const std::int32_t read = form == Form::Plain ? entry.molecule->LoadFromStream(stream, true, true)
                                                          : entry.molecule->LoadFromStreamEx(stream, true, true);
            if (read < 0) {
                stream.seek(recordAt);
                in.fail("the structure \"" + entry.name + "\" does not read (field " + std::to_string(read) + ")");
            }
            // Reached only after the record has loaded, so a damaged entry never gets into the
            // list, not even by its name.
            result.entries.push_back(std::move(entry));
        }
    } catch (const platform::Exception& e) {
        result.damage = e.what();
    }
    return result;
}

std::vector<std::byte> writeEntries(const std::vector<NamedStructure>& entries, int nameWidth, Form form) {
    platform::MemoryStream stream;
    platform::ByteWriter out(stream);
    for (const NamedStructure& entry : entries) {
        const std::string name = platform::utf8ToCp1251(entry.name);
        // The limit applies to the converted bytes, not to the UTF-8 text: 40000 Cyrillic letters
        // take 80000 bytes in UTF-8 but 40000 here, which fits below 65535.
        if (nameWidth == 2 && name.size() > std::numeric_limits<std::uint16_t>::max())
            throw platform::EInOutError("the name \"" + entry.name + "\" is too long");
        if (nameWidth == 4) out.i32(static_cast<std::int32_t>(name.size()));
        else out.u16(static_cast<std::uint16_t>(name.size()));
        out.bytes(name.data(), name.size());
        const std::int32_t written =
            form == Form::Plain ? entry.molecule->SaveToStream(stream) : entry.molecule->SaveToStreamEx(stream);
        if (written < 0) throw platform::EInOutError("the structure \"" + entry.name + "\" cannot be stored");
    }
    const auto data = stream.data();
    return {data.begin(), data.end()};
}

}  // namespace

NamedStructures readNamedTemplates(std::span<const std::byte> bytes, const std::string& source) {
    return readEntries(bytes, source, 4, Form::Plain);
}

NamedStructures readStructureList(std::span<const std::byte> bytes, const std::string& source) {
    return readEntries(bytes, source, 2, Form::Versioned);
}

std::vector<std::byte> writeNamedTemplates(const std::vector<NamedStructure>& entries) {
    return writeEntries(entries, 4, Form::Plain);
}

std::vector<std::byte> writeStructureList(const std::vector<NamedStructure>& entries) {
    return writeEntries(entries, 2, Form::Versioned);
}

void writeAutosave(const std::filesystem::path& file, core::TSimpleMolecule& molecule) {
    // An autosave written earlier stays on disk in this case.
    if (molecule.nAtoms() == 0) return;
    platform::MemoryStream stream;
    // The record is built in memory first, so an exception while saving comes before the file is
    // touched.
    molecule.SaveToStream(stream);
    platform::writeFileAtomically(file, stream.data());
}

void readAutosave(const std::filesystem::path& file, core::TSimpleMolecule& molecule) {
    const std::vector<std::byte> bytes = platform::readWholeFile(file);
    platform::MemoryStream stream(bytes);
    // The load goes straight into the caller's molecule; unlike readTemplateRecord, there is no
    // scratch copy that would preserve the old structure on failure.
    if (molecule.LoadFromStream(stream, true, true) < 0)
        throw platform::EInOutError(file.string() + ": not a structure of the editor");
}

}  // namespace editor
