#pragma once
// The copy into a Firebird server: the private test server on loopback, directly and through
// delay_relay, against the bare loader over the same connection and commit policy.

#include <cstdint>
#include <filesystem>

namespace dorvask::bench {

// `rows` rows over loopback and `relay_rows` behind a relay that holds every packet
// `relay_us` microseconds each way.
void RunServer(const std::filesystem::path& work, std::int64_t rows, std::int64_t relay_rows,
               int relay_us);

}  // namespace dorvask::bench
