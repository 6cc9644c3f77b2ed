// The ring-rule engine of AlternateRingBonds: per-atom rules on the five- and six-membered aromatic
// rings, then a bounded search over the bonds they leave undecided.
#include <algorithm>
#include <cstdlib>

#include "core/kekule_engines.h"

namespace core::kekule {

using namespace chem;

namespace {

// Counts each value tried for a bond in search(), the second try after a contradiction included.
// Past this many, run() fails as it does when no assignment fits.
constexpr int kMaxSearchSteps = 1000;

// The numbers matter: classify() stores a drawn single or double bond type here by a cast, and
// write() hands the state back as a bond type, so 1 and 2 must stay equal to those types.
enum BondState : std::uint8_t { kNotInvolved = 0, kStateSingle = 1, kStateDouble = 2, kUndecided = 3 };

// Works on its own copy of the bond states and changes bond types only in write(), so a failed run
// leaves them as drawn. classify() must come before atomRules(), which reads the ring classes, and
// both before propagate(), which relies on the atom classes and on no atom having more than three
// ring bonds.
class RingAssignment {
public:
    explicit RingAssignment(TSimpleMolecule& mol) : mol_(mol), n_(mol.nAtoms()), m_(mol.nBonds()) {
        mol.DefineBondConnection(bk_);
    }

    bool run() {
        if (!classify()) return false;
        if (!atomRules()) return false;
        for (std::uint32_t a = 1; a <= n_; ++a)
            if (ringBonds_[a] > 0) queue(a);
        if (!propagate()) return false;
        // What follows from the atom rules alone holds for every choice, so it is dropped from the
        // trail and search() can never undo it.
        trail_.clear();
        std::vector<std::uint32_t> decisions;
        for (std::uint32_t b = 1; b <= m_; ++b)
            if (state_[b] == kUndecided) decisions.push_back(b);
        if (decisions.empty() || search(decisions)) {
            write();
            return true;
        }
        return false;
    }

private:
    // Bonds outside the five- and six-membered aromatic rings stay kNotInvolved, and settle()
    // ignores them. A single or double bond drawn within such a ring keeps its order and
    // constrains its neighbours.
    bool classify() {
        const TBondArray& bonds = mol_.bonds();
        ringClass_.assign(m_ + 1, 0);
        state_.assign(m_ + 1, kNotInvolved);
        for (std::uint32_t b = 1; b <= m_; ++b) {
            const int type = bonds.GetBondType(b);
            const bool aromatic = type == kAromaticBond;
            // An aromatic ring value stands for itself; a plain five- or six-membered ring counts
            // where the bond is drawn aromatic.
            const int ringValue = bonds.GetCyclic(b), ringBonds = smallestRingBonds(ringValue);
            if (ringBonds != 5 && ringBonds != 6) {
                if (aromatic) return false;  // no rule knows a ring of another size
            } else if (inAromaticRing(ringValue) || aromatic) {
                ringClass_[b] = ringBonds == 5 ? 2 : 1;
            }
            if (aromatic) state_[b] = kUndecided;
            else if ((type == kSingleBond || type == kDoubleBond) && ringClass_[b] != 0)
                state_[b] = static_cast<std::uint8_t>(type);
        }
        return true;
    }

