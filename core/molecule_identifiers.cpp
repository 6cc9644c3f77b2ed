/*
 * Keeps the identity data a molecule carries beside its atoms: one InChIKey, the keys of its
 * fragments and a small set of screen words. All keys share one fixed length, so a key is stored
 * whole or not at all, and the fragment keys sit end to end in one string. Calculated identifiers
 * come from the InChI library, which is loaded on demand; calculating a key also stores it, and
 * the identity test reads that stored key.
 */
#include "core/molecule.h"

#include <algorithm>
#include <cassert>

#include "core/inchi_requests.h"
#include "core/string_list.h"
#include "platform/errors.h"

namespace core {

namespace {

// The connectivity block of an InChIKey: what identical skeletons share whatever their stereo.
constexpr std::size_t kConnectivityLength = 14;
constexpr int kScreenWords = 5;

InChIBinding& loadedInChIBinding() {
    InChIBinding* binding = inChIBinding();
    if (binding == nullptr) throw platform::EInOutError(InChIBinding::missingInChILibraryText());
    if (!binding->LoadInChILibrary()) throw platform::EInOutError(binding->missingLibraryMessage());
    return *binding;
}

}  // namespace

std::string TSimpleMolecule::GetinChIKey() const {
    // A first byte of zero means that no key is stored.
    if (fInchiKey[0] == 0) return {};
    return std::string(fInchiKey.data(), fInchiKey.size());
}

void TSimpleMolecule::SetinChIKey(std::string_view value) {
    // Clearing comes first, so a value of the wrong length leaves no old key behind when the
    // exception is thrown.
    fInchiKey.fill(0);
    if (value.empty()) return;
    if (value.size() != kInChIKeyLength)
        throw platform::EConvertError(platform::formatMessage("String %s is not InChI key!", {std::string(value)}));
    std::copy(value.begin(), value.end(), fInchiKey.begin());
}

void TSimpleMolecule::setFragments(TStringList* fragList) {
    fFragments.clear();
    fnFrag = 0;
    if (fragList == nullptr || fragList->Count() == 0) return;
    // Walking backwards keeps the remaining indexes valid while entries are deleted. The deletions
    // are made in the caller's own list.
    for (int i = fragList->Count() - 1; i >= 0; --i)
        if (fragList->Strings(i).size() != kInChIKeyLength) fragList->Delete(i);
    // fnFrag is 16-bit: keys past 65535 cannot be counted and are not kept.
    const int kept = std::min(fragList->Count(), 65535);
    fnFrag = static_cast<std::uint16_t>(kept);
    fFragments.reserve(std::size_t(kept) * kInChIKeyLength);
    for (int i = 0; i < kept; ++i) fFragments += fragList->Strings(i);
}

std::string TSimpleMolecule::getFragCode(std::int32_t index) const {
    if (index < 0 || index >= fnFrag) return {};
    return fFragments.substr(std::size_t(index) * kInChIKeyLength, kInChIKeyLength);
}

std::uint32_t TSimpleMolecule::GetScreens(int Index) const {
    assert(Index >= 1 && Index <= kScreenWords);
    // Builds without asserts answer 0 for an index outside 1 to 5.
    if (Index < 1 || Index > kScreenWords) return 0;
    return FScreens[static_cast<std::size_t>(Index - 1)];
}

void TSimpleMolecule::SetScreens(int Index, std::uint32_t value) {
    assert(Index >= 1 && Index <= kScreenWords);
    if (Index < 1 || Index > kScreenWords) return;
    FScreens[static_cast<std::size_t>(Index - 1)] = value;
}

std::string TSimpleMolecule::calculateInChIKey() {
    InChIBinding& binding = loadedInChIBinding();
    const std::string key = binding.InChIKeyOfMolecule(*this, InChIAtomLimit, false);
    SetinChIKey(key);
    return key;
}

std::string TSimpleMolecule::calculateInChI() const { return loadedInChIBinding().InChIOfMolecule(*this, InChIAtomLimit, false); }

bool TSimpleMolecule::isInChIIdentical(std::string_view inChIK, bool isStereo) const {
    const std::string stored = GetinChIKey();
    // Two missing keys count as identical; a missing key and a present one do not.
    if (inChIK.empty()) return stored.empty();
    if (stored.empty()) return false;
    const std::size_t compared = isStereo ? kInChIKeyLength : kConnectivityLength;
    if (inChIK.size() < compared) return false;
    return inChIK.substr(0, compared) == std::string_view(stored).substr(0, compared);
}

}  // namespace core
