// make-bench-set: the benchmark set of the search benchmarks, written once into a folder outside the
// repository: 100 000 real structures (public SMILES files on this machine, then variants of them with
// one or two hydrogens replaced by everyday substituents) with names, references and subject terms,
// as "bench.sdf" (what RDKit reads in compare_rdkit.py), the formula index "bench.urb" built from it by
// make-urb's library with its term dictionaries, and the queries of bench/cold_queries.py under
// "queries/": the twenty everyday fragments, a xenon atom and an exact structure as molfiles.
//
//     build/bench/make-bench-set /work/benchdata [--count N] [SMILES-FILE...]
//
// A SMILES file holds one structure a line, the SMILES and an id in either order (blanks, TABs or a
// comma between; quotes are dropped); by default the public sets of Debian's RDKit data are read.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "core/text_file.h"
#include "exchange/smiles_reader.h"
#include "geometry/model_services.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/random.h"
#include "tools/generated_structures.h"
#include "tools/tool_main.h"
#include "tools/urb_builder.h"

namespace {

namespace fs = std::filesystem;

const char* const kPublicSets[] = {
    "/usr/share/RDKit/Data/NCI/first_5K.smi",
    "/usr/share/RDKit/Data/Pains/test_data/wehi_mols.csv",
    "/usr/share/RDKit/Contrib/FreeWilson/data/CHEMBL2321810.smi",
    "/usr/share/RDKit/Contrib/fraggle/data/ChEMBL_11265_actives.smi",
    "/usr/share/RDKit/Contrib/Fastcluster/cdk2.smi",
    "/usr/share/RDKit/Projects/DbCLI/testData/bzr.smi",
};

// A structure as read from a file. The openings are offsets into this exact smiles text and stop
// being valid once something is inserted before them, so variant edits a copy.
struct Parent {
    std::string smiles;
    std::string id;
    std::vector<std::size_t> openings;  // where a branch may go: after a plain atom that carries hydrogens
};

// The substituents of the variants: SMILES of a branch, and the prefix it gives the name.
struct Substituent {
    const char* smiles;
    const char* prefix;
};
// Each branch bonds through its first atom, since variant puts the text in parentheses right after
// an atom: C#N is attached by its carbon and [N+](=O)[O-] by its nitrogen.
constexpr Substituent kSubstituents[] = {
    {"Cl", "хлор"},
    {"F", "фтор"},
    {"Br", "бром"},
    {"C", "метил"},
    {"OC", "метокси"},
    {"O", "гидрокси"},
    {"N", "амино"},
    {"C#N", "циано"},
    {"C(F)(F)F", "трифторметил"},
    {"[N+](=O)[O-]", "нитро"},
    {"C(=O)O", "карбокси"},
    {"CC", "этил"},
};

// Words of the systematic names, by what the SMILES holds.
struct NameWord {
    const char* pattern;
    const char* word;
};
constexpr NameWord kNameWords[] = {
    {"c1ccccc1", "бензол"}, {"n", "пиридин"},         {"s", "тиофен"}, {"o", "фуран"}, {"C(=O)O", "карбоновая кислота"},
    {"C(=O)N", "амид"},     {"S(=O)(=O)", "сульфон"}, {"N", "амин"},   {"O", "эфир"},  {"Cl", "хлорид"},
};
const char* const kTrivialWords[] = {"мерамин", "тиазолид", "пиразон", "оксафен", "бензоцин", "хинолан",
                                     "индолин", "ксантон",  "акридин", "фталан",  "кумарол",  "пурин"};
const char* const kJournals[] = {"ЖОХ", "ЖОрХ", "ХГС", "Изв.АН", "ДАН", "ХФЖ", "Хим.фарм.", "ЖПХ"};
const char* const kTermTexts[] = {"ИК-спектр",
                                  "ЯМР 1Н-спектр",
                                  "ЯМР 13С-спектр",
                                  "масс-спектр",
                                  "УФ-спектр",
                                  "т.пл.",
                                  "т.кип.",
                                  "синтез",
                                  "токсичность",
                                  "биологическая активность",
                                  "кристаллическая структура",
                                  "растворимость"};

// Runs of separators count as one, since empty fields are dropped, and a quote mark vanishes
// without ending a field: "CCO",,17 gives CCO and 17.
std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    for (const char c : line) {
        if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
            if (!field.empty()) fields.push_back(std::move(field));
            field.clear();
        } else if (c != '"') {
            field += c;
        }
    }
    if (!field.empty()) fields.push_back(std::move(field));
    return fields;
}

// Tells the SMILES column from the id column in readParents: a refusal, an exception and a
// molecule without atoms all count as not readable.
bool readable(const std::string& smiles, core::TSimpleMolecule& mol) {
    try {
        return exchange::ReadSmiles(smiles, mol, false) && mol.nAtoms() > 0;
    } catch (const platform::Exception&) {
        return false;
    }
}

