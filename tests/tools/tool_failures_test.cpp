// The tools from outside when something goes wrong: an output that is also an input is refused
// before anything is written, files that belong together appear together or not at all, input
// without a readable record is an error, every tool closes with the records read and failed
// (urb-query with the structures found, as its usage says), and what a killed run left behind is
// cleared by the next run on the same target.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/tools/command.h"

namespace fs = std::filesystem;

namespace {

using tools::testing::Outcome;
using tools::testing::run;

// Creates the parent folders too, which lets a case turn a name into a folder by writing a file
// below it. The stream is a temporary, so it is flushed and closed at the end of the statement,
// before a tool is started on the file.
void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, so comparing the result with a non-empty
// text also fails when the file is gone.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A V2000 molfile of a carbon and an oxygen joined by a single bond, with the name on its first
// line. It stops after M  END: callers add data fields and the $$$$ line themselves, or use the
// text as it is for a query file.
std::string molecule(const char* name) {
    return std::string(name) +
           "\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
           "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
           "    1.5000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
           "  1  2  1  0  0  0  0\nM  END\n";
}
// A record whose counts line gives no number of atoms.
std::string brokenMolecule() {
    // The same three characters and digits also occur in the bond line, but find returns the first
    // match, which is the counts line. Replacing exactly the three columns of the atom count
    // leaves the other columns in place, so that number is the one thing wrong with the record.
    std::string text = molecule("broken");
    text.replace(text.find("  2  1  0"), 3, " xx");
    return text;
}

// The first record carries a DICTIONARY field and the second has none; a successful make-urb run
// on this text must leave comp.A beside the index. The cut-file case drops the last 60 bytes: 34
// of them are the closing $$$$, M  END and bond lines, and the other 26 are the tail of the oxygen
// line. The first record thus stays whole while the second breaks off inside its atoms, giving 1
// read and 1 failed.
const std::string kTwoRecords = molecule("methanol") + "> <DICTIONARY>\nA 12 Спирты\n\n$$$$\n" + molecule("second") + "$$$$\n";
// One reaction, counted by make-sdr as one record. The fault case appends a second reaction and
// expects 1 read and 1 failed, with no SDR folder left behind.
const std::string kDescription = "reaction: RX000001.RDF | 1\nreactant: 1 | CH4O | Метанол\nproduct: CH2O | 50 | Формальдегид\n";

// A process id that no process has: a child that has ended and been waited for.
pid_t endedProcess() {
    // The child leaves through _exit, so it does not flush output buffers copied from the parent
    // or run its exit handlers. Without waitpid it would remain a zombie, and its id would still
    // count as a process in use.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Quotes a path so that spaces do not split it into several arguments of the command line. The
// path itself must not contain a single quote.
std::string q(const fs::path& path) { return "'" + path.string() + "'"; }

// One row of a test table. The functions receive the case's folder when the case runs, because its
// path is not known while the table is being built.
struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;  // lays out the files in the case's folder
    std::function<std::string(const fs::path&)> command;
    // In the tables here 0 means the work was done, 1 that reading or writing failed, and 2 that
    // the request was refused outright, as for an output that is also an input or a file type that
    // is not accepted.
    int status;
    std::string says;                            // a line the tool must print (empty: none asked)
    // May be left empty, in which case the exit status and the printed line are the whole test.
    std::function<void(const fs::path&)> check;  // what the files must be afterwards
};

// The text is captured by value because the returned function runs long after this call has ended.
std::function<void(const fs::path&)> unchanged(const char* file, std::string text) {
    return [file, text](const fs::path& f) { EXPECT_EQ(readText(f / file), text) << file; };
}
// The existence test is true for folders as well as files, so a name such as SDR also checks that
// no output folder was left.
std::function<void(const fs::path&)> absent(std::vector<const char*> files) {
    return [files](const fs::path& f) {
        for (const char* file : files) EXPECT_FALSE(fs::exists(f / file)) << file;
    };
}
std::function<void(const fs::path&)> sdFile(std::string text) {
    return [text](const fs::path& f) { writeText(f / "in.sdf", text); };
}

// Runs each case in a folder of its own: the tool's exit status, a line it must print, the files after.
void runCases(const std::vector<Case>& cases, const std::string& label) {
    // The process id keeps test programs running at the same time apart, and the label separates
    // the tables run within one process.
    const fs::path root = fs::temp_directory_path() / ("tool_failures_" + label + "_" + std::to_string(getpid()));
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Folders are numbered from 1 instead of being named after the case, whose name holds
        // spaces and colons.
        const fs::path folder = root / std::to_string(++number);
        fs::create_directories(folder);
        c.prepare(folder);
        const Outcome result = run(c.command(folder));
        EXPECT_EQ(result.status, c.status) << result.said;
        if (!c.says.empty()) {
            // The newline is part of the search, so the expected text must end a line but may
            // begin in the middle of one. This lets a case leave out a leading path: "is also an
            // input; nothing is written" matches whatever stands before it.
            EXPECT_NE(result.said.find(c.says + "\n"), std::string::npos) << result.said;
        }
        if (c.check) c.check(folder);
    }
    fs::remove_all(root);
}

}  // namespace

