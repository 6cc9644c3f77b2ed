// The 171 structural keys: their screen bits, the element table and the fragment keys in their
// linear notation, with the small parser that turns a notation into key atoms and bonds.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <deque>
#include <map>
#include <string>

#include "core/chem_codes.h"
#include "geometry/screens.h"
#include "platform/errors.h"

namespace geometry {

using namespace core::chem;

namespace {

// key, bit (0 none), structures only, fragment (nullptr for a key computed directly)
struct KeyRow {
    // Equal to the row's index plus one. ScreenBitOfKey finds a row by that position without
    // reading this field, so rows must stay in order with no gaps.
    int key;
    // Several keys may share one bit: keys 4, 5, 6 and 9 all have bit 3, so a set bit cannot be
    // traced back to a single key.
    int bit;
    bool structureOnly;
    // Read by KeyParser when ScreenKeys is first called, so a mistyped notation shows up there as
    // an exception and not at compile time.
    const char* fragment;
};

// Short names for the structureOnly column, which keep the table's rows narrow: s marks a key for
// structures only, any one without that limit.
constexpr bool s = true;
constexpr bool any = false;

// Keys 128 and 129 share bit 118; bit 119 belongs to no key. Key 127 never sets its bit, key 171 is
// never recorded.
constexpr KeyRow kKeyTable[kScreenKeyCount] = {
    {1, 1, any, nullptr},
    {2, 0, any, nullptr},
    {3, 2, any, nullptr},
    {4, 3, any, nullptr},
    {5, 3, any, nullptr},
    {6, 3, any, nullptr},
    {7, 4, any, nullptr},
    {8, 0, any, nullptr},
    {9, 3, any, nullptr},
    {10, 5, any, nullptr},
    {11, 6, any, "A~1~A~A~A1"},
    {12, 7, any, nullptr},
    {13, 8, any, "C~N(~O)~C"},
    {14, 9, any, "S-S"},
    {15, 10, any, "C(~O)(~O)~O"},
    {16, 0, any, nullptr},
    {17, 11, any, "C≡C"},
    {18, 12, any, nullptr},
    {19, 13, any, "A~1~A~A~A~A~A~A1"},
    {20, 14, any, nullptr},
    {21, 15, any, "C=C(~Q)~Q"},
    {22, 16, any, "A~1~A~A1"},
    {23, 17, any, "C(~N)(~O)~O"},
    {24, 18, any, "N-O"},
    {25, 19, any, "C(~N)(~N)~N"},
    {26, 20, any, "C=$C(~$A)~$A"},
    {27, 21, any, nullptr},
    {28, 22, s, "CH2(-Q)-Q"},
    {29, 23, any, nullptr},
    {30, 24, any, "C~Q(~A)(~C)~C"},
    {31, 25, any, "Q~X"},
    {32, 26, any, "C~S~N"},
    {33, 27, any, "N~S"},
    {34, 28, s, nullptr},
    {35, 29, any, nullptr},
    {36, 30, any, nullptr},
    {37, 31, any, "C(~O)(~N)~N"},
    {38, 32, any, "C(~C)(~N)~N"},
    {39, 33, any, "S(~O)(~O)~O"},
    {40, 34, any, "S-O"},
    {41, 35, any, "C≡N"},
    {42, 36, any, nullptr},
    {43, 37, s, "QH~A~QH"},
    {44, 0, any, nullptr},
    {45, 38, any, "C=C~N"},
    {46, 39, any, nullptr},
    {47, 40, any, "A(~S)~N"},
    {48, 41, any, "Q(~O)(~O)~O"},
    {49, 0, s, nullptr},
    {50, 42, any, "C=C(~C)~C"},
    {51, 43, any, "C~S~O"},
    {52, 44, any, "N~N"},
    {53, 45, s, "A(~A~A~QH)~QH"},
    {54, 46, s, "A(~A~QH)~QH"},
    {55, 47, any, "S(~O)~O"},
    {56, 48, any, "C~N(~O)~O"},
    {57, 49, any, nullptr},
    {58, 50, any, "S(~Q)~Q"},
    {59, 51, any, "S^A:A"},
    {60, 52, any, "S=O"},
    {61, 53, any, "S(~A)(~A)~A"},
    {62, 54, s, "A~$A~!A~$A"},
    {63, 55, any, "N=O"},
    {64, 56, s, "A~$A~!S"},
    {65, 57, any, "N:C"},
    {66, 58, any, "C(~A)(~C)(~C)~C"},
    {67, 59, any, "Q~S"},
    {68, 60, s, "QH~QH"},
    {69, 61, s, "Q~QH"},
    {70, 62, any, "N(~Q)~Q"},
    {71, 63, any, "N~O"},
    {72, 64, any, "A(~A~O)~O"},
    {73, 65, any, "S=A"},
    {74, 66, s, "CH3-A-CH3"},
    {75, 67, s, "N(~$A)~!A"},
    {76, 68, any, "C=C(~A)~A"},
    {77, 69, any, "A(~N)~N"},
    {78, 70, any, "C=N"},
    {79, 71, any, "A(~A~N)~N"},
    {80, 72, any, "A(~A~A~N)~N"},
    {81, 73, any, "S~A(~A)~A"},
    {82, 74, s, "CH2(~A)~QH"},
    {83, 0, any, nullptr},
    {84, 75, s, nullptr},
    {85, 76, any, "C~N(~C)~C"},
    {86, 77, s, "CH2~Q~CH2"},
    {87, 78, s, "X~!A~$A"},
    {88, 79, any, nullptr},
    {89, 80, any, "A(~A~O)~A~O"},
    {90, 81, s, "CH2(~A~A~QH)~A"},
    {91, 82, s, "A(~A~A~CH2~A)~QH"},
    {92, 83, any, "C(~C)(~O)~N"},
    {93, 84, s, "CH3-Q"},
    {94, 85, any, "Q~N"},
    {95, 86, any, "N~A~A~O"},
    {96, 87, any, "A~1~A~A~A~A1"},
    {97, 88, any, "N~A~A~A~O"},
    {98, 0, any, nullptr},
    {99, 89, any, "C=C"},
    {100, 90, s, "CH2(-A)-N"},
    {101, 91, any, "A~1~A~A~A~A~A~A~A1"},
    {102, 92, any, "O~Q"},
    {103, 93, any, nullptr},
    {104, 94, s, "CH2(-A~QH)-A"},
    {105, 95, any, "A(~$A)(~$A)~$A"},
    {106, 96, any, "A(~Q)(~Q)~Q"},
    {107, 97, any, "A(~X)(~A)~A"},
    {108, 98, s, "CH3-A~A~A-CH2-A"},
    {109, 99, s, "CH2(-A)-O"},
    {110, 100, any, "C(~N)~O"},
    {111, 101, s, "CH2(-A~N)-A"},
    {112, 102, any, "A(~A)(~A)(~A)~A"},
    {113, 103, any, "O^A:A"},
    {114, 104, s, "CH3-CH2-A"},
    {115, 105, s, "CH3-A-CH2-A"},
    {116, 106, s, "CH3-A~A-CH2-A"},
    {117, 107, any, "A(~N)~O"},
    {118, 108, s, nullptr},
    {119, 109, any, "N=A"},
    {120, 110, any, nullptr},
    {121, 111, any, nullptr},
    {122, 112, any, "N(~A)(~A)~A"},
    {123, 113, any, "C(~O)~O"},
    {124, 114, any, "Q~Q"},
    {125, 115, any, nullptr},
    {126, 116, s, "C-!O-!C"},
    {127, 117, any, nullptr},
    {128, 118, s, "CH2(-A~A~A-CH2-A)-A"},
    {129, 118, s, "CH2(-A~A-CH2-A)-A"},
    {130, 120, any, nullptr},
    {131, 121, s, nullptr},
    {132, 122, s, "CH2(-A~O)-A"},
    {133, 123, s, "A~$A~!N"},
    {134, 124, any, nullptr},
    {135, 125, any, "N^A:A"},
    {136, 126, any, nullptr},
    {137, 127, any, nullptr},
    {138, 128, s, nullptr},
    {139, 129, s, nullptr},
    {140, 130, any, nullptr},
    {141, 131, s, nullptr},
    {142, 132, any, nullptr},
    {143, 133, s, "A~$A~!O"},
    {144, 134, any, "A^A:A^A"},
    {145, 135, s, nullptr},
    {146, 136, any, nullptr},
    {147, 137, s, "CH2(-CH2-A)-A"},
    {148, 138, any, "Q(~A)(~A)~A"},
    {149, 139, s, nullptr},
    {150, 140, s, "A~!A~$A~!A"},
    {151, 141, s, nullptr},
    {152, 142, any, "C(~O)(~C)~C"},
    {153, 143, s, "CH2(-A)-Q"},
    {154, 144, any, "C=O"},
    {155, 145, s, "CH2(-!A)-!A"},
    {156, 146, any, "N~A(~A)~A"},
    {157, 147, any, "C-O"},
    {158, 148, any, "C-N"},
    {159, 149, any, nullptr},
    {160, 150, s, nullptr},
    {161, 151, any, nullptr},
    {162, 152, any, nullptr},
    {163, 153, any, "A~1~A~A~A~A~A1"},
    {164, 154, any, nullptr},
    {165, 155, any, nullptr},
    {166, 0, any, nullptr},
    {167, 156, any, "C:O"},
    {168, 157, any, "O:Q"},
    {169, 158, any, "C:S"},
    {170, 159, any, "S:Q"},
    {171, 160, any, "N:Q"},
};

// Element keys: key number and the elements that set it.
struct ElementRow {
    int key;
    // Element symbols with exactly one space between them, since buildElementTable cuts at each
    // space. An element may stand in one row only, because the table built from these rows holds a
    // single key per element.
    const char* symbols;
};

constexpr ElementRow kElementKeys[] = {
    {3, "Ge As Se Sn Sb Te Pb Bi Po"},
    {4, "Th Pa U Np Pu Am Cm Bk Cf Es Fm Md No Lr"},
    {5, "Sc Ti Y Zr La Hf Ac"},
    {6, "Ce Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm Yb Lu"},
    {7, "V Cr Mn Nb Mo Tc Ta W Re"},
    {9, "He Ne Ar Fe Co Ni Kr Ru Rh Pd Xe Os Ir Pt Rn"},
    {10, "Be Mg Ca Sr Ba Ra"},
    {12, "Cu Zn Ag Cd Au Hg"},
    {18, "B Al Ga In Tl"},
    {20, "Si"},
    {27, "I"},
    {29, "P"},
    {35, "Li Na K Rb Cs Fr"},
    {42, "F"},
    {46, "Br"},
    {88, "S"},
    {103, "Cl"},
    {161, "N"},
    {164, "O"},
};

// The highest atomic number among the symbols above (Lr). It sizes the lookup table and bounds the
// codes ElementScreenKey accepts, so a row with a heavier element needs it raised.
constexpr int kLastElementWithKey = 103;
// Cannot collide with the values setRingValues computes for other rings: the smallest ring has
// three bonds and gets 4.
constexpr std::uint8_t kAromaticRingValue = 3;

// Takes a zero-based byte offset and reports it counted from 1. Because it never returns, callers
// can use it as a guard and go on as if the condition held.
[[noreturn]] void fail(int number, std::string_view notation, std::size_t at, const std::string& what) {
    throw platform::EAlgorithmError("screen key " + std::to_string(number) + " \"" + std::string(notation) + "\", character " +
                                    std::to_string(at + 1) + ": " + what);
}

// Recursive descent over one notation: chain reads an atom and what follows it, and calls itself
// for each branch and for the rest of the chain. The methods share pos_, which moves forward
// except where ringClosures steps back over a bond symbol. Atoms are numbered from 1 in the order
// they are read, which leaves 0 free to mean no atom.
class KeyParser {
public:
    // Keeps a view of the text, not a copy, so the characters must outlive the parser.
    KeyParser(int number, std::string_view text) : number_(number), text_(text) {}

