#pragma once
// A display control of a dialog on which the user picks an atom or a bond of a structure instead
// of editing it: atoms and bonds light up under the pointer and a click on one is reported.
#include <functional>

#include "exchange/forms/structure_window.h"

namespace editor::forms {

inline void makePickingWindow(exchange::forms::TStructureWindow& window, std::function<void(int atom, int bond)> picked) {
    window.SetEditEnable(false);
    window.SetShowPopupMenu(false);
    window.SetHighlightAtom(true);
    window.SetHighlightBond(true);
    window.SetAutoFontScale(true);
    window.OnSelection = [picked = std::move(picked)](QWidget*, int, exchange::forms::TShiftState, int, int, int atom, int bond) {
        picked(atom, bond);
    };
}

}  // namespace editor::forms
