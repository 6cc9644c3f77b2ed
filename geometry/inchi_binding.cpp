#include "geometry/inchi_binding.h"

#include <inchi_api.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>

#include "core/chem_codes.h"
#include "core/inchi_requests.h"
#include "core/molecule_kekule.h"
#include "geometry/search_indices.h"
#include "platform/dynamic_library.h"
#include "platform/errors.h"
#include "platform/program_folder.h"

namespace geometry {

using namespace core::chem;

namespace {

static_assert(sizeof(inchi_Atom) == 120, "the library's atom record is 120 bytes");

using GetInChIFunction = decltype(&::GetINCHI);
using FreeInChIFunction = decltype(&::FreeINCHI);
using InChIKeyFunction = decltype(&::GetINCHIKeyFromINCHI);
using StdInChIKeyFunction = decltype(&::GetStdINCHIKeyFromStdINCHI);
using CheckInChIFunction = decltype(&::CheckINCHI);

const std::vector<std::string> kDefaultLibraryNames = {"libinchi.so.1", "libinchi.so"};

// The library reads its options with "-" in front on this platform ("/" only on Windows).
constexpr const char* kFixedHOptions = "-FixedH -DoNotAddH -ChiralFlagON ";
constexpr const char* kStandardOptions = "-DoNotAddH -ChiralFlagON ";

// The bond stereo value of a double bond drawn "either": its geometry is left open.
constexpr std::uint8_t kEitherDoubleBond = 3;

struct Library {
    std::unique_ptr<platform::DynamicLibrary> module;
    GetInChIFunction getINCHI = nullptr;
    GetInChIFunction getStdINCHI = nullptr;
    FreeInChIFunction freeINCHI = nullptr;
    FreeInChIFunction freeStdINCHI = nullptr;
    InChIKeyFunction getINCHIKeyFromINCHI = nullptr;
    StdInChIKeyFunction getStdINCHIKeyFromStdINCHI = nullptr;
    CheckInChIFunction checkINCHI = nullptr;  // optional: only the validity check needs it
};

// One binding for the program. The library is not reentrant, so its calls are serialised too.
std::mutex libraryMutex;
std::unique_ptr<Library> library;
std::vector<std::string> libraryNames = kDefaultLibraryNames;

std::unique_ptr<Library> bindLibrary(const std::string& file) {
    auto result = std::make_unique<Library>();
    result->module = platform::DynamicLibrary::open(file);
    if (!result->module) return nullptr;
    const platform::DynamicLibrary& m = *result->module;
    result->getINCHI = m.function<GetInChIFunction>("GetINCHI");
    result->getStdINCHI = m.function<GetInChIFunction>("GetStdINCHI");
    result->freeINCHI = m.function<FreeInChIFunction>("FreeINCHI");
    result->freeStdINCHI = m.function<FreeInChIFunction>("FreeStdINCHI");
    result->getINCHIKeyFromINCHI = m.function<InChIKeyFunction>("GetINCHIKeyFromINCHI");
    result->getStdINCHIKeyFromStdINCHI = m.function<StdInChIKeyFunction>("GetStdINCHIKeyFromStdINCHI");
    result->checkINCHI = m.function<CheckInChIFunction>("CheckINCHI");
    // A file of that name that is not the InChI library (or too old a one) would be called through
    // empty addresses: it counts as not found.
    if (!result->getINCHI || !result->getStdINCHI || !result->freeINCHI || !result->freeStdINCHI ||
        !result->getINCHIKeyFromINCHI || !result->getStdINCHIKeyFromStdINCHI)
        return nullptr;
    return result;
}

// libraryMutex held.
bool loadLocked() {
    if (library) return true;
    std::error_code error;
    const std::filesystem::path folder = platform::programFolder();
    for (const std::string& name : libraryNames) {
        const std::filesystem::path copy = folder / name;
        if (std::filesystem::is_regular_file(copy, error))
            if ((library = bindLibrary(copy.string()))) return true;
    }
    for (const std::string& name : libraryNames)
        if ((library = bindLibrary(name))) return true;
    return false;
}

void requireLibrary() {
    if (!LoadInChILibrary()) throw platform::EInChIException("InChI library was not loaded");
}

bool eligibleAtom(const core::TSingleAtom& atom) {
    if ((atom.Special & kAtomListBits) != 0) return false;
    if (atom.NA == kDeuterium || atom.NA == kTritium) return true;
    return atom.NA >= 1 && atom.NA <= kLastElement && !core::TAtomArray::SymbolOfAtom(atom.NA).empty();
}

bool eligibleBond(int type) {
    switch (type) {
        case kSingleBond: case kDoubleBond: case kTripleBond: case kAromaticBond: case kCoordinationBond:
        case kWedgeUp: case kWedgeDown: case kEitherBond:
            return true;
        default:
            return false;
    }
}

std::uint32_t atomsOtherThanHydrogen(const core::TSimpleMolecule& molecule) {
    std::uint32_t count = 0;
    for (std::uint32_t a = 1; a <= molecule.nAtoms(); ++a)
        if (molecule.atoms().GetPeriodicPosition(a) != kHydrogen) ++count;
    return count;
}

// The library's isotopic mass field: the mass number itself. Our IZ is the difference from the
// element's average mass rounded to a whole number (as the molfile readers store it), which is not
// always the nominal mass the library would add a relative value to.
AT_NUM isotopicMass(const core::TSingleAtom& atom) {
    if (atom.IZ == 0 || atom.IZ == kNoIsotope) return 0;
    const long nominal = std::lround(core::TAtomArray::MassOfAtom(atom.NA));
    if (nominal <= 0) return 0;
    return static_cast<AT_NUM>(std::max(1L, nominal + atom.IZ));
}

// The library's radical: a monoradical (our 1) is a doublet, a biradical (our 2) a triplet.
S_CHAR libraryRadical(const core::TSingleAtom& atom) {
    switch (atom.RL & kRadicalBits) {
        case 1: return INCHI_RADICAL_DOUBLET;
        case 2: return INCHI_RADICAL_TRIPLET;
        default: return INCHI_RADICAL_NONE;
    }
}

S_CHAR libraryBondType(int type) {
    switch (type) {
        case kSingleBond: case kWedgeUp: case kWedgeDown: case kEitherBond: return INCHI_BOND_TYPE_SINGLE;
        case kDoubleBond: return INCHI_BOND_TYPE_DOUBLE;
        case kTripleBond: return INCHI_BOND_TYPE_TRIPLE;
        case kAromaticBond: return INCHI_BOND_TYPE_ALTERN;
        default: return INCHI_BOND_TYPE_NONE;
    }
}

// The stereo mark at the bond's first atom; its second atom gets the negated value.
S_CHAR libraryBondStereo(const core::TSingleBond& bond, const std::vector<std::uint8_t>& atEitherBond) {
    switch (bond.TB) {
        case kWedgeUp: return INCHI_BOND_STEREO_SINGLE_1UP;
        case kWedgeDown: return INCHI_BOND_STEREO_SINGLE_1DOWN;
        case kEitherBond: return INCHI_BOND_STEREO_SINGLE_1EITHER;
        case kDoubleBond:
            return bond.BStereo == kEitherDoubleBond || atEitherBond[bond.AT[0]] || atEitherBond[bond.AT[1]]
                       ? INCHI_BOND_STEREO_DOUBLE_EITHER
                       : INCHI_BOND_STEREO_NONE;
        default:
            return INCHI_BOND_STEREO_NONE;
    }
}

// One record per atom, in atom order; empty when an atom would get more neighbours than a record
// holds. The hydrogens the molecule does not hold as atoms go as each atom's implicit count (the
// library's own field): placed as atoms, their coordinates would fix geometries the drawing never
// gave, such as that of an imine's NH. The molecule's bond ends are valid.
std::vector<inchi_Atom> inputRecords(const core::TSimpleMolecule& molecule) {
    const core::TAtomArray& atoms = molecule.atoms();
    const core::TBondArray& bonds = molecule.bonds();
    std::vector<inchi_Atom> records(atoms.NAtoms());
    double length = molecule.AverageBondLength();
    if (length == 0) length = 1.0;
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) {
        const core::TSingleAtom atom = atoms.GetData(a);
        inchi_Atom& record = records[a - 1];
        std::memset(&record, 0, sizeof record);
        record.x = atom.RX * 1.4 / length;
        record.y = atom.RY * -1.4 / length;
        const std::string symbol = core::TAtomArray::SymbolOfAtom(atom.NA);
        std::memcpy(record.elname, symbol.data(), std::min(symbol.size(), sizeof record.elname - 1));
        record.radical = libraryRadical(atom);
        record.charge = atom.NC;
        record.isotopic_mass = isotopicMass(atom);
        record.num_iso_H[0] = static_cast<S_CHAR>(std::clamp(molecule.GetImplicitNH(static_cast<std::int32_t>(a)), 0, 15));
    }
    std::vector<std::uint8_t> atEitherBond(atoms.NAtoms() + 1, 0);
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const core::TSingleBond bond = bonds.GetData(b);
        if (bond.TB == kEitherBond) atEitherBond[bond.AT[0]] = atEitherBond[bond.AT[1]] = 1;
    }
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const core::TSingleBond bond = bonds.GetData(b);
        const S_CHAR type = libraryBondType(bond.TB);
        if (type == INCHI_BOND_TYPE_NONE) continue;
        const S_CHAR stereo = libraryBondStereo(bond, atEitherBond);
        const std::array<std::pair<int, int>, 2> ends = {{{bond.AT[0], bond.AT[1]}, {bond.AT[1], bond.AT[0]}}};
        for (std::size_t e = 0; e < ends.size(); ++e) {
            inchi_Atom& record = records[static_cast<std::size_t>(ends[e].first - 1)];
            if (record.num_bonds >= MAXVAL) return {};
            record.neighbor[record.num_bonds] = static_cast<AT_NUM>(ends[e].second - 1);
            record.bond_type[record.num_bonds] = type;
            record.bond_stereo[record.num_bonds] = static_cast<S_CHAR>(e == 0 ? stereo : -stereo);
            ++record.num_bonds;
        }
    }
    return records;
}

