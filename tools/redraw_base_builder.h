#pragma once
// Template redraw databases ("redrawBase.bin") from the structures of an SD file: every polycyclic
// ring skeleton met is filed once, with the best drawing found for it and how often it occurred.
#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/layout/clean_database.h"

namespace tools {

inline constexpr std::string_view kRedrawBaseUsage =
    "Usage: make-redraw-base [--peel] structures.sdf redrawBase.bin\n"
    "Writes a template redraw database of the polycyclic ring skeletons of the structures, each\n"
    "with its best drawing. --peel files skeletons with singly fused rings of up to 7 members\n"
    "peeled off. The InChI library is needed for the keys.\n";

struct RedrawBaseSummary {
    std::size_t records = 0;            // SD records read
    std::vector<std::string> failures;  // "record n: reason" for each record that did not read
};

// Files the skeletons of every record of in into database (merged into its indexes at the end).
RedrawBaseSummary fillRedrawBase(std::istream& in, geometry::layout::TCleanDatabase& database, bool removeCondensed);

}  // namespace tools
