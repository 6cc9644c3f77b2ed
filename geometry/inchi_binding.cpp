#include "geometry/inchi_binding.h"

#include <inchi_api.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <tuple>

#include "core/chem_codes.h"
#include "core/inchi_requests.h"
#include "core/molecule_kekule.h"
#include "geometry/layout_helpers.h"
#include "geometry/search_indices.h"
#include "geometry/test_hooks.h"
#include "platform/dynamic_library.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/random.h"
#include "platform/scope_exit.h"

namespace geometry {

using namespace core::chem;

namespace {

static_assert(sizeof(inchi_Atom) == 120, "the library's atom record is 120 bytes");

using GetInChIFunction = decltype(&::GetINCHI);
using FreeInChIFunction = decltype(&::FreeINCHI);
using InChIKeyFunction = decltype(&::GetINCHIKeyFromINCHI);
using StdInChIKeyFunction = decltype(&::GetStdINCHIKeyFromStdINCHI);
using CheckInChIFunction = decltype(&::CheckINCHI);
using StructFromInChIFunction = decltype(&::GetStructFromINCHI);
using FreeStructFunction = decltype(&::FreeStructFromINCHI);

const std::vector<std::string> kDefaultLibraryNames = {"libinchi.so.1", "libinchi.so"};

// The library reads its options with "-" in front on this platform ("/" only on Windows).
constexpr const char* kFixedHOptions = "-FixedH -DoNotAddH -ChiralFlagON ";
constexpr const char* kStandardOptions = "-DoNotAddH -ChiralFlagON ";

struct Library {
    std::unique_ptr<platform::DynamicLibrary> module;
    GetInChIFunction getINCHI = nullptr;
    GetInChIFunction getStdINCHI = nullptr;
    FreeInChIFunction freeINCHI = nullptr;
    FreeInChIFunction freeStdINCHI = nullptr;
    InChIKeyFunction getINCHIKeyFromINCHI = nullptr;
    StdInChIKeyFunction getStdINCHIKeyFromStdINCHI = nullptr;
    CheckInChIFunction checkINCHI = nullptr;               // optional: only the validity check needs it
    StructFromInChIFunction getStructFromINCHI = nullptr;  // optional: only structures from InChI need them
    FreeStructFunction freeStructFromINCHI = nullptr;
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
    result->getStructFromINCHI = m.function<StructFromInChIFunction>("GetStructFromINCHI");
    result->freeStructFromINCHI = m.function<FreeStructFunction>("FreeStructFromINCHI");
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
        case kSingleBond:
        case kDoubleBond:
        case kTripleBond:
        case kAromaticBond:
        case kCoordinationBond:
        case kWedgeUp:
        case kWedgeDown:
        case kEitherBond: return true;
        default: return false;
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
        case kSingleBond:
        case kWedgeUp:
        case kWedgeDown:
        case kEitherBond: return INCHI_BOND_TYPE_SINGLE;
        case kDoubleBond: return INCHI_BOND_TYPE_DOUBLE;
        case kTripleBond: return INCHI_BOND_TYPE_TRIPLE;
        case kAromaticBond: return INCHI_BOND_TYPE_ALTERN;
        default: return INCHI_BOND_TYPE_NONE;
    }
}

// Whether a ring value puts the bond in a ring of eight or more and in no smaller one (the rings
// whose double bonds have a geometry in the standard InChI).
bool largeRingOnly(int ringValue) { return !inAromaticRing(ringValue) && smallestRingBonds(ringValue) >= 8; }

// Per atom: whether it has a double bond and lies in a conjugated system (atoms joined by double
// bonds and by single bonds between two such atoms) with a double bond of open geometry in a ring of
// eight and more, as a SMILES leaves a porphyrin's meso bonds; an either bond at one of its atoms
// (a molfile's open double bond as read) leaves a double bond open as well.
std::vector<std::uint8_t> openConjugatedAtoms(std::uint32_t atomCount, const core::TBondArray& bonds,
                                              const std::vector<std::uint8_t>& atEitherBond) {
    std::vector<std::uint8_t> doubled(atomCount + 1, 0), open(atomCount + 1, 0);
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const core::TSingleBond bond = bonds.GetData(b);
        if (bond.TB == kDoubleBond) doubled[bond.AT[0]] = doubled[bond.AT[1]] = 1;
    }
    std::vector<std::uint32_t> group(atomCount + 1);
    for (std::uint32_t a = 0; a <= atomCount; ++a) group[a] = a;
    const auto root = [&](std::uint32_t a) {
        while (group[a] != a) a = group[a] = group[group[a]];
        return a;
    };
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const core::TSingleBond bond = bonds.GetData(b);
        if ((bond.TB == kDoubleBond || bond.TB == kSingleBond) && doubled[bond.AT[0]] && doubled[bond.AT[1]])
            group[root(bond.AT[0])] = root(bond.AT[1]);
    }
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const core::TSingleBond bond = bonds.GetData(b);
        if (bond.TB == kDoubleBond && largeRingOnly(bond.DB) &&
            (bond.BStereo == kOpenGeometry || atEitherBond[bond.AT[0]] || atEitherBond[bond.AT[1]]))
            open[root(bond.AT[0])] = 1;
    }
    for (std::uint32_t a = 1; a <= atomCount; ++a) open[a] = doubled[a] && open[root(a)];
    return open;
}

