/*
 * Checks the built-in element and isotope tables against two listings typed out here, and checks
 * that the table builder refuses inconsistent rows. The listings are parsed into small records and
 * walked beside the tables, which are indexed from 1: elements by atom code, isotopes by row. An
 * element's isotopes fill Niz consecutive rows starting at firstIsotopeRow, where 0 means it has
 * none. The last test gives buildElementTables its own rows and tables and so leaves the shared
 * ones alone.
 */
#include "core/element_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using core::atomProperties;
using core::firstIsotopeRow;
using core::isotopeProperties;

// The chemical elements as the program defines them: code, symbol, average mass, usual/maximum
// valency/isotope count. Written out independently of the data file so that it checks that file.
constexpr const char* kElementListing =
    "1 H 1.00794 1/1/2; 2 He 4.002602 0/0/2; 3 Li 6.941 0/1/2; 4 Be 9.012182 0/2/1; 5 B 10.811 3/3/2; "
    "6 C 12.011 4/4/2; 7 N 14.00674 3/5/2; 8 O 15.9994 2/2/3; 9 F 18.9984032 1/1/1; 10 Ne 20.1797 0/0/3; "
    "11 Na 22.989768 0/1/1; 12 Mg 24.3050 0/2/3; 13 Al 26.981539 0/3/1; 14 Si 28.0855 4/4/3; "
    "15 P 30.973762 3/5/1; 16 S 32.066 2/6/4; 17 Cl 35.4527 1/7/2; 18 Ar 39.948 0/0/3; 19 K 39.0983 0/1/3; "
    "20 Ca 40.078 0/2/6; 21 Sc 44.955910 0/3/1; 22 Ti 47.88 0/4/5; 23 V 50.9415 0/5/2; 24 Cr 51.9961 0/6/4; "
    "25 Mn 54.93805 0/7/1; 26 Fe 55.847 0/6/4; 27 Co 58.93320 0/3/1; 28 Ni 58.69 0/3/5; 29 Cu 63.546 0/2/2; "
    "30 Zn 65.39 0/2/5; 31 Ga 69.723 0/0/2; 32 Ge 72.61 4/4/5; 33 As 74.92159 3/5/1; 34 Se 78.96 2/6/6; "
    "35 Br 79.904 1/7/2; 36 Kr 83.80 0/8/6; 37 Rb 85.4678 0/1/2; 38 Sr 87.62 0/2/4; 39 Y 88.90585 0/3/1; "
    "40 Zr 91.224 0/4/5; 41 Nb 92.90638 0/5/1; 42 Mo 95.94 0/6/7; 43 Tc 97.9072 0/7/0; 44 Ru 101.07 0/8/7; "
    "45 Rh 102.90550 0/6/1; 46 Pd 106.42 0/6/6; 47 Ag 107.8682 0/2/2; 48 Cd 112.411 0/2/8; "
    "49 In 114.82 0/3/2; 50 Sn 118.710 0/4/10; 51 Sb 121.75 3/5/2; 52 Te 127.60 2/6/8; "
    "53 I 126.90447 1/7/1; 54 Xe 131.29 0/8/9; 55 Cs 132.90543 0/1/1; 56 Ba 137.327 0/2/7; "
    "57 La 138.9055 0/3/2; 58 Ce 140.115 0/4/4; 59 Pr 140.90765 0/4/1; 60 Nd 144.24 0/3/7; "
    "61 Pm 144.9127 0/3/0; 62 Sm 150.36 0/3/7; 63 Eu 151.965 0/3/2; 64 Gd 157.25 0/3/7; "
    "65 Tb 158.92534 0/4/1; 66 Dy 162.50 0/3/7; 67 Ho 164.93032 0/3/1; 68 Er 167.26 0/3/6; "
    "69 Tm 168.93421 0/3/1; 70 Yb 173.04 0/3/7; 71 Lu 174.967 0/3/2; 72 Hf 178.49 0/4/6; "
    "73 Ta 180.9479 0/5/2; 74 W 183.85 0/6/5; 75 Re 186.207 0/7/2; 76 Os 190.2 0/8/7; 77 Ir 192.22 0/6/2; "
    "78 Pt 195.08 0/6/6; 79 Au 196.96654 0/3/1; 80 Hg 200.59 0/2/7; 81 Tl 204.3833 0/3/2; 82 Pb 207.2 0/4/4; "
    "83 Bi 208.98037 0/5/1; 84 Po 208.9824 2/6/0; 85 At 209.9871 1/7/0; 86 Rn 222.0176 0/8/0; "
    "87 Fr 223.0197 0/1/0; 88 Ra 226.0254 0/2/0; 89 Ac 227.0278 0/3/0; 90 Th 232.0381 0/4/1; "
    "91 Pa 231.0359 0/5/0; 92 U 238.0289 0/6/3; 93 Np 237.0482 0/6/0; 94 Pu 244.0642 0/6/0; "
    "95 Am 243.0614 0/6/0; 96 Cm 247.0703 0/3/0; 97 Bk 247.1703 0/4/0; 98 Cf 251.0796 0/3/0; "
    "99 Es 252.083 0/3/0; 100 Fm 257.0951 0/3/0; 101 Md 258.10 0/3/0; 102 No 259.1009 0/1/0; "
    "103 Lr 262.11 0/1/0; 104 Rf 261.0000 0/8/0; 105 Db 262.0000 0/8/0; 106 Sg 266.0000 0/8/0; "
    "107 Bh 264.0000 0/8/0; 108 Hs 269.0000 0/8/0; 109 Mt 268.0000 0/8/0; 110 Ds 269.0000 0/8/0; "
    "111 Rg 272.0000 0/8/0; 112 Cn 277.0000 0/8/0; 113 Uut 286.0000 0/8/0; 114 Fl 289.0000 0/8/0; "
    "115 Uup 289.0000 0/8/0; 116 Lv 293.0000 0/8/0";

