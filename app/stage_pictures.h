#pragma once
// The conditions picture of one stage of a reaction: a table of temperature, pressure and time,
// and the stage's reactants, solvents, catalysts and other participants. Participants that the
// formula index does not hold come from the compound base "comp.ldb" of the program folder.
//
// The pictures are monochrome bitmaps recorded as metafiles: black on white, their frame the
// bitmap's size in pixels. Texts are measured by the canvas the caller passes (the GUI measures
// with its real fonts); without one they are estimated, so tests need no display.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/reaction_data.h"
#include "core/molecule.h"
#include "platform/canvas.h"
#include "platform/metafile.h"

namespace app {

// No side of a stage picture grows past this many pixels, whatever the molecules' coordinates or
// the number of participants; what lies beyond is cut off.
inline constexpr int kMaxStagePictureSide = 16384;

// The look-up of a registered compound by its number: empties molecule and name, then fills them
// from the compound whose "II" is compound; both stay empty when there is none.
using CompoundLookup = std::function<void(std::int32_t compound, core::TSimpleMolecule& molecule, std::string& name)>;

// Opens the run's compound base when folder holds "comp.ldb" (by default the program folder),
// indexed on "II"; otherwise the run has none. A base already open is closed first. Errors of
// opening the file pass to the caller. Returns whether a base is open.
bool openCompoundBase();
bool openCompoundBase(const std::filesystem::path& folder);
void closeCompoundBase();
// The look-up over the run's compound base, which it holds while it lives (closing the base does not
// pull it away); an empty function while none is open.
CompoundLookup compoundBaseLookup();

using MoleculeList = std::vector<std::unique_ptr<core::TSimpleMolecule>>;

// The font of a picture's texts: its face and character height in pixels (the sign a logical
// font gives the height is ignored; 0 takes the canvas default), and the canvas that measures
// texts (it must outlive the call; none: estimated).
struct StagePictureFont {
    std::string name;
    int height = 0;
    platform::Canvas* measurer = nullptr;
};

// The participants of one group that take part in stage, one under the other, with lines between
// them; null when the stage has none. Reactants (the k-th reactant item is the k-th molecule while
// molecules last) are drawn as structures scaled to bondLength pixels; solvents, catalysts and
// other participants as formula, title and text. An item that molecules cannot give (by their
// user data) is fetched from compounds when it is registered.
std::unique_ptr<platform::Metafile> drawParticipantGroup(const StagePictureFont& font, std::int32_t stage,
                                                         std::span<const TReagentItem> items, const MoleculeList& molecules,
                                                         int bondLength, const CompoundLookup& compounds);
std::unique_ptr<platform::Metafile> drawParticipantGroup(const StagePictureFont& font, std::int32_t stage,
                                                         std::span<const TParticipantItem> items, const MoleculeList& molecules,
                                                         int bondLength, const CompoundLookup& compounds);

// The whole picture of stage: "Стадия n" over the table of lines (those of getStageConditions),
// then the captioned groups of reactants (reactantMolecules, the reaction's reactants in order),
// solvents, catalysts and other participants (participantMolecules, found by their user data).
// Null when the stage has no condition lines and no participant. Compounds come from the run's
// compound base.
std::unique_ptr<platform::Metafile> drawReactionConditions(const StagePictureFont& font, std::int32_t stage,
                                                           const std::vector<std::string>& lines,
                                                           const MoleculeList& reactantMolecules,
                                                           const MoleculeList& participantMolecules, const TReactionData& record,
                                                           int bondLength);
// The same with the compound look-up given.
std::unique_ptr<platform::Metafile> drawReactionConditions(const StagePictureFont& font, std::int32_t stage,
                                                           const std::vector<std::string>& lines,
                                                           const MoleculeList& reactantMolecules,
                                                           const MoleculeList& participantMolecules, const TReactionData& record,
                                                           int bondLength, const CompoundLookup& compounds);

}  // namespace app
