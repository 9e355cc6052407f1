#pragma once
// A bare loader: what the engine needs to store the rows, and nothing more. One attachment,
// one prepared INSERT, one input message laid out once from the first row's kinds, every row
// decoded by the same reader the copy uses and put straight into the message buffer. Memos go
// as strings the engine makes the blobs of, as the copy sends short memos (the benchmark's
// are short; a text of more than 4,000 bytes stops the loader).

#include <cstdint>
#include <filesystem>
#include <string>

namespace dorvask::bench {

struct BareResult {
    std::int64_t rows = 0;
    double seconds = 0;  // from the first row read to the last commit
};

// Loads every row of the Paradox table into `table` of the database (its columns named as
// the source's fields, in capitals), committing after every `commit_every` rows (0: once, at
// the end). Raises std::runtime_error on any failure.
BareResult LoadBare(const std::filesystem::path& paradox_table, const std::string& database,
                    const std::string& table, int commit_every);

// The engine's own copy of every row of `from` into the empty table `to` of the same columns:
// one INSERT INTO ... SELECT in one transaction, the limit of any loader.
BareResult CopyInEngine(const std::string& database, const std::string& from,
                        const std::string& to);

}  // namespace dorvask::bench
