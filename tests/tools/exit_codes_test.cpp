// Every command-line tool from outside, as a script sees it: 2 and the usage text (which names the
// exit codes) for arguments it does not take, 1 for a failure, 0 when done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/command.h"

namespace {

using tools::testing::Outcome;
using tools::testing::run;

// The commands go through a shell, so the quotes keep a path such as "no such file" one argument.
// The path itself must hold no single quote, which would end the argument early.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Runs each tool with bad, failing or good arguments and compares the exit codes. Bad arguments
// take precedence over bad files: an unknown option together with a missing file has to give 2,
// not 1.
TEST(ToolExitCodes, UsageErrorsGiveTwoAndFailuresOne) {
    const std::string missing = quoted(std::string(TEST_DATA) + "/no such file");
    const std::string nowhere = quoted(std::string(TEST_DATA) + "/no such folder/out");
    const std::string molfile = quoted(std::string(TEST_DATA) + "/alanine.mol");
    struct Case {
        std::string command;
        int status;
    };
    const std::vector<Case> cases = {
        {MAKE_SDR, 2},
        {std::string(MAKE_SDR) + " one two three", 2},
        {std::string(MAKE_SDR) + " " + missing + " " + nowhere, 1},
        {MAKE_URB, 2},
        {std::string(MAKE_URB) + " " + missing + " " + nowhere, 1},
        {std::string(MAKE_URB) + " " + molfile + " " + nowhere, 1},
        {MAKE_LDB, 2},
        {std::string(MAKE_LDB) + " --colour red " + missing + " " + nowhere, 2},
        {std::string(MAKE_LDB) + " " + missing + " " + nowhere, 1},
        {MOLINSPECT, 2},
        {std::string(MOLINSPECT) + " " + missing, 1},
        {std::string(MOLINSPECT) + " " + molfile + " " + missing, 1},
        {std::string(MOLINSPECT) + " " + molfile, 0},
        {MAKE_REDRAW_TEMPLATES, 2},
        {std::string(MAKE_REDRAW_TEMPLATES) + " " + nowhere, 1},
        {MAKE_REDRAW_BASE, 2},
        {std::string(MAKE_REDRAW_BASE) + " --colour " + missing + " " + nowhere, 2},
        {std::string(MAKE_REDRAW_BASE) + " " + molfile + " " + molfile, 2},
        {std::string(MAKE_REDRAW_BASE) + " " + missing + " " + nowhere, 1},
        {std::string(MAKE_REDRAW_BASE) + " " + molfile + " " + nowhere, 1},
        {URB_QUERY, 2},
        {std::string(URB_QUERY) + " " + missing + " --colour red", 2},
        {std::string(URB_QUERY) + " " + missing + " --term A12", 2},
        {std::string(URB_QUERY) + " " + missing + " --name x", 1},
        {std::string(URB_QUERY) + " " + molfile + " --name x", 1},
#ifdef FUZZ_REPLAY
        {FUZZ_REPLAY, 2},
        {std::string(FUZZ_REPLAY) + " " + missing, 1},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome result = run(c.command);
        // A tool the shell cannot start gives 127 and a failed popen leaves -1, so neither can
        // pass for an expected 0, 1 or 2.
        EXPECT_EQ(result.status, c.status) << result.said;
        // Code 2 has to come with the usage text, recognised by its line about exit codes; for 0
        // and 1 the code alone is compared.
        if (c.status == 2) {
            EXPECT_NE(result.said.find("1 failure, 2 usage error"), std::string::npos) << result.said;
        }
    }
}

TEST(ToolExitCodes, EveryToolAnswersHelpWithItsUsageAndAnUnknownOptionWithTwo) {
    for (const char* tool : {MAKE_SDR, MAKE_URB, MAKE_LDB, MOLINSPECT, MAKE_REDRAW_TEMPLATES, MAKE_REDRAW_BASE, URB_QUERY}) {
        SCOPED_TRACE(tool);
        const Outcome help = run(std::string(tool) + " --help");
        EXPECT_EQ(help.status, 0) << help.said;
        EXPECT_NE(help.said.find("Usage:"), std::string::npos) << help.said;
        // Shows that --help was not also tried as the name of an input file.
        EXPECT_EQ(help.said.find("cannot open"), std::string::npos) << help.said;
        // x and y stand where file names would, so the tool cannot merely complain of missing
        // arguments: it has to name the option it does not know.
        const Outcome unknown = run(std::string(tool) + " --no-such-option x y");
        EXPECT_EQ(unknown.status, 2) << unknown.said;
        EXPECT_NE(unknown.said.find("unknown option --no-such-option"), std::string::npos) << unknown.said;
        EXPECT_NE(unknown.said.find("Usage:"), std::string::npos) << unknown.said;
    }
}

}  // namespace
