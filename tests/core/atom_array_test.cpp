/*
 * Pins down the atom list of a molecule: default atoms, setters that hold values in range, labels
 * and symbols, isotope arithmetic, element classes, deletion notices and the stream form. Atoms
 * and the indexed fields within them are numbered from 1, while questions about an element code go
 * to static functions that need no list. The reads tried outside the list give empty values and
 * the writes tried there do nothing, so the edges are tested along with ordinary values.
 */
#include "core/atom_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace {

using namespace core::chem;

using core::TAtomArray;
using core::TSingleAtom;

TEST(AtomArray, NewAtomsAreNumberedCarbonsWithoutColour) {
    const TAtomArray atoms(3);
    for (std::uint32_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const TSingleAtom atom = atoms.GetData(k);
        EXPECT_EQ(atom.NA, 6);
        EXPECT_EQ(atom.NV, 4);
        // Unary plus passes a promoted copy, so EXPECT_EQ binds no reference to the record's own
        // field.
        EXPECT_EQ(+atom.AEnumerator, k);
        EXPECT_EQ(+atom.AFColor, kNoColour);
        EXPECT_EQ(+atom.ABColor, kNoColour);
        EXPECT_EQ(core::atomLabel(atom), "");
    }
    EXPECT_EQ(core::MaxAtomListSize(), 2000);
}