// The isotope rows of each element as mass numbers, in stored order.
constexpr const char* kIsotopeListing =
    "H 1, 2; He 4, 3; Li 7, 6; Be 9; B 11, 10; C 12, 13; N 14, 15; O 16, 18, 17; F 19; Ne 20, 22, 21; "
    "Na 23; Mg 24, 26, 25; Al 27; Si 28, 29, 30; P 31; S 32, 34, 33, 36; Cl 35, 37; Ar 40, 36, 38; "
    "K 39, 41, 40; Ca 40, 44, 42, 48, 43, 46; Sc 45; Ti 48, 46, 47, 49, 50; V 51, 50; Cr 52, 53, 50, 54; "
    "Mn 55; Fe 56, 54, 57, 58; Co 59; Ni 58, 60, 62, 61, 64; Cu 63, 65; Zn 64, 66, 68, 67, 70; Ga 69, 71; "
    "Ge 74, 72, 70, 73, 76; As 75; Se 80, 78, 82, 76, 77, 74; Br 79, 81; Kr 84, 86, 82, 83, 80, 78; "
    "Rb 85, 87; Sr 88, 86, 87, 84; Y 89; Zr 90, 94, 92, 91, 96; Nb 93; Mo 98, 96, 95, 92, 100, 97, 94; "
    "Ru 102, 104, 101, 99, 100, 96, 98; Rh 103; Pd 106, 108, 105, 110, 104, 102; Ag 107, 109; "
    "Cd 114, 112, 111, 110, 113, 116, 106, 108; In 115, 113; Sn 120, 118, 116, 119, 117, 124, 122, 112, 114, 115; "
    "Sb 121, 123; Te 130, 128, 126, 125, 124, 122, 123, 120; I 127; Xe 132, 129, 131, 134, 136, 130, 128, 124, 126; "
    "Cs 133; Ba 138, 137, 136, 135, 134, 130, 132; La 139, 138; Ce 140, 142, 138, 136; Pr 141; "
    "Nd 142, 144, 146, 143, 145, 148, 150; Sm 152, 154, 147, 149, 148, 150, 144; Eu 153, 151; "
    "Gd 158, 160, 156, 157, 155, 154, 152; Tb 159; Dy 164, 162, 163, 161, 160, 158, 156; Ho 165; "
    "Er 166, 168, 167, 170, 164, 162; Tm 169; Yb 174, 172, 173, 171, 176, 170, 168; Lu 175, 176; "
    "Hf 180, 178, 177, 179, 176, 174; Ta 181, 180; W 184, 186, 182, 183, 180; Re 187, 185; "
    "Os 192, 190, 189, 188, 187, 186, 184; Ir 193, 191; Pt 195, 194, 196, 198, 192, 190; Au 197; "
    "Hg 202, 200, 199, 201, 198, 204, 196; Tl 205, 203; Pb 208, 206, 207, 204; Bi 209; Th 232; U 238, 235, 234";

