#include "tools/redraw_template_check.h"

#include <cmath>
#include <numbers>

#include "core/plane_vector.h"
#include "platform/errors.h"

namespace tools {

namespace {

using core::PlaneVector;

bool segmentsCross(PlaneVector p1, PlaneVector p2, PlaneVector q1, PlaneVector q2) {
    const PlaneVector r = p2 - p1, s = q2 - q1;
    const double denominator = core::cross(r, s);
    if (std::fabs(denominator) < 1e-12) return false;
    const double t = core::cross(q1 - p1, s) / denominator;
    const double u = core::cross(q1 - p1, r) / denominator;
    constexpr double kEdge = 1e-6;
    return t > kEdge && t < 1 - kEdge && u > kEdge && u < 1 - kEdge;
}

// A bridged system or a macrocycle is drawn with its bonds within a tenth of the mean, inner bridges
// included.
constexpr double kLengthTolerance = 0.10;
// A cage has no drawing without crossings whose bonds are all equal (a cube drawn as a square in a
// square cannot give its inner square, outer square and spokes one length), and neither has a
// bicycle whose short bridges must all stay outside (bicyclo[3.1.1] with both one-atom bridges
// substituted keeps its three-atom bridge inside a four-membered ring, at about 0.56 of the mean):
// their bonds keep within kCageBondShortest to kCageBondLongest of the mean. The fullerene's drawing ranges wider still, from
// the pentagon in the middle to the one around everything.
constexpr double kFullereneShortest = 0.5, kFullereneLongest = 4.5;
// A drawing in perspective crosses no more bonds than the cube's (two).
constexpr int kPerspectiveCrossings = 2;
// No two atoms that are not bonded closer than half a bond, in any kind.
constexpr double kNearest = 0.5;
// An atom between two bonds drawn on one line reads as a carbon label in the picture, not a corner.
constexpr double kStraightDegrees = 8;

bool allowedLength(double length, geometry::layout::RedrawTemplateKind kind) {
    switch (kind) {
        case geometry::layout::RedrawTemplateKind::Bridged:
        case geometry::layout::RedrawTemplateKind::Macrocycle: return std::fabs(length - 1.0) <= kLengthTolerance;
        case geometry::layout::RedrawTemplateKind::Cage:
        case geometry::layout::RedrawTemplateKind::Perspective:
            return length >= geometry::layout::kCageBondShortest && length <= geometry::layout::kCageBondLongest;
        case geometry::layout::RedrawTemplateKind::Fullerene: return length >= kFullereneShortest && length <= kFullereneLongest;
    }
    return false;
}

}  // namespace

int countTemplateCrossings(const core::TSimpleMolecule& skeleton) {
    const auto& bonds = skeleton.bonds();
    const auto& atoms = skeleton.atoms();
    int count = 0;
    for (std::uint32_t i = 1; i <= skeleton.nBonds(); ++i)
        for (std::uint32_t j = i + 1; j <= skeleton.nBonds(); ++j) {
            const auto a1 = bonds.GetAtomNumber(i, 1), a2 = bonds.GetAtomNumber(i, 2);
            const auto b1 = bonds.GetAtomNumber(j, 1), b2 = bonds.GetAtomNumber(j, 2);
            if (a1 == b1 || a1 == b2 || a2 == b1 || a2 == b2) continue;
            if (segmentsCross(core::atomPosition(atoms, a1), core::atomPosition(atoms, a2), core::atomPosition(atoms, b1),
                              core::atomPosition(atoms, b2)))
                ++count;
        }
    return count;
}

std::vector<std::string> templateProblems(core::TSimpleMolecule& skeleton, geometry::layout::RedrawTemplateKind kind,
                                          int ringCount) {
    std::vector<std::string> problems;
    if (skeleton.nBonds() == 0) return {"no bonds"};
    double mean = 0;
    for (std::uint32_t b = 1; b <= skeleton.nBonds(); ++b) mean += skeleton.BondLength(b);
    mean /= skeleton.nBonds();
    for (std::uint32_t a = 1; a <= skeleton.nAtoms(); ++a)
        core::placeAtom(skeleton.atoms(), a, core::atomPosition(skeleton.atoms(), a) * (1.0 / mean));
    const int crossings = countTemplateCrossings(skeleton);
    if (crossings > 0 && kind != geometry::layout::RedrawTemplateKind::Perspective)
        problems.push_back(std::to_string(crossings) + " crossings");
    if (crossings > kPerspectiveCrossings) problems.push_back(std::to_string(crossings) + " crossings in perspective");
    for (std::uint32_t b = 1; b <= skeleton.nBonds(); ++b)
        if (!allowedLength(skeleton.BondLength(b), kind))
            problems.push_back("bond " + std::to_string(b) + " has length " + std::to_string(skeleton.BondLength(b)));
    for (std::uint32_t a = 1; a <= skeleton.nAtoms(); ++a)
        for (std::uint32_t c = a + 1; c <= skeleton.nAtoms(); ++c)
            if (skeleton.bondNumber(static_cast<std::int32_t>(a), static_cast<std::int32_t>(c)) < 0 &&
                skeleton.interatomicDistance(a, c) < kNearest)
                problems.push_back("atoms " + std::to_string(a) + " and " + std::to_string(c) + " are too close");
    const int rings = static_cast<int>(skeleton.nBonds()) - static_cast<int>(skeleton.nAtoms()) + 1;
    if (rings != ringCount) problems.push_back(std::to_string(rings) + " rings instead of " + std::to_string(ringCount));
    return problems;
}

std::vector<std::uint32_t> straightAtoms(const core::TSimpleMolecule& skeleton) {
    return straightAtoms(skeleton, kStraightDegrees);
}

std::vector<std::uint32_t> straightAtoms(const core::TSimpleMolecule& skeleton, double degrees) {
    std::vector<std::vector<std::uint32_t>> next(skeleton.nAtoms() + 1);
    for (std::uint32_t b = 1; b <= skeleton.nBonds(); ++b) {
        const auto a1 = skeleton.bonds().GetAtomNumber(b, 1), a2 = skeleton.bonds().GetAtomNumber(b, 2);
        next[a1].push_back(a2), next[a2].push_back(a1);
    }
    const double limit = std::cos(degrees * std::numbers::pi / 180);
    std::vector<std::uint32_t> straight;
    for (std::uint32_t a = 1; a <= skeleton.nAtoms(); ++a) {
        if (next[a].size() != 2) continue;
        const PlaneVector at = core::atomPosition(skeleton.atoms(), a);
        const PlaneVector u = core::atomPosition(skeleton.atoms(), next[a][0]) - at;
        const PlaneVector v = core::atomPosition(skeleton.atoms(), next[a][1]) - at;
        const double lengths = core::length(u) * core::length(v);
        if (lengths > 0 && -core::dot(u, v) / lengths >= limit) straight.push_back(a);
    }
    return straight;
}

std::vector<std::string> templateProblems(const geometry::layout::RedrawTemplateEntry& entry) {
    core::TSimpleMolecule skeleton;
    try {
        skeleton.setCoordinatesString(entry.coordinates);
    } catch (const platform::Exception& error) {
        return {std::string("does not parse: ") + error.what()};
    }
    skeleton.DefineConn();
    if (!skeleton.MoleculeIsSingleFragment()) return {"falls apart"};
    std::vector<std::string> problems = templateProblems(skeleton, entry.kind, entry.ringCount);
    for (std::uint32_t a : straightAtoms(skeleton))
        problems.push_back("atom " + std::to_string(a) + " is drawn straight between its two bonds");
    return problems;
}

}  // namespace tools
