#pragma once
// Where a wedge goes so that every reader (the InChI library and other toolkits as much as our own
// perception) reads the configuration it stands for, and the wedges that give a 3-D drawing's
// configurations on its projection.
#include <cstdint>
#include <vector>

namespace core {

class TSimpleMolecule;

// Whether a wedge on bond `bond` at `centre` reads as one configuration to every reader: not when the
// centre has three neighbours drawn within a half-plane and the wedge goes to the middle one.
// DefineConn must be current.
bool wedgeReadsClearly(const TSimpleMolecule& mol, std::int32_t centre, std::uint32_t bond);
// The bond that becomes the wedge of `centre` in place of `chosen`, the pick of some rule: chosen
// itself when a wedge there reads clearly or no single bond of the centre does; else the single bond
// that reads clearly in the most crowded surroundings. DefineConn must be current.
std::uint32_t clearWedgeBond(const TSimpleMolecule& mol, std::int32_t centre, std::uint32_t chosen);
// When no single bond of `centre` reads clearly (its three neighbours drawn within a half-plane, and
// each outer bond unable to carry a wedge: a double bond, or the wedge of a neighbouring centre),
// one neighbour that hangs on the centre alone is turned, with all beyond it, to the empty side,
// where a wedge on any bond of the centre reads clearly. Turning, never mirroring, keeps every
// configuration beyond it. True when the drawing changed. DefineConn must be current.
bool spreadForClearWedge(TSimpleMolecule& mol, std::int32_t centre);
// clearWedgeBond, after spreadForClearWedge where no bond reads clearly.
std::uint32_t clearWedgeBondSpreading(TSimpleMolecule& mol, std::int32_t centre, std::uint32_t chosen);
// The parity the wedges starting at a `centre` of three neighbours give it as a 3-D reader (the InChI
// library) reads them: each wedge's far atom a mean bond towards (up) or away from (down) the viewer,
// the other neighbours in the plane, a hydrogen opposite the three, and their sense in the order of
// their atom numbers. 1 or 2 as SingleAtomicDescriptor gives a wedge that reads clearly; unlike that
// reading of one wedge against the neighbours' order round the centre, it reads a wedge to the middle
// one of three neighbours in a half-plane as the library does. A centre of four neighbours gets
// SingleAtomicDescriptor of its first wedge. 0 without a wedge, for other neighbour counts, or where
// the drawing leaves the centre flat.
std::int32_t drawnParity(const TSimpleMolecule& mol, std::uint32_t centre);
// Whether the one wedge starting at `centre` leaves it without a configuration as the InChI library
// reads the drawing: three neighbours whose two plain ones stand within 0.1 radian of a straight
// line or within 0.03 radian of one ray, or four whose tetrahedron (directions of unit length, the wedged one a unit up or down)
// is so flat that one of its edges lies within a sine of 0.03 of the plane of two others at their corner. Other programs draw
// such centres; our own reading of the wedge gives them a configuration all the same. False for a centre of no wedge or more than
// one. DefineConn must be current.
bool wedgeLeavesCentreOpen(const TSimpleMolecule& mol, std::uint32_t centre);
// The parity the InChI library reads from the wedges at `centre`: drawnParity, or 0 where
// wedgeLeavesCentreOpen. DefineConn must be current.
std::int32_t readParity(const TSimpleMolecule& mol, std::uint32_t centre);
// readParity of a centre whose one wedge is `wedge` (a wedge starting at it), without looking for
// it among all the bonds; 0 when `wedge` is no such wedge.
std::int32_t readParity(const TSimpleMolecule& mol, std::uint32_t centre, std::uint32_t wedge);
// Puts the one wedge of `centre` where the InChI library reads `parity` (1 or 2, by the neighbours'
// atom numbers) from it: on `preferred` when a wedge there, up or down, reads so; else on another
// single bond of the centre, those a wedge reads clearly on first. A wedge the centre had goes. True
// when some bond reads the parity; else the bonds stay as they were. Not for a centre with more than
// one wedge. DefineConn must be current.
bool wedgeReadAs(TSimpleMolecule& mol, std::uint32_t centre, std::int32_t parity, std::uint32_t preferred);
// Every centre whose one wedge no longer reads clearly (after a new layout) gets it on a bond that
// does, with the parity it had as drawnParity reads it (the drawing spread where no bond does); true when a wedge moved.
// Runs DefineConn.
bool moveUnclearWedges(TSimpleMolecule& mol);
// A drawing with real z coordinates (a 3-D molfile): every atom that may be a stereocentre gets the
// wedge, on its projected x and y, that gives the parity of its 3-D geometry, in place of the wedges
// that start there: in a 3-D record the geometry decides, as every reader takes it, whatever marks
// a writer added. The coordinates are kept. Returns the centres whose wedges gave the other
// configuration. DefineConn must be current.
std::vector<std::uint32_t> wedgesFromThreeDimensions(TSimpleMolecule& mol);
// Every double bond whose geometry is left open (BStereo kOpenGeometry) gets an either bond at one
// of its ends, where every reader takes it for "either" whatever the drawing shows, and loses the
// mark; where no neighbouring bond can carry one (each leads to another double bond, as between two
// carbonyls) the mark stays. In a ring of fewer than eight atoms (other than through a metal) the
// bond has no geometry to leave open and just loses the mark. Runs AllAboutCycles when a bond is marked.
void eitherBondsForOpenGeometry(TSimpleMolecule& mol);

}  // namespace core
