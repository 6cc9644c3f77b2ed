/*
 * Holds the current records and their tree, and replaces both together after a read or a search.
 * The new pair is built in local variables first, since reading or building may raise; only then
 * is it moved into the members.
 */
#include "reactions/reaction_browser.h"

namespace reactions {

ReactionBrowser::ReactionBrowser(SdrFolder sdr) : sdr_(std::move(sdr)) {}

void ReactionBrowser::readNegativeNames() {
    negativeNames_.clear();
    negativeNames_ = reactions::readNegativeNames(sdr_);
}

void ReactionBrowser::readAll() {
    ReactionBase base = readReactionBase(sdr_.baseFile());
    ResultTree tree = buildResultTree(base);
    base_ = std::move(base);
    tree_ = std::move(tree);
}

std::size_t ReactionBrowser::search(const ReactionQuery& query) {
    NameLookup names = nameLookup();
    // Searches the base file, not the records held, so a search is never narrowed by the one
    // before it.
    ReactionBase found = searchReactionBase(sdr_.baseFile(), query, names);
    ResultTree tree = buildResultTree(found);
    // The count choices stay those of the last read.
    found.maxReactantCount = base_.maxReactantCount;
    found.maxProductCount = base_.maxProductCount;
    base_ = std::move(found);
    tree_ = std::move(tree);
    return base_.records.size();
}

}  // namespace reactions
