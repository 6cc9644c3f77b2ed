#pragma once
// The formula-index file (*.urb): a read-only index of compounds arranged by molecular formula, with
// the structures, names, literature references, subject terms and reactions of every compound.
//
// The file is mapped into memory (platform::MappedFile), not read: a query pays for the pages it
// touches. Opening reads the header, the counts of the tables and the formula enumerator; every
// other table is walked and checked (each count, offset and id against the file and the other
// tables) the first time it is used, so that a query from a fresh process pays only for the tables
// it needs. A table that breaks a check is refused, each time it is used, with the message for a
// damaged index, before anything reads outside it; tables() checks them all at once. Rows and
// texts (names, keys, labels) stay where they lie in the file and are decoded when asked for. The
// four large data sections (structures, bibliography, reactions, term comments) are decoded entry
// by entry on demand.
//
// Ids, as the rest of the program uses them:
//   structure id      1-based number of a structure record (file order)
//   reference id      1-based number of a reference label (file order)
//   term row          1-based number of a row of the term table
//   formula number    1-based number of a formula entry (file order)
//   formula index     0-based position in the formula enumerator (the display order of formulas)
//   term index        0-based position in the term list
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/reaction_data.h"
#include "core/molecule.h"
#include "platform/errors.h"
#include "platform/mapped_file.h"
#include "platform/stream.h"

namespace app {

inline constexpr std::uint32_t kUrbMagic = 0x862C994E;
// The one data version this program reads; 7 and below are too old, above 8 too new.
inline constexpr std::int32_t kUrbDataVersion = 8;
inline constexpr std::size_t kReferenceLabelSize = 13;
inline constexpr std::size_t kStructureRecordSize = 63;
inline constexpr std::size_t kTermRowSize = 12;
inline constexpr std::size_t kStructureSpareSize = 20;

// The loader's refusal: what() is the system's message, as the user sees it, and names no file;
// file() is the index as it was opened; place() says what was wrong and where ("structure 5:
// molecule record unreadable (field -3)"), and detail() is the file and the place, for tests and
// for whoever examines a broken file.
struct UrbFileError : platform::EInOutError {
    UrbFileError(const std::string& message, std::string file, std::string place);
    const std::string& file() const { return file_; }
    const std::string& place() const { return place_; }
    const std::string& detail() const { return detail_; }

private:
    std::string file_;
    std::string place_;
    std::string detail_;
};

// The messages of the loader (from the string table).
std::string urbDamagedMessage();                     // not a formula index, or a damaged one
std::string urbTooOldMessage();                      // data version 7 or below
std::string urbTooNewMessage(std::int32_t version);  // above 8: names the file's version and 8

// Little-endian numbers where a table holds them, whatever the host. Written out byte by byte, a
// shape the compiler reads as one load: the searches read millions of them.
inline std::int32_t urbInt32At(const std::byte* at) {
    const std::uint32_t value = std::to_integer<std::uint32_t>(at[0]) | (std::to_integer<std::uint32_t>(at[1]) << 8) |
                                (std::to_integer<std::uint32_t>(at[2]) << 16) | (std::to_integer<std::uint32_t>(at[3]) << 24);
    return static_cast<std::int32_t>(value);
}

// One structure record. In the file: 27 key characters, 20 spare bytes, i32 formula number, i32
// stored integer, i32 end offset (relative to the structure section, just past this structure's
// entry), i32 flag (1: ordinary structure; anything else: glossary-only).
// The key is kept apart, in UrbTables::fstructureKeys.
struct UrbStructureRecord {
    std::array<std::byte, kStructureSpareSize> spare{};  // stored, never interpreted
    std::int32_t formulaNumber = 0;
    std::int32_t stored = 0;  // stored, never interpreted
    std::int32_t endOffset = 0;
    std::int32_t nonGlossaryFlag = 1;

    bool isNonGlossary() const { return nonGlossaryFlag == 1; }

