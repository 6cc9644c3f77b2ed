#pragma once
// Fast templates: stored structures with an attachment atom or bond, each reached by a key
// combination. They live in "FTempl.tdb" beside the program, a sequence of records with no header:
//
//   offset size
//     0     2  int16 ShortCut: virtual key code in the low byte, +0x2000 Shift, +0x4000 Ctrl,
//              +0x8000 Alt
//     2     2  int16 attachment atom (from 1), 0 when none
//     4     2  int16 attachment bond (from 1), 0 when none
//     6        the plain molecule record, whose counts give its length
//
// The index lists the records in file order. It is built by reading only: a torn last record is
// left out of the index but not cut from the file. Every change writes the whole file anew (a
// temporary renamed into place), so a failed write leaves the old file as it was; a torn tail is
// dropped then, since nothing could ever read it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/molecule.h"

namespace editor {

inline constexpr std::size_t kFastTemplateHeadSize = 6;
// The average bond length of a template as it is handed to the editor.
inline constexpr double kFastTemplateBondLength = 30;

struct FastTemplateItem {
    std::int16_t ShortCut = 0;
    std::int16_t atom = 0;
    std::int16_t bond = 0;
    std::int32_t offset = 0;  // the record's first byte in the file
    friend bool operator==(const FastTemplateItem&, const FastTemplateItem&) = default;
};

// The index of one fast-template file and every change of it. Item numbers count from 1.
class TFastTemplates {
public:
    explicit TFastTemplates(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }
    const std::vector<FastTemplateItem>& items() const { return items_; }
    std::size_t count() const { return items_.size(); }
    const FastTemplateItem& item(std::size_t n) const { return items_.at(n - 1); }

    // Builds the index from the file; a missing file gives an empty index. Reading stops at the
    // first record that is not whole; the file is never written here.
    void load();
    // 1-based number of the first item with that ShortCut; 0 when none.
    std::size_t find(std::int16_t ShortCut) const;
    // Record n's structure (connection table and formula built) with its attachment; false when
    // it cannot be read. Molecule is left as it was then.
    bool read(std::size_t n, core::TSimpleMolecule& Molecule, std::int16_t& Atom, std::int16_t& Bond) const;

    enum class AddResult { Added, ShortcutUsed, ShortcutEmpty };
    // Appends Molecule with the atom and bond numbered SelectedAtom and SelectedBond in it (0: none)
    // under ShortCut. An empty ShortCut (0) reaches nothing and one already used would never be
    // reached: both are refused, nothing written. EInOutError when the file cannot be written or the
    // structure cannot be stored; the file and the index then stay as they were.
    AddResult add(std::int16_t ShortCut, core::TSimpleMolecule& Molecule, int SelectedAtom, int SelectedBond);
    // Gives item n a new ShortCut; false (nothing changed) when it is empty, another item has it or
    // it is the same. EInOutError as for add.
    bool rekey(std::size_t n, std::int16_t ShortCut);
    // Removes record n from the file and the index; later records move up. EInOutError as for add.
    void remove(std::size_t n);

private:
    // The bytes of the indexed records as the file holds them now; EInOutError when it no longer
    // holds them all.
    std::vector<std::byte> indexedBytes() const;
    void write(const std::vector<std::byte>& bytes);
    std::int32_t recordEnd(std::size_t n) const;

    std::filesystem::path file_;
    std::vector<FastTemplateItem> items_;
    std::int32_t end_ = 0;  // where the last whole record ends
};

// "FTempl.tdb" in the program folder.
std::filesystem::path FastTemplatesFileName();
void LoadFastTemplatesIndex(TFastTemplates& Index);
std::size_t FindFastTemplate(std::int16_t ShortCut, const TFastTemplates& Index);
// The first item with ShortCut whose record reads: Molecule := its structure scaled to an average
// bond length of 30 (a structure without bonds is not scaled), Bond and Atom := its attachment.
// False when there is none.
bool LoadFastTemplate(std::int16_t ShortCut, const TFastTemplates& Index, core::TSimpleMolecule& Molecule, std::int16_t& Bond,
                      std::int16_t& Atom);

}  // namespace editor
