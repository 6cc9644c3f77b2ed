// urb-query from outside, as scripts use it: on the search fixture, its output and exit codes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <fstream>

#include "geometry/inchi_binding.h"
#include "tests/support/search_fixture.h"

namespace app::testing {
namespace {

// What a script sees of one run. The status stays -1 if the command could not be started or did
// not exit normally, and no test expects that value.
struct Outcome {
    std::string out;
    int status = -1;
};

// The command goes through the shell, so arguments must arrive already quoted where they hold
// spaces or shell characters. Only standard output is collected; error output is discarded and so
// is not checked.
Outcome run(const std::string& arguments) {
    Outcome result;
    const std::string command = std::string(URB_QUERY) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) result.out += buffer.data();
    // Called once the output has been read to its end. pclose waits for the process and returns a
    // wait status, not the exit code: on Linux, exit code 2 arrives as 512, hence the unpacking.
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Single quotes keep spaces and shell characters literal; the path itself must hold no single
// quote.
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

TEST(UrbQuery, PrintsTheIdsOfEachSearchKind) {
    const auto folder = testFolder();
    const std::string index = quoted(writeSearchFixture(folder));
    const auto benzene = folder / "benzene.mol";
    {
        // The enclosing block closes the stream, so the file is complete before the program reads
        // it.
        std::ofstream out(benzene, std::ios::binary);
        out << "benzene\n  test\n\n"
               "  6  6  0  0  0  0  0  0  0  0999 V2000\n";
        const double xy[6][2] = {{0, 1.5}, {1.299, 0.75}, {1.299, -0.75}, {0, -1.5}, {-1.299, -0.75}, {-1.299, 0.75}};
        for (const auto& p : xy) {
            char line[80];
            // Molfile fields are found by column: three coordinates of ten characters, a space,
            // then the symbol. Changing a width would shift the fields after it.
            std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f C   0  0  0  0  0  0  0  0  0  0  0  0\n", p[0], p[1], 0.0);
            out << line;
        }
        // Bond k joins atoms k and k % 6 + 1, so bond 6 returns to atom 1. Odd bonds are double
        // and even ones single, which gives the alternating ring.
        for (int k = 1; k <= 6; ++k) out << "  " << k << "  " << (k % 6 + 1) << "  " << (k % 2 == 1 ? 2 : 1) << "  0\n";
        out << "M  END\n";
    }
    // An indented id and an empty line must be accepted: 6 is among the ids expected below.
    std::ofstream(folder / "previous.ids") << "3\n4\n  6\n\n";

    struct Case {
        std::string arguments;
        std::string out;
    };
    // Structures 9 and 10 both answer to the key until --stereo leaves only 9. The last case finds
    // nothing, which is still exit code 0.
    const Case cases[] = {
        {"--formula C8-9H12", "5\n6\n7\n"},
        {"--name бутен", "9\n10\n"},
        {"--inchikey IAQRGUVFOMOMEM-ARJAWSKDSA-N", "9\n10\n"},
        {"--inchikey IAQRGUVFOMOMEM-ARJAWSKDSA-N --stereo", "9\n"},
        {"--fragment " + quoted(benzene), "1\n2\n3\n4\n5\n6\n8\n"},
        {"--term B:3", "2\n5\n11\n"},
        {"--name ол --within " + quoted(folder / "previous.ids"), "3\n4\n6\n"},
        {"--formula C8H10 --within " + quoted(folder / "previous.ids"), "3\n4\n"},
        {"--name xyz", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome result = run(index + " " + c.arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
    }
}

// A term search saved with its rows: a term search within it compares rows, as the window's search
// in found does (the rows of two terms never meet); a file of ids alone compares structures.
TEST(UrbQuery, ASavedTermSearchCarriesItsRowsIntoASearchWithin) {
    const auto folder = testFolder();
    const std::string index = quoted(writeSearchFixture(folder));
    const std::string saved = quoted(folder / "term.result"), idsOnly = quoted(folder / "term.ids");
    const Outcome term = run(index + " --term B:3 --save " + saved);
    // An ASSERT, because the cases below read the file that this run saves. The ids are still
    // printed when --save is given.
    ASSERT_EQ(term.status, 0);
    ASSERT_EQ(term.out, "2\n5\n11\n");
    std::ofstream(folder / "term.ids") << term.out;

    struct Case {
        std::string arguments;
        std::string out;
    };
    // Structure 2 has both terms, but in different rows: with the saved rows A:12 finds nothing,
    // with bare ids it finds 2. Name and formula searches go by structure even within the saved
    // file.
    const Case cases[] = {
        {"--term A:12 --within " + saved, ""},
        {"--term B:3 --within " + saved, "2\n5\n11\n"},
        {"--term A:12 --within " + idsOnly, "2\n"},
        {"--name мезит --within " + saved, "5\n"},
        {"--formula C5-9N0-2 --within " + saved, "2\n5\n11\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome result = run(index + " " + c.arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
    }
    // Nothing found: the save is empty, so a search within it finds nothing either.
    ASSERT_EQ(run(index + " --name xyz --save " + saved).status, 0);
    // The first test shows that this name does have matches, so empty output means that the empty
    // save was applied and not ignored.
    EXPECT_EQ(run(index + " --name ол --within " + saved).out, "");
}

TEST(UrbQuery, ExactSearchOfADrawnStructure) {
    // The binding is installed before the library is tried. This happens in the test process,
    // while the searches run in a process of their own.
    geometry::installInChIBinding();
    if (!geometry::LoadInChILibrary()) GTEST_SKIP() << "no InChI library";
    const auto folder = testFolder();
    const std::string index = quoted(writeSearchFixture(folder));
    // cis-but-2-ene: both methyls on the same side of the double bond, no stereo bond drawn.
    std::ofstream(folder / "cis.mol", std::ios::binary) << "cis-but-2-ene\n  test\n\n"
                                                           "  4  3  0  0  0  0  0  0  0  0999 V2000\n"
                                                           "    0.0000    1.0000    0.0000 C   0  0\n"
                                                           "    0.0000    0.0000    0.0000 C   0  0\n"
                                                           "    1.3000    0.0000    0.0000 C   0  0\n"
                                                           "    1.3000    1.0000    0.0000 C   0  0\n"
                                                           "  1  2  1  0\n  2  3  2  0\n  3  4  1  0\nM  END\n";
    const std::string cis = quoted(folder / "cis.mol");
    EXPECT_EQ(run(index + " --exact " + cis).out, "9\n10\n");
    EXPECT_EQ(run(index + " --exact " + cis + " --stereo").out, "9\n");
    // A list that cannot be read must fail the run, not widen the search to the whole index.
    EXPECT_EQ(run(index + " --exact " + cis + " --stereo --within " + quoted(folder / "missing.ids")).status, 1);
}

TEST(UrbQuery, UsageErrorsGiveTwoAndFailuresOne) {
    const auto folder = testFolder();
    const std::string index = quoted(writeSearchFixture(folder));
    // This list and the next begin with a good id, so reading has to fail at the second line and
    // not keep what came before it.
    std::ofstream(folder / "bad.ids") << "3\nthree\n";
    std::ofstream(folder / "bad-row.ids") << "3\nrow 999\n";
    std::ofstream(folder / "not.urb") << "not an index";
    struct Case {
        std::string arguments;
        int status;
    };
    // Code 2 is for a wrong command line: no search, a missing value, a term without its colon, or
    // --stereo beside a name or term search. Code 1 is for a proper command whose formula or files
    // fail. 'C>' is quoted because the shell would take > as a redirection.
    const Case cases[] = {
        {index, 2},
        {index + " --name", 2},
        {index + " --term A12", 2},
        {index + " --stereo --name x", 2},
        {index + " --stereo --term A:12", 2},
        {index + " --formula 'C>'", 1},
        {index + " --name x --within " + quoted(folder / "bad.ids"), 1},
        {index + " --name x --within " + quoted(folder / "bad-row.ids"), 1},
        {index + " --exact " + quoted(folder / "missing.mol"), 1},
        {quoted(folder / "not.urb") + " --name x", 1},
        {quoted(folder / "missing.urb") + " --name x", 1},
        {index + " --fragment " + quoted(folder / "missing.mol"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        // A failed run prints no ids, so a script cannot take part of a result for the whole.
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
}  // namespace app::testing
