#pragma once
// Connection-matrix streams (clipboard, query-structure files), around either record form: whatever
// the bytes, the reader either refuses them with an empty molecule or builds a molecule the model can
// hold, and what it built, once written (which holds isotopes and codes to what the record keeps),
// reads and writes back to the same stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/molecule.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace fuzz {

using MatrixLoad = std::int32_t (core::TSimpleMolecule::*)(platform::Stream&, std::int32_t&, std::int32_t&);
using MatrixSave = std::int32_t (core::TSimpleMolecule::*)(platform::Stream&, std::int32_t, std::int32_t);

inline int checkConnectionMatrix(const std::uint8_t* data, std::size_t size, MatrixLoad load, MatrixSave save) {
    auto saved = [&](core::TSimpleMolecule& mol, std::int32_t L1, std::int32_t L2, std::int32_t& length) {
        platform::MemoryStream out;
        try {
            length = (mol.*save)(out, L1, L2);
        } catch (const platform::EInOutError&) {
            length = -1;  // more than the record's fields hold
        }
        if (length >= 0 && static_cast<std::uint64_t>(length) != out.size()) std::abort();
        return std::vector<std::byte>(out.data().begin(), out.data().end());
    };

    platform::MemoryStream in(std::span(reinterpret_cast<const std::byte*>(data), size));
    core::TSimpleMolecule mol;
    std::int32_t L1 = 0, L2 = 0, read = 0;
    try {
        read = (mol.*load)(in, L1, L2);
    } catch (const platform::EInOutError&) {
        if (mol.nAtoms() != 0 || mol.nBonds() != 0) std::abort();
        return 0;
    }
    if (read < 0) {
        if (mol.nAtoms() != 0 || mol.nBonds() != 0) std::abort();
        return 0;
    }
    if (static_cast<std::uint64_t>(read) != in.position()) std::abort();
    if (mol.topologyProblem()) std::abort();

    std::int32_t written = 0;
    std::vector<std::byte> previous = saved(mol, L1, L2, written);
    if (written < 0) return 0;
    for (int round = 0; round < 2; ++round) {
        platform::MemoryStream again(previous);
        core::TSimpleMolecule copy;
        std::int32_t L1again = 0, L2again = 0;
        if ((copy.*load)(again, L1again, L2again) != static_cast<std::int32_t>(previous.size())) std::abort();
        if (L1again != L1 || L2again != L2) std::abort();
        std::int32_t rewritten = 0;
        std::vector<std::byte> next = saved(copy, L1, L2, rewritten);
        if (round == 1 && next != previous) std::abort();
        previous = std::move(next);
    }
    return 0;
}

}  // namespace fuzz
