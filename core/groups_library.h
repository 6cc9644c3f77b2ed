#pragma once
// The groups library: an optional shared library from outside this project that defines the
// abbreviation groups (atoms of code 139 whose GroupID is a group number). None ships with the
// program; it is looked up in the program folder as "libLemtrak.so", then "Lemtrak.so", bound on
// first use, and without it every routine gives the empty result that callers read as "no group
// data". A load that failed is not tried again until GroupLibraryRelease.
//
// Its C exports, resolved by name:
//   void    GetGroupMWFormula(int32_t group, uint8_t counts[255], double* weight);
//   void    GetGroupMolecule(int32_t group, int32_t* atomCount, int32_t* bondCount,
//                            TSingleBond bonds[80], TSingleAtom atoms[50]);
//   int32_t GetGroupNames(char buffer[1000000]);        // characters written, one name a line
//   int32_t GetGroupIndex(const char* name);             // below 1 for a name it does not know
//   int32_t GetSingleGroupName(int32_t group, int32_t form, int32_t capacity, char buffer[255]);
// Texts cross the boundary as Windows-1251 bytes; records in the layouts of core/records.h.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/records.h"

namespace core {

inline constexpr std::string_view kGroupsLibraryFileNames[] = {"libLemtrak.so", "Lemtrak.so"};

inline constexpr std::size_t kGroupFormulaSize = 255;
inline constexpr int kGroupMaxAtoms = 50;
inline constexpr int kGroupMaxBonds = 80;
inline constexpr std::size_t kGroupNamesCapacity = 1'000'000;
inline constexpr std::size_t kGroupNameCapacity = 255;

// counts[c - 1] = the number of atoms of code c (1..255) in the group; all zero without group data.
using TGroupFormula = std::array<std::uint8_t, kGroupFormulaSize>;

void GroupLibraryGetMWFormula(int groupNumber, TGroupFormula& counts);
// The group's structure; the last atom is the one that bonds to the rest of the molecule. Both
// counts are 0 without group data, also when the library announces more records than the buffers
// hold or a negative count.
void GroupLibraryGetMolecule(int groupNumber, int& atomCount, int& bondCount, std::array<TSingleBond, kGroupMaxBonds>& bonds,
                             std::array<TSingleAtom, kGroupMaxAtoms>& atoms);
// The names of all groups, one per line; empty without group data.
std::string GroupLibraryGetNames();
// The name of a group (form 0 the name, 1 the reversed form the labels need), at most 255
// characters; empty without group data.
std::string GroupLibraryGetSingleName(int groupNumber, int form);
// The group number of a name; below 1 for a name the library does not know, 0 without the library.
int GroupLibraryGetIndex(std::string_view name);

// Frees the library (at shutdown) and forgets a failed load, so the next call binds again.
void GroupLibraryRelease();

}  // namespace core
