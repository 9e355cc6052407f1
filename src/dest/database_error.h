#pragma once
// The one error the destination layer raises. Errors that come from the client library or
// the server carry the library's own formatted status text, unchanged, so a person sees
// exactly what Firebird said, and the status codes, so a caller can tell an error of one
// row from an error of the connection or the database itself.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvask::dest {

class DatabaseError : public std::runtime_error {
  public:
    explicit DatabaseError(const std::string& text, std::vector<std::int64_t> codes = {},
                           std::string sqlstate = {})
        : std::runtime_error(text), codes_(std::move(codes)), sqlstate_(std::move(sqlstate)) {}

    // The Firebird error codes of the status vector, in order; empty for errors of our own.
    const std::vector<std::int64_t>& Codes() const { return codes_; }
    const std::string& SqlState() const { return sqlstate_; }
    // True when the connection or the database itself failed (I/O, disk full, lost
    // connection, shutdown, corruption): nothing more can be written, so a copy must stop
    // instead of failing row after row.
    bool Fatal() const;
    // True when the statement named a table the database does not have.
    bool UnknownTable() const;
    // True when another transaction holds what this one would change (a lock conflict, an
    // update conflict or a deadlock): the same work may succeed once that one has ended.
    bool Conflict() const;
    // True when another process holds the database file open through an engine of its own
    // (an embedded connection), so this one cannot open it.
    bool OpenElsewhere() const;

  private:
    std::vector<std::int64_t> codes_;
    std::string sqlstate_;
};

// The line of a server message that says why: the first line that is not a general heading
// ("Dynamic SQL Error", "SQL error code = -303", "arithmetic exception, numeric overflow, or
// string truncation" when a more precise line follows), without its leading "-".
std::string ReasonLine(const std::string& message);

// The error of setting a parameter at a position the statement does not have.
DatabaseError ParamBeyond(int position, int count);

// A fault raised at the start of every statement execution while set, so that the handling
// of a database that fails mid-copy can be exercised without breaking a real one.
void SetExecuteFault(std::function<void()> fault);
void RaiseExecuteFault();

}  // namespace dorvask::dest
