/*
 * Builds in memory a small, complete formula index that tests can read as it stands or damage at
 * known places. The four data sections are filled first, because the tables store offsets into
 * them. Header and tables follow, with marks set before fields that a test may want to find again.
 * The sections are appended last, and their starting positions are then patched into the four
 * header slots. The reaction record is returned beside the finished bytes, for comparison.
 */
#include "tests/app/urb_fixture.h"

namespace app::testing {

// firstEntryShortBy changes only the first stored end. With the default molecule that entry takes
// 2 + 2 + 12 = 16 bytes, so a value of 4 stores 12, while the later ends still come from the real
// sizes.
GoldenIndex goldenIndex(const std::vector<std::byte>& firstMolecule, std::int32_t firstEntryShortBy) {
    GoldenIndex golden;
    IndexBytes& f = golden.file;

    TReactionData reaction;
    reaction.FReagentList.push_back({1, 1, 0});
    reaction.FProductList.push_back({2, 90, 0});
    reaction.FComment = "ok";
    platform::MemoryStream reactionStream;
    reaction.SaveToStream(reactionStream);
    golden.reactionRecord.assign(reactionStream.data().begin(), reactionStream.data().end());

    // Data sections, built first so that the header and tables can point into them.
    IndexBytes structures;
    std::vector<std::int32_t> ends;
    structures.raw(firstMolecule);
    structures.longText(kEthanolCp);
    ends.push_back(static_cast<std::int32_t>(structures.size()) - firstEntryShortBy);
    structures.raw({std::byte{0}, std::byte{0}});
    structures.longText(kMethaneCp);
    ends.push_back(static_cast<std::int32_t>(structures.size()));
    structures.raw({std::byte{0}, std::byte{0}});
    structures.longText(kEtherCp);
    ends.push_back(static_cast<std::int32_t>(structures.size()));

    IndexBytes bibliography;
    bibliography.longText("Zh. Org. Khim. 1985, 21, 512|RU-1985-21-512");
    // Counted from the section's start: the first text takes 2 + 43 bytes, so 45 is stored.
    const auto secondBibliography = static_cast<std::int32_t>(bibliography.size());
    bibliography.longText("Tetrahedron 1990, 46, 1");

    IndexBytes reactions;
    reactions.i32(2);
    reactions.i32(1);
    // The product's structure number is negated, the reactant's is not.
    reactions.i32(-2);
    reactions.i32(1);
    reactions.raw(golden.reactionRecord);
    const auto secondReactions = static_cast<std::int32_t>(reactions.size());
    reactions.i32(0);
    reactions.i32(0);

    IndexBytes comments;
    // Rows count from 0 here: 0 is row 1 and 3 is row 4.
    comments.i32(0);
    comments.shortText(kFirstCp);
    comments.i32(3);
    comments.shortText("x");
    comments.raw(std::string("\x01\x02\x03", 3));

    // Header and tables.
    f.i32(static_cast<std::int32_t>(0x862C994E));
    f.mark("version");
    f.i32(8);
    f.mark("offsets");
    for (int i = 0; i < 4; ++i) f.i32(0);  // patched below
    f.mark("references");
    f.i32(2);
    // Both keys are 13 bytes with no length before them, hence the two spaces that pad the second.
    f.raw("ZhOrKh 85 21:");
    f.raw("Tetrahedron  ");
    f.mark("bibliography list");
    f.i32(1);
    f.mark("bibliography entry 2");
    f.i32(secondBibliography);
    f.mark("reaction list");
    f.i32(1);
    f.i32(secondReactions);
    f.mark("structures");
    f.i32(3);
    const std::string keys[] = {kKey1, kKey2, kKey1};
    const std::int32_t formulaNumbers[] = {2, 1, 2};
    const std::int32_t flags[] = {1, 0, 1};
    for (int n = 0; n < 3; ++n) {
        f.raw(keys[n]);
        f.raw(std::string(20, '\x07'));
        f.mark("structure " + std::to_string(n + 1) + " formula");
        f.i32(formulaNumbers[n]);
        f.i32(-5);
        f.mark("structure " + std::to_string(n + 1) + " end");
        f.i32(ends[static_cast<std::size_t>(n)]);
        f.i32(flags[n]);
    }
    f.mark("term rows");
    f.i32(4);
    // The last field counts terms from 0, with -1 for none, so the 3 in the last row is "A1x".
    const std::int32_t rows[4][3] = {{1, 1, 0}, {2, 1, -1}, {3, 2, 1}, {1, 2, 3}};
    for (int t = 0; t < 4; ++t)
        for (int c = 0; c < 3; ++c) {
            f.mark("row " + std::to_string(t + 1) + " field " + std::to_string(c));
            f.i32(rows[t][c]);
        }
    f.mark("enumerator");
    f.i32(2);
    f.i32(2);
    f.mark("enumerator entry 1");
    f.i32(1);
    f.mark("formulas");
    f.i32(2);
    f.shortText("CH4");
    f.i32(11);
    f.shortText("C2H6O");
    f.i32(22);
    f.mark("names");
    f.i32(3);
    f.longText(kEthanolCp);
    f.longText(kMethaneCp);
    f.longText(kEtherCp);
    f.mark("terms");
    f.i32(4);
    for (const char* term : {"A12", "12", "AB", "A1x"}) f.shortText(term);
    f.mark("tables end");

    const auto strOffset = static_cast<std::int32_t>(f.size());
    f.raw(structures.bytes());
    const auto refOffset = static_cast<std::int32_t>(f.size());
    f.raw(bibliography.bytes());
    const auto reacOffset = static_cast<std::int32_t>(f.size());
    f.raw(reactions.bytes());
    const auto commentOffset = static_cast<std::int32_t>(f.size());
    f.mark("comments");
    f.raw(comments.bytes());
    // Patching overwrites in place and cannot extend the data, so the four slots had to be written
    // beforehand.
    const std::size_t offsets = f.at("offsets");
    f.patch32(offsets, strOffset);
    f.patch32(offsets + 4, refOffset);
    f.patch32(offsets + 8, reacOffset);
    f.patch32(offsets + 12, commentOffset);
    return golden;
}

}  // namespace app::testing