// The stereo mark at the bond's first atom; its second atom gets the negated value. inOpenRing from
// openConjugatedAtoms.
S_CHAR libraryBondStereo(const core::TSingleBond& bond, const std::vector<std::uint8_t>& atEitherBond,
                         const std::vector<std::uint8_t>& inOpenRing) {
    switch (bond.TB) {
        case kSingleBond:
            // The library moves double bonds along a ring of alternating bonds (a porphyrin's meso
            // bonds, whichever pyrroles hold the NH), so a ring left open is open along its single
            // bonds too; else the bonds it makes double would take a geometry from the drawing.
            return largeRingOnly(bond.DB) && inOpenRing[bond.AT[0]] && inOpenRing[bond.AT[1]] ? INCHI_BOND_STEREO_DOUBLE_EITHER
                                                                                              : INCHI_BOND_STEREO_NONE;
        case kWedgeUp: return INCHI_BOND_STEREO_SINGLE_1UP;
        case kWedgeDown: return INCHI_BOND_STEREO_SINGLE_1DOWN;
        case kEitherBond: return INCHI_BOND_STEREO_SINGLE_1EITHER;
        case kDoubleBond:
            return bond.BStereo == kOpenGeometry || atEitherBond[bond.AT[0]] || atEitherBond[bond.AT[1]]
                       ? INCHI_BOND_STEREO_DOUBLE_EITHER
                       : INCHI_BOND_STEREO_NONE;
        default: return INCHI_BOND_STEREO_NONE;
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
    const std::vector<std::uint8_t> inOpenRing = openConjugatedAtoms(atoms.NAtoms(), bonds, atEitherBond);
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const core::TSingleBond bond = bonds.GetData(b);
        const S_CHAR type = libraryBondType(bond.TB);
        if (type == INCHI_BOND_TYPE_NONE) continue;
        const S_CHAR stereo = libraryBondStereo(bond, atEitherBond, inOpenRing);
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

// ---- structures from InChI ----

constexpr const char* kStructureOptions = "-W60";

// Our isotope difference of a library atom: the library gives the mass number itself, or
// ISOTOPIC_SHIFT_FLAG plus the difference from the element's average mass.
std::int8_t isotopeDifference(AT_NUM mass, int code) {
    if (mass == 0) return 0;
    long difference = 0;
    if (mass >= ISOTOPIC_SHIFT_FLAG - ISOTOPIC_SHIFT_MAX) {
        difference = static_cast<long>(mass) - ISOTOPIC_SHIFT_FLAG;
    } else {
        const long nominal = std::lround(core::TAtomArray::MassOfAtom(code));
        if (nominal <= 0) return 0;
        difference = static_cast<long>(mass) - nominal;
    }
    // -128 marks "no isotope" in our records; no real isotope lies that far from the average.
    return static_cast<std::int8_t>(std::clamp(difference, -127L, 127L));
}

// Our radical code of the library's: the inverse of libraryRadical (a singlet counts as a biradical).
int ourRadical(S_CHAR radical) {
    switch (radical) {
        case INCHI_RADICAL_DOUBLET: return 1;
        case INCHI_RADICAL_TRIPLET:
        case INCHI_RADICAL_SINGLET: return 2;
        default: return 0;
    }
}

int ourBondType(S_CHAR type) {
    switch (type) {
        case INCHI_BOND_TYPE_DOUBLE: return kDoubleBond;
        case INCHI_BOND_TYPE_TRIPLE: return kTripleBond;
        case INCHI_BOND_TYPE_ALTERN: return kAromaticBond;
        default: return kSingleBond;
    }
}

std::uint32_t atomWithEnumerator(const core::TSimpleMolecule& mol, std::uint32_t enumerator) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
        if (mol.atoms().GetData(a).AEnumerator == enumerator) return a;
    return 0;
}

// The molfile parity (1 or 2, relative to the neighbours in ascending atom number, an implicit
// hydrogen counting as the highest) of a centre whose library parity is given for its neighbours in
// the library's order. Library parity 'e' means X, Y, Z clockwise seen from W for {W, X, Y, Z}; the
// molfile's 1 means the three lowest clockwise with the highest away from the viewer. Both are signs
// of the same alternating form, so they differ by the sign of the permutation between the orders.
int molfileParity(const std::array<std::uint32_t, 4>& neighbours, int libraryParity) {
    std::array<std::uint32_t, 4> order = neighbours;
    int swaps = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j + 1 < 4 - i; ++j)
            if (order[j] > order[j + 1]) std::swap(order[j], order[j + 1]), ++swaps;
    const bool even = libraryParity == INCHI_PARITY_EVEN;
    return (even == (swaps % 2 == 0)) ? 1 : 2;
}