    static constexpr std::size_t kSize = kStructureRecordSize;
    static std::int32_t formulaNumberIn(const std::byte* row) { return urbInt32At(row + 47); }
    static UrbStructureRecord decode(const std::byte* row) {
        UrbStructureRecord record;
        std::copy_n(row + 27, kStructureSpareSize, record.spare.begin());
        record.formulaNumber = formulaNumberIn(row);
        record.stored = urbInt32At(row + 51);
        record.endOffset = urbInt32At(row + 55);
        record.nonGlossaryFlag = urbInt32At(row + 59);
        return record;
    }
};

// One term row: ties a structure to a reference, with a subject term or (negative term index)
// without one. The term rows are the only link between structures and references.
struct UrbTermRow {
    std::int32_t structureId = 0;
    std::int32_t referenceId = 0;
    std::int32_t termIndex = -1;

    static constexpr std::size_t kSize = kTermRowSize;
    static UrbTermRow decode(const std::byte* row) { return {urbInt32At(row), urbInt32At(row + 4), urbInt32At(row + 8)}; }
};

// An entry of a list of numbers (i32 each).
struct UrbInt32 {
    static constexpr std::size_t kSize = 4;
    static std::int32_t decode(const std::byte* at) { return urbInt32At(at); }
};

// The rows of a table of fixed-size rows where the file holds them, each decoded when asked for: a
// query from a fresh process reads few of the millions of bytes they take, and copying them out
// was most of the opening. The rows keep the file's bytes alive.
template <class Layout> class UrbRows {
public:
    using Row = decltype(Layout::decode(nullptr));
    UrbRows() = default;
    // count rows from offset (checked by the caller).
    UrbRows(std::shared_ptr<const platform::MappedFile> file, std::size_t offset, std::size_t count)
        : file_(std::move(file)), rows_(file_->bytes().data() + offset), count_(count) {}
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Row operator[](std::size_t k) const { return Layout::decode(rowBytes(k)); }
    const std::byte* rowBytes(std::size_t k) const { return rows_ + k * Layout::kSize; }
    Row back() const { return (*this)[count_ - 1]; }

    // The rows in order, each decoded as it is reached.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Row;
        Iterator() = default;
        Iterator(const UrbRows* rows, std::size_t k) : rows_(rows), k_(k) {}
        Row operator*() const { return (*rows_)[k_]; }
        Iterator& operator++() {
            ++k_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++k_;
            return was;
        }
        bool operator==(const Iterator& other) const { return k_ == other.k_; }
        difference_type operator-(const Iterator& other) const {
            return static_cast<difference_type>(k_) - static_cast<difference_type>(other.k_);
        }

    private:
        const UrbRows* rows_ = nullptr;
        std::size_t k_ = 0;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, count_}; }

    // The rows a copy of the file holds at a time: some 64 KiB.
    static constexpr std::size_t kRowsPerCopy = std::max<std::size_t>(1, (std::size_t{64} << 10) / Layout::kSize);
    // Copies the rows [first, first + n) (inside the table) into into, from the file rather than
    // from the mapping (platform::MappedFile::copy).
    void copy(std::size_t first, std::size_t n, std::byte* into) const {
        file_->copy(static_cast<std::size_t>(rows_ - file_->bytes().data()) + first * Layout::kSize, n * Layout::kSize, into);
    }
    // visit(k, bytes of row k) for every row in order, the rows copied out of the file kRowsPerCopy
    // at a time into one buffer rather than read where they are mapped: a walk of every row of a
    // table of megabytes pays a system call for each copy instead of a page fault every few pages,
    // and on a virtual machine a fault costs tens of microseconds.
    template <class Visit> void forEachCopied(Visit visit) const {
        std::vector<std::byte> buffer(std::min(count_, kRowsPerCopy) * Layout::kSize);
        for (std::size_t first = 0; first < count_; first += kRowsPerCopy) {
            const std::size_t n = std::min(kRowsPerCopy, count_ - first);
            copy(first, n, buffer.data());
            for (std::size_t k = 0; k < n; ++k) visit(first + k, buffer.data() + k * Layout::kSize);
        }
    }

private:
    std::shared_ptr<const platform::MappedFile> file_;
    const std::byte* rows_ = nullptr;
    std::size_t count_ = 0;
};

// A formula entry: the formula as the tree shows it, and an integer stored with it.
struct UrbFormulaEntry {
    std::string text;
    std::int32_t stored = 0;  // never interpreted
};

