#pragma once
// What passes between the program and an exchange-format library, a shared library that adds a
// structure file format. A library that exports "GetChemFormatName" and "GetStructureData" reads a
// format; one that exports "GetChemFormatName" and "PutStructureData" writes one. Texts travel in
// blocks that carry their size, so that neither side need write or read past one; every text is
// 8-bit (Windows-1251) and ends with a NUL.
#include <cstddef>
#include <cstdint>

extern "C" {

struct ExchangeBlock {
    char* text;  // size bytes
    std::size_t size;
};

// Writes three NUL-terminated texts from the start of the block: the format type as a decimal
// number, the format name, and the extensions as a file-dialog pattern list ("*.xyz;*.abc").
using GetChemFormatNameFunction = void (*)(ExchangeBlock* block);
// Replaces the query in the first block, about the file named in the second, by the answer.
using GetStructureDataFunction = void (*)(ExchangeBlock* query, ExchangeBlock* fileName);
// The program's side of an export: on entry the block holds a query about the molecule, on return
// the answer (at most 255 bytes with its NUL, and never more than the block holds).
using StructureQueryCallback = void (*)(ExchangeBlock* block);
// Writes the molecule the callback describes into the file; 0 when it could not.
using PutStructureDataFunction = std::int16_t (*)(const char* fileName, StructureQueryCallback callback);
}

namespace exchange {

inline constexpr const char* kGetChemFormatName = "GetChemFormatName";
inline constexpr const char* kGetStructureData = "GetStructureData";
inline constexpr const char* kPutStructureData = "PutStructureData";

// The size of every block the program hands to a library.
inline constexpr std::size_t kExchangeBlockSize = 65500;
// The longest answer the program writes into a library's block, its NUL included.
inline constexpr std::size_t kLongestQueryAnswer = 255;
// The longest query or probe text the program reads from a block.
inline constexpr std::size_t kLongestExchangeText = 255;

}  // namespace exchange