// One entry of the element listing. Aval, Mval and Niz are named after the table fields they are
// compared with: usual valency, maximum valency and isotope count.
struct ListedElement {
    int code;
    std::string symbol;
    double mass;
    int Aval, Mval, Niz;
};

// Splits the listing at semicolons; stream extraction skips the blank left in front of an entry.
// "6 C 12.011 4/4/2" gives code 6, symbol C, mass 12.011, Aval 4, Mval 4 and Niz 2.
std::vector<ListedElement> listedElements() {
    std::vector<ListedElement> result;
    std::istringstream in(kElementListing);
    std::string entry;
    while (std::getline(in, entry, ';')) {
        std::istringstream fields(entry);
        ListedElement e;
        char slash;
        fields >> e.code >> e.symbol >> e.mass >> e.Aval >> slash >> e.Mval >> slash >> e.Niz;
        result.push_back(e);
    }
    return result;
}

// A vector of pairs keeps the order of the elements, which a map would replace by alphabetical
// order; the test that walks the isotope rows depends on it.
std::vector<std::pair<std::string, std::vector<int>>> listedIsotopes() {
    std::vector<std::pair<std::string, std::vector<int>>> result;
    std::istringstream in(kIsotopeListing);
    std::string entry;
    while (std::getline(in, entry, ';')) {
        std::istringstream fields(entry);
        std::string symbol;
        // Extraction stops at the blank after the symbol, so the rest of "C 12, 13" splits at the
        // comma into " 12" and " 13"; std::stoi skips the leading blank.
        fields >> symbol;
        std::vector<int> massNumbers;
        for (std::string number; std::getline(fields, number, ',');) massNumbers.push_back(std::stoi(number));
        result.emplace_back(symbol, massNumbers);
    }
    return result;
}

// Searches the table under test, not the listing, and returns 0 for an unknown symbol. The search
// starts at 1, so 0 cannot be a real match.
int codeOf(std::string_view symbol) {
    for (int code = 1; code <= core::kMaxAtomCode; ++code)
        if (atomProperties()[code].Asym == symbol) return code;
    return 0;
}

// Recomputes the first rows from the isotope counts alone: with total rows used by the lower
// codes, an element that has isotopes must begin at total + 1. Hydrogen begins at 1 and adds 2, so
// helium begins at 3; an element without isotopes must report 0.
TEST(ElementTables, StartUpCheckPassesAndTheIsotopeCountsAddUp) {
    ASSERT_NO_THROW(core::LoadElementTables());
    int total = 0;
    for (int code = 1; code <= core::kMaxAtomCode; ++code) {
        const int first = firstIsotopeRow(code);
        EXPECT_EQ(first, atomProperties()[code].Niz > 0 ? total + 1 : 0) << "code " << code;
        total += atomProperties()[code].Niz;
    }
    EXPECT_EQ(total, 287);
    for (int row = 1; row <= total; ++row) EXPECT_GT(isotopeProperties()[row].IMas, 0) << "row " << row;
    // Rows past the last used one must be zero; no element's count reaches them, so the other
    // tests would not notice a stray row there.
    for (int row = total + 1; row <= core::kIsotopeCapacity; ++row)
        EXPECT_EQ(isotopeProperties()[row].IMas, 0) << "spare row " << row << " is not empty";
    for (int outside : {-1, 0, 256, 1000}) EXPECT_EQ(firstIsotopeRow(outside), 0) << outside;
}

