#pragma once
// The editor's keyboard accelerators: lines of the string table ("V=66 C=0 S=0 A=5 M=624 Boron")
// that bind a key with Ctrl and Shift to a command and its parameter. Keys are the stored virtual
// key codes; the window maps its key events to them.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace editor {

inline constexpr std::size_t kMaxAccelerators = 100;

struct AcceleratorRow {
    std::uint16_t virtualKey = 0;
    bool control = false, shift = false;
    std::uint16_t additional = 0;  // the command's parameter
    std::uint16_t command = 0;
    friend bool operator==(const AcceleratorRow&, const AcceleratorRow&) = default;
};

// A row when all five keys are present and their values convert (and fit 16 bits); nothing else.
std::optional<AcceleratorRow> parseAcceleratorLine(std::string_view line);
// Lines from the first accelerator identifier on, up to the first missing or empty one; lines that
// are no row are skipped; at most kMaxAccelerators rows.
std::vector<AcceleratorRow> loadAcceleratorTable();
// The first row of the key with exactly these Ctrl and Shift states, Alt not held.
const AcceleratorRow* matchAccelerator(const std::vector<AcceleratorRow>& table, std::uint16_t virtualKey, bool shift,
                                       bool control, bool alt);

}  // namespace editor
