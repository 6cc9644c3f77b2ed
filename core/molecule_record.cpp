#include "core/molecule.h"
#include "core/record_layout.h"

namespace core {
bool TSimpleMolecule::IsQuery() const { return false; }
std::int32_t TSimpleMolecule::CreateMolecularRecordEx(std::vector<std::byte>& PMem) { PMem.clear(); return -1; }
std::int32_t TSimpleMolecule::SaveToStreamEx(platform::Stream&) { return -1; }
bool TSimpleMolecule::SaveToFileEx(platform::Stream&) { return false; }
std::int32_t TSimpleMolecule::LoadFromStreamEx(platform::Stream&, bool, bool) { return -1; }
std::int32_t TSimpleMolecule::LoadFromFileEx(platform::Stream&, TReadAheadBuffer*, bool, bool) { return -1; }
std::int32_t TSimpleMolecule::LoadFastFromShareFile(platform::Stream&, bool) { return -1; }
std::int32_t TSimpleMolecule::LoadFastFromStreamEx(platform::Stream&, TRecordIdentifiers&, std::vector<std::byte>*, std::string*) { return -1; }
}  // namespace core