    // Can be called once per parser, since the finished key is moved out of the member and pos_
    // stays at the end.
    ScreenKey parse() {
        key_.number = number_;
        key_.notation = std::string(text_);
        if (text_.empty()) fail(number_, text_, 0, "empty notation");
        chain(0, Bond{});
        // chain stops only at the end of the text or at a closing parenthesis, so what is left
        // here starts with a parenthesis that no branch opened.
        if (pos_ != text_.size()) fail(number_, text_, pos_, "unexpected character");
        if (!openRings_.empty())
            fail(number_, text_, pos_, "ring closure " + std::to_string(openRings_.begin()->first) + " is never closed");
        // Has to wait until all bonds are known: the bond that closes a ring is added last, yet it
        // changes the value of the ring's earlier bonds.
        setRingValues();
        return std::move(key_);
    }

private:
    struct Bond {
        // Tells a written bond from the default. Branches and chain steps insist on a written one,
        // while a ring closure may go without.
        bool present = false;
        std::uint8_t type = 1;
        // 0 without a modifier, 1 for an exclamation mark, 2 for a dollar sign. ScreenKeyMolecule
        // copies it into the Special field of the molecule's bond.
        std::uint8_t special = 0;
    };
    struct OpenRing {
        std::uint16_t atom;
        Bond bond;
    };

