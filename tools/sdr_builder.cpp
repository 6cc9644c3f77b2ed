/*
 * Turns a line-by-line description of reactions into the files of an SDR folder. Builder first
 * parses the whole text into memory: finished records, lines of the text files, and a list of
 * pictures. The directives of a reaction fill one current record, which the next "reaction:" or
 * the end of the text closes. Names and glossary entries get their line numbers in order of first
 * appearance, and picture files are named by the same numbers. Only then does writing begin, so an
 * error in the description leaves the folder untouched.
 */
#include "tools/sdr_builder.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/text_codec.h"
#include "reactions/reaction_card.h"
#include "reactions/reaction_record.h"
#include "reactions/result_tree.h"
#include "reactions/sdr_folder.h"
#include "tools/sdr_pictures.h"
#include "tools/tool_main.h"

namespace tools {

// Has to agree with parseLine and reactionLine, which hold the actual rules. They also limit the
// counts of stages, reactants, products, participants and terms, which this text leaves out.
const std::string_view kSdrDescriptionFormat =
    R"(Description format (UTF-8; one directive a line; "#" starts a comment line; fields are
separated by "|"; blanks around fields are dropped):

  info: TEXT                      a line of "R_info.txt" (base information)
  negative: NAME                  the next line of "Texts\F_999.txt": the name of number -1, -2, ...
  gloss: CODE | NAME              a line of "Texts\Gloss_Names.txt" (code of at most 4 characters);
                                  NAME is also the next line of "Texts\Gloss_Names_.txt", whose
                                  structure picture is "Pics\gloss_EMF\<line>.emf"
  term-list E: TEXT               a line of "Texts\TERMS\E.txt" (also Y and Z); its code is its
                                  first four characters
  reaction: SOURCE FILE | NUMBER  starts a reaction record; the source file name (at most 12
                                  characters) gives its text folder (first 8 characters) and its
                                  picture folder (without the last 4); the scheme picture is
                                  "Pics\<picture folder>\REACT\<number>.emf"
  The lines below belong to the last reaction:
  group: KEY                      group key (at most 6 characters)
  document: TEXT                  document text (at most 15 characters)
  sid: ID | ABSTRACT | TEXT       document id; adds the line to the folder's "Библио.txt" once
                                  (a page picture "<ID>.jpg" for the ids shown as pages)
  stages: N                       stage count (default: the highest stage named, at least 1)
  stage: N | TEMPERATURE | TIME | PRESSURE
  reactant: STAGE | FORMULA | NAME
  product: FORMULA | YIELD | NAME (YIELD may be empty)
  solvent: STAGE | NAME           also catalyst: and other:
  term: CODE | TEXT               a subject term of the reaction

  NAME is one of: a plain name (a line of the folder's "Names.txt", added on first use, with its
  structure picture "Pics\<picture folder>\STRUCT\<line>.emf"); "@CODE", a glossary name; "-N",
  line N of "F_999.txt" (solvents, catalysts, others); "#N", name line N as it is.

Example:
  term-list E: E001 Галогенирование
  reaction: RX000001.RDF | 1
  group: ГАЛОГ
  stage: 1 | 20-25 °C | 2 ч |
  reactant: 1 | C6H6 | Бензол
  reactant: 1 | Br2 | Бром
  product: C6H5Br | 85 | Бромбензол
  product: HBr | | Бромистый водород
  catalyst: 1 | Железо
  term: E001 | Галогенирование
)";

// reactionsBefore counts finished reactions only: an error within the third reaction carries 2.
SdrDescriptionError::SdrDescriptionError(const std::string& source, std::uint64_t line, const std::string& message,
                                         std::size_t reactionsBefore)
    : ParseError(source, Unit::Line, line, message), reactionsBefore(reactionsBefore) {}

