// make-redraw-templates OUTPUT.cpp: authors the table of built-in ring-system templates. Each skeleton
// is given as its bonds and, where a drawing is known to work, its hand-placed atoms; otherwise one of
// its rings is laid out as a regular polygon around the rest, which sits at the mean of its
// neighbours (a drawing without crossings for every skeleton that has one with that ring outside).
// The template fit then pulls the seed towards unit bonds and 120-degree angles; the best drawing
// that passes the template checks is written, and a skeleton without one fails the run.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/plane_vector.h"
#include "geometry/model_services.h"
#include "geometry/template_fitting.h"
#include "platform/atomic_file.h"
#include "tools/redraw_template_check.h"
#include "tools/tool_main.h"

namespace {

using core::PlaneVector;
using geometry::RedrawTemplateKind;
using Bond = std::pair<int, int>;

constexpr std::string_view kUsage = "Usage: make-redraw-templates OUTPUT.cpp\n";

struct Seed {
    std::string name;
    RedrawTemplateKind kind;
    int atoms = 0;
    std::vector<Bond> bonds;
    std::vector<PlaneVector> placed;  // hand-placed atoms (1-based, entry 0 unused), or empty
    int rings() const { return static_cast<int>(bonds.size()) - atoms + 1; }
};

// Bonds of the paths a-b-c-...: each listed atom is bonded to the next; atoms are counted as met.
class SkeletonBuilder {
public:
    SkeletonBuilder(std::string name, RedrawTemplateKind kind) { seed_.name = std::move(name), seed_.kind = kind; }
    SkeletonBuilder& path(std::initializer_list<int> atoms) {
        const std::vector<int> list(atoms);
        for (std::size_t i = 0; i + 1 < list.size(); ++i) bond(list[i], list[i + 1]);
        return *this;
    }
    SkeletonBuilder& ring(int first, int last) {
        for (int a = first; a < last; ++a) bond(a, a + 1);
        return bond(last, first);
    }
    SkeletonBuilder& bond(int a, int b) {
        seed_.bonds.emplace_back(a, b);
        seed_.atoms = std::max({seed_.atoms, a, b});
        return *this;
    }
    Seed done() const { return seed_; }

private:
    Seed seed_;
};

// Bicyclo[p.q.r]alkane: bridgeheads 1 and p + 2, the bridges of p, q and r atoms.
Seed bicycle(int p, int q, int r) {
    std::ostringstream name;
    name << "bicyclo[" << p << '.' << q << '.' << r << ']';
    SkeletonBuilder s(name.str(), RedrawTemplateKind::Bridged);
    const int head2 = p + 2;
    int next = 2;
    auto bridge = [&](int length) {
        int previous = 1;
        for (int i = 0; i < length; ++i) {
            const int atom = next == head2 ? ++next : next;
            s.bond(previous, atom);
            previous = atom;
            ++next;
        }
        s.bond(previous, head2);
    };
    bridge(p);
    next = std::max(next, head2 + 1);
    bridge(q);
    bridge(r);
    return s.done();
}

Seed macrocycle(int n) {
    SkeletonBuilder s("cyclo" + std::to_string(n), RedrawTemplateKind::Macrocycle);
    return s.ring(1, n).done();
}

// [n.n]paracyclophane: two benzene rings whose para atoms are bridged by chains of n atoms, drawn one
// above the other with the bridges straight down their sides.
Seed paracyclophane(int n) {
    SkeletonBuilder s("[" + std::to_string(n) + "." + std::to_string(n) + "]paracyclophane",
                      RedrawTemplateKind::Bridged);
    s.ring(1, 6).ring(7, 12);
    int next = 13;
    for (auto [top, bottom] : {std::pair{1, 7}, {4, 10}}) {
        int previous = top;
        for (int i = 0; i < n; ++i) s.bond(previous, next), previous = next++;
        s.bond(previous, bottom);
    }
    Seed seed = s.done();
    seed.placed.assign(seed.atoms + 1, {});
    const double h = std::numbers::sqrt3 / 2;
    const double gap = n + 1.0;
    const PlaneVector hexagon[] = {{-1, 0}, {-0.5, -h}, {0.5, -h}, {1, 0}, {0.5, h}, {-0.5, h}};
    for (int i = 0; i < 6; ++i) {
        seed.placed[1 + i] = hexagon[i];
        seed.placed[7 + i] = hexagon[i] + PlaneVector{0, gap};
    }
    for (int i = 0; i < n; ++i) {
        seed.placed[13 + i] = {-1, 1.0 + i};
        seed.placed[13 + n + i] = {1, 1.0 + i};
    }
    return seed;
}

// The fullerene C60: the truncated icosahedron's vertices (even permutations of (0, +-1, +-3f),
// (+-1, +-(2 + f), +-2f), (+-f, +-2, +-f^3)), bonded at distance 2.
Seed fullerene() {
    const double f = std::numbers::phi;
    std::vector<std::array<double, 3>> points;
    auto addEvenPermutations = [&](double x, double y, double z) {
        for (double sx : {1.0, -1.0})
            for (double sy : {1.0, -1.0})
                for (double sz : {1.0, -1.0}) {
                    const std::array<double, 3> p = {sx * x, sy * y, sz * z};
                    for (int shift = 0; shift < 3; ++shift) {
                        const std::array<double, 3> q = {p[shift % 3], p[(shift + 1) % 3], p[(shift + 2) % 3]};
                        const bool known = std::any_of(points.begin(), points.end(), [&](const auto& o) {
                            return std::hypot(o[0] - q[0], o[1] - q[1], o[2] - q[2]) < 1e-9;
                        });
                        if (!known) points.push_back(q);
                    }
                }
    };
    addEvenPermutations(0, 1, 3 * f);
    addEvenPermutations(1, 2 + f, 2 * f);
    addEvenPermutations(f, 2, f * f * f);
    SkeletonBuilder s("fullerene C60", RedrawTemplateKind::Fullerene);
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            const auto& p = points[i];
            const auto& q = points[j];
            if (std::fabs(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) - 2.0) < 1e-6)
                s.bond(static_cast<int>(i) + 1, static_cast<int>(j) + 1);
        }
    return s.done();
}

