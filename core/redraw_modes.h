#pragma once
// The modes of TSimpleMolecule::Redraw (its SPN argument): what stays where it is and where the
// listed atoms end up.
#include <cstdint>

namespace core {

enum RedrawMode : std::uint16_t {
    kRedrawInPlace = 1,       // unlisted atoms fixed, the listed ones centred on their old centroid
    kRedrawFromAnchor = 3,    // nothing fixed; bond SCHB1 keeps its direction and length at atom SCHA1
    kRedrawAmongFixed = 4,    // unlisted atoms fixed at bond length 1, the listed laid out among them
    kRedrawOnAnchorAtom = 5,  // nothing fixed; the listed atoms centred on atom SCHA1's old position
};

}  // namespace core
