// The connection-matrix stream around the versioned record.
#include "fuzz/connection_matrix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::checkConnectionMatrix(data, size, &core::TSimpleMolecule::LoadFromStreamSpecialEx,
                                       &core::TSimpleMolecule::SaveToStreamSpecialEx);
}