// The copy the library is given: deuterium and tritium as hydrogen isotopes, coordination bonds
// gone, aromatic bonds in a Kekule structure where one fits (the hydrogen counts come from it all
// the same).
std::unique_ptr<core::TSimpleMolecule> libraryCopy(const core::TSimpleMolecule& molecule) {
    auto copy = std::make_unique<core::TSimpleMolecule>();
    copy->MoleculeCopy(&molecule);
    core::TAtomArray& atoms = copy->atoms();
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) {
        const int code = atoms.GetPeriodicPosition(a);
        if (code != kDeuterium && code != kTritium) continue;
        atoms.SetPeriodicPosition(a, kHydrogen);
        atoms.SetIzotopDifference(a, code == kDeuterium ? 1 : 2);
    }
    core::TBondArray& bonds = copy->bonds();
    for (std::uint32_t b = bonds.NBonds(); b >= 1; --b)
        if (bonds.GetBondType(b) == kCoordinationBond) bonds.Delete(b, 1);
    copy->DefineConn();
    if (copy->hasAromatic()) {
        core::TSimpleMolecule kekule;
        kekule.MoleculeCopy(copy.get());
        if (core::AlternateAromaticBonds(kekule) && kekule.nBonds() == copy->nBonds())
            for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) bonds.SetBondType(b, kekule.bonds().GetBondType(b));
        copy->DefineConn();
    }
    return copy;
}