    bool atEnd() const { return pos_ >= text_.size(); }

    // A bond symbol at the position, with its modifier; nothing when the position holds none.
    Bond bondSymbol() {
        Bond bond;
        static constexpr std::string_view kTriple = "≡";
        // The triple bond sign takes more than one byte in UTF-8, so it is compared as a string
        // before the switch on single characters, and pos_ advances by its full length.
        if (text_.substr(pos_).starts_with(kTriple)) {
            bond = {true, 3, 0};
            pos_ += kTriple.size();
        } else if (!atEnd()) {
            switch (text_[pos_]) {
                case '-': bond = {true, 1, 0}; break;
                case '=': bond = {true, 2, 0}; break;
                case ':': bond = {true, 4, 0}; break;
                case '^': bond = {true, 5, 0}; break;
                case '~': bond = {true, 8, 0}; break;
                // Leaves before pos_ moves and before the modifier is looked at, so a modifier
                // without a bond symbol in front of it is not consumed.
                default: return bond;
            }
            ++pos_;
        } else {
            return bond;
        }
        if (!atEnd() && text_[pos_] == '!') {
            bond.special = 1;
            ++pos_;
        } else if (!atEnd() && text_[pos_] == '$') {
            bond.special = 2;
            ++pos_;
        }
        return bond;
    }

