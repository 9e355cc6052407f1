#pragma once
// What the transfer benchmark's runs share: the generated Paradox table, child programs with
// their peak memory, dorvask-cli migrate timed from its own summary, and the result lines.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dorvask::bench {

namespace fs = std::filesystem;

// A Paradox table of `rows` mixed-type records (text, integer, number, money, BCD, date,
// timestamp, logical, memo; nine memos in ten) in `dir`.
void WriteTable(const fs::path& dir, std::int64_t rows, const std::string& file = "BENCH.DB");

struct Child {
    int status = -1;
    long peak_rss_kib = 0;
    double seconds = 0;  // from its start to its exit
    std::string output;
};

// Runs a program with its standard output in a file; its exit status and peak memory.
Child Run(const std::vector<std::string>& argv, const fs::path& out);

// dorvask-cli migrate of `source` into `database` (a file, or host/port:file on a server).
std::vector<std::string> Migrate(const fs::path& work, const fs::path& source,
                                 const std::string& database);

// A fresh database holding the migration's own (empty) tables of `shape`, forced writes as
// asked. `file` is the database's file on this machine, removed first.
void FreshDatabase(const fs::path& work, const fs::path& shape, const std::string& database,
                   const fs::path& file, bool forced_writes);

struct Measure {
    double rows_per_s = 0;
    long peak_rss_kib = 0;
    // Over the whole program, its structure steps and closing steps included (for --bulk:
    // building the indexes, forced writes back on, the final flush).
    double whole_rows_per_s = 0;
};

// The copy's own speed, from the table's line in the migration's summary; exits the
// benchmark when the migration fails or a row fails.
Measure TimedMigrate(const fs::path& work, const fs::path& source, const std::string& database,
                     const std::vector<std::string>& extra);

// A destination that each run starts afresh: the database's name, its file on this machine
// and its forced writes.
struct Destination {
    fs::path work, shape;
    std::string database;
    fs::path file;
    bool forced_writes = false;
};

// Migrates `source` into the fresh destination and prints its line against `base`.
Measure MigrateRow(const Destination& d, const fs::path& source, const char* what, double base,
                   const std::vector<std::string>& extra);
// The bare loader into the fresh destination (`commit_every` 0: one transaction); prints its
// line and gives its rows/s.
double BareRow(const Destination& d, const fs::path& source, const char* what, int commit_every);

// Whether this dorvask-cli knows the option.
bool HasOption(const std::string& option);

// One result line: rows/s, the ratio to `base` when it is above 0, the peak memory when known.
void Row(const char* what, double rate, double base, long rss_kib);
void Header(const char* ratio);

std::string LoadAverage();

}  // namespace dorvask::bench