TEST(ElementTables, ElementRowsAreThoseListed) {
    const auto listed = listedElements();
    ASSERT_EQ(listed.size(), 116u);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const ListedElement& e = listed[i];
        SCOPED_TRACE(e.symbol);
        // Position 0 must hold code 1, position 1 code 2 and so on. A gap or duplicate in the
        // listing stops the test before e.code is used as an index.
        ASSERT_EQ(e.code, static_cast<int>(i) + 1);
        const core::TAtomProperty& row = atomProperties()[e.code];
        EXPECT_EQ(row.Asym, e.symbol);
        EXPECT_DOUBLE_EQ(row.Amas, e.mass);
        EXPECT_EQ(row.Aval, e.Aval);
        EXPECT_EQ(row.Mval, e.Mval);
        EXPECT_EQ(row.Niz, e.Niz);
    }
}

// Covers the codes above the last chemical element. Those in the specials list are checked field
// by field, the other R atoms by symbol and lack of isotopes, and the remaining codes must have an
// empty symbol, zero mass, zero Aval and Mval 8.
TEST(ElementTables, SpecialAndQueryAtomsAndTheCodesWithoutSymbol) {
    struct Special {
        int code;
        const char* symbol;
        double mass;
        int Aval, Mval;
    };
    const Special specials[] = {
        {135, "D", 2.0140, 1, 1}, {136, "T", 3.0, 1, 0}, {137, "Pp", 0, 0, 8}, {138, "*", 0, 0, 8}, {141, "R1", 0, 0, 8},
        {145, "R5", 0, 0, 8},     {149, "R9", 0, 0, 8},  {176, "G", 0, 0, 8},  {177, "0", 0, 0, 8}, {178, "Xx", 0, 0, 8},
        {211, "M", 0, 0, 8},      {212, "X", 0, 0, 8},   {213, "A", 0, 0, 8},  {214, "Q", 0, 0, 8},
    };
    std::map<int, const Special*> byCode;
    for (const Special& s : specials) byCode[s.code] = &s;
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(atomProperties()[140 + i].Asym, "R" + std::to_string(i));

    for (int code = 117; code <= core::kMaxAtomCode; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        const core::TAtomProperty& row = atomProperties()[code];
        EXPECT_EQ(row.Niz, 0);
        EXPECT_EQ(firstIsotopeRow(code), 0);
        // The branch for codes without a symbol leaves out 141 to 149, because R2, for example,
        // has a symbol but no entry in specials.
        if (const auto it = byCode.find(code); it != byCode.end()) {
            EXPECT_EQ(row.Asym, it->second->symbol);
            EXPECT_DOUBLE_EQ(row.Amas, it->second->mass);
            EXPECT_EQ(row.Aval, it->second->Aval);
            EXPECT_EQ(row.Mval, it->second->Mval);
        } else if (code < 141 || code > 149) {
            EXPECT_EQ(row.Asym, "");
            EXPECT_EQ(row.Amas, 0);
            EXPECT_EQ(row.Aval, 0);
            EXPECT_EQ(row.Mval, 8);
        }
    }
}