    // Sorts out atoms that no rule covers and fixes the bonds of those that can hold only single
    // ring bonds. It writes state_ directly, without set(), because run() queues every ring atom
    // afterwards anyway.
    bool atomRules() {
        const TAtomArray& atoms = mol_.atoms();
        ringBonds_.assign(n_ + 1, 0);
        atomClass_.assign(n_ + 1, 0);
        for (std::uint32_t a = 1; a <= n_; ++a) {
            const TSingleAtom atom = atoms.GetData(a);
            // A radical takes up a place just as a bond outside the rings does.
            int ring = 0, other = radicalOf(atom) != 0 ? 1 : 0;
            for (int k = 1; k <= bk_.GetNB(a); ++k) (ringClass_[bk_.GetBN(a, k)] != 0 ? ring : other)++;
            ringBonds_[a] = ring;
            if (ring == 0) continue;
            const int standard = TAtomArray::ValencyOfAtom(atom.NA);
            if (ring == 1 || ring > 3 || other > 2 || std::abs(atom.NC) >= 2 || (other == 2 && standard != 3)) return false;
            static constexpr int kAromaticHeteroatoms[] = {7, 8, 15, 16, 33, 34, 51, 52, 214};
            const bool listed = std::find(std::begin(kAromaticHeteroatoms), std::end(kAromaticHeteroatoms), atom.NA) !=
                                std::end(kAromaticHeteroatoms);
            int cls = 0;
            // Standard valences 2, 3 and 4 give 6, 5 and 4, less NC: valence 3 with NC 1 gives 4,
            // like valence 4 with NC 0. An unlisted atom of another valence keeps 0 and is refused
            // by the switch.
            if (listed || standard == 4) cls = (standard == 2 ? 6 : standard == 3 ? 5 : standard) - atom.NC;
            atomClass_[a] = cls;
            int fiveRingBonds = 0;
            bool sixRingBond = false, doubleBond = false;
            for (int k = 1; k <= bk_.GetNB(a); ++k) {
                const std::uint32_t b = bk_.GetBN(a, k);
                if (ringClass_[b] == 2) ++fiveRingBonds;
                if (ringClass_[b] == 1) sixRingBond = true;
                // Sees only double bonds within the rings; one that leads out of them has no
                // state.
                if (state_[b] == kStateDouble) doubleBond = true;
            }
            bool singlesOnly = false;
            switch (cls) {
                case 3:
                    if (ring > 2 || other != 0) return false;
                    break;
                case 4: break;
                case 5:
                    // An atom shared by rings, with all three bonds in them, gets three singles,
                    // but only where at least two of those bonds count as five-membered.
                    if (ring == 3) {
                        if (fiveRingBonds < 2 || doubleBond) return false;
                        singlesOnly = true;
                    } else if (ring == 2 && other == 1) {
                        if (sixRingBond || doubleBond) return false;
                        singlesOnly = true;
                    }
                    break;
                case 6:
                    if (ring < 2 || sixRingBond || doubleBond) return false;
                    singlesOnly = true;
                    break;
                default: return false;
            }
            if (singlesOnly)
                for (int k = 1; k <= bk_.GetNB(a); ++k)
                    if (state_[bk_.GetBN(a, k)] == kUndecided) state_[bk_.GetBN(a, k)] = kStateSingle;
        }
        return true;
    }

    // An atom waits in work_ at most once, however many of its bonds change meanwhile.
    void queue(std::uint32_t a) {
        if (queued_.empty()) queued_.assign(n_ + 1, 0);
        if (queued_[a]) return;
        queued_[a] = 1;
        work_.push_back(a);
    }

    // Both ends are queued, since a new order can force or contradict the other bonds of either
    // atom.
    void set(std::uint32_t b, std::uint8_t value) {
        trail_.push_back({b, state_[b]});
        state_[b] = value;
        queue(mol_.bonds().GetAtomNumber(b, 1));
        queue(mol_.bonds().GetAtomNumber(b, 2));
    }

    // Goes backwards, so that a bond changed more than once ends with its oldest state after the
    // mark.
    void undoTo(std::size_t mark) {
        while (trail_.size() > mark) {
            state_[trail_.back().first] = trail_.back().second;
            trail_.pop_back();
        }
    }

    // Applies the atom rules until nothing changes; false at a contradiction.
    bool propagate() {
        bool holds = true;
        // Goes by index because settle() can append to work_ and move its storage.
        for (std::size_t i = 0; i < work_.size() && holds; ++i) {
            const std::uint32_t a = work_[i];
            // Cleared before settling, so that a change made from here on can queue the atom
            // again.
            queued_[a] = 0;
            holds = settle(a);
        }
        // After a contradiction some atoms are still waiting; they are dropped so that the next
        // try starts with an empty queue.
        for (std::uint32_t a : work_) queued_[a] = 0;
        work_.clear();
        return holds;
    }

