#pragma once
// The built-in ring-system templates of the whole-molecule layout: skeletons of bridged and cage
// polycycles, macrocycles and the fullerene, drawn once (tools/make_redraw_templates authors the
// table) and matched as fragment queries.
#include <span>
#include <string_view>

namespace geometry::layout {

// Perspective: a cage drawn as chemists draw it in perspective, with crossings: adamantane, diamantane
// and triptycene, whose flat drawings squeeze bonds or rings, and the cube for substituents that no
// drawing without crossings leaves room for (both ends of a body diagonal). The layout does not count
// a template's own crossings against a drawing made around it.
enum class RedrawTemplateKind { Bridged, Cage, Macrocycle, Fullerene, Perspective };

struct RedrawTemplateEntry {
    std::string_view name;
    RedrawTemplateKind kind;
    int ringCount;                 // independent rings: bonds - atoms + 1
    std::string_view coordinates;  // TSimpleMolecule::setCoordinatesString form
};

// A cage's drawing (or one in perspective) keeps its bonds within these multiples of the mean bond:
// every such template is held to them, and the layout counts a bond beyond them as a fault.
inline constexpr double kCageBondShortest = 0.55, kCageBondLongest = 1.8;
// Bonds within these multiples of the mean look even.
inline constexpr double kEvenBondShortest = 0.8, kEvenBondLongest = 1.25;

// The table, in the order the tool wrote it.
std::span<const RedrawTemplateEntry> BuiltInRedrawTemplates();

}  // namespace geometry::layout