TEST(ToolFailures, EachBuilderFailsLoudlyAndLeavesNothingHalfDone) {
    // The commands in the table capture these strings by reference, so they must outlive the
    // runCases call at the end of the test.
    const std::string urb = MAKE_URB, sdr = MAKE_SDR, ldb = MAKE_LDB;
    const pid_t ended = endedProcess();
    // A temporary is named after its target, the id of the process writing it and a number. The
    // first name carries the id of a process that has ended, the second that of this test, which
    // is alive while the tool runs.
    const std::string staleName = "out.urb.tmp" + std::to_string(ended) + "-0";
    const std::string liveName = "out.urb.tmp" + std::to_string(getpid()) + "-0";

    // To make one output impossible to write without touching permissions, some cases put a file
    // named "taken" below that output's name. The name then belongs to a folder that is not empty,
    // so no file can be put in its place. The companion output must stay away too: no out.urb when
    // comp.A is blocked, and no База.sdr when R_info.txt is blocked. Where the expected line is
    // empty, the status and the files decide.
    const std::vector<Case> cases = {
        {"make-urb: input and output the same file", sdFile(kTwoRecords),
         [&](const fs::path& f) { return urb + " " + q(f / "in.sdf") + " " + q(f / "in.sdf"); }, 2,
         "is also an input; nothing is written", unchanged("in.sdf", kTwoRecords)},
        {"make-urb: the same file by another path",
         [&](const fs::path& f) { writeText(f / "in.sdf", kTwoRecords), fs::create_directories(f / "sub"); },
         [&](const fs::path& f) { return urb + " " + q(f / "in.sdf") + " " + q(f / "sub" / ".." / "in.sdf"); }, 2, "",
         unchanged("in.sdf", kTwoRecords)},
        {"make-urb: a dictionary that cannot be written keeps the index away",
         [&](const fs::path& f) { writeText(f / "in.sdf", kTwoRecords), writeText(f / "comp.A" / "taken", "x"); },
         [&](const fs::path& f) { return urb + " " + q(f / "in.sdf") + " " + q(f / "out.urb"); }, 1, "", absent({"out.urb"})},
        {"make-urb: an empty SD file", sdFile(""),
         [&](const fs::path& f) { return urb + " " + q(f / "in.sdf") + " " + q(f / "out.urb"); }, 1,
         "make-urb: 0 records read, 0 failed", absent({"out.urb", "comp.A"})},
        {"make-urb: a cut SD file", sdFile(kTwoRecords.substr(0, kTwoRecords.size() - 60)),
         [&](const fs::path& f) { return urb + " " + q(f / "in.sdf") + " " + q(f / "out.urb"); }, 1,
         "make-urb: 1 records read, 1 failed", absent({"out.urb", "comp.A"})},
        {"make-urb: a broken record", sdFile(molecule("one") + "$$$$\n" + brokenMolecule() + "$$$$\n"),
         [&](const fs::path& f) { return urb + " " + q(f / "in.sdf") + " " + q(f / "out.urb"); }, 1,
         "make-urb: 1 records read, 1 failed", absent({"out.urb"})},
        {"make-urb: the temporary of a killed run goes, a live writer's stays",
         [&](const fs::path& f) {
             writeText(f / "in.sdf", kTwoRecords), writeText(f / staleName, "half"), writeText(f / liveName, "busy");
         },
         [&](const fs::path& f) { return urb + " " + q(f / "in.sdf") + " " + q(f / "out.urb"); }, 0,
         "make-urb: 2 records read, 0 failed",
         [&](const fs::path& f) {
             // Both leftovers fit the same target, so the difference in outcome rests on whether
             // the process in the name still runs. Removing the live one could destroy the output
             // of another run in progress.
             EXPECT_FALSE(fs::exists(f / staleName));
             EXPECT_TRUE(fs::exists(f / liveName));
             EXPECT_TRUE(fs::exists(f / "out.urb"));
             EXPECT_TRUE(fs::exists(f / "comp.A"));
         }},
        {"make-sdr: the description is one of the base's texts",
         [&](const fs::path& f) { writeText(f / "SDR" / "R_info.txt", kDescription); },
         [&](const fs::path& f) { return sdr + " " + q(f / "SDR" / "R_info.txt") + " " + q(f / "SDR"); }, 2,
         "is also an input; nothing is written",
         [&](const fs::path& f) { EXPECT_EQ(readText(f / "SDR" / "R_info.txt"), kDescription); }},
        {"make-sdr: a text that cannot be written keeps the base away",
         [&](const fs::path& f) { writeText(f / "in.txt", kDescription), writeText(f / "SDR" / "R_info.txt" / "taken", "x"); },
         [&](const fs::path& f) { return sdr + " " + q(f / "in.txt") + " " + q(f / "SDR"); }, 1, "",
         [&](const fs::path& f) { EXPECT_FALSE(fs::exists(f / "SDR" / "База.sdr")); }},
        {"make-sdr: a fault in the description",
         [&](const fs::path& f) { writeText(f / "in.txt", kDescription + "reaction: RX000001.RDF | 2\nreactant: 7 | C | N\n"); },
         [&](const fs::path& f) { return sdr + " " + q(f / "in.txt") + " " + q(f / "SDR"); }, 1,
         "make-sdr: 1 records read, 1 failed", absent({"SDR"})},
        {"make-sdr: done", [&](const fs::path& f) { writeText(f / "in.txt", kDescription); },
         [&](const fs::path& f) { return sdr + " " + q(f / "in.txt") + " " + q(f / "SDR"); }, 0,
         "make-sdr: 1 records read, 0 failed", [&](const fs::path& f) { EXPECT_TRUE(fs::exists(f / "SDR" / "База.sdr")); }},
        {"make-ldb: input and output the same file", sdFile(kTwoRecords),
         [&](const fs::path& f) { return ldb + " " + q(f / "in.sdf") + " " + q(f / "in.sdf"); }, 2,
         "is also an input; nothing is written", unchanged("in.sdf", kTwoRecords)},
        {"make-ldb: an empty SD file", sdFile(""),
         [&](const fs::path& f) { return ldb + " " + q(f / "in.sdf") + " " + q(f / "comp.ldb"); }, 1,
         "make-ldb: 0 records read, 0 failed", absent({"comp.ldb", "comp.ldb.tmp"})},
        {"make-ldb: the temporary of a killed run is not imported into",
         [&](const fs::path& f) { writeText(f / "in.sdf", kTwoRecords), writeText(f / "comp.ldb.tmp", std::string(4096, 'x')); },
         [&](const fs::path& f) { return ldb + " " + q(f / "in.sdf") + " " + q(f / "comp.ldb"); }, 0,
         "make-ldb: 2 records read, 0 failed", absent({"comp.ldb.tmp", "comp.ldb.keys.sdf"})},
    };
    // The label must differ from that of the other table: both tests may run in one process, and
    // equal labels would give them the same root folder.
    runCases(cases, "builders");
}

