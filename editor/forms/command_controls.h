#pragma once
// The controls that offer the editor's commands: palette buttons on the pages of the editor window,
// items of its popup menus, and the shortcut of each button. Shortcuts are stored key codes (the
// virtual key in the low byte, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt), one command per key.
#include <QIcon>
#include <QToolButton>
#include <cstdint>
#include <span>
#include <string>

namespace editor::forms {

// The pages of the palette, in tab order.
enum class Page {
    File,
    Edit,
    Templates,
    Draw,
    Atoms,
    Bonds,
    Special,
    Query,
    Stereo,
    Size,
    Move,
    Rotate,
    Delete,
    Attributes,
    Redraw,
    Options,
    Help,
};
inline constexpr int kPageCount = 17;
// The popup menus of the category buttons (tags -1 to -16, in this order), then the one without a button.
enum class Popup {
    File,
    Edit,
    Templates,
    Draw,
    Atoms,
    Bonds,
    Query,
    Stereo,
    Size,
    Move,
    Rotate,
    Delete,
    Attributes,
    Redraw,
    Options,
    Help,
    Special,
    None,
};
inline constexpr int kCategoryCount = 16;

// A command's palette button (named after the command, editor/command_registry.h) and menu item.
struct CommandControl {
    std::uint16_t tag;  // the command (editor/commands.h)
    Page page;
    Popup popup;
    const char* menuItem;  // null without a menu item
    const char* caption;   // hint of the button and caption of the item ("&" marks the item's key)
    const char* glyph;     // a short text for the command where no picture can be shown
    std::uint16_t shortCut;
};

std::span<const CommandControl> commandControls();
// Captions of the pages and names of the popup menus.
const char* pageCaption(Page page);
const char* popupName(Popup popup);

// The pictures of the buttons (editor/command_pictures.h), drawn for the button's size and for
// screens of twice the density; a null icon for a command without a picture.
QIcon commandIcon(int command);
QIcon categoryIcon(int category);
QIcon elementIcon(const std::string& symbol);
// The "Add..." buttons: a custom template (forTemplates) or a custom atom.
QIcon addIcon(bool forTemplates);

// A palette button: a command number as its tag, a hint "caption|prompt" and a shortcut.
class TShortSpeedButton : public QToolButton {
public:
    explicit TShortSpeedButton(QWidget* parent = nullptr);
    int Tag = 0;
    std::uint16_t ShortCut = 0;
    std::string Hint;
};

}  // namespace editor::forms
