/*
 * Turns a stored reaction record into display text. reactionInfo makes a label and a line for each
 * product, taking the remark from productComment; characteristicLines separately renders the
 * subject terms through the dictionary look-up. Both only read the record.
 */
#include "app/reaction_info.h"

#include "app/term_dictionaries.h"

namespace app {

namespace {

// Matches by compound number, not by position in the product list: the first non-empty entry wins,
// and a product listed twice gets the same comment both times.
std::string productComment(const TReactionData& record, std::int32_t compound) {
    const core::TStringList& comments = record.fProductComments;
    for (int i = 0; i < comments.Count(); ++i)
        if (comments.number(i) == compound && !comments.Strings(i).empty()) return comments.Strings(i);
    return {};
}

}  // namespace

ReactionInfo reactionInfo(const TReactionData& record) {
    ReactionInfo info;
    info.comment = record.FComment;
    const std::size_t count = record.FProductList.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TProductItem& product = record.FProductList[i];
        ProductLine line;
        line.label = count == 1 ? "Продукт: " : "Продукт " + std::to_string(i + 1) + ": ";
        line.text =
            product.yield == kNoYield ? "информация о выходе отсутствует" : "выход " + std::to_string(product.yield) + "%";
        const std::string comment = productComment(record, product.compound);
        if (!comment.empty()) line.text += (line.text.empty() ? "" : " ") + comment;
        info.products.push_back(std::move(line));
    }
    return info;
}

std::vector<std::string> characteristicLines(const TReactionData& record) {
    std::vector<std::string> lines;
    for (const TTermRecord& term : record.FCharact) {
        std::string line = LookupTerm(term.Key, term.Code, true);
        // A term with no dictionary text shows its comment alone, without a leading ": ".
        if (!term.Text.empty()) line += (line.empty() ? "" : ": ") + term.Text;
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace app
