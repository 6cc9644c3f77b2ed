/*
 * Checks how a TSimpleMolecule stores, compares and requests its InChI identifiers. The storage
 * and comparison tests call the molecule's setters and getters directly. The request tests first
 * install a fake binding, or none, through InChIBindingScope and then call calculateInChIKey or
 * calculateInChI. The key is state held by the molecule: a key request that succeeds overwrites
 * it, while an InChI request or a failed request leaves it as it was.
 */
#include "core/molecule.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/inchi_requests.h"
#include "core/string_list.h"
#include "platform/errors.h"
#include "tests/support/inchi_binding_scope.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::InChIBindingScope;

// 14 letters, a hyphen, 10 letters, a hyphen and one letter make the 27 characters the setter
// demands. Tests below cut or replace it at fixed offsets, so another key must keep this layout.
constexpr std::string_view kEthanolKey = "LFQSCWFLJHTTHZ-UHFFFAOYSA-N";
constexpr std::string_view kMissingLibrary = "32-bit library libinchi.dll was not found!";

// Stands in for the library binding; records what the molecule asked for.
class FakeInChIBinding : public InChIBinding {
public:
    bool loads = true;
    std::string key = std::string(kEthanolKey);
    std::string inchi = "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3";
    // This and the flag below start at values the molecule is not expected to pass, so the checks
    // for 400 and false can succeed only after a real call.
    std::int32_t askedLimit = -1;
    bool askedNonStandard = true;

    bool LoadInChILibrary() override { return loads; }
    std::string InChIOfMolecule(const TSimpleMolecule&, std::int32_t atomLimit, bool nonStandard) override {
        askedLimit = atomLimit;
        askedNonStandard = nonStandard;
        return inchi;
    }
    std::string InChIKeyOfMolecule(TSimpleMolecule&, std::int32_t atomLimit, bool nonStandard) override {
        askedLimit = atomLimit;
        askedNonStandard = nonStandard;
        return key;
    }
};

// Requires an EInOutError with exactly this text. ADD_FAILURE does not stop the test when nothing
// is thrown, and an exception of another type leaves the function and fails the test.
void expectMissingLibrary(const std::function<void()>& request) {
    try {
        request();
        ADD_FAILURE() << "no error";
    } catch (const platform::EInOutError& e) {
        EXPECT_EQ(std::string_view(e.what()), kMissingLibrary);
    }
}

TEST(MoleculeIdentifiers, InChIKeyTakesExactly27CharactersOrNothing) {
    TSimpleMolecule mol;
    EXPECT_EQ(mol.GetinChIKey(), "");
    mol.SetinChIKey(kEthanolKey);
    EXPECT_EQ(mol.GetinChIKey(), kEthanolKey);
    mol.SetinChIKey("");
    EXPECT_EQ(mol.GetinChIKey(), "");

    // One length on each side of the limit: 26 and 28 characters.
    for (std::string_view wrong : {kEthanolKey.substr(0, 26), std::string_view("LFQSCWFLJHTTHZ-UHFFFAOYSA-NX")}) {
        // A valid key is stored again before each attempt; otherwise the empty key checked at the
        // end of the loop would not prove that the rejected call cleared it.
        mol.SetinChIKey(kEthanolKey);
        try {
            mol.SetinChIKey(wrong);
            ADD_FAILURE() << "accepted " << wrong;
        } catch (const platform::EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "String " + std::string(wrong) + " is not InChI key!");
        }
        EXPECT_EQ(mol.GetinChIKey(), "");
    }
}

