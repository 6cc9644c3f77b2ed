// make-redraw-templates OUTPUT.cpp: authors the table of built-in ring-system templates. Each skeleton
// is given as its bonds (or as the SMILES of a molecule it comes from) and, where a drawing is known to
// work, its hand-placed atoms; otherwise each of its rings in turn is laid out as a regular polygon
// around the rest, which sits at the mean of its neighbours (a drawing without crossings for every
// skeleton that has one with that ring outside). Each drawing is then relaxed towards unit bonds, room
// between atoms and open angles without adding crossings; the best drawings that pass the template
// checks are written, one for each set of atoms they leave room for, and a skeleton without one fails
// the run.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/plane_vector.h"
#include "geometry/layout/template_fitting.h"
#include "geometry/model_services.h"
#include "platform/atomic_file.h"
#include "tools/redraw_template_check.h"
#include "tools/tool_main.h"

namespace {

using core::PlaneVector;
using geometry::layout::RedrawTemplateKind;
using Bond = std::pair<int, int>;

constexpr std::string_view kUsage = "Usage: make-redraw-templates OUTPUT.cpp\n";
constexpr std::size_t kDrawingsPerSkeleton = 3;

struct Seed {
    std::string name;
    RedrawTemplateKind kind;
    int atoms = 0;
    std::vector<Bond> bonds;
    std::vector<PlaneVector> placed;              // hand-placed atoms (1-based, entry 0 unused), or empty
    std::size_t drawings = kDrawingsPerSkeleton;  // at most this many drawings of it
    bool relax = true;                            // false: the hand-placed drawing is final (a projection, an exact figure)
    // Atoms inside the outline take no substituent (a cage in perspective: a bond from a bridgehead
    // at the back would run across the cage; a flatter drawing that leaves it outside is tried next).
    bool outlineOnly = false;
    // Atoms that carry substituents in the compounds the skeleton is known from (morphine's N-methyl,
    // 3-OH and 6-OH) are never marked exactly coordinated: marked, they kept the template from those
    // very compounds, and the layout finds a substituent room even where no ray leaves the atom free.
    std::vector<int> substituted;
    // The hand-placed atoms are one start among those with each ring outside, not the only one, and
    // give the first drawing, as placed, where it passes.
    bool placedFirst = false;
    // Further drawings of the hand-placed atoms, as placed, each with these atoms left free for a
    // bond more (a metal in the middle of a porphyrin, bonded to two or to all four nitrogens).
    std::vector<std::vector<int>> alsoFree;
    // Atoms inside the drawing that the compounds of the skeleton carry substituents on: a further
    // drawing is relaxed from every start with a stand-in bonded to each, held clear of everything, and
    // the best that leaves all of them room is written after the others, these atoms free.
    std::vector<int> roomFor;
    // The drawing with room for them is tried right after the first, before the other drawings, which
    // squeeze a bridge to leave those atoms outside.
    bool roomFirst = false;
    // Further drawings placed by hand, written as placed right after the drawing with room, each with
    // the atoms it leaves free: where two substituents on one atom inside need room that no relaxation
    // with stand-ins gave.
    struct Placed {
        std::vector<PlaneVector> at;  // 1-based, entry 0 unused
        std::vector<int> free;
    };
    std::vector<Placed> alsoPlaced;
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
    SkeletonBuilder s("[" + std::to_string(n) + "." + std::to_string(n) + "]paracyclophane", RedrawTemplateKind::Bridged);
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

// Bicyclo[1.1.1]pentane as a rhombus, the bridgeheads at its top and bottom, the third bridge inside
// bent well off their line: every flat drawing keeps one bridge inside, and a relaxation pulls that
// one back towards the middle, where it would read as a single bond between the bridgeheads.
Seed bicyclopentane() {
    Seed seed = SkeletonBuilder("bicyclo[1.1.1]pentane", RedrawTemplateKind::Cage)
                    .path({2, 1, 3})
                    .path({4, 1})
                    .path({2, 5, 3})
                    .path({5, 4})
                    .done();
    seed.placed = {{}, {0, -0.65}, {-0.8, 0}, {0.8, 0}, {0.24, 0}, {0, 0.65}};
    seed.drawings = 1;
    seed.relax = false;
    return seed;
}

// The cube as chemists draw it: the front face, and the back face behind it up and to the right.
// Every drawing without crossings has one face inside, so one end of each body diagonal has no room
// for a substituent; in this one only the front corner and the back corner nearest the middle are
// inside, and 1,4-disubstituted cubanes fit.
Seed cubeInPerspective() {
    Seed seed = SkeletonBuilder("cubane in perspective", RedrawTemplateKind::Perspective)
                    .ring(1, 4)
                    .ring(5, 8)
                    .bond(1, 5)
                    .bond(2, 6)
                    .bond(3, 7)
                    .bond(4, 8)
                    .done();
    const PlaneVector front[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, behind{0.55, 0.45};
    seed.placed.assign(9, {});
    for (int i = 0; i < 4; ++i) seed.placed[1 + i] = front[i], seed.placed[5 + i] = front[i] + behind;
    seed.drawings = 1;
    return seed;
}

using Point3 = std::array<double, 3>;

// A cage as chemists draw it in perspective: its 3-D shape turned by yaw about the z axis, tilted
// by tilt about the x axis, and seen along the y axis. An atom between two neighbours that the view
// puts on one line (which the drawing would show as a labelled CH2) is bent off it, away from the
// middle, by bend times half their distance, as an artist draws it. One drawing, kept as made.
Seed inPerspective(std::string name, const std::vector<Point3>& points, const std::vector<Bond>& bonds, double yawDegrees,
                   double tiltDegrees, double bend) {
    SkeletonBuilder s(std::move(name), RedrawTemplateKind::Perspective);
    for (auto [a, b] : bonds) s.bond(a, b);
    Seed seed = s.done();
    const double yaw = yawDegrees * std::numbers::pi / 180, tilt = tiltDegrees * std::numbers::pi / 180;
    seed.placed.assign(points.size() + 1, {});
    PlaneVector middle;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto [x0, y0, z0] = points[i];
        const double x = x0 * std::cos(yaw) - y0 * std::sin(yaw), y = x0 * std::sin(yaw) + y0 * std::cos(yaw);
        const double z = y * std::sin(tilt) + z0 * std::cos(tilt);
        seed.placed[i + 1] = {x, z};
        middle = middle + seed.placed[i + 1] * (1.0 / static_cast<double>(points.size()));
    }
    constexpr double kStraight = -0.866;  // cosine of 150 degrees
    const std::vector<PlaneVector> projected = seed.placed;
    std::vector<std::vector<int>> neighbours(seed.atoms + 1);
    for (auto [a, b] : seed.bonds) neighbours[a].push_back(b), neighbours[b].push_back(a);
    for (int a = 1; a <= seed.atoms; ++a) {
        const std::vector<int>& next = neighbours[a];
        if (next.size() != 2) continue;
        const PlaneVector u = projected[next[0]] - projected[a], v = projected[next[1]] - projected[a];
        if (core::dot(core::unit(u), core::unit(v)) > kStraight) continue;
        const PlaneVector line = projected[next[1]] - projected[next[0]];
        PlaneVector across = core::unit(PlaneVector{-line.y, line.x});
        if (core::dot(across, projected[a] - middle) < 0) across = across * -1.0;
        seed.placed[a] = projected[a] + across * (bend * core::length(line) / 2);
    }
    seed.drawings = 1;
    seed.relax = false;
    return seed;
}

// The atoms on the convex outline of a drawing (1-based, entry 0 unused).
std::vector<bool> onOutline(const std::vector<PlaneVector>& at) {
    std::vector<int> order;
    for (int a = 1; a < static_cast<int>(at.size()); ++a) order.push_back(a);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return std::pair{at[a].x, at[a].y} < std::pair{at[b].x, at[b].y};
    });
    std::vector<bool> out(at.size(), false);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int> chain;
        for (int a : order) {
            while (chain.size() >= 2 &&
                   core::cross(at[chain.back()] - at[chain[chain.size() - 2]], at[a] - at[chain[chain.size() - 2]]) <= 1e-9)
                chain.pop_back();
            chain.push_back(a);
        }
        for (int a : chain) out[static_cast<std::size_t>(a)] = true;
        std::reverse(order.begin(), order.end());
    }
    return out;
}

