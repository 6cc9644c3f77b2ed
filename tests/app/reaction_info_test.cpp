/*
 * Checks the display lines made from a reaction record: one label and text pair per product, and
 * one line per characteristic. The product tests fill a record by hand and compare the pairs,
 * while the characteristics test first writes a dictionary file, points the program folder at it
 * and loads it. The dictionaries and the folder are shared by the whole process, so that test puts
 * both back at its end.
 */
#include "app/reaction_info.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/term_dictionaries.h"
#include "platform/program_folder.h"
#include "platform/text_codec.h"
#include "tests/support/search_fixture.h"

namespace app::testing {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;
Lines linesOf(const ReactionInfo& info) {
    Lines lines;
    for (const ProductLine& line : info.products) lines.emplace_back(line.label, line.text);
    return lines;
}

TEST(ReactionInfo, OneProductHasAPlainLabel) {
    TReactionData record;
    record.FComment = "Алкилирование";
    record.FProductList.push_back({3, kNoYield, 0});
    const ReactionInfo info = reactionInfo(record);
    EXPECT_EQ(info.comment, "Алкилирование");
    EXPECT_EQ(linesOf(info), (Lines{{"Продукт: ", "информация о выходе отсутствует"}}));
}

TEST(ReactionInfo, SeveralProductsAreNumberedWithYieldsAndTheirOwnComments) {
    TReactionData record;
    // A yield of 0 is a real result and reads as 0%; kNoYield is what gives the text about missing
    // data.
    record.FProductList.push_back({20, 0, 0});
    record.FProductList.push_back({21, 85, 0});
    record.FProductList.push_back({22, kNoYield, 0});
    // Comments belong to compound numbers, not to places in the list.
    record.fProductComments.Add("основной", 21);
    record.fProductComments.Add("", 20);
    record.fProductComments.Add("примесь", 22);
    EXPECT_EQ(linesOf(reactionInfo(record)), (Lines{{"Продукт 1: ", "выход 0%"},
                                                    {"Продукт 2: ", "выход 85% основной"},
                                                    {"Продукт 3: ", "информация о выходе отсутствует примесь"}}));
    EXPECT_TRUE(reactionInfo(TReactionData()).products.empty());
}

TEST(ReactionInfo, CharacteristicsShowTheDictionaryTextAndTheirComment) {
    const auto folder = testFolder();
    std::ofstream(folder / "comp.A", std::ios::binary) << platform::utf8ToCp1251("00007ЯМР-спектры\n");
    platform::setProgramFolder(folder);
    LoadTermDictionaries();
    TReactionData record;
    // In order: dictionary text alone; text, colon and comment, where the lower-case letter finds
    // the same dictionary; number 99 has no entry, so its comment stands without a colon; with
    // neither text nor comment an empty line still keeps its place.
    record.FCharact = {{"A", 7, ""}, {"a", 7, "в CDCl3"}, {"A", 99, "без текста"}, {"Z", 1, ""}};
    EXPECT_EQ(characteristicLines(record), (std::vector<std::string>{"ЯМР-спектры", "ЯМР-спектры: в CDCl3", "без текста", ""}));
    FreeTermDictionaries();
    platform::setProgramFolder({});
}

}  // namespace
}  // namespace app::testing