// A term of the term list, split at its first digit: "A12" is code "A", number 12; a term without
// a digit, or whose rest is no decimal integer, keeps its whole text as code with number 0.
struct UrbTerm {
    std::string code;
    std::int32_t number = 0;
};

// The texts of one table where the file holds them (Windows-1251), converted to UTF-8 when asked
// for: an index holds hundreds of thousands of them, and copying each was most of the opening.
// The texts keep the file's bytes alive.
class UrbTexts {
public:
    UrbTexts() = default;
    // count texts of width bytes, one every stride bytes from offset (checked by the caller).
    UrbTexts(std::shared_ptr<const platform::MappedFile> file, std::size_t offset, std::size_t count, std::size_t width,
             std::size_t stride);
    // count texts from offset that each follow a length of lengthBytes bytes (1 or 2) and are
    // followed by trailing bytes (checked by the caller).
    UrbTexts(std::shared_ptr<const platform::MappedFile> file, std::size_t offset, std::size_t count, std::size_t lengthBytes,
             std::size_t trailing, bool counted);
    std::size_t size() const { return count_; }
    std::string operator[](std::size_t k) const;  // UTF-8
    // Text k as stored. Counted texts are found through the place of every text, made on the first
    // call (a search that reads them all walks them instead).
    std::string_view stored(std::size_t k) const;
    // What a walk calls when the texts of a copy have all been visited, if it is told nothing else.
    struct NothingAtEndOfCopy {
        void operator()() const {}
    };
    // visit(k, text as stored) for every text in order, copied out of the file in runs of some
    // 64 KiB (as UrbRows::forEachCopied copies its rows); endOfCopy() once the texts of a copy have
    // been visited. A text lives until the end of its copy.
    template <class Visit, class EndOfCopy = NothingAtEndOfCopy> void forEachStored(Visit visit, EndOfCopy endOfCopy = {}) const {
        if (count_ == 0) return;
        if (counted_) {
            walkCopied(*file_, offset_, count_, lengthBytes_, trailing_, visit, endOfCopy);
            return;
        }
        const std::size_t perCopy = std::max<std::size_t>(1, (std::size_t{64} << 10) / stride_);
        std::vector<char> buffer((std::min(count_, perCopy) - 1) * stride_ + width_);
        for (std::size_t first = 0; first < count_; first += perCopy) {
            const std::size_t n = std::min(perCopy, count_ - first);
            file_->copy(offset_ + first * stride_, (n - 1) * stride_ + width_, reinterpret_cast<std::byte*>(buffer.data()));
            for (std::size_t k = 0; k < n; ++k) visit(first + k, std::string_view(buffer.data() + k * stride_, width_));
            endOfCopy();
        }
    }

    // Walks count texts from offset of file that each follow a length of lengthBytes bytes (1 or 2)
    // and are followed by trailing bytes, calling visit(k, text) for each, the texts copied out of
    // the file some 64 KiB at a time (platform::MappedFile::copy) rather than read where they are
    // mapped, and endOfCopy() after the texts of each copy. Returns the offset past the last, or
    // nullopt, some texts visited, where a text would run past the end of the file.
    template <class Visit, class EndOfCopy = NothingAtEndOfCopy>
    static std::optional<std::size_t> walkCopied(const platform::MappedFile& file, std::size_t offset, std::size_t count,
                                                 std::size_t lengthBytes, std::size_t trailing, Visit visit,
                                                 EndOfCopy endOfCopy = {}) {
        const std::size_t size = file.bytes().size();
        std::vector<char> buffer(std::size_t{64} << 10);
        std::size_t at = offset, k = 0;
        while (k < count) {
            const std::size_t copied = std::min(buffer.size(), size - std::min(at, size));
            file.copy(std::min(at, size), copied, reinterpret_cast<std::byte*>(buffer.data()));
            std::size_t p = 0, length = 0;
            for (; k < count; ++k) {
                if (copied - p < lengthBytes) break;
                const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data() + p);
                length = lengthBytes == 1 ? std::size_t{bytes[0]} : std::size_t{bytes[0]} | (std::size_t{bytes[1]} << 8);
                if (copied - p - lengthBytes < length + trailing) break;
                visit(k, std::string_view(buffer.data() + p + lengthBytes, length));
                p += lengthBytes + length + trailing;
            }
            if (p > 0) endOfCopy();
            if (k == count) return at + p;
            if (p == 0) {
                // A text that the buffer cannot hold is copied alone; one past the end of the file ends the walk.
                if (copied < buffer.size()) return std::nullopt;
                buffer.resize(lengthBytes + length + trailing);
            }
            at += p;
        }
        return at;
    }

