#pragma once
// What each command number of the editor is: immediate, or armed with the click rules of its row;
// the parameter a command hands to its operation; and how arming fills the selection of the
// current command with rules and prompts.
#include <cstdint>
#include <string>

#include "editor/selection.h"

namespace editor {

// The click rules of an armed command, one row per group of commands alike.
enum class ClickRow {
    Defaults,  // armed with the defaults only (671)
    T, A, D1, D2, C, R, H, B1, B2, B3, S1, S2, Z1, Z2, Z3, M1, M2, F, G, X, Y, K1, K2,
};

ClickRow clickRowOf(std::uint16_t number);

// Whether the number runs at once instead of being armed.
bool isImmediateCommand(std::uint16_t number);

// The parameter that rows A, B1 and B2 take from the command itself (atom code, bond type, query or
// stereo mark); -1 for a command that keeps the parameter it was armed with.
int presetParameter(std::uint16_t number);

// The group commands: their first click is an acyclic bond, their second a side of it.
bool isGroupCommand(std::uint16_t number);

// Slot reset and click rules of arming: the click words 0, CommandNo, the prompts CM1/CM2 (caption
// and parameter text) copied to CM4/CM5, TransferNumber := parameter, then the row's rules and
// prompts. For the template row the caller has put the template's attachment atom and bond in
// CHA2 and CHB2 first. flipElsewhere: the option by which bond clicks flip (FIOPT9).
void fillArmedSelection(TSelection& selection, std::uint16_t number, const std::string& caption,
                        const std::string& parameterText, std::uint16_t parameter, bool flipElsewhere);

}  // namespace editor
