/*
 * Keeps an index of a file of keyed structure records and adds, rekeys, removes and reads records
 * through it. load walks the file and notes where each whole record starts and where the last one
 * ends; the other methods rely on those offsets, so it comes first for an existing file. A change
 * builds the complete new contents in memory, writes them, and only then updates the index, so a
 * failed write leaves both unchanged. The free functions at the end wrap the index for callers and
 * scale a loaded structure to a common bond length.
 */
#include "editor/fast_templates.h"

#include <limits>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/string_table.h"

namespace editor {

namespace {

// A path that is not a regular file gives no bytes, while a file that exists but cannot be read
// raises an exception. load and indexedBytes need that difference: a new file may be started where
// there is none, but an unreadable one must not be replaced.
std::vector<std::byte> wholeFileOrNothing(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return {};
    return platform::readWholeFile(file);
}

}  // namespace

TFastTemplates::TFastTemplates(std::filesystem::path file) : file_(std::move(file)) {}

void TFastTemplates::load() {
    items_.clear();
    end_ = 0;
    std::vector<std::byte> bytes;
    try {
        bytes = wholeFileOrNothing(file_);
    } catch (const platform::EInOutError&) {
        return;  // an unreadable file is an empty index; it is not written either
    }
    platform::MemoryStream in(bytes);
    platform::ByteReader head(in, file_.string());
    // Serves only to move the stream past each structure; what it loads is overwritten by the next
    // record.
    core::TSimpleMolecule measure;
    // Offsets are kept as 32-bit signed integers, so indexing stops where a position would no
    // longer fit.
    const std::uint64_t limit = std::numeric_limits<std::int32_t>::max();
    while (in.position() < in.size() && in.position() <= limit) {
        const auto offset = static_cast<std::int32_t>(in.position());
        // Fewer than six bytes cannot hold the head of a record, so this is a torn end and not an
        // error.
        if (in.remaining() < kFastTemplateHeadSize) break;
        FastTemplateItem item;
        item.ShortCut = head.i16();
        item.atom = head.i16();
        item.bond = head.i16();
        item.offset = offset;
        // The record's length from its counts; a record that the data does not hold is torn.
        if (measure.LoadFromStream(in, false, false) <= 0 || in.position() > limit) break;
        items_.push_back(item);
        // Moves on only after a whole record, so that it never includes a torn one. A first record
        // with a 100-byte structure gets offset 0 and leaves end_ at 106.
        end_ = static_cast<std::int32_t>(in.position());
    }
}

// The file may hold one ShortCut twice, as load does not check for it; the earlier record then
// wins.
std::size_t TFastTemplates::find(std::int16_t ShortCut) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].ShortCut == ShortCut) return i + 1;
    return 0;
}

// Reads from the file at each call, at the offset the index holds. The outputs are assigned only
// after the whole record has loaded, which is why locals and a separate molecule are used.
bool TFastTemplates::read(std::size_t n, core::TSimpleMolecule& Molecule, std::int16_t& Atom, std::int16_t& Bond) const {
    if (n < 1 || n > items_.size()) return false;
    try {
        platform::FileStream in(file_, platform::FileStream::Mode::Read);
        // Skips the two-byte ShortCut, which the index already knows: a record at offset 106 is
        // read from 108.
        in.seek(static_cast<std::uint64_t>(items_[n - 1].offset) + 2);
        platform::ByteReader head(in, file_.string());
        const std::int16_t atom = head.i16();
        const std::int16_t bond = head.i16();
        std::unique_ptr<core::TSimpleMolecule> record = Molecule.Create();
        if (record->LoadFromStream(in, true, true) <= 0) return false;
        Molecule.MoleculeZero();
        Molecule.MoleculeCopy(record.get());
        Atom = atom;
        Bond = bond;
        return true;
    } catch (const platform::EInOutError&) {
        return false;
    }
}

TFastTemplates::AddResult TFastTemplates::add(std::int16_t ShortCut, core::TSimpleMolecule& Molecule, int SelectedAtom,
                                              int SelectedBond) {
    if (ShortCut == 0) return AddResult::ShortcutEmpty;
    if (find(ShortCut) != 0) return AddResult::ShortcutUsed;
    std::vector<std::byte> record;
    // The record is made before the file is touched, so a structure that cannot be stored changes
    // nothing.
    Molecule.CreateMolecularRecord(record);
    // A number outside 1 to count is stored as 0, no attachment: atom 7 of a structure with 6
    // atoms becomes 0.
    auto attachment = [](int selected, std::uint32_t count) {
        return static_cast<std::int16_t>(selected >= 1 && static_cast<std::uint32_t>(selected) <= count ? selected : 0);
    };
    FastTemplateItem item;
    item.ShortCut = ShortCut;
    item.atom = attachment(SelectedAtom, Molecule.nAtoms());
    item.bond = attachment(SelectedBond, Molecule.nBonds());
    // Holds because indexedBytes returns exactly end_ bytes, and the new record is appended right
    // behind them.
    item.offset = end_;

    std::vector<std::byte> bytes = indexedBytes();
    platform::MemoryStream head;
    platform::ByteWriter out(head);
    out.i16(item.ShortCut);
    out.i16(item.atom);
    out.i16(item.bond);
    bytes.insert(bytes.end(), head.data().begin(), head.data().end());
    bytes.insert(bytes.end(), record.begin(), record.end());
    // The new size becomes end_, which is a 32-bit signed integer.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw platform::EInOutError("The fast-template file cannot grow further");
    write(bytes);
    items_.push_back(item);
    end_ = static_cast<std::int32_t>(bytes.size());
    return AddResult::Added;
}