    // Appends the atom to the key and returns its number, counted from 1.
    std::uint16_t atom() {
        if (atEnd()) fail(number_, text_, pos_, "an atom is missing");
        ScreenKeyAtom a;
        switch (text_[pos_]) {
            case 'C': a.code = 6; break;
            case 'N': a.code = 7; break;
            case 'O': a.code = 8; break;
            case 'S': a.code = 16; break;
            case 'A': a.code = kAnyAtom; break;
            case 'Q': a.code = kAnyHetero; break;
            case 'X': a.code = kAnyHalogen; break;
            default: fail(number_, text_, pos_, "not an atom symbol");
        }
        ++pos_;
        if (!atEnd() && text_[pos_] == 'H') {
            ++pos_;
            a.hydrogens = 1;
            // A digit from 1 to 4 straight after H is a hydrogen count, never a ring closure: CH3
            // asks for three hydrogens, QH for one. To close a ring with such a digit after a bare
            // H, put a bond symbol between them.
            if (!atEnd() && text_[pos_] >= '1' && text_[pos_] <= '4')
                a.hydrogens = static_cast<std::uint8_t>(text_[pos_++] - '0');
        }
        key_.atoms.push_back(a);
        return static_cast<std::uint16_t>(key_.atoms.size());
    }

    void addBond(std::uint16_t a1, std::uint16_t a2, const Bond& bond) {
        // Reached when a ring opens and closes on one atom, as in A11.
        if (a1 == a2) fail(number_, text_, pos_, "a bond joins an atom to itself");
        // Catches a ring of two atoms: in A~1~A1 the chain has already joined atoms 1 and 2 when
        // the closure tries to join them again.
        for (const ScreenKeyBond& b : key_.bonds)
            if ((b.atom1 == a1 && b.atom2 == a2) || (b.atom1 == a2 && b.atom2 == a1))
                fail(number_, text_, pos_, "two bonds join the same atoms");
        // The last value is the ring value. It stays 0 until setRingValues runs, and for good when
        // the bond lies in no ring.
        key_.bonds.push_back({a1, a2, bond.type, bond.special, 0});
    }