std::vector<Seed> seeds() {
    using K = RedrawTemplateKind;
    std::vector<Seed> out;
    // The cage of five atoms that the table has always started with: bicyclo[1.1.1]pentane.
    out.push_back(SkeletonBuilder("bicyclo[1.1.1]pentane", K::Cage).path({2, 1, 3}).path({4, 1}).path({2, 5, 3}).path({5, 4}).done());
    for (auto [p, q, r] : {std::array{2, 1, 1}, {2, 2, 1}, {2, 2, 2}, {3, 1, 1}, {3, 2, 1}, {3, 2, 2}, {3, 3, 1},
                           {3, 3, 2}, {3, 3, 3}, {4, 2, 1}, {4, 2, 2}, {4, 3, 1}, {4, 3, 2}, {4, 3, 3}, {4, 4, 1},
                           {4, 4, 2}, {5, 3, 1}, {5, 3, 3}})
        out.push_back(bicycle(p, q, r));
    for (auto& b : out)
        if (b.kind == K::Bridged && b.name.find("[2.2.2]") != std::string::npos) b.kind = K::Cage;
    out.push_back(SkeletonBuilder("adamantane", K::Cage).ring(1, 8).path({1, 9, 5}).path({3, 10, 7}).done());
    out.push_back(SkeletonBuilder("noradamantane", K::Cage).ring(1, 7).path({1, 8, 5}).path({3, 9, 6}).done());
    out.push_back(SkeletonBuilder("cubane", K::Cage).ring(1, 4).ring(5, 8).bond(1, 5).bond(2, 6).bond(3, 7).bond(4, 8).done());
    out.push_back(SkeletonBuilder("prismane", K::Cage).ring(1, 3).ring(4, 6).bond(1, 4).bond(2, 5).bond(3, 6).done());
    out.push_back(SkeletonBuilder("tricyclo[2.2.1.0(2,6)]heptane", K::Cage).ring(1, 6).path({1, 7, 4}).bond(2, 6).done());
    out.push_back(SkeletonBuilder("tricyclo[5.2.1.0(2,6)]decane", K::Bridged)
                      .ring(1, 7).path({7, 8, 9, 1}).path({1, 10, 7}).bond(2, 6).done());
    out.push_back(SkeletonBuilder("tricyclo[6.2.2.0(2,7)]dodecane", K::Cage)
                      .ring(1, 6).path({1, 7, 8, 4}).path({2, 9, 10, 11, 12, 3}).done());
    for (int n : {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}) out.push_back(macrocycle(n));
    for (int n : {2, 3, 4}) out.push_back(paracyclophane(n));
    out.push_back(fullerene());
    return out;
}

