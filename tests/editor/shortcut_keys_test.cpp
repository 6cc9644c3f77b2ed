// The one table between Qt keys and stored virtual key codes, and the stored key combinations of
// fast templates and palette buttons.
#include "editor/forms/shortcut_keys.h"

#include <gtest/gtest.h>

namespace editor::forms {
namespace {

// A result of 0 means that the table has no entry for the key. The keypad modifier selects a
// different code for the same Qt key: Key_7 gives 0x37 alone and 0x67 with it. A shifted character
// gives the code of the digit key it shares on a US keyboard, so an asterisk without the modifier
// gives '8'.
TEST(ShortcutKeys, KeysHaveTheirVirtualCodes) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int code;
    };
    const Case cases[] = {
        {Qt::Key_A, {}, 0x41},
        {Qt::Key_Z, {}, 0x5A},
        {Qt::Key_7, {}, 0x37},
        {Qt::Key_7, Qt::KeypadModifier, 0x67},
        {Qt::Key_Plus, {}, 0xBB},
        {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
        {Qt::Key_Minus, Qt::KeypadModifier, 0x6D},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 0x6A},
        {Qt::Key_Asterisk, {}, '8'},
        {Qt::Key_ParenLeft, {}, '9'},
        {Qt::Key_Exclam, {}, '1'},
        {Qt::Key_F1, {}, 0x70},
        {Qt::Key_F24, {}, 0x87},
        {Qt::Key_PageUp, {}, 0x21},
        {Qt::Key_Delete, {}, 0x2E},
        {Qt::Key_Escape, {}, 0x1B},
        {Qt::Key_BracketLeft, {}, 0xDB},
        {Qt::Key_Eacute, {}, 0},
        {Qt::Key_unknown, {}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(virtualKeyOf(c.key, c.modifiers), c.code) << c.key;
}

TEST(ShortcutKeys, CombinationsAreStoredWithTheirModifierBitsAndReadBack) {
    struct Case {
        QKeyCombination key;
        std::uint16_t stored;
        const char* text;
    };
    // The low byte is the virtual key code and the high bits are the modifiers: 0x2000 Shift,
    // 0x4000 Ctrl, 0x8000 Alt. Ctrl+Alt+9 is therefore 0x8000 + 0x4000 + 0x39 = 0xC039.
    const Case cases[] = {
        {QKeyCombination(Qt::ControlModifier, Qt::Key_E), 0x4045, "Ctrl+E"},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F1), 0x2070, "Shift+F1"},
        {QKeyCombination(Qt::AltModifier | Qt::ControlModifier, Qt::Key_9), 0xC039, "Ctrl+Alt+9"},
        {QKeyCombination(Qt::Key_Insert), 0x002D, "Ins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The Alt bit is the sign bit of a 16-bit value, so 0xC039 reads as -16327 when signed;
        // the cast compares the bits.
        EXPECT_EQ(static_cast<std::uint16_t>(shortCutOf(c.key)), c.stored);
        EXPECT_EQ(keyOfShortCut(static_cast<std::int16_t>(c.stored)), c.key);
        EXPECT_EQ(ShortCutToText(static_cast<std::int16_t>(c.stored)), c.text);
    }
    // The modifier is dropped together with the unknown key: the result is 0, not a bare 0x4000.
    EXPECT_EQ(shortCutOf(QKeyCombination(Qt::ControlModifier, Qt::Key_Eacute)), 0) << "a key the table lacks";
    EXPECT_EQ(ShortCutToText(0), "");
    EXPECT_EQ(ShortCutToText(0x40FF), "") << "a code the table lacks";
}

}  // namespace
}  // namespace editor::forms
