#pragma once
// The one error the destination layer raises. Errors that come from the client library or
// the server carry the library's own formatted status text, unchanged, so a person sees
// exactly what Firebird said.

#include <stdexcept>
#include <string>

namespace dorvask::dest {

class DatabaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace dorvask::dest
