#pragma once
// The pictures of the editor's command buttons, drawn on our canvas in a square of
// kPictureUnits units (the caller scales the canvas to the button): a bond, a double bond, a
// wedge, a ring, an element symbol, a chain, a charge, a page, an arrow... what each command does
// to the structure, as a chemist expects it on a structure editor's palette.
#include <string_view>

#include "platform/canvas.h"

namespace editor {

inline constexpr int kPictureUnits = 40;

// The picture of a command (editor/commands.h); false, with nothing drawn, for a number that has none.
bool drawCommandPicture(platform::Canvas& canvas, int command);
// The picture of a palette page's category button (0 File .. 15 Help, in the order of the popup
// menus): the picture of the page's most typical command, marked so that the categories differ.
bool drawCategoryPicture(platform::Canvas& canvas, int category);
// The "Add..." buttons: a ring (forTemplates) or an element symbol with a green plus.
void drawAddPicture(platform::Canvas& canvas, bool forTemplates);
// An element symbol as a custom atom button shows it.
void drawElementPicture(platform::Canvas& canvas, std::string_view symbol);

}  // namespace editor
