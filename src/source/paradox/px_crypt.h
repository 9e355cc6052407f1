#pragma once
// The cipher of password-protected Paradox tables. The key the data is coded with is kept in
// the table's header, so a table can be read without its password.

#include <cstddef>
#include <cstdint>

namespace dorvask::source::paradox {

inline constexpr std::size_t kCryptChunk = 256;

// A data block of a .DB file (block numbers count from 1). `size` is a multiple of 256.
void DecryptDataBlock(unsigned char* block, std::size_t size, std::uint32_t key,
                      std::uint32_t block_number);
void EncryptDataBlock(unsigned char* block, std::size_t size, std::uint32_t key,
                      std::uint32_t block_number);

// Bytes of a .MB file starting at a multiple of 256; `size` is a multiple of 256.
void DecryptBlobChunks(unsigned char* data, std::size_t size, std::uint32_t key);
void EncryptBlobChunks(unsigned char* data, std::size_t size, std::uint32_t key);

}  // namespace dorvask::source::paradox