// Triptycene: the bridgeheads 1 and 2 on the z axis, three benzo blades at 120 degrees around it, each
// ring's fused bond parallel to the axis. Seen from above one blade, tilted towards the axis: the
// blades spread as a paddle wheel, the bridgeheads apart, one crossing where a blade passes behind.
Seed triptycene() {
    constexpr double kBlade = 1.375, kBridgehead = 1.3,
                     h = 0.7;  // angstroms: radius of the fused bond, half the axis, half a bond
    std::vector<Point3> points{{0, 0, kBridgehead}, {0, 0, -kBridgehead}};
    std::vector<Bond> bonds;
    const std::pair<double, double> ring[] = {{0, h}, {0, -h}, {1.212, -2 * h}, {2.425, -h}, {2.425, h}, {1.212, 2 * h}};
    for (int blade = 0; blade < 3; ++blade) {
        const double angle = std::numbers::pi / 2 + blade * 2 * std::numbers::pi / 3;
        const int first = static_cast<int>(points.size()) + 1;
        for (auto [out, z] : ring) points.push_back({(kBlade + out) * std::cos(angle), (kBlade + out) * std::sin(angle), z});
        bonds.emplace_back(1, first);
        bonds.emplace_back(2, first + 1);
        for (int k = 0; k < 6; ++k) bonds.emplace_back(first + k, first + (k + 1) % 6);
    }
    return inPerspective("triptycene", points, bonds, 30, 54, 0.2);
}

// Atoms of the diamond lattice bonded at distance the square root of 3.
std::vector<Bond> latticeBonds(const std::vector<Point3>& points) {
    std::vector<Bond> bonds;
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            const auto& p = points[i];
            const auto& q = points[j];
            if (std::fabs(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) - std::sqrt(3.0)) < 1e-9)
                bonds.emplace_back(static_cast<int>(i) + 1, static_cast<int>(j) + 1);
        }
    return bonds;
}

// Adamantane in the diamond lattice: four bridgeheads at alternate corners of a cube, six CH2 at the
// middles of its faces.
const std::vector<Point3> kAdamantane{{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}, {0, 0, 2},
                                      {0, 2, 0}, {2, 0, 0},   {-2, 0, 0},  {0, -2, 0},  {0, 0, -2}};

// Adamantane as textbooks draw it: the chair below, the three bridges up to the top bridgehead, one
// bond passing behind another.
Seed adamantaneInPerspective() {
    Seed seed = inPerspective("adamantane in perspective", kAdamantane, latticeBonds(kAdamantane), 162, 0, 0.2);
    seed.outlineOnly = true;
    return seed;
}

// Diamantane: a second adamantane cage on the chair of the first (opposite the fourth bridgehead),
// seen from the side, the two cages beside each other.
Seed diamantane() {
    std::vector<Point3> points = kAdamantane;
    points.insert(points.end(), {{-1, 1, 3}, {-3, 1, 1}, {-1, 3, 1}, {-2, 2, 2}});
    Seed seed = inPerspective("diamantane", points, latticeBonds(points), 252, 0, 0.2);
    seed.outlineOnly = true;
    return seed;
}