    // Ring closure digits after an atom, each optionally preceded by its bond symbol.
    void ringClosures(std::uint16_t current) {
        for (;;) {
            // A bond symbol may belong to a closure or to the next chain atom, and only the
            // character after it decides. In A~1~A the first symbol is followed by a digit and is
            // used here; the second is followed by an atom, so the position returns to before it
            // and chain reads it again.
            const std::size_t start = pos_;
            Bond bond = bondSymbol();
            if (atEnd() || text_[pos_] < '0' || text_[pos_] > '9') {
                pos_ = start;  // a chain bond, not a closure
                return;
            }
            // One digit is one closure, so 12 after an atom means closures 1 and 2.
            const int digit = text_[pos_++] - '0';
            auto open = openRings_.find(digit);
            if (open == openRings_.end()) {
                openRings_[digit] = {current, bond};
            } else {
                // The symbol at the closing digit wins, then the one at the opening digit; with
                // neither, the bond has the default type 1. In A~1~A~A1 the last digit has no
                // symbol, so the bond between atoms 1 and 3 takes the type written at the opening.
                addBond(open->second.atom, current, bond.present ? bond : open->second.bond);
                // Frees the digit, so a later ring in the same notation can use it again.
                openRings_.erase(open);
            }
        }
    }

    // atom [closures] (branch)* [bond chain]; previous 0 for the first atom.
    void chain(std::uint16_t previous, Bond incoming) {
        // The atom is numbered before anything after it is read. A~1~A~A~A1 therefore gives atoms
        // 1 to 4 and the bonds 1-2, 2-3, 3-4 and, from the closure, 1-4.
        const std::uint16_t current = atom();
        if (previous != 0) addBond(previous, current, incoming);
        ringClosures(current);
        while (!atEnd() && text_[pos_] == '(') {
            ++pos_;
            const Bond bond = bondSymbol();
            if (!bond.present) fail(number_, text_, pos_, "a branch must start with a bond");
            // The nested call reads the whole branch and stops at its closing parenthesis, which
            // is checked and skipped here. Further branches and the rest of the chain then attach
            // to the same current atom.
            chain(current, bond);
            if (atEnd() || text_[pos_] != ')') fail(number_, text_, pos_, "a branch is not closed");
            ++pos_;
        }
        // The parenthesis is left in place for the caller that opened the branch.
        if (atEnd() || text_[pos_] == ')') return;
        const Bond bond = bondSymbol();
        if (!bond.present) fail(number_, text_, pos_, "a bond or the end is expected");
        chain(current, bond);
    }

