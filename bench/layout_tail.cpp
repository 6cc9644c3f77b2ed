// The slow tail of the whole-molecule layout: every molecule of a SMILES or SD file laid out from no
// coordinates (FineRedrawMolecule, a fixed seed per molecule, as bench_layout does), and those that
// took longer than the limit (default 50 ms) printed with what they hold, slowest first, then the
// slowest of all. A molecule over the limit is laid out twice more and its least time kept, so that
// the machine's other work does not put it in the list.
//
//     layout_tail [--limit MS] [--top N] [--print] (--smiles FILE | --sdf FILE)
//
// With --print every drawing is printed exactly instead (coordinates as hexadecimal floating point),
// so that a change meant to keep the drawings of an SD file can be checked as layout_drawings checks
// those of a SMILES file.
// Each line: place in the file, milliseconds, atoms, bonds, fragments, metal atoms, ring bonds, SMILES
// line or SD record name.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/molecule.h"
#include "core/sd_file.h"
#include "core/text_file.h"
#include "exchange/smiles_reader.h"
#include "geometry/inchi_binding.h"
#include "geometry/layout/fine_redraw.h"
#include "platform/random.h"

namespace {

struct Entry {
    std::size_t place = 0;
    double ms = 0;
    std::string text;
    std::unique_ptr<core::TSimpleMolecule> molecule;
};

bool printing = false;

double layOut(const core::TSimpleMolecule& original, std::size_t place = 0) {
    core::TSimpleMolecule work;
    work.MoleculeCopy(&original);
    for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) {
        work.atoms().SetXCoor(a, 0);
        work.atoms().SetYCoor(a, 0);
    }
    platform::RandomGenerator random(7);
    const auto started = std::chrono::steady_clock::now();
    geometry::layout::FineRedrawMolecule(work, random);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (printing && place > 0) {
        std::printf("%zu", place);
        for (std::uint32_t a = 1; a <= work.nAtoms(); ++a)
            std::printf(" %a,%a", work.atoms().GetXCoor(a), work.atoms().GetYCoor(a));
        std::printf("\n");
    }
    return ms;
}

bool isMetal(int code) {
    return !(code == 1 || (code >= 5 && code <= 10) || (code >= 14 && code <= 18) || (code >= 33 && code <= 36) ||
             (code >= 52 && code <= 54) || code == 85 || code == 86 || code == 2);
}

void describe(const Entry& e) {
    const core::TSimpleMolecule& m = *e.molecule;
    core::TSimpleMolecule copy;
    copy.MoleculeCopy(&m);
    copy.DefineConn();
    copy.AllAboutCycles();
    std::vector<int> component(m.nAtoms() + 1, 0);
    int fragments = 0;
    for (std::uint32_t a = 1; a <= copy.nAtoms(); ++a) {
        if (component[a] != 0) continue;
        ++fragments;
        std::vector<std::uint32_t> stack{a};
        component[a] = fragments;
        while (!stack.empty()) {
            const std::uint32_t x = stack.back();
            stack.pop_back();
            for (int k = 1; k <= copy.atoms().GetNB(x); ++k) {
                const std::uint32_t y = copy.atoms().GetAC(x, k);
                if (component[y] == 0) component[y] = fragments, stack.push_back(y);
            }
        }
    }
    int metals = 0, ringBonds = 0;
    for (std::uint32_t a = 1; a <= copy.nAtoms(); ++a) metals += isMetal(copy.atoms().GetPeriodicPosition(a)) ? 1 : 0;
    for (std::uint32_t b = 1; b <= copy.nBonds(); ++b) ringBonds += copy.bonds().GetCyclic(b) != 0 ? 1 : 0;
    std::printf("%zu %.1f ms atoms %u bonds %u fragments %d metals %d ringbonds %d %s\n", e.place, e.ms, m.nAtoms(), m.nBonds(),
                fragments, metals, ringBonds, e.text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    double limit = 50;
    std::size_t top = 20;
    const char* smiles = nullptr;
    const char* sdf = nullptr;
    for (int k = 1; k < argc; ++k)
        if (std::strcmp(argv[k], "--print") == 0) printing = true;
    for (int k = 1; k + 1 < argc; k += (std::strcmp(argv[k], "--print") == 0 ? 1 : 2)) {
        if (std::strcmp(argv[k], "--print") == 0) continue;
        if (std::strcmp(argv[k], "--limit") == 0) limit = std::atof(argv[k + 1]);
        else if (std::strcmp(argv[k], "--top") == 0) top = static_cast<std::size_t>(std::atoi(argv[k + 1]));
        else if (std::strcmp(argv[k], "--smiles") == 0) smiles = argv[k + 1];
        else if (std::strcmp(argv[k], "--sdf") == 0) sdf = argv[k + 1];
    }
    if ((smiles == nullptr) == (sdf == nullptr)) {
        std::fprintf(stderr, "usage: layout_tail [--limit MS] [--top N] (--smiles FILE | --sdf FILE)\n");
        return 2;
    }
    geometry::installInChIBinding();
    geometry::LoadInChILibrary();
    std::vector<Entry> entries;
    if (smiles != nullptr) {
        std::ifstream file(smiles);
        std::size_t place = 0;
        for (std::string line; std::getline(file, line);) {
            ++place;
            auto mol = std::make_unique<core::TSimpleMolecule>();
            try {
                if (!exchange::ReadSmiles(line, *mol, false) || mol->nAtoms() == 0) continue;
            } catch (const std::exception&) {
                continue;
            }
            entries.push_back({place, 0, line, std::move(mol)});
        }
    } else {
        std::ifstream file(sdf, std::ios::binary);
        core::TextReader reader(file);
        core::readSdRecords(reader, {.noChargeRepair = true}, [&](core::SdRecord& r) {
            if (r.ok && r.molecule->nAtoms() > 0) entries.push_back({r.number, 0, r.name, std::move(r.molecule)});
            return true;
        });
    }
    // The first layout builds the template list.
    if (!entries.empty()) layOut(*entries.front().molecule);
    std::vector<double> all;
    for (Entry& e : entries) {
        try {
            e.ms = layOut(*e.molecule, e.place);
            if (printing) continue;
            if (e.ms > limit) e.ms = std::min({e.ms, layOut(*e.molecule), layOut(*e.molecule)});
        } catch (const std::exception& fault) {
            std::printf("%zu error %s\n", e.place, fault.what());
        }
        all.push_back(e.ms);
    }
    if (printing) return 0;
    std::sort(all.begin(), all.end());
    std::vector<Entry*> order;
    for (Entry& e : entries) order.push_back(&e);
    std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->ms > b->ms; });
    double total = 0;
    for (double t : all) total += t;
    std::printf("molecules %zu total %.0f ms median %.3f ms\n", all.size(), total, all.empty() ? 0 : all[all.size() / 2]);
    std::size_t over = 0;
    for (const Entry* e : order) over += e->ms > limit ? 1 : 0;
    std::printf("over %.0f ms: %zu\n", limit, over);
    for (std::size_t k = 0; k < order.size() && (k < top || order[k]->ms > limit); ++k) describe(*order[k]);
    return 0;
}
