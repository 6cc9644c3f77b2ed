// The connection-matrix stream around the plain record.
#include "fuzz/connection_matrix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::checkConnectionMatrix(data, size, &core::TSimpleMolecule::LoadFromStreamSpecial,
                                       &core::TSimpleMolecule::SaveToStreamSpecial);
}