std::string hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

class LibraryInChIBinding : public core::InChIBinding {
public:
    bool LoadInChILibrary() override { return geometry::LoadInChILibrary(); }
    std::string InChIOfMolecule(const core::TSimpleMolecule& molecule, std::int32_t atomLimit,
                                bool nonStandard) override {
        return geometry::InChIOfMolecule(molecule, atomLimit, nonStandard);
    }
    std::string InChIKeyOfMolecule(core::TSimpleMolecule& molecule, std::int32_t atomLimit,
                                   bool nonStandard) override {
        return geometry::InChIKeyOfMolecule(molecule, atomLimit, nonStandard);
    }
    std::string missingLibraryMessage() const override { return missingInChILibraryMessage(); }
};

}  // namespace

bool LoadInChILibrary() {
    std::lock_guard lock(libraryMutex);
    return loadLocked();
}

std::string loadedInChILibrary() {
    std::lock_guard lock(libraryMutex);
    return library ? library->module->name() : std::string();
}

std::string missingInChILibraryMessage() {
    std::lock_guard lock(libraryMutex);
    const std::string name = libraryNames.empty() ? kDefaultLibraryNames.front() : libraryNames.front();
    return platform::formatMessage("%d-bit library %s was not found!", {std::to_string(sizeof(void*) * 8), name});
}

