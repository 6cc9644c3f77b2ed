/*
 * Draws one stage of a reaction as a single picture: the conditions table, then reactants,
 * solvents, catalysts and other participants, each under a bold caption. Pictures are nested:
 * structures and formulas are drawn first, placed into a group, and the groups are stacked by
 * drawReactionConditions. At each level the contents are measured before the frame is sized, so
 * measuring and drawing must use the same lines and gaps. Compounds without a loaded molecule can
 * come from the compound base, a holder shared by the whole run that openCompoundBase fills and
 * closeCompoundBase empties.
 */
#include "app/stage_pictures.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "app/local_database_manager.h"
#include "app/urb_pictures.h"
#include "core/common.h"
#include "geometry/edited_molecule.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/program_folder.h"
#include "platform/string_table.h"

namespace app {

namespace {

// Margins of a group picture and of the pictures of its entries.
constexpr int kAcross = 25;
constexpr int kDown = 20;
// Atoms closer than this in a direction count as lying on one line across it.
constexpr double kFlat = 0.01;

// Sides are added up as 64-bit numbers and narrowed to int only here, after the cut to the limit;
// a side of 0 or less becomes 1.
int clampSide(std::int64_t side) { return static_cast<int>(std::clamp<std::int64_t>(side, 1, kMaxStagePictureSide)); }

// A picture being drawn: its texts measured by the caller's canvas, its size known before the first
// stroke (a bitmap is sized, then painted white, then drawn on).
class Picture {
public:
    explicit Picture(const StagePictureFont& font) : picture_(std::make_unique<platform::Metafile>()) {
        picture_->setMeasuringCanvas(font.measurer);
        regular_.name = font.name;
        // Only the size of the height counts, not its sign. Widening to 64 bits first keeps abs
        // defined for the lowest int, and a height of 0 leaves the font's default pixel size.
        const std::int64_t height = std::abs(std::int64_t{font.height});
        if (height != 0) regular_.pixelSize = static_cast<int>(std::min<std::int64_t>(height, kMaxStagePictureSide));
        bold_ = regular_;
        bold_.bold = true;
        picture_->setFont(regular_);
    }

    // Between calls the regular font is the current one; each method that switches to bold sets it
    // back, so a bold measurement can't leak into later drawing.
    platform::Size extent(std::string_view text, bool bold = false) {
        picture_->setFont(bold ? bold_ : regular_);
        const platform::Size size = picture_->textExtent(text);
        picture_->setFont(regular_);
        return size;
    }
    int width(std::string_view text, bool bold = false) { return extent(text, bold).width; }
    int height(std::string_view text, bool bold = false) { return extent(text, bold).height; }

    // Sizes the bitmap (each side held to 1..kMaxStagePictureSide) and paints it white.
    void begin(std::int64_t width, std::int64_t height) {
        const platform::Size frame{clampSide(width), clampSide(height)};
        picture_->setFrame(frame);
        // With a clear pen the white rectangle gets no outline. The black pen set after it is the
        // one line() draws with.
        picture_->setPen({.style = platform::PenStyle::Clear});
        picture_->setBrush({.color = platform::kWhite});
        picture_->rectangle({0, 0, frame.width, frame.height});
        picture_->setPen({.color = platform::kBlack, .width = 1});
        picture_->setFont(regular_);
    }
    // The width after clamping, which can be less than begin was asked for.
    int frameWidth() const { return picture_->frame().width; }

    void text(int x, int y, std::string_view text, bool bold = false) {
        picture_->setFont(bold ? bold_ : regular_);
        picture_->textOut({x, y}, text);
        picture_->setFont(regular_);
    }
    void line(int x1, int y1, int x2, int y2) { picture_->line({x1, y1}, {x2, y2}); }
    // Playing leaves the inner picture's last pen behind (its background's is clear): restore ours.
    void place(const platform::Metafile& inner, int x, int y) {
        const platform::Pen pen = picture_->pen();
        const platform::Brush brush = picture_->brush();
        inner.play(*picture_, {x, y});
        picture_->setPen(pen);
        picture_->setBrush(brush);
        picture_->setFont(regular_);
    }
    platform::Canvas& canvas() { return *picture_; }

