/*
 * Keeps one structure under edit together with a modified flag, and moves it between memory and
 * files. Edits change the molecule first, then set the flag, which tells the registered listeners.
 * Loading goes by format: record formats are read by structure number, while the others are read
 * whole and copied in. Saving follows a similar split but leaves the flag as it was, so a caller
 * that wants it cleared calls setModified(false).
 */
#include "exchange/structure_document.h"

#include <algorithm>
#include <optional>

#include "exchange/display_options.h"
#include "exchange/exchange_formats.h"
#include "exchange/structure_files.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/file_error.h"
#include "platform/stream.h"

namespace exchange {

namespace {

// The formats whose files may hold several structures, each read and written in its place.
bool isRecordFormat(std::string_view format) {
    return format == kMolfileFormat || format == kJcampFormat || format == kHinFormat || format == kSmdFormat;
}

bool isTemplateFormat(std::string_view format) { return format == core::TemplateFileTypeName(); }

// Search indices are computed by a molecule of the query level over the one that keeps them.
void computeSearchIndices(geometry::TEditedMolecule& molecule) {
    geometry::TEditedMolecule indices;
    indices.CalculateAllIndeces(molecule);
}

// The structure of a file that is read whole; null when it gives none.
std::unique_ptr<geometry::TDrawMolecule> structureOfWholeFile(const std::filesystem::path& file, std::string_view format) {
    // Only platform exceptions turn into null; others pass through to the caller of load.
    try {
        if (isTemplateFormat(format)) return LoadNativeStructureFile(file.string());
        if (format == kQueryStructureFormat) return LoadBuiltinFormatFile(file.string(), format);
        return ImportViaFormatDLL(file.string(), format);
    } catch (const platform::Exception&) {
        return nullptr;
    }
}

}  // namespace

StructureDocument::StructureDocument() : molecule_(std::make_unique<geometry::TEditedMolecule>()) {}

StructureDocument::~StructureDocument() = default;

// ---- the structure ----

void StructureDocument::replace(const core::TSimpleMolecule& structure) {
    show(structure);
    setModified(true);
}

// Neither sets the flag nor tells the listeners; replace adds both once the copy and its indices
// are complete.
void StructureDocument::show(const core::TSimpleMolecule& structure) {
    molecule_->MoleculeCopy(&structure);
    computeSearchIndices(*molecule_);
}

// Takes ownership and destroys the former molecule, so pointers to that one become invalid. The
// argument must not be null, since the other methods dereference it unchecked.
void StructureDocument::adopt(std::unique_ptr<geometry::TEditedMolecule> molecule) {
    molecule_ = std::move(molecule);
    modified_ = false;
}

bool StructureDocument::add(const core::TSimpleMolecule& structure, double x, double y, double scale) {
    if (!molecule_->AddMolecule(x, y, scale, structure)) return false;
    setModified(true);
    return true;
}

void StructureDocument::clear() {
    // Asked before clearing, because afterwards the answer is lost; clearing an empty document is
    // no change.
    const bool hadAtoms = !empty();
    molecule_->ClearMolecule();
    if (hadAtoms) setModified(true);
}

// ---- modified ----

void StructureDocument::setModified(bool value) {
    // Stored before the calls, so a listener already sees the new state. Setting true notifies
    // even when the flag was true; setting false is silent.
    modified_ = value;
    if (!value) return;
    // A listener may remove itself while it is told.
    const auto listeners = listeners_;
    // Running over the copy means a listener removed during this round is still called in it, and
    // one added waits for the next.
    for (const auto& [token, listener] : listeners) listener();
}

int StructureDocument::addModifiedListener(Listener listener) {
    listeners_.emplace_back(nextToken_, std::move(listener));
    // With nextToken_ at 7, the entry is stored under 7, 7 is returned and 8 comes next, so
    // removal never frees a token for reuse.
    return nextToken_++;
}

void StructureDocument::removeModifiedListener(int token) {
    std::erase_if(listeners_, [token](const auto& entry) { return entry.first == token; });
}

// ---- display options ----

void StructureDocument::readStoredDisplayOptions() { readDisplayOptions(*molecule_); }

// ---- files ----

bool StructureDocument::load(const std::filesystem::path& file, std::string_view format, int number, core::TStringList* header) {
    if (isRecordFormat(format)) {
        // The reader fills a working molecule and replaces this one only on success.
        core::TStringList read;
        if (!LoadStructureNumber(file, format, number, *molecule_, header != nullptr ? &read : nullptr)) return false;
        if (header != nullptr) *header = std::move(read);
    } else {
        // A file read whole offers a single structure, so any number but 1 fails before the file
        // is opened.
        if (number != 1) return false;
        const std::unique_ptr<geometry::TDrawMolecule> read = structureOfWholeFile(file, format);
        if (!read) return false;
        molecule_->MoleculeCopy(read.get());
    }
    // Reached only on success; a failed load keeps the flag and the caller's header.
    modified_ = false;
    return true;
}

std::vector<std::byte> StructureDocument::templateRecord() {
    platform::MemoryStream record;
    if (!molecule_->SaveToFileEx(record)) return {};
    return {record.data().begin(), record.data().end()};
}

bool StructureDocument::written(const std::filesystem::path& file, std::string_view format, int number,
                                core::TStringList* header) {
    // With an error code, exists reports a failed query as false instead of throwing. A record
    // file not found goes to the whole-file writer below, where number and header play no part:
    // number 3 for a new file still writes one structure.
    std::error_code unknown;
    if (isRecordFormat(format) && std::filesystem::exists(file, unknown))
        return SaveStructureToFile(*molecule_, file, format, header, number);
    if (isTemplateFormat(format)) {
        const std::vector<std::byte> record = templateRecord();
        // Checked before writing, so a failed record leaves an existing file untouched.
        if (record.empty()) return false;
        platform::writeFileAtomically(file, record);
        return true;
    }
    if (isRecordFormat(format) || format == kQueryStructureFormat)
        return SaveBuiltinFormatFile(file.string(), format, *molecule_);
    return ExportViaFormatDLL(file.string(), format, *molecule_);
}

void StructureDocument::save(const std::filesystem::path& file, std::string_view format, int number, core::TStringList* header) {
    bool done = false;
    try {
        done = written(file, format, number, header);
    } catch (const StructureFileError&) {
        throw;  // said already, with its reason
    } catch (const platform::Exception& error) {
        throw StructureFileError(cannotSaveMessage(file.string()), platform::systemReason(error));
    }
    // A writer that returns false gives no cause, hence the empty reason.
    if (!done) throw StructureFileError(cannotSaveMessage(file.string()), {});
}

}  // namespace exchange
