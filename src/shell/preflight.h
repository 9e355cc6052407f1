#pragma once
// What a run would do with each used table and what it would cost, told before anything is
// written: from the structure as the pages left it, the values read on leaving the Tables
// page and what the readers and the script generation noticed.

#include <cstdint>
#include <string>
#include <vector>

#include "model/data_list.h"
#include "model/warnings.h"
#include "source/value_profile.h"

namespace dorvask {

struct TablePreflight {
    std::string source;       // UTF-8, as listed
    std::string destination;  // UTF-8
    std::int64_t records = 0;
    std::int64_t damaged = 0;              // values (or whole records) that cannot be read
    std::int64_t replaced_characters = 0;  // characters the table's code page lacks
    std::int64_t rounded = 0;              // numbers that would arrive as their column's nearest
    std::vector<std::string> widened;      // "PRICE DECIMAL ( 18, 2 ), not DECIMAL ( 9, 2 )"
    std::vector<std::string> roundings;    // "FINE: 1 value to NUMERIC ( 18, 7 )"
    int rules_carried = 0;                 // defaults, checks, captions, master/detail rules
    std::vector<Warning> warnings;         // code-page doubts, rules not carried, lossy types
    std::string error;                     // why the table cannot be read
    double seconds = 0;                    // what reading its values took

    // True when the copy would lose or change anything of the table.
    bool Changes() const;
};

std::vector<TablePreflight> Preflight(const TTableDataList& tables, const TFieldDataList& fields,
                                      const TDomainDataList& domains,
                                      const TRelationDataList& relations,
                                      const std::vector<source::TableProfile>& profiles,
                                      const WarningList& warnings);

// A few lines per table and a closing total, for a person.
std::vector<std::string> PreflightLines(const std::vector<TablePreflight>& tables);

}  // namespace dorvask
