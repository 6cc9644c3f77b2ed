/*
 * Finds where each structure of a multi-structure file lies and uses those byte ranges to load,
 * count or replace one structure without parsing its neighbours. A single scanner,
 * structureRanges, serves the index class, the line lookup and the saving code, so they agree on
 * what structure N is; IdentifyStructureFile counts marker lines by itself. Loading goes from a
 * range to the text of that range and then through ReadStructureText to the reader the format name
 * selects. Saving runs the other way: the molecule becomes text first, then the old bytes are
 * spliced around it and the file is replaced in one write.
 */
#include "exchange/structure_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>

#include "core/common.h"
#include "exchange/jcamp_exchange.h"
#include "exchange/molfile_exchange.h"
#include "exchange/other_formats.h"
#include "geometry/edited_molecule.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace exchange {

namespace {

using core::TSimpleMolecule;

// Below this size a file is identified by trying every reader on it; above it, by its record lines.
constexpr std::uint64_t kLargestFileTriedWhole = 65499;
constexpr std::string_view kRecordEnd = "$$$$";
// Written after each "$$$$" this code adds; the scanner also compares with it to tell a two-byte
// break from a single CR or LF.
constexpr std::string_view kLineBreak = "\r\n";

// The cast to unsigned char matters: std::toupper is undefined for negative values, which a plain
// char above 127 may be.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The lines of a text with their byte ranges; a line's end is CR LF, CR or LF.
struct Line {
    // The offset of the line's first byte in the scanned text, so a range can start here and end
    // at another line's next.
    std::size_t offset, next;  // next: the first byte after the line's break
    std::string_view text;
};

// Calls each with one line after another until it returns false or the text ends. Empty text gives
// no line, and a break at the very end opens no further empty line: "a\r\nb" gives the ranges 0 to
// 3 and 3 to 4, and "a\r\n" only the first.
template <typename Each> void forEachLine(std::string_view bytes, Each&& each) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", pos);
        std::size_t next;
        if (end == std::string_view::npos) {
            end = next = bytes.size();
        } else {
            // The bound on end + 1 comes before the read of that byte, so a CR as the last byte
            // counts as a break of one.
            next = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
        }
        if (!each(Line{pos, next, bytes.substr(pos, end - pos)})) return;
        pos = next;
    }
}

// Expects a line already in upper case. The character after "##END" must be nothing, "=" or a
// space, so that a longer label such as "##ENDING" does not close a block.
bool isJcampEnd(std::string_view upperLine) {
    return upperLine.starts_with("##END") && (upperLine.size() == 5 || upperLine[5] == '=' || upperLine[5] == ' ');
}

// Ranges come out in file order and do not overlap. Bytes may lie outside all of them, such as
// blank lines after the last "$$$$" or text between JCAMP-CS blocks; saving copies those through.
std::vector<StructureFileIndex::Range> structureRanges(std::string_view bytes, std::string_view format) {
    std::vector<StructureFileIndex::Range> ranges;
    if (format == kMolfileFormat) {
        // Only "$$$$" at the start of a line ends a record; searching for it skips the lines between.
        std::size_t start = 0;
        for (std::size_t at = bytes.find(kRecordEnd); at != std::string_view::npos; at = bytes.find(kRecordEnd, at + 1)) {
            // A "$$$$" inside a line, in a data item for instance, is text and closes nothing.
            if (at > 0 && bytes[at - 1] != '\n' && bytes[at - 1] != '\r') continue;
            // find_first_of gives npos when the file ends right after the marker; std::min turns
            // that into the file's size.
            const std::size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
            const std::size_t next = end == bytes.size() ? end : end + (bytes.substr(end, 2) == kLineBreak ? 2 : 1);
            ranges.push_back({start, next - start, true});
            start = next;
            // The loop goes on from at + 1, so this resumes the search exactly at the next
            // record's first byte. In "A\n$$$$\r\nB" the marker is at 2 and next is 8: the first
            // range is 0 to 8, and B is left as the tail.
            at = next - 1;
        }
        const std::string_view tail = bytes.substr(start);
        // What follows the last marker counts as a record only when it holds more than blanks and
        // breaks; it is marked as not closed, which saving relies on.
        if (tail.find_first_not_of(" \t\r\n") != std::string_view::npos) ranges.push_back({start, tail.size(), false});
    } else if (format == kJcampFormat) {
        // Where the last title and the open record start, npos for none (optionals here made GCC warn
        // of a read before a write that cannot happen).
        constexpr std::size_t kNone = std::string_view::npos;
        std::size_t title = kNone, open = kNone, previousEnd = 0;
        forEachLine(bytes, [&](const Line& line) {
            // Ten characters are enough, "##ATOMLIST" being the longest label looked for, and they
            // spare converting long data lines.
            const std::string head = upper(line.text.substr(0, 10));
            if (head.starts_with("##TITLE")) title = line.offset;
            // An atom table is what makes a block a structure. It opens at the latest title, or,
            // without one, right after the previous structure's end; further atom tables before
            // the end line belong to the same structure.
            if (head.starts_with("##ATOMLIST") && open == kNone) open = title != kNone ? title : previousEnd;
            if (open != kNone && isJcampEnd(head)) {
                ranges.push_back({open, line.next - open, true});
                previousEnd = line.next;
                open = kNone;
                title = kNone;
            }
            return true;
        });
        // A block without its end line still counts and runs to the end of the file.
        if (open != kNone) ranges.push_back({open, bytes.size() - open, false});
    } else if (!bytes.empty()) {
        ranges.push_back({0, bytes.size(), false});
    }
    return ranges;
}

