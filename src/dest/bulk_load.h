#pragma once
// Fast loading of tables that a run fills from empty: forced writes off and the secondary
// indexes of those tables inactive while the rows go in, both put back at the end. A crash
// in between can leave the database damaged, which is why this is only offered for a
// database the run creates or for tables it empties.

#include <functional>
#include <string>
#include <vector>

namespace dorvask::dest {

class Database;

// Switches the database's forced writes through a short attachment of its own (the owner
// or SYSDBA may do so). The engine reopens the file for it: this program must hold no other
// connection to the database meanwhile, or a write in flight can leave that connection
// without its file.
void SetForcedWrites(const Database& database, bool on);

// Makes what the engine has written so far durable: flushes a database file that lies on
// this machine (a plain file path) to the disk. A database on a server is the server's to
// flush; nothing is done for it.
void SyncDatabaseFile(const Database& database);

// What a fast load changes in a database, so that a run after one that was killed can put
// it back: forced writes switched off by the load, and the indexes it made inactive.
struct BulkLoadRecord {
    bool forced_writes_off = false;
    std::vector<std::string> indexes;
};

// Puts back what a fast load left, as far as the database still shows it: the recorded
// indexes that exist and are inactive are made active (built), forced writes that the load
// switched off and are still off go back on, and the file is synced. Returns what it put
// back, in words; raises DatabaseError for the first step that failed, after trying all.
// No other connection of this program may be open to the database.
std::string RestoreBulkLoad(const Database& database, const BulkLoadRecord& record);

class BulkLoad {
  public:
    // Turns forced writes off (when they are on) and makes inactive every active index of
    // `tables` that is neither unique nor used by a constraint. `database` names the database
    // and its parameters; it and every other connection of this program stay closed while
    // the load begins and ends. `note`, when given, is told what the load will change before
    // it changes anything, so a record of it can outlive a killed program. Raises
    // DatabaseError, with whatever it changed already put back, when the database refuses
    // either.
    BulkLoad(const Database& database, const std::vector<std::string>& tables,
             const std::function<void(const BulkLoadRecord&)>& note = {});
    // Ends the load when End was not called; errors are dropped there.
    ~BulkLoad();
    BulkLoad(const BulkLoad&) = delete;
    BulkLoad& operator=(const BulkLoad&) = delete;

    // Makes the indexes active again (building them), turns forced writes back on and syncs
    // the file. Every step is tried; the first error is raised afterwards.
    void End();
    bool Ended() const { return ended_; }
    // Has the disk begin writing what the engine has written to a local database file so
    // far, without waiting for it: the flush at the end then has less left to wait for.
    void WriteOut() const;
    const std::vector<std::string>& InactiveIndexes() const { return indexes_; }

  private:
    void Restore(std::string& first_error);

    std::string name_;
    std::vector<std::string> params_;
    int dialect_;
    bool forced_writes_off_ = false;  // switched off here, so to be switched on again
    std::vector<std::string> indexes_;
    bool ended_ = false;
};

}  // namespace dorvask::dest