namespace {

using platform::ParseError;

// A bibliography line: the document id in columns 1-16, the abstract number in 17-29, the text
// from column 33; a longer field would shift the columns after it.
constexpr std::size_t kAbstractNumberWidth = 13;

// Texts of one text folder, shared by all reactions whose source file names lead to it. The name
// at index i of names stands on line i + 1, and lineOf holds that one-based line; the two must
// grow together. documentIds keeps a document from getting a second bibliography line.
struct FolderTexts {
    std::vector<std::string> names;
    std::map<std::string, int> lineOf;
    std::vector<std::string> bibliography;
    std::set<std::string> documentIds;
};

// For a glossary name both numbers hold the code. Otherwise glossaryCode is 0 and number is a line
// of "Names.txt" or, when negative, of "F_999.txt".
struct NameRef {
    std::int32_t number = 0;
    std::int32_t glossaryCode = 0;
    bool glossary = false;
};

// Also drops a trailing carriage return, so descriptions with CRLF ends parse alike. The result is
// a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The loop runs one step past the last character to close the final field. So "1 | 20 |" gives
// three fields, the last one empty, and an empty text gives one empty field.
std::vector<std::string> splitFields(std::string_view text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '|') {
            fields.emplace_back(trim(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    return fields;
}

// Counts the UTF-8 bytes that do not continue a character (those not of the form 10xxxxxx):
// "ГАЛОГ" has ten bytes but counts as 5.
std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Pads by characters, not bytes, so that columns line up once the text is Windows-1251 with one
// byte a character. A longer text comes back uncut; callers check the width first.
std::string padRight(std::string_view text, std::size_t width) {
    std::string padded(text);
    const std::size_t length = characters(text);
    if (length < width) padded.append(width - length, ' ');
    return padded;
}

// Used once: parse, then write. The line counter and the collected lists are not reset between
// calls.
class Builder {
public:
    Builder(std::string source, SdrBuildOptions options) : source_(std::move(source)), options_(options) {}

    // The condition includes start == size, so an empty description or the end after a final
    // newline is parsed as one more blank line, which parseLine ignores. line_ goes up before the
    // parsing, so errors count lines from 1.
    void parse(std::string_view description) {
        std::size_t start = 0;
        while (start <= description.size()) {
            std::size_t end = description.find('\n', start);
            if (end == std::string_view::npos) end = description.size();
            ++line_;
            parseLine(trim(description.substr(start, end - start)));
            start = end + 1;
        }
        // No directive follows the last reaction, so it is closed here; without this it would be
        // missing from the base.
        finishReaction();
    }

    // Works in stages: form all contents, check all targets against the input, hand the texts to
    // the group, draw the pictures, commit.
    SdrBuildSummary write(const std::filesystem::path& sdr, const std::filesystem::path& input) {
        SdrBuildSummary summary;
        std::vector<std::byte> base;
        for (const reactions::ReactionRecord& record : records_) {
            const std::vector<std::byte> bytes = reactions::encodeReactionRecord(record);
            base.insert(base.end(), bytes.begin(), bytes.end());
        }
        // The base first: it is renamed into place last, once its texts stand.
        std::vector<std::pair<std::filesystem::path, std::string>> files{
            {sdr / "База.sdr", std::string(reinterpret_cast<const char*>(base.data()), base.size())},
            {sdr / "R_info.txt", linesText(info_)},
            {sdr / "Texts" / "F_999.txt", linesText(negative_)},
            {sdr / "Texts" / "Gloss_Names.txt", linesText(glossary_)},
            {sdr / "Texts" / "Gloss_Names_.txt", linesText(glossaryPictureNames_)}};
        // Indexing creates a missing list, so all three term files are written, empty for a group
        // without terms.
        for (const char group : {'E', 'Y', 'Z'})
            files.push_back({sdr / "Texts" / "TERMS" / (std::string(1, group) + ".txt"), linesText(termLists_[group])});
        for (const auto& [folder, texts] : folders_) {
            files.push_back({sdr / "Texts" / folder / "Names.txt", linesText(texts.names)});
            files.push_back({sdr / "Texts" / folder / "Библио.txt", linesText(texts.bibliography)});
        }
        // Parsing knows nothing of the destination; the folder is put before the picture paths
        // only here.
        std::vector<SdrPicture> placed;
        for (const SdrPicture& picture : pictures_) placed.push_back({sdr / picture.file, picture.kind, picture.description});
        // All targets are checked before the first directory is made, so a refusal leaves the
        // folder as it was. An empty input path skips the check.
        if (!input.empty()) {
            for (const auto& [file, text] : files) refuseToOverwrite(input, file);
            for (const SdrPicture& picture : placed) refuseToOverwrite(input, picture.file);
        }

        platform::AtomicFileGroup group;
        for (const auto& [file, text] : files) {
            std::filesystem::create_directories(file.parent_path());
            group.add(file, std::as_bytes(std::span(text.data(), text.size())));
        }
        // Pictures do not go through the group. They are handled before the commit, so an
        // exception while drawing one means that the commit is not reached.
        for (const SdrPicture& picture : placed) {
            std::filesystem::create_directories(picture.file.parent_path());
            // Counts each picture the base refers to, drawn or not. With drawPictures off the
            // directories are still made, and picturesWritten stays 0.
            ++summary.picturesNamed;
            if (options_.drawPictures && writeSdrPicture(picture)) ++summary.picturesWritten;
        }
        group.commit();
        summary.reactions = records_.size();
        return summary;
    }

private:
    // line_ is the line being parsed, so this is of use only during parse.
    [[noreturn]] void fail(const std::string& message) const {
        throw SdrDescriptionError(source_, line_, message, records_.size());
    }

    // Takes a minus sign, which "-N" names rely on, but no plus sign or trailing text. A value
    // beyond 32 bits fails as well. Ranges are left to the callers.
    std::int32_t number(std::string_view text, std::string_view what) const {
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || text.empty())
            fail(std::string(what) + " is not a number: \"" + std::string(text) + "\"");
        return value;
    }

    // Measures the text as converted to Windows-1251, so a Cyrillic letter takes one place of the
    // width and not its two UTF-8 bytes.
    void checkWidth(std::string_view text, std::size_t width, std::string_view what) const {
        if (platform::utf8ToCp1251(text).size() > width)
            fail(std::string(what) + " \"" + std::string(text) + "\" is longer than " + std::to_string(width) + " characters");
    }

    // Missing fields at the end are filled with empty ones, so callers may index up to count - 1
    // and need not tell an omitted field from an empty one. An extra "|" is an error, even within
    // the last field's text.
    std::vector<std::string> fields(std::string_view rest, std::size_t count, std::string_view directive) const {
        std::vector<std::string> parts = splitFields(rest);
        if (parts.size() > count) fail(std::string(directive) + ": more than " + std::to_string(count) + " fields");
        parts.resize(count);
        return parts;
    }

    // Guards the lines that belong to a reaction. An unknown directive ahead of the first reaction
    // is reported from here too, as reactionLine asks for the record before it looks at the name.
    reactions::ReactionRecord& current(std::string_view directive) {
        if (!inReaction_) fail(std::string(directive) + ": no reaction started");
        return record_;
    }

    // Only the first colon separates, so "info: a: b" keeps "a: b" as its text. Directives for the
    // base itself may stand between the lines of a reaction without closing it.
    void parseLine(std::string_view text) {
        if (text.empty() || text.front() == '#') return;
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) fail("a directive needs a \":\"");
        const std::string_view directive = trim(text.substr(0, colon));
        const std::string_view rest = trim(text.substr(colon + 1));
        if (directive == "info") {
            info_.emplace_back(rest);
        } else if (directive == "negative") {
            negative_.emplace_back(rest);
        } else if (directive == "gloss") {
            const auto f = fields(rest, 2, directive);
            if (f[0].empty() || characters(f[0]) > 4) fail("a glossary code has 1 to 4 characters");
            // The padded code puts the name at the fifth character. Each entry adds one line to
            // both glossary lists, which keeps their line numbers equal.
            glossary_.push_back(padRight(f[0], 4) + f[1]);
            glossaryPictureNames_.push_back(f[1]);
            // Named after the list has grown, so the number is one-based: the third glossary entry
            // gets "3.emf".
            pictures_.push_back(
                {std::filesystem::path("Pics") / "gloss_EMF" / (std::to_string(glossaryPictureNames_.size()) + ".emf"),
                 SdrPictureKind::Structure, f[1]});
        } else if (directive.starts_with("term-list")) {
            // The group letter is part of the directive, before the colon; 9 is the length of
            // "term-list".
            const std::string_view group = trim(directive.substr(9));
            if (group != "E" && group != "Y" && group != "Z") fail("term lists are E, Y and Z");
            termLists_[group[0]].emplace_back(rest);
        } else if (directive == "reaction") {
            // Closes the previous reaction before this line is checked, so an error here already
            // counts it as finished.
            finishReaction();
            const auto f = fields(rest, 2, directive);
            checkWidth(f[0], reactions::kSourceFileNameWidth, "source file name");
            // Both folder names become parts of output paths later, so they are checked here,
            // before a record can carry them.
            if (!reactions::isSafePathPart(reactions::textFolderOf(f[0])) ||
                !reactions::isSafePathPart(reactions::pictureFolderOf(f[0])))
                fail("source file name \"" + f[0] + "\" gives no usable folder (needs more than 4 characters)");
            record_ = {};
            record_.sourceFileName = f[0];
            record_.reactionNumber = number(f[1], "reaction number");
            inReaction_ = true;
            stageCountGiven_ = false;
            // Starting at 1 gives a reaction that names no stage a stage count of 1.
            highestStage_ = 1;
        } else {
            reactionLine(directive, rest);
        }
    }

    void reactionLine(std::string_view directive, std::string_view rest) {
        reactions::ReactionRecord& record = current(directive);
        if (directive == "group") {
            checkWidth(rest, reactions::kGroupKeyWidth, "group key");
            record.groupKey = rest;
        } else if (directive == "document") {
            checkWidth(rest, reactions::kDocumentTextWidth, "document text");
            record.documentText = rest;
        } else if (directive == "sid") {
            // The record gets its document id each time, but the bibliography gets a line only for
            // the first use in the folder; a later "sid:" with the same id and other text leaves
            // that line as it is.
            const auto f = fields(rest, 3, directive);
            checkWidth(f[0], reactions::kDocumentIdWidth, "document id");
            checkWidth(f[1], kAbstractNumberWidth, "abstract number");
            if (!f[0].empty() && !reactions::isSafePathPart(f[0])) fail("document id \"" + f[0] + "\" is not a plain name");
            record.documentId = f[0];
            // Indexing creates the folder's entry even when the id is empty, and write then makes
            // its "Names.txt" and "Библио.txt".
            FolderTexts& texts = folders_[reactions::textFolderOf(record.sourceFileName)];
            if (!f[0].empty() && texts.documentIds.insert(f[0]).second) {
                // The three blanks fill columns 30 to 32, after the 16 of the id and the 13 of the
                // abstract number.
                texts.bibliography.push_back(padRight(f[0], reactions::kDocumentIdWidth) + padRight(f[1], kAbstractNumberWidth) +
                                             "   " + f[2]);
                if (reactions::isPagePictureId(f[0]))
                    pictures_.push_back(
                        {std::filesystem::path("Texts") / reactions::textFolderOf(record.sourceFileName) / (f[0] + ".jpg"),
                         SdrPictureKind::PagePicture, f[2]});
            }
        } else if (directive == "stages") {
            // A count given here wins over the highest stage named, wherever the line stands
            // within the reaction.
            record.stageCount = number(rest, "stage count");
            stageCountGiven_ = true;
        } else if (directive == "stage") {
            // Stage 1 is kept at index 0. Naming a stage again replaces all three of its
            // conditions, with empty ones for the fields left out.
            const auto f = fields(rest, 4, directive);
            reactions::StageEntry& stage = record.stages[static_cast<std::size_t>(stageNumber(f[0]) - 1)];
            for (std::size_t i = 1; i < 4; ++i) checkWidth(f[i], reactions::kConditionWidth, "stage condition");
            stage = {f[1], f[2], f[3]};
        } else if (directive == "reactant") {
            const auto f = fields(rest, 3, directive);
            if (record.reactants.size() == reactions::kMaxReactants) fail("more than 15 reactants");
            checkWidth(f[1], reactions::kFormulaWidth, "formula");
            // Besides finding the number this may add a line to "Names.txt" and a structure
            // picture, which takes the formula into its description.
            const NameRef name = nameRef(record, f[2], f[1], false);
            record.reactants.push_back({stageNumber(f[0]), name.glossaryCode, name.number, f[1], name.glossary});
        } else if (directive == "product") {
            // A product has no stage and its formula comes first, so the fields are shifted by one
            // against those of a reactant.
            const auto f = fields(rest, 3, directive);
            if (record.products.size() == reactions::kMaxProducts) fail("more than 15 products");
            checkWidth(f[0], reactions::kFormulaWidth, "formula");
            checkWidth(f[1], reactions::kYieldWidth, "yield");
            const NameRef name = nameRef(record, f[2], f[0], false);
            record.products.push_back({name.glossaryCode, name.number, f[0], f[1], name.glossary});
        } else if (directive == "solvent" || directive == "catalyst" || directive == "other") {
            auto& list = directive == "solvent" ? record.solvents : directive == "catalyst" ? record.catalysts : record.others;
            // The slots have a fixed number, so this counter tells how many are filled. It starts
            // at 0 for a directive not yet seen in the reaction, and the limit must be checked
            // before it is used as an index.
            auto& used = participantsUsed_[std::string(directive)];
            if (used == reactions::kParticipantSlots) fail(std::string(directive) + ": more than 10");
            const auto f = fields(rest, 2, directive);
            const NameRef name = nameRef(record, f[1], "", true);
            // A slot has one number for both cases, and the glossary flag tells whether it is a
            // code or a name line.
            list[static_cast<std::size_t>(used++)] = {stageNumber(f[0]), name.glossary ? name.glossaryCode : name.number,
                                                      name.glossary};
        } else if (directive == "term") {
            const auto f = fields(rest, 2, directive);
            if (record.terms.size() == reactions::kMaxTerms) fail("more than 60 terms");
            checkWidth(f[0], reactions::kTermCodeWidth, "term code");
            checkWidth(f[1], reactions::kTermTextWidth, "term text");
            record.terms.push_back({f[0], f[1]});
        } else {
            fail("unknown directive \"" + std::string(directive) + "\"");
        }
    }

    // Also raises highestStage_, from which finishReaction takes the default stage count: a lone
    // "solvent: 3 | ..." makes it 3. The range check keeps the stage usable as an index into the
    // stages of the record.
    std::int32_t stageNumber(std::string_view text) {
        const std::int32_t stage = number(text, "stage");
        if (stage < 1 || stage > reactions::kMaxStages) fail("a stage is 1 to 6");
        highestStage_ = std::max(highestStage_, stage);
        return stage;
    }

    NameRef nameRef(const reactions::ReactionRecord& record, const std::string& name, const std::string& formula,
                    bool negativeAllowed) {
        if (name.starts_with("@")) {
            const std::int32_t code = number(std::string_view(name).substr(1), "glossary code");
            return {code, code, true};
        }
        if (name.starts_with("#")) return {number(std::string_view(name).substr(1), "name line"), 0, false};
        if (name.starts_with("-")) {
            if (!negativeAllowed) fail("a negative name number names solvents, catalysts and others only");
            return {number(name, "name number"), 0, false};
        }
        if (name.empty()) fail("a participant needs a name");
        FolderTexts& texts = folders_[reactions::textFolderOf(record.sourceFileName)];
        // A known name keeps its line and a new one gets the next: Бензол 1, Бром 2, Бензол again
        // 1. The names are compared exactly, so a difference in case makes a new line.
        auto [found, added] = texts.lineOf.emplace(name, static_cast<int>(texts.names.size()) + 1);
        if (added) texts.names.push_back(name);
        const std::string pictureFolder = reactions::pictureFolderOf(record.sourceFileName);
        // One picture for each line in a picture folder. The first use sets its description, and
        // the formula of a later use is ignored.
        if (structurePictures_.insert({pictureFolder, found->second}).second)
            pictures_.push_back(
                {std::filesystem::path("Pics") / pictureFolder / "STRUCT" / (std::to_string(found->second) + ".emf"),
                 SdrPictureKind::Structure, formula.empty() ? name : name + "\n" + formula});
        return {found->second, 0, false};
    }

    // Does nothing when no reaction is open, so it may be called before the first one and at the
    // end of an empty description.
    void finishReaction() {
        if (!inReaction_) return;
        if (!stageCountGiven_) record_.stageCount = highestStage_;
        const std::string pictureFolder = reactions::pictureFolderOf(record_.sourceFileName);
        // The scheme is described only now, when all participants are known, and has to be built
        // before the record is moved away.
        pictures_.push_back(
            {std::filesystem::path("Pics") / pictureFolder / "REACT" / (std::to_string(record_.reactionNumber) + ".emf"),
             SdrPictureKind::ReactionScheme, reactions::equationText(record_)});
        records_.push_back(std::move(record_));
        // The moved-from record is reset, and the slot counters with it; otherwise the next
        // reaction would start with the slots of this one counted as filled.
        record_ = {};
        participantsUsed_.clear();
        inReaction_ = false;
    }

    // Windows-1251 lines with CRLF ends, as the base's own tools wrote them.
    static std::string linesText(const std::vector<std::string>& lines) {
        // The last line gets its CRLF as well, and no lines give an empty text.
        std::string text;
        for (const std::string& line : lines) text += platform::utf8ToCp1251(line) + "\r\n";
        return text;
    }

    std::string source_;
    SdrBuildOptions options_;
    std::uint64_t line_ = 0;
    std::vector<std::string> info_, negative_, glossary_, glossaryPictureNames_;
    std::map<char, std::vector<std::string>> termLists_;
    // By text folder, as textFolderOf gives it.
    std::map<std::string, FolderTexts> folders_;
    // Picture folder and name line of the structure pictures already listed.
    std::set<std::pair<std::string, int>> structurePictures_;
    std::vector<SdrPicture> pictures_;  // paths relative to the SDR folder until written
    // Finished reactions in the order of the description, which is their order in the base.
    std::vector<reactions::ReactionRecord> records_;
    // Holds a reaction only while inReaction_ is set.
    reactions::ReactionRecord record_;
    std::map<std::string, int> participantsUsed_;
    bool inReaction_ = false;
    bool stageCountGiven_ = false;
    std::int32_t highestStage_ = 1;
};

}  // namespace

// An exception from parse passes to the caller before sdrFolder is used.
SdrBuildSummary buildSdrFolder(std::string_view description, const std::string& source, const std::filesystem::path& sdrFolder,
                               SdrBuildOptions options) {
    Builder builder(source, options);
    builder.parse(description);
    return builder.write(sdrFolder, options.input);
}

}  // namespace tools