TEST(ElementTables, EdgeCasesOfTheTables) {
    const core::TAtomProperty& carbon = atomProperties()[6];
    EXPECT_EQ(carbon.Asym, "C");
    EXPECT_DOUBLE_EQ(carbon.Amas, 12.011);
    EXPECT_EQ(carbon.Aval, 4);
    EXPECT_EQ(carbon.Mval, 4);
    EXPECT_EQ(carbon.Niz, 2);
    // Exactly 12, because the atomic mass scale is defined by carbon-12, which must also stand
    // ahead of carbon-13.
    EXPECT_EQ(isotopeProperties()[firstIsotopeRow(6)].IMas, 12.0);

    EXPECT_EQ(atomProperties()[31].Asym, "Ga");
    EXPECT_EQ(atomProperties()[31].Mval, 0);

    // Both codes lie in gaps between named ones: 139 between "*" at 138 and R1 at 141, 200 between
    // "Xx" at 178 and "M" at 211.
    for (int code : {139, 200}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(atomProperties()[code].Asym.empty());
        EXPECT_EQ(atomProperties()[code].Amas, 0);
        EXPECT_EQ(atomProperties()[code].Mval, 8);
    }

    // The 13 rows of H, He, Li, Be, B, C and N come before oxygen's.
    EXPECT_EQ(firstIsotopeRow(8), 14);
    // Rows 14, 15 and 16 go by abundance, not by mass number, so 18 stands before 17.
    const int oxygenMassNumbers[] = {16, 18, 17};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(std::lround(isotopeProperties()[14 + k].IMas), oxygenMassNumbers[k]);
    EXPECT_EQ(firstIsotopeRow(9), 17);
    EXPECT_EQ(firstIsotopeRow(43), 0) << "technetium has no isotope rows";
    EXPECT_EQ(firstIsotopeRow(92), 285) << "uranium's three rows close the table";
}

// Uses exact equality, so a mass such as 1.00782504 that had been rounded to single precision
// would fail. Rows are looked up by element and mass number, so their place within the element's
// block does not matter here.
TEST(ElementTables, TellingIsotopeRowsAreExact) {
    // The spin field holds twice the nuclear spin: 1 for hydrogen-1 with spin 1/2, 2 for
    // hydrogen-2 with spin 1. Frequency and sensitivity are relative to hydrogen-1, which has 100
    // and 1.
    struct Telling {
        const char* element;
        int massNumber;
        double mass, abundance;
        int spin;
        double sensitivity, frequency;
    };
    const Telling rows[] = {
        {"H", 1, 1.007825040, 0.999850022, 1, 1.00000, 100.000},
        {"H", 2, 2.014101790, 0.000149978, 2, 0.00965, 15.351},
        {"C", 12, 12.000000000, 0.989000338, 0, 0, 0},
        {"C", 13, 13.003354800, 0.010999662, 1, 0.01590, 25.144},
        {"N", 15, 15.000109000, 0.003659558, 1, 0.00104, 10.133},
        {"F", 19, 18.998403300, 1.000000000, 1, 0.83000, 94.0770},
        {"P", 31, 30.973763400, 1.000000000, 1, 0.06630, 40.4810},
    };
    for (const Telling& t : rows) {
        SCOPED_TRACE(std::string(t.element) + "-" + std::to_string(t.massNumber));
        const int code = codeOf(t.element);
        const core::TIsotopeProperty* found = nullptr;
        for (int k = 0; k < atomProperties()[code].Niz; ++k) {
            const core::TIsotopeProperty& row = isotopeProperties()[firstIsotopeRow(code) + k];
            if (std::lround(row.IMas) == t.massNumber) found = &row;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->IMas, t.mass);
        EXPECT_EQ(found->Abundance, t.abundance);
        EXPECT_EQ(found->Spin, t.spin);
        EXPECT_EQ(found->Sensitivity, t.sensitivity);
        EXPECT_EQ(found->Frequency, t.frequency);
    }
}

// Walks the isotope table once from row 1 to the last used row. The row counter is not reset
// between elements, so their blocks must follow one another in code order without a gap or an
// overlap.
TEST(ElementTables, IsotopeRowsFollowTheListedMassNumbers) {
    const auto listed = listedIsotopes();
    int row = 1;
    int previousCode = 0;
    for (const auto& [symbol, massNumbers] : listed) {
        SCOPED_TRACE(symbol);
        const int code = codeOf(symbol);
        // Also stops on an unknown symbol, since codeOf then returns 0 and previousCode is at
        // least 0.
        ASSERT_GT(code, previousCode) << "elements out of code order";
        // Elements the listing passes over must have no isotopes: between Mo at 42 and Ru at 44
        // this checks 43.
        for (int skipped = previousCode + 1; skipped < code; ++skipped)
            EXPECT_EQ(atomProperties()[skipped].Niz, 0) << "code " << skipped << " should have no isotope rows";
        previousCode = code;
        ASSERT_EQ(static_cast<std::size_t>(atomProperties()[code].Niz), massNumbers.size());
        ASSERT_EQ(firstIsotopeRow(code), row);
        for (int massNumber : massNumbers) {
            EXPECT_EQ(std::lround(isotopeProperties()[row].IMas), massNumber) << "row " << row;
            ++row;
        }
    }
    // After the loop row is one past the last row compared, hence the subtraction.
    EXPECT_EQ(row - 1, 287);
}

