// "GoodURLs.txt" as the program reads it, and the address of every search it lists: whatever the
// bytes, the list is sorted, no line holds a line end, and an address holds nothing of the key but
// its percent-encoded form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "exchange/good_urls.h"
#include "platform/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = exchange::parseGoodUrls(platform::cp1251ToUtf8(bytes));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty() || lines[i].find_first_of("\r\n") != std::string::npos) std::abort();
        if (i > 0 && platform::upperCaseUtf8(lines[i]) < platform::upperCaseUtf8(lines[i - 1])) std::abort();
        const exchange::WebSearch search = exchange::splitWebSearch(lines[i]);
        if (search.caption.find('\t') != std::string::npos) std::abort();
        // A key that would close the query and start another one must arrive encoded.
        const std::string url = exchange::formatSearchUrl(search.urlFormat, "a&b=%s c");
        if (url.size() > search.urlFormat.size() + 2 * std::string("a%26b%3D%25s%20c").size()) std::abort();
        if (url.find("a&b=") != std::string::npos && search.urlFormat.find("a&b=") == std::string::npos) std::abort();
    }
    return 0;
}
