#pragma once
// Molfile fixtures for the reader, writer and V3000 tests: builders that keep each record to the
// lines that matter, and reading helpers over text in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/molecule.h"
#include "core/molfile_reader.h"
#include "core/sd_file.h"
#include "core/string_list.h"
#include "core/text_file.h"
#include "platform/errors.h"

namespace core::testing {

inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string header(const std::string& name = "case") { return name + "\n  hand-written\n\n"; }
inline std::string counts(int atoms, int bonds, int lists = 0) {
    char line[64];
    std::snprintf(line, sizeof line, "%3d%3d%3d  0  0  0  0  0  0  0999 V2000\n", atoms, bonds, lists);
    return line;
}
// An atom line; x as text, so that a test can spell a broken coordinate.
inline std::string atom(const std::string& symbol, const std::string& x = "0.0000", int charge = 0, int mass = 0,
                        int valence = 0) {
    char line[128];
    std::snprintf(line, sizeof line, "%10s%10.4f%10.4f %-3s%2d%3d  0  0  0%3d  0  0  0  0  0  0\n", x.c_str(), 0.0, 0.0,
                  symbol.c_str(), mass, charge, valence);
    return line;
}
inline std::string bond(int a1, int a2, int type = 1, int stereo = 0) {
    char line[64];
    std::snprintf(line, sizeof line, "%3d%3d%3d%3d  0  0  0\n", a1, a2, type, stereo);
    return line;
}
inline std::string end() { return "M  END\n"; }

struct ReadResult {
    std::unique_ptr<TSimpleMolecule> mol = std::make_unique<TSimpleMolecule>();
    bool ok = false;
    std::string name, comment;
    TStringList texts;
};

// One record through SDFLoad.
inline ReadResult readRecord(const std::string& text, bool noChargeRepair = false, bool noEndCheck = false) {
    std::istringstream in(text);
    TextReader reader(in);
    ReadResult result;
    result.ok = result.mol->SDFLoad(reader, result.name, result.comment, &result.texts, noChargeRepair, nullptr, noEndCheck);
    return result;
}

// One record through the reader class, raising ParseError as the reader does inside.
inline void readOrThrow(const std::string& text) {
    std::istringstream in(text);
    TextReader reader(in);
    TSimpleMolecule mol;
    std::string name, comment;
    molfile::MolfileReader(mol, reader, nullptr, "case.mol").readRecord(name, comment, nullptr, {});
}

inline bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A record the reader must refuse: the line it names and a part of what it says.
struct FaultCase {
    const char* name;
    std::string text;
    std::uint64_t line;
    std::string_view says;
};
inline void expectEachFaultAt(std::span<const FaultCase> cases) {
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readOrThrow(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const platform::ParseError& e) {
            EXPECT_EQ(e.at, c.line);
            EXPECT_TRUE(contains(e.what(), c.says)) << e.what();
        }
    }
}

// Every record of an SD text: the molecule or the error text of each.
struct RecordOutcome {
    bool ok;
    std::string name;
    std::string error;
    std::uint32_t atoms;
};
inline std::vector<RecordOutcome> readSD(const std::string& text, std::size_t lookAhead = TextReader::kDefaultLookAhead) {
    std::istringstream in(text);
    TextReader reader(in, TextEncoding::Utf8, lookAhead);
    std::vector<RecordOutcome> records;
    readSdRecords(reader, {}, [&](SdRecord& r) {
        records.push_back({r.ok, r.name, r.error, r.molecule->nAtoms()});
        return true;
    });
    return records;
}

// The parts of a molecule that a file carries, for comparisons of two reads.
inline void expectSameStructure(const TSimpleMolecule& a, const TSimpleMolecule& b) {
    ASSERT_EQ(a.nAtoms(), b.nAtoms());
    ASSERT_EQ(a.nBonds(), b.nBonds());
    for (std::uint32_t i = 1; i <= a.nAtoms(); ++i) {
        SCOPED_TRACE("atom " + std::to_string(i));
        const TSingleAtom x = a.atoms().GetData(i), y = b.atoms().GetData(i);
        EXPECT_EQ(+x.NA, +y.NA);
        EXPECT_EQ(+x.NC, +y.NC);
        EXPECT_EQ(+x.IZ, +y.IZ);
        EXPECT_EQ(x.RL & core::chem::kRadicalBits, y.RL & core::chem::kRadicalBits);
        EXPECT_EQ(+x.Special, +y.Special);
        for (int k = 0; k < 30; ++k) EXPECT_EQ(+x.AList[k], +y.AList[k]);
        // Hydrogens that a read adds are placed with a random jitter.
        if (x.NA != core::chem::kHydrogen) {
            EXPECT_NEAR(+x.RX, +y.RX, 1e-3);
            EXPECT_NEAR(+x.RY, +y.RY, 1e-3);
        }
    }
    for (std::uint32_t i = 1; i <= a.nBonds(); ++i) {
        SCOPED_TRACE("bond " + std::to_string(i));
        const TSingleBond x = a.bonds().GetData(i), y = b.bonds().GetData(i);
        EXPECT_EQ(x.AT[0], y.AT[0]);
        EXPECT_EQ(x.AT[1], y.AT[1]);
        EXPECT_EQ(+x.TB, +y.TB);
        EXPECT_EQ(+x.BStereo, +y.BStereo);
    }
}

}  // namespace core::testing