void addAtomsFromLibrary(const inchi_OutputStruct& out, core::TSimpleMolecule& mol, platform::RandomGenerator& random) {
    bool spread = false;
    for (AT_NUM i = 0; i < out.num_atoms; ++i) {
        const inchi_Atom& record = out.atom[i];
        core::TSingleAtom atom{};
        core::TAtomArray::AtomZero(atom);
        const std::string symbol(record.elname, ::strnlen(record.elname, sizeof record.elname));
        atom.NA = static_cast<std::uint8_t>(core::TAtomArray::PositionOfAtom(symbol));
        atom.NV = static_cast<std::uint8_t>(core::TAtomArray::ValencyOfAtom(atom.NA));
        atom.NC = record.charge;
        atom.RL = static_cast<std::uint8_t>(ourRadical(record.radical));
        atom.IZ = isotopeDifference(record.isotopic_mass, atom.NA);
        atom.RX = record.x;
        atom.RY = -record.y;
        atom.AEnumerator = static_cast<std::uint16_t>(i + 1);
        spread = spread || std::fabs(record.x) > 0.1 || std::fabs(record.y) > 0.1;
        mol.atoms().Append(&atom, 1);
    }
    if (!spread)
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
            mol.atoms().SetXCoor(a, random.below(10));
            mol.atoms().SetYCoor(a, random.below(10));
        }
    for (AT_NUM i = 0; i < out.num_atoms; ++i) {
        const inchi_Atom& record = out.atom[i];
        for (AT_NUM k = 0; k < record.num_bonds; ++k) {
            const std::int32_t from = i + 1, to = record.neighbor[k] + 1;
            if (to < 1 || to > out.num_atoms || to == from || mol.bondNumber(from, to) >= 0) continue;
            mol.appendBond(static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), ourBondType(record.bond_type[k]));
        }
    }
    // Isotopic hydrogens the library keeps as counts become atoms: our records carry isotopes on atoms.
    for (AT_NUM i = 0; i < out.num_atoms; ++i)
        for (int isotope = 2; isotope <= NUM_H_ISOTOPES; ++isotope)
            for (int k = 0; k < out.atom[i].num_iso_H[isotope]; ++k) {
                core::TSingleAtom atom{};
                core::TAtomArray::AtomZero(atom);
                atom.NA = kHydrogen;
                atom.NV = 1;
                atom.IZ = static_cast<std::int8_t>(isotope - 1);
                atom.RX = mol.atoms().GetXCoor(i + 1) + random.unit();
                atom.RY = mol.atoms().GetYCoor(i + 1) + random.unit();
                mol.atoms().Append(&atom, 1);
                mol.appendBond(static_cast<std::uint32_t>(i + 1), mol.nAtoms());
            }
}