private:
    std::string_view textAt(const char* bytes, std::size_t at) const {
        if (!counted_) return {bytes + at, width_};
        const auto* length = reinterpret_cast<const unsigned char*>(bytes + at);
        return {bytes + at + lengthBytes_,
                lengthBytes_ == 1 ? std::size_t{length[0]} : std::size_t{length[0]} | (std::size_t{length[1]} << 8)};
    }
    struct Starts {
        std::once_flag made;
        std::vector<std::size_t> at;  // of each text's length
    };

    std::shared_ptr<const platform::MappedFile> file_;
    std::size_t offset_ = 0, count_ = 0, width_ = 0, stride_ = 0;
    bool counted_ = false;
    std::size_t lengthBytes_ = 2, trailing_ = 0;
    std::shared_ptr<Starts> starts_;  // counted texts only
};

// The tables of an index, as UrbFile::tables() gives them: every one walked and every id in them
// checked. The tables of numbers and texts stay where the file holds them.
struct UrbTables {
    std::int32_t fDataVersion = 0;
    std::int32_t fstrOffset = 0;
    std::int32_t frefOffset = 0;
    std::int32_t fReacOffset = 0;
    std::int32_t fCommentOffset = 0;          // 0 when the file has no comment section
    UrbTexts freferats;                       // [r - 1]: label of reference id r, 13 characters
    UrbRows<UrbStructureRecord> fstructures;  // [n - 1]: structure id n
    UrbTexts fstructureKeys;                  // [n - 1]: InChIKey of structure id n, 27 characters as stored
    UrbRows<UrbTermRow> ftermRefStr;          // [t - 1]: term row t
    UrbTexts fformulaList;                    // [k]: text of formula number k + 1, its stored integer after it
    UrbTexts fstrNamesList;                   // [k]: name of structure id k + 1
    std::vector<UrbTerm> fTermsList;          // [i]: term index i
    UrbRows<UrbInt32> fformulaEnumerator;     // [formula index]: formula number
    UrbRows<UrbInt32> fbiblAddresses;         // [k]: bibliography entry of reference k + 2
    UrbRows<UrbInt32> fReacAddresses;         // [k]: reaction entry of reference k + 2
    std::vector<std::int32_t> fTermNumber;    // term row (1-based) of each comment, ascending
    std::vector<std::int32_t> fTermShift;     // offset of that comment's length byte
};

// A bibliography entry: the description, and the identifier of the reference in the institute's
// catalogue (what follows the first "|"; empty without one).
struct UrbBibliography {
    std::string description;
    std::string catalogueId;
};

// The reactions of one reference: the participant list (reactants positive, products negative;
// a new reaction starts where a positive id follows a negative one) and one record per reaction.
// Every id of the list names a stored structure (checked when read).
struct UrbReactionEntry {
    std::vector<std::int32_t> participants;
    std::vector<std::unique_ptr<TReactionData>> records;
};

// The structure entries of an index in memory, for the fragment search: it decodes its candidates
// here, from several threads at once, where the mapped file holds them.
class UrbStructureEntries {
public:
    // section: the structure section within file's bytes.
    UrbStructureEntries(std::shared_ptr<const platform::MappedFile> file, std::span<const std::byte> section,
                        const UrbRows<UrbStructureRecord>& records, std::string source);

