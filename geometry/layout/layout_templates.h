#pragma once
// The templates a layout tries, each with what a ring system must hold for it to match inside.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/edited_molecule.h"
#include "geometry/layout/layout_steps.h"
#include "geometry/layout/ring_systems.h"

namespace geometry::layout {

// For each template of a list: a template that is one ring system can only match inside a ring
// system that may hold it (RingSystem::mayHold); others need nothing of that kind.
using TemplateNeeds = std::vector<std::optional<RingSystem>>;

struct TemplateSet {
    std::vector<std::unique_ptr<TEditedMolecule>> templates;
    TemplateNeeds needs;
    // Built-in templates hold their drawing until a search prepares them; a database's come prepared.
    std::vector<bool> prepared;
    // The crossings a built-in template draws on purpose (a cage in perspective), which a layout
    // around it is not blamed for; a database's drawings are not taken on trust.
    std::vector<std::int32_t> ownCrossings;
};

// The template set of a route, built on first use.
TemplateSet& templatesOf(TemplateRoute route);

}  // namespace geometry::layout
