#pragma once
// A large generated Paradox table of mixed types, for benchmarks and for the chaos run.

#include <cstdint>
#include <filesystem>
#include <string>

namespace dorvask::testkit {

// Writes `file` in `dir` with `rows` records: a key, text, whole and real numbers, money, a
// BCD, a date, a timestamp, a logical and a memo (every tenth NULL).
void WriteMixedTable(const std::filesystem::path& dir, std::int64_t rows,
                     const std::string& file = "BENCH.DB");

}  // namespace dorvask::testkit
