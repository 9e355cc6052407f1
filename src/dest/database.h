#pragma once
// The destination connection, the wizard's IBDatabase1. Embedded access for a plain file
// path, a server for "host:path" or "host/port:path".

#include <string>
#include <string_view>
#include <vector>

namespace Firebird {
class IAttachment;
}

namespace dorvask::dest {

class Transaction;
class Query;

class Database {
  public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    std::string DBName;
    // "name=value" lines for Open (user_name, password, sql_role_name, sql_dialect,
    // lc_ctype, ...); for CreateDatabase the clause lines after the file name. They hold
    // the password: never log or write them.
    std::vector<std::string> DBParams;
    int SQLDialect = 3;
    // The code page (iconv name) every text of a column without a character set is kept in,
    // whichever table it came from; empty: see CodePageWithoutCharset.
    std::string TextCodePage;

    // Attaches with DBParams as the database parameter block; nothing when connected.
    // When the database's own dialect is lower than SQLDialect, SQLDialect follows it.
    void Open();
    // Rolls back an active transaction, drops prepared statements, detaches. Never fails:
    // a connection the server already lost is simply dropped.
    void Close();
    bool Connected() const { return attachment_ != nullptr; }
    // Executes "CREATE DATABASE '<name>' <clause lines, each followed by CR LF>" outside a
    // transaction in SQLDialect and stays connected to the new database, with no connection
    // character set (statement texts go as they are). Refused with an error while connected.
    void CreateDatabase();

    // The code page (iconv name) statement texts are sent in; empty: UTF-8 as it is.
    const std::string& CodePage() const { return code_page_; }
    // The code page of text in a column without a character set (NONE, OCTETS), where the
    // server keeps the bytes it is sent, for writing and reading alike: TextCodePage when
    // given, else the connection's code page, UTF-8 (empty) for a UTF8 connection, and
    // CP1251 for a connection without a character set. One page for every table, so any
    // client reads all of them the same way.
    std::string CodePageWithoutCharset() const;
    Firebird::IAttachment* Attachment() const { return attachment_; }

  private:
    friend class Transaction;
    friend class Query;

    void AdoptDialect();

    Firebird::IAttachment* attachment_ = nullptr;
    std::string code_page_;
    bool unicode_ = false;  // the connection's character set is UTF8 or UNICODE_FSS
    std::vector<Transaction*> transactions_;
    std::vector<Query*> queries_;
};

// Keeps the client library from shutting its connections and engine down when the process
// gets SIGINT or SIGTERM, for a program that handles them itself and must still put the
// database back over those connections before it ends.
void LeaveSignalsToTheProgram();

// "'" + text with every "'" written twice + "'".
std::string QuotedSqlText(std::string_view text);

// "CREATE DATABASE '<name>' " followed by each clause line and CR LF.
std::string CreateDatabaseStatement(std::string_view name, const std::vector<std::string>& clauses);

}  // namespace dorvask::dest
