// The reaction base reader on arbitrary bytes: whole records decode with clamped counts, a short
// tail is ignored, and everything built from the records stays within them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/errors.h"
#include "platform/stream.h"
#include "reactions/reaction_card.h"
#include "reactions/reaction_search.h"
#include "reactions/result_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace reactions;
    platform::MemoryStream stream(std::as_bytes(std::span(data, size)));
    const ReactionBase base = readReactionBase(stream, "fuzz");
    if (base.records.size() != size / kRecordSize) std::abort();
    const ResultTree tree = buildResultTree(base);
    for (const ReactionHit& hit : tree.hits) {
        const ReactionRecord& record = base.records.at(hit.recordIndex);
        if (record.reactantCount() > kMaxReactants || record.productCount() > kMaxProducts || record.termCount() > kMaxTerms ||
            record.stageCount < 0 || record.stageCount > kMaxStages)
            std::abort();
        CompareHitFormulas(FirstComponent(hit.equation), hit.equation);
        std::vector<std::string> formulas;
        for (const ReactantEntry& reactant : record.reactants) formulas.push_back(reactant.formula);
        fragmentsAssignable({"C", "H", "Cl"}, formulas);
        termLines(record);
        catalogueUrl(record.documentId);
        isSafePathPart(pictureFolderOf(record.sourceFileName));
        // What the decoder gives, the encoder writes back to a record with the same counts, which
        // writes the same bytes again (the one byte 1251 leaves unassigned comes back as "?").
        const std::vector<std::byte> bytes = encodeReactionRecord(record);
        platform::MemoryStream again(bytes);
        const ReactionBase copy = readReactionBase(again, "again");
        if (copy.records.size() != 1 || copy.records[0].reactantCount() != record.reactantCount() ||
            copy.records[0].productCount() != record.productCount() || copy.records[0].termCount() != record.termCount() ||
            encodeReactionRecord(copy.records[0]) != bytes)
            std::abort();
    }
    return 0;
}
