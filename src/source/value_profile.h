#pragma once
// A table's values read once before the structure is decided: per field the widest number,
// the longest text and the values that cannot be read, so that a derived type holds every
// value and a preflight can say what a copy would cost.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/data_list.h"
#include "source/engine.h"

namespace dorvask::source {

struct FieldProfile {
    int whole = 0;   // most digits before the point of a number
    int places = 0;  // most decimal places of a number, trailing zeros not counted
    int digits = 0;  // most significant digits of a number
    // Numbers by their decimal places (0 to 18; the last counts every value with more), so
    // the values a column of some scale rounds can be counted once the scale is known.
    std::array<std::int64_t, 20> by_places{};
    std::int64_t numbers = 0;       // numbers read
    std::int64_t long_numbers = 0;  // numbers of more digits than a double gives back
    std::size_t longest = 0;        // most characters of a text
    std::int64_t damaged = 0;       // values that cannot be read
    std::string first_damage;       // what the first of them was, for a person

    // The numbers with more decimal places than `scale`: those a column of that scale rounds.
    std::int64_t MorePlacesThan(int scale) const;
};

struct TableProfile {
    std::string table;  // as TableNames lists it (cp1251)
    std::int64_t records = 0;
    std::int64_t damaged_records = 0;      // records that cannot be taken apart at all
    std::int64_t replaced_characters = 0;  // characters the table's code page lacks
    std::vector<FieldProfile> fields;      // by source position
    std::string error;                     // why the table could not be read; empty: it was
    double seconds = 0;                    // what reading it took
};

struct ProfileOptions {
    // Memo, blob and picture values are read only when asked: they cost a file read each and
    // no derived type depends on them.
    bool read_binary = false;
    std::function<void()> on_progress = {};  // called every few thousand records
};

// Reads every record of the open table from its first; the cursor is left at its end.
TableProfile ProfileTable(SourceTable& table, const ProfileOptions& options = {});

// Profiles every used table of `tables` and records in `fields` (their records of those
// tables, as ReadFieldsAndIndexes left them) the widest number each field holds. A table that
// cannot be opened or read to its end says why in its profile and leaves its fields unread.
std::vector<TableProfile> ProfileUsedTables(const SourceEngine& engine, const SourceId& source,
                                            const TTableDataList& tables, TFieldDataList& fields,
                                            const ProfileOptions& options = {});

}  // namespace dorvask::source
