/*
 * Draws thirteen small molecules from computed coordinates, gives each a name, a reference and a
 * key, and turns them, with two reactions and a term dictionary, into an index file on disk.
 * Drawing collects atoms and bonds, and core::testing::molecule builds the result from them. The
 * structure id ties the parts together: fixtureMolecule switches on it, the row table is read at
 * id - 1, and the reactions refer to it, so moving a structure means changing all three.
 * testFolder supplies an emptied folder that writeSearchFixture can fill.
 */
#include "tests/support/search_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/atomic_file.h"
#include "tests/support/molecule_builder.h"

namespace app::testing {

namespace {

using core::testing::AtomSpec;
using core::testing::BondSpec;

constexpr double kBond = 1.5;

// Atom numbers are 1-based, as bonds expect them, so the atom numbered a lies at atoms[a - 1].
struct Drawing {
    std::vector<AtomSpec> atoms;
    std::vector<BondSpec> bonds;

    std::uint16_t atom(std::string_view symbol, double x, double y) {
        atoms.push_back({symbol, x, y});
        return static_cast<std::uint16_t>(atoms.size());
    }
    void bond(std::uint16_t a, std::uint16_t b, std::uint8_t type = 1) { bonds.push_back({a, b, type}); }
    // A regular ring of n atoms around (cx, cy); doubles: the ring bonds (k, k + 1), 1-based, that
    // are double. Returns the atom numbers.
    std::vector<std::uint16_t> ring(int n, double cx, double cy, std::vector<int> doubles, const char* symbols = "") {
        // The radius that makes neighbouring atoms exactly kBond apart: 1.5 for six atoms, where
        // sin 30° is 0.5, and about 1.96 for eight.
        const double radius = kBond / (2 * std::sin(std::numbers::pi / n));
        std::vector<std::uint16_t> ids;
        for (int k = 0; k < n; ++k) {
            // Atom 1 sits at the top of the ring and the numbers run towards growing angles; in a
            // six-ring atom 2 is at 150° and atom 6 at 30°.
            const double angle = std::numbers::pi / 2 + 2 * std::numbers::pi * k / n;
            // One letter of symbols for each atom; atoms past its end are carbon, so "N" makes
            // atom 1 nitrogen and the others carbon. The view points into symbols, which must
            // outlive the drawing's use; a literal does.
            const std::string_view symbol = k < static_cast<int>(std::strlen(symbols)) && symbols[k] != 'C'
                                                ? std::string_view(symbols + k, 1)
                                                : std::string_view("C");
            ids.push_back(atom(symbol, cx + radius * std::cos(angle), cy + radius * std::sin(angle)));
        }
        for (int k = 1; k <= n; ++k) {
            const bool isDouble = std::find(doubles.begin(), doubles.end(), k) != doubles.end();
            // The remainder closes the ring: with n = 6, k = 6 joins the sixth atom to the first.
            bond(ids[static_cast<std::size_t>(k - 1)], ids[static_cast<std::size_t>(k % n)], isDouble ? 2 : 1);
        }
        return ids;
    }
    // A carbon one bond length further out from the ring centre (cx, cy) than atom a.
    std::uint16_t outward(std::uint16_t a, double cx, double cy, std::string_view symbol = "C") {
        // This reference points into atoms, which the call to atom below may reallocate. The new
        // coordinates are computed before that call, and from must not be read after it. Atom a
        // may not lie on the centre, or length would be 0.
        const AtomSpec& from = atoms[a - 1u];
        const double dx = from.x - cx, dy = from.y - cy, length = std::hypot(dx, dy);
        const std::uint16_t added = atom(symbol, from.x + kBond * dx / length, from.y + kBond * dy / length);
        bond(a, added);
        return added;
    }
    std::unique_ptr<core::TSimpleMolecule> molecule() const { return core::testing::molecule(atoms, bonds); }
};

// Benzene with carbons on the ring positions given (1-based).
std::unique_ptr<core::TSimpleMolecule> substitutedBenzene(std::initializer_list<int> positions) {
    Drawing d;
    // Double bonds 1-2, 3-4 and 5-6 alternate with single ones, which gives one Kekule form.
    const auto ring = d.ring(6, 0, 0, {1, 3, 5});
    for (const int p : positions) d.outward(ring[static_cast<std::size_t>(p - 1)], 0, 0);
    return d.molecule();
}

std::unique_ptr<core::TSimpleMolecule> butene(bool cis) {
    Drawing d;
    const auto c2 = d.atom("C", 0, 0);
    const auto c3 = d.atom("C", kBond, 0);
    d.bond(c2, c3, 2);
    const double h = kBond * std::sqrt(3.0) / 2;
    d.bond(c2, d.atom("C", -kBond / 2, h));
    d.bond(c3, d.atom("C", kBond * 1.5, cis ? h : -h));
    return d.molecule();
}

// Padding the id to two digits keeps the first block at 14 letters and digits for ids 1 to 99, and
// different for each id: id 3 gives FIXTURESTRUC03.
std::string placeholderKey(int id) {
    std::string block = "FIXTURESTRUC" + std::string(id < 10 ? "0" : "") + std::to_string(id);
    return block + "-UHFFFAOYSA-N";
}

}  // namespace

std::unique_ptr<core::TSimpleMolecule> benzeneQuery() { return substitutedBenzene({}); }

// Only an UrbFileError becomes a return value; any other exception passes through to the caller.
std::optional<UrbFileError> benzeneSearchError(TFormulaUkazatel& engine, bool within) {
    auto query = benzeneQuery();
    query->AllAboutCycles();
    try {
        engine.subStructureSearch(*query, within);
    } catch (const UrbFileError& e) {
        return e;
    }
    return std::nullopt;
}

std::unique_ptr<core::TSimpleMolecule> twoAtomQuery(const char* first, const char* second) {
    Drawing d;
    // The language leaves open which argument is evaluated first, so either atom may become number
    // 1. Each keeps its own symbol and position.
    d.bond(d.atom(first, 0, 0), d.atom(second, kBond, 0));
    return d.molecule();
}

std::unique_ptr<core::TSimpleMolecule> fixtureMolecule(int id) {
    switch (id) {
        case 1: return substitutedBenzene({});
        case 2: return substitutedBenzene({1});
        case 3: {
            Drawing d;
            const auto ring = d.ring(6, 0, 0, {1, 3, 5});
            // The inner call puts a carbon at (0, 3). The outer one takes a centre further down
            // the same axis, so the second carbon continues straight up to (0, 4.5).
            d.outward(d.outward(ring[0], 0, 0), 0, -10);
            return d.molecule();
        }
        case 4: return substitutedBenzene({1, 2});
        case 5: return substitutedBenzene({1, 3, 5});
        case 6: {
            Drawing d;
            const auto ring = d.ring(6, 0, 0, {1, 3, 5});
            const auto carbinol = d.outward(ring[0], 0, 0);
            d.bond(carbinol, d.atom("O", d.atoms[carbinol - 1u].x - kBond, d.atoms[carbinol - 1u].y));
            const auto next = d.atom("C", d.atoms[carbinol - 1u].x + kBond, d.atoms[carbinol - 1u].y);
            d.bond(carbinol, next);
            d.bond(next, d.atom("C", d.atoms[next - 1u].x, d.atoms[next - 1u].y + kBond));
            return d.molecule();
        }
        case 7: {
            Drawing d;
            d.ring(8, 0, 0, {1, 5});
            return d.molecule();
        }
        case 8: {
            Drawing d;
            const auto aromatic = d.ring(6, 0, 0, {1, 3, 5});
            // The saturated ring shares the aromatic ring's bond between its atoms 5 and 6; its centre
            // is the mirror of the first centre in that bond.
            const AtomSpec a5 = d.atoms[aromatic[4] - 1u], a6 = d.atoms[aromatic[5] - 1u];
            // The first centre is the origin, so its mirror image is twice the bond's midpoint,
            // which is simply a5 + a6: about (2.6, 0).
            const double ox = a5.x + a6.x, oy = a5.y + a6.y;
            const double from = std::atan2(a6.y - oy, a6.x - ox), towardsA5 = std::atan2(a5.y - oy, a5.x - ox);
            // Go round the long way, away from atom 5. Seen from the new centre atom 6 is at 150°
            // and atom 5 at -150°; the raw difference of -300° wraps to 60°, so the step is -1 and
            // the new atoms fall at 90°, 30°, -30° and -90°. Without the wrap the sign would be
            // wrong.
            const double step = std::remainder(towardsA5 - from, 2 * std::numbers::pi) > 0 ? -1 : 1;
            std::uint16_t previous = aromatic[5];
            for (int k = 1; k <= 4; ++k) {
                const double angle = from + step * k * std::numbers::pi / 3;
                const std::uint16_t next = d.atom("C", ox + kBond * std::cos(angle), oy + kBond * std::sin(angle));
                d.bond(previous, next);
                previous = next;
            }
            d.bond(previous, aromatic[4]);
            return d.molecule();
        }
        case 9: return butene(true);
        case 10: return butene(false);
        case 11: {
            Drawing d;
            d.ring(6, 0, 0, {1, 3, 5}, "N");
            return d.molecule();
        }
        case 12: {
            Drawing d;
            const auto c1 = d.atom("C", 0, 0);
            const auto c2 = d.atom("C", kBond, 0.75);
            d.bond(c1, c2);
            d.bond(c2, d.atom("O", 2 * kBond, 0));
            return d.molecule();
        }
        case 13: {
            Drawing d;
            d.ring(8, 0, 0, {1});
            return d.molecule();
        }
        default: return nullptr;
    }
}

tools::UrbBuildInput searchFixtureInput() {
    const std::string r1 = "Ж. орг. химии 1985, 21, 512|RU-1985-21-512";
    const std::string r2 = "Tetrahedron 1990, 46, 1|T-46-1";
    const std::string r3 = "Изв. АН СССР 1979, 5, 11";
    struct Row {
        const char* name;
        std::string reference;
        std::vector<tools::UrbTermUse> terms;
        std::string key;
    };
    // The order is that of the ids in fixtureMolecule. An empty key is replaced by a placeholder
    // below, so each structure carries one.
    const Row rows[] = {
        {"бензол|Benzene", r1, {{"A", 12, "в газе"}}, "UHOVQNZJYSORNB-UHFFFAOYSA-N"},
        {"Толуол", r1, {{"A", 12, ""}, {"B", 3, ""}}, kTolueneKey},
        {"Этилбензол", r1, {}, ""},
        {"о-Ксилол", r2, {}, ""},
        {"Мезитилен", r2, {{"B", 3, ""}}, ""},
        {"1-Фенилпропанол-1", r2, {}, ""},
        {"Циклооктадиен-1,5", r3, {}, ""},
        {"Тетралин", r3, {{"A", 7, ""}}, ""},
        {"цис-Бутен-2", r3, {}, kCisButeneKey},
        {"ТРАНС-БУТЕН-2", r3, {}, kTransButeneKey},
        {"Пиридин", r1, {{"B", 3, ""}}, ""},
        {"Этанол|спирт", r1, {{"A", 7, ""}}, "LFQSCWFLJHTTHZ-UHFFFAOYSA-N"},
        {"Циклооктен", r3, {}, ""},
    };
    tools::UrbBuildInput input;
    for (int id = 1; id <= 13; ++id) {
        const Row& row = rows[id - 1];
        tools::UrbStructureInput structure;
        structure.molecule = fixtureMolecule(id);
        structure.molecule->SetinChIKey(row.key.empty() ? placeholderKey(id) : row.key);
        structure.name = row.name;
        structure.references = {row.reference};
        structure.terms = row.terms;
        input.structures.push_back(std::move(structure));
    }
    // Benzene and ethanol give ethylbenzene (R1), in two stages with a catalyst and a solvent; in R3
    // cycloocta-1,5-diene is a product without reactants.
    auto alkylation = std::make_unique<TReactionData>();
    alkylation->FComment = "Алкилирование";
    alkylation->FCatalysts.push_back({0, 1, 0, "AlCl3"});
    alkylation->FSolvents.push_back({12, 2, 0, "этанол"});
    alkylation->FTemperature.Add("80", 2);
    // Reactants are positive structure ids and products negative ones.
    input.reactions.push_back({r1, {1, 12, -3}, std::move(alkylation)});
    input.reactions.push_back({r3, {-7}, std::make_unique<TReactionData>()});
    input.dictionary = {{"A", 7, "ЯМР-спектры"}, {"A", 12, "ИК-спектры поглощения"}, {"B", 3, "Синтез"}};
    return input;
}

std::filesystem::path writeSearchFixture(const std::filesystem::path& folder, bool computeIndices) {
    tools::UrbBuildInput input = searchFixtureInput();
    tools::UrbBuildOptions options;
    options.computeIndices = computeIndices;
    options.computeKeys = false;  // the keys a chemist gave, whatever InChI library is at hand
    const std::vector<std::byte> bytes = tools::buildUrb(input, options);
    const auto file = folder / "fixture.urb";
    platform::writeFileAtomically(file, bytes);
    tools::writeTermDictionaries(folder, input.dictionary);
    return file;
}

// Works only while a test is running, as the name comes from the current test. Calling it again in
// the same test with the same suffix deletes what the first call's folder held, so two folders
// need two suffixes.
std::filesystem::path testFolder(const std::string& suffix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix;
    // Parameterised tests have slashes in their names, which would otherwise make nested folders:
    // Sizes/Index.Opens/0 becomes Sizes_Index.Opens_0.
    for (char& c : name)
        if (c == '/') c = '_';
    const auto folder = std::filesystem::path(TEST_OUTPUT_FOLDER) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace app::testing
