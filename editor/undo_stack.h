#pragma once
// The editor's undo: up to 20 snapshots of the edited molecule, newest first, each with the compass
// centre atom of its time, and one redo copy that an undo leaves.
//
// A redo puts the state it replaces back on the undo stack, so that undo, redo, undo walks the
// same states back instead of skipping the one before the undone step.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "core/molecule.h"

namespace editor {

inline constexpr std::size_t kUndoDepth = 20;

class UndoStack {
public:
    // A state of the molecule; compassAtom is the compass centre (0 when the compass was not on).
    struct Snapshot {
        std::unique_ptr<core::TSimpleMolecule> molecule;
        std::uint16_t compassAtom = 0;
    };

    // A copy of current becomes the newest snapshot; the 21st drops the oldest. The redo copy goes.
    void push(const core::TSimpleMolecule& current, std::uint16_t compassAtom);
    // The newest snapshot replaces current, which becomes the redo copy; what was restored, or
    // nothing when there is no snapshot.
    std::optional<std::uint16_t> undo(core::TSimpleMolecule& current, std::uint16_t currentCompassAtom);
    // The redo copy replaces current, which goes back on the undo stack; nothing without a copy.
    std::optional<std::uint16_t> redo(core::TSimpleMolecule& current, std::uint16_t currentCompassAtom);
    void discardRedo() { redo_.reset(); }

    std::size_t count() const { return snapshots_.size(); }
    bool redoAvailable() const { return redo_.has_value(); }
    // The molecule of the newest snapshot (1) and older ones; for checks.
    const core::TSimpleMolecule& snapshot(std::size_t number) const { return *snapshots_.at(number - 1).molecule; }

private:
    static Snapshot copyOf(const core::TSimpleMolecule& molecule, std::uint16_t compassAtom);
    std::deque<Snapshot> snapshots_;
    std::optional<Snapshot> redo_;
};

}  // namespace editor