// An element's first row must carry its largest abundance; ties are allowed, and the first row is
// also compared with itself. The sum may miss 1 by up to 0.01, which leaves room for rounded
// fractions.
TEST(ElementTables, EachElementsAbundancesAddUpAndTheMainIsotopeLeads) {
    for (int code = 1; code <= core::kMaxAtomCode; ++code) {
        const int niz = atomProperties()[code].Niz;
        // Without isotopes firstIsotopeRow gives 0, which is no isotope row, and the sum would be
        // 0 instead of 1.
        if (niz == 0) continue;
        SCOPED_TRACE(std::string(atomProperties()[code].Asym));
        const int first = firstIsotopeRow(code);
        double sum = 0;
        for (int k = 0; k < niz; ++k) {
            sum += isotopeProperties()[first + k].Abundance;
            EXPECT_LE(isotopeProperties()[first + k].Abundance, isotopeProperties()[first].Abundance);
        }
        EXPECT_NEAR(sum, 1.0, 0.01);
    }
}

// Sensitivity at constant field goes with the cube of the frequency and with I(I + 1); a row
// that breaks this has a typo in one of the three.
TEST(ElementTables, NmrDataAgreeWithSpinAndFrequency) {
    for (int row = 1; row <= 287; ++row) {
        SCOPED_TRACE("isotope row " + std::to_string(row));
        const core::TIsotopeProperty& isotope = isotopeProperties()[row];
        // A nucleus without spin gives no magnetic resonance signal, so both values must be 0. The
        // formula below would yield an expected value of 0 and with it a tolerance of 0.
        if (isotope.Spin == 0) {
            EXPECT_EQ(isotope.Sensitivity, 0);
            EXPECT_EQ(isotope.Frequency, 0);
            continue;
        }
        const double spin = isotope.Spin / 2.0;
        // Dividing by 0.75, which is I(I + 1) for spin 1/2, and taking the frequency relative to
        // 100 makes hydrogen-1 come out as 1. For hydrogen-2 with spin 1 it gives 0.15351 cubed
        // times 2 / 0.75, about 0.00965, the stored value.
        const double expected = std::pow(isotope.Frequency / 100, 3) * spin * (spin + 1) / 0.75;
        EXPECT_GT(isotope.Frequency, 0);
        EXPECT_NEAR(isotope.Sensitivity, expected, expected * 0.02);
    }
}

// A repeated load must neither move the table nor change it. The contents are compared with copies
// taken by value, because references would show the reloaded contents on both sides.
TEST(ElementTables, SecondLoadChangesNothing) {
    core::LoadElementTables();
    const core::TAtomProperties* atomsBefore = &atomProperties();
    const core::TAtomProperties atoms = atomProperties();
    const core::TIsotopeProperties isotopes = isotopeProperties();
    core::LoadElementTables();
    EXPECT_EQ(&atomProperties(), atomsBefore);
    for (int code = 1; code <= core::kMaxAtomCode; ++code) {
        EXPECT_EQ(atomProperties()[code].Asym, atoms[code].Asym);
        EXPECT_EQ(atomProperties()[code].Amas, atoms[code].Amas);
        EXPECT_EQ(atomProperties()[code].Niz, atoms[code].Niz);
    }
    for (int row = 1; row <= core::kIsotopeCapacity; ++row) {
        EXPECT_EQ(isotopeProperties()[row].IMas, isotopes[row].IMas);
        EXPECT_EQ(isotopeProperties()[row].Abundance, isotopes[row].Abundance);
    }
}

