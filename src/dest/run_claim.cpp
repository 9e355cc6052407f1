#include "dest/run_claim.h"

#include <ibase.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "dest/database.h"
#include "dest/database_error.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "model/text.h"

namespace dorvask::dest {

namespace {

// Row 1 is the lock; row 2 tells who holds it, committed so that a second run can read it
// while the lock itself stays uncommitted.
constexpr const char* kCreateTable =
    "CREATE TABLE DORVASK$RUN (ID INTEGER NOT NULL PRIMARY KEY, SINCE VARCHAR(19), "
    "HOST VARCHAR(255), PID INTEGER)";
constexpr const char* kAddRow =
    "INSERT INTO DORVASK$RUN (ID) SELECT ? FROM RDB$DATABASE "
    "WHERE NOT EXISTS (SELECT 1 FROM DORVASK$RUN WHERE ID = ?)";
constexpr const char* kTakeLock = "UPDATE DORVASK$RUN SET PID = ? WHERE ID = 1";
constexpr const char* kTellHolder =
    "UPDATE DORVASK$RUN SET SINCE = ?, HOST = ?, PID = ? WHERE ID = 2";
constexpr const char* kReadHolder = "SELECT SINCE, HOST FROM DORVASK$RUN WHERE ID = 2";

bool Has(const DatabaseError& e, std::int64_t code) {
    return std::find(e.Codes().begin(), e.Codes().end(), code) != e.Codes().end();
}

// Another transaction holds the row (or the catalogue entry) this one wanted.
bool Conflict(const DatabaseError& e) {
    return e.Conflict() || Has(e, isc_unique_key_violation) || Has(e, isc_no_dup);
}

bool TableExists(Database& db) {
    Transaction tr(db);
    Query q(db, tr);
    tr.Start();
    q.SetText("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?");
    q.Params(0).SetText(kRunClaimTable);
    q.Execute();
    const bool exists = !q.Eof();
    q.Close();
    tr.Commit();
    return exists;
}

// Runs `step` in a transaction of its own and commits it.
template <typename Step>
void Committed(Database& db, Step&& step) {
    Transaction tr(db);
    Query q(db, tr);
    tr.Start();
    step(q);
    tr.Commit();
}

// The table and its two rows, made by whichever run comes first; a run that meets another
// one making them at the same moment tries again shortly.
void PrepareClaimTable(Database& db) {
    constexpr int kAttempts = 10;
    for (int attempt = 1;; ++attempt) {
        try {
            if (!TableExists(db)) {
                Committed(db, [](Query& q) {
                    q.SetText(kCreateTable);
                    q.Execute();
                });
                // Whoever runs a migration into the database can claim it.
                Committed(db, [](Query& q) {
                    q.SetText("GRANT SELECT, INSERT, UPDATE ON DORVASK$RUN TO PUBLIC");
                    q.Execute();
                });
            }
            Committed(db, [](Query& q) {
                q.SetText(kAddRow);
                for (int row : {1, 2}) {
                    q.Params(0).SetInteger(row);
                    q.Params(1).SetInteger(row);
                    q.Execute();
                }
            });
            return;
        } catch (const DatabaseError& e) {
            const bool made_meanwhile = Conflict(e) || Has(e, isc_no_meta_update);
            if (!made_meanwhile || e.Fatal() || attempt == kAttempts) throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
    }
}

std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The host name as plain printable ASCII, so that any database character set keeps it.
std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "unknown host";
    std::string host;
    for (const char* c = name; *c != '\0'; ++c)
        host += (*c > ' ' && *c < 0x7F) ? *c : '?';
    return host.empty() ? "unknown host" : host;
}

RunClaimedError Claimed(Database& db) {
    std::string since, host;
    try {
        Transaction tr(db);
        Query q(db, tr);
        tr.Start();
        q.SetText(kReadHolder);
        q.Execute();
        if (!q.Eof()) {
            if (!q.FieldIsNull(0)) since = text::TrimBlanks(q.FieldAsText(0));
            if (!q.FieldIsNull(1)) host = text::TrimBlanks(q.FieldAsText(1));
        }
        q.Close();
        tr.Commit();
    } catch (const DatabaseError&) {
        // The holder is named when it can be; the claim is refused either way.
    }
    const std::string today = LocalTimeNow().substr(0, 10);
    const std::string when = SinceText(since, today);
    return RunClaimedError("another migration into this database is running (since " +
                           (when.empty() ? std::string("an unknown time") : when) + ", from " +
                           (host.empty() ? std::string("an unknown host") : host) +
                           "): nothing was changed; run again when it has ended");
}

}  // namespace

bool IsProgramTable(std::string_view name) {
    return name == kRunClaimTable;
}

std::string SinceText(const std::string& started, const std::string& today) {
    if (started.size() < 16 || started[10] != ' ' || started[13] != ':') return {};
    const std::string day = started.substr(0, 10), time = started.substr(11, 5);
    return day == today ? time : day + " " + time;
}

// The claims this process holds, so that a switch of forced writes can let them go.
std::mutex& ClaimsMutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<RunClaim*>& Claims() {
    static std::vector<RunClaim*> claims;
    return claims;
}

RunClaim::RunClaim(const Database& like) : database_(std::make_unique<Database>()) {
    Database& db = *database_;
    db.DBName = like.DBName;
    db.DBParams = like.DBParams;
    db.SQLDialect = like.SQLDialect;
    try {
        db.Open();
    } catch (const DatabaseError& e) {
        // An embedded engine of another process holds the file: most likely another run.
        if (e.OpenElsewhere()) throw RunClaimedError(e.what());
        throw;
    }
    PrepareClaimTable(db);
    claim_ = std::make_unique<Transaction>(db);
    Lock();
    Committed(db, [](Query& q) {
        q.SetText(kTellHolder);
        q.Params(0).SetText(LocalTimeNow());
        q.Params(1).SetText(HostName());
        q.Params(2).SetInteger(static_cast<std::int64_t>(getpid()));
        q.Execute();
    });
    const std::lock_guard<std::mutex> lock(ClaimsMutex());
    Claims().push_back(this);
}

void RunClaim::Lock() {
    Database& db = *database_;
    try {
        claim_->Start();
        Query q(db, *claim_);
        q.SetText(kTakeLock);
        q.Params(0).SetInteger(static_cast<std::int64_t>(getpid()));
        q.Execute();
    } catch (const DatabaseError& e) {
        if (claim_->Active()) claim_->Rollback();
        if (Conflict(e)) throw Claimed(db);
        throw;
    }
}

void RunClaim::Pause() noexcept {
    try {
        if (claim_->Active()) claim_->Rollback();
    } catch (const std::exception&) {
        // Closing the connection below ends the lock all the same.
    }
    database_->Close();
}

void RunClaim::Resume() {
    try {
        database_->Open();
    } catch (const DatabaseError& e) {
        if (e.OpenElsewhere()) throw RunClaimedError(e.what());
        throw;
    }
    Lock();
}

void WithClaimsPaused(const std::string& database, const std::function<void()>& step) {
    std::vector<RunClaim*> paused;
    {
        const std::lock_guard<std::mutex> lock(ClaimsMutex());
        for (RunClaim* claim : Claims()) {
            if (claim->database_->DBName == database && claim->database_->Connected())
                paused.push_back(claim);
        }
    }
    for (RunClaim* claim : paused)
        claim->Pause();
    std::exception_ptr failed;
    try {
        step();
    } catch (...) {
        failed = std::current_exception();
    }
    for (RunClaim* claim : paused) {
        try {
            claim->Resume();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    }
    if (failed) std::rethrow_exception(failed);
}

RunClaim::~RunClaim() {
    {
        const std::lock_guard<std::mutex> lock(ClaimsMutex());
        auto& claims = Claims();
        claims.erase(std::remove(claims.begin(), claims.end(), this), claims.end());
    }
    try {
        if (claim_ && claim_->Active()) claim_->Rollback();
    } catch (const std::exception&) {
        // A lost connection took the lock with it.
    }
    claim_.reset();
    database_->Close();
}

}  // namespace dorvask::dest