    std::int32_t count() const { return static_cast<std::int32_t>(records_.size()); }
    // The molecule record of the structure into molecule, atoms and bonds as UrbFile::readStructure
    // reads them (no connection table, no formula), and damage refused as there (the display
    // name's length is checked, the name is not read). Const: threads may share one.
    void readMolecule(std::int32_t structureId, core::TSimpleMolecule& molecule) const;
    // The molecules of the structures ids (ascending, as a search takes its candidates), one after
    // another into molecule as readMolecule reads them, each handed to use with its id. The entries
    // are copied out of the file into buffer in runs of neighbours (platform::MappedFile::copy), not
    // read where they are mapped: a search reads a few scattered entries of most pages.
    void readMolecules(std::span<const std::int32_t> ids, core::TSimpleMolecule& molecule, std::vector<std::byte>& buffer,
                       const std::function<void(std::int32_t)>& use) const;

    // The identifiers of the record (InChIKey, weight, five screen words) as UrbFile::readIdentifiers
    // reads them.
    core::TSimpleMolecule::TRecordIdentifiers readIdentifiers(std::int32_t structureId) const;

private:
    std::span<const std::byte> entry(std::int32_t structureId) const;
    void readMoleculeFrom(std::span<const std::byte> entry, std::int32_t structureId, core::TSimpleMolecule& molecule) const;
    std::shared_ptr<const platform::MappedFile> file_;
    std::span<const std::byte> section_;  // the structure section, from its start to the last entry's end
    const UrbRows<UrbStructureRecord>& records_;
    std::string source_;
};

class UrbFile {
public:
    // Maps the file read-only and reads its header and table counts. UrbFileError for a file that
    // is not a formula index, whose counts or formula enumerator are damaged, or that has a version
    // other than 8; EInOutError naming the file when it cannot be opened.
    explicit UrbFile(const std::filesystem::path& fileName);
    // The same over the bytes of any stream, read whole (tests, fuzzing); source names it in details.
    UrbFile(std::unique_ptr<platform::Stream> stream, std::string source);
    UrbFile(std::shared_ptr<const platform::MappedFile> bytes, std::string source);
    ~UrbFile();
    UrbFile(const UrbFile&) = delete;
    UrbFile& operator=(const UrbFile&) = delete;

    // Every table, each walked and checked now if it was not yet: UrbFileError when one is damaged.
    // For callers that want the whole index checked at once (tests, fuzzing); a search asks for the
    // tables it uses below.
    const UrbTables& tables() const;
    std::int32_t dataVersion() const { return tables_.fDataVersion; }
    std::int32_t structureCount() const { return static_cast<std::int32_t>(tables_.fstructures.size()); }
    std::int32_t referenceCount() const { return static_cast<std::int32_t>(tables_.freferats.size()); }
    std::int32_t termRowCount() const { return static_cast<std::int32_t>(tables_.ftermRefStr.size()); }
    std::int32_t formulaCount() const { return static_cast<std::int32_t>(formulaCount_); }
    std::int32_t termCount() const { return static_cast<std::int32_t>(terms().size()); }

    // The tables a search walks whole, each checked on its first use (UrbFileError when damaged).
    const UrbRows<UrbInt32>& formulaEnumerator() const { return tables_.fformulaEnumerator; }  // checked on opening
    const UrbTexts& formulaTexts() const;
    const UrbTexts& structureNames() const;
    const std::vector<UrbTerm>& terms() const;
    const UrbRows<UrbTermRow>& termRows() const;
    const UrbTexts& structureKeys() const { return tables_.fstructureKeys; }  // in the structure rows: nothing to check
    // visit(k, text as stored) for every formula text (of formula number k + 1), or every structure
    // name (of structure id k + 1), in order, where the file holds them. The first walk of the
    // table checks it on the way, so that a search that reads every text walks them once; when the
    // walk meets damage it raises, some texts visited.
    template <class Visit> void forEachFormulaText(Visit visit) const {
        if (lazy_.formulasWalked.load(std::memory_order_acquire)) tables_.fformulaList.forEachStored(visit);
        else walkFormulaTexts(visit);
    }
    // endOfCopy() is called whenever the names copied out of the file so far have all been visited
    // (UrbTexts::forEachStored): until then the names visited stay where they were.
    template <class Visit, class EndOfCopy = UrbTexts::NothingAtEndOfCopy>
    void forEachStructureName(Visit visit, EndOfCopy endOfCopy = {}) const {
        if (lazy_.namesWalked.load(std::memory_order_acquire)) tables_.fstrNamesList.forEachStored(visit, endOfCopy);
        else walkStructureNames(visit, endOfCopy);
    }