// A small, valid set of rows; each case breaks one promise of it.
struct Rows {
    // Codes may leave gaps, as from 1 to 6, but the last field, Niz, must add up to the number of
    // isotope rows, here 2 + 2 = 4, and those rows must follow the order of the elements.
    std::vector<core::ElementRow> elements{{1, "H", 1.00794, 1, 1, 2}, {6, "C", 12.011, 4, 4, 2}};
    std::vector<core::IsotopeRow> isotopes{{"H", 1, 1.00782504, 0.99985, 1, 1, 100},
                                           {"H", 2, 2.01410179, 0.00015, 2, 0.00965, 15.351},
                                           {"C", 12, 12.0, 0.989, 0, 0, 0},
                                           {"C", 13, 13.0033548, 0.011, 1, 0.0159, 25.144}};
};

// Each case spoils a fresh copy of the valid rows and expects a std::logic_error containing the
// given fragment. Matching the text shows that the intended check objected and not some other one.
TEST(ElementTables, BuildingFromBrokenRowsIsAProgramError) {
    struct Case {
        const char* name;
        void (*spoil)(Rows&);
        const char* says;
    };
    // Messages number the rows from 1: swapping indexes 1 and 2 puts C-12 where the second
    // hydrogen row belongs, so row 2 is named. The mass 12.4 rounds to 12 while its row claims 13.
    const Case cases[] = {
        {"an isotope row missing", [](Rows& r) { r.isotopes.pop_back(); }, "add up to 4 but there are 3"},
        {"rows of two elements swapped", [](Rows& r) { std::swap(r.isotopes[1], r.isotopes[2]); }, "isotope row 2 (C-12)"},
        {"a mass off its mass number", [](Rows& r) { r.isotopes[3].mass = 12.4; }, "does not round"},
        {"a nuclide listed twice", [](Rows& r) { r.isotopes[3] = r.isotopes[2]; }, "listed twice"},
        {"an abundance above 1", [](Rows& r) { r.isotopes[0].abundance = 1.5; }, "abundance"},
        {"codes out of order", [](Rows& r) { std::swap(r.elements[0], r.elements[1]); }, "out of order"},
        {"a code above 255", [](Rows& r) { r.elements[1].code = 256; }, "outside"},
        {"a symbol of four letters", [](Rows& r) { r.elements[1].symbol = "Carb"; }, "1 to 3 characters"},
        {"an empty symbol", [](Rows& r) { r.elements[1].symbol = ""; }, "1 to 3 characters"},
        {"one symbol for two codes", [](Rows& r) { r.elements[1].symbol = "H"; }, "also used by code 1"},
        {"a valency beyond a byte", [](Rows& r) { r.elements[0].Mval = 300; }, "Mval 300"},
        {"more isotope rows than the table holds",
         [](Rows& r) {
             // The counts now add up to 400 with only four isotope rows present, so they break two
             // rules at once; the expected text asks for the capacity to be the one reported.
             r.elements[0].Niz = 200;
             r.elements[1].Niz = 200;
         },
         "more than the 300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows;
        c.spoil(rows);
        core::TAtomProperties atoms{};
        core::TIsotopeProperties isotopes{};
        try {
            core::buildElementTables(rows.elements, rows.isotopes, atoms, isotopes);
            ADD_FAILURE() << "accepted";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        // Code 1 is among the element rows of each case, so a builder that filled the table while
        // still checking could leave a symbol here.
        EXPECT_TRUE(atoms[1].Asym.empty()) << "a failed build must leave the tables untouched";
    }

    Rows good;
    core::TAtomProperties atoms{};
    core::TIsotopeProperties isotopes{};
    ASSERT_NO_THROW(core::buildElementTables(good.elements, good.isotopes, atoms, isotopes));
    EXPECT_EQ(atoms[6].Asym, "C");
    EXPECT_EQ(atoms[7].Mval, 8) << "unlisted codes get the maximum valency of special atoms";
    EXPECT_EQ(isotopes[4].IMas, 13.0033548);
}

}  // namespace
