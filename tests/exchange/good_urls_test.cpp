/*
 * Checks the list of web searches: parsing its lines, splitting one into caption and address,
 * putting a search key into the address, and loading the list from the program folder. The first
 * three work on plain strings; loading fills a list shared by the process, which is null without a
 * file and must be freed again after use.
 */
#include "exchange/good_urls.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/program_folder.h"

namespace exchange {
namespace {

using Lines = std::vector<std::string>;

TEST(GoodUrls, LinesAreSortedIgnoringCaseWhateverTheirEnds) {
    // The two lines that differ only in case keep their order.
    const std::string text =
        "яндекс\thttps://y\r\n\r\nPubChem\thttps://p/%s\rchemspider\thttps://c/%s\n"
        "Яндекс\thttps://Y\n\nавито\thttps://a";
    // The text mixes CRLF, a lone CR, LF and a last line with no end; blank lines vanish. Latin
    // captions come before Cyrillic ones.
    EXPECT_EQ(parseGoodUrls(text), (Lines{"chemspider\thttps://c/%s", "PubChem\thttps://p/%s", "авито\thttps://a",
                                          "яндекс\thttps://y", "Яндекс\thttps://Y"}));
    EXPECT_EQ(parseGoodUrls(""), Lines{});
}

TEST(GoodUrls, CaptionIsTheTextBeforeTheFirstTab) {
    EXPECT_EQ(splitWebSearch("PubChem\thttps://p/%s\tmore").caption, "PubChem");
    EXPECT_EQ(splitWebSearch("PubChem\thttps://p/%s\tmore").urlFormat, "https://p/%s\tmore");
    // Without a tab the whole line is the address format and the caption is empty.
    EXPECT_EQ(splitWebSearch("https://p/%s").caption, "");
    EXPECT_EQ(splitWebSearch("https://p/%s").urlFormat, "https://p/%s");
}

TEST(GoodUrls, KeyReplacesAtMostTwoPlaceholdersAndNothingElseIsInterpreted) {
    // Letters and hyphens pass through percent-encoding unchanged, so the expected addresses can
    // simply join the key in.
    const std::string key = "BSYNRYMUTXBXSQ-UHFFFAOYSA-N";
    struct Case {
        const char* name;
        std::string format;
        std::string key;
        std::string url;
    };
    // Encoding works on UTF-8 bytes, so "é" becomes %C3%A9. A key of "%s" is inserted as "%25s"
    // and not scanned again, so it cannot use up the second replacement.
    const Case cases[] = {
        {"no placeholder", "https://x/search", key, "https://x/search"},
        {"one", "https://x/?q=%s", key, "https://x/?q=" + key},
        {"two", "https://x/%s?q=%s", key, "https://x/" + key + "?q=" + key},
        {"a third stays", "%s%s%s", key, key + key + "%s"},
        {"other directives are text", "https://x/?n=%d&p=%n&w=%x%", key, "https://x/?n=%d&p=%n&w=%x%"},
        {"percent-encoded key", "https://x/?q=%s", "a b&c=d/é", "https://x/?q=a%20b%26c%3Dd%2F%C3%A9"},
        {"a placeholder split by the key is not re-read", "%s", "%s", "%25s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatSearchUrl(c.format, c.key), c.url);
    }
}

TEST(GoodUrls, FileIsOptionalAndReadAsWindows1251) {
    const auto folder = std::filesystem::path(BUILD_FOLDER) / "good_urls";
    // A list left by an earlier run would break the check for a missing file.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(readGoodUrls(folder).has_value());

    platform::setProgramFolder(folder);
    LoadGoodURLs();
    EXPECT_EQ(goodURLs(), nullptr);

    // "Поиск" in Windows-1251, then an empty file: a list, but an empty one.
    std::ofstream(folder / "GoodURLs.txt", std::ios::binary) << "\xCF\xEE\xE8\xF1\xEA\thttps://x/?q=%s\r\n";
    LoadGoodURLs();
    ASSERT_NE(goodURLs(), nullptr);
    EXPECT_EQ(*goodURLs(), Lines{"Поиск\thttps://x/?q=%s"});
    // Truncates the file to nothing; loading again must replace the earlier list with an empty
    // one, which differs from the null of a missing file.
    std::ofstream(folder / "GoodURLs.txt", std::ios::binary | std::ios::trunc);
    LoadGoodURLs();
    ASSERT_NE(goodURLs(), nullptr);
    EXPECT_TRUE(goodURLs()->empty());

    FreeGoodURLs();
    EXPECT_EQ(goodURLs(), nullptr);
    // Undoes the folder set above, so later code in this process does not look here.
    platform::setProgramFolder({});
}

}  // namespace
}  // namespace exchange