std::size_t linesIn(std::string_view bytes) {
    std::size_t lines = 0;
    // The comma operator counts the line and then yields true, which keeps forEachLine going.
    forEachLine(bytes, [&](const Line&) { return ++lines, true; });
    return lines;
}

bool endsWithLineBreak(std::string_view text) { return !text.empty() && (text.back() == '\n' || text.back() == '\r'); }

}  // namespace

std::vector<StructureFileIndex::Range> FindStructureRanges(std::string_view Bytes, std::string_view FormatName) {
    return structureRanges(Bytes, FormatName);
}

bool ReadStructureText(std::string_view FormatName, std::string_view Text, TSimpleMolecule& Molecule,
                       core::TStringList* HeaderList) {
    // What is left in the last error after a read is this read's: its refusal, or what it dropped or changed.
    Molecule.SetLastError({});
    // The header list reaches only the molfile and JCAMP-CS readers; for the other formats it
    // stays as the caller passed it.
    if (FormatName == kMolfileFormat) return ReadMolfile(Molecule, Text, HeaderList);
    if (FormatName == kJcampFormat) return ReadJcampCS(Molecule, Text, HeaderList);
    if (FormatName == kHinFormat) return ReadHin(Molecule, Text);
    if (FormatName == kSmdFormat) return ReadSmd(Molecule, Text);
    if (FormatName == kQueryStructureFormat) return ReadQueryStructure(Molecule, Text);
    return false;
}

std::string WriteStructureText(std::string_view FormatName, TSimpleMolecule& Molecule, core::TStringList* HeaderList) {
    std::string text;
    if (FormatName == kMolfileFormat) WriteMolfileV2000(Molecule, HeaderList, false, text);
    else if (FormatName == kJcampFormat) WriteJcampCS(Molecule, HeaderList, false, text);
    else if (FormatName == kHinFormat) WriteHin(Molecule, false, text);
    else if (FormatName == kSmdFormat) WriteSmd(Molecule, false, text);
    else if (FormatName == kQueryStructureFormat) WriteQueryStructure(Molecule, text);
    return text;
}

// The last dot decides, so "a.b.sdf" is read as "sdf" and a name ending in a dot has no format.
// Built-in extensions are tested before the listed ones, so a library that lists "mol" does not
// take that type over.
std::string FormatNameOfFile(const std::filesystem::path& FileName, std::span<const ListedFormat> Listed) {
    const std::string name = FileName.filename().string();
    const std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
    core::TrimBlanks(extension);
    if (extension.empty()) return {};
    extension = upper(extension);
    if (extension == upper(core::TemplateFileExtension())) return core::TemplateFileTypeName();
    if (extension == "MOL" || extension == "SDF") return std::string(kMolfileFormat);
    if (extension == "CS" || extension == "JDX") return std::string(kJcampFormat);
    if (extension == "HIN") return std::string(kHinFormat);
    if (extension == "SMD") return std::string(kSmdFormat);
    if (extension == "QST") return std::string(kQueryStructureFormat);
    for (const ListedFormat& format : Listed)
        for (const std::string& listed : format.extensions)
            if (upper(listed) == extension) return format.name;
    return {};
}

