#pragma once
// SHA-256 (FIPS 180-4) of a byte string, for fingerprints of binary values in dumps.

#include <string>
#include <string_view>

namespace dorvask::cli {

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view data);

}  // namespace dorvask::cli