    // The bitmap, no longer tied to the measuring canvas.
    std::unique_ptr<platform::Metafile> finish() {
        // The measuring canvas is the caller's, so the result must not keep pointing to it. The
        // picture is moved out here: no other method may be called on this object afterwards.
        picture_->setMeasuringCanvas(nullptr);
        return std::move(picture_);
    }

private:
    std::unique_ptr<platform::Metafile> picture_;
    platform::Font regular_, bold_;
};

// Keeps empty pieces: "a;;b" gives "a", "" and "b", and an empty text gives one empty piece. The
// result therefore has at least one element, which textLines relies on when it takes back().
std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        pieces.emplace_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return pieces;
        from = at + 1;
    }
}

std::string withoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// One participant as the group shows it: a picture (structure or formula), a text under it, or both.
struct Entry {
    std::string text;
    std::unique_ptr<platform::Metafile> picture;
};

// The lines an entry's text is written in: cut at "@", and for an entry without a picture the
// rest also at ";"; trimmed, empty lines left out. The group is sized by these same lines, so
// that a name with ";" under a structure is not wider than its picture says.
std::vector<std::string> textLines(const Entry& entry) {
    std::vector<std::string> lines;
    std::vector<std::string> pieces = splitAt(entry.text, '@');
    if (!entry.picture) {
        // Only the piece after the last "@" is cut again: "A;B@C;D" gives "A;B", "C" and "D"
        // without a picture, but "A;B" and "C;D" with one.
        std::vector<std::string> rest = splitAt(pieces.back(), ';');
        pieces.pop_back();
        pieces.insert(pieces.end(), rest.begin(), rest.end());
    }
    for (std::string& piece : pieces) {
        core::TrimBlanks(piece);
        if (!piece.empty()) lines.push_back(std::move(piece));
    }
    return lines;
}

// Black on white whatever the molecule's colour options: highlight and stereo colours too.
void useMonochromeColours(geometry::TDrawMolecule& mol) {
    for (int index = geometry::kForegroundColor; index <= geometry::kStereoColorEither; ++index)
        mol.SetReferenceColor(index, index == geometry::kBackgroundColor ? 0xFFFFFF : 0x000000);
}

// A reactant's structure at bondLength pixels per bond, kAcross and kDown from the bitmap's edges.
std::unique_ptr<platform::Metafile> structurePicture(const StagePictureFont& font, const core::TSimpleMolecule& mol,
                                                     int bondLength) {
    // Works on a copy, because the scaling, shifting and recolouring below rewrite the atoms and
    // the caller's molecule must stay as it was.
    geometry::TEditedMolecule w;
    w.MoleculeCopy(&mol);
    w.FIOPT3 = core::st_Symbol;
    w.DefineConn();
    useMonochromeColours(w);
    // Without bonds the distance between atoms stands in for the bond length. An average near
    // zero, as for a single atom, skips the scaling and so the division by it. With bondLength 30
    // and an average of 1.5 each coordinate is multiplied by 20.
    const double average = w.nBonds() > 0 ? w.AverageBondLength() : w.AverageAtomDistance();
    if (average > kFlat) {
        const double factor = bondLength / average;
        for (std::uint32_t a = 1; a <= w.nAtoms(); ++a) {
            w.atoms().SetXCoor(a, w.atoms().GetXCoor(a) * factor);
            w.atoms().SetYCoor(a, w.atoms().GetYCoor(a) * factor);
        }
    }
    // Measured after scaling, since the picture size and the shift below are in pixels.
    CoordinateRange across = coordinateRange(w, false), down = coordinateRange(w, true);
    // A molecule without extent in a direction is centred on half a bond there.
    for (const bool vertical : {false, true}) {
        CoordinateRange& range = vertical ? down : across;
        if (!(range.extent() <= kFlat)) continue;
        for (std::uint32_t a = 1; a <= w.nAtoms(); ++a)
            vertical ? w.atoms().SetYCoor(a, bondLength / 2) : w.atoms().SetXCoor(a, bondLength / 2);
        // The atoms have just been moved, so the measured range no longer holds and is replaced:
        // with bondLength 30 they lie at 15 in a range of 0 to 15.
        range = {0, static_cast<double>(bondLength / 2)};
    }
    for (std::uint32_t a = 1; a <= w.nAtoms(); ++a) {
        // Subtracting the low end puts the leftmost atom at kAcross, whatever the sign of the
        // original coordinates; the next line does the same downwards with kDown.
        w.atoms().SetXCoor(a, w.atoms().GetXCoor(a) + kAcross - across.low);
        w.atoms().SetYCoor(a, w.atoms().GetYCoor(a) + kDown - down.low);
        w.atoms().SetABColor(a, 0xFFFFFFFF);
    }
    w.FIOPT1 = core::hs_On;
    Picture picture(font);
    // An extent of 100 pixels across gives a width of 100 + 25 + 25 = 150.
    picture.begin(platform::roundClamped<std::int64_t>(across.extent() + kAcross + kAcross),
                  platform::roundClamped<std::int64_t>(down.extent() + kDown + kDown));
    w.FragmentOut(picture.canvas(), nullptr, nullptr, nullptr);
    return picture.finish();
}

