#include "dest/bulk_load.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "dest/database.h"
#include "dest/database_error.h"
#include "dest/fb_client.h"
#include "dest/query.h"
#include "dest/run_claim.h"
#include "dest/settings.h"
#include "dest/transaction.h"
#include "model/identifiers.h"
#include "model/text.h"

namespace dorvask::dest {

namespace {

bool IsForceWriteLine(const std::string& line) {
    std::string name = text::TrimBlanks(line.substr(0, line.find('=')));
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name == "force_write" || name == "isc_dpb_force_write";
}

void Attach(Database& db, const std::string& name, const std::vector<std::string>& params,
            int dialect) {
    db.DBName = name;
    db.DBParams = params;
    db.SQLDialect = dialect;
    db.Open();
}

// Indexes that only speed up reading: neither unique nor behind a constraint, and active.
constexpr const char* kSecondaryIndexes =
    "SELECT TRIM(i.RDB$INDEX_NAME) FROM RDB$INDICES i "
    "WHERE i.RDB$RELATION_NAME = ? AND COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 "
    "AND COALESCE(i.RDB$UNIQUE_FLAG, 0) = 0 AND COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0 "
    "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS c "
    "WHERE c.RDB$INDEX_NAME = i.RDB$INDEX_NAME) "
    "ORDER BY 1";

}  // namespace

void SetForcedWrites(const Database& database, bool on) {
    std::vector<std::string> params;
    for (const std::string& line : database.DBParams) {
        if (!IsForceWriteLine(line)) params.push_back(line);
    }
    params.push_back(on ? "force_write=1" : "force_write=0");
    // The engine reopens the file for the switch, and the lock on the file can be refused
    // for a moment while its own threads still finish a write through the old handle.
    constexpr int kAttempts = 8;
    const auto attempts = [&] {
        for (int attempt = 1;; ++attempt) {
            Database switcher;
            try {
                Attach(switcher, database.DBName, params, database.SQLDialect);
                switcher.Close();
                return;
            } catch (const DatabaseError& e) {
                const auto& codes = e.Codes();
                const bool io_error =
                    std::find(codes.begin(), codes.end(), isc_io_error) != codes.end();
                if (!io_error || attempt == kAttempts) {
                    throw DatabaseError(std::string("Cannot switch forced writes ") +
                                        (on ? "on" : "off") + " for " + database.DBName + ": " +
                                        e.what());
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25 * attempt));
        }
    };
    // A server switches with other attachments open, as it does for gfix on a live database,
    // so the run's claim stays. The engine in this process failed to read its reopened file
    // with another attachment of ours open: there the claim lets go for the moment of the
    // switch and is taken again afterwards.
    if (IsServerDatabase(database.DBName)) {
        attempts();
    } else {
        WithClaimsPaused(database.DBName, attempts);
    }
}

void SyncDatabaseFile(const Database& database) {
    if (IsServerDatabase(database.DBName)) return;
    const int fd = ::open(database.DBName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;  // an alias of the engine's configuration, not a file here
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0) {
        throw DatabaseError("Cannot flush the database file " + database.DBName +
                            " to the disk: " + std::strerror(error));
    }
}

void BulkLoad::WriteOut() const {
    if (IsServerDatabase(name_)) return;
    const int fd = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;  // an alias of the engine's configuration, not a file here
    // Only a start: a failure shows in the flush at the end, which waits for every page.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

BulkLoad::BulkLoad(const Database& database, const std::vector<std::string>& tables,
                   const std::function<void(const BulkLoadRecord&)>& note)
    : name_(database.DBName), params_(database.DBParams), dialect_(database.SQLDialect) {
    Database db;
    Attach(db, name_, params_, dialect_);
    Transaction tr(db);
    Query q(db, tr);
    tr.Start();
    q.SetText("SELECT MON$FORCED_WRITES FROM MON$DATABASE");
    q.Execute();
    const bool forced_writes = q.FieldAsInteger(0) != 0;
    q.Close();
    for (const std::string& table : tables) {
        q.SetText(kSecondaryIndexes);
        q.Params(0).SetText(table);
        for (q.Execute(); !q.Eof(); q.Next())
            indexes_.push_back(q.FieldAsText(0));
        q.Close();
    }
    tr.Commit();
    db.Close();
    // A table named twice would have its indexes built twice at the end.
    std::sort(indexes_.begin(), indexes_.end());
    indexes_.erase(std::unique(indexes_.begin(), indexes_.end()), indexes_.end());

    if (note) note({forced_writes, indexes_});
    std::string error;
    try {
        if (forced_writes) {
            SetForcedWrites(database, false);
            forced_writes_off_ = true;
        }
        Attach(db, name_, params_, dialect_);
        for (std::size_t done = 0; done < indexes_.size(); ++done) {
            tr.Start();
            try {
                q.SetText("ALTER INDEX " + QuoteIdentifier(indexes_[done]) + " INACTIVE");
                q.Execute();
                tr.Commit();
            } catch (const std::exception&) {
                indexes_.resize(done);  // the rest were never made inactive
                throw;
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    db.Close();
    if (!error.empty()) {
        std::string restore_error;
        Restore(restore_error);
        ended_ = true;
        throw DatabaseError("Fast load cannot begin: " + error);
    }
}

namespace {

std::string NameList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return list;
}

// Builds the indexes and, when `forced_writes_off`, turns forced writes on, then syncs the
// file; every step is tried and the first error kept. True when forced writes went on.
bool PutBack(const Database& where, const std::vector<std::string>& indexes, bool forced_writes_off,
             std::string& first_error) {
    auto note = [&](const std::string& message) {
        if (first_error.empty()) first_error = message;
    };
    // Building the indexes is writing too: it goes before forced writes are back on.
    if (!indexes.empty()) {
        Database db;
        Transaction tr(db);
        Query q(db, tr);
        try {
            Attach(db, where.DBName, where.DBParams, where.SQLDialect);
            for (const std::string& index : indexes) {
                try {
                    tr.Start();
                    q.SetText("ALTER INDEX " + QuoteIdentifier(index) + " ACTIVE");
                    q.Execute();
                    tr.Commit();
                } catch (const std::exception& e) {
                    if (tr.Active()) tr.Rollback();
                    note("The index " + index + " could not be made active again: " + e.what());
                }
            }
        } catch (const std::exception& e) {
            note("The indexes " + NameList(indexes) +
                 " could not be made active again: " + e.what());
        }
        db.Close();
    }
    bool forced_writes_back = false;
    if (forced_writes_off) {
        try {
            SetForcedWrites(where, true);
            forced_writes_back = true;
        } catch (const std::exception& e) {
            note(e.what());
        }
    }
    try {
        SyncDatabaseFile(where);
    } catch (const std::exception& e) {
        note(e.what());
    }
    return forced_writes_back;
}

}  // namespace

BulkLoad::~BulkLoad() {
    if (ended_) return;
    std::string ignored;
    Restore(ignored);
}

void BulkLoad::End() {
    if (ended_) return;
    ended_ = true;
    std::string error;
    Restore(error);
    if (!error.empty()) throw DatabaseError(error);
}

void BulkLoad::Restore(std::string& first_error) {
    ended_ = true;
    Database where;
    where.DBName = name_;
    where.DBParams = params_;
    where.SQLDialect = dialect_;
    if (PutBack(where, indexes_, forced_writes_off_, first_error)) forced_writes_off_ = false;
}

std::string RestoreBulkLoad(const Database& database, const BulkLoadRecord& record) {
    // Only what is still as the load left it: an index built since is not built again.
    std::vector<std::string> inactive;
    bool forced_writes_off = false;
    {
        Database db;
        Attach(db, database.DBName, database.DBParams, database.SQLDialect);
        Transaction tr(db);
        Query q(db, tr);
        tr.Start();
        q.SetText("SELECT MON$FORCED_WRITES FROM MON$DATABASE");
        q.Execute();
        forced_writes_off = record.forced_writes_off && q.FieldAsInteger(0) == 0;
        q.Close();
        for (const std::string& index : record.indexes) {
            q.SetText(
                "SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ? "
                "AND COALESCE(RDB$INDEX_INACTIVE, 0) <> 0");
            q.Params(0).SetText(index);
            q.Execute();
            if (!q.Eof()) inactive.push_back(index);
            q.Close();
        }
        tr.Commit();
        db.Close();
    }
    std::string error;
    PutBack(database, inactive, forced_writes_off, error);
    if (!error.empty()) throw DatabaseError(error);
    std::string done = forced_writes_off ? "forced writes on" : "";
    if (!inactive.empty())
        done += (done.empty() ? "indexes " : ", indexes ") + NameList(inactive) + " active";
    return done.empty() ? "nothing was left to put back" : done;
}

}  // namespace dorvask::dest
