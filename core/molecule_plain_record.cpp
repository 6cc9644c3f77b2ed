#include "core/molecule.h"
#include "core/record_layout.h"

namespace core {
std::int32_t TSimpleMolecule::CreateMolecularRecord(std::vector<std::byte>& PMem) { PMem.clear(); return -1; }
std::int32_t TSimpleMolecule::SaveToStream(platform::Stream&) { return -1; }
bool TSimpleMolecule::SaveToFile(platform::Stream&) { return false; }
std::int32_t TSimpleMolecule::LoadFromStream(platform::Stream&, bool, bool) { return -1; }
std::int32_t TSimpleMolecule::LoadFromFile(platform::Stream&, TReadAheadBuffer*, bool, bool) { return -1; }
std::int32_t TSimpleMolecule::LoadFromShareFile(platform::Stream&, bool, bool) { return -1; }
void TSimpleMolecule::SaveTopologyToFile(platform::Stream&) const {}
}  // namespace core