// A participant as text: its formula and title, and under them the item's text when it has one.
std::unique_ptr<platform::Metafile> formulaPicture(const StagePictureFont& font, const core::TSimpleMolecule& mol,
                                                   const std::string& itemText) {
    geometry::TEditedMolecule w;
    w.MoleculeCopy(&mol);
    w.DefineConn();
    // The blanks are taken out of the formula alone, so "C2 H6 O" becomes "C2H6O"; the title keeps
    // its own.
    std::vector<std::string> lines{withoutBlanks(w.DetermineFormula()) + " " + mol.JCAMPTitle()};
    if (!itemText.empty()) lines.push_back(itemText);
    Picture picture(font);
    const int lineHeight = picture.height("A");
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, picture.width(line));
    // The height has room for one line more than is written. Two lines of 16 pixels give 16 * 3 +
    // 20 = 68, with the texts starting at 10 and 26.
    picture.begin(std::int64_t{kAcross} + widest, std::int64_t{lineHeight} * static_cast<std::int64_t>(lines.size() + 1) + kDown);
    for (std::size_t i = 0; i < lines.size(); ++i) picture.text(2, 10 + lineHeight * static_cast<int>(i), lines[i]);
    return picture.finish();
}

// An item of either kind as the group reads it.
struct GroupItem {
    std::int32_t compound = 0;
    std::int32_t stage = 0;
    bool registered = false;
    std::string text;
};

// A reactant item has no text of its own; it can only get one from the compound base.
GroupItem groupItem(const TReagentItem& item) { return {item.compound, item.stage, item.registered != 0, {}}; }
GroupItem groupItem(const TParticipantItem& item) { return {item.compound, item.stage, item.registered != 0, item.text}; }