void skeletonOf(const Seed& seed, const std::vector<PlaneVector>& at, core::TSimpleMolecule& mol) {
    mol.MoleculeZero();
    for (int a = 1; a <= seed.atoms; ++a) {
        core::TSingleAtom atom{};
        core::TAtomArray::AtomZero(atom);
        atom.RX = at[a].x;
        atom.RY = at[a].y;
        mol.atoms().Append(&atom, 1);
    }
    for (auto [a, b] : seed.bonds) {
        core::TSingleBond bond{};
        core::TBondArray::BondZero(bond);
        bond.AT[0] = static_cast<std::uint16_t>(a);
        bond.AT[1] = static_cast<std::uint16_t>(b);
        mol.bonds().Append(&bond, 1);
    }
    mol.DefineConn();
}

std::vector<std::vector<int>> neighbourLists(const Seed& seed) {
    std::vector<std::vector<int>> out(seed.atoms + 1);
    for (auto [a, b] : seed.bonds) out[a].push_back(b), out[b].push_back(a);
    return out;
}

// Every simple cycle of at most maxLength atoms, each once (smallest atom first, one direction).
std::vector<std::vector<int>> cyclesOf(const Seed& seed, std::size_t maxLength, std::size_t maxCount) {
    const auto next = neighbourLists(seed);
    std::vector<std::vector<int>> cycles;
    std::vector<int> path;
    std::vector<bool> onPath(seed.atoms + 1, false);
    auto walk = [&](auto&& self, int start, int atom) -> void {
        if (cycles.size() >= maxCount) return;
        for (int n : next[atom]) {
            if (n == start && path.size() >= 3 && path[1] < path.back()) cycles.push_back(path);
            if (n <= start || onPath[n] || path.size() >= maxLength) continue;
            onPath[n] = true;
            path.push_back(n);
            self(self, start, n);
            path.pop_back();
            onPath[n] = false;
        }
    };
    for (int start = 1; start <= seed.atoms; ++start) {
        path = {start};
        onPath[start] = true;
        walk(walk, start, start);
        onPath[start] = false;
    }
    return cycles;
}

// The outer ring as a regular polygon of unit sides, every other atom at the mean of its neighbours.
std::vector<PlaneVector> barycentricDrawing(const Seed& seed, const std::vector<int>& outer) {
    const auto next = neighbourLists(seed);
    std::vector<PlaneVector> at(seed.atoms + 1);
    std::vector<bool> fixed(seed.atoms + 1, false);
    const double n = static_cast<double>(outer.size());
    const double radius = 0.5 / std::sin(std::numbers::pi / n);
    for (std::size_t i = 0; i < outer.size(); ++i) {
        const double angle = std::numbers::pi / 2 + 2 * std::numbers::pi * static_cast<double>(i) / n;
        at[outer[i]] = {radius * std::cos(angle), -radius * std::sin(angle)};
        fixed[outer[i]] = true;
    }
    for (int sweep = 0; sweep < 5000; ++sweep)
        for (int a = 1; a <= seed.atoms; ++a) {
            if (fixed[a] || next[a].empty()) continue;
            PlaneVector sum;
            for (int b : next[a]) sum = sum + at[b];
            at[a] = sum * (1.0 / static_cast<double>(next[a].size()));
        }
    return at;
}