bool TFastTemplates::rekey(std::size_t n, std::int16_t ShortCut) {
    if (n < 1 || n > items_.size() || ShortCut == 0 || items_[n - 1].ShortCut == ShortCut || find(ShortCut) != 0) return false;
    std::vector<std::byte> bytes = indexedBytes();
    // Only two bytes change and the record keeps its length, so no offset moves. They are stored
    // low byte first: 0x2041 becomes 0x41, 0x20. The unsigned copy keeps the shift free of sign
    // bits when the Alt bit makes the number negative.
    const auto at = static_cast<std::size_t>(items_[n - 1].offset);
    const auto word = static_cast<std::uint16_t>(ShortCut);
    bytes[at] = static_cast<std::byte>(word & 0xFF);
    bytes[at + 1] = static_cast<std::byte>(word >> 8);
    write(bytes);
    items_[n - 1].ShortCut = ShortCut;
    return true;
}

void TFastTemplates::remove(std::size_t n) {
    if (n < 1 || n > items_.size()) return;
    std::vector<std::byte> bytes = indexedBytes();
    // stop depends on the next item in the index, so it is taken before items_ changes.
    const std::int32_t start = items_[n - 1].offset, stop = recordEnd(n);
    bytes.erase(bytes.begin() + start, bytes.begin() + stop);
    write(bytes);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(n - 1));
    // With offsets 0, 106, 200 and end_ 260, removing item 2 takes out 94 bytes: the third record
    // moves to 106 and end_ becomes 166.
    for (std::size_t i = n - 1; i < items_.size(); ++i) items_[i].offset -= stop - start;
    end_ -= stop - start;
}

std::vector<std::byte> TFastTemplates::indexedBytes() const {
    std::vector<std::byte> bytes = wholeFileOrNothing(file_);
    // A shorter file no longer holds the indexed records, and writing it back would lose some for
    // good. A longer one is cut to end_, which drops a torn tail.
    if (bytes.size() < static_cast<std::size_t>(end_))
        throw platform::EInOutError(file_.string() + " has changed since it was read");
    bytes.resize(static_cast<std::size_t>(end_));
    return bytes;
}

void TFastTemplates::write(const std::vector<std::byte>& bytes) { platform::writeFileAtomically(file_, bytes); }

// Records follow one another without gaps, so a record ends where the next begins. n counts from
// 1, which makes items_[n] the following item.
std::int32_t TFastTemplates::recordEnd(std::size_t n) const { return n < items_.size() ? items_[n].offset : end_; }

std::filesystem::path FastTemplatesFileName() {
    return platform::programFolder() / platform::text(platform::strings::FastTemplatesFile);
}

void LoadFastTemplatesIndex(TFastTemplates& Index) { Index.load(); }

std::size_t FindFastTemplate(std::int16_t ShortCut, const TFastTemplates& Index) { return Index.find(ShortCut); }

// Bond comes before Atom here, but Atom before Bond in TFastTemplates::read. Both have the same
// type, so the compiler does not notice a swap.
bool LoadFastTemplate(std::int16_t ShortCut, const TFastTemplates& Index, core::TSimpleMolecule& Molecule, std::int16_t& Bond,
                      std::int16_t& Atom) {
    for (std::size_t n = 1; n <= Index.count(); ++n) {
        // A record that cannot be read does not end the search; a later one with the same ShortCut
        // may still serve.
        if (Index.item(n).ShortCut != ShortCut || !Index.read(n, Molecule, Atom, Bond)) continue;
        // A structure without bonds has no length to scale from; its atoms keep their places.
        const double length = Molecule.nBonds() > 0 ? Molecule.AverageBondLength() : 0;
        if (length > 0) {
            // An average length of 1.5 gives the factor 20. The coordinates are scaled about the
            // origin, not about the structure's centre, and equally on all axes, so angles stay as
            // they are.
            const double factor = kFastTemplateBondLength / length;
            core::TAtomArray& atoms = Molecule.atoms();
            for (std::uint32_t a = 1; a <= Molecule.nAtoms(); ++a) {
                atoms.SetXCoor(a, atoms.GetXCoor(a) * factor);
                atoms.SetYCoor(a, atoms.GetYCoor(a) * factor);
                atoms.SetZCoor(a, atoms.GetZCoor(a) * factor);
            }
        }
        return true;
    }
    return false;
}

}  // namespace editor