// Collects the entries of the stage, measures them, then draws them from top to bottom. The item
// type picks the mode at compile time: reactants are drawn as structures, other participants as
// formula and title. Returns null when nothing of the stage can be shown, which lets the caller
// leave out the caption.
template <class Item> std::unique_ptr<platform::Metafile> drawGroup(const StagePictureFont& font, std::int32_t stage,
                                                                    std::span<const Item> items, const MoleculeList& molecules,
                                                                    int bondLength, const CompoundLookup& compounds) {
    constexpr bool reactantMode = std::is_same_v<Item, TReagentItem>;
    std::vector<Entry> entries;
    for (std::size_t k = 0; k < items.size(); ++k) {
        GroupItem item = groupItem(items[k]);
        // k goes on counting over skipped items, so it stays the position in the whole list, as
        // the look-up by index below needs.
        if (item.stage != stage) continue;

        const core::TSimpleMolecule* mol = nullptr;
        // Declared outside the branches because mol may point to it until the entry's picture has
        // been drawn.
        core::TSimpleMolecule fromBase;
        // Reactant molecules run parallel to the reactant items. A null pointer at k ends the
        // search: neither the other molecules nor the base are asked. Items beyond the end of the
        // list, and all other participants, are matched by number instead.
        if (reactantMode && k < molecules.size()) {
            mol = molecules[k].get();
        } else {
            // Number 0 names no compound: molecules whose user data was never set must not match it.
            if (!(item.registered && onlyInCompoundBase(item.compound)) && item.compound != 0) {
                const auto found = std::find_if(molecules.begin(), molecules.end(), [&](const auto& candidate) {
                    return candidate && candidate->UserData() == item.compound;
                });
                if (found != molecules.end()) mol = found->get();
            }
            // The base is the last resort, for registered compounds only, and an empty look-up is
            // passed over. Name and structure count separately: a name without a structure still
            // gives a text entry.
            if (mol == nullptr && item.registered && compounds) {
                std::string name;
                compounds(item.compound, fromBase, name);
                // A base without a name for it keeps the item's own text.
                if (!name.empty()) item.text = name;
                if (fromBase.nAtoms() > 0) mol = &fromBase;
            }
        }

        Entry entry;
        if (mol != nullptr && mol->nAtoms() > 0) {
            if (reactantMode) {
                entry.picture = structurePicture(font, *mol, bondLength);
            } else {
                entry.picture = formulaPicture(font, *mol, item.text);
                // The formula picture already contains this text; left in place, it would be drawn
                // a second time underneath.
                item.text.clear();
            }
        }
        entry.text = std::move(item.text);
        // An item with neither picture nor text is dropped, so it takes no gap and no separator
        // line.
        if (entry.picture || !entry.text.empty()) entries.push_back(std::move(entry));
    }
    if (entries.empty()) return nullptr;

    Picture picture(font);
    const int lineHeight = picture.height("W");
    // Each entry has a gap of 20 above it and the last one 20 below: two entries need 40 + 20 = 60
    // pixels besides their contents.
    std::int64_t widest = 0, height = 40 + (static_cast<std::int64_t>(entries.size()) - 1) * 20;
    std::vector<std::vector<std::string>> lines;
    for (const Entry& entry : entries) {
        lines.push_back(textLines(entry));
        if (entry.picture) {
            widest = std::max<std::int64_t>(widest, entry.picture->frame().width);
            height += entry.picture->frame().height;
        }
        for (const std::string& line : lines.back()) widest = std::max<std::int64_t>(widest, picture.width(line) + 50);
        // One line more than the text has is reserved for each entry with text. The drawing loop
        // does not use it, so it ends up as free space at the bottom.
        if (!lines.back().empty()) height += std::int64_t{lineHeight} * static_cast<std::int64_t>(lines.back().size() + 1);
    }
    picture.begin(widest + 50, height);
    const int width = picture.frameWidth();
    int y = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The separator runs through the middle of the 20-pixel gap between two entries. It uses
        // the clamped frame width, so it also ends inside a picture that was cut.
        if (i > 0) picture.line(kAcross, y + 10, width - kAcross, y + 10);
        y += 20;
        if (entries[i].picture) {
            picture.place(*entries[i].picture, kAcross, y);
            y += entries[i].picture->frame().height;
        }
        for (const std::string& line : lines[i]) {
            picture.text(kAcross, y, line);
            y += lineHeight;
        }
        // Past the largest side nothing more can fall inside the frame, so the remaining entries
        // are skipped.
        if (y > kMaxStagePictureSide) break;
    }
    return picture.finish();
}

struct Captioned {
    std::string caption;
    std::unique_ptr<platform::Metafile> picture;
};

