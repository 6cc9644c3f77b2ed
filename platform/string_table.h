#pragma once
// The program's string table: user messages and captions by identifier. The numbers carry no
// meaning, except where a table is numbered by rule (menu items, accelerator lines).
#include <string_view>

namespace platform {

namespace strings {
inline constexpr int TemplateFileTypeName = 2201;
inline constexpr int TemplateFileExtension = 2202;
inline constexpr int UnbalancedBrackets = 65158;
inline constexpr int KekuleBondsOverValency = 65161;
}  // namespace strings

// The text of an identifier (UTF-8); empty for an identifier the table does not hold.
std::string_view loadResString(int id);

}  // namespace platform