TEST(MoleculeIdentifiers, FragmentKeysKeepOnlyWholeKeysInOrder) {
    TSimpleMolecule mol;
    EXPECT_EQ(mol.nFrag(), 0);
    EXPECT_EQ(mol.getFragCode(0), "");

    const std::string second = "XLYOFNOQVPJJNP-UHFFFAOYSA-N";
    TStringList keys;
    keys.Add(std::string(kEthanolKey));
    keys.Add("LFQSCWFLJHTTHZ");
    keys.Add(second);
    mol.setFragments(&keys);
    ASSERT_EQ(mol.nFrag(), 2);
    EXPECT_EQ(mol.getFragCode(0), kEthanolKey);
    EXPECT_EQ(mol.getFragCode(1), second);
    // Fragment indexes start at 0, and an index on either side of the range gives an empty string
    // instead of an error.
    EXPECT_EQ(mol.getFragCode(2), "");
    EXPECT_EQ(mol.getFragCode(-1), "");
    ASSERT_EQ(keys.Count(), 2);  // the caller's list lost the short string
    EXPECT_EQ(keys.Strings(1), second);

    mol.setFragments(nullptr);
    EXPECT_EQ(mol.nFrag(), 0);
    EXPECT_EQ(mol.getFragCode(0), "");
}

TEST(MoleculeIdentifiers, IdenticalKeysCompareConnectivityOrEverything) {
    const std::string stored(kEthanolKey);
    // The first 15 characters keep the 14 letters and their hyphen, and 12 new ones follow, so the
    // result is still 27 long and differs only from the second group on.
    const std::string otherStereo = stored.substr(0, 15) + "ZZZZZZZZZZ-N";
    struct Case {
        const char* name;
        std::string storedKey;
        std::string asked;
        bool stereo;
        bool expected;
    };
    // Two empty keys count as identical, but an empty key never matches a stored one. The
    // 20-character key agrees with the stored one as far as it goes and must still fail once
    // stereo is compared.
    const Case cases[] = {
        {"same key", stored, stored, true, true},
        {"differs after 14, without stereo", stored, otherStereo, false, true},
        {"differs after 14, with stereo", stored, otherStereo, true, false},
        {"differs in the skeleton", stored, "A" + stored.substr(1), false, false},
        {"both empty", "", "", false, true},
        {"empty against a key", stored, "", false, false},
        {"a key against none", "", stored, false, false},
        {"shorter than compared", stored, stored.substr(0, 20), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimpleMolecule mol;
        mol.SetinChIKey(c.storedKey);
        EXPECT_EQ(mol.isInChIIdentical(c.asked, c.stereo), c.expected);
    }
}

TEST(MoleculeIdentifiers, RequestsWithoutTheLibraryFailAndChangeNothing) {
    auto mol = testing::chain(2);
    mol->SetinChIKey(kEthanolKey);
    {
        // No binding at all and a binding whose library does not load must give the same error.
        InChIBindingScope none(nullptr);
        expectMissingLibrary([&] { mol->calculateInChIKey(); });
        expectMissingLibrary([&] { mol->calculateInChI(); });
    }
    // The fake is declared before the scope that points to it, so it is destroyed after the scope
    // has ended.
    FakeInChIBinding unloadable;
    unloadable.loads = false;
    InChIBindingScope scope(&unloadable);
    expectMissingLibrary([&] { mol->calculateInChIKey(); });
    expectMissingLibrary([&] { mol->calculateInChI(); });
    EXPECT_EQ(mol->GetinChIKey(), kEthanolKey);
}

TEST(MoleculeIdentifiers, RequestsGoThroughTheBinding) {
    FakeInChIBinding binding;
    InChIBindingScope scope(&binding);
    auto mol = testing::molecule({{"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}});

    EXPECT_EQ(mol->calculateInChIKey(), kEthanolKey);
    EXPECT_EQ(mol->GetinChIKey(), kEthanolKey);
    EXPECT_EQ(binding.askedLimit, 400);
    EXPECT_FALSE(binding.askedNonStandard);

    // Emptied first, so that an InChI request that also stored a key would show.
    mol->SetinChIKey("");
    EXPECT_EQ(mol->calculateInChI(), binding.inchi);
    EXPECT_EQ(mol->GetinChIKey(), "");

    // A binding that yields no key clears the stored one.
    mol->SetinChIKey(kEthanolKey);
    binding.key.clear();
    EXPECT_EQ(mol->calculateInChIKey(), "");
    EXPECT_EQ(mol->GetinChIKey(), "");
}

}  // namespace
}  // namespace core