// Moves the atoms so that their distances follow the bond paths between them (stress majorisation:
// each pair pulled towards its path length, nearer pairs more strongly). Cages come out open and
// rounded instead of crushed into the middle of their outer ring.
std::vector<PlaneVector> stressDrawing(const Seed& seed, std::vector<PlaneVector> at, double bondWeight) {
    const auto next = neighbourLists(seed);
    const int n = seed.atoms;
    std::vector<std::vector<double>> path(n + 1, std::vector<double>(n + 1, 0.0));
    for (int a = 1; a <= n; ++a) {
        std::vector<int> queue{a};
        std::vector<bool> seen(n + 1, false);
        seen[a] = true;
        for (std::size_t head = 0; head < queue.size(); ++head)
            for (int b : next[queue[head]])
                if (!seen[b]) seen[b] = true, path[a][b] = path[a][queue[head]] + 1, queue.push_back(b);
    }
    for (int sweep = 0; sweep < 600; ++sweep)
        for (int a = 1; a <= n; ++a) {
            PlaneVector sum;
            double weights = 0;
            for (int b = 1; b <= n; ++b) {
                if (b == a || path[a][b] == 0) continue;
                const double d = path[a][b];
                const double w = d == 1 ? bondWeight : 1.0 / (d * d);
                PlaneVector away = at[a] - at[b];
                double l = core::length(away);
                if (l < 1e-9) away = {1e-3 * a, 1e-3 * b}, l = core::length(away);
                sum = sum + (at[b] + away * (d / l)) * w;
                weights += w;
            }
            if (weights > 0) at[a] = sum * (1.0 / weights);
        }
    return at;
}

struct Drawing {
    std::string coordinates;
    double measure = 0;
    std::vector<std::string> problems;
    int crossings = 0;
    RedrawTemplateKind kind = RedrawTemplateKind::Bridged;
};

// Crossings are the worst fault of a drawing, then the count of other problems, then the measure.
std::tuple<bool, std::size_t, double> rank(const Drawing& d) {
    return {d.crossings > 0, d.problems.size(), d.measure};
}

// Refines one seed drawing, then checks it; marks as exactly coordinated the atoms a substituent
// could not leave.
Drawing refine(const Seed& seed, const std::vector<PlaneVector>& at, bool fit) {
    core::TSimpleMolecule mol;
    skeletonOf(seed, at, mol);
    if (fit) geometry::CleanTemplateGeometry(mol);
    core::TSimpleMolecule checked;
    checked.MoleculeCopy(&mol);
    checked.DefineConn();
    Drawing out;
    out.problems = tools::templateProblems(checked, seed.kind, seed.rings());
    out.crossings = tools::countTemplateCrossings(checked);
    out.kind = seed.kind;
    out.measure = geometry::TemplateGeometryMeasure(checked);
    core::TListar listed;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const PlaneVector free = geometry::FreeDirection(static_cast<std::int32_t>(a), checked);
        if (mol.atoms().GetNB(a) >= 2 && core::length(free) == 0.0) {
            listed.ReDim(listed.MaxIndex() + 1);
            listed.PutData(listed.MaxIndex(), static_cast<std::uint16_t>(a));
        }
    }
    out.coordinates = mol.GetCoordinatesString(&listed);
    // The table holds four digits a coordinate: the drawing is judged as it reads back.
    const geometry::RedrawTemplateEntry entry{seed.name, seed.kind, seed.rings(), out.coordinates};
    out.problems = tools::templateProblems(entry);
    core::TSimpleMolecule readBack;
    readBack.setCoordinatesString(out.coordinates);
    out.crossings = tools::countTemplateCrossings(readBack);
    return out;
}

// The atoms a drawing marks as exactly coordinated: the letters of its atoms in the string.
std::string exactAtoms(const std::string& coordinates) {
    std::string letters;
    for (std::size_t at = 2; at + 9 <= coordinates.size() && letters.size() < 99; at += 9) {
        if (coordinates[at] != 'A' && coordinates[at] != 'E') break;
        letters += coordinates[at];
    }
    return letters;
}

// The best drawing, then the best passing drawing for each other set of exactly coordinated atoms
// (at most kDrawingsPerSkeleton in all): a skeleton drawn with another ring outside leaves other
// atoms free for substituents, and the layout tries each drawing in turn.
constexpr std::size_t kDrawingsPerSkeleton = 3;

