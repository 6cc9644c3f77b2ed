#pragma once
// Enhanced Metafiles (.emf) shown by our own player: the records are read once, every field
// checked against its record, and played onto any canvas as often as the picture is painted.
// The pictures of a reaction base come from outside, so a damaged record is an error naming the
// file; a record kind the player does not draw (clipping, bitmaps, world transforms) is skipped.
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "platform/canvas.h"

namespace platform {

namespace emf {
struct Picture;  // the decoded records (emf_player.cpp)
}

class EmfPlayer {
public:
    EmfPlayer() = default;  // the empty picture: no size, plays nothing
    // Raises ParseError (an EInOutError) naming source for bytes that are not a whole metafile:
    // a wrong header, a record running past the end or too short for its fields, no end record.
    static EmfPlayer read(std::span<const std::byte> emf, const std::string& source);

    bool empty() const { return picture_ == nullptr; }
    // The frame of the picture in pixels at 96 an inch (its bounds when it has no frame).
    Size size() const;
    // The records in canvas units, the frame stretched onto target. Pens, brushes and fonts of
    // the canvas are those of the picture afterwards.
    void play(Canvas& canvas, const Rect& target) const;

private:
    std::shared_ptr<const emf::Picture> picture_;  // shared: players are copied by value
};

}  // namespace platform
