#pragma once
// The structure file formats the program reads and writes: the program's own record files, the five
// built-in text formats, and the formats that exchange-format libraries add (format_library.h). One
// program-wide list holds the libraries' formats; it is kept in the settings under
// "Software\Ostrelin\Vexil". A library is loaded only for one probe, one import or one export.
// Desktops here have no registry of file types, so no file associations are made.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/molecule.h"
#include "exchange/format_library.h"
#include "exchange/structure_files.h"
#include "geometry/drawing/draw_molecule.h"
#include "platform/errors.h"

namespace exchange {

// Format types as the libraries report them: 1 and 2 are listed in the open dialog (only 1 is
// read), 10 and 11 in the save dialog (only 10 is written); other types are kept but unused.
inline constexpr std::int32_t kImportFormat = 1;
inline constexpr std::int32_t kOtherImportFormat = 2;
inline constexpr std::int32_t kExportFormat = 10;
inline constexpr std::int32_t kOtherExportFormat = 11;

inline constexpr std::size_t kLongestFormatName = 30;

struct TExchangeFormat {
    std::int32_t FormatType = 0;
    std::string LibraryPath;
    std::string FormatName;  // at most 30 characters
    // The library's extension list less everything up to its first "." ("*.xyz;*.abc" is kept as
    // "xyz;*.abc"), at most 30 characters.
    std::string Extensions;
};

// The run's list, in order of addition; it never shrinks while the program runs.
std::deque<TExchangeFormat>& ExchangeFormats();

// The built-in formats in the order of the open dialog's filter indexes 2 to 6.
inline constexpr std::array<std::string_view, 5> BuiltinFormatNames = {kMolfileFormat, kJcampFormat, kHinFormat, kSmdFormat,
                                                                       kQueryStructureFormat};
inline constexpr std::array<std::string_view, 5> BuiltinFormatExtensions = {"mol", "cs", "hin", "smd", "qst"};
inline constexpr int kTemplateFilterIndex = 1;
inline constexpr int kFirstBuiltinFilterIndex = 2;
inline constexpr int kFirstLibraryFilterIndex = 7;

// The extensions of a list: each item up to its ";", less a leading "." or "*." ; empty items skipped.
std::vector<std::string> SplitExtensions(std::string_view Extensions);
// The listed formats, in order, as a file name's extension finds them (FormatNameOfFile,
// IdentifyStructureFile).
std::vector<ListedFormat> ListedFormats();

// The format a library describes in its name block (three NUL-terminated texts: type, name,
// extensions); nothing when the type is not a whole number. Every text is read within the block.
std::optional<TExchangeFormat> ExchangeFormatOfNameBlock(std::string_view Block, const std::string& LibraryPath);
// Loads the library and asks it for its format; nothing when it cannot be loaded, lacks the export,
// or describes no format.
std::optional<TExchangeFormat> ProbeFormatDLL(const std::string& LibraryPath);
// Probes the library and lists its format; false when it has none or a format of the same name and
// type is listed already.
bool AddExchangeFormatDll(const std::string& LibraryPath);
// Lists the formats of the structure-format plug-in registry that are not listed yet; true when it
// listed any.
bool AddRegisteredStructureFormats();
// The first listed format of that name (ignoring case) and type; null when there is none.
const TExchangeFormat* FindExchangeFormat(std::string_view FormatName, std::int32_t FormatType);
// Lists the libraries kept in the settings and the registry's formats, and writes the list back when
// a kept library could not be listed or a registry format was added. Settings that cannot be read or
// written leave the list as far as it came.
void LoadExchangeFormats();
// Writes the list into the settings, so that a library registered in this run is listed in the next;
// EInOutError when they cannot be written.
void SaveExchangeFormats();

// The open dialog's filter index of a format name: 1 the template files, 2 to 6 the built-in formats,
// from 7 the listed formats of types 1 and 2 (the last of that name); 0 for none.
int FilterIndexOfFormat(std::string_view FormatName);

// A structure file that cannot be read as the type asked for. what() is the message that names the
// file ("Bad format of file: " + file name, or a display control's own), followed on a line of its
// own by why, where that is known: the reader's line and cause, or the file that cannot be opened.
class StructureFileError : public platform::EInOutError {
public:
    StructureFileError(const std::string& Message, std::string Reason);
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// "Can not save to file: " + the file's name: what every save that wrote nothing says first.
std::string cannotSaveMessage(const std::string& FileName);

// The structure of a file of the program's own record format, or of a built-in format by its name
// (ignoring case). StructureFileError "Bad format of file: " + file name, with the reason, when it
// cannot be read as that. After a read that went on past something it dropped or changed, the
// molecule's GetLastError holds what (one line each).
std::unique_ptr<geometry::TDrawMolecule> LoadNativeStructureFile(const std::string& FileName);
std::unique_ptr<geometry::TDrawMolecule> LoadBuiltinFormatFile(const std::string& FileName, std::string_view FormatName);
// Structure N (from 1) of a file of a built-in format, as LoadStructureNumber finds and reads it;
// StructureFileError as above, the reason naming the structure, when it cannot be read.
std::unique_ptr<geometry::TDrawMolecule> LoadBuiltinFormatStructure(const std::string& FileName, std::string_view FormatName,
                                                                    int N);
// What a load that went on past something the reader dropped or changed says once it is done: the
// file named, then the reader's messages (a molecule's GetLastError), one a line.
std::string StructureReadWarnings(const std::string& FileName, std::string_view Warnings);
// The structure a listed import library (type 1) reads from the file; null when no such format is
// listed, its library cannot be loaded or lacks "GetStructureData", or it reports no atoms.
// StructureFileError "Bad format of file: " + file name when its answers make no structure.
std::unique_ptr<geometry::TDrawMolecule> ImportViaFormatDLL(const std::string& FileName, std::string_view FormatName);

// Writes the molecule in a built-in format, whole or not at all; false for an unknown name or a
// molecule the format's writer refuses. StructureFileError "Can not save to file: " + file name,
// with the system's reason (no folder, no permission, a full disk), when the file cannot be written.
bool SaveBuiltinFormatFile(const std::string& FileName, std::string_view FormatName, core::TSimpleMolecule& Molecule);
// Writes the molecule through a listed export library (type 10); false when no such format is
// listed. EInOutError "Can not save to file: " + file name when its library cannot be loaded, lacks
// "PutStructureData", or reports a failure. The molecule is answered from a copy.
bool ExportViaFormatDLL(const std::string& FileName, std::string_view FormatName, const core::TSimpleMolecule& Molecule);

}  // namespace exchange

extern "C" {
// The callback handed to "PutStructureData": answers the query in the block about the molecule being
// exported, within the block; an empty answer when no export runs.
void AnswerStructureQuery(ExchangeBlock* Block);
}
