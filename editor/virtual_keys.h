#pragma once
// The key codes that the editor's files and string table store (fast templates, accelerators, the
// keys of the commands): a virtual key code in the low byte, plus a bit each for Shift, Ctrl and
// Alt. Letters and digits are their upper-case characters ('A', '0'); the keypad's digits run from
// kVirtualKeypad0 and the function keys from kVirtualF1.
#include <cstdint>

namespace editor {

inline constexpr std::uint16_t kShortCutShift = 0x2000;
inline constexpr std::uint16_t kShortCutCtrl = 0x4000;
inline constexpr std::uint16_t kShortCutAlt = 0x8000;

inline constexpr std::uint8_t kVirtualBackspace = 0x08;
inline constexpr std::uint8_t kVirtualTab = 0x09;
inline constexpr std::uint8_t kVirtualReturn = 0x0D;
inline constexpr std::uint8_t kVirtualPause = 0x13;
inline constexpr std::uint8_t kVirtualEscape = 0x1B;
inline constexpr std::uint8_t kVirtualSpace = 0x20;
inline constexpr std::uint8_t kVirtualPageUp = 0x21;
inline constexpr std::uint8_t kVirtualPageDown = 0x22;
inline constexpr std::uint8_t kVirtualEnd = 0x23;
inline constexpr std::uint8_t kVirtualHome = 0x24;
inline constexpr std::uint8_t kVirtualLeft = 0x25;
inline constexpr std::uint8_t kVirtualUp = 0x26;
inline constexpr std::uint8_t kVirtualRight = 0x27;
inline constexpr std::uint8_t kVirtualDown = 0x28;
inline constexpr std::uint8_t kVirtualInsert = 0x2D;
inline constexpr std::uint8_t kVirtualDelete = 0x2E;
inline constexpr std::uint8_t kVirtualKeypad0 = 0x60;
inline constexpr std::uint8_t kVirtualMultiply = 0x6A;  // the keypad's
inline constexpr std::uint8_t kVirtualAdd = 0x6B;       // the keypad's
inline constexpr std::uint8_t kVirtualSubtract = 0x6D;  // the keypad's
inline constexpr std::uint8_t kVirtualF1 = 0x70;
inline constexpr std::uint8_t kVirtualF4 = 0x73;
inline constexpr int kVirtualFunctionKeys = 24;  // F1..F24
// The punctuation keys of a US keyboard.
inline constexpr std::uint8_t kVirtualSemicolon = 0xBA;
inline constexpr std::uint8_t kVirtualPlus = 0xBB;  // the key of = and +
inline constexpr std::uint8_t kVirtualComma = 0xBC;
inline constexpr std::uint8_t kVirtualMinus = 0xBD;
inline constexpr std::uint8_t kVirtualPeriod = 0xBE;
inline constexpr std::uint8_t kVirtualSlash = 0xBF;
inline constexpr std::uint8_t kVirtualBackQuote = 0xC0;
inline constexpr std::uint8_t kVirtualOpenBracket = 0xDB;
inline constexpr std::uint8_t kVirtualBackslash = 0xDC;
inline constexpr std::uint8_t kVirtualCloseBracket = 0xDD;
inline constexpr std::uint8_t kVirtualQuote = 0xDE;

}  // namespace editor
