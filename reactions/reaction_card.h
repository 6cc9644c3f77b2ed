#pragma once
// What the reaction card, the stage form, the structure form and the bibliography form show,
// computed from a copy of one record (the card's CardRecord) and the files of the SDR folder.
//
// Pictures below the SDR folder:
//   "Pics\<picture folder>\REACT\<reaction number>.emf"   reaction scheme
//   "Pics\<picture folder>\STRUCT\<n>.emf"                structure of Names.txt line n
//   "Pics\gloss_EMF\<n>.emf"                              structure of Gloss_Names_.txt line n
//   "Texts\<text folder>\<document id>.jpg"               bibliography page picture
// Bibliography: "Texts\<text folder>\Библио.txt", per line the document id in columns 1-16,
// the abstract number in 17-29 and the text from column 33.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reactions/participant_names.h"
#include "reactions/reaction_record.h"
#include "reactions/sdr_folder.h"

namespace reactions {

// The card's term lines: code, two blanks, text; at most 134 characters.
std::vector<std::string> termLines(const ReactionRecord& record);
// The card's product lines: yield, "% " and the name, or the name alone without a yield.
std::vector<std::string> productLines(const ReactionRecord& record, NameLookup& names);
// The name a product line hands to the structure form: the text after its first "%" without
// leading blanks, or the whole line when it has no "%".
std::string productNameOfLine(std::string_view line);

// The stage count the stage form shows: clamped to 1..6.
int shownStageCount(std::int32_t stageCount);

enum class ParticipantKind { Reactant, Solvent, Catalyst, Other };

struct StageContents {
    std::string temperature;  // empty: not given, field hidden
    std::string time;
    std::string pressure;
    std::vector<std::string> reactants;
    std::vector<std::string> solvents;  // names beginning with "^" lose their first seven characters
    std::vector<std::string> catalysts;
    std::vector<std::string> others;
};
// The stages 1 to shownStageCount(stageCount), participants in record order.
std::vector<StageContents> stageContents(const ReactionRecord& record, std::int32_t stageCount, NameLookup& names);
// Whether a click on a stage form item opens the structure form: not for " Paraformaldehyde"
// among the reactants of stages 1 and 3, nor for solvent, catalyst or other items beginning "$".
bool itemOpensStructure(ParticipantKind kind, int stage, std::string_view item);
// "Продукт ", "Реактант ", "Растворитель ", "Катализатор ", "Прочие ".
std::string_view structureCaptionPrefix(ParticipantKind kind, bool product = false);

// The scheme picture; nothing when the source file name gives no usable picture folder.
std::optional<std::filesystem::path> reactionPicturePath(const SdrFolder& sdr, std::string_view sourceFileName,
                                                         std::int32_t reactionNumber);
// The structure picture of a looked-up name (leading blanks of the source file name removed
// before its folder is taken); nothing for a name not found, for line 1642, or for an unusable
// folder.
std::optional<std::filesystem::path> structurePicturePath(const SdrFolder& sdr, std::string_view sourceFileName,
                                                          const std::optional<StructureName>& structure);

struct BibliographyEntry {
    std::string documentId;
    std::string abstractNumber;  // columns 17-29
    std::string text;            // column 33 on
    bool pagePicture = false;    // the id is one of the page-picture ids: show the .jpg, not the text
};
// The first line of the folder's "Библио.txt" whose key equals the document id; nothing when no
// line does. Raises EInOutError when the file is missing.
std::optional<BibliographyEntry> findBibliography(const SdrFolder& sdr, std::string_view textFolder, std::string_view documentId);
// Ids whose bibliography is a scanned page (the page pictures shipped with the base).
bool isPagePictureId(std::string_view documentId);
// The page picture; nothing when the id or folder cannot be a path part.
std::optional<std::filesystem::path> pagePicturePath(const SdrFolder& sdr, std::string_view textFolder,
                                                     std::string_view documentId);

// The catalogue search page of a document, its id percent-encoded into the query.
inline constexpr std::string_view kCataloguePage = "https://katalog.velard-okt.example/srch_result.aspx";
std::string catalogueUrl(std::string_view documentId, std::string_view page = kCataloguePage);

}  // namespace reactions
