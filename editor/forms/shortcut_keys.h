#pragma once
// Key combinations as the editor's files store them (editor/virtual_keys.h) and as Qt knows them,
// through one table of keys, and the hot-key field in which the user presses a combination.
#include <QKeyCombination>
#include <QLineEdit>
#include <QString>
#include <cstdint>

#include "editor/virtual_keys.h"

namespace editor::forms {

// The one table between Qt's keys and the virtual key codes that the editor's files and string
// table store: 0 and Qt::Key_unknown for what it does not hold. With the keypad modifier, digits,
// plus, minus and the asterisk are the keypad's keys; the symbols that Shift makes of the digits
// (of a US keyboard) are the digits' keys.
std::uint8_t virtualKeyOf(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
Qt::Key keyOfVirtualKey(std::uint8_t code);
// The stored form of a key combination; 0 for a key the table does not hold.
std::int16_t shortCutOf(QKeyCombination key);
// The key combination of a stored form; Qt::Key_unknown for a code the table does not hold.
QKeyCombination keyOfShortCut(std::int16_t shortCut);
// "Ctrl+Shift+A" and the like; empty for 0 or an unknown code.
QString ShortCutToText(std::int16_t shortCut);

// A field that takes one key combination: the key pressed with its modifiers replaces the one
// shown; Backspace or Delete alone empties it.
class THotKeyEdit : public QLineEdit {
public:
    explicit THotKeyEdit(QWidget* parent = nullptr);

    std::int16_t HotKey() const { return hotKey_; }
    void SetHotKey(std::int16_t value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::int16_t hotKey_ = 0;
};

}  // namespace editor::forms
