/*
 * Turns a reaction record into what the forms display: term and product lines, the contents of
 * each stage, picture paths, the bibliography entry and the catalogue address. Nothing is kept
 * between calls; the caller passes in the NameLookup, whose cache serves all names of one show. A
 * picture that is not found gives an empty optional, while a missing text file raises an error.
 */
#include "reactions/reaction_card.h"

#include <algorithm>

#include "platform/text_codec.h"

namespace reactions {

namespace {

// Solvents, catalysts and others: a name beginning with "^" is shown from its eighth character.
std::string shownCompoundName(std::string name) {
    // "^" and the six characters after it are dropped: "^ABCDEFEthanol" is shown as "Ethanol". The
    // prefix is measured in characters and cut by its byte size, so a Cyrillic letter is not
    // split.
    if (name.empty() || name.front() != '^') return name;
    return name.substr(platform::utf8Prefix(name, 7).size());
}

// Columns of a bibliography line are byte columns of the Windows-1251 text.
std::string column(std::string_view line, std::size_t first, std::size_t count) {
    // Columns count from 1, so column 17 needs a line of at least 17 bytes. The test also keeps
    // substr from throwing on a short line.
    if (line.size() < first) return {};
    return platform::cp1251ToUtf8(line.substr(first - 1, count));
}

// Ids whose bibliography is a scanned page. They name the page pictures shipped with the base.
const std::vector<std::string> kPagePictureIds = {
    "J20823468182",
    "J1853720895",
    "J201474629X",
};

}  // namespace

// Code and text are joined by two blanks and the whole line is cut to 134 characters, the code
// included.
std::vector<std::string> termLines(const ReactionRecord& record) {
    std::vector<std::string> lines;
    for (const TermEntry& term : record.terms)
        lines.push_back(std::string(platform::utf8Prefix(term.code + "  " + term.text, 134)));
    return lines;
}

std::vector<std::string> productLines(const ReactionRecord& record, NameLookup& names) {
    const std::string folder = textFolderOf(record.sourceFileName);
    std::vector<std::string> lines;
    for (const ProductEntry& product : record.products) {
        const std::string name = names.participantName(folder, product.nameLine, product.glossaryCode, product.glossaryFlag);
        // Yield "85" and name "Ethanol" give "85% Ethanol"; without a yield the line is the name
        // alone. productNameOfLine relies on this form to get the name back.
        lines.push_back(product.yield.empty() ? name : product.yield + "% " + name);
    }
    return lines;
}

// Takes what follows the first percent sign, without leading blanks: "85% Ethanol" gives
// "Ethanol". A line without the sign comes back unchanged, its leading blanks included.
std::string productNameOfLine(std::string_view line) {
    const std::size_t percent = line.find('%');
    if (percent == std::string_view::npos) return std::string(line);
    return std::string(trimLeft(line.substr(percent + 1)));
}

int shownStageCount(std::int32_t stageCount) { return std::clamp<std::int32_t>(stageCount, 1, kMaxStages); }

// Sorts the participants of a record into stages by the stage number each entry carries, keeping
// record order within a list. An entry whose number is outside the shown stages appears nowhere:
// with a count of 2, a solvent of stage 3 is left out, and so is a slot with stage 0.
std::vector<StageContents> stageContents(const ReactionRecord& record, std::int32_t stageCount, NameLookup& names) {
    const std::string folder = textFolderOf(record.sourceFileName);
    std::vector<StageContents> stages(static_cast<std::size_t>(shownStageCount(stageCount)));
    for (std::size_t s = 0; s < stages.size(); ++s) {
        // Entries count stages from 1, while both stage arrays are indexed from 0.
        const int stage = static_cast<int>(s) + 1;
        StageContents& shown = stages[s];
        shown.temperature = record.stages[s].temperature;
        shown.time = record.stages[s].time;
        shown.pressure = record.stages[s].pressure;
        for (const ReactantEntry& reactant : record.reactants)
            if (reactant.stage == stage)
                shown.reactants.push_back(
                    names.participantName(folder, reactant.nameLine, reactant.glossaryCode, reactant.glossaryFlag));
        // Used for the three lists whose names may carry the "^" prefix. Reactants are handled
        // apart, as they have no negative numbers and their names are shown as stored.
        const auto fill = [&](const std::array<StageParticipantEntry, kParticipantSlots>& list, std::vector<std::string>& into) {
            for (const StageParticipantEntry& entry : list)
                if (entry.stage == stage)
                    into.push_back(shownCompoundName(names.compoundName(folder, entry.nameNumber, entry.glossaryFlag)));
        };
        fill(record.solvents, shown.solvents);
        fill(record.catalysts, shown.catalysts);
        fill(record.others, shown.others);
    }
    return stages;
}

bool itemOpensStructure(ParticipantKind kind, int stage, std::string_view item) {
    // The leading blank belongs to the compared text. The same item does open a structure in the
    // other stages, for example in stage 2.
    if (kind == ParticipantKind::Reactant) return !((stage == 1 || stage == 3) && item == " Paraformaldehyde");
    // For solvents, catalysts and others a leading "$" is what blocks the click; an empty item
    // passes, and the test for it comes first because front() needs at least one character.
    return item.empty() || item.front() != '$';
}

// With the product flag set the kind is ignored.
std::string_view structureCaptionPrefix(ParticipantKind kind, bool product) {
    if (product) return "Продукт ";
    switch (kind) {
        case ParticipantKind::Reactant: return "Реактант ";
        case ParticipantKind::Solvent: return "Растворитель ";
        case ParticipantKind::Catalyst: return "Катализатор ";
        case ParticipantKind::Other: return "Прочие ";
    }
    // Reached only with a value outside the four kinds; the caption then has no prefix.
    return {};
}

std::optional<std::filesystem::path> reactionPicturePath(const SdrFolder& sdr, std::string_view sourceFileName,
                                                         std::int32_t reactionNumber) {
    const std::string folder = pictureFolderOf(sourceFileName);
    // The folder name comes from the record. One that cannot be a single path part counts as "no
    // picture" here, so the caller has no error to handle.
    if (!isSafePathPart(folder)) return std::nullopt;
    const std::string file = std::to_string(reactionNumber) + ".emf";
    std::filesystem::path path = sdr.find({"Pics", folder, "REACT", file});
    if (path.empty()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> structurePicturePath(const SdrFolder& sdr, std::string_view sourceFileName,
                                                          const std::optional<StructureName>& structure) {
    // The reserved number is tested before the glossary flag, so it means no picture for either
    // list.
    if (!structure || structure->number == kStructureWithoutPicture) return std::nullopt;
    const std::string file = std::to_string(structure->number) + ".emf";
    std::filesystem::path path;
    // Number 12 leads to Pics\gloss_EMF\12.emf for a glossary structure and to 12.emf in the
    // STRUCT folder of the source file otherwise. The number alone is not enough, since both lists
    // count from 1.
    if (structure->glossary) {
        path = sdr.find({"Pics", "gloss_EMF", file});
    } else {
        const std::string folder = pictureFolderOf(trimLeft(sourceFileName));
        if (!isSafePathPart(folder)) return std::nullopt;
        path = sdr.find({"Pics", folder, "STRUCT", file});
    }
    if (path.empty()) return std::nullopt;
    return path;
}

std::optional<BibliographyEntry> findBibliography(const SdrFolder& sdr, std::string_view textFolder,
                                                  std::string_view documentId) {
    // A missing file raises, whereas an id that no line carries gives an empty result, so callers
    // can tell the two apart.
    const std::filesystem::path file = sdr.require({"Texts", textFolder, "Библио.txt"});
    for (const std::string& raw : readRawLines(file)) {
        const std::string_view line(raw);
        // The id fills the first 16 bytes, padded with blanks at the right. It is cut from the raw
        // line and only then converted, because documentId is compared as UTF-8. The first
        // matching line is taken.
        if (platform::cp1251ToUtf8(trimRight(line.substr(0, 16))) != documentId) continue;
        BibliographyEntry entry;
        entry.documentId = std::string(documentId);
        // Columns 17 to 29 hold the abstract number and the text starts at column 33; 30 to 32 are
        // skipped. A line that ends early leaves these fields empty.
        entry.abstractNumber = column(line, 17, 13);
        entry.text = column(line, 33, std::string_view::npos);
        entry.pagePicture = isPagePictureId(documentId);
        return entry;
    }
    return std::nullopt;
}

bool isPagePictureId(std::string_view documentId) {
    return std::find(kPagePictureIds.begin(), kPagePictureIds.end(), documentId) != kPagePictureIds.end();
}

std::optional<std::filesystem::path> pagePicturePath(const SdrFolder& sdr, std::string_view textFolder,
                                                     std::string_view documentId) {
    // The id becomes a file name, so one that is not a plain path part gives no picture.
    if (!isSafePathPart(documentId)) return std::nullopt;
    const std::string file = std::string(documentId) + ".jpg";
    std::filesystem::path path = sdr.find({"Texts", textFolder, file});
    if (path.empty()) return std::nullopt;
    return path;
}

// Only the id is encoded here. The fixed query text already is, and encoding the whole would turn
// its "%28" into "%2528". The page address is put in front unchanged.
std::string catalogueUrl(std::string_view documentId, std::string_view page) {
    return std::string(page) + "?IRL=SELECT+%28*%29+FROM+%28eARTC%29+WHERE+%28id_art%29+CONTAINS+%28E%27" +
           platform::percentEncode(documentId) + "%27%29&TYP=FULL1";
}

}  // namespace reactions