TEST(AtomArray, SettersHoldValuesToTheirRanges) {
    struct Case {
        const char* name;
        void (TAtomArray::*set)(std::uint32_t, int);
        int (*get)(const TAtomArray&);
        int value, stored;
    };
    // These lambdas capture nothing, so they convert to the plain function pointer that Case
    // holds.
    auto charge = [](const TAtomArray& a) -> int { return a.GetCharge(1); };
    auto valency = [](const TAtomArray& a) -> int { return a.GetValency(1); };
    auto radical = [](const TAtomArray& a) -> int { return a.GetRadical(1); };
    auto neighbours = [](const TAtomArray& a) -> int { return a.GetNB(1); };
    auto stereo = [](const TAtomArray& a) -> int { return a.GetStereo(1); };
    // Two policies are at work. Charge, radical and neighbours stop at the nearest limit, so
    // charge 9 becomes 8 and -9 becomes -7. Valency and stereo fall back to 0 when too large, so
    // valency 9 gives 0 and not 8.
    const Case cases[] = {
        {"charge +9", &TAtomArray::SetCharge, charge, 9, 8},       {"charge -9", &TAtomArray::SetCharge, charge, -9, -7},
        {"charge -7", &TAtomArray::SetCharge, charge, -7, -7},     {"valency 9", &TAtomArray::SetValency, valency, 9, 0},
        {"valency 8", &TAtomArray::SetValency, valency, 8, 8},     {"radical 3", &TAtomArray::SetRadical, radical, 3, 2},
        {"neighbours 25", &TAtomArray::SetNB, neighbours, 25, 20}, {"stereo 4", &TAtomArray::SetStereo, stereo, 4, 0},
        {"stereo 3", &TAtomArray::SetStereo, stereo, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAtomArray atoms(1);
        (atoms.*c.set)(1, c.value);
        EXPECT_EQ(c.get(atoms), c.stored);
    }
}

TEST(AtomArray, RadicalKeepsTheAttachmentPointAndClearsTheRest) {
    TAtomArray atoms(1);
    TSingleAtom atom = atoms.GetData(1);
    atom.RL = 0xF8;  // stray high bits from an old record
    atoms.PutData(1, atom);
    atoms.SetRC(1, true);
    atoms.SetRadical(1, 3);
    // The attachment point contributes 0x04 and the radical, held to 2, contributes 0x02. With the
    // stray 0xF8 gone, 0x06 is left.
    EXPECT_EQ(atoms.GetData(1).RL, 0x06);
    EXPECT_TRUE(atoms.GetRC(1));
    atoms.SetRC(1, false);
    // Clearing the attachment point takes away 0x04 and must not disturb the radical.
    EXPECT_EQ(atoms.GetData(1).RL, 0x02);
}

TEST(AtomArray, IndexedFieldsAreNumberedFromOne) {
    TAtomArray atoms(2);
    atoms.SetAC(2, 1, 7);
    atoms.SetAC(2, 20, 9);
    // Valid indices run from 1 to 20. This write and the next must be dropped: unchecked, 21 would
    // fall just behind the array and 0 just before it.
    atoms.SetAC(2, 21, 5);
    atoms.SetAC(2, 0, 5);
    const TSingleAtom atom = atoms.GetData(2);
    EXPECT_EQ(+atom.AC[0], 7);
    EXPECT_EQ(+atom.AC[19], 9);
    EXPECT_EQ(atom.AStereo, 0) << "AC[21] would land on the stereo byte";
    EXPECT_EQ(atoms.GetAC(2, 21), 0);
    EXPECT_EQ(atoms.GetData(1).AC[0], 0) << "atom 1 untouched";
}

TEST(AtomArray, LabelsAreCutToTenBytesAtAWholeCharacter) {
    TAtomArray atoms(1);
    atoms.SetANum(1, "ABCDEFGHIJKL");
    EXPECT_EQ(atoms.GetANum(1), "ABCDEFGHIJ");
    atoms.SetANum(1, "R1");
    EXPECT_EQ(atoms.GetANum(1), "R1");
    // This byte held a letter of the first label, so the setter has to clear what the shorter
    // label does not cover.
    EXPECT_EQ(atoms.GetData(1).ANum[3], 0) << "no tail of the longer label is left";
    // Eleven bytes in UTF-8. A cut at ten would keep 0xD0 without its 0x96, so the whole letter
    // goes and nine bytes remain.
    atoms.SetANum(1, "ABCDEFGHI\xD0\x96");  // nine letters and a two-byte Cyrillic letter
    EXPECT_EQ(atoms.GetANum(1), "ABCDEFGHI");
}

TEST(AtomArray, SymbolsAreFoundWhateverTheirCase) {
    struct Case {
        const char* symbol;
        int code;
    };
    // Every casing of "co" is cobalt, 27. Unknown and empty symbols give 0, and codes above the
    // elements stand for other symbols, such as 141 for "R1".
    const Case cases[] = {{"", 0}, {"Zz", 0}, {"cl", 17}, {"CO", 27}, {"co", 27}, {"Co", 27}, {"d", 135}, {"R1", 141}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(TAtomArray::PositionOfAtom(c.symbol), c.code);
    }
    EXPECT_EQ(TAtomArray::SymbolOfAtom(17), "Cl");
    EXPECT_EQ(TAtomArray::SymbolOfAtom(0), "");
    EXPECT_EQ(TAtomArray::SymbolOfAtom(256), "");
}

TEST(AtomArray, AtomNamesShowListsAsL) {
    TAtomArray atoms(2);
    atoms.SetAtomName(1, "n");
    EXPECT_EQ(atoms.GetAtomName(1), "N");
    // An unknown symbol, an empty one and an atom past the end are ignored, so atom 1 still has
    // the 7 it got from "n".
    atoms.SetAtomName(1, "Zz");
    atoms.SetAtomName(1, "");
    atoms.SetAtomName(3, "O");
    EXPECT_EQ(atoms.GetPeriodicPosition(1), 7);
    // Either this bit or bit 4 alone makes the atom show as a list, although its element code is
    // still the default carbon.
    atoms.SetSpecial(2, 1u << 3);
    EXPECT_EQ(atoms.GetAtomName(2), "L");
    atoms.SetSpecial(2, 1u << 4);
    EXPECT_EQ(atoms.GetAtomName(2), "L");
    EXPECT_EQ(atoms.GetAtomName(0), "");
    EXPECT_EQ(atoms.GetAtomName(3), "");
}

TEST(AtomArray, AtomMassSetsTheIsotopeDifference) {
    struct Case {
        const char* name;
        int code;
        float mass;
        int izBefore, izAfter;
    };
    // 13 - 12.011 = 0.989 rounds to 1, and so does 2 - 1.008 = 0.992 for hydrogen. A mass of 0
    // stores the no-isotope value, whereas 500 is refused and leaves the old difference. That row
    // starts from 3 so that a refusal can be told from a reset to 0.
    const Case cases[] = {
        {"carbon 13", 6, 13.0f, 0, 1},
        {"mass 0 means no isotope", 6, 0.0f, 0, kNoIsotope},
        {"deuterated hydrogen", 1, 2.0f, 0, 1},
        {"too far from the element", 6, 500.0f, 3, 3},
        {"R group has no mass", 141, 13.0f, 0, 0},
        {"code 0", 0, 13.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAtomArray atoms(1);
        atoms.SetPeriodicPosition(1, static_cast<std::uint8_t>(c.code));
        atoms.SetIzotopDifference(1, static_cast<std::int8_t>(c.izBefore));
        atoms.SetAtomMass(1, c.mass);
        EXPECT_EQ(atoms.GetIzotopDifference(1), c.izAfter);
    }
}

TEST(AtomArray, AtomMassReadsTheIsotopeDifference) {
    TAtomArray atoms(2);
    EXPECT_FLOAT_EQ(atoms.GetAtomMass(1), 12.011f);
    atoms.SetIzotopDifference(1, 1);
    EXPECT_FLOAT_EQ(atoms.GetAtomMass(1), 13.011f);
    // -128 is not taken as a shift: the element's own mass comes back, not 12.011 - 128.
    atoms.SetIzotopDifference(1, -128);
    EXPECT_FLOAT_EQ(atoms.GetAtomMass(1), 12.011f);
    atoms.SetPeriodicPosition(2, 141);
    EXPECT_EQ(atoms.GetAtomMass(2), 0.0f);
    EXPECT_EQ(atoms.GetAtomMass(0), 0.0f);
    EXPECT_EQ(atoms.GetAtomMass(3), 0.0f);
}

TEST(AtomArray, IsotopeLookUpsFindTheNuclideNearTheMass) {
    EXPECT_DOUBLE_EQ(TAtomArray::IsotopeMass(6, 0), 12.0);
    EXPECT_DOUBLE_EQ(TAtomArray::IsotopeMass(6, -128), 12.0);
    // 12.011 + 1 = 13.011 lies near the nuclide of mass 13.0033548, and that nuclide's mass is
    // returned. With a difference of 5 the sum 17.011 has no nuclide near it and comes back
    // unchanged.
    EXPECT_NEAR(TAtomArray::IsotopeMass(6, 1), 13.0033548, 1e-6);
    EXPECT_DOUBLE_EQ(TAtomArray::IsotopeMass(6, 5), 12.011 + 5) << "no such nuclide: the mass itself";
    EXPECT_EQ(TAtomArray::IsotopeMass(0, 0), 0.0);
    // The result is a fraction and not a percentage: 0.011 is about 1.1 % of natural carbon.
    EXPECT_NEAR(TAtomArray::IsotopeDistribution(6, 1), 0.011, 1e-3);
    EXPECT_EQ(TAtomArray::IsotopeDistribution(6, -128), 0.0);
    EXPECT_EQ(TAtomArray::IsotopeDistribution(43, 0), 0.0) << "technetium has no natural isotope";
    EXPECT_DOUBLE_EQ(TAtomArray::MainIsotopeMass(6), 12.0);
    // With no natural isotope to choose, the element's own mass is used.
    EXPECT_DOUBLE_EQ(TAtomArray::MainIsotopeMass(43), TAtomArray::MassOfAtom(43));
    EXPECT_EQ(TAtomArray::MainIsotopeMass(256), 0.0);
}

TEST(AtomArray, ElementClassesHoldTheirFixedLists) {
    struct Case {
        const char* name;
        bool (*test)(int);
        int members;
    };
    const Case cases[] = {
        {"metals", TAtomArray::IsMetall, 78},
        {"light metals", TAtomArray::IsLightMetall, 20},
        {"heavy metals", TAtomArray::IsHeavyMetall, 72},
        {"alkaline and earth metals", TAtomArray::IsAlkalineOrEarthMetall, 12},
        {"halogens", TAtomArray::IsHalogen, 5},
        {"hetero atoms", TAtomArray::IsHetero, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int members = 0;
        // Counting over all 256 byte values shows a code added to a list or lost from it. Swapping
        // one code for another would keep the count, so single codes are checked after the loop.
        for (int code = 0; code <= 255; ++code) members += c.test(code) ? 1 : 0;
        EXPECT_EQ(members, c.members);
        // Codes no record holds belong to no class.
        for (int code : {-1, -64, 256, 100000}) EXPECT_FALSE(c.test(code)) << code;
    }
    // The classes are not nested: 84 counts as a heavy metal and as a hetero atom, but not as a
    // metal.
    EXPECT_TRUE(TAtomArray::IsHeavyMetall(84));
    EXPECT_FALSE(TAtomArray::IsMetall(84));
    EXPECT_FALSE(TAtomArray::IsHetero(14));
    EXPECT_TRUE(TAtomArray::IsHetero(84));
    EXPECT_FALSE(TAtomArray::IsMetall(104));
}

TEST(AtomArray, OldAtomCodesAreRecoded) {
    // Codes 6 and 103 stay and 104 becomes 135. 105 and 110 move up by 70, 111 and 114 by 100, 115
    // and 120 by 26. Both 0 and 200 end at 213.
    const std::pair<int, int> cases[] = {{6, 6},     {103, 103}, {104, 135}, {105, 175}, {110, 180}, {111, 211},
                                         {114, 214}, {115, 141}, {120, 146}, {121, 137}, {0, 213},   {200, 213}};
    for (const auto& [old, current] : cases) {
        SCOPED_TRACE(old);
        TSingleAtom atom{};
        atom.NA = static_cast<std::uint8_t>(old);
        TAtomArray::RecalculateNA(atom);
        EXPECT_EQ(atom.NA, current);
    }
}

TEST(AtomArray, DeletionTellsTheOwnerOncePerOperation) {
    struct Case {
        const char* name;
        void (*act)(TAtomArray&);
        std::vector<int> notices;
        std::uint32_t left;
    };
    // One removed atom is reported by its number, several by a single -1. What counts is how many
    // are really removed: Delete(5, 100) on five atoms takes only the last, so the notice is 5.
    // Operations that remove nothing send no notice.
    const Case cases[] = {
        {"one atom", [](TAtomArray& a) { a.Delete(2, 1); }, {2}, 4},
        {"two atoms", [](TAtomArray& a) { a.Delete(2, 2); }, {-1}, 3},
        {"range cut to the last atom", [](TAtomArray& a) { a.Delete(5, 100); }, {5}, 4},
        {"start past the end", [](TAtomArray& a) { a.Delete(6, 1); }, {}, 5},
        {"shrinking", [](TAtomArray& a) { a.ReDim(3); }, {-1}, 3},
        {"emptying", [](TAtomArray& a) { a.ReDim(0); }, {-1}, 0},
        {"same count", [](TAtomArray& a) { a.ReDim(5); }, {}, 5},
        {"growing", [](TAtomArray& a) { a.ReDim(7); }, {}, 7},
        {"appending",
         [](TAtomArray& a) {
             const TSingleAtom x{};
             a.Append(&x, 1);
         },
         {},
         6},
        {"inserting",
         [](TAtomArray& a) {
             const TSingleAtom x{};
             a.Insert(&x, 1, 1);
         },
         {},
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAtomArray atoms(5);
        std::vector<int> notices;
        atoms.OnDelete = [&](core::TVirtArray* sender, std::int32_t atomNo) {
            // The sender is the array itself, so an owner of several arrays can tell them apart.
            EXPECT_EQ(sender, &atoms);
            notices.push_back(atomNo);
        };
        c.act(atoms);
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(atoms.NAtoms(), c.left);
    }
}

TEST(AtomArray, DeletedAtomsLeaveTheOthersInOrder) {
    TAtomArray atoms(4);
    atoms.Delete(2, 2);
    EXPECT_EQ(atoms.GetEnumerator(1), 1);
    // The atoms were numbered 1 to 4 when created. Atom 4 moves to place 2 and keeps its 4:
    // deletion does not renumber the enumerators.
    EXPECT_EQ(atoms.GetEnumerator(2), 4);
}

TEST(AtomArray, ItemStreamCarriesWholeRecordsAndRefusesOtherItems) {
    TAtomArray atoms(2);
    atoms.SetXCoor(2, -3.25);
    atoms.SetANum(2, "OMe");
    platform::MemoryStream stream;
    atoms.SaveToStream(stream);
    // Eight bytes come before the records, then 132 for each atom: 8 + 264 = 272. The first byte
    // equals the record size.
    ASSERT_EQ(stream.size(), 8u + 2 * 132);
    EXPECT_EQ(stream.data()[0], std::byte{132});

    TAtomArray loaded;
    stream.seek(0);
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.NAtoms(), 2u);
    EXPECT_EQ(loaded.GetXCoor(2), -3.25);
    EXPECT_EQ(loaded.GetANum(2), "OMe");

    // A list of another item type, saved in its own stream. Loading it must be refused before the
    // atoms already held are touched, so the count afterwards is still 2.
    core::TListar words(3);
    platform::MemoryStream other;
    words.SaveToStream(other);
    other.seek(0);
    EXPECT_THROW(loaded.LoadFromStream(other), core::ETypeMismatch);
    EXPECT_EQ(loaded.NAtoms(), 2u);
}

}  // namespace
