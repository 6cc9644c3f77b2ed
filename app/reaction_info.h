#pragma once
// What the reaction information item of the result tree shows of a reaction record: its comment,
// one line per product (a bold label and its yield with the product's comment), and its subject
// characteristics as lines of the terms list.
#include <string>
#include <vector>

#include "app/reaction_data.h"

namespace app {

struct ProductLine {
    std::string label;  // "Продукт: ", or "Продукт 2: " when there are several
    std::string text;   // the yield, then the product's comment
};

struct ReactionInfo {
    std::string comment;  // empty when the record has none
    std::vector<ProductLine> products;
};

ReactionInfo reactionInfo(const TReactionData& record);

// One line per characteristic: the term's full dictionary text, then ": " and the record's own
// comment when it has one.
std::vector<std::string> characteristicLines(const TReactionData& record);

}  // namespace app