// The table of the stage's conditions: a column of captions and the cells of each line.
std::unique_ptr<platform::Metafile> conditionsTable(const StagePictureFont& font, const std::vector<std::string>& lines) {
    using platform::loadResString;
    namespace strings = platform::strings;
    // The captions go to the lines by position, so their order must be the one getStageConditions
    // writes: temperature, pressure, time.
    const std::string_view captions[] = {loadResString(strings::StageTemperature), loadResString(strings::StagePressure),
                                         loadResString(strings::StageTime)};
    Picture picture(font);
    int columnWidth = picture.width(captions[0], true);
    int rowHeight = picture.height(captions[0], true);
    std::vector<std::vector<std::string>> cells;
    std::size_t columns = 0;
    for (const std::string& line : lines) {
        cells.push_back(splitAt(line, ';'));
        // Every line counts, not the first alone: a wider line would write past the table.
        columns = std::max(columns, cells.back().size());
        for (const std::string& cell : cells.back()) columnWidth = std::max(columnWidth, picture.width(cell));
    }
    // The extra 10 leaves 5 pixels on either side of the widest cell, because texts start 5 pixels
    // right of their column's line.
    columnWidth += 10;
    rowHeight += picture.height("W");
    const auto rows = static_cast<std::int64_t>(lines.size());
    // One column is added for the captions, and all columns are equally wide. Three cells per line
    // at a width of 80 give 4 * 80 = 320, a picture 335 wide and vertical lines at 5, 85, 165, 245
    // and 325.
    const std::int64_t tableWidth = static_cast<std::int64_t>(columns + 1) * columnWidth;
    picture.begin(tableWidth + 15, rows * rowHeight + 15);

    // The far edges are held to the largest side, like the bitmap itself. The loops below compare
    // in 64 bits against them before narrowing to int, so a huge table stops early instead of
    // overflowing.
    const int right = static_cast<int>(std::min<std::int64_t>(5 + tableWidth, kMaxStagePictureSide));
    const int bottom = static_cast<int>(std::min<std::int64_t>(5 + rows * rowHeight, kMaxStagePictureSide));
    for (std::int64_t r = 0; r <= rows && 5 + r * rowHeight <= bottom; ++r)
        picture.line(5, 5 + static_cast<int>(r * rowHeight), right, 5 + static_cast<int>(r * rowHeight));
    for (std::size_t j = 0; j <= columns + 1 && 5 + static_cast<std::int64_t>(j) * columnWidth <= right; ++j)
        picture.line(5 + static_cast<int>(j) * columnWidth, 5, 5 + static_cast<int>(j) * columnWidth, bottom);
    for (std::size_t i = 0; i < cells.size() && 5 + static_cast<std::int64_t>(i) * rowHeight < bottom; ++i) {
        const int top = 5 + static_cast<int>(i) * rowHeight;
        // Cell r goes into column r + 1, since column 0 holds the caption.
        for (std::size_t r = 0; r < cells[i].size(); ++r)
            picture.text(10 + static_cast<int>(r + 1) * columnWidth, top + 2, cells[i][r]);
        // Lines after the third are drawn without a caption, as there is none to index.
        if (i < std::size(captions)) picture.text(10, top + 1, captions[i], true);
    }
    return picture.finish();
}

// The run's compound base, from start-up to the end of the run.
platform::Ref<TLocalDatabaseManager>& compoundBase() {
    static platform::Ref<TLocalDatabaseManager> base;
    return base;
}

}  // namespace

bool openCompoundBase() { return openCompoundBase(platform::programFolder()); }

bool openCompoundBase(const std::filesystem::path& folder) {
    // Closing first means that a folder without a base leaves the run with none, not with the
    // previous one.
    closeCompoundBase();
    // The base may be named in any case ("COMP.LDB"): data folders come from file systems that ignore it.
    const std::filesystem::path file = platform::findIgnoringCase(folder, "comp.ldb");
    if (file.empty()) return false;
    auto base = TLocalDatabaseManager::Create(nullptr, file);
    base->SetIndexFields({"II"});
    // Stored only once it is fully set up: if creating it or setting its index fields throws, the
    // run has no base.
    compoundBase() = std::move(base);
    return true;
}

void closeCompoundBase() { compoundBase().reset(); }

CompoundLookup compoundBaseLookup() {
    // The look-up holds the base: closing the run's base leaves it usable while it lives.
    platform::Ref<TLocalDatabaseManager> base = compoundBase();
    // Without an open base the result is an empty look-up, which drawGroup tests before calling.
    if (!base) return {};
    return [base](std::int32_t compound, core::TSimpleMolecule& molecule, std::string& name) {
        // getData delivers both names; the Russian one is received here and dropped.
        std::string russianName;
        base->getData(compound, &molecule, name, russianName);
    };
}

