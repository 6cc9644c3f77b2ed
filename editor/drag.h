#pragma once
// A drag of the editing surface: the button that started it is held while the mouse moves, the
// rubber bands follow, and the release applies the change. The widget paints the overlay over a
// picture of the structure taken when the drag began (without the moving atoms, when some move).
#include <cstdint>
#include <vector>

#include "platform/canvas.h"

namespace editor {

struct Keys {
    bool shift = false;
    bool ctrl = false;
};

struct Segment {
    platform::Point from, to;
    friend bool operator==(const Segment&, const Segment&) = default;
};

struct Overlay {
    std::vector<Segment> rubberBands;   // grey lines of width 2
    std::vector<Segment> marks;         // thin lines in the foreground colour (the lone atom's cross)
    std::vector<Segment> indicators;    // thin lines in the colour of labels (rotation in depth)
    std::uint32_t highlightedAtom = 0;  // the target of a rubber-band bond; 0 none
};

class Drag {
public:
    explicit Drag(std::uint8_t button) : button_(button) {}
    virtual ~Drag() = default;
    // 1 the left button, 2 another: the release of that button ends the drag.
    std::uint8_t button() const { return button_; }
    virtual void move(platform::Point cursor, Keys keys) = 0;
    // The button came up: the change goes into the molecule.
    virtual void finish() = 0;
    virtual Overlay overlay() const = 0;
    // The atoms taken out of the picture while they move; empty when nothing moves.
    virtual std::vector<std::uint16_t> movingAtoms() const { return {}; }

private:
    std::uint8_t button_;
};

}  // namespace editor
