/*
 * Saves and restores whole molecules, each paired with its compass atom, in a deque whose front is
 * the newest state, plus one separate redo slot.
 */
#include "editor/undo_stack.h"

namespace editor {

UndoStack::Snapshot UndoStack::copyOf(const core::TSimpleMolecule& molecule, std::uint16_t compassAtom) {
    Snapshot snapshot{std::make_unique<core::TSimpleMolecule>(), compassAtom};
    snapshot.molecule->MoleculeCopy(&molecule);
    return snapshot;
}

void UndoStack::push(const core::TSimpleMolecule& current, std::uint16_t compassAtom) {
    snapshots_.push_front(copyOf(current, compassAtom));
    if (snapshots_.size() > kUndoDepth) snapshots_.pop_back();
    // An edit starts a new line of states, so the undone one no longer follows from the present
    // molecule.
    redo_.reset();
}

std::optional<std::uint16_t> UndoStack::undo(core::TSimpleMolecule& current, std::uint16_t currentCompassAtom) {
    if (snapshots_.empty()) return std::nullopt;
    // Must be taken before current is overwritten below; a later copy would hold the restored
    // state.
    Snapshot kept = copyOf(current, currentCompassAtom);
    Snapshot restored = std::move(snapshots_.front());
    snapshots_.pop_front();
    current.MoleculeCopy(restored.molecule.get());
    // There is one slot: a second undo in a row replaces what the first left.
    redo_ = std::move(kept);
    return restored.compassAtom;
}

std::optional<std::uint16_t> UndoStack::redo(core::TSimpleMolecule& current, std::uint16_t currentCompassAtom) {
    if (!redo_) return std::nullopt;
    Snapshot replaced = copyOf(current, currentCompassAtom);
    // The copy is taken before anything moves: a failing copy leaves the redo copy and the stack.
    current.MoleculeCopy(redo_->molecule.get());
    const std::uint16_t compassAtom = redo_->compassAtom;
    redo_.reset();
    snapshots_.push_front(std::move(replaced));
    if (snapshots_.size() > kUndoDepth) snapshots_.pop_back();
    return compassAtom;
}

}  // namespace editor