// The file is scanned once and its bytes are dropped; only the ranges stay. They describe the file
// as it was at this moment, so an index has to be built anew after the file is saved.
StructureFileIndex::StructureFileIndex(const std::filesystem::path& FileName, std::string_view FormatName) : file_(FileName) {
    const std::string bytes = platform::readWholeTextFile(FileName);
    size_ = bytes.size();
    ranges_ = structureRanges(bytes, FormatName);
}

std::string StructureFileIndex::text(int n) const {
    const Range& r = range(n);
    // Opened in binary because offset and length count bytes, while text mode on Windows would
    // fold CR LF into one character. A file that has become too short for the range ends in the
    // exception below.
    std::ifstream in(file_, std::ios::binary);
    std::string bytes(r.length, '\0');
    if (!in.seekg(static_cast<std::streamoff>(r.offset)) || !in.read(bytes.data(), static_cast<std::streamsize>(r.length)))
        throw platform::EInOutError("Cannot read \"" + file_.string() + "\"");
    return bytes;
}

int FindStructureInFile(const std::filesystem::path& FileName, std::string_view FormatName, int N) {
    if (FormatName != kMolfileFormat && FormatName != kJcampFormat) return 0;
    // The first SD record starts at the file's first byte, so no reading is needed. The first
    // JCAMP-CS structure is looked up like the others, since other lines may come before its
    // title.
    if (FormatName == kMolfileFormat && N < 2) return 0;
    try {
        const std::string bytes = platform::readWholeTextFile(FileName);
        const std::vector<StructureFileIndex::Range> ranges = structureRanges(bytes, FormatName);
        // A range starts at the beginning of a line, so counting the lines of the bytes before it
        // gives whole lines: after a first record of 30 lines, structure 2 gives 30.
        if (N >= 1 && static_cast<std::size_t>(N) <= ranges.size())
            return static_cast<int>(linesIn(std::string_view(bytes).substr(0, ranges[N - 1].offset)));
        // The place after the last record of an SD file: a structure may be added there.
        if (FormatName == kMolfileFormat && static_cast<std::size_t>(N) == ranges.size() + 1 &&
            (ranges.empty() || ranges.back().endsRecord))
            return static_cast<int>(linesIn(bytes));
        return -1;
    } catch (const platform::EInOutError&) {
        return -1;
    }
}

bool LoadStructureNumber(const StructureFileIndex& Index, std::string_view FormatName, int N, TSimpleMolecule& Molecule,
                         core::TStringList* HeaderList) {
    // Tested before the read because range() answers a number outside the index with
    // std::out_of_range, which the handler below does not catch.
    if (N < 1 || N > Index.count()) return false;
    try {
        return ReadStructureText(FormatName, Index.text(N), Molecule, HeaderList);
    } catch (const platform::EInOutError&) {
        return false;
    }
}

bool LoadStructureNumber(const std::filesystem::path& FileName, std::string_view FormatName, int N, TSimpleMolecule& Molecule,
                         core::TStringList* HeaderList) {
    if (FileName.empty() || FormatName.empty()) return false;
    if (FormatName != kMolfileFormat && FormatName != kJcampFormat && FormatName != kHinFormat && FormatName != kSmdFormat)
        return false;
    try {
        // The temporary index lives until the call returns. A caller stepping through many
        // structures should keep one index and use the other overload, as this one scans the whole
        // file each time.
        return LoadStructureNumber(StructureFileIndex(FileName, FormatName), FormatName, N, Molecule, HeaderList);
    } catch (const platform::EInOutError&) {
        return false;
    }
}