    // Applies the rule of one double bond per atom, with the exceptions by class, to the bonds
    // that have a state. With two bonds, one single makes the other double and one double makes it
    // single.
    bool settle(std::uint32_t a) {
        std::array<std::uint32_t, kMaxAtomNeighbours> involved{};
        int count = 0, singles = 0, doubles = 0;
        std::uint32_t open = 0;
        for (int k = 1; k <= bk_.GetNB(a); ++k) {
            const std::uint32_t b = bk_.GetBN(a, k);
            if (state_[b] == kNotInvolved) continue;
            involved[count++] = b;
            if (state_[b] == kStateSingle) ++singles;
            else if (state_[b] == kStateDouble) ++doubles;
            else open = b;
        }
        const int undecided = count - singles - doubles;
        if (count == 2) {
            if (undecided == 1) set(open, singles == 1 ? kStateDouble : kStateSingle);
            else if (doubles == 2) return false;
            else if (singles == 2) return atomClass_[a] >= 5 && ringClass_[involved[0]] == 2 && ringClass_[involved[1]] == 2;
        } else if (count == 3) {
            if (doubles > 1) return false;
            // With one double bond found the rest must be single: double, single, undecided
            // becomes double, single, single.
            if (doubles == 1 && singles <= 1) {
                for (int k = 0; k < count; ++k)
                    if (state_[involved[k]] == kUndecided) set(involved[k], kStateSingle);
            } else if (singles == 2 && doubles == 0) {
                set(open, kStateDouble);
            } else if (singles == 3) {
                // Three singles suit only class 5, the atoms that atomRules() may have given
                // singles throughout.
                return atomClass_[a] == 5;
            }
        }
        return true;
    }

    // Depth-first over the undecided bonds in bond order, single first; every choice is undone
    // whole (the states it propagated too) before the other is tried.
    bool search(const std::vector<std::uint32_t>& decisions) {
        struct Choice {
            std::size_t index;
            std::uint8_t value;
            // Length of the trail before the choice, to which undoTo() returns.
            std::size_t mark;
        };
        std::vector<Choice> made;
        std::size_t from = 0;
        int steps = 0;
        for (;;) {
            std::size_t index = from;
            while (index < decisions.size() && state_[decisions[index]] != kUndecided) ++index;
            if (index == decisions.size()) return true;
            made.push_back({index, kStateSingle, trail_.size()});
            for (;;) {
                if (++steps > kMaxSearchSteps) return false;
                set(decisions[made.back().index], made.back().value);
                if (propagate()) break;
                // Goes back to the latest choice still at single and turns it to double; choices
                // that have failed with both values are removed on the way. With single, double
                // made and a contradiction, the second goes and the first becomes double.
                while (!made.empty()) {
                    undoTo(made.back().mark);
                    if (made.back().value == kStateSingle) {
                        made.back().value = kStateDouble;
                        break;
                    }
                    made.pop_back();
                }
                // No choice is left to turn, so no assignment satisfies the rules.
                if (made.empty()) return false;
            }
            // Bonds before this index are already decided, by a choice or by propagation, so the
            // scan need not start over.
            from = made.back().index + 1;
        }
    }

    void write() {
        for (std::uint32_t b = 1; b <= m_; ++b)
            if (state_[b] != kNotInvolved) mol_.bonds().SetBondType(b, state_[b]);
    }

    TSimpleMolecule& mol_;
    std::uint32_t n_, m_;
    TBondConnection bk_;
    std::vector<std::uint8_t> ringClass_;     // per bond: 2 five-membered ring, 1 six-membered, 0 neither
    std::vector<std::uint8_t> state_;         // per bond
    // An atom without ring bonds keeps class 0 and is not queued by run().
    std::vector<int> ringBonds_, atomClass_;  // per atom
    std::vector<std::uint8_t> queued_;
    std::vector<std::uint32_t> work_;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> trail_;  // (bond, state before) of every change
};

}  // namespace

bool assignRingBonds(TSimpleMolecule& mol) { return RingAssignment(mol).run(); }

}  // namespace core::kekule

namespace core {

// True also when there is nothing to assign; false means that the rules or the step limit stopped
// the engine and the bonds keep their drawn types.
bool TSimpleMolecule::AlternateRingBonds() {
    if (FBond.NBonds() == 0 || !hasAromatic()) return true;
    return kekule::assignRingBonds(*this);
}

}  // namespace core