std::unique_ptr<platform::Metafile> drawParticipantGroup(const StagePictureFont& font, std::int32_t stage,
                                                         std::span<const TReagentItem> items, const MoleculeList& molecules,
                                                         int bondLength, const CompoundLookup& compounds) {
    return drawGroup(font, stage, items, molecules, bondLength, compounds);
}

std::unique_ptr<platform::Metafile> drawParticipantGroup(const StagePictureFont& font, std::int32_t stage,
                                                         std::span<const TParticipantItem> items, const MoleculeList& molecules,
                                                         int bondLength, const CompoundLookup& compounds) {
    return drawGroup(font, stage, items, molecules, bondLength, compounds);
}

std::unique_ptr<platform::Metafile> drawReactionConditions(const StagePictureFont& font, std::int32_t stage,
                                                           const std::vector<std::string>& lines,
                                                           const MoleculeList& reactantMolecules,
                                                           const MoleculeList& participantMolecules, const TReactionData& record,
                                                           int bondLength) {
    // Takes the base that is open at the moment of the call; the overload with a look-up leaves
    // that choice to the caller.
    return drawReactionConditions(font, stage, lines, reactantMolecules, participantMolecules, record, bondLength,
                                  compoundBaseLookup());
}

std::unique_ptr<platform::Metafile> drawReactionConditions(const StagePictureFont& font, std::int32_t stage,
                                                           const std::vector<std::string>& lines,
                                                           const MoleculeList& reactantMolecules,
                                                           const MoleculeList& participantMolecules, const TReactionData& record,
                                                           int bondLength, const CompoundLookup& compounds) {
    using platform::loadResString;
    namespace strings = platform::strings;
    // The order of adding is the order from top to bottom. Captions are stored with their pictures
    // because the total size must be known before anything is drawn.
    std::vector<Captioned> parts;
    if (!lines.empty())
        parts.push_back({platform::formatMessage(loadResString(strings::StageCaption), {std::to_string(stage)}),
                         conditionsTable(font, lines)});
    const auto add = [&](int caption, std::unique_ptr<platform::Metafile> group) {
        // A null group means the stage has no such participants, and then its caption is left out
        // too.
        if (group) parts.push_back({platform::text(caption), std::move(group)});
    };
    add(strings::StageReactants, drawParticipantGroup(font, stage, std::span<const TReagentItem>(record.FReagentList),
                                                      reactantMolecules, bondLength, compounds));
    const std::pair<int, const std::vector<TParticipantItem>*> groups[] = {
        {strings::StageSolvents, &record.FSolvents},
        {strings::StageCatalysts, &record.FCatalysts},
        {strings::StageOtherParticipants, &record.FNonIndex},
    };
    for (const auto& [caption, items] : groups)
        add(caption, drawParticipantGroup(font, stage, std::span<const TParticipantItem>(*items), participantMolecules,
                                          bondLength, compounds));
    if (parts.empty()) return nullptr;

    Picture picture(font);
    const int lineHeight = picture.height("W") + 5;
    std::int64_t width = 0, height = 0;
    for (const Captioned& part : parts) {
        // The caption and the picture (placed one pixel in) both fit: neither is cut at the right.
        width = std::max<std::int64_t>(
            {width, std::int64_t{part.picture->frame().width} + 1, std::int64_t{picture.width(part.caption, true)} + 5});
        height += lineHeight + part.picture->frame().height;
    }
    picture.begin(width, height);
    int y = 0;
    for (const Captioned& part : parts) {
        if (y > kMaxStagePictureSide) break;
        picture.text(5, y, part.caption, true);
        picture.place(*part.picture, 1, y + lineHeight);
        // Advances by the same amount that was added to the height above; changing one without the
        // other would cut off the last part or leave a blank strip.
        y += lineHeight + part.picture->frame().height;
    }
    return picture.finish();
}

}  // namespace app
