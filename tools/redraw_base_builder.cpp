/*
 * Feeds the molecule of each SD record that was read to the database and sorts it once after the
 * last; a failed record adds a line to summary.failures and reaches no skeleton.
 */
#include "tools/redraw_base_builder.h"

#include "core/sd_file.h"
#include "core/text_file.h"

namespace tools {

RedrawBaseSummary fillRedrawBase(std::istream& in, geometry::layout::TCleanDatabase& database, bool removeCondensed) {
    RedrawBaseSummary summary;
    core::TextReader reader(in);
    summary.records = core::readSdRecords(reader, {}, [&](core::SdRecord& record) {
        if (!record.ok) {
            summary.failures.push_back("record " + std::to_string(record.number) + ": " + record.error);
            return true;
        }
        database.processMolecule(*record.molecule, removeCondensed);
        return true;
    });
    database.quickSort();
    return summary;
}

}  // namespace tools
