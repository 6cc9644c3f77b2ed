// Reading and searching a reaction base of 10 000 records, and building its tree.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/random.h"
#include "reactions/reaction_search.h"
#include "reactions/result_tree.h"

namespace {

using namespace reactions;

const char* const kFormulas[] = {"C6H6",   "C6H5Cl", "C6H5Br", "Br2",     "Cl2",  "HBr",   "HCl",   "C2H6O",
                                 "C2H4O2", "H2O",    "C7H8",   "C6H5NO2", "HNO3", "H2SO4", "C8H10", "CH4"};
const char* const kKeys[] = {"ГАЛОГ", "НИТР", "ОКИСЛ", "ВОССТ", "ЭТЕР", "галог", "АЛКИЛ", ""};

// Record i is a function of the seed and of every draw before it, so adding, removing or
// reordering a draw changes all later records. Source names repeat every 50 numbers: records 7 and
// 57 both name RX100007.RDF.
ReactionRecord generated(platform::RandomGenerator& random, int number) {
    ReactionRecord record;
    record.sourceFileName = "RX" + std::to_string(100000 + number % 50) + ".RDF";
    record.reactionNumber = number;
    record.stageCount = 1 + random.below(kMaxStages);
    record.groupKey = kKeys[random.below(8)];
    // The count is drawn once, in the loop's initialiser, giving 1 to 4 reactants; terms below may
    // number zero.
    for (int i = 1 + random.below(4); i > 0; --i)
        record.reactants.push_back({1, 0, 1 + random.below(40), kFormulas[random.below(16)], false});
    for (int i = 1 + random.below(3); i > 0; --i)
        record.products.push_back({0, 1 + random.below(40), kFormulas[random.below(16)], "80", false});
    for (int i = random.below(4); i > 0; --i) record.terms.push_back({"E00" + std::to_string(random.below(10)), "term"});
    return record;
}

// Owns the temporary file: the constructor writes it and the destructor deletes it, so a copy
// going out of scope would remove the file under the other instance.
class BaseFile {
public:
    BaseFile() {
        platform::RandomGenerator random(11);
        std::vector<std::byte> bytes;
        for (int i = 0; i < 10000; ++i) {
            const std::vector<std::byte> record = encodeReactionRecord(generated(random, i));
            // Records lie back to back in number order, with nothing added between them.
            bytes.insert(bytes.end(), record.begin(), record.end());
        }
        path_ = std::filesystem::temp_directory_path() / "reactions_bench_base.sdr";
        platform::writeFileAtomically(path_, bytes);
    }
    ~BaseFile() { std::filesystem::remove(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The file is written on the first call, shared by all three benchmarks and removed at program
// exit.
const BaseFile& baseFile() {
    static const BaseFile file;
    return file;
}

void BM_ReadBase(benchmark::State& state) {
    // Forces the file to be written before timing starts; otherwise the first iteration would
    // include generating 10 000 records.
    baseFile();
    for (auto _ : state) benchmark::DoNotOptimize(readReactionBase(baseFile().path()));
}
BENCHMARK(BM_ReadBase)->Unit(benchmark::kMillisecond);

void BM_SearchFragments(benchmark::State& state) {
    NameLookup names(SdrFolder(std::filesystem::temp_directory_path()), {});
    ReactionQuery query;
    query.reactantFormulas = {"C6", "C6H5", "Cl"};
    query.productFormulas = {"H"};
    std::size_t kept = 0;
    // Overwritten on each pass, so the counter shows the matches of one search, not a sum.
    for (auto _ : state) kept = searchReactionBase(baseFile().path(), query, names).records.size();
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_SearchFragments)->Unit(benchmark::kMillisecond);

void BM_BuildTree(benchmark::State& state) {
    // Read once outside the loop, so only the tree building is timed.
    const ReactionBase base = readReactionBase(baseFile().path());
    for (auto _ : state) benchmark::DoNotOptimize(buildResultTree(base));
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);

}  // namespace