std::string MoleculeToInChI(const core::TSimpleMolecule& molecule, bool fixedH) {
    requireLibrary();
    if (molecule.nAtoms() > kInChILibraryAtomLimit) return {};
    for (std::uint32_t a = 1; a <= molecule.nAtoms(); ++a)
        if (!eligibleAtom(molecule.atoms().GetData(a))) return {};
    for (std::uint32_t b = 1; b <= molecule.nBonds(); ++b)
        if (!eligibleBond(molecule.bonds().GetBondType(b))) return {};

    const auto copy = libraryCopy(molecule);
    std::vector<inchi_Atom> records = inputRecords(*copy);
    if (records.size() != copy->nAtoms()) return {};

    std::string options = fixedH ? kFixedHOptions : kStandardOptions;
    inchi_Input input{};
    input.atom = records.data();
    input.stereo0D = nullptr;
    input.szOptions = options.data();
    input.num_atoms = static_cast<AT_NUM>(records.size());
    input.num_stereo0D = 0;
    inchi_Output output{};
    std::string text;
    {
        std::lock_guard lock(libraryMutex);
        if (!library) throw platform::EInChIException("InChI library was not loaded");
        const int code = fixedH ? library->getINCHI(&input, &output) : library->getStdINCHI(&input, &output);
        if ((code == inchi_Ret_OKAY || code == inchi_Ret_WARNING) && output.szInChI != nullptr) text = output.szInChI;
        (fixedH ? library->freeINCHI : library->freeStdINCHI)(&output);
    }
    return text;
}

std::string MoleculeToInChISafe(const core::TSimpleMolecule& molecule, bool fixedH) {
    return platform::absorbAnyFailure([&] { return MoleculeToInChI(molecule, fixedH); },
                                      [](const std::exception&) { return std::string(); });
}

std::string MoleculeToInChIKey(const core::TSimpleMolecule& molecule, bool fixedH) {
    requireLibrary();
    const std::string inchi = MoleculeToInChISafe(molecule, fixedH);
    if (inchi.empty()) return {};
    std::array<char, 256> key{};
    int code;
    {
        std::lock_guard lock(libraryMutex);
        if (!library) throw platform::EInChIException("InChI library was not loaded");
        if (fixedH) {
            std::array<char, 65> extra1{}, extra2{};
            code = library->getINCHIKeyFromINCHI(inchi.c_str(), 0, 0, key.data(), extra1.data(), extra2.data());
        } else {
            code = library->getStdINCHIKeyFromStdINCHI(inchi.c_str(), key.data());
        }
    }
    if (code != INCHIKEY_OK) return {};
    return std::string(key.data(), ::strnlen(key.data(), key.size()));
}

std::string InChIOfMolecule(const core::TSimpleMolecule& molecule, std::int32_t atomLimit, bool fixedH) {
    if (static_cast<std::int64_t>(atomsOtherThanHydrogen(molecule)) > atomLimit) return {};
    return MoleculeToInChISafe(molecule, fixedH);
}

std::string InChIKeyOfMolecule(const core::TSimpleMolecule& molecule, std::int32_t atomLimit, bool fixedH) {
    std::string key;
    // Any failure leaves the key built so far; without the library that is none.
    platform::absorbAnyFailure(
        [&] {
            if (static_cast<std::int64_t>(atomsOtherThanHydrogen(molecule)) <= atomLimit)
                key = MoleculeToInChIKey(molecule, fixedH);
            if (key.empty()) key = SubstituteInChIKey(molecule);
        },
        [](const std::exception&) {});
    return key;
}

std::string SubstituteInChIKey(const core::TSimpleMolecule& molecule) {
    core::TSimpleMolecule copy;
    copy.MoleculeCopy(&molecule);
    if (!CalculateAllIndeces(copy)) return {};
    std::uint32_t weightBits;
    const float weight = copy.MolWeight();
    static_assert(sizeof weightBits == sizeof weight);
    std::memcpy(&weightBits, &weight, sizeof weight);
    std::string key = hex8(static_cast<std::uint32_t>(copy.UnC1())) + "-" + hex8(static_cast<std::uint32_t>(copy.UnC2())) +
                      "-" + hex8(weightBits);
    key.resize(core::kInChIKeyLength, '0');
    return key;
}

std::optional<int> CheckInChI(const std::string& text, bool strict) {
    std::lock_guard lock(libraryMutex);
    if (!loadLocked() || library->checkINCHI == nullptr) return std::nullopt;
    return library->checkINCHI(text.c_str(), strict ? 1 : 0);
}

void installInChIBinding() {
    static LibraryInChIBinding binding;
    core::setInChIBinding(&binding);
}

void setInChILibraryNames(std::vector<std::string> names) {
    std::lock_guard lock(libraryMutex);
    library.reset();
    libraryNames = names.empty() ? kDefaultLibraryNames : std::move(names);
}

}  // namespace geometry