    // Ring perception of the key: a bond in a ring of the key gets size + 1 of the smallest ring
    // through it; an aromatic bond gets the value of an aromatic six-membered ring.
    void setRingValues() {
        const std::size_t n = key_.atoms.size();
        for (std::size_t b = 0; b < key_.bonds.size(); ++b) {
            ScreenKeyBond& bond = key_.bonds[b];
            // Applies even when the key's own bonds close no ring: a fragment may show just one
            // aromatic bond of a ring that it does not spell out.
            if (bond.type == kAromaticBond) {
                bond.ringValue = kAromaticRingValue;
                continue;
            }
            // Shortest path between the bond's ends without the bond itself.
            std::vector<int> distance(n + 1, -1);
            // Breadth first, so the first distance given to an atom is the smallest; -1 marks
            // atoms not reached yet.
            std::deque<std::uint16_t> queue{bond.atom1};
            distance[bond.atom1] = 0;
            while (!queue.empty()) {
                const std::uint16_t a = queue.front();
                queue.pop_front();
                for (std::size_t other = 0; other < key_.bonds.size(); ++other) {
                    if (other == b) continue;
                    const ScreenKeyBond& o = key_.bonds[other];
                    // The other end of the bond when it touches atom a, otherwise 0, which no atom
                    // has as its number.
                    const std::uint16_t next = o.atom1 == a ? o.atom2 : o.atom2 == a ? o.atom1 : 0;
                    if (next == 0 || distance[next] >= 0) continue;
                    distance[next] = distance[a] + 1;
                    queue.push_back(next);
                }
            }
            // A path of d bonds plus the bond itself makes a ring of d + 1, and the value is one
            // more, hence d + 2. In A~1~A~A~A1 the bond 1-2 is bypassed by 2-3-4-1, three bonds,
            // giving 5 for the four-membered ring. An unreachable end keeps -1, and the bond keeps
            // 0.
            if (distance[bond.atom2] > 0) bond.ringValue = static_cast<std::uint8_t>(distance[bond.atom2] + 2);
        }
    }