// The place after each atom of the text (past its ring closures), for the atoms written plainly,
// in the order of the atoms; a bracket atom gets npos, since its hydrogens are fixed by the text.
std::vector<std::size_t> atomEnds(const std::string& s) {
    std::vector<std::size_t> ends;
    std::size_t i = 0;
    // Steps over the ring closures from at: a digit, or % with two digits, each with an optional
    // bond sign before it. A bond sign without a closure is not consumed, so in C=O the place
    // after the carbon is 1, before the =, and in C=1 it is 3.
    const auto closures = [&](std::size_t at) {
        while (at < s.size()) {
            std::size_t next = at;
            if (s[next] == '=' || s[next] == '#' || s[next] == '-' || s[next] == ':' || s[next] == '/' || s[next] == '\\') ++next;
            if (next < s.size() && std::isdigit(static_cast<unsigned char>(s[next]))) at = next + 1;
            else if (next + 2 < s.size() && s[next] == '%') at = next + 3;
            else break;
        }
        return at;
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '[') {
            // The text in brackets is skipped whole, so that [nH] counts as one atom. An unclosed
            // bracket gives an empty list, which leaves the parent without openings in
            // readParents.
            const std::size_t close = s.find(']', i);
            if (close == std::string::npos) return {};
            ends.push_back(std::string::npos);
            i = closures(close + 1);
        } else if (std::string_view("BCNOPSFIbcnosp").find(c) != std::string_view::npos) {
            // Cl and Br are one atom each; taken letter by letter, Cl would get a place between
            // its two letters.
            const bool two = i + 1 < s.size() && ((c == 'C' && s[i + 1] == 'l') || (c == 'B' && s[i + 1] == 'r'));
            i = closures(i + (two ? 2 : 1));
            ends.push_back(i);
        } else {
            ++i;
        }
    }
    return ends;
}

