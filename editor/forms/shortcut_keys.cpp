/*
 * Translates between Qt keys and 16-bit shortcuts, and provides a field that records a shortcut
 * from the keys pressed in it. A shortcut holds a virtual key code in its low byte and flags for
 * Shift, Ctrl and Alt above it; 0 stands for none. shortCutOf and keyOfShortCut convert whole
 * combinations on top of virtualKeyOf and keyOfVirtualKey, which handle the key alone. The field
 * stores what shortCutOf returns and shows it through ShortCutToText.
 */
#include "editor/forms/shortcut_keys.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>
#include <iterator>
#include <span>

namespace editor::forms {

namespace {

struct KeyCode {
    Qt::Key key;
    std::uint8_t code;  // the virtual key code
};

// Letters, digits and F1..F24 are ranges (below); these are the other keys.
constexpr KeyCode kKeys[] = {
    {Qt::Key_Backspace, kVirtualBackspace},
    {Qt::Key_Tab, kVirtualTab},
    {Qt::Key_Return, kVirtualReturn},
    {Qt::Key_Enter, kVirtualReturn},
    {Qt::Key_Pause, kVirtualPause},
    {Qt::Key_Escape, kVirtualEscape},
    {Qt::Key_Space, kVirtualSpace},
    {Qt::Key_PageUp, kVirtualPageUp},
    {Qt::Key_PageDown, kVirtualPageDown},
    {Qt::Key_End, kVirtualEnd},
    {Qt::Key_Home, kVirtualHome},
    {Qt::Key_Left, kVirtualLeft},
    {Qt::Key_Up, kVirtualUp},
    {Qt::Key_Right, kVirtualRight},
    {Qt::Key_Down, kVirtualDown},
    {Qt::Key_Insert, kVirtualInsert},
    {Qt::Key_Delete, kVirtualDelete},
    {Qt::Key_Semicolon, kVirtualSemicolon},
    {Qt::Key_Plus, kVirtualPlus},
    {Qt::Key_Equal, kVirtualPlus},
    {Qt::Key_Comma, kVirtualComma},
    {Qt::Key_Minus, kVirtualMinus},
    {Qt::Key_Period, kVirtualPeriod},
    {Qt::Key_Slash, kVirtualSlash},
    {Qt::Key_QuoteLeft, kVirtualBackQuote},
    {Qt::Key_BracketLeft, kVirtualOpenBracket},
    {Qt::Key_Backslash, kVirtualBackslash},
    {Qt::Key_BracketRight, kVirtualCloseBracket},
    {Qt::Key_Apostrophe, kVirtualQuote},
};
// The keypad's keys: its digits from kVirtualKeypad0, and these.
constexpr KeyCode kKeypadKeys[] = {
    {Qt::Key_Asterisk, kVirtualMultiply}, {Qt::Key_Plus, kVirtualAdd}, {Qt::Key_Minus, kVirtualSubtract}};
// What Shift makes of the digits 0..9.
constexpr Qt::Key kShiftedDigits[] = {Qt::Key_ParenRight, Qt::Key_Exclam,   Qt::Key_At,          Qt::Key_NumberSign,
                                      Qt::Key_Dollar,     Qt::Key_Percent,  Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                      Qt::Key_Asterisk,   Qt::Key_ParenLeft};

// Returns 0 for a key the table does not list, which the callers take as no code.
std::uint8_t codeIn(std::span<const KeyCode> table, Qt::Key key) {
    const auto found = std::find_if(table.begin(), table.end(), [key](const KeyCode& k) { return k.key == key; });
    return found == table.end() ? 0 : found->code;
}

}  // namespace

// The order of the tests matters, since one Qt key can mean different codes. An asterisk from the
// keypad is the multiply key, while elsewhere it is taken as Shift+8 and gives '8'; a plus from
// the keypad likewise differs from the one in the main block.
std::uint8_t virtualKeyOf(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<std::uint8_t>(keypad ? kVirtualKeypad0 + (key - Qt::Key_0) : key);
    // The virtual codes of letters and digits are their ASCII codes.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint8_t>(key);
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + kVirtualFunctionKeys)
        return static_cast<std::uint8_t>(kVirtualF1 + (key - Qt::Key_F1));
    // Keypad keys without an entry of their own, such as Enter, go on to the general table.
    if (keypad)
        if (const std::uint8_t code = codeIn(kKeypadKeys, key)) return code;
    // With Shift held, Qt reports the character produced, not the digit key: Shift+1 arrives as an
    // exclamation mark and must yield '1' for the shortcut to name the key.
    for (int digit = 0; digit < 10; ++digit)
        if (key == kShiftedDigits[digit]) return static_cast<std::uint8_t>('0' + digit);
    return codeIn(kKeys, key);
}