TEST(ToolFailures, EachReaderFailsLoudlyAndLeavesNothingHalfDone) {
    // make-urb is not under test here; it builds the indexes that the urb-query cases search.
    const std::string urb = MAKE_URB, inspect = MOLINSPECT, query = URB_QUERY;
    // For molinspect one failed record is enough for status 1, and so is a file with no records at
    // all, even though nothing failed. Reading everything is not enough either when writing is
    // asked for: the .qst case reads both records but ends with 1, since the second cannot be
    // stored.
    const std::vector<Case> cases = {
        {"molinspect: every record fails",
         sdFile(brokenMolecule() + "$$$$\n" + brokenMolecule() + "$$$$\n"),
         [&](const fs::path& f) { return inspect + " " + q(f / "in.sdf"); },
         1,
         "molinspect: 0 records read, 2 failed",
         {}},
        {"molinspect: one record of two fails",
         sdFile(molecule("one") + "$$$$\n" + brokenMolecule() + "$$$$\n"),
         [&](const fs::path& f) { return inspect + " " + q(f / "in.sdf"); },
         1,
         "molinspect: 1 records read, 1 failed",
         {}},
        {"molinspect: an empty file",
         sdFile(""),
         [&](const fs::path& f) { return inspect + " " + q(f / "in.sdf"); },
         1,
         "molinspect: 0 records read, 0 failed",
         {}},
        {"molinspect: inputs that hold no structure",
         [&](const fs::path& f) {
             // The closing line sums up both files: one record read and three failed in total. The
             // length 8 is given because the junk holds a zero byte; without it the string would
             // end after its first two bytes.
             writeText(f / "in.smi", "CCO\n.\n\n"), writeText(f / "in.sdf", std::string("\x01\xff\x00junk\n", 8));
         },
         [&](const fs::path& f) { return inspect + " " + q(f / "in.smi") + " " + q(f / "in.sdf"); },
         1,
         "molinspect: 1 records read, 3 failed",
         {}},
        {"molinspect: every record read",
         sdFile(kTwoRecords),
         [&](const fs::path& f) { return inspect + " " + q(f / "in.sdf"); },
         0,
         "molinspect: 2 records read, 0 failed",
         {}},
        {"molinspect --write: every record read is written", sdFile(kTwoRecords),
         [&](const fs::path& f) { return inspect + " --write " + q(f / "out.smd") + " " + q(f / "in.sdf"); }, 0,
         "molinspect: 2 records read, 0 failed",
         [&](const fs::path& f) {
             // The first marker must open the file, and the search from position 1 skips it, so a
             // hit there proves that a second structure was written.
             const std::string written = readText(f / "out.smd");
             EXPECT_EQ(written.find(">STRT"), 0u);
             EXPECT_NE(written.find(">STRT", 1), std::string::npos);
         }},
        {"molinspect --write: one query structure of two",
         sdFile(kTwoRecords),
         [&](const fs::path& f) { return inspect + " --write " + q(f / "out.qst") + " " + q(f / "in.sdf"); },
         1,
         "in.sdf, record 2 not written: a query structure file holds one structure",
         {}},
        {"molinspect --write: over its input", sdFile(kTwoRecords),
         [&](const fs::path& f) { return inspect + " --write " + q(f / "in.sdf") + " " + q(f / "in.sdf"); }, 2,
         "is also an input; nothing is written", unchanged("in.sdf", kTwoRecords)},
        {"molinspect --write: a type the file dialogs do not write", sdFile(kTwoRecords),
         [&](const fs::path& f) { return inspect + " --write " + q(f / "out.txt") + " " + q(f / "in.sdf"); }, 2,
         "--write takes .mol, .sdf, .cs, .jdx, .hin, .smd or .qst", absent({"out.txt"})},
        {"urb-query: a result saved over the index",
         [&](const fs::path& f) {
             // The index has to exist before the query can be told to save over it. The size check
             // afterwards shows that the refusal came before the file was emptied.
             writeText(f / "in.sdf", kTwoRecords);
             // A failed ASSERT in a lambda returns from the lambda alone, so runCases would still
             // start the query and report its failure as well.
             ASSERT_EQ(run(urb + " " + q(f / "in.sdf") + " " + q(f / "out.urb")).status, 0);
         },
         [&](const fs::path& f) { return query + " " + q(f / "out.urb") + " --name meth --save " + q(f / "out.urb"); }, 2,
         "is also an input; nothing is written", [&](const fs::path& f) { EXPECT_GT(fs::file_size(f / "out.urb"), 100u); }},
        {"urb-query: structures found",
         [&](const fs::path& f) {
             // The search text "meth" occurs in the name methanol but not in "second", hence one
             // structure found out of two.
             writeText(f / "in.sdf", kTwoRecords);
             ASSERT_EQ(run(urb + " " + q(f / "in.sdf") + " " + q(f / "out.urb")).status, 0);
         },
         [&](const fs::path& f) { return query + " " + q(f / "out.urb") + " --name meth"; },
         0,
         "urb-query: 1 structures found",
         {}},
    };
    runCases(cases, "readers");
}