// Ring double bond atoms[1]=atoms[2] with atoms[0] and atoms[3] on opposite sides (trans) or on one,
// its atoms named by their library numbers (AEnumerator), which outlast the removal of the hydrogen
// atoms: a hydrogen neighbour gives way to its end's other neighbour, which stands opposite it.
GivenDoubleBond ringDoubleBond(const core::TSimpleMolecule& mol, std::array<std::uint32_t, 4> atoms, bool trans) {
    for (const auto& [neighbour, end, partner] : {std::tuple(0, 1, 2), std::tuple(3, 2, 1)}) {
        if (mol.atoms().GetPeriodicPosition(atoms[neighbour]) != kHydrogen) continue;
        for (int k = 1; k <= mol.atoms().GetNB(atoms[end]); ++k)
            if (const std::uint32_t other = mol.atoms().GetAC(atoms[end], k);
                other != atoms[neighbour] && other != atoms[partner]) {
                atoms[neighbour] = other;
                trans = !trans;
                break;
            }
    }
    const auto number = [&](std::uint32_t a) -> std::uint32_t { return mol.atoms().GetData(a).AEnumerator; };
    return {0, number(atoms[1]), number(atoms[0]), number(atoms[2]), number(atoms[3]), trans};
}

// The centre of a tetrahedral entry and the molfile parity it wants among mol's atoms. A neighbour
// that is the centre itself, or that no atom stands for once the hydrogen atoms are removed, is an
// implicit hydrogen: it counts as highest. None for another entry or a centre not found.
std::optional<std::pair<std::uint32_t, int>> wantedParity(const inchi_Stereo0D& entry, const core::TSimpleMolecule& mol) {
    const int parity = entry.parity & 7;
    if (entry.type != INCHI_StereoType_Tetrahedral || (parity != INCHI_PARITY_ODD && parity != INCHI_PARITY_EVEN))
        return std::nullopt;
    const std::uint32_t centre = atomWithEnumerator(mol, entry.central_atom + 1u);
    if (centre == 0) return std::nullopt;
    std::array<std::uint32_t, 4> neighbours{};
    for (int k = 0; k < 4; ++k) {
        neighbours[k] = entry.neighbor[k] == entry.central_atom ? 0 : atomWithEnumerator(mol, entry.neighbor[k] + 1u);
        if (neighbours[k] == 0) neighbours[k] = std::numeric_limits<std::uint32_t>::max();
    }
    return std::pair{centre, molfileParity(neighbours, parity)};
}

// Chain double bonds are flipped to their configurations here; ring ones, which no flip can turn,
// are listed in ringDoubleBonds (when given) for the whole-molecule layout to draw.
void applyLibraryStereo(const std::vector<inchi_Stereo0D>& stereo, core::TSimpleMolecule& mol,
                        std::vector<GivenDoubleBond>* ringDoubleBonds) {
    for (const inchi_Stereo0D& entry : stereo) {
        const int parity = entry.parity & 7;
        if (entry.type != INCHI_StereoType_DoubleBond || (parity != INCHI_PARITY_ODD && parity != INCHI_PARITY_EVEN)) continue;
        std::array<std::uint32_t, 4> atom{};
        for (int k = 0; k < 4; ++k) atom[k] = atomWithEnumerator(mol, entry.neighbor[k] + 1u);
        if (std::find(atom.begin(), atom.end(), 0u) != atom.end()) continue;
        const std::int32_t bond = mol.bondNumber(static_cast<std::int32_t>(atom[1]), static_cast<std::int32_t>(atom[2]));
        if (bond < 0 || mol.bonds().GetBondType(bond) != kDoubleBond) continue;
        if (inRing(mol.bonds().GetCyclic(bond))) {
            if (ringDoubleBonds != nullptr) ringDoubleBonds->push_back(ringDoubleBond(mol, atom, parity == INCHI_PARITY_EVEN));
            continue;
        }
        auto unit = [&](std::uint32_t from, std::uint32_t to) {
            const double dx = mol.atoms().GetXCoor(to) - mol.atoms().GetXCoor(from);
            const double dy = mol.atoms().GetYCoor(to) - mol.atoms().GetYCoor(from);
            const double l = std::hypot(dx, dy);
            return std::pair{l > 0 ? dx / l : 0.0, l > 0 ? dy / l : 0.0};
        };
        const auto [ux, uy] = unit(atom[1], atom[0]);
        const auto [wx, wy] = unit(atom[2], atom[3]);
        const double side = ux * wx + uy * wy;
        if ((side < 0 && parity == INCHI_PARITY_ODD) || (side > 0 && parity == INCHI_PARITY_EVEN))
            FlipAboutBond(mol, static_cast<std::uint32_t>(bond));
        std::uint16_t ze = 0;
        mol.AnalizeZE(static_cast<std::uint16_t>(bond), ze);
        mol.bonds().SetStereo(bond, ze);
    }
}