// Not an exact inverse of virtualKeyOf: a keypad digit comes back as the plain digit key, without
// the keypad modifier.
Qt::Key keyOfVirtualKey(std::uint8_t code) {
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return static_cast<Qt::Key>(code);
    if (code >= kVirtualKeypad0 && code < kVirtualKeypad0 + 10) return static_cast<Qt::Key>(Qt::Key_0 + (code - kVirtualKeypad0));
    if (code >= kVirtualF1 && code < kVirtualF1 + kVirtualFunctionKeys)
        return static_cast<Qt::Key>(Qt::Key_F1 + (code - kVirtualF1));
    // Where two keys share a code the first entry wins, so the order in the table counts: Return
    // is found before Enter, and Plus before Equal.
    for (const std::span<const KeyCode> table : {std::span<const KeyCode>(kKeys), std::span<const KeyCode>(kKeypadKeys)}) {
        const auto found = std::find_if(table.begin(), table.end(), [code](const KeyCode& k) { return k.code == code; });
        if (found != table.end()) return found->key;
    }
    return Qt::Key_unknown;
}

std::int16_t shortCutOf(QKeyCombination key) {
    const std::uint8_t code = virtualKeyOf(key.key(), key.keyboardModifiers());
    // A key without a code gives no shortcut at all, whatever the modifiers, so pressing Ctrl or
    // Shift alone yields 0.
    if (code == 0) return 0;
    std::uint16_t value = code;
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    if (modifiers & Qt::ShiftModifier) value |= kShortCutShift;
    if (modifiers & Qt::ControlModifier) value |= kShortCutCtrl;
    if (modifiers & Qt::AltModifier) value |= kShortCutAlt;
    // The cast keeps the bit pattern, and keyOfShortCut goes back to unsigned before it tests the
    // flags. Ctrl+Shift+A is 0x41 in the low byte with the Ctrl and Shift flags set.
    return static_cast<std::int16_t>(value);
}

QKeyCombination keyOfShortCut(std::int16_t shortCut) {
    const auto value = static_cast<std::uint16_t>(shortCut);
    const Qt::Key key = keyOfVirtualKey(static_cast<std::uint8_t>(value & 0xFF));
    // The modifiers are dropped for an unknown code, so that no text such as a bare "Ctrl+" can
    // result.
    if (key == Qt::Key_unknown) return QKeyCombination(Qt::Key_unknown);
    Qt::KeyboardModifiers modifiers;
    if (value & kShortCutShift) modifiers |= Qt::ShiftModifier;
    if (value & kShortCutCtrl) modifiers |= Qt::ControlModifier;
    if (value & kShortCutAlt) modifiers |= Qt::AltModifier;
    return QKeyCombination(modifiers, key);
}

QString ShortCutToText(std::int16_t shortCut) {
    const QKeyCombination key = keyOfShortCut(shortCut);
    if (key.key() == Qt::Key_unknown) return {};
    // Portable text does not depend on the system or the interface language: Ctrl+Shift+A reads
    // the same everywhere.
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent) {
    // Read-only keeps typed or pasted text out, while key presses still reach keyPressEvent.
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void THotKeyEdit::SetHotKey(std::int16_t value) {
    // The value is kept as given even if it has no text, so HotKey() returns it unchanged.
    hotKey_ = value;
    setText(ShortCutToText(value));
}

void THotKeyEdit::keyPressEvent(QKeyEvent* event) {
    const auto key = static_cast<Qt::Key>(event->key());
    // Only the modifiers a shortcut can hold are kept. Without this, Delete on the keypad would
    // carry an extra modifier and fail the comparison with NoModifier below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Tab is left to the base class and not recorded, so the keyboard can still leave the field.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Pressed alone, these clear the field and so cannot be recorded; with a modifier, as in
    // Ctrl+Delete, they go on and become the shortcut.
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && modifiers == Qt::NoModifier) {
        SetHotKey(0);
        return;
    }
    const std::int16_t value = shortCutOf(QKeyCombination(modifiers, key));
    // A key that gives no shortcut leaves the current one in place, so holding Ctrl on the way to
    // Ctrl+A does not blank the field. The base class is not called, so Escape or Return is
    // recorded instead of reaching the dialog.
    if (value != 0) SetHotKey(value);
}

}  // namespace editor::forms
