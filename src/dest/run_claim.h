#pragma once
// One run at a time per destination database. A run claims the database before it changes
// anything: a row of the program's own table, updated and left uncommitted by a connection
// held for the run's length. A second run's update of that row is refused at once (no
// wait), and the lock dies with the connection, so a killed run never blocks the next one.
// The server and the embedded engine keep such a lock alike.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dorvask::dest {

class Database;
class Transaction;

// The program's own table that holds the claim: never a table of the user's, so it stays
// out of every list of destination tables and out of the script.
inline constexpr std::string_view kRunClaimTable = "DORVASK$RUN";

// True for a table of the program's own (letter case as the catalogue keeps it).
bool IsProgramTable(std::string_view name);

// Another live run holds the database; the text says since when and from which host.
class RunClaimedError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class RunClaim {
  public:
    // Claims the database that `like` names (its name, parameters and dialect) over a
    // connection of its own; creates the claim table in a database that has none. Raises
    // RunClaimedError when another run holds it, DatabaseError when the database cannot be
    // reached or refuses the claim table.
    explicit RunClaim(const Database& like);
    // Ends the claim: the lock goes with the connection.
    ~RunClaim();
    RunClaim(const RunClaim&) = delete;
    RunClaim& operator=(const RunClaim&) = delete;

  private:
    friend void WithClaimsPaused(const std::string& database, const std::function<void()>& step);
    void Lock();
    void Pause() noexcept;
    void Resume();

    std::unique_ptr<Database> database_;
    std::unique_ptr<Transaction> claim_;
};

// Runs `step` with this process's claims of `database` (by name) let go and taken again
// afterwards: the engine reopens the file to switch forced writes, which an attachment
// left open meanwhile can make fail. Raises RunClaimedError when another run took the
// database in between (after the step), or the step's own error.
void WithClaimsPaused(const std::string& database, const std::function<void()>& step);

// "since HH:MM" of a holder's start kept as "YYYY-MM-DD HH:MM:SS": the date too when it is
// not `today` ("YYYY-MM-DD"), nothing usable when the text is not such a time.
std::string SinceText(const std::string& started, const std::string& today);

}  // namespace dorvask::dest