// Wedges for the library's tetrahedral centres among mol's atoms as they stand.
void wedgeCentres(const std::vector<inchi_Stereo0D>& stereo, core::TSimpleMolecule& mol) {
    for (const inchi_Stereo0D& entry : stereo)
        if (const auto wanted = wantedParity(entry, mol))
            mol.AssignBondFromStereodescriptor(static_cast<std::int32_t>(wanted->first), wanted->second, false);
}

// When the centres get their wedges: while the hydrogen atoms the library names are drawn, or once
// they are gone (a wedge set beside a hydrogen drawn among the other neighbours, at an epoxide
// carbon, reads otherwise against the implicit hydrogen left).
enum class CentreWedges { amongHydrogens, withoutHydrogens };

// The library's stereo on mol, drawn by the rule layout with the library's hydrogen atoms, which are
// then removed; ringDoubleBonds (when given) receives the ring double bonds in mol's numbers.
void finishStructure(const std::vector<inchi_Stereo0D>& stereo, core::TSimpleMolecule& mol,
                     std::vector<GivenDoubleBond>* ringDoubleBonds, CentreWedges when) {
    applyLibraryStereo(stereo, mol, ringDoubleBonds);
    if (when == CentreWedges::amongHydrogens) wedgeCentres(stereo, mol);
    mol.EnumerateHydrogenStereobonds();
    mol.RemoveExplicitHydrogens();
    mol.DefineConn();
    mol.AllAboutCycles();
    if (when == CentreWedges::withoutHydrogens) wedgeCentres(stereo, mol);
    if (ringDoubleBonds == nullptr) return;
    // From library numbers to the atoms and bonds left.
    std::vector<GivenDoubleBond> kept;
    for (GivenDoubleBond g : *ringDoubleBonds) {
        for (std::uint32_t* a : {&g.end1, &g.neighbour1, &g.end2, &g.neighbour2}) *a = atomWithEnumerator(mol, *a);
        const std::int32_t bond = mol.bondNumber(static_cast<std::int32_t>(g.end1), static_cast<std::int32_t>(g.end2));
        if (g.end1 == 0 || g.end2 == 0 || g.neighbour1 == 0 || g.neighbour2 == 0 || bond <= 0) continue;
        g.bond = static_cast<std::uint32_t>(bond);
        kept.push_back(g);
    }
    *ringDoubleBonds = std::move(kept);
}

// The layers of an InChI text that give its centres' configurations ("/t", "/m", "/s"): the ring
// double bonds are drawn to their configurations only later, by the whole layout.
std::string_view centreLayers(std::string_view inchi) {
    const std::size_t from = inchi.find("/t");
    if (from == std::string_view::npos) return {};
    return inchi.substr(from, inchi.find("/i", from) - from);
}

bool anyCentre(const std::vector<inchi_Stereo0D>& stereo) {
    return std::any_of(stereo.begin(), stereo.end(),
                       [](const inchi_Stereo0D& entry) { return entry.type == INCHI_StereoType_Tetrahedral; });
}

