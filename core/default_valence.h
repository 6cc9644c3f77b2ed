#pragma once
// The valence an atom takes where a file gives none, as the common readers take it: the one rule
// that every reader and writer of this system follows for charged atoms.
#include <optional>

namespace core {

// The group (13 to 17) of a p-block element, 0 for every other atom code.
int mainGroupOf(int element);

// The valence (the bonds and the hydrogens; the charge not counted) of an atom of groups 13 to 17
// with this charge, where a file gives none: that of its isoelectronic neighbour (B- and N+ as C,
// C- and O+ as N, N- as O, S+ as P, P+ as Si), the octet's count of its valence electrons. Nothing
// for any other element, or a charge that leaves it no neighbour (fewer than 0 or more than 8).
std::optional<int> defaultValence(int element, int charge);

// The hydrogens a common reader gives an atom with no valence of its own whose bonds use
// `bondValence` and which carries `radical` unpaired electrons: up to the default valence, or from
// the third period on to the lowest of the higher valences its neighbour's group allows (sulfur's 4
// and 6, phosphorus' 5); nothing where the bonds already pass every valence, or the element has no
// default. Readers differ on what they do then.
std::optional<int> defaultHydrogens(int element, int charge, int bondValence, int radical);

}  // namespace core