std::vector<Drawing> drawSeed(const Seed& seed) {
    std::vector<std::vector<PlaneVector>> starts;
    if (!seed.placed.empty()) starts.push_back(seed.placed);
    if (seed.kind == RedrawTemplateKind::Fullerene) {
        for (const auto& cycle : cyclesOf(seed, 5, 1)) starts.push_back(barycentricDrawing(seed, cycle));
    } else if (seed.placed.empty()) {
        for (const auto& cycle : cyclesOf(seed, 24, 400)) starts.push_back(barycentricDrawing(seed, cycle));
    }
    const std::size_t barycentric = starts.size();
    for (std::size_t i = 0; i < barycentric; ++i)
        for (double bondWeight : {1.0, 10.0, 100.0}) starts.push_back(stressDrawing(seed, starts[i], bondWeight));
    // Other drawings of a bridged system keep its atoms apart but not its bonds equal: they are
    // checked as cages are.
    Seed other = seed;
    if (other.kind == RedrawTemplateKind::Bridged) other.kind = RedrawTemplateKind::Cage;
    std::vector<Drawing> all;
    for (const auto& start : starts)
        for (bool fit : {true, false}) {
            all.push_back(refine(seed, start, fit && seed.kind != RedrawTemplateKind::Fullerene));
            if (other.kind != seed.kind) all.push_back(refine(other, start, fit));
        }
    std::stable_sort(all.begin(), all.end(), [](const Drawing& a, const Drawing& b) { return rank(a) < rank(b); });
    std::vector<Drawing> chosen;
    std::set<std::string> patterns;
    for (const Drawing& d : all) {
        if (!chosen.empty() && !d.problems.empty()) break;
        if (chosen.empty() && d.kind != seed.kind) continue;
        if (!patterns.insert(exactAtoms(d.coordinates)).second) continue;
        chosen.push_back(d);
        if (chosen.size() == kDrawingsPerSkeleton || seed.kind == RedrawTemplateKind::Macrocycle) break;
    }
    return chosen;
}

std::string kindName(RedrawTemplateKind kind) {
    switch (kind) {
        case RedrawTemplateKind::Bridged: return "Bridged";
        case RedrawTemplateKind::Cage: return "Cage";
        case RedrawTemplateKind::Macrocycle: return "Macrocycle";
        case RedrawTemplateKind::Fullerene: return "Fullerene";
    }
    return "Bridged";
}

int run(int argc, char** argv) {
    if (argc != 2) throw tools::UsageError("one output file expected");
    platform::AtomicFileWriter file(argv[1]);  // an output that cannot be written fails before the work
    std::ostringstream out;
    out << "// Written by tools/make_redraw_templates from its seeds; run it again instead of editing.\n"
           "#include \"geometry/redraw_templates.h\"\n\nnamespace geometry {\n\nnamespace {\n\n"
           "constexpr RedrawTemplateEntry kTemplates[] = {\n";
    int failures = 0;
    for (const Seed& seed : seeds()) {
        const std::vector<Drawing> drawings = drawSeed(seed);
        const Drawing& d = drawings.front();
        for (const auto& p : d.problems) std::cerr << seed.name << ": " << p << '\n';
        if (!d.problems.empty()) {
            ++failures;
            continue;
        }
        for (std::size_t k = 0; k < drawings.size(); ++k)
            out << "    {\"" << seed.name << (k == 0 ? std::string() : ", drawing " + std::to_string(k + 1))
                << "\", RedrawTemplateKind::" << kindName(drawings[k].kind) << ", " << seed.rings() << ",\n     \""
                << drawings[k].coordinates << "\"},\n";
    }
    out << "};\n\n}  // namespace\n\nstd::span<const RedrawTemplateEntry> BuiltInRedrawTemplates() { return kTemplates; }\n\n"
           "}  // namespace geometry\n";
    if (failures > 0) throw platform::EAlgorithmError(std::to_string(failures) + " skeletons have no fit drawing");
    const std::string text = out.str();
    file.stream().writeExact(text.data(), text.size());
    file.commit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return tools::runTool("make-redraw-templates", kUsage, argc, argv, {}, [&] {
        geometry::installModelServices();
        return run(argc, argv);
    });
}