void IdentifyStructureFile(const std::filesystem::path& FileName, std::span<const ListedFormat> Listed, int& Count,
                           std::string& FormatName) {
    Count = 0;
    FormatName.clear();
    if (FileName.empty()) return;
    const std::string bytes = platform::readWholeTextFile(FileName);
    if (bytes.size() > kLargestFileTriedWhole) {
        // The first marker line settles the type and stops the pass, since the callback returns
        // false once a name is set.
        forEachLine(bytes, [&](const Line& line) {
            const std::string head = upper(line.text.substr(0, 10));
            if (head.starts_with(kRecordEnd)) FormatName = kMolfileFormat;
            if (head.starts_with("##ATOMLIST")) FormatName = kJcampFormat;
            return FormatName.empty();
        });
    } else {
        TSimpleMolecule scratch;
        // The first reader that accepts the text gives the type, so reordering these tests could
        // change the answer for a text that two readers accept.
        if (ReadHin(scratch, bytes)) FormatName = kHinFormat;
        else if (ReadMolfile(scratch, bytes, nullptr)) FormatName = kMolfileFormat;
        else if (ReadSmd(scratch, bytes)) FormatName = kSmdFormat;
        else if (ReadJcampCS(scratch, bytes, nullptr)) FormatName = kJcampFormat;
    }
    if (FormatName.empty()) {
        // Reached when no reader or marker settled the type. Count stays 0 on this path.
        FormatName = FormatNameOfFile(FileName, Listed);
        return;
    }
    if (FormatName != kMolfileFormat && FormatName != kJcampFormat) return;
    forEachLine(bytes, [&](const Line& line) {
        // Blanks before a marker are skipped here; for a line of blanks only, std::min turns npos
        // into the line's size and the text is empty. A lone molfile without "$$$$" is named as a
        // molfile with Count 0.
        const std::string_view text = line.text.substr(std::min(line.text.find_first_not_of(" \t"), line.text.size()));
        if (FormatName == kMolfileFormat ? text.starts_with(kRecordEnd) : upper(text.substr(0, 10)).starts_with("##ATOMLIST"))
            ++Count;
        return true;
    });
}

bool SaveStructureToFile(TSimpleMolecule& Molecule, const std::filesystem::path& FileName, std::string_view FormatName,
                         core::TStringList* HeaderList, int N) {
    if (FileName.empty() || FormatName.empty()) return false;
    if (FormatName == kHinFormat || FormatName == kSmdFormat) {
        const std::string record = WriteStructureText(FormatName, Molecule, nullptr);
        if (record.empty()) return false;
        platform::writeFileAtomically(FileName, std::as_bytes(std::span(record)));
        return true;
    }
    if (FormatName != kMolfileFormat && FormatName != kJcampFormat) return false;
    const bool molfile = FormatName == kMolfileFormat;
    // The text is made before the file is read or written, so a molecule the writer refuses leaves
    // the file alone.
    const std::string record = WriteStructureText(FormatName, Molecule, HeaderList);
    if (record.empty()) return false;

    const std::string bytes = platform::readWholeTextFile(FileName);
    const std::vector<StructureFileIndex::Range> ranges = structureRanges(bytes, FormatName);
    std::string out;
    // With N = 2 in a file of three records, the result is record 1 as it was, the new text, its
    // "$$$$" line, and record 3 as it was.
    if (N >= 1 && static_cast<std::size_t>(N) <= ranges.size()) {
        const StructureFileIndex::Range& r = ranges[N - 1];
        out.append(bytes, 0, r.offset);
        out += record;
        // The range being replaced included the "$$$$" line, so it has to be put back, or this
        // record would run into the next one. A last record that had none gets none.
        if (molfile && r.endsRecord) out += std::string(kRecordEnd) + std::string(kLineBreak);
        out.append(bytes, r.offset + r.length);
    } else {
        // Adding at the end, for an N past the last structure and also for one below 1. The break
        // that may be added first makes what follows start its own line, as a "$$$$" counts only
        // there.
        out = bytes;
        if (!out.empty() && !endsWithLineBreak(out)) out += kLineBreak;
        // A molfile that gains a second record becomes an SD file: every record ends with "$$$$".
        if (molfile && !ranges.empty() && !ranges.back().endsRecord) out += std::string(kRecordEnd) + std::string(kLineBreak);
        out += record;
        if (molfile) out += std::string(kRecordEnd) + std::string(kLineBreak);
    }
    platform::writeFileAtomically(FileName, std::as_bytes(std::span(out)));
    return true;
}

// The result is null in every case, so a caller must not use it untested.
std::unique_ptr<platform::Metafile> GetStructureWmfHandle(TSimpleMolecule& Molecule) {
    geometry::TEditedMolecule indices;
    indices.CalculateAllIndeces(Molecule);
    return nullptr;
}

}  // namespace exchange
