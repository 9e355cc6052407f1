/*
 * Checks a recorded fast load against the database's own system tables. The note says what to look
 * at, the queries say what is still off, and the message names just that. A note whose changes
 * have all been put back gives no message.
 */
#include "verify/fast_load_check.h"

#include <vector>

#include "descfile/description.h"
#include "dest/query.h"
#include "dest/settings.h"

namespace dorvask::verify {

std::optional<std::string> UnrestoredFastLoad(const std::filesystem::path& description_file,
                                              const std::string& database, dest::Query& query) {
    std::optional<FastLoadNote> note;
    // Guards the file reading alone: an error from the queries below reaches the caller.
    try {
        note = ReadFastLoad(description_file);
    } catch (const std::exception&) {
        return std::nullopt;  // no readable description file, no record of a load
    }
    if (!note || !dest::SameDatabase(note->database, database)) return std::nullopt;
    bool forced_writes_off = false;
    // Forced writes found off count only when the note records that the load turned them off.
    if (note->forced_writes_off) {
        query.SetText("SELECT MON$FORCED_WRITES FROM MON$DATABASE");
        query.Execute();
        forced_writes_off = query.FieldAsInteger(0) == 0;
        query.Close();
    }
    std::string inactive;
    for (const std::string& index : note->indexes) {
        // A NULL flag counts as active, and an index since dropped gives no row, so neither is
        // listed.
        query.SetText(
            "SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ? "
            "AND COALESCE(RDB$INDEX_INACTIVE, 0) <> 0");
        query.Params(0).SetText(index);
        query.Execute();
        if (!query.Eof()) inactive += (inactive.empty() ? "" : ", ") + index;
        query.Close();
    }
    if (!forced_writes_off && inactive.empty()) return std::nullopt;
    // With forced writes off and index A inactive this becomes "forced writes are off, the indexes
    // A are inactive".
    std::string left;
    if (forced_writes_off) left = "forced writes are off";
    if (!inactive.empty())
        left +=
            (left.empty() ? "" : ", ") + std::string("the indexes ") + inactive + " are inactive";
    return "A fast load recorded in " + description_file.string() + " was not put back: " + left +
           ". A run of migrate into this database puts it back first (or: gfix -write sync, "
           "ALTER INDEX ... ACTIVE).";
}

}  // namespace dorvask::verify
