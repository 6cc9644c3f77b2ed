// Abbreviation groups: expanding group atoms into their library structures, and the S-group lines
// that let a molfile carry the expanded structure with its abbreviations.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/groups_library.h"
#include "core/molecule.h"
#include "core/plane_vector.h"
#include "core/string_list.h"
#include "core/text_fields.h"
#include "platform/text_codec.h"

namespace core {

using namespace chem;

namespace {

constexpr std::uint32_t kMaxAtomNumber = std::numeric_limits<std::uint16_t>::max();
// Entries of one superatom line: the molfile format reads at most 8 S-groups per "M  STY" or
// "M  SLB" line and 15 atoms per "M  SAL" line.
constexpr std::size_t kSGroupsPerLine = 8;
constexpr std::size_t kAtomsPerSalLine = 15;

bool isGroupAtom(const TSingleAtom& atom) { return atom.NA == kGroupAtom && atom.GroupID > 0; }

// A group's structure as the library delivers it; atomCount 0 when there is none to use.
struct GroupStructure {
    int atomCount = 0;
    int bondCount = 0;
    std::array<TSingleBond, kGroupMaxBonds> bonds{};
    std::array<TSingleAtom, kGroupMaxAtoms> atoms{};
    std::string name;
};

GroupStructure fetchGroup(int groupNumber) {
    GroupStructure group;
    GroupLibraryGetMolecule(groupNumber, group.atomCount, group.bondCount, group.bonds, group.atoms);
    // A bond naming no atom of the group would name no atom of the molecule once renumbered.
    for (int k = 0; k < group.bondCount; ++k) {
        const TSingleBond bond = group.bonds[static_cast<std::size_t>(k)];
        for (const std::uint16_t end : bond.AT)
            if (end < 1 || end > group.atomCount) group.atomCount = 0;
    }
    if (group.atomCount < 1) group.atomCount = group.bondCount = 0;
    group.name = GroupLibraryGetSingleName(groupNumber, 0);
    return group;
}

// The valence a group's attachment atom uses inside the group.
int valenceInGroup(const GroupStructure& group, int atomNumber) {
    int sum = 0;
    for (int k = 0; k < group.bondCount; ++k) {
        const TSingleBond bond = group.bonds[static_cast<std::size_t>(k)];
        if (bond.AT[0] == atomNumber || bond.AT[1] == atomNumber) sum += TBondArray::GetValence(bond.TB);
    }
    return sum;
}

// The charges a group carries in its stored form, moved to where the caller wants them.
void adjustCharges(GroupStructure& group, bool semipolarToDouble) {
    auto atom = [&group](std::uint16_t number) -> TSingleAtom& { return group.atoms[number - 1u]; };
    if (semipolarToDouble) {
        for (int k = 0; k < group.bondCount; ++k) {
            TSingleBond& bond = group.bonds[static_cast<std::size_t>(k)];
            if (bond.TB != kSingleBond && bond.TB != kDoubleBond) continue;
            TSingleAtom& first = atom(bond.AT[0]);
            TSingleAtom& second = atom(bond.AT[1]);
            const int c1 = first.NC, c2 = second.NC;
            if (!((c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0))) continue;
            bond.TB = static_cast<std::uint8_t>(bond.TB + 1);
            first.NC = static_cast<std::int8_t>(c1 > 0 ? c1 - 1 : c1 + 1);
            second.NC = static_cast<std::int8_t>(c2 > 0 ? c2 - 1 : c2 + 1);
        }
        return;
    }
    const int n = group.atomCount;
    TSingleAtom& attachment = atom(static_cast<std::uint16_t>(n));
    if (attachment.NA != kNitrogen || valenceInGroup(group, n) != 4) return;
    for (int k = 0; k < group.bondCount; ++k) {
        TSingleBond& bond = group.bonds[static_cast<std::size_t>(k)];
        if (bond.TB != kDoubleBond || (bond.AT[0] != n && bond.AT[1] != n)) continue;
        TSingleAtom& other = atom(bond.AT[0] == n ? bond.AT[1] : bond.AT[0]);
        if (other.NA != kOxygen) continue;
        bond.TB = kSingleBond;
        other.NC = -1;
        attachment.NC = 1;
        return;
    }
}

// One abbreviation met on the walk down the atoms.
struct Abbreviation {
    std::uint32_t atom;
    const GroupStructure* group = nullptr;  // null for an R atom
    std::string label;
    int sgroup = 0;  // 0: no superatom lines (a group that stays abbreviated)
};

// The R label of the next R atom of its kind: "R1a", "R1b", ... The letter's code rises past "z"
// as the character codes do; it is a Windows-1251 character, as in the files of the system.
std::string rLabel(int code, std::array<int, 9>& counters) {
    int& counter = counters[static_cast<std::size_t>(code - kFirstRAtom)];
    const char letter = static_cast<char>(static_cast<unsigned char>('a' + counter - 1));
    ++counter;
    return TAtomArray::SymbolOfAtom(code) + platform::cp1251ToUtf8(std::string(1, letter));
}

void addSuperatomLines(TStringList& lines, const std::vector<Abbreviation>& items) {
    std::vector<int> numbers;
    for (const Abbreviation& item : items)
        if (item.sgroup > 0) numbers.push_back(item.sgroup);
    for (std::size_t from = 0; from < numbers.size(); from += kSGroupsPerLine) {
        const std::size_t k = std::min(kSGroupsPerLine, numbers.size() - from);
        std::string line = "M  STY" + field(static_cast<long>(k), 3);
        for (std::size_t i = from; i < from + k; ++i) line += field(numbers[i], 4) + " SUP";
        lines.Add(line);
    }
    for (std::size_t from = 0; from < numbers.size(); from += kSGroupsPerLine) {
        const std::size_t k = std::min(kSGroupsPerLine, numbers.size() - from);
        std::string line = "M  SLB" + field(static_cast<long>(k), 3);
        for (std::size_t i = from; i < from + k; ++i) line += field(numbers[i], 4) + field(numbers[i], 4);
        lines.Add(line);
    }
}

void addSalLines(TStringList& lines, int sgroup, const std::vector<std::uint32_t>& atoms) {
    for (std::size_t from = 0; from < atoms.size(); from += kAtomsPerSalLine) {
        const std::size_t k = std::min(kAtomsPerSalLine, atoms.size() - from);
        std::string line = "M  SAL " + field(sgroup, 3) + field(static_cast<long>(k), 3);
        for (std::size_t i = from; i < from + k; ++i) line += field(atoms[i], 4);
        lines.Add(line);
    }
}

}  // namespace

void TSimpleMolecule::ScaleOrientGroup(double RxPut, double RyPut, double RxRef, double RyRef, std::int32_t AN) {
    const std::uint32_t n = FAtom.NAtoms();
    if (AN < 1 || static_cast<std::uint32_t>(AN) > n) return;
    const double length = std::hypot(RxRef - RxPut, RyRef - RyPut);
    // A put point on the reference point would shrink the group to a point: it keeps its size.
    const bool apart = length > 0.000001;
    const double mean = AverageBondLength();
    if (apart && mean > 0 && std::isfinite(mean)) {
        const double factor = length / mean;
        for (std::uint32_t a = 1; a <= n; ++a) {
            FAtom.SetXCoor(a, FAtom.GetXCoor(a) * factor);
            FAtom.SetYCoor(a, FAtom.GetYCoor(a) * factor);
        }
    }
    const double x0 = FAtom.GetXCoor(static_cast<std::uint32_t>(AN));
    const double y0 = FAtom.GetYCoor(static_cast<std::uint32_t>(AN));
    for (std::uint32_t a = 1; a <= n; ++a) {
        FAtom.SetXCoor(a, FAtom.GetXCoor(a) - x0);
        FAtom.SetYCoor(a, FAtom.GetYCoor(a) - y0);
    }
    const double cx = apart ? (RxRef - RxPut) / length : 1.0;
    const double cy = apart ? (RyRef - RyPut) / length : 0.0;
    double vx = 1, vy = 0;
    UnitVector(static_cast<std::uint32_t>(AN), vx, vy);
    // Snapped directions are unit vectors only to single precision; a turn by them would also
    // scale the group by that error.
    if (const double norm = std::hypot(vx, vy); norm > 0 && std::isfinite(norm)) {
        vx /= norm;
        vy /= norm;
    }
    // Turns (vx, vy) onto (cx, cy).
    const Turning turning(vx * cx + vy * cy, vy * cx - vx * cy);
    for (std::uint32_t a = 1; a <= n; ++a) {
        const PlaneVector turned = turning(atomPosition(FAtom, a));
        FAtom.SetXCoor(a, turned.x + RxPut);
        FAtom.SetYCoor(a, turned.y + RyPut);
    }
}

void TSimpleMolecule::RemoveGroups(bool IsRedraw, bool IsSemipolarToDouble, TStringList* SDSave) {
    const std::uint32_t startCount = FAtom.NAtoms();

    // Walk the atoms from the last down once to learn which groups can be expanded, so that the
    // superatom lines written first number exactly the S-groups that the expansion then lists.
    std::map<int, std::unique_ptr<GroupStructure>> groups;
    std::vector<Abbreviation> items;
    std::array<int, 9> rCounters;
    rCounters.fill(1);
    std::uint32_t atomsAfter = startCount;
    int sgroups = 0;
    for (std::uint32_t a = startCount; a >= 1; --a) {
        const TSingleAtom atom = FAtom.GetData(a);
        if (isRAtom(atom.NA)) {
            items.push_back({a, nullptr, rLabel(atom.NA, rCounters), ++sgroups});
            continue;
        }
        if (!isGroupAtom(atom)) continue;
        auto& group = groups[atom.GroupID];
        if (!group) group = std::make_unique<GroupStructure>(fetchGroup(atom.GroupID));
        Abbreviation item{a, group.get(), group->name};
        const auto n = static_cast<std::uint32_t>(group->atomCount);
        if (n >= 1 && atomsAfter + n - 1 <= kMaxAtomNumber) {
            atomsAfter += n - 1;
            item.sgroup = ++sgroups;
        }
        items.push_back(std::move(item));
    }

    if (SDSave != nullptr) {
        for (const Abbreviation& item : items) {
            std::string line = "G " + field(item.atom, 3);
            if (FAtom.GetNB(item.atom) == 1) line += field(FAtom.GetAC(item.atom, 1), 3);
            SDSave->Add(line);
            SDSave->Add(item.label);
        }
        addSuperatomLines(*SDSave, items);
    }

    bool groupMet = false;
    std::unique_ptr<TSimpleMolecule> scratch;
    for (const Abbreviation& item : items) {
        const std::uint32_t g = item.atom;
        if (item.group == nullptr) {
            if (SDSave != nullptr) {
                addSalLines(*SDSave, item.sgroup, {g});
                SDSave->Add("M  SMT " + field(item.sgroup, 3) + " " + item.label);
            }
            continue;
        }
        groupMet = true;
        if (item.sgroup == 0) continue;
        GroupStructure group = *item.group;
        const int n = group.atomCount;
        const int m = group.bondCount;
        adjustCharges(group, IsSemipolarToDouble);
        const int attachmentValence = valenceInGroup(group, n);

        if (IsRedraw) {
            std::uint32_t reference = 0;
            for (std::uint32_t b = 1; b <= FBond.NBonds() && reference == 0; ++b) {
                const TSingleBond bond = FBond.GetData(b);
                if (bond.AT[0] == g) reference = bond.AT[1];
                else if (bond.AT[1] == g) reference = bond.AT[0];
            }
            const bool placeable = reference >= 1 && reference <= FAtom.NAtoms() && FAtom.GetXCoor(reference) != MissingSingle &&
                                   FAtom.GetYCoor(reference) != MissingSingle;
            if (placeable) {
                if (!scratch) scratch = std::make_unique<TSimpleMolecule>();
                scratch->MoleculeZero();
                scratch->atoms().Append(group.atoms.data(), static_cast<std::uint32_t>(n));
                scratch->bonds().Append(group.bonds.data(), static_cast<std::uint32_t>(m));
                scratch->DefineConn();
                scratch->ScaleOrientGroup(FAtom.GetXCoor(g), FAtom.GetYCoor(g), FAtom.GetXCoor(reference),
                                          FAtom.GetYCoor(reference), n);
                for (int k = 0; k < n; ++k) {
                    group.atoms[static_cast<std::size_t>(k)].RX = scratch->atoms().GetXCoor(static_cast<std::uint32_t>(k + 1));
                    group.atoms[static_cast<std::size_t>(k)].RY = scratch->atoms().GetYCoor(static_cast<std::uint32_t>(k + 1));
                }
            }
        }

        const std::uint32_t before = FAtom.NAtoms();
        for (int k = 0; k < m; ++k) {
            TSingleBond& bond = group.bonds[static_cast<std::size_t>(k)];
            for (std::uint16_t& end : bond.AT) end = static_cast<std::uint16_t>(end == n ? g : end + before);
        }
        TSingleAtom attachment = group.atoms[static_cast<std::size_t>(n - 1)];
        attachment.RL = 0;
        attachment.CurrValence = static_cast<std::uint8_t>(std::min(attachmentValence + 1, 255));
        FAtom.PutData(g, attachment);
        if (n > 1) FAtom.Append(group.atoms.data(), static_cast<std::uint32_t>(n - 1));
        if (m > 0) FBond.Append(group.bonds.data(), static_cast<std::uint32_t>(m));

        if (SDSave != nullptr) {
            std::vector<std::uint32_t> members{g};
            for (std::uint32_t k = 1; k < static_cast<std::uint32_t>(n); ++k) members.push_back(before + k);
            addSalLines(*SDSave, item.sgroup, members);
            SDSave->Add("M  SMT " + field(item.sgroup, 3) + " " + group.name);
        }
    }
    if (groupMet) DefineConn();
}

}  // namespace core
