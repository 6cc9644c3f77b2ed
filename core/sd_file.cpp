/*
 * Walks an SD file record by record, handing each one to a callback, failed reads included, and
 * then moving the reader past the record's end line.
 */
#include "core/sd_file.h"

namespace core {

void skipToNextSDRecord(TextReader& in) {
    std::string line;
    while (in.readLine(line))
        if (line.compare(0, 4, "$$$$") == 0) return;
}

bool onlyBlankTextLeft(TextReader& in) {
    const std::string_view ahead = in.lookAhead();
    // A look-ahead filled to its bound may hide a record behind the blanks.
    if (ahead.size() >= in.lookAheadLimit()) return false;
    return ahead.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::size_t readSdRecords(TextReader& in, const SdReadOptions& options, const std::function<bool(SdRecord&)>& each) {
    std::size_t count = 0;
    bool goOn = true;
    while (goOn && !in.atEnd() && !onlyBlankTextLeft(in)) {
        SdRecord record;
        record.number = ++count;
        record.firstLine = in.lineNumber() + 1;
        record.molecule = std::make_unique<TSimpleMolecule>();
        record.ok = record.molecule->SDFLoad(in, record.name, record.comment, nullptr, options.noChargeRepair, nullptr, false);
        record.error = record.molecule->GetLastError();
        goOn = each(record);
        // Runs even when the callback ends the walk, leaving the reader behind this record. Had
        // the callback consumed the "$$$$" line itself, this would swallow the next record.
        skipToNextSDRecord(in);
    }
    return count;
}

}  // namespace core
