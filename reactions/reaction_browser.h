#pragma once
// The tables the main form shows: the reactions held, the tree built from them and the names for
// negative numbers. A read or a search builds new tables and takes them only when it has
// succeeded, so a failure leaves the tree and what it points into as they were.
#include <cstddef>
#include <string>
#include <vector>

#include "reactions/participant_names.h"
#include "reactions/reaction_base.h"
#include "reactions/reaction_search.h"
#include "reactions/result_tree.h"
#include "reactions/sdr_folder.h"

namespace reactions {

class ReactionBrowser {
public:
    explicit ReactionBrowser(SdrFolder sdr);

    // "Texts\F_999.txt" (when the main form is shown). Raises EInOutError when missing; the
    // names stay empty then.
    void readNegativeNames();
    // The read command: the whole base. Raises EInOutError; the tables keep their content then.
    void readAll();
    // The search command: the records that pass. Returns the number kept; raises as readAll.
    std::size_t search(const ReactionQuery& query);

    const SdrFolder& sdr() const { return sdr_; }
    const ReactionBase& base() const { return base_; }
    const ResultTree& tree() const { return tree_; }
    const std::vector<std::string>& negativeNames() const { return negativeNames_; }
    // A fresh look-up over the current files (nothing cached across shows).
    NameLookup nameLookup() const { return NameLookup(sdr_, negativeNames_); }
    // The record a hit shows (the card's copy is taken from here).
    const ReactionRecord& recordOf(const ReactionHit& hit) const { return base_.records.at(hit.recordIndex); }

private:
    SdrFolder sdr_;
    ReactionBase base_;
    ResultTree tree_;
    std::vector<std::string> negativeNames_;
};

}  // namespace reactions
