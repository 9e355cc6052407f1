#pragma once
// Fast loading of tables that a run fills from empty: forced writes off and the secondary
// indexes of those tables inactive while the rows go in, both put back at the end. A crash
// in between can leave the database damaged, which is why this is only offered for a
// database the run creates or for tables it empties.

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

class BulkLoad {
  public:
    // Turns forced writes off (when they are on) and makes inactive every active index of
    // `tables` that is neither unique nor used by a constraint. `database` names the database
    // and its parameters; it and every other connection of this program stay closed while
    // the load begins and ends. Raises DatabaseError, with
    // whatever it changed already put back, when the database refuses either.
    BulkLoad(const Database& database, const std::vector<std::string>& tables);
    // Ends the load when End was not called; errors are dropped there.
    ~BulkLoad();
    BulkLoad(const BulkLoad&) = delete;
    BulkLoad& operator=(const BulkLoad&) = delete;

    // Makes the indexes active again (building them), turns forced writes back on and syncs
    // the file. Every step is tried; the first error is raised afterwards.
    void End();
    bool Ended() const { return ended_; }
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
