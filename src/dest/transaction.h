#pragma once
// A transaction bound to one Database, the wizard's IBTransaction1. It is rolled back when
// its connection closes or when it is destroyed while active.

#include <string>
#include <vector>

namespace Firebird {
class ITransaction;
}

namespace dorvask::dest {

class Database;
class Query;

class Transaction {
  public:
    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Turned into the transaction parameter block on Start.
    std::vector<std::string> Params{"write", "nowait", "rec_version", "read_committed"};

    // Nothing when already active; the connection must be open.
    void Start();
    bool Active() const { return handle_ != nullptr; }
    // Both close the open results of the queries bound to this transaction first.
    void Commit();
    void Rollback();

    Firebird::ITransaction* Handle() const { return handle_; }
    Database* DefaultDatabase() const { return database_; }

  private:
    friend class Database;
    friend class Query;

    void CloseCursors();
    // Rolls back whatever the server still has and forgets the handle; never fails.
    void Abandon();

    Database* database_;
    Firebird::ITransaction* handle_ = nullptr;
    std::vector<Query*> queries_;
};

}  // namespace dorvask::dest
