#pragma once
// Structure files of the file dialogs as whole files: the built-in types by name, the structures of
// a file that holds several (an SD file's records, a JCAMP-CS file's blocks), loading one of them,
// telling a file's type and number of structures, and writing a structure back into its place.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/molecule.h"
#include "core/string_list.h"
#include "platform/metafile.h"

namespace exchange {

inline constexpr std::string_view kMolfileFormat = "MOL (Molfile MDL)";
inline constexpr std::string_view kJcampFormat = "JCAMP-CS";
inline constexpr std::string_view kHinFormat = "HIN (HyperCube Inc.)";
inline constexpr std::string_view kSmdFormat = "SMD (Standard Molecular Data)";
inline constexpr std::string_view kQueryStructureFormat = "Query structure";

// A format an exchange library adds, as a file name's extension finds it: its name and its
// extensions, without dots.
struct ListedFormat {
    std::string name;
    std::vector<std::string> extensions;
};

// The format a file name's extension stands for, in any case (a name without "." is taken whole):
// the template files' own, a built-in type ("mol" and "sdf", "cs" and "jdx", "hin", "smd", "qst"), or
// the first of the listed formats whose extensions hold it; empty for any other.
std::string FormatNameOfFile(const std::filesystem::path& FileName, std::span<const ListedFormat> Listed);

// Replaces the molecule by the text read in a built-in format (names as above, exactly); false, the
// molecule untouched, when the reader refuses it or the name is no built-in format. The header list
// as ReadMolfile and ReadJcampCS keep it. Afterwards the molecule's GetLastError holds this read's
// refusal, or what a read that succeeded dropped or changed (one line each), or nothing.
[[nodiscard]] bool ReadStructureText(std::string_view FormatName, std::string_view Text, core::TSimpleMolecule& Molecule,
                                     core::TStringList* HeaderList);
// The molecule as text of a built-in format; empty when the writer refuses it or the name is no
// built-in format.
std::string WriteStructureText(std::string_view FormatName, core::TSimpleMolecule& Molecule, core::TStringList* HeaderList);

// Where each structure of a file lies, found in one pass, so that stepping through the structures
// reads each one alone. SD file: a record runs to and including its "$$$$" line (a last record may
// end with the file). JCAMP-CS: a structure is a block from its "##TITLE" line to its "##END" line.
// Other types: the whole file is one structure.
class StructureFileIndex {
public:
    // EInOutError when the file cannot be read.
    StructureFileIndex(const std::filesystem::path& FileName, std::string_view FormatName);

    struct Range {
        std::uint64_t offset = 0, length = 0;
        bool endsRecord = false;  // an SD record closed by its "$$$$" line
    };
    int count() const { return static_cast<int>(ranges_.size()); }
    // Structure n, counted from 1.
    const Range& range(int n) const { return ranges_.at(static_cast<std::size_t>(n - 1)); }
    std::string text(int n) const;
    std::uint64_t fileSize() const { return size_; }

private:
    std::filesystem::path file_;
    std::vector<Range> ranges_;
    std::uint64_t size_ = 0;
};

// Where each structure of a file's bytes lies, as StructureFileIndex finds it.
std::vector<StructureFileIndex::Range> FindStructureRanges(std::string_view Bytes, std::string_view FormatName);

// The number of lines before structure N of an SD or JCAMP-CS file; 0 for structure 1 and for
// other types; -1 when the file has no structure N or cannot be read.
int FindStructureInFile(const std::filesystem::path& FileName, std::string_view FormatName, int N);

// Replaces the molecule by structure N of the file, read by its format's reader (the header list,
// for molfiles and JCAMP-CS, receives the structure's surroundings). The reader's result: false,
// the molecule untouched, for an empty name, a structure the file does not hold, a file that cannot
// be read, a format that is not built in, or a structure the reader refuses.
[[nodiscard]] bool LoadStructureNumber(const std::filesystem::path& FileName, std::string_view FormatName, int N,
                                       core::TSimpleMolecule& Molecule, core::TStringList* HeaderList);
[[nodiscard]] bool LoadStructureNumber(const StructureFileIndex& Index, std::string_view FormatName, int N,
                                       core::TSimpleMolecule& Molecule, core::TStringList* HeaderList);

// The file's type, by trying the readers on a small file and by its record lines on a large one
// (else by its extension), and its number of structures: the "$$$$" lines of an SD file, the atom
// tables of a JCAMP-CS file, 0 for the other types. The listed formats as FormatNameOfFile reads
// them. A file that cannot be read raises EFileError, which names it and gives the system's reason.
void IdentifyStructureFile(const std::filesystem::path& FileName, std::span<const ListedFormat> Listed, int& Count,
                           std::string& FormatName);

// Writes the molecule into the file: HIN and SMD files are written whole; in an SD or JCAMP-CS file
// the molecule replaces structure N (or follows the last one when N is past it), and every other
// byte of the file stays as it was. An SD record is written as its molfile, "M  END", the header
// list's data items and, where the record stood in an SD file, one "$$$$" line. The file is replaced
// whole or not at all. False for empty names, a format that is not built in, or a molecule the
// writer refuses; a file that cannot be read or written raises EFileError, with the system's reason.
bool SaveStructureToFile(core::TSimpleMolecule& Molecule, const std::filesystem::path& FileName, std::string_view FormatName,
                         core::TStringList* HeaderList, int N);

// The picture a host asks the structure editor for: none is made; asking brings the molecule's
// search indices (formula, screens, codes) up to date, and that is all it does.
std::unique_ptr<platform::Metafile> GetStructureWmfHandle(core::TSimpleMolecule& Molecule);

}  // namespace exchange
