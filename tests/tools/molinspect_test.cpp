/*
 * Feeds structures to the molinspect code and checks the JSON it prints, one line for each record.
 * Most tests call the inspect functions in this process on string streams, parse the lines into
 * Json values with JsonParser and look members up by key or index. The test of repeatable layout
 * runs the built tool twice instead, since it compares processes. A missing key, a wrong type or
 * malformed JSON throws, which the test framework reports as a failure of that test.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "exchange/structure_files.h"
#include "geometry/inchi_binding.h"
#include "geometry/model_services.h"
#include "tests/tools/command.h"
#include "tools/molinspect_output.h"
#include "tools/molinspect_records.h"

namespace {

// Just enough JSON to read molinspect's lines back: a parse failure fails the test.
struct Json {
    // Arrays and objects hold Json again, which gives the nesting. Numbers are kept as double,
    // whole ones too, so counts and charges are compared as doubles.
    std::variant<std::nullptr_t, bool, double, std::string, std::vector<Json>, std::map<std::string, Json>> value;
    // at() throws for a missing key and std::get for a value of another type, so a test needs no
    // check before it reads. Use has() where absence is a valid answer.
    const Json& operator[](const std::string& key) const { return std::get<std::map<std::string, Json>>(value).at(key); }
    const Json& operator[](std::size_t index) const { return std::get<std::vector<Json>>(value).at(index); }
    std::size_t size() const { return std::get<std::vector<Json>>(value).size(); }
    bool has(const std::string& key) const { return std::get<std::map<std::string, Json>>(value).count(key) != 0; }
    double number() const { return std::get<double>(value); }
    const std::string& text() const { return std::get<std::string>(value); }
};

// A recursive descent parser over one text. It keeps only a view, so the string must outlive the
// parser, and pos_ is the next character still to be read.
class JsonParser {
public:
    explicit JsonParser(std::string_view text) : text_(text) {}
    Json parseWhole() {
        Json value = parse();
        skipBlanks();
        // Refuses leftovers, so two values printed on one line fail instead of passing as the
        // first.
        if (pos_ != text_.size()) throw std::runtime_error("text after the value");
        return value;
    }

private:
    // Chooses the kind of value by its first character and returns with pos_ just past the value,
    // which lets the object and array loops go straight on to their comma or closing bracket.
    Json parse() {
        skipBlanks();
        if (pos_ >= text_.size()) throw std::runtime_error("value expected");
        const char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            std::map<std::string, Json> members;
            skipBlanks();
            if (peek() == '}') return ++pos_, Json{members};
            for (;;) {
                skipBlanks();
                std::string key = parseString();
                skipBlanks();
                expect(':');
                // A repeated key keeps its last value.
                members[key] = parse();
                skipBlanks();
                if (peek() == '}') return ++pos_, Json{members};
                // Another member has to follow a comma: a closing brace there fails in
                // parseString, so a trailing comma is refused. In arrays the number branch refuses
                // it likewise.
                expect(',');
            }
        }
        if (c == '[') {
            ++pos_;
            std::vector<Json> items;
            skipBlanks();
            if (peek() == ']') return ++pos_, Json{items};
            for (;;) {
                items.push_back(parse());
                skipBlanks();
                if (peek() == ']') return ++pos_, Json{items};
                expect(',');
            }
        }
        if (c == '"') return Json{parseString()};
        if (text_.substr(pos_, 4) == "null") return pos_ += 4, Json{nullptr};
        if (text_.substr(pos_, 4) == "true") return pos_ += 4, Json{true};
        if (text_.substr(pos_, 5) == "false") return pos_ += 5, Json{false};
        double number = 0;
        // Unaffected by the locale, and it stops at the first character that is not part of the
        // number: for "0.75," pos_ ends on the comma. Text that fits no other branch fails here.
        const auto [end, error] = std::from_chars(text_.data() + pos_, text_.data() + text_.size(), number);
        if (error != std::errc()) throw std::runtime_error("bad number");
        pos_ = static_cast<std::size_t>(end - text_.data());
        return Json{number};
    }
    // Reads from the opening quote to just past the closing one. In an unterminated string peek()
    // gives '\0' at the end, the loop goes on, and at() throws.
    std::string parseString() {
        expect('"');
        std::string out;
        while (peek() != '"') {
            char c = text_.at(pos_++);
            // Compared as unsigned, since the bytes of UTF-8 text from 0x80 up would be negative
            // where char is signed and would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) throw std::runtime_error("raw control character");
            if (c == '\\') {
                c = text_.at(pos_++);
                if (c == 'u') {
                    out += static_cast<char>(std::stoi(std::string(text_.substr(pos_, 4)), nullptr, 16));
                    pos_ += 4;
                    continue;
                }
                if (c != '"' && c != '\\' && c != '/') throw std::runtime_error("unknown escape");
            }
            out += c;
        }
        ++pos_;
        return out;
    }
    // Gives '\0' at the end instead of throwing, so expect() reports a text that stops early as a
    // missing character.
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    void expect(char c) {
        if (peek() != c) throw std::runtime_error(std::string("expected ") + c);
        ++pos_;
    }
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n')) ++pos_;
    }
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Sends the text through inspectRecords and parses each printed line by itself, so a record spread
// over two lines would fail to parse.
std::vector<Json> inspect(const std::string& text, tools::InspectOptions options = {}) {
    std::istringstream in(text);
    std::ostringstream out;
    tools::inspectRecords(in, out, options);
    std::vector<Json> lines;
    std::istringstream back(out.str());
    for (std::string line; std::getline(back, line);) lines.push_back(JsonParser(line).parseWhole());
    return lines;
}

// Read in binary so that line ends stay as stored. A missing file gives an empty text, which the
// tests then see as a wrong number of records.
std::string fixture(const char* name) {
    std::ifstream in(std::string(TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Molinspect, OneParsableLinePerRecordAndAnErrorLineForABrokenOne) {
    const std::vector<Json> records = inspect(fixture("broken_middle.sdf"));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["record"].number(), 1);
    EXPECT_EQ(records[0]["name"].text(), "ethanol");
    ASSERT_EQ(records[0]["atoms"].size(), 3u);
    EXPECT_EQ(records[0]["atoms"][2]["symbol"].text(), "O");
    EXPECT_EQ(records[0]["atoms"][2]["hydrogens"].number(), 1);
    EXPECT_EQ(records[0]["atoms"][0]["hydrogens"].number(), 3);
    EXPECT_DOUBLE_EQ(records[0]["atoms"][1]["y"].number(), 0.75);
    // Atom numbers inside a bond count from 1, as in a molfile, while the Json arrays are indexed
    // from 0: this is the oxygen, atoms[2].
    EXPECT_EQ(records[0]["bonds"][1]["atoms"][1].number(), 3);
    EXPECT_EQ(records[0]["formula"].text().substr(0, 2), "C2");
    EXPECT_NEAR(records[0]["weight"].number(), 46.07, 0.01);
    EXPECT_EQ(records[0]["screens"].size(), 5u);
    EXPECT_TRUE(records[0].has("inchikey"));
    EXPECT_EQ(records[1]["record"].number(), 2);
    EXPECT_NE(records[1]["error"].text().find("line 20"), std::string::npos);
    EXPECT_FALSE(records[1].has("atoms"));
    EXPECT_EQ(records[2]["name"].text(), "ammonium");
    EXPECT_EQ(records[2]["atoms"][0]["charge"].number(), 1);
}

std::vector<Json> parsedLines(const std::string& printed) {
    std::vector<Json> lines;
    std::istringstream back(printed);
    for (std::string line; std::getline(back, line);) lines.push_back(JsonParser(line).parseWhole());
    return lines;
}

// What a reader dropped or changed and read on is in the record's "warnings", and on the warning
// stream as one line for the record; a clean record has an empty list and no line.
TEST(Molinspect, WarningsOfARecordAreListedAndTold) {
    // Builds an ethanol record with a chosen second atom symbol and second bond type. The callers
    // pass values of equal width, so the columns behind them stay the same in both records.
    const auto record = [](const char* symbol, const char* bondType) {
        return std::string(
                   "ethanol\n  test\n\n"
                   "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                   "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                   "    1.5000    0.0000    0.0000 ") +
               symbol +
               "   0  0  0  0  0  0  0  0  0  0  0  0\n"
               "    3.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
               "  1  2  1  0\n"
               "  2  3" +
               bondType + "  0\nM  END\n$$$$\n";
    };
    std::istringstream in(record("C ", "  1") + record("Qz", " 10"));
    std::ostringstream out, told;
    tools::InspectOptions options;
    options.warnings = &told;
    options.source = "two.sdf";
    tools::inspectRecords(in, out, options);
    const std::vector<Json> records = parsedLines(out.str());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["warnings"].size(), 0u);
    ASSERT_EQ(records[1]["warnings"].size(), 2u);
    EXPECT_NE(records[1]["warnings"][0].text().find("line 17"), std::string::npos) << records[1]["warnings"][0].text();
    EXPECT_NE(records[1]["warnings"][0].text().find("Qz"), std::string::npos) << records[1]["warnings"][0].text();
    EXPECT_NE(records[1]["warnings"][1].text().find("line 20"), std::string::npos) << records[1]["warnings"][1].text();
    EXPECT_EQ(records[1]["bonds"].size(), 1u) << "the bond of type 10 is dropped";
    const std::string line = told.str();
    EXPECT_TRUE(line.starts_with("two.sdf, record 2: ")) << line;
    // The two warnings of the record share a single line.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_NE(line.find("Qz"), std::string::npos) << line;
}

// A record the output's writer refuses is said as every other problem of a record: in its object
// and as its line on the warning stream, with the file it came from.
TEST(Molinspect, ARecordTheWriterRefusesIsListedAndTold) {
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "one.qst";
    tools::StructureOutput output(file);
    std::ostringstream told;
    tools::InspectOptions options;
    options.output = &output;
    options.warnings = &told;
    options.source = "two.sdf";
    const std::string alanine = fixture("alanine.mol") + "$$$$\n";
    const std::vector<Json> records = inspect(alanine + alanine, options);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].has("unwritten"));
    EXPECT_EQ(records[1]["unwritten"].text(), "a query structure file holds one structure");
    EXPECT_TRUE(records[1].has("atoms")) << "the record was read all the same";
    // Compared whole, so it also shows that the first record left nothing on the warning stream.
    EXPECT_EQ(told.str(), "two.sdf, record 2 not written: a query structure file holds one structure\n");
}

TEST(Molinspect, LayoutGivesEveryRecordNewCoordinates) {
    const std::string text = fixture("broken_middle.sdf");
    const std::vector<Json> drawn = inspect(text), laidOut = inspect(text, {.layout = true});
    ASSERT_EQ(laidOut.size(), drawn.size());
    EXPECT_FALSE(laidOut[1].has("atoms")) << "a broken record stays an error";
    // The first record: three atoms with equal bonds now, whatever the file drew.
    const Json& atoms = laidOut[0]["atoms"];
    auto distance = [&](std::size_t i, std::size_t j) {
        return std::hypot(atoms[i]["x"].number() - atoms[j]["x"].number(), atoms[i]["y"].number() - atoms[j]["y"].number());
    };
    // Needed beside the next check: three atoms on one spot would have equal distances too, both
    // 0.
    EXPECT_GT(distance(0, 1), 0.5);
    EXPECT_NEAR(distance(0, 1), distance(1, 2), 1e-6);
    EXPECT_NE(atoms[1]["y"].number(), drawn[0]["atoms"][1]["y"].number());
}

// What a structure is read and drawn as depends on the input alone: two processes print it byte for
// byte alike, as the program does in every run. A record without coordinates (every atom on one spot,
// as converters write a SMILES) is laid out from random start points; SMILES whose bracketed [nH]
// no first Kekule structure fits get their hydrogens as atoms while the bonds are settled.
TEST(Molinspect, LayoutDrawsTheSameInEveryProcess) {
    // The counts line promises 9 atoms and 9 bonds, so it has to agree with the two lists below.
    std::string record = "toluquinone\n  test\n\n  9  9  0  0  0  0  0  0  0  0999 V2000\n";
    for (const char* element : {"C", "C", "C", "C", "O", "C", "C", "C", "O"})
        record += "    0.0000    0.0000    0.0000 " + std::string(element) + "   0  0  0  0  0  0  0  0  0  0  0  0\n";
    for (const char* bond :
         {"  1  2  1", "  2  8  1", "  2  3  2", "  3  4  1", "  4  5  2", "  4  6  1", "  6  7  2", "  7  8  1", "  8  9  2"})
        record += std::string(bond) + "  0  0  0  0\n";
    record += "M  END\n$$$$\n";
    struct Case {
        const char* file;
        std::string text;
    };
    const Case cases[] = {
        {"no_coordinates.sdf", record},
        {"written_hydrogens.smi", "C[C@H](O)c1cn[nH]c1 pyrazole\nC[C@H](O)c1cc2ccc[nH]2c1 indolizine\nCc1nc[nH]c1C\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / c.file;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the tool opens it.
        std::ofstream(file, std::ios::binary) << c.text;
        const std::string command = std::string(MOLINSPECT) + " --layout '" + file.string() + "'";
        // Separate processes, because two calls in this one could share state, such as a random
        // generator that has already been used. run() merges the error output, so warnings have to
        // match as well.
        const tools::testing::Outcome first = tools::testing::run(command), second = tools::testing::run(command);
        ASSERT_EQ(first.status, 0) << first.said;
        // Guards the comparison below: two runs that printed no coordinates would also be equal.
        EXPECT_NE(first.said.find("\"x\""), std::string::npos) << first.said;
        EXPECT_EQ(first.said, second.said);
    }
}

TEST(Molinspect, StereoIsotopesAndNamesThatNeedEscaping) {
    std::string text = fixture("alanine.mol");
    // Overwrites the seven letters of the name with a quote, a tab and the byte 0xFF, which is not
    // valid UTF-8. The first two must come back unchanged, the last as U+FFFD, the bytes EF BF BD.
    text.replace(0, 7, "ala \"D\"\t\xFF");
    const std::vector<Json> records = inspect(text);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["name"].text(), "ala \"D\"\t\xEF\xBF\xBD");
    EXPECT_NE(records[0]["atoms"][1]["rs"].text(), "");
    EXPECT_EQ(records[0]["bonds"][1]["stereo"].number(), 1);

    const std::vector<Json> isotopes = inspect(fixture("isotopes.mol"));
    // The printed isotope is the mass number itself, not a difference from the usual mass.
    EXPECT_EQ(isotopes[0]["atoms"][0]["isotope"].number(), 13);
    EXPECT_EQ(isotopes[0]["atoms"][1]["isotope"].number(), 37);
}

// Every structure file type prints the keys a molfile prints; SMILES lines are laid out.
TEST(Molinspect, EveryStructureFormatPrintsTheKeysOfAMolfile) {
    const std::vector<Json> molfile = inspect(fixture("alanine.mol"));
    ASSERT_EQ(molfile.size(), 1u);
    const auto& keys = std::get<std::map<std::string, Json>>(molfile[0].value);

    std::ostringstream smiles;
    // The middle line has an unclosed branch and must become an error record without stopping the
    // line after it. The last line has no name.
    std::istringstream smilesIn("N[C@@H](C)C(=O)O alanine\nC(C\nCCO\n");
    tools::inspectSmiles(smilesIn, smiles);
    const std::vector<Json> fromSmiles = parsedLines(smiles.str());
    ASSERT_EQ(fromSmiles.size(), 3u);
    EXPECT_EQ(fromSmiles[0]["name"].text(), "alanine");
    EXPECT_EQ(fromSmiles[0]["atoms"][1]["rs"].text(), "S");
    EXPECT_TRUE(fromSmiles[1].has("error"));
    for (const auto& [key, value] : keys) EXPECT_TRUE(fromSmiles[0].has(key)) << key;

    // Lists only a carbon and an oxygen joined by a single bond. The expected formula C H4 O
    // therefore includes filled-in hydrogens, three on the carbon and one on the oxygen.
    const std::string hinMolecule = "mol 1\natom 1 - C ** - 0 0 0 0 1 2 s\natom 2 - O ** - 0 1.4 0 0 1 1 s\nendmol 1\n";
    std::ostringstream hin;
    std::istringstream hinIn("forcefield mm+\n" + hinMolecule + hinMolecule);
    tools::inspectStructures(hinIn, hin, "HIN (HyperCube Inc.)");
    const std::vector<Json> fromHin = parsedLines(hin.str());
    ASSERT_EQ(fromHin.size(), 2u);
    for (const Json& record : fromHin) {
        EXPECT_EQ(record["formula"].text(), "C H4 O");
        for (const auto& [key, value] : keys) EXPECT_TRUE(record.has(key)) << key;
    }
}

// What --write writes reads back with the formula and key that were read: a drawing, a 3-D record
// (configurations in z alone) and SMILES of open geometry (an oxime, a hydrazone), through the SD
// and SMD writers; the SD file keeps each record's name.
TEST(Molinspect, WrittenStructuresReadBackWithTheirFormulaAndKey) {
    ASSERT_TRUE(geometry::LoadInChILibrary()) << "the InChI library (libinchi1) is needed for this test";
    geometry::installModelServices();  // the keys, as molinspect asks for them
    const std::string records = fixture("alanine.mol") + "$$$$\n" + fixture("aminopentenoic_acid_3d.mol") + "$$$$\n";
    const std::string smiles = "CC=NO acetaldoxime\nCC(C)=NNc1ccccc1 acetone_phenylhydrazone\n";
    const std::filesystem::path folder = ::testing::TempDir();
    for (const char* extension : {".sdf", ".smd"}) {
        SCOPED_TRACE(extension);
        const std::filesystem::path file = folder / (std::string("written") + extension);
        tools::StructureOutput output(file);
        tools::InspectOptions options;
        options.output = &output;
        std::vector<Json> read = inspect(records, options);
        std::istringstream smilesIn(smiles);
        std::ostringstream smilesOut;
        // Uses the same output as the molfile records, so the SMILES structures are added behind
        // them. read is filled in the same order, which lets the final loop compare by index.
        tools::inspectSmiles(smilesIn, smilesOut, options);
        for (Json& record : parsedLines(smilesOut.str())) read.push_back(std::move(record));
        // The file is read back below, so it has to be saved first.
        output.save();

        std::ifstream writtenIn(file, std::ios::binary);
        std::ostringstream back;
        if (std::string(extension) == ".sdf") tools::inspectRecords(writtenIn, back);
        else tools::inspectStructures(writtenIn, back, exchange::FormatNameOfFile(file, {}));
        const std::vector<Json> written = parsedLines(back.str());
        ASSERT_EQ(written.size(), read.size());
        for (std::size_t k = 0; k < read.size(); ++k) {
            SCOPED_TRACE(read[k]["name"].text());
            ASSERT_FALSE(written[k].has("error")) << written[k]["error"].text();
            EXPECT_EQ(written[k]["formula"].text(), read[k]["formula"].text());
            EXPECT_EQ(written[k]["inchikey"].text(), read[k]["inchikey"].text());
            // Without this, two empty keys would count as a match.
            EXPECT_NE(read[k]["inchikey"].text(), "");
            if (std::string(extension) == ".sdf") {
                EXPECT_EQ(written[k]["name"].text(), read[k]["name"].text());
            }
        }
    }
}

// Bond pairs of a printed record that cross (sharing no atom), and atom pairs closer than a fifth of
// the mean bond.
struct DrawingFaults {
    int crossings = 0, stackedAtoms = 0;
};
// Works on the printed coordinates alone: collects the points and the bond ends, adds up the bond
// lengths for the mean, then tests each pair of bonds and each pair of atoms once.
DrawingFaults faultsOf(const Json& record) {
    const Json& atoms = record["atoms"];
    const Json& bonds = record["bonds"];
    struct Point {
        double x, y;
    };
    std::vector<Point> at;
    for (std::size_t k = 0; k < atoms.size(); ++k) at.push_back({atoms[k]["x"].number(), atoms[k]["y"].number()});
    std::vector<std::pair<std::size_t, std::size_t>> ends;
    double total = 0;
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        ends.emplace_back(static_cast<std::size_t>(bonds[k]["atoms"][0].number()) - 1,
                          static_cast<std::size_t>(bonds[k]["atoms"][1].number()) - 1);
        total +=
            std::hypot(at[ends.back().first].x - at[ends.back().second].x, at[ends.back().first].y - at[ends.back().second].y);
    }
    // Twice the signed area of the triangle a, b, c; the sign tells on which side of the line a-b
    // the point c lies. For a (0, 0) and b (1, 0), c at (0, 1) gives 1 and at (0, -1) gives -1.
    auto turn = [&](Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    DrawingFaults faults;
    for (std::size_t i = 0; i < ends.size(); ++i)
        for (std::size_t j = i + 1; j < ends.size(); ++j) {
            const auto [p, q] = ends[i];
            const auto [r, t] = ends[j];
            if (p == r || p == t || q == r || q == t) continue;
            // Two bonds cross when each has its ends on opposite sides of the other. For (0,
            // 0)-(2, 2) and (0, 2)-(2, 0) the turns are 4 and -4, then -4 and 4, so both products
            // are -16. An end that just touches the other bond gives 0 and is not counted.
            if (turn(at[p], at[q], at[r]) * turn(at[p], at[q], at[t]) < 0 &&
                turn(at[r], at[t], at[p]) * turn(at[r], at[t], at[q]) < 0)
                ++faults.crossings;
        }
    // With a mean bond of 1.5, atoms closer than 0.3 count as stacked. Without bonds the limit is
    // 0, and no distance is below that.
    const double near = ends.empty() ? 0 : total / static_cast<double>(ends.size()) / 5;
    for (std::size_t i = 0; i < at.size(); ++i)
        for (std::size_t j = i + 1; j < at.size(); ++j)
            if (std::hypot(at[i].x - at[j].x, at[i].y - at[j].y) < near) ++faults.stackedAtoms;
    return faults;
}

// Each kind of structure the layout meets, read from SMILES and laid out: none of them has to be
// drawn with a crossing (cubane and C60 included, whose templates draw them flat) but adamantane,
// drawn as textbooks draw it, with the one crossing of that perspective.
TEST(Molinspect, LayoutDrawsEveryKindOfStructureWithoutCrossings) {
    // Each row is a SMILES and, after the space, the name that labels failures and picks out
    // adamantane. The two C60 literals have no comma between them, so they join into one row.
    const char* const rows[] = {
        "CC(C)CC(C(=O)OCC)C(CC(C)C)OC(C)=O branched_chain",
        "CC(=O)OC[C@H](OC(C)=O)[C@@H](OC(C)=O)[C@H](OC(C)=O)COC(C)=O crowded_chain",
        "C/C=C/C(=O)N[C@@H](Cc1ccccc1)C(=O)O E_and_R_S",
        "C[C@]12CC[C@H]3[C@@H](CCc4cc(O)ccc34)[C@@H]1CCC2=O steroid",
        "c1ccc2cc3ccccc3cc2c1 anthracene",
        "C1CCC2(CC1)CCCC2 spiro",
        "C[C@@]12CC[C@@H](C1(C)C)CC2=O camphor",
        "C1C2CC3CC1CC(C2)C3 adamantane",
        "C12C3C4C1C5C2C3C45 cubane",
        "C1CCCCCOCCCCCC1OC cyclododecane_ring_with_side_chain",
        "C1COCCOCCOCCOCCOCCO1 18-crown-6",
        "C1Cc2ccc(cc2)CCc3ccc1cc3 paracyclophane",
        "C12=C3C4=C5C6=C1C7=C8C9=C1C%10=C%11C(=C29)C3=C2C3=C4C4=C5C5=C9C6=C7C6=C7C8=C1C1=C8C%10=C%10C%11="
        "C2C2=C3C3=C4C4=C5C5=C%11C%12=C(C6=C95)C7=C1C1=C%12C5=C%11C4=C3C3=C5C(=C81)C%10=C23 C60",
        "C[N+](C)(C)C.[Cl-].OC(=O)c1ccccc1 salt_and_acid",
    };
    std::string text;
    for (const char* row : rows) text += std::string(row) + "\n";
    std::istringstream in(text);
    std::ostringstream out;
    tools::inspectSmiles(in, out, {.layout = true});
    const std::vector<Json> records = parsedLines(out.str());
    ASSERT_EQ(records.size(), std::size(rows));
    for (const Json& record : records) {
        ASSERT_TRUE(record.has("atoms")) << out.str();
        SCOPED_TRACE(record["name"].text());
        const DrawingFaults faults = faultsOf(record);
        // Exactly one crossing for adamantane, so a layout that flattened it without any would
        // fail too.
        EXPECT_EQ(faults.crossings, record["name"].text() == "adamantane" ? 1 : 0);
        // Also covers the separate parts of the last row, the two ions and the acid, which must
        // not be laid on top of each other.
        EXPECT_EQ(faults.stackedAtoms, 0);
    }
}

}  // namespace