std::vector<Parent> readParents(const std::vector<std::string>& files) {
    std::vector<Parent> parents;
    for (const std::string& file : files) {
        std::ifstream in(file);
        if (!in) {
            std::cerr << "make-bench-set: " << file << " cannot be read, passed over\n";
            continue;
        }
        std::string line;
        std::size_t lineNumber = 0;
        const std::string stem = fs::path(file).stem().string();
        while (std::getline(in, line)) {
            ++lineNumber;
            const std::vector<std::string> fields = splitFields(line);
            if (fields.empty() || fields[0].starts_with('#')) continue;
            core::TSimpleMolecule mol;
            // The first of the two leading fields that reads as SMILES is the structure and the
            // other one the id; if both would read, the left one wins. Further fields are ignored.
            for (std::size_t k = 0; k < std::min<std::size_t>(fields.size(), 2); ++k) {
                if (!readable(fields[k], mol)) continue;
                Parent parent{fields[k], fields.size() > 1 ? fields[1 - k] : stem + "-" + std::to_string(lineNumber), {}};
                // An id of digits alone gets the file name in front, so that 42 in two files of
                // different names remains two ids.
                if (std::all_of(parent.id.begin(), parent.id.end(),
                                [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                    parent.id = stem + "-" + parent.id;
                mol.DefineConn();
                const std::vector<std::size_t> ends = atomEnds(parent.smiles);
                // The places are paired with atoms by order alone, ends from 0 and atoms from 1,
                // so they are used only when both counts agree. Otherwise the structure stays a
                // parent without openings and yields no variants.
                if (ends.size() == mol.nAtoms())
                    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
                        if (ends[a - 1] != std::string::npos && mol.GetImplicitNH(static_cast<std::int32_t>(a)) > 0)
                            parent.openings.push_back(ends[a - 1]);
                parents.push_back(std::move(parent));
                break;
            }
        }
    }
    return parents;
}

struct Record {
    std::string smiles;
    std::string systematic;
    std::string trivial;
};

// These are plain substring tests, so one group may give several words: c1ccccc1C(=O)O gives
// бензол, карбоновая кислота and эфир, the last from the pattern O. A text that matches nothing
// becomes углеводород.
std::string systematicWords(const std::string& smiles) {
    std::string words;
    for (const NameWord& word : kNameWords)
        if (smiles.find(word.pattern) != std::string::npos) words += std::string(words.empty() ? "" : "-") + word.word;
    return words.empty() ? "углеводород" : words;
}

// Variant round of parent: one or two substituents at places of its own, the same for every run.
std::optional<Record> variant(const Parent& parent, int round, platform::RandomGenerator& random) {
    if (parent.openings.empty()) return std::nullopt;
    // Two substituents are tried in about one case of three, and only if there are two places to
    // hold them.
    const int count = parent.openings.size() > 1 && random.below(3) == 0 ? 2 : 1;
    std::vector<std::pair<std::size_t, const Substituent*>> edits;
    for (int k = 0; k < count; ++k) {
        const std::size_t place =
            parent.openings[static_cast<std::size_t>(random.below(static_cast<int>(parent.openings.size())))];
        // A place drawn twice is used once, so a variant meant to have two substituents may end
        // with one. The first draw is always kept, so edits is never empty.
        if (std::any_of(edits.begin(), edits.end(), [&](const auto& e) { return e.first == place; })) continue;
        edits.emplace_back(place, &kSubstituents[random.below(static_cast<int>(std::size(kSubstituents)))]);
    }
    // Inserting from the back keeps the smaller offsets valid. For CCO with Cl at 2 and F at 1,
    // the text becomes CC(Cl)O and then C(F)C(Cl)O.
    std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    Record record{parent.smiles, {}, {}};
    std::string prefixes;
    for (const auto& [place, substituent] : edits) {
        record.smiles.insert(place, std::string("(") + substituent->smiles + ")");
        // Each prefix goes in front of the earlier ones, which turns the descending order back to
        // ascending: F at 1 and Cl at 2 give 2-фтор-3-хлор. The number comes from the offset in
        // the text, not the atom, and stays within 1 to 9.
        prefixes = std::to_string(1 + place % 9) + "-" + substituent->prefix + (prefixes.empty() ? "" : "-") + prefixes;
    }
    record.systematic = prefixes + "-" + systematicWords(parent.smiles) + " (" + parent.id + ")";
    record.trivial = std::string(kTrivialWords[random.below(static_cast<int>(std::size(kTrivialWords)))]) + "-" +
                     std::to_string(round) + std::to_string(random.below(1000));
    return record;
}

// Only the journal and the author number follow from number; year, volume and page are drawn anew
// at each call. With number 10, year 1987, volume 12 and page 100 the text is ХГС 87 12:100.
// Авторы 10 // ХГС, 1987, т. 12, с. 100-106|RU-1987-12-100.
std::string referenceOf(int number, platform::RandomGenerator& random) {
    const int year = 1960 + random.below(60);
    const int volume = 1 + random.below(70);
    const int page = 1 + random.below(3000);
    const char* journal = kJournals[number % std::size(kJournals)];
    return std::string(journal) + " " + std::to_string(year % 100) + " " + std::to_string(volume) + ":" + std::to_string(page) +
           ". Авторы " + std::to_string(number) + " // " + journal + ", " + std::to_string(year) + ", т. " +
           std::to_string(volume) + ", с. " + std::to_string(page) + "-" + std::to_string(page + 6) + "|RU-" +
           std::to_string(year) + "-" + std::to_string(volume) + "-" + std::to_string(page);
}

void writeQuery(const fs::path& file, const std::string& smiles) {
    core::TSimpleMolecule mol;
    // A query is never left out silently: a text that cannot be read or saved throws, unlike the
    // records of main, which are passed over.
    if (!exchange::ReadSmiles(smiles, mol, true)) throw std::runtime_error("query " + smiles + " is not read");
    std::ostringstream text;
    core::TextWriter writer(text, core::TextEncoding::Utf8, "\n");
    if (!mol.SDFSave(writer, file.stem().string(), "", nullptr, 0, true)) throw std::runtime_error(mol.GetLastError());
    writer.writeLine("M  END");
    const std::string bytes = text.str();
    platform::writeFileAtomically(file, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string usage =
        "Usage: make-bench-set FOLDER [--count N] [SMILES-FILE...]\n"
        "Writes FOLDER/bench.sdf (N structures, 100 000 by default: those of the SMILES files, then variants\n"
        "of them), the formula index FOLDER/bench.urb with its term dictionaries, and the queries of the\n"
        "cold-process benchmarks in FOLDER/queries.\n";
    return tools::runTool("make-bench-set", usage, argc, argv, {"--count"}, [&] {
        geometry::installModelServices();
        // The words are taken by place: the folder comes first, and after it everything other than
        // --count and its number is a SMILES file.
        std::vector<std::string> words(argv + 1, argv + argc);
        if (words.empty()) throw tools::UsageError("a folder is needed");
        const fs::path folder = words[0];
        std::size_t count = 100000;
        std::vector<std::string> files;
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "--count") {
                if (i + 1 >= words.size()) throw tools::UsageError("--count needs a number");
                count = static_cast<std::size_t>(std::stoul(words[++i]));
            } else {
                files.push_back(words[i]);
            }
        }
        if (files.empty()) files.assign(std::begin(kPublicSets), std::end(kPublicSets));
        const std::vector<Parent> parents = readParents(files);
        if (parents.empty()) throw std::runtime_error("no structure read from the SMILES files");
        std::cerr << "make-bench-set: " << parents.size() << " public structures\n";

        // One generator with a fixed seed serves the variants and then the record data, so an
        // added or removed draw changes everything drawn after it.
        platform::RandomGenerator random(20261213);
        std::vector<Record> records;
        records.reserve(count);
        for (const Parent& parent : parents) {
            if (records.size() == count) break;
            records.push_back({parent.smiles, systematicWords(parent.smiles) + " (" + parent.id + ")", parent.id});
        }
        // Each round gives at most one variant per parent. With 8 000 parents that all have
        // openings, 92 000 records remain for the default count and the 12th round completes them.
        // The limit on rounds ends the loop when no parent has openings, so fewer than count may
        // be made.
        for (int round = 1; records.size() < count && round < 1000; ++round)
            for (const Parent& parent : parents) {
                if (records.size() == count) break;
                if (auto made = variant(parent, round, random)) records.push_back(std::move(*made));
            }

        fs::create_directories(folder / "queries");
        std::ostringstream sd;
        core::TextWriter writer(sd, core::TextEncoding::Utf8, "\n");
        // Reference numbers are drawn from a quarter as many as there are records, 25 000 for 100
        // 000, so records share numbers. The minimum of 1 keeps the range non-empty for fewer than
        // four records.
        const int references = std::max<int>(1, static_cast<int>(records.size() / 4));
        std::size_t written = 0;
        for (std::size_t k = 0; k < records.size(); ++k) {
            core::TSimpleMolecule mol;
            try {
                // Variants are pieced together as text and first parsed here; one that does not
                // read is dropped before any record data is drawn for it. The set can therefore
                // hold fewer structures than count.
                if (!exchange::ReadSmiles(records[k].smiles, mol, true)) continue;
            } catch (const platform::Exception&) {
                continue;
            }
            if (!mol.SDFSave(writer, records[k].trivial, "", nullptr, 0, true)) continue;
            writer.writeLine("M  END");
            writer.writeLine("> <NAME>");
            writer.writeLine(records[k].systematic + "|" + records[k].trivial);
            writer.writeLine("");
            writer.writeLine("> <REFS>");
            const int firstReference = random.below(references);
            writer.writeLine(referenceOf(firstReference, random));
            if (random.below(4) == 0) writer.writeLine(referenceOf(random.below(references), random));
            writer.writeLine("");
            if (random.below(3) != 0) {
                writer.writeLine("> <TERMS>");
                writer.writeLine("A " + std::to_string(1 + random.below(static_cast<int>(std::size(kTermTexts)))));
                if (random.below(2) == 0)
                    writer.writeLine("B " + std::to_string(1 + random.below(40)) + "|в таблице " +
                                     std::to_string(1 + random.below(9)));
                writer.writeLine("");
            }
            // The dictionary goes into the first record actually written, which is why written is
            // tested and not k: record 0 may have been passed over. It has to cover the numbers
            // drawn above, A 1 to 12 and B 1 to 40.
            if (written == 0) {
                writer.writeLine("> <DICTIONARY>");
                for (std::size_t t = 0; t < std::size(kTermTexts); ++t)
                    writer.writeLine("A " + std::to_string(t + 1) + " " + kTermTexts[t]);
                for (int t = 1; t <= 40; ++t) writer.writeLine("B " + std::to_string(t) + " применение " + std::to_string(t));
                writer.writeLine("");
            }
            writer.writeLine("$$$$");
            ++written;
            if (written % 10000 == 0) std::cerr << "make-bench-set: " << written << " structures laid out\n";
        }
        const std::string text = sd.str();
        platform::writeFileAtomically(folder / "bench.sdf", std::as_bytes(std::span(text.data(), text.size())));

        for (const tools::EverydayFragment& fragment : tools::kEverydayFragments)
            writeQuery(folder / "queries" / (std::string(fragment.name) + ".mol"), fragment.smiles);
        writeQuery(folder / "queries" / "xenon.mol", "[Xe]");
        // The record in the middle, index 50 000 of 100 000. If its text does not read, writeQuery
        // throws and the index below is not built.
        writeQuery(folder / "queries" / "exact.mol", records[records.size() / 2].smiles);

        // The index is built from the file on disk, so bench.sdf has to be complete by now. The
        // failures in the summary are only printed; the run throws only if the index was not
        // written.
        const tools::UrbBuildSummary summary = tools::makeUrb(folder / "bench.sdf", folder / "bench.urb");
        for (const std::string& failure : summary.failures) std::cerr << "make-bench-set: " << failure << '\n';
        if (!summary.written) throw std::runtime_error((folder / "bench.urb").string() + " is not written");
        std::cout << (folder / "bench.urb").string() << ": " << summary.structures << " structures, " << summary.formulas
                  << " formulas, " << summary.references << " references\n";
        return 0;
    });
}