    // Table rows by id; EListError "List index out of bounds (%d)" for an id outside its table.
    // The rows of structure() are as stored: formulaNumber() is the checked formula number.
    UrbStructureRecord structure(std::int32_t structureId) const;
    // Inline: a formula search asks it of every structure.
    std::int32_t formulaNumber(std::int32_t structureId) const {
        const auto k = static_cast<std::size_t>(static_cast<std::int64_t>(structureId) - 1);  // id 0 and below: past every table
        if (k < tables_.fstructures.size()) {
            const std::int32_t number = UrbStructureRecord::formulaNumberIn(tables_.fstructures.rowBytes(k));
            if (number >= 1 && static_cast<std::size_t>(number) <= formulaCount_) return number;
        }
        refuseFormulaNumber(structureId);
    }
    // visit(structure id, formula number) for every structure in order, each number checked as
    // formulaNumber() checks it, the rows copied out of the file (UrbRows::forEachCopied): a walk of
    // every structure that does not fault in the megabytes of rows where they are mapped.
    template <class Visit> void forEachFormulaNumber(Visit visit) const {
        tables_.fstructures.forEachCopied([&](std::size_t k, const std::byte* row) {
            const auto id = static_cast<std::int32_t>(k + 1);
            const std::int32_t number = UrbStructureRecord::formulaNumberIn(row);
            if (number < 1 || static_cast<std::size_t>(number) > formulaCount_) refuseFormulaNumber(id);
            visit(id, number);
        });
    }
    // visit(k, formula number of structureIds[k]) for each of the structures ids (in any order,
    // best ascending), each number checked as formulaNumber() checks it, the rows copied out of the
    // file in runs of neighbours. EListError for an id outside the table.
    void forEachFormulaNumberOf(std::span<const std::int32_t> structureIds,
                                const std::function<void(std::size_t, std::int32_t)>& visit) const;
    // The numbers forEachFormulaNumberOf visits, in the order of the ids.
    std::vector<std::int32_t> formulaNumbers(std::span<const std::int32_t> structureIds) const;
    UrbTermRow termRow(std::int32_t row) const;
    std::string inChIKey(std::int32_t structureId) const;             // 27 characters
    std::string_view storedInChIKey(std::int32_t structureId) const;  // the same, as stored (Windows-1251)
    std::string referenceLabel(std::int32_t referenceId) const;       // 13 characters
    UrbFormulaEntry formula(std::int32_t formulaNumber) const;
    std::string_view storedFormula(std::int32_t formulaNumber) const;  // the text as stored (Windows-1251)
    std::string structureName(std::int32_t structureId) const;         // from the names table
    const UrbTerm& term(std::int32_t termIndex) const;

    // ---- lazy reads from the mapped file; data that breaks its entry raises UrbFileError ----

    // Structure entry: the molecule (versioned record, with connection table and formula) into the
    // caller's molecule of whatever kind, and the display name ("systematic|trivial"), which also
    // becomes the molecule's title. The record is read from the bytes of its entry only: a record that
    // would run past its entry is damage.
    void readStructure(std::int32_t structureId, core::TSimpleMolecule& molecule, std::string* displayName = nullptr);
    // The display name alone (the molecule record is skimmed, not built).
    std::string readDisplayName(std::int32_t structureId);
    // The identifiers of the stored record (InChIKey, weight, five screen words) without building the
    // molecule: what the fragment search tests before it reads a molecule.
    core::TSimpleMolecule::TRecordIdentifiers readIdentifiers(std::int32_t structureId);
    // The raw bytes of the structure entry (record and display name).
    std::vector<std::byte> structureEntryBytes(std::int32_t structureId);
    // Every structure entry, where the file holds them.
    const UrbStructureEntries& structureEntries() const;
    // Maps and reads the pages of the structure rows (touched) and section now
    // (platform::MappedFile::readAhead): for a thread that prepares the first fragment search
    // while the program waits for its user, and ends early once stop is asked.
    void prefetchStructureEntries(std::stop_token stop) const;