class LibraryInChIBinding : public core::InChIBinding {
public:
    bool LoadInChILibrary() override { return geometry::LoadInChILibrary(); }
    std::string InChIOfMolecule(const core::TSimpleMolecule& molecule, std::int32_t atomLimit, bool nonStandard) override {
        return geometry::InChIOfMolecule(molecule, atomLimit, nonStandard);
    }
    std::string InChIKeyOfMolecule(core::TSimpleMolecule& molecule, std::int32_t atomLimit, bool nonStandard) override {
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

std::string InChIKeyOfMolecule(core::TSimpleMolecule& molecule, std::int32_t atomLimit, bool fixedH) {
    std::string key;
    // Any failure leaves the key built so far. The library's failures (a missing library among
    // them) only mean that it gives no key: the substitute key is built then.
    platform::absorbAnyFailure(
        [&] {
            if (static_cast<std::int64_t>(atomsOtherThanHydrogen(molecule)) <= atomLimit)
                key = platform::absorbAnyFailure([&] { return MoleculeToInChIKey(molecule, fixedH); },
                                                 [](const std::exception&) { return std::string(); });
            if (key.empty()) key = SubstituteInChIKey(molecule);
        },
        [](const std::exception&) {});
    return key;
}

std::string SubstituteInChIKey(core::TSimpleMolecule& molecule) {
    if (!CalculateAllIndeces(molecule)) return {};
    std::uint32_t weightBits;
    const float weight = molecule.MolWeight();
    static_assert(sizeof weightBits == sizeof weight);
    std::memcpy(&weightBits, &weight, sizeof weight);
    std::string key = hex8(static_cast<std::uint32_t>(molecule.UnC1())) + "-" +
                      hex8(static_cast<std::uint32_t>(molecule.UnC2())) + "-" + hex8(weightBits);
    key.resize(core::kInChIKeyLength, '0');
    return key;
}

bool StructureFromInChI(const std::string& text, core::TSimpleMolecule& molecule, std::string& message,
                        platform::RandomGenerator& random, std::vector<GivenDoubleBond>* ringDoubleBonds) {
    if (!LoadInChILibrary()) {
        message = "InChI library was not loaded";
        return false;
    }
    message.clear();
    molecule.MoleculeZero();
    if (text.empty()) return false;
    std::string inchi = text;
    std::string options = kStructureOptions;
    inchi_InputINCHI input{inchi.data(), options.data()};
    std::vector<inchi_Stereo0D> stereo;
    {
        std::lock_guard lock(libraryMutex);
        if (!library || !library->getStructFromINCHI || !library->freeStructFromINCHI) {
            message = "InChI library was not loaded";
            return false;
        }
        inchi_OutputStruct output{};
        const int code = library->getStructFromINCHI(&input, &output);
        // The library's output is released whatever happens while it is read.
        const platform::ScopeExit release([&] { library->freeStructFromINCHI(&output); });
        if (code != inchi_Ret_OKAY && code != inchi_Ret_WARNING) {
            message = output.szLog != nullptr ? output.szLog : "";
            return false;
        }
        addAtomsFromLibrary(output, molecule, random);
        if (output.stereo0D != nullptr) stereo.assign(output.stereo0D, output.stereo0D + output.num_stereo0D);
    }
    molecule.DefineConn();
    molecule.DetermineFormula();
    molecule.AllAboutCycles();
    molecule.RedrawMolecule();
    molecule.DefineConn();
    molecule.AllAboutCycles();
    // Judged by the library itself, as every other program reads the drawing: where the centres
    // read otherwise, their wedges are set once more without the hydrogens, on the drawing kept.
    const bool centres = anyCentre(stereo);
    core::TSimpleMolecule drawn;
    if (centres) drawn.MoleculeCopy(&molecule);
    finishStructure(stereo, molecule, ringDoubleBonds, CentreWedges::amongHydrogens);
    if (centres && centreLayers(MoleculeToInChISafe(molecule, false)) != centreLayers(text)) {
        std::vector<GivenDoubleBond> otherRingBonds;
        finishStructure(stereo, drawn, ringDoubleBonds != nullptr ? &otherRingBonds : nullptr, CentreWedges::withoutHydrogens);
        if (centreLayers(MoleculeToInChISafe(drawn, false)) == centreLayers(text)) {
            molecule.MoleculeCopy(&drawn);
            if (ringDoubleBonds != nullptr) *ringDoubleBonds = std::move(otherRingBonds);
        }
    }
    return true;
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
