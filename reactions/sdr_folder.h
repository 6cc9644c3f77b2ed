#pragma once
// The reaction base folder "SDR" beside the program, and the files below it. Names are found
// without regard to case (the data was written on a file system that ignores case), and "\" in
// a stored path means "/". Folder names and document ids taken from the base become path parts
// only when they are plain names: "..", ".", separators and empty names are refused.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reactions {

// True for a name that may stand as one part of a path: not empty, not "." or "..", no "/", "\"
// or NUL in it.
bool isSafePathPart(std::string_view name);

// The record's folder under "SDR\Texts\": the first eight characters of its source file name.
std::string textFolderOf(std::string_view sourceFileName);
// The record's folder under "SDR\Pics\": the source file name without its last four characters
// (its extension); empty for a name of four characters or fewer.
std::string pictureFolderOf(std::string_view sourceFileName);

class SdrFolder {
public:
    explicit SdrFolder(std::filesystem::path root);
    // "SDR" in the program's folder (found ignoring case; the plain name when there is none).
    static SdrFolder besideProgram();

    const std::filesystem::path& root() const { return root_; }

    // The path of a stored relative path such as "Texts\TERMS\E.txt", each part found ignoring
    // case; parts that do not exist are kept as written. Empty when a part is not a plain name.
    std::filesystem::path find(std::string_view storedPath) const;
    // The same for parts given one by one (parts taken from the base go here, never spliced into
    // a stored path): find({"Texts", folder, "Names.txt"}).
    std::filesystem::path find(std::initializer_list<std::string_view> parts) const;
    // As find, but raises EInOutError naming the file when it is missing or a part is refused.
    std::filesystem::path require(std::string_view storedPath) const;
    std::filesystem::path require(std::initializer_list<std::string_view> parts) const;

    // "База.sdr".
    std::filesystem::path baseFile() const { return require("База.sdr"); }

private:
    std::filesystem::path root_;
};

// The lines of a text file, still Windows-1251 bytes (callers cut columns by bytes, then
// convert); line ends LF, CRLF or CR. Raises EInOutError when the file cannot be read.
std::vector<std::string> readRawLines(const std::filesystem::path& file);
// The same, converted to UTF-8.
std::vector<std::string> readTextLines(const std::filesystem::path& file);

// A field of such a line without its blanks (control characters and spaces) at the left or right.
std::string_view trimLeft(std::string_view text);
std::string_view trimRight(std::string_view text);

}  // namespace reactions