    UrbBibliography readBibliography(std::int32_t referenceId);
    // The participant list and reaction records of the reference (no caching here).
    UrbReactionEntry readReactions(std::int32_t referenceId);
    // The comment of a term row, or an empty text when it has none.
    std::string getTermComment(std::int32_t row);

    const std::string& source() const { return source_; }

private:
    void load();
    [[noreturn]] void damaged(const std::string& detail) const;
    // EListError for an id outside the structures, else the damage of a formula number outside the list.
    [[noreturn]] void refuseFormulaNumber(std::int32_t structureId) const;
    std::pair<std::uint64_t, std::uint64_t> structureEntryRange(std::int32_t structureId) const;
    // The file's bytes from offset (checked by the loader) to its end.
    platform::SpanStream from(std::uint64_t offset) const;
    // The offset of the entry of a reference in its section, checked against the file.
    std::int64_t entryOffset(std::int32_t section, const UrbRows<UrbInt32>& addresses, std::int32_t referenceId,
                             std::int64_t smallestEntry, const char* name) const;
    // The comments of the term rows (UrbTables::fTermNumber, fTermShift), checked on first use.
    void indexComments() const;
    // The checking walks of the formula texts and the names, each text visited when visit is given.
    using TextVisit = std::function<void(std::size_t, std::string_view)>;
    void walkFormulaTexts(const TextVisit& visit) const;
    void walkStructureNames(const TextVisit& visit, const std::function<void()>& endOfCopy = {}) const;

    std::shared_ptr<const platform::MappedFile> bytes_;
    std::string source_;
    // Filled on opening, and then table by table on first use (under lazy_).
    mutable UrbTables tables_;
    std::size_t formulaCount_ = 0;
    std::size_t formulasAt_ = 0;  // the first formula text
    // Each table made once; a table refused as damaged is tried, and refused, again on its next use.
    // The search threads of an engine may be the first to ask. The texts are walked outside their
    // flags (a visitor may ask the file for anything) and their places kept under them, by the
    // first walk to end.
    struct Lazy {
        std::once_flag formulas, names, terms, termRows, entries, comments, all;
        std::atomic<bool> formulasWalked{false}, namesWalked{false};
        std::size_t namesAt = 0;  // the count of the names, where the formula texts end
        std::size_t termsAt = 0;  // the count of the terms, where the names end
    };
    mutable Lazy lazy_;
    mutable std::unique_ptr<UrbStructureEntries> structureEntries_;
};

// The reaction cache of the engine: the reactions of one reference at a time, kept until another
// reference is asked for. The participant list and the records of the reference last asked for.
class UrbReactionCache {
public:
    // The reactions of referenceId, read from the file when another reference (or none) is cached.
    // A read that fails leaves the cache empty.
    const UrbReactionEntry& reactions(UrbFile& file, std::int32_t referenceId);
    std::int32_t referenceId() const { return fTemporaryReferatID; }
    void clear();

    // Copies into rr the record of occurrence k (0-based) of structure s among the participants of
    // reference r, when there is one. rr is emptied first (ZeroData) whatever follows, so a missing
    // record never leaves the data of the reaction shown before. False when there is no such record.
    bool copyReactionRecord(UrbFile& file, std::int32_t r, std::int32_t s, std::int32_t k, TReactionData& rr);

private:
    std::int32_t fTemporaryReferatID = 0;
    UrbReactionEntry entry_;
};

// Occurrence k (0-based) of structure s (as s or -s) in a participant list: its position, and the
// number of the reaction that holds it (the count of reaction starts before it); nullopt when the
// structure occurs k times or fewer.
struct UrbOccurrence {
    std::size_t position = 0;
    std::size_t reactionNumber = 0;
    std::size_t reactionBegin = 0;  // first position of the reaction
    std::size_t reactionEnd = 0;    // one past its last position
};
std::optional<UrbOccurrence> findOccurrence(const std::vector<std::int32_t>& participants, std::int32_t s, std::int32_t k);

}  // namespace app
