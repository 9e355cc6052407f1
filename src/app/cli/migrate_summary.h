#pragma once
// What `dorvask-cli migrate` says at the end of a run: the table lines, the totals, the
// failed rows with their reasons, the warnings and the hints, as text or as one JSON object;
// and the exit status they add up to.

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "model/warnings.h"
#include "transfer/copy_all.h"

namespace dorvask::cli {

struct MigrateSummary {
    CopyAllResult copy;
    std::vector<std::string> failures;  // "TABLE Rec N 7: "3" — reason"
    std::vector<std::string> emptied;   // "TABLE Rec N 7: "3" — field F: "x" reason"
    std::vector<std::string> changed;   // "TABLE Rec N 7: "3" — field F: 1.005 stored as 1.01"
    // Tables with rows the character set refused, to the code page their text looks like
    // when the header's looks wrong (iconv names; empty: the header's page stands).
    std::map<std::string, std::string> transliteration;
    std::vector<Warning> warnings;
    int refused_statements = 0;  // script statements the server refused for another cause
    std::string description_file;
};

// One line of the table list: name, read, inserted, failed, seconds, rows per second.
std::string TableLine(const std::string& name, const TransferCounts& c, double seconds);
std::string TableHeader();
// "N tables: R records read, I inserted, F failed" and what went wrong with tables.
std::string TotalsLine(const CopyAllResult& copy);

// 0 every record arrived; 1 records failed, a table was skipped, a statement refused or a
// warning means lost or altered data; 2 a table could not be copied or the run stopped.
int ExitStatus(const MigrateSummary& s);

// The summary after the table lines (failures, warnings, hints), each line ended.
void PrintTextSummary(std::ostream& out, const MigrateSummary& s, bool quiet);
void PrintJsonSummary(std::ostream& out, const MigrateSummary& s);

}  // namespace dorvask::cli