// urb-query refuses an index in one line that names the file, says what is wrong in the program's
// language, and where: a file that is no index, one too new, and structure records that the
// fragment search meets damaged (its screens are read before any molecule).
TEST(ToolFailures, UrbQueryNamesTheIndexAndThePlaceOfItsDamage) {
    // This test runs its own loop instead of runCases because it compares the complete output,
    // including the path of the index. One good index is built first, and the damaged ones are
    // made from its bytes.
    const fs::path folder = fs::temp_directory_path() / ("urb_query_refusals_" + std::to_string(getpid()));
    const std::string urb = MAKE_URB, query = URB_QUERY;
    writeText(folder / "in.sdf", kTwoRecords);
    writeText(folder / "query.mol", molecule("query"));
    // The steps below read header bytes straight from this index, so the test must stop here if it
    // was not built.
    ASSERT_EQ(run(urb + " " + q(folder / "in.sdf") + " " + q(folder / "good.urb")).status, 0);
    const std::string good = readText(folder / "good.urb");
    // The header: magic number, data version, then the offset of the structure section, where
    // structure 1's record begins with its version word.
    const auto patched = [&](std::size_t at, std::string bytes) {
        // Overwrites bytes in a copy without changing its length, so offsets stored in the file
        // still point to the same places. The position must lie within the file, or substr throws.
        return good.substr(0, at) + bytes + good.substr(at + bytes.size());
    };
    // Reads the 32-bit offset at bytes 8 to 11, lowest byte first, by starting from the highest
    // one. Bytes 10 02 00 00 (hex), for example, give 0, 0, 2 and then 0x210, which is 528. The
    // cast keeps bytes from 0x80 up from being widened as negative numbers and setting the higher
    // bits.
    std::uint32_t section = 0;
    for (int k = 3; k >= 0; --k) section = section << 8 | static_cast<unsigned char>(good[8 + k]);
    const std::string damaged = "Данные не являются формульным указателем или запорчен файл";
    struct Refusal {
        const char* name;
        std::string bytes;
        std::string search;
        std::string says;  // after "urb-query: FILE: "
    };
    // Strings with zero bytes are given their length, since they would otherwise end at the first
    // zero. Writing 9 at offset 4 must be reported as data version 9. Writing 5 at the section
    // offset changes just the version word of structure 1, while eight 0xFF bytes run on into what
    // follows it; the 32767 reported there is 0xFFFF without its top bit.
    const Refusal refusals[] = {
        {"not an index", "a text, not a formula index", "--name meth", damaged + " (wrong magic number)"},
        {"a newer index", patched(4, std::string("\x09\0\0\0", 4)), "--name meth",
         "Программа устарела-данные имеют версию 9, а программа может работать с даннными версии 8 и ниже. (data version 9)"},
        {"a damaged structure record", patched(section, std::string("\x05\0", 2)), "--fragment " + q(folder / "query.mol"),
         damaged + " (structure 1: molecule record unreadable (Old structure format))"},
        // Overwritten from its version word on, the record claims a version no program wrote.
        {"a structure record of an unknown version", patched(section, std::string(8, '\xFF')),
         "--fragment " + q(folder / "query.mol"),
         damaged + " (structure 1: molecule record unreadable (version 32767, newer than 1033, the newest this program reads: "
                   "Stream error))"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // Each round reuses this name. Opening the file for writing empties it first, so nothing
        // of a longer earlier index remains behind a shorter one.
        const fs::path index = folder / "index.urb";
        writeText(index, refusal.bytes);
        const Outcome result = run(query + " " + q(index) + " " + refusal.search);
        EXPECT_EQ(result.status, 1) << result.said;
        // Equality instead of a search makes any additional line of output a failure.
        EXPECT_EQ(result.said, "urb-query: " + index.string() + ": " + refusal.says + "\n");
    }
    fs::remove_all(folder);
}
