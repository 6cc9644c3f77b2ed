#pragma once
// What tests reset in the layout's run-wide state: the programs never call these.

namespace geometry::layout {
// Forget the template database, and the templates made from it or from the built-in set, so that
// the next layout looks for them again (clean_database, layout_templates).
void ResetRedrawDatabase();
void ResetRedrawTemplates();
}  // namespace geometry::layout