// Porphine and phthalocyanine, flat as chemists draw them: four pyrroles (isoindoles), each a regular
// pentagon with its nitrogen towards the middle (and a regular hexagon fused outside), joined at the
// corners by four one-atom bridges. The pentagons stand as far out as makes each bridge bisect the
// outer angle at its carbons, so every bond is of unit length.
Seed tetrapyrrole(std::string name, bool benzo) {
    SkeletonBuilder s(std::move(name), RedrawTemplateKind::Bridged);
    // Per ring k: N, C-alpha, C-beta, C-beta, C-alpha, then the four benzo atoms; then the bridges.
    const int stride = benzo ? 9 : 5, bridges = 4 * stride + 1;
    for (int k = 0; k < 4; ++k) {
        const int a = stride * k + 1;
        s.ring(a, a + 4);
        if (benzo) s.path({a + 2, a + 5, a + 6, a + 7, a + 8, a + 3});
        s.path({a + 4, bridges + k, stride * ((k + 1) % 4) + 2});
    }
    Seed seed = s.done();
    seed.placed.assign(seed.atoms + 1, {});
    const double rho = 0.5 / std::sin(std::numbers::pi / 5), h = std::numbers::sqrt3 / 2;
    auto turned = [](PlaneVector v, double angle) {
        return PlaneVector{v.x * std::cos(angle) - v.y * std::sin(angle), v.x * std::sin(angle) + v.y * std::cos(angle)};
    };
    auto place = [&](double radius) {
        for (int k = 0; k < 4; ++k) {
            const double angle = k * std::numbers::pi / 2;
            const PlaneVector centre = turned({radius, 0}, angle), out = turned({1, 0}, angle);
            const int a = stride * k + 1;
            int i = 0;
            for (double degrees : {180.0, -108.0, -36.0, 36.0, 108.0})
                seed.placed[a + i++] = centre + turned({rho * std::cos(degrees * std::numbers::pi / 180),
                                                        rho * std::sin(degrees * std::numbers::pi / 180)},
                                                       angle);
            if (!benzo) continue;
            const PlaneVector b1 = seed.placed[a + 2], b2 = seed.placed[a + 3], along = (b2 - b1) * 0.5;
            seed.placed[a + 5] = b1 + out * h - along;
            seed.placed[a + 6] = seed.placed[a + 5] + out * h + along;
            seed.placed[a + 8] = b2 + out * h + along;
            seed.placed[a + 7] = seed.placed[a + 8] + out * h - along;
        }
        for (int k = 0; k < 4; ++k) {
            const PlaneVector from = seed.placed[stride * k + 5], to = seed.placed[stride * ((k + 1) % 4) + 2];
            const PlaneVector middle = (from + to) * 0.5;
            const double half = core::length(to - from) / 2;
            seed.placed[bridges + k] = middle + core::unit(middle) * std::sqrt(std::max(0.0, 1 - half * half));
        }
    };
    // The radius at which the bridge leaves each alpha carbon at equal angles to its two ring bonds.
    double best = 0, kept = 1e9;
    for (int step = 150; step <= 400; ++step) {
        place(step / 100.0);
        const PlaneVector alpha = seed.placed[5], bridge = core::unit(seed.placed[bridges] - alpha);
        const double skew = std::fabs(core::dot(bridge, core::unit(seed.placed[1] - alpha)) -
                                      core::dot(bridge, core::unit(seed.placed[4] - alpha)));
        if (skew < kept) kept = skew, best = step / 100.0;
    }
    place(best);
    seed.drawings = 1;
    seed.relax = false;
    // The nitrogens take a metal in the middle, where it has room; a pyrrole turned round to leave
    // one room outside put its beta carbons into the macrocycle.
    const std::vector<int> nitrogens = {1, stride + 1, 2 * stride + 1, 3 * stride + 1};
    if (benzo) seed.substituted = nitrogens;
    else seed.alsoFree = {{nitrogens[0], nitrogens[2]}, nitrogens};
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

// The ring skeleton of a SMILES text: every atom (bracketed, organic or aromatic) becomes a skeleton
// atom, bond orders and charges are dropped, and atoms outside rings are pruned away, so that a
// seed can be written as the molecule it comes from.
Seed fromSmiles(std::string name, RedrawTemplateKind kind, std::string_view smiles) {
    std::vector<Bond> bonds;
    int atoms = 0, previous = 0;
    std::vector<int> branches;
    std::map<int, int> open;
    for (std::size_t i = 0; i < smiles.size(); ++i) {
        const char c = smiles[i];
        int closure = -1;
        if (c == '(') branches.push_back(previous);
        else if (c == ')') previous = branches.back(), branches.pop_back();
        else if (c == '%') closure = std::stoi(std::string(smiles.substr(i + 1, 2))), i += 2;
        else if (std::isdigit(static_cast<unsigned char>(c))) closure = c - '0';
        else if (std::isalpha(static_cast<unsigned char>(c)) || c == '[') {
            if (c == '[') i = smiles.find(']', i);
            else if ((c == 'C' && i + 1 < smiles.size() && smiles[i + 1] == 'l') ||
                     (c == 'B' && i + 1 < smiles.size() && smiles[i + 1] == 'r'))
                ++i;
            ++atoms;
            if (previous != 0) bonds.emplace_back(previous, atoms);
            previous = atoms;
        }
        if (closure >= 0) {
            if (const auto it = open.find(closure); it != open.end()) bonds.emplace_back(it->second, previous), open.erase(it);
            else open[closure] = previous;
        }
    }
    // Prune chain atoms: those left with one neighbour, until none is.
    std::vector<int> degree(atoms + 1, 0);
    for (auto [x, y] : bonds) ++degree[x], ++degree[y];
    for (bool pruned = true; pruned;) {
        pruned = false;
        for (std::size_t k = 0; k < bonds.size(); ++k) {
            auto [x, y] = bonds[k];
            if (degree[x] > 1 && degree[y] > 1) continue;
            --degree[x], --degree[y];
            bonds.erase(bonds.begin() + static_cast<std::ptrdiff_t>(k));
            pruned = true;
            break;
        }
    }
    std::vector<int> number(atoms + 1, 0);
    int kept = 0;
    for (int x = 1; x <= atoms; ++x)
        if (degree[x] > 0) number[x] = ++kept;
    SkeletonBuilder skeleton(std::move(name), kind);
    for (auto [x, y] : bonds) skeleton.bond(number[x], number[y]);
    return skeleton.done();
}

using SkeletonList = std::pair<const char*, const char*>;  // a name and the SMILES of a compound of it

// Bicyclic systems, the cage of five atoms that the table has always started with first.
std::vector<Seed> bicycles() {
    std::vector<Seed> out;
    out.push_back(bicyclopentane());
    for (auto [p, q, r] :
         {std::array{2, 1, 1}, {2, 2, 1}, {2, 2, 2}, {3, 1, 1}, {3, 2, 1}, {3, 2, 2}, {3, 3, 1}, {3, 3, 2}, {3, 3, 3},
          {4, 1, 1},           {4, 2, 1}, {4, 2, 2}, {4, 3, 1}, {4, 3, 2}, {4, 3, 3}, {4, 4, 1}, {4, 4, 2}, {4, 4, 3},
          {4, 4, 4},           {5, 1, 1}, {5, 2, 1}, {5, 2, 2}, {5, 3, 1}, {5, 3, 2}, {5, 3, 3}, {5, 4, 1}, {5, 4, 2},
          {5, 4, 3},           {5, 5, 1}, {5, 5, 2}, {6, 2, 1}, {6, 3, 1}, {6, 2, 2}, {6, 3, 2}, {6, 4, 1}, {7, 3, 1}})
        out.push_back(bicycle(p, q, r));
    return out;
}

// Polycyclic bridged systems and cages of up to about a dozen atoms.
std::vector<Seed> smallCages() {
    const SkeletonList small[] = {
        {"adamantane", "C1C2CC3CC1CC(C2)C3"},
        {"noradamantane", "C1C2CC3CC1CC3C2"},
        {"homoadamantane", "C1CC2CC3CC1CC(C2)C3"},
        {"protoadamantane", "C1CC2CC3CC1C2CC3"},
        {"twistane", "C1CC2CC3CCC2CC13"},
        {"cubane", "C12C3C4C1C5C2C3C45"},
        {"prismane", "C12C3C1C4C2C34"},
        {"homocubane", "C1C2C3C4C1C5C2C3C45"},
        {"basketane", "C1C2C3C1C4C5C2C3C4C5"},
        {"pentaprismane", "C12C3C4C5C1C6C2C3C4C56"},
        {"hexaprismane", "C12C3C4C5C6C1C7C2C3C4C5C67"},
        {"tricyclo[2.2.1.0(2,6)]heptane", "C1C2CC3C1C3C2"},
        {"quadricyclane", "C1C2C3C2C4C1C34"},
        {"tricyclo[3.3.0.0(3,7)]octane", "C1C2CC3C1CC3C2"},
        {"brendane", "C1CC2C3CC1CC3C2"},
        {"brexane", "C1CC2CC1C3CC2C3"},
        {"triasterane", "C1C2C3CC4C1C4C2C3"},
        {"bullvalene", "C1=CC2C=CC3C1C23"},
        {"tricyclo[5.2.1.0(2,6)]decane", "C1CC2C(C1)C3CCC2C3"},
        {"tricyclo[6.2.1.0(2,7)]undecane", "C1CCC2C(C1)C3CCC2C3"},
        {"tricyclo[6.2.2.0(2,7)]dodecane", "C1CCC2C(C1)C3CCC2CC3"},
        {"tricyclo[5.3.1.1(2,6)]dodecane", "C1CC2CC(C1)C3CCCC2C3"},
        {"cedrane", "C1CC2CC3CCC2(C1)CC3"},
        {"longifolane", "CC1CCCC2CC3CC1C2CC3"},
        {"scopine", "CN1C2CC(O)CC1C3OC23"},
        {"cytisine", "O=C1C=CC=C2N1CC3CNCC2C3"},
        {"tricyclo[3.2.1.0(2,4)]octane", "C1CC2CC1C3CC23"},
        {"tricyclo[3.2.0.0(3,6)]heptane", "C1C2CC3C1CC23"},
        {"bisnoradamantane", "C1C2CC3CC2CC13"},
    };
    std::vector<Seed> out;
    for (const auto& [name, smiles] : small) {
        // Tried before the flat drawing, which can keep neither its bonds even nor every CH2 bent.
        if (std::string_view(name) == "adamantane") out.push_back(adamantaneInPerspective());
        out.push_back(fromSmiles(name, RedrawTemplateKind::Bridged, smiles));
    }
    out.push_back(cubeInPerspective());
    return out;
}

// Larger bridged systems, from the 15-atom tetracycle of 9,10-methanoanthracene on, with the
// skeletons built by hand beside the one of the list they belong with.
std::vector<Seed> largeSkeletons() {
    const SkeletonList large[] = {
        {"9,10-methanoanthracene", "C1C2C3=CC=CC=C3C1C4=CC=CC=C24"},
        {"9,10-ethanoanthracene", "C1CC2C3=CC=CC=C3C1C4=CC=CC=C24"},
        {"tetracyclo[6.2.1.1(3,6).0(2,7)]dodecane", "C1CC2CC1C3C4CCC(C4)C23"},
        {"dizocilpine", "CC12C3=CC=CC=C3CC(N1)C4=CC=CC=C24"},
        {"varenicline", "C1C2CNCC1C3=CC4=NC=CN=C4C=C23"},
        {"taxane", "C1CCC2CC3CCCC(C1)C3CCC2"},
        {"gibbane", "C1CCC2C(C1)CC3C2CCC4CC3C4"},
        {"artemisinin", "CC1CCC2C(C(=O)OC3C24C1CCC(O3)(OO4)C)C"},
        {"sparteine", "C1CCN2CC3CC(C2C1)CN4C3CCCC4"},
        {"morphinan", "C1CCC23CCNC(C2C1)CC4=CC=CC=C34"},
        {"hasubanan", "C1CCC23CCNC2(C1)CCC4=CC=CC=C34"},
        {"galanthamine", "CN1CCC23C=CC(O)CC2OC4=C(OC)C=CC(=C34)C1"},
        {"kaurane", "C1CCC2C(C1)CCC3C2CCC4CC3CC4"},
        {"atisane", "C1CCC2C(C1)CCC34C2CCC(C3)CC4"},
        {"4,5-epoxymorphinan", "CN1CCC23C4C1CC5=C2C(=C(C=C5)O)OC3C(C=C4)O"},
        {"6,14-ethanomorphinan", "CC(C)(C)C(C)(O)C1CC23CCC1(OC)C4OC5=C(O)C=CC6=C5C34CCN(C)C2C6"},
        {"triamantane", "C1C2CC3C4C1C5C6C4CC7CC6CC(C7)C5C3C2"},
        {"ibogamine", "CCC1CC2CC3C1N(C2)CCC4=C3NC5=CC=CC=C45"},
        {"strychnine", "O=C7N2c1ccccc1C64C2C3C(OCC=C5C3CC6N(CC4)C5)C7"},
        {"[2.2]metacyclophane", "C1CC2=CC(=CC=C2)CCC3=CC1=CC=C3"},
        {"porphine", "C1=CC2=CC3=CC=C(N3)C=C4C=CC(=N4)C=C5C=CC(=N5)C=C1N2"},
        {"corrin", "C1CC2=NC1=CC3=NC(CC3)=CC4=NC(CC4)=CC5=NC2CC5"},
        {"dibenzo-18-crown-6", "C1COc2ccccc2OCCOCCOc3ccccc3OCCO1"},
        {"calix[4]arene", "C1C2=CC=CC(=C2)CC3=CC=CC(=C3)CC4=CC=CC(=C4)CC5=CC=CC1=C5"},
        {"cryptand[2.1.1]", "N12CCOCCOCCN(CCOCC1)CCOCC2"},
        {"cryptand[2.2.1]", "N12CCOCCOCCN(CCOCCOCC1)CCOCC2"},
        {"cryptand[2.2.2]", "N12CCOCCOCCN(CCOCCOCC1)CCOCCOCC2"},
    };
    std::vector<Seed> out;
    for (const auto& [name, smiles] : large) {
        const std::string_view skeleton(name);
        if (skeleton == "triamantane") out.push_back(diamantane());
        // Porphine by hand, its four nitrogens inwards in every drawing: drawn from its rings, two
        // pyrroles came out turned with their beta carbons into the macrocycle.
        out.push_back(skeleton == "porphine" ? tetrapyrrole(name, false) : fromSmiles(name, RedrawTemplateKind::Bridged, smiles));
        if (skeleton == "9,10-ethanoanthracene") out.push_back(triptycene());
        if (skeleton == "porphine") out.push_back(tetrapyrrole("phthalocyanine", true));
    }
    return out;
}

// A drawing placed by hand that is one start among those with each ring outside, and the first
// drawing where it passes.
struct HandDrawing {
    const char* skeleton;
    std::vector<PlaneVector> placed;      // 1-based, entry 0 unused
    std::vector<int> substituted;         // Seed::substituted, where set
    std::optional<std::size_t> drawings;  // Seed::drawings, where set
};

const std::vector<HandDrawing>& handDrawings() {
    static const std::vector<HandDrawing> drawings = {
        // Its SMILES is morphine's: the nitrogen, C3 and C6 carry the methyl and the hydroxyls. The
        // 4,5-epoxymorphinan drawing below without its oxygen, relaxed with stand-ins for an
        // N-substituent and a 3-substituent: the nitrogen (atom 7) keeps room for its substituent,
        // which the drawings made from the rings left none (dextromethorphan took the rule layout,
        // with two crossings).
        {"morphinan",
         {{},
          {1.80, 0.37},
          {1.51, -0.50},
          {0.61, -0.69},
          {0.00, 0.00},
          {-0.63, 0.30},
          {-0.21, 0.86},
          {-0.67, 1.50},
          {-0.63, 2.21},
          {0.31, 1.33},
          {1.19, 1.06},
          {-1.89, 2.00},
          {-2.25, 0.70},
          {-2.91, 0.06},
          {-3.04, -0.85},
          {-2.31, -1.42},
          {-1.45, -1.06},
          {-1.33, -0.15}},
         {7},
         1},
        // The 4,5-epoxymorphinan drawing below with the ethano bridge outside the cyclohexane, where
        // its substituted carbon (atom 1, buprenorphine's and etorphine's C7 group) has room, as have
        // the nitrogen (18), C3 (10) and C6 (6).
        {"6,14-ethanomorphinan",
         {{},
          {0.00, 0.00},
          {-0.32, 0.98},
          {-1.37, 1.13},
          {-1.06, 0.39},
          {-0.91, -0.37},
          {-0.39, -0.99},
          {-1.45, -1.12},
          {-2.26, -1.63},
          {-3.08, -1.15},
          {-3.93, -1.57},
          {-4.68, -1.00},
          {-4.72, -0.06},
          {-4.09, 0.63},
          {-3.11, -0.20},
          {-1.88, -0.17},
          {-2.28, 0.34},
          {-2.08, 1.08},
          {-2.77, 1.44},
          {-2.31, 2.03},
          {-3.60, 1.81}},
         {1, 6, 10, 18},
         1},
        // As textbooks draw morphine: the benzene, the furan ring and the cyclohexene along the bottom,
        // the piperidine inside the enlarged ring above them, and room in that ring for the
        // N-substituent. Every flat drawing keeps the nitrogen inside (the ethylamine bridge can only
        // run inside the ring of C9 to C14, the one face holding both its ends), and the drawings made
        // from the rings left the substituent no room: the methyl crossed a bond. Placed by a
        // relaxation that held stand-ins for the N-methyl, both hydroxyls and a 14-hydroxyl clear of
        // everything.
        {"4,5-epoxymorphinan",
         {{},
          {-0.72, 1.48},
          {-0.23, 0.86},
          {-0.65, 0.28},
          {0.00, 0.00},
          {0.28, 1.34},
          {-0.70, 2.20},
          {-1.96, 1.95},
          {-2.28, 0.63},
          {-1.33, -0.19},
          {-1.27, -1.12},
          {-2.10, -1.54},
          {-2.84, -0.97},
          {-2.91, -0.05},
          {-0.41, -1.49},
          {0.30, -0.88},
          {1.23, -0.85},
          {1.55, 0.03},
          {1.03, 0.79}},
         {1, 11, 16},
         2},
        // Two hexagons beside each other, the one-atom bridge between them bent into the second. Bent
        // into the first (the side the relaxation takes), it is the C2 of a nicotine bound to a metal
        // by both nitrogens bent towards the metal, and three such chelates on one nickel no longer
        // fit round it without stretching their bonds to it.
        {"bicyclo[3.3.1]",
         {{}, {0, -1}, {-1.03, -0.98}, {-1.3, 0}, {-1.03, 0.98}, {0, 1}, {1.03, -0.98}, {1.3, 0}, {1.03, 0.98}, {0.21, 0}},
         {},
         std::nullopt},
    };
    return drawings;
}

// How many drawings a skeleton keeps and which atoms they leave room for, where not the usual.
void setDrawingsAndRoom(Seed& seed) {
    // Hydrocarbon cages that no structure of two large sets of real compounds contains: two drawings
    // each (the third only freed other atoms for substituents) keep the set at its size.
    if (seed.name == "homocubane" || seed.name == "basketane" || seed.name == "tricyclo[3.3.0.0(3,7)]octane" ||
        seed.name == "triasterane")
        seed.drawings = 2;
    // Skeletons whose compounds carry substituents on atoms that every flat drawing keeps inside
    // (chlorendic acid on all seven norbornane atoms, bispidinones on both nitrogens, both bridgeheads
    // and C9, bicyclo[2.2.2]octanes and tropanes on their inner bridge, the cage diols, triols and
    // tetramethyl cages on atoms of two bonds): a drawing with room for each, which the rule layout,
    // taking over where every drawing bound one of them, crossed. The third drawings of eight large
    // bicycles, which no structure of the NCI 5 000, the screening set, the cage set or the 100 000
    // benchmark structures matches, make way for them.
    if (seed.name == "tricyclo[3.2.0.0(3,6)]heptane") seed.roomFor = {1, 3, 6}, seed.drawings = 1;
    if (seed.name == "tricyclo[3.3.0.0(3,7)]octane") seed.roomFor = {1, 3, 6, 8}, seed.drawings = 1;
    if (seed.name == "bicyclo[2.2.1]") seed.roomFor = {1, 2, 3, 4, 5, 6, 7};
    if (seed.name == "bicyclo[3.3.1]") seed.roomFor = {1, 3, 5, 7, 9};
    if (seed.name == "bicyclo[2.2.2]" || seed.name == "bicyclo[3.2.1]") seed.roomFor = {1, 2, 3, 4, 5, 6, 7, 8};
    if (seed.name == "bisnoradamantane") seed.roomFor = {1, 5}, seed.drawings = 1;
    // Both one-atom bridges of a bicyclo[3.1.1] substituted (6,7-dimethyl): the hexagon chemists draw,
    // the inner bridge near its chord and that bridge's substituent inside the hexagon, before the
    // diamond round the three-atom bridge squeezed inside it.
    if (seed.name == "bicyclo[3.1.1]") seed.roomFor = {6, 7}, seed.roomFirst = true;
    // Both one-atom bridges carrying two substituents (6,6,7,7-tetramethyl): the inner bridge deeper in
    // a wider six-ring, so that its pair, spread evenly about the way out as the layout hangs it, lies
    // across the six-ring clear of it, every bond of the drawing within a fifth of the mean.
    if (seed.name == "bicyclo[3.1.1]")
        seed.alsoPlaced = {
            {{{}, {-0.95, 0.44}, {-1.33, -0.97}, {0, -1.56}, {1.33, -0.97}, {0.95, 0.44}, {0, 0.14}, {0, 1.22}}, {6, 7}}};
    for (const char* large : {"bicyclo[5.4.1]", "bicyclo[5.4.2]", "bicyclo[5.4.3]", "bicyclo[6.4.1]", "bicyclo[6.3.1]",
                              "bicyclo[6.3.2]", "bicyclo[5.3.2]", "bicyclo[4.3.2]"})
        if (seed.name == large) seed.drawings = 2;
    for (const HandDrawing& hand : handDrawings()) {
        if (seed.name != hand.skeleton) continue;
        seed.placed = hand.placed;
        seed.placedFirst = true;
        if (!hand.substituted.empty()) seed.substituted = hand.substituted;
        if (hand.drawings) seed.drawings = *hand.drawings;
    }
}

// The skeletons, in the order of the table: bicyclic, then polycyclic bridged systems and cages of up
// to about a dozen atoms; then larger bridged systems, which start with the 15-atom tetracycle of
// 9,10-methanoanthracene; then the macrocycles and the largest skeletons, the fullerene first.
std::vector<Seed> seeds() {
    std::vector<Seed> out = bicycles();
    for (std::vector<Seed> more : {smallCages(), largeSkeletons()})
        out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    for (int n : {2, 3, 4}) out.push_back(paracyclophane(n));
    for (int n : {12, 14, 15, 16, 17, 18, 24}) out.push_back(macrocycle(n));
    out.push_back(fullerene());
    for (Seed& seed : out) setDrawingsAndRoom(seed);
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
    for (auto [a, b] : seed.bonds) mol.appendBond(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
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

// The energy a drawing is relaxed in: bonds of unit length, atoms that are not bonded at least a
// bond apart, atoms clear of the bonds they do not belong to, and the angles at each atom opened up
// towards an even spread of its bonds. Every term is a one-sided or two-sided square, so the
// gradient is plain.
struct Relaxation {
    const Seed& seed;
    std::vector<std::vector<int>> next;
    std::vector<std::vector<bool>> bonded;
    std::vector<std::tuple<int, int, double>> opening;  // pairs i-k-j: i, j, the distance an even spread gives
    // Atoms of two bonds held at least this far (in degrees) off the line of their neighbours, each on
    // the side it stands, or none at 0.
    double bendDegrees = 0;

    explicit Relaxation(const Seed& s, double bend = 0) : seed(s), next(neighbourLists(s)), bendDegrees(bend) {
        bonded.assign(seed.atoms + 1, std::vector<bool>(seed.atoms + 1, false));
        for (auto [a, b] : seed.bonds) bonded[a][b] = bonded[b][a] = true;
        for (int k = 1; k <= seed.atoms; ++k) {
            const auto& around = next[k];
            const double spread =
                around.size() >= 3 ? 2 * std::numbers::pi / static_cast<double>(around.size()) : 2 * std::numbers::pi / 3;
            for (std::size_t i = 0; i < around.size(); ++i)
                for (std::size_t j = i + 1; j < around.size(); ++j)
                    if (!bonded[around[i]][around[j]]) opening.emplace_back(around[i], around[j], 2 * std::sin(spread / 2));
        }
    }

    double energy(const std::vector<PlaneVector>& at, std::vector<PlaneVector>& gradient) const {
        constexpr double kClearance = 1.0, kBondClearance = 0.6, kCrowd = 2.0, kOpening = 0.15;
        gradient.assign(at.size(), {});
        double e = 0;
        auto pull = [&](int a, int b, double d, double target, double weight, bool below) {
            const PlaneVector u = at[a] - at[b];
            const double l = std::max(core::length(u), 1e-9);
            const double excess = l - target;
            if (below && excess >= 0) return;
            e += weight * excess * excess;
            const PlaneVector g = u * (2 * weight * excess / l);
            gradient[a] = gradient[a] + g;
            gradient[b] = gradient[b] - g;
            (void)d;
        };
        for (auto [a, b] : seed.bonds) pull(a, b, 0, 1.0, 1.0, false);
        for (int a = 1; a <= seed.atoms; ++a)
            for (int b = a + 1; b <= seed.atoms; ++b)
                if (!bonded[a][b]) pull(a, b, 0, kClearance, kCrowd, true);
        for (const auto& [i, j, d] : opening) pull(i, j, 0, d, kOpening, true);
        // An atom too near a bond it is not on is pushed off it, the bond's ends the other way.
        for (int a = 1; a <= seed.atoms; ++a)
            for (auto [p, q] : seed.bonds) {
                if (p == a || q == a) continue;
                const PlaneVector s = at[q] - at[p];
                const double ss = core::dot(s, s);
                if (ss < 1e-12) continue;
                const double t = std::clamp(core::dot(at[a] - at[p], s) / ss, 0.0, 1.0);
                const PlaneVector foot = at[p] + s * t;
                const PlaneVector u = at[a] - foot;
                const double l = std::max(core::length(u), 1e-9);
                if (l >= kBondClearance) continue;
                const double excess = l - kBondClearance;
                e += kCrowd * excess * excess;
                const PlaneVector g = u * (2 * kCrowd * excess / l);
                gradient[a] = gradient[a] + g;
                gradient[p] = gradient[p] - g * (1 - t);
                gradient[q] = gradient[q] - g * t;
            }
        if (bendDegrees > 0) e += bendEnergy(at, gradient);
        return e;
    }

    // An atom between two bonds is pushed off the line of its neighbours, out to the height that
    // bends it by bendDegrees, the neighbours the other way: a chemist reads a straight one as a chain.
    double bendEnergy(const std::vector<PlaneVector>& at, std::vector<PlaneVector>& gradient) const {
        constexpr double kBend = 2.0;
        const double slope = std::tan(bendDegrees * std::numbers::pi / 360);
        double e = 0;
        for (int k = 1; k <= seed.atoms; ++k) {
            if (next[k].size() != 2) continue;
            const int i = next[k][0], j = next[k][1];
            const PlaneVector chord = at[j] - at[i];
            const double length = core::length(chord);
            if (length < 1e-9) continue;
            const PlaneVector normal{-chord.y / length, chord.x / length};
            const double height = core::dot(at[k] - at[i], normal);
            const double wanted = slope * length / 2, excess = std::fabs(height) - wanted;
            if (excess >= 0) continue;
            e += kBend * excess * excess;
            const double t = std::clamp(core::dot(at[k] - at[i], chord) / (length * length), 0.0, 1.0);
            const PlaneVector g = normal * (2 * kBend * excess * (height < 0 ? -1.0 : 1.0));
            gradient[k] = gradient[k] + g;
            gradient[i] = gradient[i] - g * (1 - t);
            gradient[j] = gradient[j] - g * t;
        }
        return e;
    }
};

int crossingsOf(const Seed& seed, const std::vector<PlaneVector>& at) {
    core::TSimpleMolecule mol;
    skeletonOf(seed, at, mol);
    return tools::countTemplateCrossings(mol);
}

// Gradient steps on the energy, each at most a tenth of a bond for any atom; a stretch of steps that
// made bonds cross is undone and walked again with shorter steps, so the drawing keeps the
// arrangement of its start.
std::vector<PlaneVector> relaxDrawing(const Seed& seed, std::vector<PlaneVector> at, int steps, double bendDegrees = 0) {
    const Relaxation relaxation(seed, bendDegrees);
    // Start at unit mean bond length.
    double mean = 0;
    for (auto [a, b] : seed.bonds) mean += core::length(at[a] - at[b]);
    mean /= static_cast<double>(seed.bonds.size());
    if (mean > 1e-9)
        for (auto& p : at) p = p * (1.0 / mean);
    // Atoms on one spot (a Tutte drawing can put them there) are set apart a little.
    for (int a = 1; a <= seed.atoms; ++a) at[a] = at[a] + PlaneVector{1e-4 * std::sin(a * 1.7), 1e-4 * std::cos(a * 2.3)};
    const int crossings = crossingsOf(seed, at);
    std::vector<PlaneVector> gradient, kept = at;
    double step = 0.05;
    for (int k = 1; k <= steps; ++k) {
        relaxation.energy(at, gradient);
        double largest = 0;
        for (int a = 1; a <= seed.atoms; ++a) largest = std::max(largest, core::length(gradient[a]));
        if (largest < 1e-7) break;
        const double scale = std::min(step, 0.1 / largest);
        for (int a = 1; a <= seed.atoms; ++a) at[a] = at[a] - gradient[a] * scale;
        if (k % 20 == 0 || k == steps) {
            if (crossingsOf(seed, at) > crossings) {
                at = kept;
                step *= 0.5;
                if (step < 1e-4) break;
            } else {
                kept = at;
            }
        }
    }
    return kept;
}

struct Drawing {
    std::string coordinates;
    double measure = 0;
    std::vector<std::string> problems;
    int crossings = 0;
    RedrawTemplateKind kind = RedrawTemplateKind::Bridged;
    bool byHand = false;  // from the hand-placed start of a seed that wants it first
};

// Crossings are the worst fault of a drawing, then the count of other problems, then whether it was
// placed by hand (first where the seed asks), then the measure.
std::tuple<bool, std::size_t, bool, double> rank(const Drawing& d) {
    return {d.crossings > 0, d.problems.size(), !d.byHand, d.measure};
}

// How far a drawing is from the ideal, in bond lengths: the bond that strays most from the mean, and
// the room the most crowded atom lacks (up to 0.9 bond from any atom it is not bonded to).
double drawingMeasure(const core::TSimpleMolecule& mol) {
    const double mean = mol.AverageBondLength();
    if (!(mean > 0)) return 1e9;
    double stray = 0, nearest = 1e9;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) stray = std::max(stray, std::fabs(mol.BondLength(b) / mean - 1));
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
        for (std::uint32_t c = a + 1; c <= mol.nAtoms(); ++c)
            if (mol.bondNumber(static_cast<std::int32_t>(a), static_cast<std::int32_t>(c)) < 0)
                nearest = std::min(nearest, mol.interatomicDistance(a, c) / mean);
    return stray + std::max(0.0, 0.9 - nearest);
}

// Checks one drawing as it reads back from the table's four digits a coordinate, and marks as exactly
// coordinated the atoms a substituent could not leave.
Drawing judge(const Seed& seed, const std::vector<PlaneVector>& at, RedrawTemplateKind kind) {
    core::TSimpleMolecule mol;
    skeletonOf(seed, at, mol);
    core::TListar listed;
    const std::vector<bool> outline = onOutline(at);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const PlaneVector free = geometry::layout::FreeDirection(static_cast<std::int32_t>(a), mol);
        const bool substituted =
            std::find(seed.substituted.begin(), seed.substituted.end(), static_cast<int>(a)) != seed.substituted.end();
        const bool blocked = core::length(free) == 0.0 || (seed.outlineOnly && !outline[a]);
        if (mol.atoms().GetNB(a) >= 2 && blocked && !substituted) {
            listed.ReDim(listed.MaxIndex() + 1);
            listed.PutData(listed.MaxIndex(), static_cast<std::uint16_t>(a));
        }
    }
    Drawing out;
    out.kind = kind;
    out.coordinates = mol.GetCoordinatesString(&listed);
    const geometry::layout::RedrawTemplateEntry entry{seed.name, kind, seed.rings(), out.coordinates};
    out.problems = tools::templateProblems(entry);
    core::TSimpleMolecule readBack;
    readBack.setCoordinatesString(out.coordinates);
    readBack.DefineConn();
    out.crossings = tools::countTemplateCrossings(readBack);
    out.measure = drawingMeasure(readBack);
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

// The skeleton's automorphisms (at most limit of them), each as the image of every atom (entry 0
// unused): a template is matched in every way the skeleton maps onto itself, so two drawings whose
// exactly coordinated atoms one of these maps onto the other's match the same molecules.
std::vector<std::vector<int>> automorphisms(const Seed& seed, std::size_t limit) {
    const auto next = neighbourLists(seed);
    const int n = seed.atoms;
    std::vector<std::vector<bool>> bonded(n + 1, std::vector<bool>(n + 1, false));
    for (auto [a, b] : seed.bonds) bonded[a][b] = bonded[b][a] = true;
    // Atoms in breadth-first order, so each one after the first has a neighbour placed before it.
    std::vector<int> order{1};
    std::vector<bool> seen(n + 1, false);
    seen[1] = true;
    for (std::size_t head = 0; head < order.size(); ++head)
        for (int b : next[order[head]])
            if (!seen[b]) seen[b] = true, order.push_back(b);
    std::vector<std::vector<int>> found;
    std::vector<int> image(n + 1, 0);
    std::vector<bool> used(n + 1, false);
    auto extend = [&](auto&& self, std::size_t k) -> void {
        if (found.size() >= limit) return;
        if (k == order.size()) {
            found.push_back(image);
            return;
        }
        const int a = order[k];
        for (int c = 1; c <= n; ++c) {
            if (used[c] || next[c].size() != next[a].size()) continue;
            bool fits = true;
            for (std::size_t j = 0; j < k && fits; ++j) fits = bonded[a][order[j]] == bonded[c][image[order[j]]];
            if (!fits) continue;
            image[a] = c, used[c] = true;
            self(self, k + 1);
            used[c] = false;
        }
    };
    if (static_cast<int>(order.size()) == n) extend(extend, 0);
    return found;
}

std::vector<int> exactAtomNumbers(const std::string& coordinates) {
    std::vector<int> atoms;
    const std::string letters = exactAtoms(coordinates);
    for (std::size_t i = 0; i < letters.size(); ++i)
        if (letters[i] == 'E') atoms.push_back(static_cast<int>(i) + 1);
    return atoms;
}

// Whether some automorphism maps every exactly coordinated atom of drawing a onto one of drawing b:
// then b matches no molecule that a does not.
bool coveredBy(const std::vector<int>& a, const std::vector<int>& b, const std::vector<std::vector<int>>& maps) {
    for (const auto& map : maps) {
        bool inside = true;
        for (int atom : a) inside = inside && std::find(b.begin(), b.end(), map[atom]) != b.end();
        if (inside) return true;
    }
    return false;
}

// Whether two atoms of a drawing (at unit mean bond length) all but coincide.
bool degenerate(const Seed& seed, const std::vector<PlaneVector>& at) {
    double mean = 0;
    for (auto [a, b] : seed.bonds) mean += core::length(at[a] - at[b]);
    mean /= static_cast<double>(seed.bonds.size());
    for (int a = 1; a <= seed.atoms; ++a)
        for (int b = a + 1; b <= seed.atoms; ++b)
            if (core::length(at[a] - at[b]) < 0.2 * mean) return true;
    return false;
}

// The drawing with every atom moved by up to a third of a bond, the same way for the same shake.
std::vector<PlaneVector> shaken(std::vector<PlaneVector> at, std::uint32_t shake) {
    std::uint32_t state = 2463534242u * shake;
    auto next = [&] {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        return static_cast<double>(state % 20001) / 10000.0 - 1.0;
    };
    double extent = 0;
    for (const auto& p : at) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    const double reach = extent / 6;
    for (std::size_t a = 1; a < at.size(); ++a) at[a] = at[a] + PlaneVector{next() * reach, next() * reach};
    return at;
}

// The best drawing, then the best passing drawing for each other set of exactly coordinated atoms:
// a skeleton drawn with another ring outside leaves other atoms free for substituents, and the
// layout tries each drawing in turn.
constexpr int kRelaxSteps = 4000;
constexpr int kBendSteps = 2000;
// An atom of two bonds within kClearlyBentDegrees of a line reads as a chain's in the picture even
// where the template check lets it pass; the second relaxation holds such atoms kBendDegrees off it.
constexpr double kBendDegrees = 24, kClearlyBentDegrees = 15;

// An atom of two bonds that the relaxation left on the line of its neighbours, or so near it that the
// picture reads it as a chain's, is bent off it: one that the template check calls straight is first
// pushed to the side that leaves fewer problems (more room where they tie), then the drawing is
// relaxed again holding every such atom kBendDegrees off its line.
std::vector<PlaneVector> bentStraightAtoms(const Seed& seed, std::vector<PlaneVector> at, RedrawTemplateKind kind) {
    core::TSimpleMolecule mol;
    skeletonOf(seed, at, mol);
    if (tools::straightAtoms(mol, kClearlyBentDegrees).empty()) return at;
    const std::vector<std::vector<int>> next = neighbourLists(seed);
    for (std::uint32_t a : tools::straightAtoms(mol)) {
        const PlaneVector u = at[next[a][0]], v = at[next[a][1]];
        const PlaneVector side = core::unit(PlaneVector{u.y - v.y, v.x - u.x}) * (0.22 * core::length(v - u) / 2);
        std::vector<PlaneVector> left = at, right = at;
        left[a] = at[a] + side, right[a] = at[a] - side;
        const Drawing l = judge(seed, left, kind), r = judge(seed, right, kind);
        at = std::pair{l.problems.size(), l.measure} <= std::pair{r.problems.size(), r.measure} ? left : right;
    }
    if (!seed.relax || seed.kind == RedrawTemplateKind::Macrocycle) return at;
    return relaxDrawing(seed, at, kBendSteps, kBendDegrees);
}

// How near a stand-in may come to an atom of the skeleton, in bonds: a substituent drawn nearer reads
// as crowded.
constexpr double kStandInClearance = 0.7;

// The skeleton drawn from start with room for a substituent at each of seed.roomFor: a stand-in atom
// bonded to each, set off away from its neighbours, is relaxed with the skeleton (the same energy
// keeps it a bond out and clear of every atom and bond) and then left out. Empty when the stand-ins
// end up crossing a bond or nearer than kStandInClearance to an atom.
std::vector<PlaneVector> drawingWithRoom(const Seed& seed, std::vector<PlaneVector> start) {
    Seed withStandIns = seed;
    const auto next = neighbourLists(seed);
    double mean = 0;
    for (auto [a, b] : seed.bonds) mean += core::length(start[a] - start[b]);
    mean /= static_cast<double>(seed.bonds.size());
    for (int a : seed.roomFor) {
        PlaneVector middle;
        for (int b : next[a]) middle = middle + start[b] * (1.0 / static_cast<double>(next[a].size()));
        PlaneVector away = start[a] - middle;
        if (core::length(away) < 1e-9) away = {0, 1};
        start.push_back(start[a] + core::unit(away) * (0.5 * mean));
        withStandIns.bonds.emplace_back(a, ++withStandIns.atoms);
    }
    withStandIns.roomFor.clear();
    std::vector<PlaneVector> at = relaxDrawing(withStandIns, start, kRelaxSteps);
    at = relaxDrawing(withStandIns, at, kBendSteps, kBendDegrees);
    if (crossingsOf(withStandIns, at) > 0) return {};
    double relaxedMean = 0;
    for (auto [a, b] : withStandIns.bonds) relaxedMean += core::length(at[a] - at[b]);
    relaxedMean /= static_cast<double>(withStandIns.bonds.size());
    for (int s = seed.atoms + 1; s <= withStandIns.atoms; ++s)
        for (int a = 1; a < s; ++a)
            if (a != withStandIns.bonds[seed.bonds.size() + static_cast<std::size_t>(s - seed.atoms - 1)].first &&
                core::length(at[s] - at[a]) < kStandInClearance * relaxedMean)
                return {};
    at.resize(static_cast<std::size_t>(seed.atoms) + 1);
    return at;
}

std::vector<Drawing> drawSeed(const Seed& seed, std::size_t drawingsWanted) {
    std::vector<std::vector<PlaneVector>> starts;
    if (!seed.placed.empty()) starts.push_back(seed.placed);
    if (seed.kind == RedrawTemplateKind::Fullerene) {
        for (const auto& cycle : cyclesOf(seed, 5, 1)) starts.push_back(barycentricDrawing(seed, cycle));
    } else if (seed.placed.empty() || seed.placedFirst) {
        // Each ring outside in turn: the drawing of Tutte's barycentric method has no crossings
        // wherever the skeleton allows one with that ring outside.
        for (const auto& cycle : cyclesOf(seed, 24, 400)) {
            starts.push_back(barycentricDrawing(seed, cycle));
            // A part held by two atoms only (a benzo ring inside) falls onto one line in Tutte's
            // drawing; shaken starts let the relaxation open it to one side or the other.
            if (!degenerate(seed, starts.back())) continue;
            for (std::uint32_t shake = 1; shake <= 3; ++shake) starts.push_back(shaken(starts.back(), shake));
        }
    }
    std::vector<Drawing> all;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::vector<PlaneVector>& start = starts[k];
        // A drawing placed by hand to go first is kept as placed: relaxed, its bend went straight.
        const bool byHand = k == 0 && seed.placedFirst;
        const std::vector<PlaneVector> relaxed = bentStraightAtoms(
            seed,
            seed.kind == RedrawTemplateKind::Macrocycle || !seed.relax || byHand ? start : relaxDrawing(seed, start, kRelaxSteps),
            seed.kind);
        all.push_back(judge(seed, relaxed, seed.kind));
        all.back().byHand = byHand;
        // A bridged system whose bonds this ring outside cannot keep equal may still be drawn as a cage.
        if (seed.kind == RedrawTemplateKind::Bridged && !all.back().problems.empty()) {
            all.push_back(judge(seed, relaxed, RedrawTemplateKind::Cage));
            all.back().byHand = byHand;
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const Drawing& a, const Drawing& b) { return rank(a) < rank(b); });
    // Identity alone where the skeleton has too many symmetries to list (the fullerene).
    std::vector<std::vector<int>> maps = automorphisms(seed, 2000);
    if (maps.size() >= 2000) maps.resize(1);
    std::vector<Drawing> chosen;
    std::vector<std::vector<int>> exact;
    for (const Drawing& d : all) {
        if (!chosen.empty() && !d.problems.empty()) break;
        const std::vector<int> atoms = exactAtomNumbers(d.coordinates);
        // A drawing that leaves no atom free that a better one binds adds nothing.
        if (std::any_of(exact.begin(), exact.end(), [&](const auto& e) { return coveredBy(e, atoms, maps); })) continue;
        chosen.push_back(d);
        exact.push_back(atoms);
        if (chosen.size() == drawingsWanted) break;
    }
    if (!seed.roomFor.empty()) {
        Seed freer = seed;
        freer.substituted.insert(freer.substituted.end(), seed.roomFor.begin(), seed.roomFor.end());
        std::vector<Drawing> roomy;
        for (const std::vector<PlaneVector>& start : starts) {
            const std::vector<PlaneVector> at = drawingWithRoom(seed, start);
            if (at.empty()) continue;
            roomy.push_back(judge(freer, at, seed.kind));
            if (seed.kind == RedrawTemplateKind::Bridged && !roomy.back().problems.empty())
                roomy.back() = judge(freer, at, RedrawTemplateKind::Cage);
        }
        std::stable_sort(roomy.begin(), roomy.end(), [](const Drawing& a, const Drawing& b) { return rank(a) < rank(b); });
        if (roomy.empty() || !roomy.front().problems.empty())
            std::cerr << seed.name << ": no drawing leaves room for a substituent at every atom asked\n";
        else chosen.insert(seed.roomFirst && !chosen.empty() ? chosen.begin() + 1 : chosen.end(), roomy.front());
    }
    std::size_t placedAt = seed.roomFirst && !chosen.empty() ? std::min<std::size_t>(2, chosen.size()) : chosen.size();
    for (const Seed::Placed& placed : seed.alsoPlaced) {
        Seed freer = seed;
        freer.substituted.insert(freer.substituted.end(), placed.free.begin(), placed.free.end());
        const Drawing d =
            judge(freer, placed.at, seed.kind == RedrawTemplateKind::Bridged ? RedrawTemplateKind::Cage : seed.kind);
        if (!d.problems.empty()) std::cerr << seed.name << ": a drawing placed by hand: " << d.problems.front() << '\n';
        else chosen.insert(chosen.begin() + static_cast<std::ptrdiff_t>(placedAt++), d);
    }
    for (const std::vector<int>& atoms : seed.alsoFree) {
        Seed freer = seed;
        freer.substituted.insert(freer.substituted.end(), atoms.begin(), atoms.end());
        chosen.push_back(judge(freer, seed.placed, seed.kind));
    }
    return chosen;
}

std::string kindName(RedrawTemplateKind kind) {
    switch (kind) {
        case RedrawTemplateKind::Bridged: return "Bridged";
        case RedrawTemplateKind::Cage: return "Cage";
        case RedrawTemplateKind::Macrocycle: return "Macrocycle";
        case RedrawTemplateKind::Fullerene: return "Fullerene";
        case RedrawTemplateKind::Perspective: return "Perspective";
    }
    return "Bridged";
}

int run(int argc, char** argv) {
    if (argc != 2) throw tools::UsageError("one output file expected");
    platform::AtomicFileWriter file(argv[1]);  // an output that cannot be written fails before the work
    std::ostringstream out;
    out << "// Written by tools/make_redraw_templates from its seeds; run it again instead of editing.\n"
           "#include \"geometry/layout/redraw_templates.h\"\n\nnamespace geometry::layout {\n\nnamespace {\n\n"
           "constexpr RedrawTemplateEntry kTemplates[] = {\n";
    int failures = 0;
    for (const Seed& seed : seeds()) {
        const std::vector<Drawing> drawings = drawSeed(seed, seed.drawings);
        const Drawing& d = drawings.front();
        for (const auto& p : d.problems) std::cerr << seed.name << ": " << p << '\n';
        if (!d.problems.empty()) {
            std::cerr << seed.name << ": best drawing " << d.coordinates << '\n';
            ++failures;
            continue;
        }
        for (std::size_t k = 0; k < drawings.size(); ++k)
            out << "    {\"" << seed.name << (k == 0 ? std::string() : ", drawing " + std::to_string(k + 1))
                << "\", RedrawTemplateKind::" << kindName(drawings[k].kind) << ", " << seed.rings() << ",\n     \""
                << drawings[k].coordinates << "\"},\n";
    }
    out << "};\n\n}  // namespace\n\nstd::span<const RedrawTemplateEntry> BuiltInRedrawTemplates() { return kTemplates; }\n\n"
           "}  // namespace geometry::layout\n";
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