    int number_;
    std::string_view text_;
    std::size_t pos_ = 0;
    ScreenKey key_;
    // Rings opened and not yet closed, by digit. Being ordered, it makes parse report the lowest
    // digit left open.
    std::map<int, OpenRing> openRings_;
};

// Keys computed directly have no fragment and are left out, so a position in the result is not a
// key number: the first entry is key 11. Use the number field to identify a key.
std::vector<ScreenKey> buildScreenKeys() {
    std::vector<ScreenKey> keys;
    for (int k = 0; k < kScreenKeyCount; ++k) {
        const KeyRow& row = kKeyTable[k];
        assert(row.key == k + 1 && "the key table lists the keys in order");
        if (row.fragment == nullptr) continue;
        ScreenKey key = parseScreenKey(row.key, row.fragment);
        // The parser sees only the number and the notation; the bit and the structure-only flag
        // come from the table row.
        key.bit = row.bit;
        key.structureOnly = row.structureOnly;
        keys.push_back(std::move(key));
    }
    return keys;
}

// Indexed by atomic number, with 0 for an element that sets no key, such as carbon. Entry 0 is
// unused.
std::array<std::uint8_t, kLastElementWithKey + 1> buildElementTable() {
    std::array<std::uint8_t, kLastElementWithKey + 1> table{};
    for (const ElementRow& row : kElementKeys) {
        std::string_view symbols = row.symbols;
        while (!symbols.empty()) {
            // The last symbol has no space after it, so find returns npos and the minimum turns
            // that into the remaining length.
            const std::size_t end = std::min(symbols.find(' '), symbols.size());
            const std::string_view symbol = symbols.substr(0, end);
            const int code = core::TAtomArray::PositionOfAtom(symbol);
            assert(code >= 1 && code <= kLastElementWithKey && table[static_cast<std::size_t>(code)] == 0 &&
                   "each element of the table is known and has one key");
            table[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(row.key);
            // Drops the symbol and the space after it. The minimum keeps the last symbol, which
            // has no such space, from removing more than is left.
            symbols.remove_prefix(std::min(end + 1, symbols.size()));
        }
    }
    return table;
}

}  // namespace

// The parser and its view live only for this call; the returned key holds its own copy of the
// notation. A malformed notation throws EAlgorithmError.
ScreenKey parseScreenKey(int number, std::string_view notation) { return KeyParser(number, notation).parse(); }

const std::vector<ScreenKey>& ScreenKeys() {
    // A throwing initialiser leaves the static uninitialised, so every later call fails the same way.
    static const std::vector<ScreenKey> keys = buildScreenKeys();
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    return keys;
}

// 0 means either a number outside the table or a key without a bit; the two cases look the same to
// the caller.
int ScreenBitOfKey(int key) {
    if (key < 1 || key > kScreenKeyCount) return 0;
    return kKeyTable[key - 1].bit;
}

// Returns a key number, not a bit: code 9 (F) gives 42, which ScreenBitOfKey turns into 36. Codes
// outside the element range, as well as elements without a key, give 0.
int ElementScreenKey(int atomCode) {
    static const auto table = buildElementTable();
    if (atomCode < 1 || atomCode > kLastElementWithKey) return 0;
    return table[static_cast<std::size_t>(atomCode)];
}

std::unique_ptr<core::TSimpleMolecule> ScreenKeyMolecule(const ScreenKey& key) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    // Sums the valence used by each atom's bonds, indexed from 1 like the bond ends. It is
    // complete before the first atom is made, because an atom's NV depends on it.
    std::vector<int> valence(key.atoms.size() + 1, 0);
    for (const ScreenKeyBond& b : key.bonds) {
        const int v = core::TBondArray::GetValence(b.type);
        valence[b.atom1] += v;
        valence[b.atom2] += v;
    }
    for (std::size_t i = 0; i < key.atoms.size(); ++i) {
        core::TSingleAtom atom{};
        core::TAtomArray::AtomZero(atom);
        atom.NA = key.atoms[i].code;
        // Room for the bonds and the hydrogens the key asks for, so that the molecule carries them.
        const int needed = valence[i + 1] + key.atoms[i].hydrogens;
        // Takes the larger of the element's usual valence and what the key needs, so a crowded
        // atom is raised and no atom is lowered: 4 and 5 give 5. The result is held to 0..8 before
        // it is narrowed to a byte.
        atom.NV = static_cast<std::uint8_t>(std::clamp(std::max(core::TAtomArray::ValencyOfAtom(atom.NA), needed), 0, 8));
        // Spreads the atoms along x at 0, 30, 60 and so on, so that no two key atoms share a
        // position.
        atom.RX = 30.0 * static_cast<double>(i);
        mol->atoms().Append(&atom, 1);
    }
    for (const ScreenKeyBond& b : key.bonds) {
        core::TSingleBond bond = core::TBondArray::bondBetween(b.atom1, b.atom2, b.type);
        bond.Special = b.special;
        // Carries over the ring value worked out by the parser, which for an aromatic bond may
        // describe a ring the fragment itself does not close.
        bond.DB = b.ringValue;
        mol->bonds().Append(&bond, 1);
    }
    // Hydrogens come after all key atoms, so key atom i stays molecule atom i + 1 and the bonds
    // added above keep pointing at the right atoms.
    for (std::size_t i = 0; i < key.atoms.size(); ++i) {
        for (int h = 0; h < key.atoms[i].hydrogens; ++h) {
            core::TSingleAtom hydrogen{};
            core::TAtomArray::AtomZero(hydrogen);
            hydrogen.NA = 1;
            hydrogen.NV = 1;
            mol->atoms().Append(&hydrogen, 1);
            // The hydrogen was appended just before, so nAtoms() is its number; swapping the two
            // steps would bond the wrong atom.
            mol->appendBond(static_cast<std::uint32_t>(i + 1), mol->nAtoms());
        }
    }
    // Runs once all atoms and bonds are in place, so that the connections and then the formula
    // take in the added hydrogens.
    mol->DefineConn();
    mol->DetermineFormula();
    return mol;
}

}  // namespace geometry
